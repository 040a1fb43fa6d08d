// The kit's solids and its shell validator: every fixture valid in both forms, the counts and the
// geometry against closed forms, the validator's message on each kind of damage, and the stream
// round trip at two model scales with deterministic bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/lumps.h"
#include "testkit/brep/validate_shell.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/tests/topology/shells.h"

using testkit::BrepForm;
using testkit::ShellExpectation;
using testkit::ShellReport;
using testkit::ValidateShell;
using topotest::Fixture;
using topotest::Fixtures;
using topotest::FormName;
using topotest::Held;
using topotest::kForms;

namespace {

// The polyline length of the curve over n chords: the truth of the closed forms up to a chord error
// far below the metric accuracy for the n used.
double ChordLength(const MbCurve3D& c, int n) {
  double length = 0.0;
  MbCartPoint3D a, b;
  double t = c.GetTMin();
  c.PointOn(t, a);
  for (int i = 1; i <= n; ++i) {
    t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / n;
    c.PointOn(t, b);
    length += a.DistanceToPoint(b);
    a = b;
  }
  return length;
}

// The area of a face by the midpoint rule over n x n cells of its surface's parameter rectangle
// (the whole region for the faces whose loops bound that rectangle: boxes' faces and cylinder
// sides on their bounded surfaces).
double RectangleArea(const MbSurface& s, int n) {
  const double u0 = s.GetUMin(), u1 = s.GetUMax(), v0 = s.GetVMin(), v1 = s.GetVMax();
  const double du = (u1 - u0) / n, dv = (v1 - v0) / n;
  double area = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double u = u0 + (i + 0.5) * du, v = v0 + (j + 0.5) * dv;
      MbVector3D su, sv;
      s.DeriveU(u, v, su);
      s.DeriveV(u, v, sv);
      area += (su | sv).Length() * du * dv;
    }
  return area;
}

// The vector area of a planar face, sampled along its loops' edges (n chords each): half the sum
// of p x q over the chords, so that its component along the outward normal is the area when the
// outer loops run counter-clockwise about it and the holes clockwise.
MbVector3D LoopVectorArea(const MbFace& face, int n) {
  MbVector3D sum(0, 0, 0);
  for (unsigned j = 0; j < face.GetLoopsCount(); ++j) {
    const MbLoop& loop = *face.GetLoop(static_cast<int>(j));
    for (unsigned k = 0; k < loop.GetEdgesCount(); ++k) {
      const MbOrientedEdge& use = *loop.GetOrientedEdge(static_cast<int>(k));
      MbCartPoint3D p, q;
      use.Point(0.0, p);
      for (int i = 1; i <= n; ++i) {
        use.Point(static_cast<double>(i) / n, q);
        const MbVector3D a(p.x, p.y, p.z), b(q.x, q.y, q.z);
        sum += (a | b) * 0.5;
        p = q;
      }
    }
  }
  return sum;
}

MbVector3D OutwardNormal(const MbFace& face) {
  const MbSurface& s = *face.GetSurface();
  double u = 0.5 * (s.GetUMin() + s.GetUMax()), v = 0.5 * (s.GetVMin() + s.GetVMax());
  MbVector3D n;
  s.Normal(u, v, n);
  return face.IsSameSense() ? n : n * -1.0;
}

bool Contains(const ShellReport& r, const std::string& part) {
  for (const std::string& f : r.failures)
    if (f.find(part) != std::string::npos) return true;
  return false;
}

} // namespace

TEST(BrepFixtures, EveryFixtureIsValidInBothFormsWithItsCounts) {
  for (const Fixture& f : Fixtures())
    for (BrepForm form : kForms) {
      SCOPED_TRACE(std::string(f.name) + ", " + FormName(form));
      Held held(f.make(form));
      ASSERT_NE(held.solid, nullptr);
      EXPECT_EQ(held.solid->GetUseCount(), 1);
      const ShellReport r = ValidateShell(held.shell(), ShellExpectation{false, f.genus});
      EXPECT_TRUE(r.Passed()) << r.Text();
      EXPECT_EQ(r.vertices, f.vertices);
      EXPECT_EQ(r.edges, f.edges);
      EXPECT_EQ(r.faces, f.faces);
      EXPECT_EQ(r.rings, f.rings);
      EXPECT_EQ(r.shells, 1u);
      EXPECT_EQ(r.Euler(), 2 * (1 - f.genus));
      // The shell's own collectors count the same items.
      PArray<MbVertex> vertices(0, 1, false);
      PArray<MbCurveEdge> edges(0, 1, false);
      held.solid->GetVerticesArray(vertices);
      held.solid->GetEdgesArray(edges);
      EXPECT_EQ(vertices.Count(), f.vertices);
      EXPECT_EQ(edges.Count(), f.edges);
    }
}

TEST(BrepFixtures, BoundedFormPutsEveryCurveOnItsFacesBasis) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    Held bare(f.make(BrepForm::Bare));
    Held bounded(f.make(BrepForm::Bounded));
    for (unsigned i = 0; i < bounded.shell().GetFacesCount(); ++i) {
      const MbFace& face = *bounded.shell().GetFace(static_cast<int>(i));
      const auto* region = dynamic_cast<const MbCurveBoundedSurface*>(face.GetSurface());
      ASSERT_NE(region, nullptr);
      const MbFace& plain = *bare.shell().GetFace(static_cast<int>(i));
      EXPECT_EQ(plain.GetSurface(), &plain.GetSurface()->GetSurface());
      EXPECT_EQ(region->GetSurface().IsA(), plain.GetSurface()->IsA());
      // Each edge of the face lies in the parameter plane of one of its faces' surface objects.
      for (unsigned j = 0; j < face.GetLoopsCount(); ++j)
        for (unsigned k = 0; k < face.GetLoop(static_cast<int>(j))->GetEdgesCount(); ++k) {
          const MbCurveEdge& e =
              *face.GetLoop(static_cast<int>(j))->GetOrientedEdge(static_cast<int>(k))->GetCurveEdge();
          const auto* curve = dynamic_cast<const MbSurfaceCurve*>(e.GetCurve());
          ASSERT_NE(curve, nullptr);
          const MbSurface* carrier = &curve->GetSurface();
          EXPECT_TRUE(carrier == &e.GetFacePlus()->GetSurface()->GetSurface() ||
                      carrier == &e.GetFaceMinus()->GetSurface()->GetSurface());
        }
    }
  }
}

namespace {

// Twice the signed area of a closed 2D curve by the shoelace rule over n samples: positive when it
// runs counter-clockwise.
double SignedArea(const MbCurve2D& c, int n) {
  double sum = 0.0;
  MbCartPoint a, b;
  double t = c.GetTMin();
  c.PointOn(t, a);
  for (int i = 1; i <= n; ++i) {
    t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / n;
    c.PointOn(t, b);
    sum += a.x * b.y - b.x * a.y;
    a = b;
  }
  return sum;
}

} // namespace

TEST(BrepFixtures, BoundedContoursRunAsTheLoopsRebuildThem) {
  // Every bounded face's region lies on the left of its contours: the outer one counter-clockwise
  // in the parameter plane, the holes clockwise, whatever the face's sense. That is how the face
  // rebuilds its region from its loops when it is read (each loop's contour, inverted for sense
  // false): the kit's contours turn the same way as those. A hole face of the holed box (sense
  // false) classifies the middle of its side as inside.
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    Held held(f.make(BrepForm::Bounded));
    for (unsigned i = 0; i < held.shell().GetFacesCount(); ++i) {
      const MbFace& face = *held.shell().GetFace(static_cast<int>(i));
      const auto* region = dynamic_cast<const MbCurveBoundedSurface*>(face.GetSurface());
      ASSERT_NE(region, nullptr);
      ASSERT_EQ(static_cast<unsigned>(region->GetCurvesCount()), face.GetLoopsCount());
      for (int j = 0; j < region->GetCurvesCount(); ++j) {
        SCOPED_TRACE(testing::Message() << "face " << i << " contour " << j);
        const double kit = SignedArea(region->GetCurve(j)->GetContour(), 512);
        EXPECT_EQ(kit > 0.0, j == 0);
        std::unique_ptr<MbContour> rebuilt(
            face.GetLoop(j)->MakeContour(region->GetSurface(), face.IsSameSense()));
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(SignedArea(*rebuilt, 512) > 0.0, kit > 0.0);
      }
      if (!face.IsSameSense() && region->GetSurface().IsA() == gt_CylinderSurface) {
        EXPECT_EQ(region->PointClassification(MbCartPoint(M_PI, 0.5)), 1);
      }
    }
  }
}

TEST(BrepFixtures, BoxGeometryMatchesClosedForms) {
  const MbCartPoint3D c(-3, 2, 7);
  const double size[3] = {100, 0.1, 25};
  for (BrepForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    Held held(testkit::MakeBox(c, size[0], size[1], size[2], form));
    // Vertex positions in walk order: each face's corners in kBoxFaces order, first visits kept.
    std::vector<int> order;
    for (const auto& f : testkit::kBoxFaces)
      for (int corner : f)
        if (std::find(order.begin(), order.end(), corner) == order.end()) order.push_back(corner);
    ASSERT_EQ(order.size(), 8u);
    for (int i = 0; i < 8; ++i) {
      const MbCartPoint3D expect(c.x + (order[i] & 1) * size[0], c.y + ((order[i] >> 1) & 1) * size[1],
                                 c.z + ((order[i] >> 2) & 1) * size[2]);
      EXPECT_LE(held.solid->GetVertex(i)->GetCartPoint().DistanceToPoint(expect), Math3D::metricAccuracy)
          << i;
    }
    // Edge lengths: each edge runs along one axis, so its length is that axis's size.
    for (int e = 0; e < 12; ++e) {
      const MbCurveEdge& edge = *held.solid->GetEdge(e);
      const MbVector3D d = edge.GetEndVertex()->GetCartPoint() - edge.GetBegVertex()->GetCartPoint();
      const int axis = std::fabs(d.x) > 0 ? 0 : std::fabs(d.y) > 0 ? 1 : 2;
      EXPECT_NEAR(ChordLength(*edge.GetCurve(), 16), size[axis], Math3D::metricAccuracy) << e;
    }
    // Face areas: sampled on the surface and along the loops, with the loops counter-clockwise
    // about the outward normal.
    const double areas[6] = {size[0] * size[1], size[0] * size[1], size[0] * size[2],
                             size[0] * size[2], size[1] * size[2], size[1] * size[2]};
    for (int k = 0; k < 6; ++k) {
      const MbFace& face = *held.solid->GetFace(k);
      EXPECT_NEAR(LoopVectorArea(face, 1) * OutwardNormal(face), areas[k], Math3D::metricAccuracy * areas[k])
          << k;
      if (form == BrepForm::Bounded) {
        EXPECT_NEAR(RectangleArea(*face.GetSurface(), 8), areas[k], Math3D::metricAccuracy * areas[k]) << k;
      }
    }
    // Outward normals point away from the centre.
    const MbCartPoint3D centre(c.x + size[0] / 2, c.y + size[1] / 2, c.z + size[2] / 2);
    for (int k = 0; k < 6; ++k) {
      const MbFace& face = *held.solid->GetFace(k);
      const MbVector3D out = face.GetLoop(0)->GetOrientedEdge(0)->GetBegVertex()->GetCartPoint() - centre;
      EXPECT_GT(OutwardNormal(face) * out, 0.0) << k;
    }
  }
}

TEST(BrepFixtures, CylinderGeometryMatchesClosedForms) {
  const MbCartPoint3D base(1, -2, 3);
  const double r = 4, h = 10;
  for (BrepForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    Held held(testkit::MakeCylinder(base, r, h, form));
    EXPECT_LE(
        held.solid->GetVertex(0)->GetCartPoint().DistanceToPoint(MbCartPoint3D(base.x + r, base.y, base.z)),
        Math3D::metricAccuracy);
    EXPECT_LE(held.solid->GetVertex(1)->GetCartPoint().DistanceToPoint(
                  MbCartPoint3D(base.x + r, base.y, base.z + h)),
              Math3D::metricAccuracy);
    const MbCurveEdge& bottom = *held.solid->GetEdge(0);
    const MbCurveEdge& seam = *held.solid->GetEdge(1);
    const MbCurveEdge& top = *held.solid->GetEdge(2);
    EXPECT_EQ(bottom.GetBegVertex(), bottom.GetEndVertex());
    EXPECT_EQ(top.GetBegVertex(), top.GetEndVertex());
    EXPECT_EQ(seam.GetBegVertex(), bottom.GetBegVertex());
    EXPECT_EQ(seam.GetEndVertex(), top.GetBegVertex());
    EXPECT_EQ(seam.GetFacePlus(), seam.GetFaceMinus());
    EXPECT_EQ(bottom.GetBegVertex()->GetUseCount(), 3); // the seam and both ends of the circle
    EXPECT_NEAR(ChordLength(*bottom.GetCurve(), 4096), 2 * M_PI * r, Math3D::metricAccuracy);
    EXPECT_NEAR(ChordLength(*top.GetCurve(), 4096), 2 * M_PI * r, Math3D::metricAccuracy);
    EXPECT_NEAR(ChordLength(*seam.GetCurve(), 4), h, Math3D::metricAccuracy);
    // Points of the circles lie at radius r about the axis, at the heights of the ends.
    for (int i = 0; i <= 16; ++i) {
      MbCartPoint3D p, q;
      bottom.Point(i / 16.0, p);
      top.Point(i / 16.0, q);
      EXPECT_NEAR(std::hypot(p.x - base.x, p.y - base.y), r, Math3D::metricAccuracy);
      EXPECT_NEAR(p.z, base.z, Math3D::metricAccuracy);
      EXPECT_NEAR(std::hypot(q.x - base.x, q.y - base.y), r, Math3D::metricAccuracy);
      EXPECT_NEAR(q.z, base.z + h, Math3D::metricAccuracy);
    }
    // Areas: the side by sampling its surface, the disks along their loops.
    const MbFace& side = *held.solid->GetFace(0);
    EXPECT_NEAR(RectangleArea(*side.GetSurface(), 64), 2 * M_PI * r * h, 1e-9 * r * h);
    for (int k = 1; k < 3; ++k) {
      const MbFace& disk = *held.solid->GetFace(k);
      EXPECT_NEAR(LoopVectorArea(disk, 4096) * OutwardNormal(disk), M_PI * r * r, 1e-5 * r * r) << k;
      EXPECT_NEAR(OutwardNormal(disk).z, k == 1 ? -1.0 : 1.0, Math3D::metricAccuracy) << k;
    }
  }
}

TEST(BrepFixtures, HoledBoxCountsAndAreas) {
  for (BrepForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    Held held(testkit::MakeHoledBox(form));
    const MbFaceShell& shell = held.shell();
    ASSERT_EQ(shell.GetFacesCount(), 66u);
    EXPECT_EQ(shell.GetFace(0)->GetLoopsCount(), 61u);
    EXPECT_EQ(shell.GetFace(1)->GetLoopsCount(), 61u);
    for (int k = 2; k < 6; ++k) EXPECT_EQ(shell.GetFace(k)->GetLoopsCount(), 1u) << k;
    for (int k = 6; k < 66; ++k) {
      const MbFace& hole = *shell.GetFace(k);
      EXPECT_FALSE(hole.IsSameSense()) << k;
      EXPECT_EQ(hole.GetLoopsCount(), 1u);
      // The hole's axis on the grid, its side facing the axis.
      const int i = (k - 6) % 10, j = (k - 6) / 10;
      MbCartPoint3D p;
      hole.GetLoop(0)->GetOrientedEdge(0)->GetBegPoint(p);
      EXPECT_NEAR(std::hypot(p.x - (5 + 10 * i), p.y - (5 + 10 * j)), 2.0, Math3D::metricAccuracy) << k;
      EXPECT_NEAR(RectangleArea(*hole.GetSurface(), 64), 2 * M_PI * 2 * 40, 1e-9) << k;
      double u = 1.0, v = 0.5;
      MbVector3D n;
      MbCartPoint3D q;
      hole.GetSurface()->Normal(u, v, n);
      hole.GetSurface()->PointOn(u, v, q);
      const MbVector3D towardsAxis(5 + 10 * i - q.x, 5 + 10 * j - q.y, 0);
      EXPECT_GT((hole.IsSameSense() ? n : n * -1.0) * towardsAxis, 0.0) << k;
    }
    // Top and bottom: the rectangle less 60 circles, the holes clockwise about the outward normal.
    const double area = 100.0 * 60.0 - 60 * M_PI * 4.0;
    for (int k = 0; k < 2; ++k) {
      const MbFace& face = *shell.GetFace(k);
      EXPECT_NEAR(LoopVectorArea(face, 2048) * OutwardNormal(face), area, 1e-6 * area) << k;
    }
  }
}

TEST(BrepFixtures, ValidatorNamesEachDamage) {
  struct Damage {
    const char* name;
    std::function<MbSolid*()> make;
    std::function<void(MbSolid&)> damage;
    std::vector<std::string> expected; // parts of the messages
  };
  auto box = [] { return testkit::MakeBox(MbCartPoint3D(0, 0, 0), 100, 100, 100, BrepForm::Bounded); };
  auto cylinder = [] { return testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 5, BrepForm::Bare); };
  const std::vector<Damage> table = {
      {"one loop reversed",
       box,
       [](MbSolid& s) { s.GetFace(2)->GetLoop(0)->Reverse(); },
       {"face 2 loop 0 edge 0: the edge's", "used 0 times with orientation true and 2 times with false",
        "used 2 times with orientation true and 0 times with false"}},
      {"a missing back pointer",
       box,
       [](MbSolid& s) { s.GetEdge(5)->SetFacePlus(nullptr); },
       {"the edge's plus face is none, not face 1"}},
      {"a seam on a fresh vertex",
       cylinder,
       [](MbSolid& s) {
         MbCurveEdge& seam = *s.GetEdge(1);
         seam.SetBegVertex(*new MbVertex(seam.GetBegVertex()->GetCartPoint()));
       },
       {"face 0 loop 0 edge 0: ends at a vertex that is not the begin vertex of edge 1 (the loop does not "
        "close, "
        "though they coincide)",
        "face 0 loop 0 edge 3: ends at a vertex that is not the begin vertex of edge 0"}},
      {"a vertex moved off its edges",
       box,
       [](MbSolid& s) { s.GetVertex(0)->SetCartPoint(MbCartPoint3D(0, 0, 1)); },
       {"edge 0 (first used by face 0 loop 0 edge 0): its begin vertex lies 1 off the curve's begin"}},
      {"an edge curve on a plane of no face",
       box,
       [](MbSolid& s) {
         // Edge 0 runs from (0, 0, 0) to (0, 100, 0); the same line on a plane raised by 1.
         auto* raised = new MbPlane(MbCartPoint3D(0, 0, 1), MbCartPoint3D(0, 1, 1), MbCartPoint3D(1, 0, 1));
         s.GetEdge(0)->ChangeCurve(
             *new MbSurfaceCurve(*raised, MbLineSegment(MbCartPoint(0, 0), MbCartPoint(100, 0)), false));
       },
       {"edge 0 (first used by face 0 loop 0 edge 0): its curve lies on neither face's surface object",
        "edge 0 (first used by face 0 loop 0 edge 0): its begin vertex lies 1 off the curve's begin",
        "edge 0 (first used by face 0 loop 0 edge 0): its point at 0 lies 1 off the surface of face 0"}},
      {"a face dropped",
       box,
       [](MbSolid& s) { s.GetShell()->DeleteFace(5); },
       {"edge 2 (first used by face 0 loop 0 edge 2): used 1 times with orientation true and 0 times with "
        "false",
        "Euler: V - E + F - rings = 8 - 12 + 5 - 0 = 1, not 2 (1 - 0) = 2"}},
  };
  for (const Damage& d : table) {
    SCOPED_TRACE(d.name);
    Held held(d.make());
    ASSERT_TRUE(ValidateShell(held.shell(), ShellExpectation{false, 0}).Passed());
    d.damage(*held.solid);
    const ShellReport r = ValidateShell(held.shell(), ShellExpectation{false, 0});
    EXPECT_FALSE(r.Passed());
    for (const std::string& part : d.expected)
      EXPECT_TRUE(Contains(r, part)) << part << "\nin:\n" << r.Text();
  }
}

TEST(BrepFixtures, SheetTwoBoxesAndInsideOut) {
  for (BrepForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    Held sheet(testkit::MakeSquareSheet(MbCartPoint3D(0, 0, 0), 2, form));
    EXPECT_FALSE(ValidateShell(sheet.shell()).Passed()); // as a closed shell its edges lack a use
    const ShellReport open = ValidateShell(sheet.shell(), ShellExpectation{true, -1});
    EXPECT_TRUE(open.Passed()) << open.Text();
    EXPECT_EQ(open.vertices, 4u);
    EXPECT_EQ(open.edges, 4u);
    EXPECT_EQ(open.faces, 1u);
    EXPECT_NEAR(LoopVectorArea(*sheet.solid->GetFace(0), 1).z, 4.0, Math3D::metricAccuracy);

    Held two(testkit::MakeTwoBoxes(MbCartPoint3D(0, 0, 0), 1, form));
    const ShellReport pair = ValidateShell(two.shell(), ShellExpectation{false, 0});
    EXPECT_TRUE(pair.Passed()) << pair.Text();
    EXPECT_EQ(pair.shells, 2u);
    EXPECT_EQ(pair.vertices, 16u);
    EXPECT_EQ(pair.edges, 24u);
    EXPECT_EQ(pair.Euler(), 4);
    EXPECT_GE(two.solid->GetVertex(8)->GetCartPoint().x, 2.0 - Math3D::metricAccuracy);

    // Five boxes on a grid of three: the last one in the second row, two sides on.
    Held field(testkit::MakeBoxField(5, 1, form));
    const ShellReport five = ValidateShell(field.shell(), ShellExpectation{false, 0});
    EXPECT_TRUE(five.Passed()) << five.Text();
    EXPECT_EQ(five.shells, 5u);
    EXPECT_EQ(five.vertices, 40u);
    EXPECT_EQ(five.edges, 60u);
    EXPECT_EQ(five.faces, 30u);
    for (int k = 24; k < 30; ++k)
      for (int i = 0; i < 4; ++i) {
        const MbCartPoint3D p =
            field.solid->GetFace(k)->GetLoop(0)->GetOrientedEdge(i)->GetBegVertex()->GetCartPoint();
        EXPECT_TRUE(p.x == 2 || p.x == 3) << k;
        EXPECT_TRUE(p.y == 2 || p.y == 3) << k;
        EXPECT_TRUE(p.z == 0 || p.z == 1) << k;
      }

    // Inside out: every outward normal of the box points inwards, the loops still counter-clockwise
    // about it.
    Held inside(testkit::MakeInsideOutBox(MbCartPoint3D(0, 0, 0), 2, form));
    for (int k = 0; k < 6; ++k) {
      const MbFace& face = *inside.solid->GetFace(k);
      EXPECT_FALSE(face.IsSameSense());
      const MbVector3D out =
          face.GetLoop(0)->GetOrientedEdge(0)->GetBegVertex()->GetCartPoint() - MbCartPoint3D(1, 1, 1);
      EXPECT_LT(OutwardNormal(face) * out, 0.0) << k;
      EXPECT_NEAR(LoopVectorArea(face, 1) * OutwardNormal(face), 4.0, Math3D::metricAccuracy) << k;
    }
  }
}

TEST(BrepFixtures, OpenShellAllowsBorderEdgesOnly) {
  Held held(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, BrepForm::Bare));
  // The right face, which made none of its edges (their curves lie on the faces that stay): its
  // four edges now border the shell.
  held.shell().DeleteFace(5);
  EXPECT_FALSE(ValidateShell(held.shell()).Passed());
  const ShellReport open = ValidateShell(held.shell(), ShellExpectation{true, -1});
  EXPECT_TRUE(open.Passed()) << open.Text();
  EXPECT_EQ(open.faces, 5u);
  EXPECT_EQ(open.edges, 12u);
}

TEST(BrepFixtures, RoundTripKeepsTheWalkAtTwoScales) {
  struct Case {
    const char* name;
    std::function<MbSolid*(BrepForm)> make;
  };
  const std::vector<Case> cases = {
      {"box of 100", [](BrepForm f) { return testkit::MakeBox(MbCartPoint3D(0, 0, 0), 100, 100, 100, f); }},
      {"box of 0.1", [](BrepForm f) { return testkit::MakeBox(MbCartPoint3D(0, 0, 0), 0.1, 0.1, 0.1, f); }},
      {"cylinder of 100",
       [](BrepForm f) { return testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 50, 100, f); }},
      {"cylinder of 0.1",
       [](BrepForm f) { return testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 0.05, 0.1, f); }},
      {"holed box", [](BrepForm f) { return testkit::MakeHoledBox(f); }},
  };
  for (const Case& c : cases)
    for (BrepForm form : kForms) {
      SCOPED_TRACE(std::string(c.name) + ", " + FormName(form));
      Held held(c.make(form));
      const std::vector<uint8_t> bytes = testkit::SolidBytes(*held.solid);
      uint32_t failure = ~0u;
      Held back(testkit::ReadSolid(bytes, failure));
      ASSERT_NE(back.solid, nullptr);
      EXPECT_EQ(failure, 0u);
      ASSERT_NE(back.solid->GetShell(), nullptr);
      const std::vector<std::string> differences = testkit::CompareWalks(held.shell(), back.shell());
      EXPECT_TRUE(differences.empty()) << differences.front();
      // The read shell is valid too; a bounded face reads back on a curve-bounded surface rebuilt
      // from its loops over the same basis.
      const ShellReport r = ValidateShell(back.shell());
      EXPECT_TRUE(r.Passed()) << r.Text();
      for (unsigned i = 0; i < back.shell().GetFacesCount(); ++i) {
        const MbSurface* mine = back.shell().GetFace(static_cast<int>(i))->GetSurface();
        const MbSurface* kit = held.shell().GetFace(static_cast<int>(i))->GetSurface();
        EXPECT_EQ(mine->IsA(), kit->IsA());
        EXPECT_EQ(mine->GetSurface().IsA(), kit->GetSurface().IsA());
      }
    }
}

TEST(BrepFixtures, SameCallSameWalkNamesAndBytes) {
  for (const Fixture& f : Fixtures())
    for (BrepForm form : kForms) {
      SCOPED_TRACE(std::string(f.name) + ", " + FormName(form));
      Held a(f.make(form));
      Held b(f.make(form));
      EXPECT_TRUE(testkit::CompareWalks(a.shell(), b.shell()).empty());
      EXPECT_EQ(testkit::SolidBytes(*a.solid), testkit::SolidBytes(*b.solid));
      // Names follow the walk: faces with what they first meet, from 1.
      PArray<TopologicItem> items(0, 1, false);
      a.shell().GetTopologicItem(items);
      for (unsigned i = 0; i < items.Count(); ++i) EXPECT_EQ(items[i]->GetName().GetMainName(), i + 1);
    }
}

TEST(BrepFixtures, TheSolidHoldsEverything) {
  // Releasing the one use deletes the whole body: LeakSanitizer sees anything the kit kept, and
  // the address checker any object released twice.
  for (const Fixture& f : Fixtures())
    for (BrepForm form : kForms) {
      MbSolid* solid = f.make(form);
      EXPECT_EQ(solid->GetUseCount(), 1);
      EXPECT_EQ(solid->GetShell()->GetUseCount(), 1);
      for (unsigned i = 0; i < solid->GetFacesCount(); ++i)
        EXPECT_EQ(solid->GetFace(static_cast<int>(i))->GetUseCount(), 1);
      EXPECT_EQ(solid->Release(), 0);
    }
}

// The sphere: one face on the sphere, its seam and its two pole edges, which stay at their poles
// and have the sphere on one side only; valid as an open shell in its edge uses, in both forms,
// and through the stream.
TEST(BrepFixtures, SphereWithSeamAndPoleEdges) {
  for (BrepForm form : kForms) {
    Held held(testkit::MakeSphere(MbCartPoint3D(1, 2, 3), 4, form));
    const ShellReport report = ValidateShell(held.shell(), ShellExpectation{true, -1});
    EXPECT_TRUE(report.Passed()) << FormName(form) << "\n" << report.Text();
    EXPECT_EQ(report.vertices, 2u);
    EXPECT_EQ(report.edges, 3u);
    EXPECT_EQ(report.faces, 1u);
    EXPECT_TRUE(held.shell().IsClosed());
    const MbCartPoint3D poles[2] = {MbCartPoint3D(1, 2, -1), MbCartPoint3D(1, 2, 7)};
    for (int e = 0; e < 3; ++e) {
      const MbCurveEdge* edge = held.shell().GetEdge(e);
      ASSERT_NE(edge, nullptr);
      if (edge->GetBegVertex() != edge->GetEndVertex()) continue; // the seam
      // A pole edge: every point at its vertex's pole.
      const MbCartPoint3D pole = edge->GetBegVertex()->GetCartPoint();
      EXPECT_TRUE(pole.DistanceToPoint(poles[0]) < 1e-12 || pole.DistanceToPoint(poles[1]) < 1e-12);
      for (int i = 0; i <= 4; ++i) {
        const MbCurve3D& c = *edge->GetCurve();
        MbCartPoint3D p;
        double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / 4;
        c.PointOn(t, p);
        EXPECT_LT(p.DistanceToPoint(pole), Math3D::metricAccuracy);
      }
    }
    uint32_t failure = ~0u;
    Held back(testkit::ReadSolid(testkit::SolidBytes(*held.solid), failure));
    ASSERT_NE(back.solid, nullptr);
    EXPECT_EQ(failure, 0u);
    ASSERT_NE(back.solid->GetShell(), nullptr);
    const std::vector<std::string> differences = testkit::CompareWalks(held.shell(), back.shell());
    EXPECT_TRUE(differences.empty()) << differences.front();
    EXPECT_TRUE(ValidateShell(back.shell(), ShellExpectation{true, -1}).Passed());
  }
}

TEST(BrepFixtures, TwoLumpsPlaceOneSolidTwice) {
  MbMatrix3D first, second;
  first.Move(MbVector3D(10, 0, 0));
  second.Scale(2.0);
  for (BrepForm form : {BrepForm::Bare, BrepForm::Bounded}) {
    SArray<MbLump> lumps;
    lumps.Add(MbLump()); // appended to, never emptied
    MbSolid* solid = testkit::MakeTwoLumps(3.0, first, second, form, lumps);
    ASSERT_EQ(lumps.Count(), 3u);
    EXPECT_EQ(solid->GetUseCount(), 1);
    EXPECT_TRUE(testkit::ValidateShell(*solid->GetShell()).Passed());
    MbCube own;
    solid->CalculateGabarit(own);
    for (unsigned i = 1; i < 3; ++i) {
      EXPECT_EQ(lumps[i].solid, solid);
      EXPECT_EQ(lumps[i].precision, 1.7);
      // The solid's own box, which holds the box of side 3.
      EXPECT_EQ(lumps[i].box.pmin.DistanceToPoint(own.pmin), 0.0);
      EXPECT_EQ(lumps[i].box.pmax.DistanceToPoint(own.pmax), 0.0);
      EXPECT_LE(std::max({own.pmin.x, own.pmin.y, own.pmin.z}), 0.0);
      EXPECT_GE(std::min({own.pmax.x, own.pmax.y, own.pmax.z}), 3.0);
    }
    MbCartPoint3D a(3, 3, 3), b(3, 3, 3);
    a.Transform(lumps[1].placement);
    b.Transform(lumps[2].placement);
    EXPECT_NEAR(a.DistanceToPoint(MbCartPoint3D(13, 3, 3)), 0.0, 1e-12);
    EXPECT_NEAR(b.DistanceToPoint(MbCartPoint3D(6, 6, 6)), 0.0, 1e-12);
    solid->Release();
  }
}

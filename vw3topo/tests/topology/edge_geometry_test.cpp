// Edge geometry, loop polygons and face grids on the B-rep fixtures: points, tangents and normals
// against the closed forms of the box and the cylinder, the loop polygons against the edges and
// the surfaces, the corner join, and the face grids against the closed-form face areas and the
// outward normals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/grid/tesseral_loop.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/detail/corner_join.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* operator->() const { return p; }
  MbFace* Face(int i) const { return p->GetShell()->GetFace(i); }
  unsigned Faces() const { return p->GetShell()->GetFacesCount(); }
  MbSolid* p;
};

MbSolid* Box() { return testkit::MakeBox(MbCartPoint3D(1, 2, 3), 4, 5, 6, testkit::BrepForm::Bare); }
MbSolid* Cylinder() { return testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 3, testkit::BrepForm::Bare); }

// The outward normals of MakeBox's faces, in its order.
const MbVector3D kBoxNormals[6] = {MbVector3D(0, 0, -1), MbVector3D(0, 0, 1),  MbVector3D(0, -1, 0),
                                   MbVector3D(0, 1, 0),  MbVector3D(-1, 0, 0), MbVector3D(1, 0, 0)};

int FaceIndex(const SolidPtr& s, const MbFace* f) {
  for (unsigned i = 0; i < s.Faces(); ++i)
    if (s.Face(static_cast<int>(i)) == f) return static_cast<int>(i);
  return -1;
}

void ExpectNear(const MbVector3D& a, const MbVector3D& b, double eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

MbVector3D Cross(const MbFloatPoint3D& a, const MbFloatPoint3D& b, const MbFloatPoint3D& c) {
  const MbVector3D u(b.x - a.x, b.y - a.y, b.z - a.z), v(c.x - a.x, c.y - a.y, c.z - a.z);
  return u | v;
}

// The grid's area (triangles and quadrangles split in two) and whether every piece turns about
// the normal the function gives at its centre (positive projection of its area vector).
struct GridMeasure {
  double area = 0.0;
  int wrongWinding = 0;
  int pieces = 0;
};

template <class Normal>
GridMeasure Measure(const MbGrid& g, Normal normal) {
  GridMeasure m;
  auto add = [&](const MbFloatPoint3D& a, const MbFloatPoint3D& b, const MbFloatPoint3D& c) {
    const MbVector3D n = Cross(a, b, c);
    m.area += 0.5 * n.Length();
    const MbCartPoint3D centre((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0);
    if (n.Length() > 1e-12 && n * normal(centre) <= 0.0) ++m.wrongWinding;
    ++m.pieces;
  };
  for (unsigned i = 0; i < g.triangles.Count(); ++i) {
    MbFloatPoint3D a, b, c;
    if (g.GetTrianglePoints(static_cast<int>(i), a, b, c)) add(a, b, c);
  }
  for (unsigned i = 0; i < g.quadrangles.Count(); ++i) {
    MbFloatPoint3D a, b, c, d;
    if (g.GetQuadranglePoints(static_cast<int>(i), a, b, c, d)) {
      add(a, b, c);
      add(a, c, d);
    }
  }
  return m;
}

// The signed area the closed contour bounds, by the trapezoid rule over dense points.
double SignedArea(const MbContour& c) {
  const int n = 4096;
  const double t0 = c.GetTMin(), t1 = c.GetTMax();
  double area = 0.0;
  MbCartPoint prev;
  double t = t0;
  c.PointOn(t, prev);
  for (int i = 1; i <= n; ++i) {
    t = t0 + (t1 - t0) * i / n;
    MbCartPoint p;
    c.PointOn(t, p);
    area += 0.5 * (prev.x * p.y - prev.y * p.x);
    prev = p;
  }
  return area;
}

// The mean of the face's vertices.
MbCartPoint3D FaceCentre(const MbFace& f) {
  RPArray<MbVertex> vertices;
  f.GetVerticesArray(vertices);
  MbCartPoint3D c;
  for (const MbVertex* v : vertices) c = c + (v->GetCartPoint() - MbCartPoint3D()) / double(vertices.Count());
  return c;
}

} // namespace

TEST(EdgeGeometry, PointsAndTangentsOfTheBoxEdgesFollowTheirVertices) {
  SolidPtr box(Box());
  PArray<MbCurveEdge> edges(0, 8, false);
  box->GetEdgesArray(edges);
  ASSERT_EQ(edges.Count(), 12u);
  for (MbCurveEdge* e : edges) {
    const MbCartPoint3D a = e->GetBegVertex()->GetCartPoint(), b = e->GetEndVertex()->GetCartPoint();
    MbVector3D dir = b - a;
    dir.Normalize();
    for (double w : {0.0, 0.3, 1.0}) {
      MbCartPoint3D p;
      e->Point(w, p);
      EXPECT_LT(p.DistanceToPoint(a + (b - a) * w), 1e-9);
      MbVector3D t;
      e->Tangent(w, t);
      ExpectNear(t, dir, 1e-9);
    }
    // Outside [0, 1] and NaN clamp to the ends (NaN to the begin).
    MbCartPoint3D p;
    e->Point(-1.0, p);
    EXPECT_LT(p.DistanceToPoint(a), 1e-12);
    e->Point(2.0, p);
    EXPECT_LT(p.DistanceToPoint(b), 1e-12);
    e->Point(std::numeric_limits<double>::quiet_NaN(), p);
    EXPECT_LT(p.DistanceToPoint(a), 1e-12);
    // The nearest point of the middle projects to the middle.
    MbCartPoint3D mid;
    e->Point(0.5, mid);
    EXPECT_NEAR(e->PointProjection(mid), 0.5, 1e-9);
    MbCartPoint3D proj;
    double dist = -1.0;
    ASSERT_TRUE(e->PointProjection(mid + MbVector3D(0.5, 0.5, 0.5), proj, dist));
    EXPECT_NEAR(dist, std::sqrt(0.5), 1e-9); // one of the offsets runs along the edge
  }
}

TEST(EdgeGeometry, AReversedEdgeTangentPointsIntoTheEdgeFromItsBegin) {
  SolidPtr box(Box());
  MbCurveEdge* e = box.Face(0)->GetEdgeByIndex(0, 0);
  MbVector3D before, after;
  e->Tangent(0.0, before);
  MbCartPoint3D begin;
  e->GetBegPoint(begin);
  e->Reverse();
  e->Tangent(0.0, after);
  ExpectNear(after, -before, 1e-12);
  MbCartPoint3D newBegin;
  e->GetBegPoint(newBegin);
  MbCartPoint3D end;
  e->GetEndPoint(end);
  EXPECT_LT(end.DistanceToPoint(begin), 1e-12);
  e->Reverse();
}

TEST(EdgeGeometry, CollinearStraightEdgesMeetingEndToBeginMakeAStraightAngle) {
  MbVertex* a = new MbVertex(MbCartPoint3D(0, 0, 0));
  MbVertex* b = new MbVertex(MbCartPoint3D(1, 0, 0));
  MbVertex* c = new MbVertex(MbCartPoint3D(3, 0, 0));
  SolidPtr box(Box()); // keeps the library's registrations in use
  auto* first = new MbCurveEdge(*a, *b, *new MbLineSegment3D(a->GetCartPoint(), b->GetCartPoint()), true);
  auto* second = new MbCurveEdge(*b, *c, *new MbLineSegment3D(b->GetCartPoint(), c->GetCartPoint()), true);
  double angle = 0.0;
  ASSERT_TRUE(first->AngleWithEdge(*second, angle));
  EXPECT_NEAR(angle, kPi, 1e-12);
  ASSERT_TRUE(second->AngleWithEdge(*first, angle));
  EXPECT_NEAR(angle, kPi, 1e-12);
  // Not on intersection curves: the face queries report their sentinels.
  EXPECT_EQ(first->FacesAngle(0.5), -Math::PI2);
  MbVector3D n;
  EXPECT_FALSE(first->Normal(0.5, n, true));
  EXPECT_EQ(first->IsCurveOneOnFacePlus(), 0);
  MbCartPoint p1, p2;
  double t = 7.0;
  EXPECT_FALSE(first->GetLimitParam(true, p1, p2, t));
  MbCartPoint3D pThis, pOther;
  EXPECT_NEAR(first->DistanceToEdge(*second, pThis, pOther), 0.0, 1e-9);
  delete first;
  delete second;
}

TEST(EdgeGeometry, BoxEdgeNormalsAndFaceAnglesMatchTheFaces) {
  SolidPtr box(testkit::WithIntersectionEdges(Box()));
  PArray<MbCurveEdge> edges(0, 8, false);
  box->GetEdgesArray(edges);
  for (MbCurveEdge* e : edges) {
    const int plus = FaceIndex(box, e->GetFacePlus()), minus = FaceIndex(box, e->GetFaceMinus());
    ASSERT_GE(plus, 0);
    ASSERT_GE(minus, 0);
    for (double w : {0.0, 0.5, 1.0}) {
      MbVector3D n;
      ASSERT_TRUE(e->Normal(w, n, true));
      ExpectNear(n, kBoxNormals[plus], 1e-9);
      ASSERT_TRUE(e->Normal(w, n, false));
      ExpectNear(n, kBoxNormals[minus], 1e-9);
      MbVector3D mean = kBoxNormals[plus] + kBoxNormals[minus];
      mean.Normalize();
      ASSERT_TRUE(e->Normal(w, n));
      ExpectNear(n, mean, 1e-9);
      // A convex right angle: pi / 2 in magnitude.
      EXPECT_NEAR(std::fabs(e->FacesAngle(w)), kPi / 2, 1e-9);
      // The transversal into the plus face is orthogonal to the edge and to the face normal,
      // and points into the face (towards its centre).
      MbVector3D tr, tangent;
      ASSERT_TRUE(e->Transversal(w, tr, true));
      e->Tangent(w, tangent);
      EXPECT_NEAR(tr * tangent, 0.0, 1e-9);
      EXPECT_NEAR(tr * kBoxNormals[plus], 0.0, 1e-9);
      MbCartPoint3D at;
      e->Point(w, at);
      EXPECT_GT(tr * (FaceCentre(*e->GetFacePlus()) - at), 0.0);
      ASSERT_TRUE(e->Transversal(w, tr, false));
      EXPECT_GT(tr * (FaceCentre(*e->GetFaceMinus()) - at), 0.0);
      // The frame across the edge: z the plus face's outer normal, x the transversal into it.
      MbPlacement3D frame;
      ASSERT_TRUE(e->TransversalReper(w, frame, true));
      ExpectNear(frame.axisZ, kBoxNormals[plus], 1e-9);
      EXPECT_GT(frame.axisX * (FaceCentre(*e->GetFacePlus()) - at), 0.0);
    }
    EXPECT_FALSE(e->IsSmooth());
    EXPECT_NE(e->IsCurveOneOnFacePlus(), 0);
    MbCartPoint uvPlus, uvMinus;
    double t = 0.0;
    ASSERT_TRUE(e->GetLimitParam(true, uvPlus, uvMinus, t));
    MbCartPoint3D p, q, begin = e->GetBegVertex()->GetCartPoint();
    e->GetFacePlus()->GetSurface()->PointOn(uvPlus.x, uvPlus.y, p);
    e->GetFaceMinus()->GetSurface()->PointOn(uvMinus.x, uvMinus.y, q);
    EXPECT_LT(p.DistanceToPoint(begin), 1e-9);
    EXPECT_LT(q.DistanceToPoint(begin), 1e-9);
  }
  // The sign of the right angle: the same for every edge of the convex box.
  const double first = edges[0]->FacesAngle(0.5);
  for (MbCurveEdge* e : edges) EXPECT_NEAR(e->FacesAngle(0.5), first, 1e-9);
}

TEST(EdgeGeometry, CylinderSeamIsSmoothAndItsCirclesMeetTheDisksAtRightAngles) {
  SolidPtr cyl(testkit::WithIntersectionEdges(Cylinder()));
  PArray<MbCurveEdge> edges(0, 4, false);
  cyl->GetEdgesArray(edges);
  ASSERT_EQ(edges.Count(), 3u);
  int seams = 0;
  for (MbCurveEdge* e : edges) {
    if (e->IsSeam()) {
      ++seams;
      EXPECT_TRUE(e->IsSmooth());
      // The faces continue each other: pi, or its rounding just above -pi.
      EXPECT_NEAR(std::fabs(e->FacesAngle(0.5)), kPi, 1e-9);
      MbVector3D n;
      for (double w : {0.0, 0.5, 1.0}) {
        ASSERT_TRUE(e->Normal(w, n, true));
        ExpectNear(n, MbVector3D(1, 0, 0), 1e-9);
        ASSERT_TRUE(e->Normal(w, n, false));
        ExpectNear(n, MbVector3D(1, 0, 0), 1e-9);
      }
      continue;
    }
    EXPECT_FALSE(e->IsSmooth());
    for (double w : {0.0, 0.25, 0.5, 0.75}) {
      MbCartPoint3D p;
      e->Point(w, p);
      EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-9);
      EXPECT_NEAR(std::fabs(e->FacesAngle(w)), kPi / 2, 1e-9);
      // The side's outer normal is radial, the disk's is along the axis.
      MbVector3D n;
      const bool sideIsPlus = e->GetFacePlus() == cyl.Face(0);
      ASSERT_TRUE(e->Normal(w, n, sideIsPlus));
      ExpectNear(n, MbVector3D(p.x / 2.0, p.y / 2.0, 0.0), 1e-9);
      ASSERT_TRUE(e->Normal(w, n, !sideIsPlus));
      ExpectNear(n, MbVector3D(0, 0, p.z > 1.5 ? 1.0 : -1.0), 1e-9);
    }
  }
  EXPECT_EQ(seams, 1);
}

TEST(CornerJoin, MovesBothCornersToACrossingAndLeavesTheRestAlone) {
  struct Case {
    MbCartPoint a, b, c, d;
    bool joined;
    MbCartPoint x;
  };
  const Case cases[] = {
      // Overlapping ends: the previous segment runs past the crossing at (1, 0).
      {{0, 0}, {1.2, 0}, {1, -0.1}, {1, 1}, true, {1, 0}},
      // Ends already coinciding within Math::LengthEps: nothing.
      {{0, 0}, {1, 0}, {1 + 1e-12, 0}, {1, 1}, false, {}},
      // Collinear segments: parallel, nothing.
      {{0, 0}, {1, 0}, {1.1, 0}, {2, 0}, false, {}},
      // Lines crossing far from both segments: nothing.
      {{0, 0}, {1, 0}, {5, 1}, {5, 2}, false, {}},
  };
  for (const Case& k : cases) {
    MbCartPoint x(-7, -7);
    EXPECT_EQ(detail::CornerJoin(k.a, k.b, k.c, k.d, x), k.joined);
    if (k.joined) {
      EXPECT_NEAR(x.x, k.x.x, 1e-12);
      EXPECT_NEAR(x.y, k.x.y, 1e-12);
    }
  }
}

TEST(LoopPolygon, EveryVertexLiesOnTheSurfaceAtItsSpacePointAndThePolygonCloses) {
  for (MbSolid* made : {testkit::WithIntersectionEdges(Box()), testkit::WithIntersectionEdges(Cylinder())}) {
    SolidPtr solid(made);
    for (unsigned f = 0; f < solid.Faces(); ++f) {
      const MbFace* face = solid.Face(static_cast<int>(f));
      SArray<MbCartPoint> uv(0, 1);
      SArray<MbFloatPoint3D> points(0, 1);
      face->GetLoop(0)->CreatePoly(*face->GetSurface(), face->IsSameSense(), 0.01, 0, uv, &points);
      ASSERT_GE(uv.Count(), 4u);
      ASSERT_EQ(points.Count(), uv.Count());
      EXPECT_TRUE(uv[0] == uv[uv.Count() - 1]);
      for (unsigned i = 0; i < uv.Count(); ++i) {
        MbCartPoint3D p;
        face->GetSurface()->PointOn(uv[i].x, uv[i].y, p);
        EXPECT_LT(p.DistanceToPoint(MbCartPoint3D(points[i].x, points[i].y, points[i].z)), 1e-5)
            << f << " " << i;
      }
    }
  }
}

TEST(LoopPolygon, ALoopOfOtherCurvesGivesNoPolygonButAProjectedContour) {
  SolidPtr box(Box());
  const MbFace* face = box.Face(1);
  SArray<MbCartPoint> uv(0, 1);
  face->GetLoop(0)->CreatePoly(*face->GetSurface(), true, 0.01, 0, uv, nullptr);
  EXPECT_EQ(uv.Count(), 0u);
  std::unique_ptr<MbContour> contour(face->GetLoop(0)->MakeContour(*face->GetSurface(), true));
  ASSERT_EQ(contour->GetSegmentsCount(), 4u);
  // The top face's square runs counter-clockwise about +z: a positive area in its plane.
  double area = 0.0;
  for (size_t i = 0; i < 4; ++i) {
    MbCartPoint a, b;
    double t0 = contour->GetSegment(i)->GetTMin(), t1 = contour->GetSegment(i)->GetTMax();
    contour->GetSegment(i)->PointOn(t0, a);
    contour->GetSegment(i)->PointOn(t1, b);
    area += 0.5 * (a.x * b.y - a.y * b.x);
  }
  EXPECT_NEAR(area, 4.0 * 5.0, 1e-9);
  std::unique_ptr<MbContour> reversed(face->GetLoop(0)->MakeContour(*face->GetSurface(), false));
  ASSERT_EQ(reversed->GetSegmentsCount(), 4u);
  MbCartPoint first, last;
  double t = reversed->GetSegment(0)->GetTMin();
  reversed->GetSegment(0)->PointOn(t, first);
  t = contour->GetSegment(3)->GetTMax();
  contour->GetSegment(3)->PointOn(t, last);
  EXPECT_TRUE(first == last);
}

TEST(FaceGrid, AreasMatchTheClosedFormsAndTrianglesFaceOutwards) {
  struct Case {
    const char* name;
    MbSolid* solid;
    std::vector<double> areas;
  };
  const double sag = 0.01;
  Case cases[] = {
      {"box", testkit::WithIntersectionEdges(Box()), {20, 20, 24, 24, 30, 30}},
      {"cylinder", testkit::WithIntersectionEdges(Cylinder()), {2 * kPi * 2 * 3, kPi * 4, kPi * 4}},
      // Planar faces of sense false: the calculator turns them by the sense.
      {"inside-out box",
       testkit::WithIntersectionEdges(
           testkit::MakeInsideOutBox(MbCartPoint3D(0, 0, 0), 2, testkit::BrepForm::Bare)),
       {4, 4, 4, 4, 4, 4}},
  };
  for (Case& k : cases) {
    SolidPtr solid(k.solid);
    for (unsigned f = 0; f < solid.Faces(); ++f) {
      const MbFace* face = solid.Face(static_cast<int>(f));
      MbGrid grid;
      face->CalculateGrid(sag, grt_PointsNormals, true, grid);
      const MbSurface& s = *face->GetSurface();
      const GridMeasure m = Measure(grid, [&](const MbCartPoint3D& p) {
        double u = s.GetUMin(), v = s.GetVMin();
        s.NearPointProjection(p, u, v, false);
        MbVector3D n;
        s.Normal(u, v, n);
        return face->IsSameSense() ? n : -n;
      });
      EXPECT_GT(m.pieces, 0) << k.name << f;
      EXPECT_EQ(m.wrongWinding, 0) << k.name << f;
      // Chords inside a curved border lose at most about perimeter times sag.
      EXPECT_NEAR(m.area, k.areas[f], 4 * kPi * 2 * sag + 1e-6) << k.name << f;
      EXPECT_LE(m.area, k.areas[f] + 1e-6) << k.name << f;
    }
  }
}

TEST(FaceGrid, TheHoledBoxBottomLeavesItsHolesOut) {
  SolidPtr holed(testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bare)));
  const MbFace* bottom = holed.Face(0);
  MbGrid grid;
  bottom->CalculateGrid(0.01, grt_PointsNormals, true, grid);
  const GridMeasure m = Measure(grid, [](const MbCartPoint3D&) { return MbVector3D(0, 0, -1); });
  EXPECT_EQ(m.wrongWinding, 0);
  const double exact = 100.0 * 60.0 - 60 * kPi * 4.0;
  EXPECT_NEAR(m.area, exact, 60 * 2 * kPi * 2 * 0.01);
  EXPECT_GE(m.area, exact - 1e-6); // chords inside a hole add area
  // No triangle stands inside a hole.
  for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
    MbFloatPoint3D a, b, c;
    ASSERT_TRUE(grid.GetTrianglePoints(static_cast<int>(i), a, b, c));
    const double x = (a.x + b.x + c.x) / 3.0, y = (a.y + b.y + c.y) / 3.0;
    const double dx = std::fmod(x, 10.0) - 5.0, dy = std::fmod(y, 10.0) - 5.0;
    EXPECT_GT(std::hypot(dx, dy), 2.0 - 0.05) << i;
    EXPECT_TRUE(x > -1e-4 && x < 100 + 1e-4 && y > -1e-4 && y < 60 + 1e-4);
  }
  // The hole faces (cylinders of sense false) face into the holes.
  for (int f : {6, 40, 65}) {
    const MbFace* side = holed.Face(f);
    MbGrid g;
    side->CalculateGrid(0.01, grt_PointsNormals, true, g);
    const GridMeasure hm = Measure(g, [](const MbCartPoint3D& p) {
      const double cx = 10.0 * std::floor(p.x / 10.0) + 5.0, cy = 10.0 * std::floor(p.y / 10.0) + 5.0;
      return MbVector3D(cx - p.x, cy - p.y, 0.0);
    });
    EXPECT_EQ(hm.wrongWinding, 0) << f;
    EXPECT_NEAR(hm.area, 2 * kPi * 2 * 40, 2 * 2 * kPi * 2 * 0.01 * 40) << f;
  }
}

TEST(FaceGrid, DefaultSagsShortcutAndEmptyFaces) {
  SolidPtr cyl(testkit::WithIntersectionEdges(Cylinder()));
  const MbFace* side = cyl.Face(0);
  // A sag of NaN or 0 takes the default.
  MbGrid atZero, atNaN, atDefault;
  side->CalculateGrid(0.0, grt_PointsNormals, true, atZero);
  side->CalculateGrid(std::numeric_limits<double>::quiet_NaN(), grt_PointsNormals, true, atNaN);
  side->CalculateGrid(0.001 * Math3D::visualSag, grt_PointsNormals, true, atDefault);
  EXPECT_GT(atZero.points.Count(), 0u);
  EXPECT_EQ(atZero.points.Count(), atDefault.points.Count());
  EXPECT_EQ(atNaN.points.Count(), atDefault.points.Count());
  EXPECT_EQ(atZero.triangles.Count(), atDefault.triangles.Count());
  // Type 1 without space points on the bare cylinder: the surface's own grid of its rectangle,
  // whatever the loops.
  MbGrid shortcut, own;
  side->CalculateGrid(0.05, grt_Params, false, shortcut);
  side->GetSurface()->CalculateGrid(0.05 * 0.25, grt_Params, own, 1);
  EXPECT_EQ(shortcut.params.Count(), own.params.Count());
  EXPECT_EQ(shortcut.quadrangles.Count(), own.quadrangles.Count());
  // Type 1 at sag 0 on the curved face through its loops: bounded by the walk's cap.
  MbGrid capped;
  side->CalculateGrid(0.0, grt_Params, true, capped);
  EXPECT_GT(capped.params.Count(), 0u);
  EXPECT_GT(capped.triangles.Count() + capped.quadrangles.Count(), 0u);
  EXPECT_LE(capped.params.Count(), 4u * detail::kMaxWalkIntervals);
  // A face without loops adds nothing.
  MbFace bare(*side->GetSurface(), true);
  MbGrid none;
  bare.CalculateGrid(0.01, grt_PointsNormals, true, none);
  EXPECT_EQ(none.points.Count() + none.params.Count() + none.triangles.Count() + none.quadrangles.Count(),
            0u);
  // The mesh is the face's.
  MbMesh mesh;
  side->CalculateMesh(0.1, mesh);
  EXPECT_EQ(mesh.item, side);
  EXPECT_EQ(mesh.itemType, mit_Face);
}

// A sag so fine that the surface's lattice would pass its cap still gives the face its elements:
// the lattice is laid coarser, within the face grid's budget, on the surface, and covering the
// side of the cylinder (radius 2, height 3, area 12 pi) as the closed form says.
TEST(FaceGrid, ALatticeBeyondItsCapIsLaidCoarserAndStillCoversTheFace) {
  SolidPtr cyl(testkit::WithIntersectionEdges(Cylinder()));
  const MbFace* side = cyl.Face(0);
  const MbSurface& s = *side->GetSurface();
  const double exact = 2 * kPi * 2 * 3;
  for (const MbeGridType type : {grt_Params, grt_PointsNormals}) {
    const double sag = type == grt_Params ? 0.001 : 5e-7;
    MbGrid grid;
    side->CalculateGrid(sag, type, true, grid);
    const bool params = type == grt_Params;
    const unsigned vertices = params ? grid.params.Count() : grid.points.Count();
    ASSERT_GT(grid.triangles.Count() + grid.quadrangles.Count(), 0u) << type;
    EXPECT_LE(vertices, 4u * detail::kMaxWalkIntervals) << type;
    if (!params) {
      EXPECT_EQ(grid.normals.Count(), vertices);
    }
    // Every vertex in space, on the cylinder between its two ends.
    std::vector<MbCartPoint3D> at(vertices);
    for (unsigned k = 0; k < vertices; ++k) {
      if (params) {
        const MbFloatPoint& uv = grid.params[k];
        ASSERT_TRUE(uv.x >= s.GetUMin() - 1e-4 && uv.x <= s.GetUMax() + 1e-4) << k;
        ASSERT_TRUE(uv.y >= s.GetVMin() - 1e-4 && uv.y <= s.GetVMax() + 1e-4) << k;
        double u = uv.x, v = uv.y;
        s.PointOn(u, v, at[k]);
      } else {
        const MbFloatPoint3D& p = grid.points[k];
        at[k] = MbCartPoint3D(p.x, p.y, p.z);
      }
      ASSERT_NEAR(std::hypot(at[k].x, at[k].y), 2.0, 1e-5) << type << " " << k;
      ASSERT_TRUE(at[k].z > -1e-5 && at[k].z < 3 + 1e-5) << type << " " << k;
    }
    double area = 0.0;
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
      ASSERT_TRUE(a < vertices && b < vertices && c < vertices);
      area += 0.5 * ((at[b] - at[a]) | (at[c] - at[a])).Length();
    };
    for (const MbTriangle& t : grid.triangles) add(t.j0, t.j1, t.j2);
    for (const MbQuadrangle& q : grid.quadrangles) {
      add(q.j0, q.j1, q.j2);
      add(q.j0, q.j2, q.j3);
    }
    // Chords inside the curved side lose a little area. Loops stepped by turning angle (parameters
    // only) keep a circle's smallest angular step, so the strip between them and the finer lattice
    // leans off the side and adds about a ten-thousandth.
    EXPECT_NEAR(area, exact, 2e-4 * exact) << type;
  }
}

// At sags finer than a circle's smallest angular step the loops are divided until their chords
// keep the sag, as the lattice keeps it: the side of the cylinder (radius 2, height 3) and its two
// disks stay within what a chordal grid of about that sag loses (a few times the area times the sag
// over the radius: an inscribed polygon whose chords keep the sag loses 4/3 of it, and a circle's
// evened step may miss the sag a little) and never come out above the closed form; the strip between loops
// and lattice no longer leans off the side and adds area. In the parameter plane the elements tile the side
// once: their signed areas add up to the rectangle's and none is folded.
TEST(FaceGrid, FineSagsKeepTheClosedFormAreasOfTheCylinder) {
  SolidPtr cyl(testkit::WithIntersectionEdges(Cylinder()));
  const double r = 2.0;
  const double exact[3] = {2 * kPi * r * 3, kPi * r * r, kPi * r * r};
  for (const MbeGridType type : {grt_PointsNormals, grt_ParamsPoints})
    for (const double sag : {1e-3, 1e-4, 1e-5})
      for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(type);
        SCOPED_TRACE(sag);
        SCOPED_TRACE(f);
        const MbFace* face = cyl.Face(f);
        MbGrid grid;
        face->CalculateGrid(sag, type, true, grid);
        const GridMeasure m = Measure(grid, [](const MbCartPoint3D&) { return MbVector3D(); });
        const double rounding = 1e-6 * exact[f]; // float points
        EXPECT_LE(m.area, exact[f] + rounding);
        EXPECT_GE(m.area, exact[f] - 4 * exact[f] * sag / r - rounding);
        if (type != grt_ParamsPoints || f != 0) continue;
        double uv = 0.0;
        int folded = 0;
        auto add = [&](const MbCartPoint& a, const MbCartPoint& b, const MbCartPoint& c) {
          const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
          uv += 0.5 * cross;
          folded += cross > 0.0 ? 0 : 1;
        };
        for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
          MbCartPoint a, b, c;
          ASSERT_TRUE(grid.GetTriangleParams(static_cast<int>(i), a, b, c));
          add(a, b, c);
        }
        for (unsigned i = 0; i < grid.quadrangles.Count(); ++i) {
          MbCartPoint a, b, c, d;
          ASSERT_TRUE(grid.GetQuadrangleParams(static_cast<int>(i), a, b, c, d));
          add(a, b, c);
          add(a, c, d);
        }
        const MbSurface& s = *face->GetSurface();
        const double rect = (s.GetUMax() - s.GetUMin()) * (s.GetVMax() - s.GetVMin());
        EXPECT_NEAR(uv, rect, 1e-6 * rect);
        EXPECT_EQ(folded, 0);
      }
}

// On a coarse grid of the side every seeded sample point of the parameter rectangle lies strictly
// inside exactly one element (quadrangles taken as their two triangles): no element overlaps
// another and none is missing.
TEST(FaceGrid, EverySamplePointOfTheCylinderSideLiesInOneElement) {
  SolidPtr cyl(testkit::WithIntersectionEdges(Cylinder()));
  const MbFace* side = cyl.Face(0);
  MbGrid grid;
  side->CalculateGrid(0.05, grt_ParamsPoints, true, grid);
  std::vector<std::array<MbCartPoint, 3>> pieces;
  for (unsigned i = 0; i < grid.triangles.Count(); ++i) {
    MbCartPoint a, b, c;
    ASSERT_TRUE(grid.GetTriangleParams(static_cast<int>(i), a, b, c));
    pieces.push_back({a, b, c});
  }
  for (unsigned i = 0; i < grid.quadrangles.Count(); ++i) {
    MbCartPoint a, b, c, d;
    ASSERT_TRUE(grid.GetQuadrangleParams(static_cast<int>(i), a, b, c, d));
    pieces.push_back({a, b, c});
    pieces.push_back({a, c, d});
  }
  ASSERT_GT(grid.triangles.Count(), 0u);
  auto cross = [](const MbCartPoint& a, const MbCartPoint& b, const MbCartPoint& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  };
  const MbSurface& s = *side->GetSurface();
  uint64_t z = 12345;
  auto unit = [&]() { // splitmix64
    z += 0x9e3779b97f4a7c15ull;
    uint64_t x = z;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return double((x ^ (x >> 31)) >> 11) * 0x1.0p-53;
  };
  for (int k = 0; k < 3000; ++k) {
    const MbCartPoint p(s.GetUMin() + (s.GetUMax() - s.GetUMin()) * unit(),
                        s.GetVMin() + (s.GetVMax() - s.GetVMin()) * unit());
    int holding = 0;
    for (const auto& t : pieces)
      if (cross(t[0], t[1], p) > 0.0 && cross(t[1], t[2], p) > 0.0 && cross(t[2], t[0], p) > 0.0) ++holding;
    EXPECT_EQ(holding, 1) << p.x << " " << p.y;
  }
}

// The bins of the advancing front find what its plain scans over the groups find, in the same
// order: every face of the fixtures, at sags from coarse to beyond the lattice's cap and in every
// grid type, gets the same triangles, bit for bit, with the bins as without them.
TEST(FaceGrid, TheFrontBinsGiveTheTrianglesOfThePlainScans) {
  struct Case {
    const char* name;
    MbSolid* solid;
    std::vector<double> sags;
    std::vector<MbeGridType> types;
  };
  const std::vector<MbeGridType> all = {grt_PointsNormals, grt_Params, grt_ParamsPoints};
  Case cases[] = {
      {"cylinder", testkit::WithIntersectionEdges(Cylinder()), {0.1, 0.01, 1e-4}, all},
      // The lattice-cap test's parameter grid: laid coarser than asked.
      {"cylinder, coarsened", testkit::WithIntersectionEdges(Cylinder()), {0.001}, {grt_Params}},
      {"holed box",
       testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bare)),
       {0.05},
       all},
      {"sphere", testkit::MakeSphere(MbCartPoint3D(1, 2, 3), 5, testkit::BrepForm::Bare), {0.1, 0.01}, all},
  };
  size_t compared = 0;
  for (Case& k : cases) {
    SolidPtr solid(k.solid);
    for (unsigned f = 0; f < solid.Faces(); ++f)
      for (const double sag : k.sags)
        for (const MbeGridType type : k.types) {
          SCOPED_TRACE(k.name);
          SCOPED_TRACE(f);
          SCOPED_TRACE(sag);
          SCOPED_TRACE(type);
          const MbFace* face = solid.Face(static_cast<int>(f));
          if (face->IsPlanar()) continue; // the planar triangulator has no front
          MbGrid scanned, binned;
          detail::SetTesseralIndex(false);
          face->CalculateGrid(sag, type, true, scanned);
          detail::SetTesseralIndex(true);
          face->CalculateGrid(sag, type, true, binned);
          ASSERT_EQ(scanned.triangles.Count(), binned.triangles.Count());
          ASSERT_EQ(scanned.quadrangles.Count(), binned.quadrangles.Count());
          EXPECT_EQ(scanned.points.Count(), binned.points.Count());
          EXPECT_EQ(scanned.params.Count(), binned.params.Count());
          for (unsigned i = 0; i < scanned.triangles.Count(); ++i) {
            const MbTriangle &a = scanned.triangles[i], &b = binned.triangles[i];
            ASSERT_TRUE(a.j0 == b.j0 && a.j1 == b.j1 && a.j2 == b.j2) << i;
          }
          compared += scanned.triangles.Count();
        }
  }
  EXPECT_GT(compared, 10000u);
}

TEST(FaceShape, PlanarFacesAndTheCylinderAxis) {
  SolidPtr cyl(Cylinder());
  MbAxis3D axis;
  EXPECT_FALSE(cyl.Face(0)->IsPlanar());
  ASSERT_TRUE(cyl.Face(0)->GetCylinderAxis(axis));
  EXPECT_NEAR(std::fabs(axis.direction.z), 1.0, 1e-12);
  EXPECT_NEAR(std::hypot(axis.origin.x, axis.origin.y), 0.0, 1e-12);
  EXPECT_TRUE(cyl.Face(1)->IsPlanar());
  EXPECT_FALSE(cyl.Face(1)->GetCylinderAxis(axis));
  SolidPtr box(Box());
  for (unsigned f = 0; f < box.Faces(); ++f) EXPECT_TRUE(box.Face(static_cast<int>(f))->IsPlanar());
}

// The contours of every face read back bound the kit's figures; with skipArcs, the contours of
// whole circles are only counted.
void ExpectRebuiltContours(MbSolid* made, bool skipArcs = false) {
  SolidPtr written(made);
  uint32_t failure = 0;
  SolidPtr read(testkit::ReadSolid(testkit::SolidBytes(*written.p), failure));
  ASSERT_EQ(failure, 0u);
  ASSERT_EQ(read.Faces(), written.Faces());
  for (unsigned f = 0; f < read.Faces(); ++f) {
    const auto* mine =
        dynamic_cast<const MbCurveBoundedSurface*>(read.Face(static_cast<int>(f))->GetSurface());
    const auto* kit =
        dynamic_cast<const MbCurveBoundedSurface*>(written.Face(static_cast<int>(f))->GetSurface());
    ASSERT_NE(mine, nullptr) << f;
    ASSERT_NE(kit, nullptr) << f;
    ASSERT_EQ(mine->GetCurvesCount(), kit->GetCurvesCount()) << f;
    for (int c = 0; c < kit->GetCurvesCount(); ++c) {
      const MbContour& a = mine->GetCurve(c)->GetContour();
      const MbContour& b = kit->GetCurve(c)->GetContour();
      if (skipArcs && b.GetSegmentsCount() == 1 && b.GetSegment(0)->IsA() == mt_Arc) continue;
      // The same closed figure, whichever point each starts at: dense points of either lie on
      // the other.
      for (const auto& pair : {std::make_pair(&a, &b), std::make_pair(&b, &a)}) {
        const MbContour& from = *pair.first;
        const MbContour& on = *pair.second;
        const double t0 = from.GetTMin(), t1 = from.GetTMax();
        for (int i = 0; i <= 64; ++i) {
          double t = t0 + (t1 - t0) * i / 64.0;
          MbCartPoint p;
          from.PointOn(t, p);
          EXPECT_LT(on.DistanceToPoint(p), 10 * Math::LengthEps) << f << " " << c << " " << i;
        }
      }
      // Rebuilt, the outer contour runs counter-clockwise in the parameter plane and the holes
      // clockwise, whatever the face's sense (the kit's own outer contour of a face of sense false
      // runs clockwise).
      const double area = SignedArea(a);
      EXPECT_NEAR(std::fabs(area), std::fabs(SignedArea(b)), 1e-4) << f << " " << c;
      EXPECT_EQ(area > 0.0, c == 0) << f << " " << c;
    }
  }
}

TEST(FaceStream, BoundedFacesReadBackOnRebuiltCurveBoundedSurfaces) {
  // Edges on intersection curves give their images; straight edges of other curves are projected.
  ExpectRebuiltContours(testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded)));
  ExpectRebuiltContours(testkit::WithIntersectionEdges(
      testkit::MakeCylinder(MbCartPoint3D(1, 1, 1), 2, 3, testkit::BrepForm::Bounded)));
  ExpectRebuiltContours(testkit::MakeBox(MbCartPoint3D(1, 2, 3), 4, 5, 6, testkit::BrepForm::Bounded));
  // The seams of the cylinders: both uses of the seam give the line at u = 0 and the contour runs
  // on by a period. The circles projected onto the planes from the cylinders' parameter lines come
  // back as arcs cut short (the projection cuts the arc at the surface curve's parameters):
  // counted, not compared.
  ExpectRebuiltContours(testkit::MakeCylinder(MbCartPoint3D(1, 1, 1), 2, 3, testkit::BrepForm::Bounded),
                        true);
  ExpectRebuiltContours(testkit::MakeHoledBox(testkit::BrepForm::Bounded), true);
}

namespace {

// The edge points on each face's image lie where the edge's own points are.
void ExpectImagesOnTheEdges(const SolidPtr& solid, double eps) {
  PArray<MbCurveEdge> edges(0, 8, false);
  solid->GetEdgesArray(edges);
  for (MbCurveEdge* e : edges) {
    const MbFace* faces[] = {e->GetFacePlus(), e->GetFaceMinus()};
    for (int k = 0; k < 2; ++k) {
      for (double w : {0.0, 0.4, 1.0}) {
        MbCartPoint uv;
        ASSERT_TRUE(e->Point(*faces[k]->GetSurface(), faces[k]->IsSameSense(), k == 0, w, uv));
        MbCartPoint3D onSurface, onEdge;
        faces[k]->GetSurface()->PointOn(uv.x, uv.y, onSurface);
        e->Point(w, onEdge);
        EXPECT_LT(onSurface.DistanceToPoint(onEdge), eps) << k << " " << w;
      }
    }
  }
}

// A face on a curve-bounded surface over a plane with the given loops, in a solid of its own.
MbSolid* BoundedFace(const RPArray<MbLoop>& loops) {
  auto* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  auto* outer = new MbContour();
  outer->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  outer->AddSegment(new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(1, 1)));
  outer->AddSegment(new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(0, 0)));
  PArray<MbContour> contours(1, 1, false);
  contours.Add(outer);
  RPArray<MbFace> faces;
  faces.Add(new MbFace(loops, *new MbCurveBoundedSurface(*plane, contours, true), true));
  auto* solid = new MbSolid(new MbFaceShell(faces), nullptr);
  ++solid->useCount;
  return solid;
}

// The triangle (0, 0), (1, 0), (1, 1) on the xy plane as a loop of straight edges.
MbLoop* TriangleLoop() {
  MbVertex* v[3] = {new MbVertex(MbCartPoint3D(0, 0, 0)), new MbVertex(MbCartPoint3D(1, 0, 0)),
                    new MbVertex(MbCartPoint3D(1, 1, 0))};
  auto* loop = new MbLoop();
  for (int i = 0; i < 3; ++i) {
    MbVertex& a = *v[i];
    MbVertex& b = *v[(i + 1) % 3];
    loop->AddEdge(*new MbOrientedEdge(
        *new MbCurveEdge(a, b, *new MbLineSegment3D(a.GetCartPoint(), b.GetCartPoint()), true), true));
  }
  return loop;
}

} // namespace

TEST(FaceScale, TheShellScaleBringsEveryEdgeImageAlongOnce) {
  // Plane parameters follow the scale of X and Y, so the images must be scaled once: not at all
  // or twice, and the points on the faces would leave the edges.
  SolidPtr box(testkit::WithIntersectionEdges(Box()));
  box->GetShell()->Scale(2.0, 3.0, 0.5);
  ExpectImagesOnTheEdges(box, 1e-9);
  // Mirrored: the plane parameters change their sense too.
  SolidPtr mirrored(testkit::WithIntersectionEdges(Box()));
  mirrored->GetShell()->Scale(-1.5, 1.0, 2.0);
  ExpectImagesOnTheEdges(mirrored, 1e-9);
  // The cylinder keeps its parameters under a uniform scale: its images stay.
  SolidPtr cyl(testkit::WithIntersectionEdges(Cylinder()));
  cyl->GetShell()->Scale(2.0, 2.0, 2.0);
  ExpectImagesOnTheEdges(cyl, 1e-9);
}

TEST(FaceStream, AnOuterLoopWithoutContourKeepsTheReadSurfaceAndAHoleWithoutOneIsLeftOut) {
  {
    // The outer loop gives no contour (no edges): the face reads back on the plane, untrimmed.
    RPArray<MbLoop> loops;
    loops.Add(new MbLoop());
    loops.Add(TriangleLoop());
    SolidPtr written(BoundedFace(loops));
    uint32_t failure = 0;
    SolidPtr read(testkit::ReadSolid(testkit::SolidBytes(*written.p), failure));
    ASSERT_NE(read.p, nullptr);
    EXPECT_EQ(read.Face(0)->GetSurface()->IsA(), gt_Plane);
  }
  {
    // A hole without contour: the outer contour alone.
    RPArray<MbLoop> loops;
    loops.Add(TriangleLoop());
    loops.Add(new MbLoop());
    SolidPtr written(BoundedFace(loops));
    uint32_t failure = 0;
    SolidPtr read(testkit::ReadSolid(testkit::SolidBytes(*written.p), failure));
    ASSERT_NE(read.p, nullptr);
    const auto* bounded = dynamic_cast<const MbCurveBoundedSurface*>(read.Face(0)->GetSurface());
    ASSERT_NE(bounded, nullptr);
    EXPECT_EQ(bounded->GetCurvesCount(), 1);
    EXPECT_EQ(bounded->GetCurve(0)->GetContour().GetSegmentsCount(), 3u);
  }
}

TEST(LoopPolygon, AThreePointLoopGetsNoClosingJoinAndCornersJoinInPlace) {
  // Through the corner join itself: a loop of polylines (0,0)-(1.2,0) and (1,-0.1)-(1,1) would
  // move both corners to (1, 0); the public polygon of the box shows its corners exact.
  SolidPtr box(testkit::WithIntersectionEdges(Box()));
  const MbFace* top = box.Face(1);
  SArray<MbCartPoint> uv(0, 1);
  top->GetLoop(0)->CreatePoly(*top->GetSurface(), true, 0.01, 0, uv, nullptr);
  ASSERT_EQ(uv.Count(), 8u); // two points per straight edge
  for (unsigned i = 1; i + 1 < uv.Count(); i += 2) EXPECT_TRUE(uv[i] == uv[i + 1]) << i;
  EXPECT_TRUE(uv[0] == uv[7]);
  // A polygon appended after other points keeps its corners in place in the whole array.
  SArray<MbCartPoint> more(0, 1);
  more.Add(MbCartPoint(-5, -5));
  more.Add(MbCartPoint(-6, -5));
  top->GetLoop(0)->CreatePoly(*top->GetSurface(), true, 0.01, 0, more, nullptr);
  ASSERT_EQ(more.Count(), 10u);
  EXPECT_TRUE(more[0] == MbCartPoint(-5, -5));
  EXPECT_TRUE(more[1] == MbCartPoint(-6, -5));
  for (unsigned i = 0; i < 8; ++i) EXPECT_TRUE(more[i + 2] == uv[i]) << i;
}

TEST(EdgeGeometry, OneFaceGivesItsLimitPointAndNoMore) {
  SolidPtr box(testkit::WithIntersectionEdges(Box()));
  MbCurveEdge* e = box.Face(0)->GetEdgeByIndex(0, 0);
  MbFace* minus = e->GetFaceMinus();
  e->SetFaceMinus(nullptr);
  MbCartPoint uvPlus(-9, -9), uvMinus(-9, -9);
  double t = -1.0;
  EXPECT_FALSE(e->GetLimitParam(false, uvPlus, uvMinus, t));
  EXPECT_EQ(t, e->GetTEndVertex());
  MbCartPoint3D p;
  e->GetFacePlus()->GetSurface()->PointOn(uvPlus.x, uvPlus.y, p);
  EXPECT_LT(p.DistanceToPoint(e->GetEndVertex()->GetCartPoint()), 1e-9);
  EXPECT_TRUE(uvMinus == MbCartPoint(-9, -9));
  EXPECT_EQ(e->FacesAngle(0.5), -Math::PI2);
  EXPECT_EQ(e->IsCurveOneOnFacePlus(), 0);
  // The mean normal is the one face's.
  MbVector3D n;
  ASSERT_TRUE(e->Normal(0.5, n));
  ExpectNear(n, kBoxNormals[0], 1e-12);
  e->SetFaceMinus(minus);
}

TEST(EdgeGeometry, APoleEdgePolylineHasItsInteriorSpacePointsAtTheVerticesMidpoint) {
  auto* sphere = new MbSphereSurface(MbPlacement3D(), 1.0);
  ++sphere->useCount;
  {
    MbFace cap(*sphere, true);
    const MbLineSegment line(MbCartPoint(0.0, 0.5 * kPi), MbCartPoint(2.0 * kPi, 0.5 * kPi));
    auto* curve = new MbSurfaceIntersectionCurve(*sphere, line, *sphere, line, 0, false, false);
    // Vertices a little apart, so that their midpoint differs from the pole the curve stands on.
    MbVertex* a = new MbVertex(MbCartPoint3D(0.0, 0.0, 1.0));
    MbVertex* b = new MbVertex(MbCartPoint3D(0.002, 0.0, 1.0));
    MbCurveEdge edge(*a, *b, *curve, true);
    edge.SetFacePlus(&cap);
    ASSERT_TRUE(edge.IsPole());
    SArray<MbCartPoint> uv(0, 1);
    SArray<MbFloatPoint3D> points(0, 1);
    edge.CreatePoly(*sphere, true, true, 0.01, 0, uv, &points);
    ASSERT_GE(points.Count(), 3u);
    ASSERT_EQ(points.Count(), uv.Count());
    EXPECT_FLOAT_EQ(points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(points[points.Count() - 1].x, 0.002f);
    for (unsigned i = 1; i + 1 < points.Count(); ++i) {
      EXPECT_FLOAT_EQ(points[i].x, 0.001f) << i;
      EXPECT_FLOAT_EQ(points[i].z, 1.0f) << i;
    }
    edge.SetFacePlus(nullptr);
  }
  sphere->Release();
}

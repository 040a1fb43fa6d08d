// Where points lie against shells (the unit cube, the open square, ties, the empty shell, the face-
// local form, seeded random points in and around the holed box at two model scales against the
// exact answer), and the projections and curve intersections of shells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/test_creator.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/tests/topology/shells.h"

using testkit::BrepForm;
using topotest::Held;
using topotest::kForms;

namespace {

struct Classified {
  bool answered = false;
  int result = 99;
  MbCartPoint3D nearest;
  MbVector3D normal;
};

Classified Classify(const MbFaceShell& shell, const MbCartPoint3D& p, double scale = 0.0) {
  Classified c;
  c.answered = shell.PointClassification(p, scale, c.nearest, c.normal, c.result);
  return c;
}

// The fixtures with their edges on intersection curves, which give the edges' images on both faces.
MbSolid* UnitCube(BrepForm form) {
  return testkit::WithIntersectionEdges(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, form));
}
MbSolid* Sheet(const MbCartPoint3D& c) {
  return testkit::WithIntersectionEdges(testkit::MakeSquareSheet(c, 1, BrepForm::Bounded));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

// The unit cube with outward normals: inside, beyond a face (nearest on it), on a face, on an edge
// and at a corner, and beyond an edge or a corner diagonally, where the foot on either face lies
// off that face and the edge's normal decides.
TEST(ShellClassification, UnitCube) {
  const struct {
    MbCartPoint3D p;
    int result;
  } cases[] = {
      {{0.5, 0.5, 0.5}, 1},   {{0.5, 0.5, 2.0}, -1},    {{0.5, 0.5, 1.0}, 0},   {{0.2, 0.0, 0.7}, 0},
      {{1.0, 1.0, 0.3}, 0},   {{0.0, 1.0, 1.0}, 0},     {{1.5, 0.5, 1.5}, -1},  {{-0.2, 0.4, -0.2}, -1},
      {{1.1, 1.1, 1.1}, -1},  {{0.9, 0.95, 0.9}, 1},    {{0.5, -1.0, 0.5}, -1}, {{0.01, 0.5, 0.5}, 1},
      {{1.3, 0.5, 1.05}, -1}, {{0.5, 1.0001, 0.5}, -1},
  };
  // The faces lie on curve-bounded surfaces, as a modeller leaves trimmed faces: the nearest foot
  // is then a point of the face (bare planes reach beyond the cube, and a side plane may be nearer
  // than the face the point lies beyond).
  for (BrepForm form : {BrepForm::Bounded}) {
    Held held(UnitCube(form));
    for (const auto& k : cases) {
      const Classified c = Classify(held.shell(), k.p);
      EXPECT_TRUE(c.answered);
      EXPECT_EQ(c.result, k.result) << topotest::FormName(form) << " " << k.p.x << " " << k.p.y << " "
                                    << k.p.z;
      EXPECT_EQ(held.solid->PointClassification(k.p), k.result);
    }
    const Classified beyond = Classify(held.shell(), MbCartPoint3D(0.5, 0.5, 2.0));
    EXPECT_LT(beyond.nearest.DistanceToPoint(MbCartPoint3D(0.5, 0.5, 1.0)), Math3D::metricAccuracy);
    EXPECT_NEAR(beyond.normal.z, 1.0, Math3D::paramAccuracy);
  }
}

// Only the bounded form reaches the edge through the foot: its faces' surfaces end at the face.
TEST(ShellClassification, OpenSquareBeyondItsBorderIsUndecided) {
  Held held(Sheet(MbCartPoint3D(0, 0, 0)));
  held.shell().SetClosed(false);
  EXPECT_EQ(Classify(held.shell(), MbCartPoint3D(1.5, 0.5, 0.1)).result, 2);
  EXPECT_EQ(Classify(held.shell(), MbCartPoint3D(0.5, 0.5, 0.1)).result, -1);
  EXPECT_EQ(Classify(held.shell(), MbCartPoint3D(0.5, 0.5, -0.1)).result, 1);
  EXPECT_EQ(held.solid->PointClassification(MbCartPoint3D(-1, -1, 0.2)), 2);
}

// Two faces at one distance: the face the point sees more nearly along its normal wins, whichever
// comes first. A's foot is its border corner seen at a slant, B's an inner point seen squarely.
TEST(ShellClassification, TieGoesToTheFaceSeenAlongItsNormal) {
  Held a(Sheet(MbCartPoint3D(0, 0, 0)));
  Held b(Sheet(MbCartPoint3D(1, 0, 0.9)));
  const MbCartPoint3D p(1.3, 0.5, 0.4); // 0.5 from both
  for (bool aFirst : {true, false}) {
    MbFaceShell shell;
    shell.AddFace(*(aFirst ? a : b).shell().GetFace(0));
    shell.AddFace(*(aFirst ? b : a).shell().GetFace(0));
    const Classified c = Classify(shell, p);
    EXPECT_LT(c.nearest.DistanceToPoint(MbCartPoint3D(1.3, 0.5, 0.9)), Math3D::metricAccuracy) << aFirst;
    EXPECT_EQ(c.result, 1) << aFirst;
  }
}

// Without faces the shell answers false with result 0; a solid or a step of such a shell has no
// inside (-1), as one without a shell.
TEST(ShellClassification, EmptyShell) {
  MbFaceShell empty;
  Classified c;
  c.nearest = MbCartPoint3D(7, 7, 7);
  c.answered = empty.PointClassification(MbCartPoint3D(1, 2, 3), 0.0, c.nearest, c.normal, c.result);
  EXPECT_FALSE(c.answered);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.nearest.x, 7.0);
  auto* shell = new MbFaceShell();
  MbSolid solid(shell, nullptr);
  EXPECT_EQ(solid.PointClassification(MbCartPoint3D(1, 2, 3)), -1);
  testkit::TestCreator step(nullptr, shell);
  EXPECT_EQ(step.PointClassification(MbCartPoint3D(1, 2, 3)), -1);
  MbSolid none(nullptr, nullptr);
  EXPECT_EQ(none.PointClassification(MbCartPoint3D(1, 2, 3)), -1);
}

// A point or direction that is not finite gets the failure answer without any projection.
TEST(ShellClassification, NonFiniteQueriesFail) {
  Held held(UnitCube(BrepForm::Bounded));
  const MbFaceShell& shell = held.shell();
  testkit::TestCreator step(nullptr, &held.shell());
  for (const MbCartPoint3D& p :
       {MbCartPoint3D(kNaN, 0.5, 0.5), MbCartPoint3D(0.5, kInf, 0.5), MbCartPoint3D(0.5, 0.5, -kInf)}) {
    const Classified c = Classify(shell, p);
    EXPECT_FALSE(c.answered);
    EXPECT_EQ(c.result, 2);
    EXPECT_EQ(held.solid->PointClassification(p), 2);
    EXPECT_EQ(step.PointClassification(p), 2);
    MbCartPoint3D nearest;
    MbVector3D normal;
    int result = 0;
    EXPECT_FALSE(shell.PointClassification(0, 0, MbCartPoint(0.5, 0.5), p, MbVector3D(0, 0, 1), nearest,
                                           normal, result));
    EXPECT_EQ(result, 2);
    SArray<int> faces;
    SArray<MbCartPoint> uv;
    shell.PointProjection(p, faces, uv);
    MbVector3D dir(0, 0, 1);
    shell.DirectPointProjection(p, dir, faces, uv);
    EXPECT_EQ(faces.Count() + uv.Count(), 0u);
    int face = -5;
    double u = 9, v = 9;
    EXPECT_FALSE(shell.NearPointProjection(p, face, u, v));
    EXPECT_FALSE(shell.NearDirectPointProjection(p, face, dir, u, v));
    EXPECT_EQ(face, -5);
  }
  MbCartPoint3D nearest;
  MbVector3D normal;
  int result = 0;
  EXPECT_FALSE(shell.PointClassification(1, 1, MbCartPoint(0.5, 0.5), MbCartPoint3D(), MbVector3D(kNaN, 0, 0),
                                         nearest, normal, result));
  EXPECT_EQ(result, 2);
  EXPECT_FALSE(Classify(shell, MbCartPoint3D(0.5, 0.5, 0.5), kNaN).answered);
}

// Mode 1 with a face: the direction against that face's normal at uv, whatever p is; otherwise
// p + dir against the whole shell.
TEST(ShellClassification, FaceLocalForm) {
  Held held(UnitCube(BrepForm::Bounded));
  const MbFaceShell& shell = held.shell();
  const struct {
    int face, mode;
    MbVector3D dir;
    int result;
  } cases[] = {
      {1, 1, {0, 0, 1}, -1}, {1, 1, {0, 0, -2}, 1},    {1, 1, {1, 0, 0}, 0},    {0, 1, {0, 0, -1}, -1},
      {5, 1, {3, 0, 0}, -1}, {1, 1, {0, 1e-7, 0}, 0},  {1, 0, {0, 0, 1}, -1},   {1, 0, {0, 0, -0.2}, 1},
      {9, 1, {0, 0, 1}, -1}, {-1, 1, {0, 0, -0.3}, 1}, {1, 0, {0, 0, 1e-9}, 0},
  };
  const MbCartPoint3D p(0.5, 0.5, 1.0);
  for (const auto& k : cases) {
    MbCartPoint3D nearest;
    MbVector3D normal;
    int result = 99;
    EXPECT_TRUE(
        shell.PointClassification(k.face, k.mode, MbCartPoint(0.25, 0.5), p, k.dir, nearest, normal, result));
    EXPECT_EQ(result, k.result) << k.face << " " << k.mode << " " << k.dir.x << " " << k.dir.y << " "
                                << k.dir.z;
  }
  // The local form's nearest point is the surface point at uv.
  MbCartPoint3D nearest, expect;
  MbVector3D normal;
  int result = 0;
  shell.PointClassification(1, 1, MbCartPoint(0.25, 0.5), p, MbVector3D(0, 0, 1), nearest, normal, result);
  shell.GetSurface(1)->_PointOn(0.25, 0.5, expect);
  EXPECT_EQ(nearest.DistanceToPoint(expect), 0.0);
  EXPECT_NEAR(normal.z, 1.0, 1e-12);
}

namespace {

// The holed box in the bounded form with its edges on intersection curves. The kit runs the
// contour of a hole's side (a face of sense false) clockwise, as its loop runs, which leaves that
// bounded surface's region outside its contour: its orientation is normalised here, so that every
// region lies inside its outer contour.
MbSolid* HoledBox() {
  MbSolid* solid = testkit::WithIntersectionEdges(testkit::MakeHoledBox(BrepForm::Bounded));
  for (unsigned i = 0; i < solid->GetFacesCount(); ++i)
    if (auto* bounded =
            dynamic_cast<MbCurveBoundedSurface*>(solid->GetFace(static_cast<int>(i))->GetSurface()))
      bounded->NormalizeCurvesOrientation();
  return solid;
}

// The holed box's exact answer: inside the box and outside every hole 1, strictly outside either
// -1.
int HoledBoxTruth(const MbCartPoint3D& p) {
  if (!(p.x > 0 && p.x < 100 && p.y > 0 && p.y < 60 && p.z > 0 && p.z < 40)) return -1;
  const double i = std::round((p.x - 5) / 10), j = std::round((p.y - 5) / 10);
  if (i >= 0 && i < 10 && j >= 0 && j < 6 && std::hypot(p.x - (5 + 10 * i), p.y - (5 + 10 * j)) < 2.0)
    return -1;
  return 1;
}

} // namespace

// Seeded random points in and around the holed box, and points on its faces, edges and hole rims,
// against the exact answer, at the millimetre scale of the fixture and scaled to metres.
TEST(ShellClassification, HoledBoxAgainstTheExactAnswer) {
  constexpr int kRandom = 8000, kOn = 2000;
  for (double scale : {1.0, 0.001}) {
    Held held(HoledBox());
    if (scale != 1.0) held.solid->Scale(scale, scale, scale);
    std::mt19937 random(20261227);
    std::uniform_real_distribution<double> x(-10, 110), y(-10, 70), z(-10, 50), unit(0, 1);
    int wrong = 0;
    for (int n = 0; n < kRandom + kOn; ++n) {
      MbCartPoint3D p;
      int truth = 0;
      if (n < kRandom) {
        p = MbCartPoint3D(x(random), y(random), z(random));
        // Near the holes more often: every other point falls into a hole's column.
        if (n % 2 == 1) {
          const int i = static_cast<int>(unit(random) * 10), j = static_cast<int>(unit(random) * 6);
          const double a = unit(random) * 2 * M_PI, r = 4.0 * unit(random);
          p.x = 5 + 10 * i + r * std::cos(a);
          p.y = 5 + 10 * j + r * std::sin(a);
        }
        truth = HoledBoxTruth(p);
      } else {
        // On the shell: a hole wall or rim, a box face, a box edge.
        const int kind = n % 4;
        const int i = static_cast<int>(unit(random) * 10), j = static_cast<int>(unit(random) * 6);
        const double a = unit(random) * 2 * M_PI;
        const double cx = 5 + 10 * i + 2 * std::cos(a), cy = 5 + 10 * j + 2 * std::sin(a);
        if (kind == 0) p = MbCartPoint3D(cx, cy, 40 * unit(random));
        if (kind == 1) p = MbCartPoint3D(cx, cy, unit(random) < 0.5 ? 0.0 : 40.0);
        if (kind == 2)
          p = MbCartPoint3D(100 * unit(random), unit(random) < 0.5 ? 0.0 : 60.0, 40 * unit(random));
        if (kind == 3) p = MbCartPoint3D(unit(random) < 0.5 ? 0.0 : 100.0, 60 * unit(random), 40.0);
        truth = 0;
      }
      const int result = held.solid->PointClassification(p * scale);
      if (result != truth && ++wrong <= 10)
        ADD_FAILURE() << "scale " << scale << " point " << n << " (" << p.x << ", " << p.y << ", " << p.z
                      << "): " << result << ", not " << truth;
    }
    EXPECT_EQ(wrong, 0) << "scale " << scale;
  }
}

// All feet of a point, face by face, parallel to the face indices; appended to what was there.
TEST(ShellProjection, AllFeetFaceByFace) {
  Held held(UnitCube(BrepForm::Bare));
  const MbFaceShell& shell = held.shell();
  SArray<int> faces;
  SArray<MbCartPoint> uv;
  faces.Add(-7);
  uv.Add(MbCartPoint(-7, -7));
  const MbCartPoint3D p(0.3, 0.6, 0.2);
  shell.PointProjection(p, faces, uv);
  ASSERT_EQ(faces.Count(), uv.Count());
  ASSERT_EQ(faces.Count(), 7u); // one foot on each plane
  EXPECT_EQ(faces[0], -7);
  for (unsigned k = 1; k < faces.Count(); ++k) {
    EXPECT_EQ(faces[k], static_cast<int>(k - 1));
    double u = uv[k].x, v = uv[k].y;
    MbCartPoint3D foot;
    MbVector3D n;
    shell.PointOn(faces[k], u, v, foot);
    shell.Normal(faces[k], u, v, n);
    // The foot's direction to p is along the plane's normal.
    const MbVector3D d = p - foot;
    EXPECT_NEAR(std::fabs(d * n), d.Length(), 1e-12) << k;
  }
  // Along +z: the bottom and the top plane only (the others are parallel to the line).
  SArray<int> along;
  SArray<MbCartPoint> alongUv;
  MbVector3D dir(0, 0, 1);
  shell.DirectPointProjection(p, dir, along, alongUv);
  ASSERT_EQ(along.Count(), 2u);
  ASSERT_EQ(alongUv.Count(), 2u);
  EXPECT_EQ(along[0], 0);
  EXPECT_EQ(along[1], 1);
}

// The nearest projection: of two parallel planes the nearer; along a direction the nearest meeting
// point of those the faces give.
TEST(ShellProjection, NearestOfParallelPlanes) {
  Held low(Sheet(MbCartPoint3D(0, 0, 0)));
  Held high(Sheet(MbCartPoint3D(0, 0, 5)));
  MbFaceShell shell;
  shell.AddFace(*low.shell().GetFace(0));
  shell.AddFace(*high.shell().GetFace(0));
  const struct {
    double z;
    int face;
  } cases[] = {{4.0, 1}, {1.0, 0}, {-3.0, 0}, {9.0, 1}, {2.4, 0}, {2.6, 1}};
  for (const auto& k : cases) {
    int face = -1;
    double u = 0, v = 0;
    EXPECT_TRUE(shell.NearPointProjection(MbCartPoint3D(0.3, 0.4, k.z), face, u, v));
    EXPECT_EQ(face, k.face) << k.z;
    MbVector3D down(0, 0, -1);
    face = -1;
    EXPECT_TRUE(shell.NearDirectPointProjection(MbCartPoint3D(0.3, 0.4, k.z), face, down, u, v));
    EXPECT_EQ(face, k.face) << k.z;
  }
  MbFaceShell empty;
  int face = -3;
  double u = 1, v = 2;
  MbVector3D dir(0, 0, 1);
  EXPECT_FALSE(empty.NearPointProjection(MbCartPoint3D(), face, u, v));
  EXPECT_FALSE(empty.NearDirectPointProjection(MbCartPoint3D(), face, dir, u, v));
  EXPECT_EQ(face, -3);
  EXPECT_EQ(u, 1.0);
}

// A line meets the faces whose boxes it crosses (the results parallel: face, uv, t); one that
// misses every box adds nothing; another curve goes by its box.
TEST(ShellCurveIntersection, LinesAndSegments) {
  Held held(UnitCube(BrepForm::Bounded));
  const MbFaceShell& shell = held.shell();
  SArray<int> faces;
  SArray<MbCartPoint> uv;
  SArray<double> t;
  const MbLine3D miss(MbCartPoint3D(5, 5, 5), MbCartPoint3D(6, 5, 5));
  shell.CurveIntersection(miss, faces, uv, t);
  EXPECT_EQ(faces.Count() + uv.Count() + t.Count(), 0u);

  const MbLine3D through(MbCartPoint3D(0.3, 0.6, -2), MbCartPoint3D(0.3, 0.6, -1));
  shell.CurveIntersection(through, faces, uv, t);
  ASSERT_EQ(faces.Count(), uv.Count());
  ASSERT_EQ(faces.Count(), t.Count());
  ASSERT_GE(faces.Count(), 2u);
  bool bottom = false, top = false;
  for (unsigned k = 0; k < faces.Count(); ++k) {
    MbCartPoint3D onLine, onSurface;
    through.PointOn(t[k], onLine);
    shell.GetSurface(faces[k])->_PointOn(uv[k].x, uv[k].y, onSurface);
    EXPECT_LT(onLine.DistanceToPoint(onSurface), Math3D::metricAccuracy) << k;
    bottom |= faces[k] == 0 && std::fabs(onLine.z) < 1e-9;
    top |= faces[k] == 1 && std::fabs(onLine.z - 1) < 1e-9;
  }
  EXPECT_TRUE(bottom && top);

  const unsigned before = faces.Count();
  const MbLineSegment3D far(MbCartPoint3D(3, 3, 3), MbCartPoint3D(4, 4, 4));
  shell.CurveIntersection(far, faces, uv, t);
  EXPECT_EQ(faces.Count(), before);
  const MbLineSegment3D across(MbCartPoint3D(0.5, 0.5, 0.5), MbCartPoint3D(0.5, 0.5, 1.5));
  shell.CurveIntersection(across, faces, uv, t);
  ASSERT_EQ(faces.Count(), before + 1);
  EXPECT_EQ(faces[before], 1);
  EXPECT_NEAR(t[before], 0.5, 1e-9);
}

// The occlusion test: IsPointVisible against the brute-force ray oracle at sampled edge points of
// the box, the cylinder and the holed box in oblique parallel views, a central one and one nearly
// along the holes, at two model scales; the box, depth, tolerance, trimming, period and own-face
// rules one by one; the solve's window and its non-finite results; the grid index against the full
// walk; and the oracle itself against closed-form answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/lumps.h"
#include "testkit/brep/visibility_oracle.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/detail/loop_region.h"
#include "vw3topo/hidden/occlusion.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

using testkit::BrepForm;

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

// A view looking along -dir at the point centre from distance `away`; X roughly along `right`.
MbPlacement3D LookAt(const MbCartPoint3D& centre, MbVector3D dir, double away, const MbVector3D& right) {
  dir.Normalize();
  MbCartPoint3D o = centre;
  o.Move(dir * away);
  return MbPlacement3D(o, dir, right, false);
}

// The whole calculation's intake for one solid: faces prepared with hot places, edges taken in,
// surfaces ordered by depth.
struct Scene {
  SolidPtr solid;
  MbDetachMatrix matrix;
  MbDetachBody body;
  PArray<MbFace> faces{0, 1, false};
  PArray<MbCurveEdge> edges{0, 1, false};

  Scene(MbSolid* s, const MbPlacement3D& place, double distance) : solid(s), matrix(place, distance) {
    solid.p->GetFacesArray(faces);
    solid.p->GetEdgesArray(edges);
    body.AddFaces(&matrix, faces);
    PrepareAllSurfaces(body, true);
    body.AddEdges(&matrix, edges);
    OrderSurfacesByDepth(body);
  }
};

// The bounded fixtures with their edges on intersection curves, scaled by s about the origin.
MbSolid* Scaled(MbSolid* solid, double s) {
  if (s != 1.0) {
    MbMatrix3D m;
    m.Scale(s);
    solid->Transform(m);
  }
  return testkit::WithIntersectionEdges(solid);
}

} // namespace

namespace {

// One fixture at a model scale: the solid, the middle of its box and its size.
struct Fixture {
  const char* name;
  MbSolid* (*make)(double scale);
  MbCartPoint3D centre; // at scale 1
  double size;          // at scale 1
};

MbSolid* Box(double s) {
  return Scaled(testkit::MakeBox(MbCartPoint3D(-0.4, 0.1, 0.2), 2.0, 1.3, 0.9, BrepForm::Bounded), s);
}
MbSolid* Cylinder(double s) {
  return Scaled(testkit::MakeCylinder(MbCartPoint3D(0.3, -0.2, 0.1), 0.8, 1.7, BrepForm::Bounded), s);
}
// The holed box is 100 x 60 x 40; its scales are 0.01 and 10.
MbSolid* HoledBox(double s) { return Scaled(testkit::MakeHoledBox(BrepForm::Bounded), 0.01 * s); }

const Fixture kFixtures[] = {
    {"box", Box, MbCartPoint3D(0.6, 0.75, 0.65), 2.6},
    {"cylinder", Cylinder, MbCartPoint3D(0.3, -0.2, 0.95), 2.0},
    {"holed box", HoledBox, MbCartPoint3D(0.5, 0.3, 0.2), 1.2},
};

struct ViewCase {
  MbVector3D dir; // from the scene towards the eye
  MbVector3D right;
  double distance; // perspective distance in model sizes; 0 parallel
};
const ViewCase kViews[] = {
    {MbVector3D(0.62, 0.83, 1.31), MbVector3D(1, -0.7, 0.1), 0.0},
    {MbVector3D(-0.71, 1.13, 0.52), MbVector3D(0.9, 0.6, 0.2), 0.0},
    {MbVector3D(0.37, -0.58, -0.92), MbVector3D(1, 0.3, -0.1), 0.0},
    {MbVector3D(0.81, 0.47, 0.66), MbVector3D(-0.5, 1, 0.2), 2.0},
    // Nearly along the holes: their bottom circles are partly seen through the openings of the top.
    {MbVector3D(0.031, -0.047, 1.0), MbVector3D(1, 0.2, 0), 0.0},
};

} // namespace

namespace {

// The counts of one comparison with the oracle.
struct OracleCounts {
  int samples = 0, hidden = 0, near = 0;
};

// Samples every edge piece of the scene at random parameters and compares IsPointVisible with the
// oracle's answer on the solid `truth` (the scene's own solid, or the same shape in another form):
// a disagreement counts as near when the oracle's answer changes within `band` along the edge,
// otherwise it fails.
OracleCounts CompareWithOracle(Scene& scene, const MbSolid& truth, const testkit::OracleView& view,
                               double tol, double band, std::mt19937& rng, const char* label) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  OracleCounts n;
  const unsigned pieces = scene.body.edgeCurves.Count();
  if (pieces == 0) return n;
  const int perPiece = std::max(4, static_cast<int>(420 / pieces));
  for (const MbDetachCurve* piece : scene.body.edgeCurves) {
    const MbCurve3D& curve = *piece->edge->curve;
    auto at = [&](double t) {
      MbCartPoint3D x;
      curve.PointOn(t, x);
      return x;
    };
    for (int k = 0; k < perPiece; ++k) {
      const double t = piece->tmin + (piece->tmax - piece->tmin) * unit(rng);
      MbDetachCurve probe(piece->edge, t, t, nullptr, nullptr);
      MbCartPoint3D vp;
      MbCartPoint uvP, uvM;
      MiddleViewPoint(probe, vp, uvP, uvM);
      const MbCartPoint3D x = at(t);
      const bool visible = IsPointVisible(scene.body, vp, uvP, uvM, piece->edge->plus, piece->edge->minus);
      const bool oracle = !testkit::OracleIsHidden(truth, x, view, tol);
      ++n.samples;
      if (!oracle) ++n.hidden;
      if (visible == oracle) continue;
      // The oracle's answer a band's length either way along the edge.
      MbVector3D d;
      double tt = t;
      curve.FirstDer(tt, d);
      const double dt = d.Length() > 0.0 ? band / d.Length() : 0.0;
      bool changes = false;
      for (double step : {-dt, -0.5 * dt, 0.5 * dt, dt})
        if (!testkit::OracleIsHidden(truth, at(t + step), view, tol) != oracle) changes = true;
      if (changes) {
        ++n.near;
        continue;
      }
      ADD_FAILURE() << label << " t " << t << " engine " << visible << " oracle " << oracle;
    }
  }
  return n;
}

} // namespace

// Every sampled point of every edge piece gets the oracle's answer, except within a band of
// 10 Math3D::absEpsilon (in model units of scale 1) of a place where the oracle's own answer
// changes along the edge: the crossings with other edges and with silhouettes.
TEST(Occlusion, PointVisibilityAgreesWithTheRayOracle) {
  std::mt19937 rng(20261227);
  int total = 0, hiddenTotal = 0, banded = 0;
  for (const Fixture& fixture : kFixtures) {
    for (double scale : {1.0, 1000.0}) {
      for (const ViewCase& vc : kViews) {
        const double size = fixture.size * scale;
        const MbCartPoint3D centre(fixture.centre.x * scale, fixture.centre.y * scale,
                                   fixture.centre.z * scale);
        const MbPlacement3D place = LookAt(centre, vc.dir, 4.0 * size, vc.right);
        const double distance = vc.distance * size;
        Scene scene(fixture.make(scale), place, distance);
        ASSERT_EQ(scene.matrix.central, distance != 0.0);
        ASSERT_GT(scene.body.edgeCurves.Count(), 0u);
        const double tol = 10 * Math3D::absEpsilon * scale, band = 10 * Math3D::absEpsilon * scale;
        const std::string label = std::string(fixture.name) + " scale " + std::to_string(scale) + " view " +
                                  std::to_string(&vc - kViews);
        const OracleCounts n = CompareWithOracle(scene, *scene.solid.p, testkit::OracleView(place, distance),
                                                 tol, band, rng, label.c_str());
        total += n.samples;
        hiddenTotal += n.hidden;
        banded += n.near;
        // Both answers occur in every view.
        EXPECT_GT(n.hidden, 0) << label;
        EXPECT_LT(n.hidden, n.samples) << label;
      }
    }
  }
  EXPECT_GE(total, 10000);
  std::printf("[ oracle   ] %d samples, %d hidden, %d disagreements within the band\n", total, hiddenTotal,
              banded);
}

// The holed box on faces whose surfaces do not bound them (bare planes holding the holes in their
// loops; edges on surface curves of one face or on intersection curves) answers as the same box
// on bounded faces, which the oracle asks: a point seen through a hole of the top or the bottom
// is not covered by that face.
TEST(Occlusion, PointVisibilityOnBareFacesAgreesWithTheBoundedForm) {
  std::mt19937 rng(20261228);
  SolidPtr truth(HoledBox(1.0));
  const Fixture& fixture = kFixtures[2];
  int total = 0, hiddenTotal = 0, banded = 0;
  for (bool modelled : {false, true}) {
    for (const ViewCase& vc : kViews) {
      const MbPlacement3D place = LookAt(fixture.centre, vc.dir, 4.0 * fixture.size, vc.right);
      const double distance = vc.distance * fixture.size;
      MbSolid* bare = testkit::MakeHoledBox(BrepForm::Bare);
      MbMatrix3D m;
      m.Scale(0.01);
      bare->Transform(m);
      Scene scene(modelled ? testkit::WithIntersectionEdges(bare) : bare, place, distance);
      const double tol = 10 * Math3D::absEpsilon, band = 10 * Math3D::absEpsilon;
      const std::string label =
          std::string(modelled ? "modelled" : "bare") + " view " + std::to_string(&vc - kViews);
      const OracleCounts n = CompareWithOracle(scene, *truth.p, testkit::OracleView(place, distance), tol,
                                               band, rng, label.c_str());
      total += n.samples;
      hiddenTotal += n.hidden;
      banded += n.near;
      EXPECT_GT(n.hidden, 0) << label;
      EXPECT_LT(n.hidden, n.samples) << label;
    }
  }
  EXPECT_GE(total, 4000);
  std::printf("[ oracle   ] bare faces: %d samples, %d hidden, %d disagreements within the band\n", total,
              hiddenTotal, banded);
}

namespace {

// The bounded square sheet of side 2 at the origin (normal +z) seen straight from above, the view
// origin at (0.3, 0.4, 10): view coordinates are (x - 0.3, y - 0.4, z - 10), the sheet's depth -10.
struct SheetScene : Scene {
  SheetScene()
      : Scene(testkit::MakeSquareSheet(MbCartPoint3D(0, 0, 0), 2, BrepForm::Bounded),
              MbPlacement3D(MbCartPoint3D(0.3, 0.4, 10), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
              0.0) {}
  MbDetachSurface& Sheet() { return *body.surfaces[0]; }
  bool Visible(const MbCartPoint3D& p, const MbDetachSurface* plus = nullptr,
               const MbDetachSurface* minus = nullptr, const MbCartPoint& uvP = MbCartPoint(),
               const MbCartPoint& uvM = MbCartPoint()) {
    return IsPointVisible(body, p, uvP, uvM, plus, minus);
  }
};

// The view point over the model point (x, y) at the given depth.
MbCartPoint3D Over(double x, double y, double depth) { return MbCartPoint3D(x - 0.3, y - 0.4, depth); }

} // namespace

TEST(Occlusion, APointBehindAFaceIsHiddenAndCoveredOnlyInsideIt) {
  SheetScene scene;
  ASSERT_EQ(scene.body.depthOrder.Count(), 1u);
  EXPECT_FALSE(scene.Visible(Over(1.0, 1.0, -11)));
  EXPECT_TRUE(scene.Visible(Over(1.0, 1.0, -9)));
  EXPECT_FALSE(IsPointUncovered(scene.body, Over(1.0, 1.0, -9))); // no depth in the covering
  EXPECT_FALSE(IsPointUncovered(scene.body, Over(1.0, 1.0, -11)));
  EXPECT_TRUE(scene.Visible(Over(3.0, 1.0, -11)));
  EXPECT_TRUE(IsPointUncovered(scene.body, Over(3.0, 1.0, -11)));
  EXPECT_TRUE(scene.Visible(Over(1.0, -0.5, -11)));
}

// The tests of one index share one count of face-point solves: each hiding answer spends some, and
// once they are spent the index finds no face point (the point is visible and uncovered); the free
// functions and a fresh index answer as before.
TEST(Occlusion, TheTestsOfAnIndexShareOneCountOfSolves) {
  SheetScene scene;
  const MbOcclusionIndex index(scene.body);
  const MbCartPoint3D behind = Over(1.0, 1.0, -11);
  const int64_t allowance =
      detail::kMaxFacePointSolves + detail::kFacePointSolvesPerSurface * scene.body.depthOrder.Count();
  EXPECT_EQ(index.SolvesLeft(), allowance);
  int64_t tests = 0;
  while (index.SolvesLeft() > 0 && tests <= allowance) {
    const int64_t before = index.SolvesLeft();
    ASSERT_FALSE(index.IsPointVisible(behind, MbCartPoint(), MbCartPoint(), nullptr, nullptr));
    ASSERT_LT(index.SolvesLeft(), before);
    ++tests;
  }
  EXPECT_EQ(index.SolvesLeft(), 0);
  EXPECT_TRUE(index.IsPointVisible(behind, MbCartPoint(), MbCartPoint(), nullptr, nullptr));
  EXPECT_TRUE(index.IsPointUncovered(behind));
  EXPECT_EQ(index.SolvesLeft(), 0);
  EXPECT_FALSE(scene.Visible(behind));
  EXPECT_FALSE(IsPointUncovered(scene.body, behind));
  const MbOcclusionIndex fresh(scene.body);
  EXPECT_FALSE(fresh.IsPointVisible(behind, MbCartPoint(), MbCartPoint(), nullptr, nullptr));
  EXPECT_FALSE(fresh.IsPointUncovered(behind));
}

TEST(Occlusion, AFacePointNearerByLessThanAbsEpsilonDoesNotHide) {
  SheetScene scene;
  const double e = Math3D::absEpsilon;
  EXPECT_TRUE(scene.Visible(Over(1.2, 0.7, -10)));           // on the face
  EXPECT_TRUE(scene.Visible(Over(1.2, 0.7, -10 - 0.5 * e))); // nearer by half the tolerance
  EXPECT_FALSE(scene.Visible(Over(1.2, 0.7, -10 - 2.0 * e)));
}

TEST(Occlusion, BoxBoundsCountAsInside) {
  const MbCartPoint3D p = Over(1.1, 0.9, -11);
  // The point on each bound of the surface's box and of every hot place's: hidden; a hair outside:
  // visible.
  for (int side = 0; side < 4; ++side) {
    for (double hair : {0.0, 1e-12}) {
      SheetScene scene;
      MbDetachSurface& s = scene.Sheet();
      const double at = (side < 2 ? p.x : p.y) + (side % 2 == 0 ? hair : -hair);
      s.box[side] = at;
      for (MbHotPlace* h : s.hotPlaces) h->box[side] = at;
      EXPECT_EQ(scene.Visible(p), hair != 0.0) << side;
      EXPECT_EQ(IsPointUncovered(scene.body, p), hair != 0.0) << side;
    }
  }
}

TEST(Occlusion, ASurfaceOrHotPlaceNoDeeperThanThePointEndsTheSearch) {
  const MbCartPoint3D p = Over(1.1, 0.9, -11);
  {
    SheetScene scene;
    scene.Sheet().box[5] = p.z; // wholly behind by its box, though the face lies in front
    EXPECT_TRUE(scene.Visible(p));
    EXPECT_FALSE(IsPointUncovered(scene.body, p)); // the covering reads no depth
    scene.Sheet().box[5] = p.z + 1e-9;
    EXPECT_FALSE(scene.Visible(p));
  }
  for (double top : {p.z, std::nan("")}) {
    SheetScene scene;
    for (MbHotPlace* h : scene.Sheet().hotPlaces) h->box[5] = top;
    EXPECT_TRUE(scene.Visible(p));
    EXPECT_FALSE(IsPointUncovered(scene.body, p)); // the covering reads no depth at all
  }
  // An empty depth order: every point visible and uncovered.
  MbDetachBody empty;
  EXPECT_TRUE(IsPointVisible(empty, p, MbCartPoint(), MbCartPoint(), nullptr, nullptr));
  EXPECT_TRUE(IsPointUncovered(empty, p));
}

TEST(Occlusion, OwnFacesHideOnlyWithOutlinesAndNotAtTheirOwnParameters) {
  SheetScene scene;
  MbDetachSurface& s = scene.Sheet();
  const MbCartPoint3D p = Over(1.1, 0.9, -11);
  MbCartPoint uv;
  ASSERT_TRUE(SolveFacePoint(p, s, *s.hotPlaces[0], uv));
  const double r = Math3D::constParamRegion;
  // Without outlines the face never hides the pieces of its own edges.
  EXPECT_TRUE(scene.Visible(p, &s, nullptr));
  EXPECT_TRUE(scene.Visible(p, nullptr, &s));
  EXPECT_FALSE(scene.Visible(p, nullptr, nullptr));
  s.hasOutlines = true;
  // With outlines it hides them, except where the face point found is the piece's own.
  EXPECT_FALSE(scene.Visible(p, &s, nullptr, MbCartPoint(uv.x + 2 * r, uv.y)));
  EXPECT_TRUE(scene.Visible(p, &s, nullptr, MbCartPoint(uv.x + 0.5 * r, uv.y - 0.5 * r)));
  EXPECT_FALSE(scene.Visible(p, &s, nullptr, MbCartPoint(uv.x, uv.y + 2 * r)));
  EXPECT_TRUE(scene.Visible(p, nullptr, &s, MbCartPoint(), MbCartPoint(uv.x - 0.5 * r, uv.y)));
  EXPECT_FALSE(scene.Visible(p, nullptr, &s, uv, MbCartPoint(uv.x - 2 * r, uv.y))); // plus is another face
  // An outline: the same face on both sides, either parameter pair is its own.
  EXPECT_TRUE(scene.Visible(p, &s, &s, uv, MbCartPoint(9, 9)));
  EXPECT_TRUE(scene.Visible(p, &s, &s, MbCartPoint(9, 9), uv));
  EXPECT_FALSE(scene.Visible(p, &s, &s, MbCartPoint(9, 9), MbCartPoint(9, 9)));
}

TEST(Occlusion, ASolvedPointOutsideTheTrimmedRegionDoesNotHide) {
  // The holed box seen straight down its holes: the top's face points in the holes are outside it.
  Scene scene(testkit::WithIntersectionEdges(testkit::MakeHoledBox(BrepForm::Bounded)),
              MbPlacement3D(MbCartPoint3D(0.1, 0.2, 100), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
              0.0);
  ASSERT_EQ(scene.body.depthOrder.Count(), 1u); // only the top faces the viewer
  const MbDetachSurface& top = *scene.body.depthOrder[0];
  auto view = [](double x, double y, double z) { return MbCartPoint3D(x - 0.1, y - 0.2, z - 100); };
  for (double z : {0.0, 20.0, 39.0}) {
    EXPECT_TRUE(
        IsPointVisible(scene.body, view(5.3, 4.6, z), MbCartPoint(), MbCartPoint(), nullptr, nullptr));
    EXPECT_TRUE(IsPointUncovered(scene.body, view(25.3, 34.6, z)));
    EXPECT_FALSE(IsPointVisible(scene.body, view(10, 10, z), MbCartPoint(), MbCartPoint(), nullptr, nullptr));
    EXPECT_FALSE(IsPointUncovered(scene.body, view(10, 10, z)));
  }
  // The solve itself converges in the hole; the inside test turns it down.
  MbCartPoint uv;
  bool solved = false;
  for (const MbHotPlace* h : top.hotPlaces)
    if (!solved && SolveFacePoint(view(5.3, 4.6, 0), top, *h, uv)) solved = true;
  ASSERT_TRUE(solved);
  EXPECT_FALSE(IsParamInFace(top, uv));
}

// The same view of the holed box on faces whose surfaces know no holes: bare planes (edges on
// surface curves of one face, or on intersection curves), and bounded faces are left to their
// surfaces' own border.
TEST(Occlusion, ABareFaceCoversNothingThroughTheHolesOfItsLoops) {
  struct Case {
    const char* name;
    MbSolid* (*make)();
    bool region; // the top's loops are asked besides its surface
  };
  const Case cases[] = {
      {"bare", [] { return testkit::MakeHoledBox(BrepForm::Bare); }, true},
      {"bare, intersection edges",
       [] { return testkit::WithIntersectionEdges(testkit::MakeHoledBox(BrepForm::Bare)); }, true},
      {"bounded, surface curves", [] { return testkit::MakeHoledBox(BrepForm::Bounded); }, false},
      {"bounded, intersection edges",
       [] { return testkit::WithIntersectionEdges(testkit::MakeHoledBox(BrepForm::Bounded)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.make(),
                MbPlacement3D(MbCartPoint3D(0.1, 0.2, 100), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
                0.0);
    ASSERT_EQ(scene.body.depthOrder.Count(), 1u);
    const MbDetachSurface& top = *scene.body.depthOrder[0];
    auto view = [](double x, double y, double z) { return MbCartPoint3D(x - 0.1, y - 0.2, z - 100); };
    // In a hole, beside one, between four, and just inside and outside a hole's rim.
    for (double z : {0.0, 20.0, 39.0}) {
      for (const MbCartPoint& p : {MbCartPoint(5.3, 4.6), MbCartPoint(25.3, 34.6), MbCartPoint(96.9, 55.1),
                                   MbCartPoint(5 + 1.99, 5)}) {
        EXPECT_TRUE(
            IsPointVisible(scene.body, view(p.x, p.y, z), MbCartPoint(), MbCartPoint(), nullptr, nullptr))
            << p.x << " " << p.y;
        EXPECT_TRUE(IsPointUncovered(scene.body, view(p.x, p.y, z))) << p.x << " " << p.y;
      }
      for (const MbCartPoint& p : {MbCartPoint(10, 10), MbCartPoint(0.5, 59.5), MbCartPoint(5 + 2.01, 5)}) {
        EXPECT_FALSE(
            IsPointVisible(scene.body, view(p.x, p.y, z), MbCartPoint(), MbCartPoint(), nullptr, nullptr))
            << p.x << " " << p.y;
        EXPECT_FALSE(IsPointUncovered(scene.body, view(p.x, p.y, z))) << p.x << " " << p.y;
      }
    }
    EXPECT_EQ(top.GetLoopRegion().IsUsable(), c.region);
  }
}

namespace {

// A flat test surface (u, v, 0) over [umin, umax] x [vmin, vmax] that may call itself closed in u
// whatever its range, and counts the border distances asked of it.
class FlatSurface : public TestParaboloid {
public:
  FlatSurface(double umin, double umax, double vmin, double vmax, bool uclosed, bool vclosed = false)
      : TestParaboloid(0, 0, 0, umin, umax, vmin, vmax) {
    uclosed_ = uclosed;
    vclosed_ = vclosed;
  }
  double DistanceToBorder(const MbCartPoint& uv, double& eps) const override {
    ++asked;
    return TestParaboloid::DistanceToBorder(uv, eps);
  }
  mutable int asked = 0;
};

// A detach surface whose face lies on `face` and whose evaluation surface is `eval`, in a parallel
// view from above; both surfaces are held by the scene.
struct FlatScene {
  MbDetachMatrix matrix{
      MbPlacement3D(MbCartPoint3D(0, 0, 10), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 0.0};
  MbFace* face;
  std::unique_ptr<MbDetachSurface> s;
  FlatScene(MbSurface* faceSurface, MbSurface* eval) : face(new MbFace(*faceSurface, true)) {
    ++face->useCount;
    s.reset(new MbDetachSurface(&matrix, face));
    s->SetSurface(eval);
  }
  ~FlatScene() {
    s.reset();
    face->Release();
  }
  FlatScene(const FlatScene&) = delete;
  FlatScene& operator=(const FlatScene&) = delete;
};

constexpr double kTurn = 6.283185307179586;

} // namespace

TEST(Occlusion, ParametersAreShiftedByWholePeriodsIntoTheFace) {
  // The face spans half a period [0, pi] of an evaluation surface closed in u with period 2 pi.
  FlatSurface* face = new FlatSurface(0, 0.5 * kTurn, 0, 1, false);
  FlatScene scene(face, new FlatSurface(0, kTurn, 0, 1, true));
  const MbDetachSurface& s = *scene.s;
  EXPECT_TRUE(IsParamInFace(s, MbCartPoint(1.0, 0.5)));
  EXPECT_TRUE(IsParamInFace(s, MbCartPoint(1.0 + kTurn, 0.5)));
  EXPECT_TRUE(IsParamInFace(s, MbCartPoint(1.0 - kTurn, 0.5)));
  EXPECT_TRUE(IsParamInFace(s, MbCartPoint(1.0 + 7 * kTurn, 0.5)));
  EXPECT_FALSE(IsParamInFace(s, MbCartPoint(1.0 + 0.5 * kTurn, 0.5)));
  EXPECT_FALSE(IsParamInFace(s, MbCartPoint(1.0 + kTurn, 1.5)));
  // Exactly on the face's lowest u the lowest shift is one period up, tried although it passes the
  // highest: 2 pi lies outside [0, pi]. A hair above, the unshifted candidate is tried.
  face->asked = 0;
  EXPECT_FALSE(IsParamInFace(s, MbCartPoint(0.0, 0.5)));
  EXPECT_EQ(face->asked, 1);
  EXPECT_TRUE(IsParamInFace(s, MbCartPoint(1e-9, 0.5)));
  // A face of three periods: each shift that reaches into it is tried, from the lowest up.
  FlatSurface* wide = new FlatSurface(0, 3 * kTurn, 0, 1, false);
  FlatScene three(wide, new FlatSurface(0, kTurn, 0, 1, true));
  EXPECT_FALSE(IsParamInFace(*three.s, MbCartPoint(0.5, 2.0)));
  EXPECT_EQ(wide->asked, 3);
  EXPECT_TRUE(IsParamInFace(*three.s, MbCartPoint(0.5 - 5 * kTurn, 0.5)));
  // Closed in v as well: v shifts outside, u shifts inside.
  FlatSurface* both = new FlatSurface(0, 0.5 * kTurn, 0, 1, false);
  FlatScene two(both, new FlatSurface(0, kTurn, -2, 2, true, true));
  EXPECT_TRUE(IsParamInFace(*two.s, MbCartPoint(1.0 + kTurn, 0.5 - 8)));
  EXPECT_FALSE(IsParamInFace(*two.s, MbCartPoint(1.0 + kTurn, 2.5 - 8)));
}

// Mended: a period of 0 or one that is not finite divided the face range to infinity (a cast to an
// integer of no range), and a face range of very many periods made the shift loop as long.
TEST(Occlusion, DegeneratePeriodsTryTheUnshiftedCandidateAndShiftsAreCapped) {
  for (double umax : {0.0, std::nan(""), HUGE_VAL, -1.0}) {
    FlatSurface* face = new FlatSurface(0, 1, 0, 1, false);
    FlatScene scene(face, new FlatSurface(0, umax, 0, 1, true));
    EXPECT_TRUE(IsParamInFace(*scene.s, MbCartPoint(0.5, 0.5))) << umax;
    EXPECT_FALSE(IsParamInFace(*scene.s, MbCartPoint(1.5, 0.5))) << umax;
    EXPECT_EQ(face->asked, 2) << umax;
  }
  // Face bounds that are not finite: the unshifted candidate only.
  FlatSurface* open = new FlatSurface(-HUGE_VAL, HUGE_VAL, 0, 1, false);
  FlatScene unbounded(open, new FlatSurface(0, 1, 0, 1, true));
  IsParamInFace(*unbounded.s, MbCartPoint(0.5, 3.0));
  EXPECT_EQ(open->asked, 1);
  // A billion periods in the face: at most detail::kMaxPeriodShifts tried.
  FlatSurface* longFace = new FlatSurface(0, 1000, 0, 1, false);
  FlatScene many(longFace, new FlatSurface(0, 1e-6, 0, 1, true));
  EXPECT_FALSE(IsParamInFace(*many.s, MbCartPoint(0.5, 3.0)));
  EXPECT_EQ(longFace->asked, detail::kMaxPeriodShifts);
  EXPECT_TRUE(IsParamInFace(*many.s, MbCartPoint(0.5, 0.5)));
  // Parameters that are not finite are in no face.
  EXPECT_FALSE(IsParamInFace(*many.s, MbCartPoint(std::nan(""), 0.5)));
  EXPECT_FALSE(IsParamInFace(*many.s, MbCartPoint(0.5, HUGE_VAL)));
}

namespace {

// The parabolic strip (u, v, 0.4 u^2) over [0, 1] x [0, 1], which records the u of every point
// asked of it and gives no finite point beyond `cut` on the side `side` (+1 above, -1 below).
class Strip : public TestParaboloid {
public:
  Strip() : TestParaboloid(0.4, 0, 0, 0, 1, 0, 1) {}
  void _PointOn(double u, double v, MbCartPoint3D& p) const override {
    asked.push_back(u);
    if ((u - cut) * side > 0.0) {
      p = MbCartPoint3D(std::nan(""), std::nan(""), std::nan(""));
      return;
    }
    TestParaboloid::_PointOn(u, v, p);
  }
  mutable std::vector<double> asked;
  double cut = HUGE_VAL;
  double side = 1.0;
};

// The strip seen obliquely (the projected x is not linear in u), seeded at u0 with the given steps.
struct StripScene {
  Strip* strip = new Strip();
  MbDetachMatrix matrix;
  MbFace* face;
  std::unique_ptr<MbDetachSurface> s;
  MbNetData node;
  MbHotPlace hot;
  StripScene(double u0, double step)
      : matrix(
            MbPlacement3D(MbCartPoint3D(0, 0, 10), MbVector3D(0.6, 0, 0.8), MbVector3D(0.8, 0, -0.6), false),
            0.0),
        face(new MbFace(*strip, true)), node(MbCartPoint3D(), MbVector3D(), MbCartPoint(u0, 0.5)),
        hot(&node) {
    ++face->useCount;
    s.reset(new MbDetachSurface(&matrix, face));
    s->SetSurface(strip);
    s->uStep = step;
    s->vStep = step;
  }
  ~StripScene() {
    s.reset();
    face->Release();
  }
  StripScene(const StripScene&) = delete;
  StripScene& operator=(const StripScene&) = delete;
  // The view point over the strip's point (u, 0.5).
  MbCartPoint3D Target(double u) {
    MbCartPoint3D p;
    ProjectSurfacePoint(*s, u, 0.5, p);
    return p;
  }
};

} // namespace

TEST(Occlusion, TheSolveStaysInItsWindow) {
  StripScene scene(0.3, 0.1);
  MbIntersectorTest test(scene.s.get(), nullptr);
  test.range[0] = 0.0;
  test.range[1] = 1.0;
  test.range[2] = 0.0;
  test.range[3] = 1.0;
  SetSearchWindow(test, MbCartPoint(0.95, 0.02));
  EXPECT_DOUBLE_EQ(test.window[0], 0.85);
  EXPECT_DOUBLE_EQ(test.window[1], 1.0);
  EXPECT_DOUBLE_EQ(test.window[2], 0.0);
  EXPECT_DOUBLE_EQ(test.window[3], 0.12);
  // The point over u = 0.5 lies outside the window [0.2, 0.4] about the seed: no answer; a wider
  // window finds it.
  MbCartPoint uv(7, 7);
  EXPECT_FALSE(SolveFacePoint(scene.Target(0.5), *scene.s, scene.hot, uv));
  EXPECT_EQ(uv.x, 7.0); // untouched
  scene.s->uStep = 0.3;
  ASSERT_TRUE(SolveFacePoint(scene.Target(0.5), *scene.s, scene.hot, uv));
  EXPECT_NEAR(uv.x, 0.5, 10 * Math3D::constParamEpsilon);
  EXPECT_NEAR(uv.y, 0.5, 10 * Math3D::constParamEpsilon);
}

// Mended: a run that converged to a place where the surface gives no finite point counted as an
// answer (its last step is never evaluated by the solver).
TEST(Occlusion, ASolveEndingWhereTheSurfaceIsNotFiniteHasNotConverged) {
  StripScene scene(0.1, 1.0);
  const MbCartPoint3D target = scene.Target(0.62);
  MbCartPoint uv;
  scene.strip->asked.clear();
  ASSERT_TRUE(SolveFacePoint(target, *scene.s, scene.hot, uv));
  const std::vector<double> path = scene.strip->asked; // the run's points, then the result's
  ASSERT_GE(path.size(), 3u);
  const double last = path[path.size() - 2], result = path.back();
  ASSERT_EQ(result, uv.x);
  ASSERT_NE(last, result);
  // The same run with no finite point past the middle of its last step.
  scene.strip->cut = 0.5 * (last + result);
  scene.strip->side = result > last ? 1.0 : -1.0;
  scene.strip->asked.clear();
  MbCartPoint again(7, 7);
  EXPECT_FALSE(SolveFacePoint(target, *scene.s, scene.hot, again));
  EXPECT_EQ(again.x, 7.0);
  std::vector<double> run = scene.strip->asked;
  ASSERT_EQ(run.size(), path.size());
  run.pop_back();
  EXPECT_EQ(run, std::vector<double>(path.begin(), path.end() - 1)); // the very same iterations
}

// The grid over the depth order gives the answers of the full walk at seeded points of the holed
// box's view, for every kind of own face, while visiting far fewer surfaces.
TEST(Occlusion, TheIndexGivesTheAnswersOfTheFullWalk) {
  std::mt19937 rng(133);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const ViewCase& vc : kViews) {
    const MbPlacement3D place = LookAt(MbCartPoint3D(0.5, 0.3, 0.2), vc.dir, 4.8, vc.right);
    Scene scene(HoledBox(1.0), place, vc.distance * 1.2);
    const MbDetachBody& body = scene.body;
    const MbOcclusionIndex index(body);
    ASSERT_GT(body.depthOrder.Count(), 1u);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const MbDetachSurface* s : body.depthOrder)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], s->box[2 * k]);
        hi[k] = std::max(hi[k], s->box[2 * k + 1]);
      }
    int hidden = 0, covered = 0;
    double visits = 0;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
      auto pick = [&](int k) { return lo[k] + (hi[k] - lo[k]) * (1.2 * unit(rng) - 0.1); };
      MbCartPoint3D p(pick(0), pick(1), pick(2));
      if (i % 2 == 0) {
        // Half of the points over some face's point near one of its net nodes.
        const MbDetachSurface& s =
            *body.depthOrder[static_cast<unsigned>(unit(rng) * body.depthOrder.Count())];
        const MbNetData& node = *s.hotPlaces[static_cast<unsigned>(unit(rng) * s.hotPlaces.Count())]->node;
        MbCartPoint3D q;
        ProjectSurfacePoint(s, node.uv.x + s.uStep * (unit(rng) - 0.5),
                            node.uv.y + s.vStep * (unit(rng) - 0.5), q);
        p.x = q.x;
        p.y = q.y;
      }
      const MbDetachSurface* own[2] = {nullptr, nullptr};
      for (auto& o : own)
        if (unit(rng) < 0.5) o = body.depthOrder[static_cast<unsigned>(unit(rng) * body.depthOrder.Count())];
      MbCartPoint uv[2];
      for (int k = 0; k < 2; ++k)
        if (own[k] != nullptr && own[k]->hasOutlines && unit(rng) < 0.5) {
          // The own face's parameters where a solve would land: its own point is not hidden by it.
          MbCartPoint found;
          for (const MbHotPlace* h : own[k]->hotPlaces)
            if (SolveFacePoint(p, *own[k], *h, found)) {
              uv[k] = found;
              break;
            }
        }
      const bool full = IsPointVisible(body, p, uv[0], uv[1], own[0], own[1]);
      ASSERT_EQ(index.IsPointVisible(p, uv[0], uv[1], own[0], own[1]), full) << i;
      ASSERT_EQ(index.IsPointUncovered(p), IsPointUncovered(body, p)) << i;
      if (!full) ++hidden;
      if (!IsPointUncovered(body, p)) ++covered;
      visits += index.CandidateCount(p.x, p.y);
    }
    EXPECT_GT(hidden, n / 10);
    EXPECT_GT(covered, n / 5);
    EXPECT_LT(visits / n, 0.5 * body.depthOrder.Count());
    // A coordinate that is not a number is inside every box: the full walk answers it.
    const MbCartPoint3D nan(std::nan(""), 0.5 * (lo[1] + hi[1]), lo[2]);
    EXPECT_EQ(index.CandidateCount(nan.x, nan.y), body.depthOrder.Count());
    EXPECT_EQ(index.IsPointVisible(nan, MbCartPoint(), MbCartPoint(), nullptr, nullptr),
              IsPointVisible(body, nan, MbCartPoint(), MbCartPoint(), nullptr, nullptr));
    EXPECT_EQ(index.IsPointUncovered(nan), IsPointUncovered(body, nan));
  }
  // No surfaces: every point visible and uncovered.
  MbDetachBody empty;
  const MbOcclusionIndex none(empty);
  EXPECT_TRUE(none.IsPointVisible(MbCartPoint3D(1, 2, 3), MbCartPoint(), MbCartPoint(), nullptr, nullptr));
  EXPECT_TRUE(none.IsPointUncovered(MbCartPoint3D(1, 2, 3)));
}

// The oracle against the closed form of convex solids: a point of the boundary is hidden exactly
// when every face through it turns away from the eye (its outward normal against the direction to
// the eye), and against a box standing behind another.
TEST(VisibilityOracle, ConvexSolidsAndABoxBehindAnother) {
  std::mt19937 rng(116);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double tol = 10 * Math3D::absEpsilon;
  SolidPtr box(Box(1.0));
  SolidPtr cylinder(Cylinder(1.0));
  for (const ViewCase& vc : kViews) {
    const MbPlacement3D place = LookAt(MbCartPoint3D(0.5, 0.4, 0.6), vc.dir, 6.0, vc.right);
    const testkit::OracleView view(place, vc.distance);
    ASSERT_EQ(view.IsCentral(), vc.distance != 0.0);
    // Box: a point on an edge, by its two faces' outward normals (the planes' placements).
    PArray<MbCurveEdge> edges(0, 1, false);
    box.p->GetEdgesArray(edges);
    for (const MbCurveEdge* e : edges) {
      MbPlacement3D a, b;
      ASSERT_TRUE(e->GetFacePlus()->GetPlacement(&a));
      ASSERT_TRUE(e->GetFaceMinus()->GetPlacement(&b));
      for (int k = 0; k < 5; ++k) {
        MbCartPoint3D x;
        double t =
            e->GetCurve()->GetTMin() + (e->GetCurve()->GetTMax() - e->GetCurve()->GetTMin()) * unit(rng);
        e->GetCurve()->PointOn(t, x);
        const MbVector3D eye = view.TowardsEye(x);
        const bool hidden = a.axisZ * eye < 0 && b.axisZ * eye < 0;
        EXPECT_EQ(testkit::OracleIsHidden(*box.p, x, view, tol), hidden);
      }
    }
    // Cylinder: a point on a circle at angle u, by the side's normal there and the disk's.
    for (int k = 0; k < 40; ++k) {
      const double u = 6.283185307179586 * unit(rng);
      const bool top = k % 2 == 0;
      const MbCartPoint3D x(0.3 + 0.8 * std::cos(u), -0.2 + 0.8 * std::sin(u), top ? 1.8 : 0.1);
      const MbVector3D eye = view.TowardsEye(x);
      const MbVector3D side(std::cos(u), std::sin(u), 0), disk(0, 0, top ? 1 : -1);
      // Leave out the points whose side normal is all but square to the eye: the silhouette.
      if (std::fabs(side * eye) < 1e-3) continue;
      EXPECT_EQ(testkit::OracleIsHidden(*cylinder.p, x, view, tol), side * eye < 0 && disk * eye < 0) << k;
    }
  }
  // Two unit boxes two apart along x, seen along -x: the far box's near face is hidden where the
  // near box covers it, and its edges beyond the near box's outline are not.
  SolidPtr two(
      testkit::WithIntersectionEdges(testkit::MakeTwoBoxes(MbCartPoint3D(0, 0, 0), 1, BrepForm::Bounded)));
  const testkit::OracleView side(
      MbPlacement3D(MbCartPoint3D(-10, 0.5, 0.5), MbVector3D(-1, 0, 0), MbVector3D(0, 1, 0), false));
  EXPECT_TRUE(testkit::OracleIsHidden(*two.p, MbCartPoint3D(2, 0.5, 0.5), side, tol));
  EXPECT_TRUE(testkit::OracleIsHidden(*two.p, MbCartPoint3D(2, 0.99, 0.2), side, tol));
  EXPECT_FALSE(testkit::OracleIsHidden(*two.p, MbCartPoint3D(0, 0.5, 0.5), side, tol));
  std::vector<testkit::OracleHit> hits;
  EXPECT_EQ(testkit::OracleHits(*two.p, MbCartPoint3D(3, 0.3, 0.6), side, tol, hits), 3u); // 3 faces between
  for (const testkit::OracleHit& h : hits) {
    EXPECT_NEAR(h.point.y, 0.3, 1e-12);
    EXPECT_NEAR(h.distance, 3 - h.point.x, 1e-12);
  }
  // A central view from between the boxes sees the far box's near face whatever lies behind the eye.
  const testkit::OracleView between(
      MbPlacement3D(MbCartPoint3D(1.5, 0.5, 0.5), MbVector3D(-1, 0, 0), MbVector3D(0, 1, 0), false), 1.0);
  EXPECT_FALSE(testkit::OracleIsHidden(*two.p, MbCartPoint3D(2, 0.5, 0.5), between, tol));
  // A point that is not finite has no answer: not hidden.
  EXPECT_FALSE(testkit::OracleIsHidden(*two.p, MbCartPoint3D(std::nan(""), 0, 0), side, tol));
}

// Boxes that are not finite sit in every cell, and a depth order whose depths rise is walked whole:
// the answers stay those of the full walk.
TEST(Occlusion, TheIndexKeepsTheAnswersOverDamagedBoxes) {
  std::mt19937 rng(1330);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int damage = 0; damage < 3; ++damage) {
    const MbPlacement3D place = LookAt(MbCartPoint3D(0.5, 0.3, 0.2), kViews[0].dir, 4.8, kViews[0].right);
    Scene scene(HoledBox(1.0), place, 0.0);
    MbDetachBody& body = scene.body;
    ASSERT_GT(body.depthOrder.Count(), 3u);
    MbDetachSurface& s = *body.depthOrder[2];
    const double z = s.box[5];
    if (damage == 0) s.box[1] = std::nan("");
    if (damage == 1) s.box[2] = -HUGE_VAL;
    if (damage == 2) s.box[5] = body.depthOrder[0]->box[5] + 1.0; // the depths rise
    const MbOcclusionIndex index(body);
    for (int i = 0; i < 500; ++i) {
      const MbCartPoint3D p(-1.5 + 3 * unit(rng), -1.2 + 2.4 * unit(rng), z - 1 + 1.5 * unit(rng));
      ASSERT_EQ(index.IsPointVisible(p, MbCartPoint(), MbCartPoint(), nullptr, nullptr),
                IsPointVisible(body, p, MbCartPoint(), MbCartPoint(), nullptr, nullptr))
          << damage << " " << i;
      ASSERT_EQ(index.IsPointUncovered(p), IsPointUncovered(body, p)) << damage << " " << i;
    }
    if (damage == 2) {
      EXPECT_EQ(index.CandidateCount(0, 0), body.depthOrder.Count());
    }
  }
}

// Two lumps of one box, the second moved by two sizes along x and turned a quarter about its own
// vertical axis, answer as the one solid of two boxes in those places.
TEST(VisibilityOracle, LumpsAnswerAsTheSolidTheyMake) {
  const double a = 1.5;
  MbMatrix3D second;
  second.Rotate(2, 0.5 * 3.14159265358979323846); // a quarter turn about z: the box [−a, 0] x [0, a]
  second.Move(3 * a, 0, 0);                       // then [2a, 3a] x [0, a]
  SArray<MbLump> lumps(2, 1);
  SolidPtr placed(testkit::WithIntersectionEdges(
      testkit::MakeTwoLumps(a, MbMatrix3D(), second, BrepForm::Bounded, lumps)));
  SolidPtr two(
      testkit::WithIntersectionEdges(testkit::MakeTwoBoxes(MbCartPoint3D(0, 0, 0), a, BrepForm::Bounded)));
  std::mt19937 rng(126);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double tol = 10 * Math3D::absEpsilon;
  int hidden = 0, total = 0;
  for (const ViewCase& vc : kViews) {
    for (const MbVector3D& dir : {vc.dir, MbVector3D(1, 0.05, 0.1), MbVector3D(-1, 0.1, -0.05)}) {
      const MbPlacement3D place = LookAt(MbCartPoint3D(1.5 * a, 0.5 * a, 0.5 * a), dir, 8 * a, vc.right);
      const testkit::OracleView view(place, vc.distance * a);
      for (int i = 0; i < 60; ++i) {
        // A point on a face of either box: one coordinate at a face, the others inside.
        const int axis = i % 3, box = (i / 3) % 2;
        double c[3] = {a * unit(rng), a * unit(rng), a * unit(rng)};
        c[axis] = unit(rng) < 0.5 ? 0.0 : a;
        const MbCartPoint3D p(c[0] + 2 * a * box, c[1], c[2]);
        const bool truth = testkit::OracleIsHidden(*two.p, p, view, tol);
        EXPECT_EQ(testkit::OracleIsHidden(lumps, p, view, tol), truth) << i;
        hidden += truth;
        ++total;
      }
    }
  }
  EXPECT_GT(hidden, total / 4);
  EXPECT_LT(hidden, 3 * total / 4);
  // Hits name their lump and lie in the model's coordinates.
  const testkit::OracleView alongX(
      MbPlacement3D(MbCartPoint3D(-20, 0, 0), MbVector3D(-1, 0, 0), MbVector3D(0, 1, 0), false));
  std::vector<testkit::OracleHit> hits;
  ASSERT_EQ(testkit::OracleHits(lumps, MbCartPoint3D(3 * a, 0.4 * a, 0.7 * a), alongX, tol, hits), 3u);
  for (const testkit::OracleHit& h : hits) {
    EXPECT_EQ(h.lump, h.point.x > 1.5 * a ? 1u : 0u);
    EXPECT_NEAR(h.point.y, 0.4 * a, 1e-12);
    EXPECT_NEAR(h.point.z, 0.7 * a, 1e-12);
    EXPECT_NEAR(h.distance, 3 * a - h.point.x, 1e-12);
  }
}

// The holed box on bare planes and cylinders, its edges surface curves rather than intersection
// curves, hides as the bounded one does in views nearly along the holes, parallel and central: the
// top and the bottom know their holes through their loops. Points in the holes, on the bottom
// circles' wall ends and over the whole box.
TEST(VisibilityOracle, BareHoledBoxAnswersAsTheBoundedOne) {
  SolidPtr bare(testkit::MakeHoledBox(BrepForm::Bare));
  SolidPtr bounded(testkit::WithIntersectionEdges(testkit::MakeHoledBox(BrepForm::Bounded)));
  std::mt19937 rng(2718);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double tol = 1e-6 * 120.0;
  const MbCartPoint3D centre(50, 30, 20);
  const struct {
    MbVector3D dir;
    double distance;
  } views[] = {
      {MbVector3D(0.031, -0.047, 1.0), 0.0},
      {MbVector3D(-0.02, 0.015, 1.0), 0.0},
      {MbVector3D(0.01, 0.02, -1.0), 0.0},
      {MbVector3D(0.0, 0.0, 1.0), 150.0},
  };
  int hidden = 0, seen = 0;
  for (const auto& vc : views) {
    const MbPlacement3D place = LookAt(centre, vc.dir, 400.0, MbVector3D(1, 0.2, 0));
    const testkit::OracleView view(place, vc.distance);
    for (int i = 0; i < 400; ++i) {
      MbCartPoint3D p;
      const double x = 5 + 10 * std::floor(10 * unit(rng)), y = 5 + 10 * std::floor(6 * unit(rng));
      const double a = 2 * M_PI * unit(rng);
      if (i % 4 == 0) {
        // Anywhere over the box.
        p = MbCartPoint3D(100 * unit(rng), 60 * unit(rng), 40 * unit(rng));
      } else if (i % 4 == 1) {
        // On a hole's circle at the bottom or the top.
        p = MbCartPoint3D(x + 2 * std::cos(a), y + 2 * std::sin(a), unit(rng) < 0.5 ? 0.0 : 40.0);
      } else {
        // Inside a hole.
        const double r = 1.9 * unit(rng);
        p = MbCartPoint3D(x + r * std::cos(a), y + r * std::sin(a), 40 * unit(rng));
      }
      const bool truth = testkit::OracleIsHidden(*bounded.p, p, view, tol);
      EXPECT_EQ(testkit::OracleIsHidden(*bare.p, p, view, tol), truth)
          << i << ": " << p.x << " " << p.y << " " << p.z;
      (truth ? hidden : seen)++;
    }
  }
  EXPECT_GT(hidden, 200);
  EXPECT_GT(seen, 200);
}

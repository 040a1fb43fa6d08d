// The view projection of detach surfaces and curves: points against the view coordinates taken from
// the placement's axes and the perspective formula, first and second derivatives against finite
// differences of the projected point, in parallel and central views at two model scales; the
// projected tangent's retry, the normals, the inward direction and parameter step, the face normal
// along an edge and the middle point of a piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/outline/implicit_out_curve.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

std::vector<MbCurveEdge*> Edges(const MbSolid& solid) {
  PArray<MbCurveEdge> edges(0, 1, false);
  solid.GetEdgesArray(edges);
  return std::vector<MbCurveEdge*>(edges.begin(), edges.end());
}

// The view of the tests: an oblique placement 8 scale units from the model's origin along its Z.
MbPlacement3D ViewPlace(double scale) {
  MbVector3D z(1, 1, 3);
  z.Normalize();
  MbCartPoint3D o(0.3 * scale, -0.2 * scale, 0.1 * scale);
  o.Move(z * (8.0 * scale));
  return MbPlacement3D(o, z, MbVector3D(1, -1, 0), false);
}

// The truth: view coordinates from the axes, then (central) d x / w, d y / w, w with w = -z.
MbCartPoint3D Projected(const MbPlacement3D& pl, const MbCartPoint3D& p, double d, bool central) {
  const MbVector3D r(p.x - pl.origin.x, p.y - pl.origin.y, p.z - pl.origin.z);
  const double x = r * pl.axisX, y = r * pl.axisY, z = r * pl.axisZ;
  if (!central) return MbCartPoint3D(x, y, z);
  return MbCartPoint3D(d * x / -z, d * y / -z, -z);
}

struct Mode {
  double scale;
  double distance; // in scale units; 0 parallel
};
const Mode kModes[] = {{1, 0}, {1, 3}, {1, -3}, {1000, 0}, {1000, 3}, {1000, -3}};

// One detach edge of the box whose space curve is replaced by the given curve, with a piece on it.
struct CurveScene {
  SolidPtr box{testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare))};
  MbDetachMatrix matrix;
  MbCurveEdge* edge;
  MbDetachSurface plus, minus;
  MbDetachEdge detach;
  std::unique_ptr<MbDetachCurve> piece;

  CurveScene(const MbPlacement3D& place, double d, MbCurve3D* curve)
      : matrix(place, d), edge(Edges(*box.p)[0]), plus(&matrix, edge->GetFacePlus()),
        minus(&matrix, edge->GetFaceMinus()), detach(&matrix, edge, &plus, &minus) {
    detach.curve->Release();
    detach.curve = curve;
    ++curve->useCount;
    piece.reset(new MbDetachCurve(&detach, curve->GetTMin(), curve->GetTMax(), nullptr, nullptr));
  }
};

TEST(ViewProjection, CurvePointsAndDerivativesAgainstFiniteDifferences) {
  for (const Mode& mode : kModes) {
    const double s = mode.scale, d = mode.distance * s;
    const bool central = d != 0.0;
    const MbPlacement3D place = ViewPlace(s);
    MbArc3D* arc = new MbArc3D(MbCartPoint3D(0.5 * s, 0.2 * s, 0.1 * s), MbVector3D(0.3, -1, 0.6),
                               MbVector3D(1, 0.2, 0), 1.5 * s, 4.0);
    CurveScene scene(place, d, arc);
    const MbDetachCurve& c = *scene.piece;
    const double tol = Math3D::metricPrecision * s, h = 1e-4;
    auto truth = [&](double t) {
      MbCartPoint3D p;
      arc->PointOn(t, p);
      return Projected(place, p, d, central);
    };
    for (double t : {0.3, 1.1, 2.0, 3.7}) {
      double tt = t;
      MbCartPoint p;
      MbCartPoint3D view;
      ProjectCurvePoint(c, tt, p, &view);
      const MbCartPoint3D q = truth(t), v = Projected(
                                            place,
                                            [&] {
                                              MbCartPoint3D a;
                                              arc->PointOn(tt, a);
                                              return a;
                                            }(),
                                            0, false);
      EXPECT_NEAR(p.x, q.x, tol);
      EXPECT_NEAR(p.y, q.y, tol);
      EXPECT_NEAR(view.z, v.z, tol);
      EXPECT_NEAR(CurveDepth(c, tt), v.z, tol); // before the perspective map in both modes
      // First derivative: the projected point's (x, y, and w or the depth).
      const MbCartPoint3D qp = truth(t + h), qm = truth(t - h);
      MbVector3D d1, transformed;
      ViewCurveDerivative(c, tt, d1, nullptr, &transformed);
      EXPECT_NEAR(d1.x, (qp.x - qm.x) / (2 * h), tol);
      EXPECT_NEAR(d1.y, (qp.y - qm.y) / (2 * h), tol);
      EXPECT_NEAR(d1.z, (qp.z - qm.z) / (2 * h), tol);
      MbVector d2d;
      ProjectCurveDerivative(c, tt, d2d, &view);
      EXPECT_NEAR(d2d.x, d1.x, tol);
      EXPECT_NEAR(d2d.y, d1.y, tol);
      // Second derivative, with and without the first derivative given.
      MbVector dd, dd2;
      ProjectCurveSecondDerivative(c, tt, dd);
      ProjectCurveSecondDerivative(c, tt, dd2, &view, &transformed);
      EXPECT_NEAR(dd.x, (qp.x - 2 * q.x + qm.x) / (h * h), 100 * tol);
      EXPECT_NEAR(dd.y, (qp.y - 2 * q.y + qm.y) / (h * h), 100 * tol);
      EXPECT_NEAR(dd2.x, dd.x, tol);
      EXPECT_NEAR(dd2.y, dd.y, tol);
      // The unit tangent and the normal a quarter turn from it, reversed for a backward piece.
      MbVector tau, n, tau2;
      ProjectedCurveTangent(c, t, tau);
      const double len = std::hypot(d1.x, d1.y);
      EXPECT_NEAR(tau.x, d1.x / len, Math3D::metricPrecision);
      EXPECT_NEAR(tau.y, d1.y / len, Math3D::metricPrecision);
      ProjectedCurveNormal(c, t, n, &tau2);
      EXPECT_EQ(tau2.x, tau.x);
      const double sign = c.forward ? 1.0 : -1.0;
      EXPECT_NEAR(n.x, -sign * tau.y, 1e-15);
      EXPECT_NEAR(n.y, sign * tau.x, 1e-15);
    }
  }
}

MbVector3D DifferenceViewNormal(const MbSurface& s, const MbPlacement3D& place, bool sense, double u,
                                double v);

TEST(ViewProjection, SurfacePointsAndDerivativesAgainstFiniteDifferences) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  MbFace* face = Edges(*box.p)[0]->GetFacePlus();
  for (const Mode& mode : kModes) {
    const double s = mode.scale, d = mode.distance * s;
    const bool central = d != 0.0;
    const MbPlacement3D place = ViewPlace(s);
    MbDetachMatrix matrix(place, d);
    MbDetachSurface surface(&matrix, face);
    surface.SetSurface(new MbSphereSurface(MbCartPoint3D(0.1 * s, 0.4 * s, -0.3 * s), 2.0 * s));
    const MbSurface& sphere = *surface.surface;
    const double tol = Math3D::metricPrecision * s, h = 1e-4;
    auto truth = [&](double u, double v) {
      MbCartPoint3D p;
      sphere._PointOn(u, v, p);
      return Projected(place, p, d, central);
    };
    for (double u : {0.2, 2.5, 4.4})
      for (double v : {-0.9, 0.1, 1.2}) {
        MbCartPoint3D p, view;
        ProjectSurfacePoint(surface, u, v, p, &view);
        const MbCartPoint3D q = truth(u, v);
        EXPECT_NEAR(p.x, q.x, tol);
        EXPECT_NEAR(p.y, q.y, tol);
        EXPECT_NEAR(p.z, q.z, tol);
        MbCartPoint3D m;
        sphere._PointOn(u, v, m);
        EXPECT_NEAR(SurfaceDepth(surface, u, v), Projected(place, m, 0, false).z, tol);
        MbVector3D du, dv, du2;
        ProjectSurfaceDerivativeU(surface, u, v, du);
        ProjectSurfaceDerivativeU(surface, u, v, du2, &view);
        ProjectSurfaceDerivativeV(surface, u, v, dv);
        const MbCartPoint3D up = truth(u + h, v), um = truth(u - h, v), vp = truth(u, v + h),
                            vm = truth(u, v - h);
        EXPECT_NEAR(du.x, (up.x - um.x) / (2 * h), tol);
        EXPECT_NEAR(du.y, (up.y - um.y) / (2 * h), tol);
        EXPECT_NEAR(du.z, (up.z - um.z) / (2 * h), tol);
        EXPECT_NEAR(dv.x, (vp.x - vm.x) / (2 * h), tol);
        EXPECT_NEAR(dv.y, (vp.y - vm.y) / (2 * h), tol);
        EXPECT_NEAR(dv.z, (vp.z - vm.z) / (2 * h), tol);
        EXPECT_NEAR(du2.x, du.x, tol);
      }
    // The view normal is the outline code's: its z is that of the whole vector and, in a parallel
    // view, that of the normal by differences.
    MbVector3D n;
    SurfaceViewNormal(surface, 1.0, 0.2, n);
    EXPECT_NEAR(SurfaceNormalZ(surface, 1.0, 0.2), n.z, 1e-15);
    if (!central) {
      EXPECT_NEAR(n.z, DifferenceViewNormal(sphere, place, face->IsSameSense(), 1.0, 0.2).z, 1e-8);
    }
  }
}

TEST(ViewProjection, PointsAtDepthZeroAreLeftUnscaled) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  MbFace* face = Edges(*box.p)[0]->GetFacePlus();
  MbDetachMatrix matrix(MbPlacement3D(), 5.0); // view space is model space
  ASSERT_TRUE(matrix.central);
  MbDetachSurface surface(&matrix, face);
  surface.SetSurface(new MbSphereSurface(MbCartPoint3D(0, 0, 0), 1.0));
  for (double z : {0.0, 5e-11, -5e-11}) {
    const double v = std::asin(z); // latitude of the point at height z
    MbCartPoint3D p;
    ProjectSurfacePoint(surface, 0.0, v, p);
    EXPECT_NEAR(p.x, std::cos(v), 1e-15);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_NEAR(p.z, z, 1e-20);
  }
  MbCartPoint3D p;
  ProjectSurfacePoint(surface, 0.0, std::asin(-0.5), p); // an ordinary point is scaled
  EXPECT_NEAR(p.x, 5.0 * std::cos(std::asin(-0.5)) / 0.5, 1e-12);
}

TEST(ViewProjection, TangentRetriesWhereTheProjectedDerivativeVanishes) {
  // A circle in the plane of the view's X and Z: at t = pi its tangent runs along the view direction.
  const MbPlacement3D view = ViewPlace(1);
  MbPlacement3D circlePlace(view.origin, view.axisY * -1.0, view.axisX, false);
  circlePlace.Move(view.axisZ * -8.0);
  MbCircle3D* circle = new MbCircle3D(circlePlace, 1.0);
  CurveScene scene(view, 0.0, circle);
  MbDetachCurve& c = *scene.piece;
  const double step = (circle->GetTMax() - circle->GetTMin()) * 0.0001;
  MbVector d;
  double t = kPi;
  ProjectCurveDerivative(c, t, d);
  ASSERT_LT(std::hypot(d.x, d.y), Math3D::lengthEpsilon);
  // The retry's derivative: at pi + step it points along +X of the view, at pi - step along -X.
  struct Row {
    double tmin, tmax;
    double expectX;
  };
  double at = kPi + step;
  MbVector ahead;
  ProjectCurveDerivative(c, at, ahead);
  const double sx = ahead.x > 0 ? 1.0 : -1.0;
  const Row rows[] = {
      {0.0, 2 * kPi, sx},                       // t + step inside the piece
      {1.0, kPi, -sx},                          // at the piece's end: t - step
      {kPi - step / 4, kPi + 3 * step / 4, sx}, // shorter than two steps: its middle
  };
  for (const Row& r : rows) {
    c.tmin = r.tmin;
    c.tmax = r.tmax;
    MbVector tau;
    ProjectedCurveTangent(c, kPi, tau);
    EXPECT_NEAR(tau.x, r.expectX, 1e-6) << r.tmin;
    EXPECT_NEAR(tau.y, 0.0, 1e-6) << r.tmin;
  }
  // A curve seen end-on everywhere has no tangent.
  c.tmin = kPi - step / 2;
  c.tmax = kPi + step / 2; // the middle is pi itself
  MbVector tau(3, 3);
  ProjectedCurveTangent(c, kPi, tau);
  EXPECT_EQ(tau.x, 0.0);
  EXPECT_EQ(tau.y, 0.0);
}

TEST(ViewProjection, ScaleParamStepKeepsTheDirectionWithinBothDeviationSteps) {
  MbSphereSurface sphere(MbCartPoint3D(0, 0, 0), 3.0);
  const MbCartPoint uv(0.7, 0.4);
  const double su = sphere.DeviationStepU(uv.x, uv.y, Math3D::deviateSag);
  const double sv = sphere.DeviationStepV(uv.x, uv.y, Math3D::deviateSag);
  struct Row {
    MbVector dir, want;
  };
  const double k1 = std::min(su / 0.6, sv / 0.8), k2 = std::min(su / 0.8, sv / 0.6);
  const Row rows[] = {
      {MbVector(0, 1), MbVector(0, sv)},
      {MbVector(0, -1), MbVector(0, -sv)},
      {MbVector(1, 0), MbVector(su, 0)},
      {MbVector(-1, 0), MbVector(-su, 0)},
      {MbVector(0.6, 0.8), MbVector(0.6 * k1, 0.8 * k1)},
      {MbVector(-0.8, 0.6), MbVector(-0.8 * k2, 0.6 * k2)},
  };
  for (const Row& r : rows) {
    MbVector step = r.dir;
    ScaleParamStep(sphere, uv, step);
    EXPECT_NEAR(step.x, r.want.x, 1e-15);
    EXPECT_NEAR(step.y, r.want.y, 1e-15);
    EXPECT_LE(std::fabs(step.x), su * (1 + 1e-15));
    EXPECT_LE(std::fabs(step.y), sv * (1 + 1e-15));
    EXPECT_NEAR(step.x * r.dir.y - step.y * r.dir.x, 0.0, 1e-15);
  }
}

TEST(ViewProjection, InwardDirectionLeadsIntoEachFaceOfTheBox) {
  SolidPtr box(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, testkit::BrepForm::Bare)));
  const MbCartPoint3D centre(1, 1.5, 2);
  for (bool mirrored : {false, true}) {
    MbDetachMatrix matrix(
        MbPlacement3D(MbCartPoint3D(0, 0, 20), MbVector3D(1, 2, 3), MbVector3D(1, 0, 0), mirrored), 0.0);
    for (MbCurveEdge* edge : Edges(*box.p)) {
      MbDetachSurface plus(&matrix, edge->GetFacePlus()), minus(&matrix, edge->GetFaceMinus());
      MbDetachEdge e(&matrix, edge, &plus, &minus);
      for (bool side : {true, false}) {
        const MbCurve2D& c = side ? *e.curves2D->plusCurve : *e.curves2D->minusCurve;
        const MbSurface& s = *(side ? edge->GetFacePlus() : edge->GetFaceMinus())->GetSurface();
        double t = 0.5 * (c.GetTMin() + c.GetTMax());
        MbCartPoint uv;
        c.PointOn(t, uv);
        MbVector dir;
        InwardDirection(e, t, dir, side);
        EXPECT_NEAR(std::hypot(dir.x, dir.y), 1.0, 1e-12);
        MbCartPoint3D p, q;
        double u = uv.x, v = uv.y;
        s.PointOn(u, v, p);
        u = uv.x + 0.1 * dir.x;
        v = uv.y + 0.1 * dir.y;
        s.PointOn(u, v, q);
        // Towards the face's middle: the box centre seen in the face's plane.
        MbVector3D n;
        u = uv.x, v = uv.y;
        s.Normal(u, v, n);
        const MbVector3D toCentre(centre.x - p.x, centre.y - p.y, centre.z - p.z);
        const MbVector3D inPlane = toCentre - n * (toCentre * n);
        const MbVector3D move(q.x - p.x, q.y - p.y, q.z - p.z);
        EXPECT_GT(move * inPlane, 0.05) << "side " << side << " mirrored " << mirrored;
      }
    }
  }
  // Without a side's curve the direction is zero.
  MbDetachMatrix matrix(MbPlacement3D(), 0.0);
  MbCurveEdge* edge = Edges(*box.p)[0];
  MbDetachSurface plus(&matrix, edge->GetFacePlus());
  MbDetachEdge e(&matrix, edge, &plus, nullptr);
  MbVector dir(1, 1);
  InwardDirection(e, 0.5, dir, false);
  EXPECT_EQ(dir.x, 0.0);
  EXPECT_EQ(dir.y, 0.0);
}

// An outline on the given surface of a box face, along a 2D segment.
struct OutlineScene {
  SolidPtr box{testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare)};
  MbDetachMatrix matrix;
  MbDetachSurface surface;
  std::unique_ptr<MbSurfaceCurve> outline;
  std::unique_ptr<MbDetachEdge> edge;
  std::unique_ptr<MbDetachCurve> piece;

  OutlineScene(const MbPlacement3D& place, double d, MbSurface* s, const MbCartPoint& a, const MbCartPoint& b)
      : matrix(place, d), surface(&matrix, Edges(*box.p)[0]->GetFacePlus()) {
    surface.SetSurface(s);
    surface.hasOutlines = true;
    outline.reset(new MbSurfaceCurve(*s, *new MbLineSegment(a, b), true));
    edge.reset(new MbDetachEdge(&matrix, *outline, &surface));
    piece.reset(new MbDetachCurve(edge.get(), 0.0, 1.0, nullptr, nullptr));
  }
  ~OutlineScene() {
    piece.reset();
    edge.reset();
    outline.reset();
  }
};

// The unit normal by central differences of the surface points, turned as the surface's own, in
// view coordinates of the placement (parallel view), reversed when sense is false.
MbVector3D DifferenceViewNormal(const MbSurface& s, const MbPlacement3D& place, bool sense, double u,
                                double v) {
  const double h = 1e-6;
  MbCartPoint3D a, b, c, d;
  s._PointOn(u + h, v, a);
  s._PointOn(u - h, v, b);
  s._PointOn(u, v + h, c);
  s._PointOn(u, v - h, d);
  MbVector3D n = MbVector3D(b, a) | MbVector3D(d, c);
  n.Normalize();
  MbVector3D own;
  s._Normal(u, v, own);
  if ((n * own < 0) == sense) n = n * -1.0;
  return MbVector3D(n * place.axisX, n * place.axisY, n * place.axisZ);
}

TEST(ViewProjection, FaceNormalAtCurveOfAnOutlineUsesThePlusSide) {
  const MbPlacement3D place = ViewPlace(1);
  OutlineScene scene(place, 0.0, new MbSphereSurface(MbCartPoint3D(0, 0, 0), 1.0), MbCartPoint(0.5, -0.5),
                     MbCartPoint(1.5, 0.5));
  const MbDetachEdge& e = *scene.edge;
  const MbSurface& s = *scene.surface.surface;
  const double tol = 1e-8; // the differences' error
  const bool sense = scene.surface.face->IsSameSense();
  for (bool side : {true, false}) {
    MbVector3D n;
    FaceNormalAtCurve(e, 0.25, n, side, false);
    MbVector3D truth = DifferenceViewNormal(s, place, sense, 0.75, -0.25);
    EXPECT_NEAR(n.x, truth.x, tol);
    EXPECT_NEAR(n.y, truth.y, tol);
    EXPECT_NEAR(n.z, truth.z, tol);
    EXPECT_NEAR(SurfaceNormalZ(scene.surface, 0.75, -0.25), truth.z, tol);
    // One step inside: the inward direction scaled to the deviation steps.
    FaceNormalAtCurve(e, 0.25, n, side, true);
    MbVector dir;
    InwardDirection(e, 0.25, dir, true);
    ScaleParamStep(s, MbCartPoint(0.75, -0.25), dir);
    EXPECT_GT(std::hypot(dir.x, dir.y), 0.0);
    truth = DifferenceViewNormal(s, place, sense, 0.75 + dir.x, -0.25 + dir.y);
    EXPECT_NEAR(n.x, truth.x, tol);
    EXPECT_NEAR(n.y, truth.y, tol);
    EXPECT_NEAR(n.z, truth.z, tol);
  }
  MbVector pn;
  ProjectedFaceNormal(*scene.piece, 0.25, pn, false);
  const MbVector3D truth = DifferenceViewNormal(s, place, sense, 0.75, -0.25);
  const double len = std::hypot(truth.x, truth.y);
  EXPECT_NEAR(pn.x, truth.x / len, tol);
  EXPECT_NEAR(pn.y, truth.y / len, tol);
}

TEST(ViewProjection, FaceNormalIsZeroWithoutTheSideSurface) {
  OutlineScene scene(ViewPlace(1), 0.0, new MbSphereSurface(MbCartPoint3D(0, 0, 0), 1.0),
                     MbCartPoint(0.5, -0.5), MbCartPoint(1.5, 0.5));
  scene.edge->plus = nullptr;
  scene.edge->minus = nullptr;
  MbVector3D n(1, 1, 1);
  FaceNormalAtCurve(*scene.edge, 0.25, n, true, true);
  EXPECT_EQ(n.Length(), 0.0);
  MbVector pn(1, 1);
  ProjectedFaceNormal(*scene.piece, 0.25, pn, true);
  EXPECT_EQ(pn.x, 0.0);
  EXPECT_EQ(pn.y, 0.0);
  scene.edge->plus = &scene.surface;
  scene.edge->minus = &scene.surface;
}

TEST(ViewProjection, MiddleViewPointOfOutlines) {
  struct Row {
    bool cylinder;
    double distance;
    bool exact;
  };
  // A sphere's outline takes the exact point in both modes; an upright cylinder's in neither.
  const Row rows[] = {{false, 0.0, true}, {false, 20.0, true}, {true, 0.0, false}, {true, 20.0, false}};
  for (const Row& r : rows) {
    const MbPlacement3D place = ViewPlace(1);
    MbSurface* s = r.cylinder ? static_cast<MbSurface*>(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0))
                              : static_cast<MbSurface*>(new MbSphereSurface(MbCartPoint3D(0, 0, 0), 1.0));
    OutlineScene scene(place, r.distance, s, MbCartPoint(0.5, 0.2), MbCartPoint(1.5, 0.6));
    MbCartPoint3D p;
    MbCartPoint uvPlus, uvMinus(-7, -7);
    MiddleViewPoint(*scene.piece, p, uvPlus, uvMinus);
    MbCartPoint expected(1.0, 0.4);
    if (r.exact) {
      double t = 0.5;
      MbCartPoint3D q;
      const MbImplicitOutCurve implicit(*s, scene.outline->GetCurve(), scene.matrix.matrix, r.distance != 0.0,
                                        r.distance);
      // Where the exact point is found it lies on the outline; elsewhere the curve's point stands.
      if (implicit.ExPointOn(t, q, expected)) {
        double f = 1.0;
        implicit.NormalZ(expected, f);
        EXPECT_LT(std::fabs(f), Math3D::metricPrecision);
      } else {
        expected = MbCartPoint(1.0, 0.4);
      }
    }
    EXPECT_NEAR(uvPlus.x, expected.x, 1e-15);
    EXPECT_NEAR(uvPlus.y, expected.y, 1e-15);
    EXPECT_EQ(uvMinus.x, -7.0);
    MbCartPoint3D m;
    s->_PointOn(uvPlus.x, uvPlus.y, m);
    const MbCartPoint3D q = Projected(place, m, r.distance, r.distance != 0.0);
    EXPECT_NEAR(p.x, q.x, Math3D::metricPrecision);
    EXPECT_NEAR(p.y, q.y, Math3D::metricPrecision);
    EXPECT_NEAR(p.z, Projected(place, m, 0, false).z, Math3D::metricPrecision); // the depth before the map
  }
}

TEST(ViewProjection, MiddleViewPointOfEdges) {
  SolidPtr box(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, testkit::BrepForm::Bare)));
  const MbPlacement3D place = ViewPlace(1);
  for (double d : {0.0, 20.0}) {
    MbDetachMatrix matrix(place, d);
    MbCurveEdge* edge = Edges(*box.p)[3];
    MbDetachSurface plus(&matrix, edge->GetFacePlus()), minus(&matrix, edge->GetFaceMinus());
    plus.SetSurface(edge->GetFacePlus()->GetSurface());
    minus.SetSurface(edge->GetFaceMinus()->GetSurface());
    MbDetachEdge e(&matrix, edge, &plus, &minus);
    const MbCurve3D& curve = *e.curve;
    MbDetachCurve piece(&e, curve.GetTMin(), 0.3 * curve.GetTMin() + 0.7 * curve.GetTMax(), nullptr, nullptr);
    double mid = 0.5 * (piece.tmin + piece.tmax);
    MbCartPoint3D m;
    curve.PointOn(mid, m);
    const MbCartPoint3D q = Projected(place, m, d, d != 0.0), depth = Projected(place, m, 0, false);
    for (int outlines = 0; outlines < 3; ++outlines) { // none, the plus side, the minus side
      plus.hasOutlines = outlines == 1;
      minus.hasOutlines = outlines == 2;
      MbCartPoint3D p;
      MbCartPoint uvPlus(-7, -7), uvMinus(-7, -7);
      MiddleViewPoint(piece, p, uvPlus, uvMinus);
      EXPECT_NEAR(p.x, q.x, Math3D::metricPrecision);
      EXPECT_NEAR(p.y, q.y, Math3D::metricPrecision);
      EXPECT_NEAR(p.z, depth.z, Math3D::metricPrecision);
      EXPECT_EQ(uvPlus.x == -7.0, outlines != 1);
      EXPECT_EQ(uvMinus.x == -7.0, outlines != 2);
    }
  }
}

} // namespace

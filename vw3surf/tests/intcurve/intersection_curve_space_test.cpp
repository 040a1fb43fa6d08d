// The intersection curve's space curve: the exact forms against closed forms, the non-smooth and
// implicit splines against both surfaces at seeded parameters, the use counts of the caches, and
// the bounds of every construction on degenerate, damaged and huge input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

template <class T>
struct Held {
  explicit Held(T* s) : p(s) { ++p->useCount; }
  ~Held() { p->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T& operator*() const { return *p; }
  T* operator->() const { return p; }
  T* p;
};

using Curve = MbSurfaceIntersectionCurve;
using Truth = std::function<double(const MbCartPoint3D&)>;

MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

MbCartPoint At2D(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

MbCartPoint3D OnSurface(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

// The tolerance of the implicit construction for a spline: the diagonal of its points' box.
double ImplicitTolerance(const MbCurve3D& space) {
  const MbCubicSpline3D* spline = static_cast<const MbCubicSpline3D*>(GetCurveType(space, gt_CubicSpline3D));
  MbCube box;
  for (const MbCartPoint3D& p : spline->pointList) box.IncludePoint(p);
  return std::max(Math3D::approxEpsilon * (box.pmax - box.pmin).Length(), Math3D::lengthEpsilon);
}

// The space curve at 200 seeded parameters lies within tol of both surfaces (their closed-form
// distances), and each image maps onto the space point there.
void ExpectOnBothSurfaces(const Curve& c, const Truth& d1, const Truth& d2, double tol) {
  const MbCurve3D* space = c.GetSpaceCurve();
  ASSERT_NE(space, nullptr);
  const double a = space->GetTMin(), b = space->GetTMax();
  const std::vector<double> units = SplitMixUnits(200, 7);
  double worst1 = 0.0, worst2 = 0.0, image1 = 0.0, image2 = 0.0;
  const MbCurve2D* uv1 = c.ChooseCurvePlus(c.GetCurveOne().GetSurface(), true, true);
  const MbCurve2D* uv2 = c.ChooseCurvePlus(c.GetCurveTwo().GetSurface(), true, true);
  for (double x : units) {
    const double s = a + x * (b - a);
    const MbCartPoint3D p = At(*space, s);
    worst1 = std::max(worst1, std::fabs(d1(p)));
    worst2 = std::max(worst2, std::fabs(d2(p)));
    if (&c.GetCurveOne().GetSurface() != &c.GetCurveTwo().GetSurface()) {
      image1 = std::max(image1, OnSurface(c.GetCurveOne().GetSurface(), At2D(*uv1, s)).DistanceToPoint(p));
      image2 = std::max(image2, OnSurface(c.GetCurveTwo().GetSurface(), At2D(*uv2, s)).DistanceToPoint(p));
    }
  }
  EXPECT_LE(worst1, tol);
  EXPECT_LE(worst2, tol);
  // The images are tested against the refined points at the same middles as the space spline, but
  // the splines of the last pass are not tested again: twice the bound.
  EXPECT_LE(image1, 2.0 * tol);
  EXPECT_LE(image2, 2.0 * tol);
}

// ---- the fixtures ------------------------------------------------------------------------------

// The sphere r = 3 at the origin cut by the plane through the origin with the unit normal
// (0, sin 30, cos 30): the great circle 3 (cos q e1 + sin q e2), e1 = (1, 0, 0),
// e2 = (0, cos 30, -sin 30), at q in (0, pi) above the sphere's seam.
constexpr double kSphereR = 3.0;
const MbVector3D kE1(1.0, 0.0, 0.0);
const MbVector3D kE2(0.0, std::cos(kPi / 6.0), -std::sin(kPi / 6.0));
const MbVector3D kNormal(0.0, std::sin(kPi / 6.0), std::cos(kPi / 6.0));

double ToTiltedPlane(const MbCartPoint3D& p) { return kNormal * MbVector3D(p.x, p.y, p.z); }
double ToSphere(const MbCartPoint3D& p) { return MbVector3D(p.x, p.y, p.z).Length() - kSphereR; }

struct PlaneSphere {
  Held<MbPlane> plane{new MbPlane(MbCartPoint3D(), kE1, kE2)};
  Held<MbSphereSurface> sphere{new MbSphereSurface(MbCartPoint3D(), kSphereR)};

  static MbCartPoint3D Great(double q) {
    const MbVector3D v = kE1 * (kSphereR * std::cos(q)) + kE2 * (kSphereR * std::sin(q));
    return MbCartPoint3D(v.x, v.y, v.z);
  }
  // The arc from q0 to q1 as polylines of n vertices on both surfaces, build type 1.
  Curve* Arc(int n, double q0, double q1) const {
    SArray<MbCartPoint> one, two;
    for (int k = 0; k < n; ++k) {
      const double q = q0 + (q1 - q0) * k / (n - 1);
      const MbCartPoint3D p = Great(q);
      one.Add(MbCartPoint(kSphereR * std::cos(q), kSphereR * std::sin(q)));
      two.Add(MbCartPoint(std::atan2(p.y, p.x), std::asin(p.z / kSphereR)));
    }
    return new Curve(*plane, MbPolyline(one, false), *sphere, MbPolyline(two, false), 1, false, false);
  }
};

// The cylinder r = 1 about Z (z = 4 v) and the sphere r = 2 about (0.5, 0, 0): the loop
// z = sqrt(x + 2.75) runs once around both, across the seam of each.
constexpr double kSphereX = 0.5;
double ToUnitCylinder(const MbCartPoint3D& p) { return std::hypot(p.x, p.y) - 1.0; }
double ToOffSphere(const MbCartPoint3D& p) { return MbVector3D(p.x - kSphereX, p.y, p.z).Length() - 2.0; }

struct CylinderSphere {
  Held<MbCylinderSurface> cylinder{new MbCylinderSurface(MbPlacement3D(), 1.0, 4.0)};
  Held<MbSphereSurface> sphere{new MbSphereSurface(MbCartPoint3D(kSphereX, 0.0, 0.0), 2.0)};

  Curve* Loop(int n) const {
    SArray<MbCartPoint> one, two;
    for (int k = 0; k < n; ++k) {
      const double u = 2.0 * kPi * k / (n - 1);
      const double x = std::cos(u), y = std::sin(u), z = std::sqrt(x + 2.75);
      one.Add(MbCartPoint(u, z / 4.0));
      double w = std::atan2(y, x - kSphereX);
      if (w < 0.0 || k == n - 1) w += 2.0 * kPi;
      if (k == 0) w = 0.0;
      two.Add(MbCartPoint(w, std::asin(z / 2.0)));
    }
    return new Curve(*cylinder, MbPolyline(one, false), *sphere, MbPolyline(two, false), 1, false, false);
  }
};

// Two cylinders of radius 4, about Z (z = v) and about X ((v, 4 cos w, 4 sin w)): the ellipse
// x = z, (4 cos t, 4 sin t, 4 cos t), on the first as the wave v = 4 cos u and on the second as the
// turned wave (pi/2 - t, 4 cos t).
struct EqualCylinders {
  Held<MbCylinderSurface> upright{new MbCylinderSurface(MbPlacement3D(), 4.0, 1.0)};
  Held<MbCylinderSurface> across{new MbCylinderSurface(
      MbPlacement3D(MbCartPoint3D(), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0), false), 4.0, 1.0)};

  static MbCartPoint3D Ellipse(double t) {
    return MbCartPoint3D(4.0 * std::cos(t), 4.0 * std::sin(t), 4.0 * std::cos(t));
  }
  static MbCosinusoid Plain() { return MbCosinusoid(4.0, 0.0, true); }
  static MbCosinusoid Turned() {
    MbPlacement frame(MbCartPoint(kPi / 2.0, 0.0), MbVector(-1.0, 0.0), MbVector(0.0, 1.0));
    return MbCosinusoid(frame, 4.0, 0.0, 1.0, 0.0, 2.0 * kPi);
  }
  Curve* Make(bool uprightFirst) const {
    if (uprightFirst) return new Curve(*upright, Plain(), *across, Turned(), 0, false, false);
    return new Curve(*across, Turned(), *upright, Plain(), 0, false, false);
  }
};

// The plane (u, v) -> (u cos a, v, u sin a) through the cylinder r = 1 about Z: the section
// (cos t, sin t, tan a cos t), the plane's ellipse (cos t / cos a, sin t) and the cylinder's wave
// v = tan a cos u.
constexpr double kTilt = 0.3;
struct PlaneCylinder {
  Held<MbPlane> plane{new MbPlane(MbCartPoint3D(), MbVector3D(std::cos(kTilt), 0.0, std::sin(kTilt)),
                                  MbVector3D(0.0, 1.0, 0.0))};
  Held<MbCylinderSurface> cylinder{new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0)};

  static MbCartPoint3D Section(double t) {
    return MbCartPoint3D(std::cos(t), std::sin(t), std::tan(kTilt) * std::cos(t));
  }
  Curve* Make() const {
    MbEllipse ellipse(1.0 / std::cos(kTilt), 1.0, MbCartPoint(0.0, 0.0), 0.0);
    return new Curve(*plane, ellipse, *cylinder, MbCosinusoid(std::tan(kTilt), 0.0, true), 0, false, false);
  }
};

// z = 0 and the plane through the origin along (1, 1, 1) and (1, 1, -2): the line (s, s, 0), given
// on both by segments oblique to the planes' axes.
struct TwoPlanes {
  Held<MbPlane> flat{new MbPlane(MbCartPoint3D(), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0))};
  Held<MbPlane> upright{new MbPlane(MbCartPoint3D(), MbVector3D(1.0, 1.0, 1.0), MbVector3D(1.0, 1.0, -2.0))};

  Curve* Make() const {
    const double a = 2.0 / std::sqrt(3.0), b = 2.0 / std::sqrt(6.0);
    return new Curve(*flat, MbLineSegment(MbCartPoint(-1.0, -1.0), MbCartPoint(1.0, 1.0)), *upright,
                     MbLineSegment(MbCartPoint(-a, -b), MbCartPoint(a, b)), 0, false, false);
  }
};

} // namespace

// ---- exact forms ---------------------------------------------------------------------------------

TEST(IntersectionSpaceCurve, CylinderSectionGivesTheEllipse) {
  EqualCylinders f;
  for (bool uprightFirst : {true, false}) {
    SCOPED_TRACE(uprightFirst);
    Held<Curve> c(f.Make(uprightFirst));
    ASSERT_TRUE(c->CreateSpaceCrv());
    const MbCurve3D* space = c->GetSpaceCurve();
    ASSERT_NE(space, nullptr);
    EXPECT_NE(GetCurveType(*space, gt_Ellipse3D), nullptr);
    EXPECT_NEAR(space->GetTMin(), c->GetTMin(), Math3D::paramRegion);
    EXPECT_NEAR(space->GetTMax(), c->GetTMax(), Math3D::paramRegion);
    EXPECT_TRUE(space->IsClosed());
    for (int k = 0; k <= 100; ++k) {
      const double t = 2.0 * kPi * k / 100.0;
      EXPECT_LT(At(*space, t).DistanceToPoint(EqualCylinders::Ellipse(t)), 1e-12) << t;
      EXPECT_LT(At(*space, t).DistanceToPoint(At(*c, t)), 1e-12) << t;
    }
  }
}

// Waves on a turned and moved cylinder (r = 2, h = 3): an ellipse exactly where the wave is an
// unturned one of frequency 1; every space curve passes through the cylinder's points of the wave.
TEST(IntersectionSpaceCurve, CylinderWaveForms) {
  const MbPlacement3D frame(MbCartPoint3D(1.0, -2.0, 0.5), MbVector3D(0.2, 0.3, 1.0),
                            MbVector3D(1.0, 0.0, 0.0), false);
  const MbPlacement3D mirrored(MbCartPoint3D(1.0, -2.0, 0.5), MbVector3D(0.2, 0.3, 1.0),
                               MbVector3D(1.0, 0.0, 0.0), true);
  struct Case {
    const char* name;
    bool left;
    double x0, level, amplitude, phase, frequency;
    MbVector axis;
    bool reparam;
    bool ellipse;
  };
  const Case cases[] = {
      {"plain", false, 0.0, 0.3, 0.8, 0.4, 1.0, MbVector(1.0, 0.0), false, true},
      {"moved along u", false, 0.7, -0.2, -0.5, -1.1, 1.0, MbVector(1.0, 0.0), false, true},
      {"reparametrised", false, 0.2, 0.1, 0.6, 2.0, 1.0, MbVector(1.0, 0.0), true, true},
      {"left frame", true, 0.0, 0.3, 0.8, 0.4, 1.0, MbVector(1.0, 0.0), false, true},
      {"frequency 2", false, 0.0, 0.3, 0.2, 0.4, 2.0, MbVector(1.0, 0.0), false, false},
      {"turned", false, 0.0, 0.3, 0.2, 0.4, 1.0, MbVector(1.0, 0.05), false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Held<MbCylinderSurface> cylinder(new MbCylinderSurface(k.left ? mirrored : frame, 2.0, 3.0));
    const MbCosinusoid wave(MbPlacement(MbCartPoint(k.x0, k.level), k.axis, MbVector(-k.axis.y, k.axis.x)),
                            k.amplitude, k.phase, k.frequency, 0.2, 5.0);
    std::unique_ptr<MbCurve2D> reparam(k.reparam ? new MbReparamCurve(*wave.Duplicate(), 10.0, 20.0)
                                                 : nullptr);
    const MbCurve2D& c1 = k.reparam ? *reparam : static_cast<const MbCurve2D&>(wave);
    Held<Curve> c(new Curve(*cylinder, c1, *cylinder, wave, 0, false, false));
    ASSERT_EQ(c->GetCurveOne().GetCurve().IsA(), c1.IsA());
    const MbCurve2D& c2 = c->GetCurveOne().GetCurve();
    ASSERT_TRUE(c->CreateSpaceCrv());
    const MbCurve3D* space = c->GetSpaceCurve();
    EXPECT_EQ(GetCurveType(*space, gt_Ellipse3D) != nullptr, k.ellipse);
    const MbPlacement3D& p = cylinder->GetPlacement();
    const double tol = k.ellipse ? 1e-12 : 1e-4;
    for (int i = 0; i <= 100; ++i) {
      const double t = c->GetTMin() + (c->GetTMax() - c->GetTMin()) * i / 100.0;
      const MbCartPoint uv = At2D(c2, t);
      // P(u, v) = O + r (cos u X + sin u Y) + h v Z
      const MbVector3D w =
          p.axisX * (2.0 * std::cos(uv.x)) + p.axisY * (2.0 * std::sin(uv.x)) + p.axisZ * (3.0 * uv.y);
      const MbCartPoint3D truth = p.origin + w;
      EXPECT_LT(At(*space, t).DistanceToPoint(truth), tol) << t;
    }
  }
}

TEST(IntersectionSpaceCurve, PlaneSectionOfACylinderIsTheEllipseOfThePlane) {
  PlaneCylinder f;
  Held<Curve> c(f.Make());
  ASSERT_TRUE(c->CreateSpaceCrv());
  const MbCurve3D* space = c->GetSpaceCurve();
  EXPECT_NE(GetCurveType(*space, gt_Ellipse3D), nullptr);
  EXPECT_EQ(c->ChooseCurvePlus(*f.plane, true, true), &c->GetCurveOne().GetCurve());
  for (int k = 0; k <= 100; ++k) {
    const double t = 2.0 * kPi * k / 100.0;
    EXPECT_LT(At(*space, t).DistanceToPoint(PlaneCylinder::Section(t)), 1e-12) << t;
  }
}

TEST(IntersectionSpaceCurve, TwoPlanesGiveTheSegment) {
  TwoPlanes f;
  Held<Curve> c(f.Make());
  ASSERT_TRUE(c->CreateSpaceCrv());
  const MbCurve3D* space = c->GetSpaceCurve();
  EXPECT_NE(GetCurveType(*space, gt_LineSegment3D), nullptr);
  EXPECT_NEAR(space->GetTMin(), c->GetTMin(), Math3D::paramRegion);
  EXPECT_NEAR(space->GetTMax(), c->GetTMax(), Math3D::paramRegion);
  for (int k = 0; k <= 10; ++k) {
    const double t = c->GetTMin() + (c->GetTMax() - c->GetTMin()) * k / 10.0;
    const double s = -1.0 + 2.0 * k / 10.0;
    EXPECT_LT(At(*space, t).DistanceToPoint(MbCartPoint3D(s, s, 0.0)), 1e-12);
  }
}

// A straight 2D curve along u is an iso-curve before any other form.
TEST(IntersectionSpaceCurve, IsoCurveComesFirst) {
  Held<MbPlane> flat(
      new MbPlane(MbCartPoint3D(0.0, 0.0, 1.0), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0)));
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbCartPoint3D(), kSphereR));
  const double r = std::sqrt(8.0), v = std::asin(1.0 / kSphereR);
  Held<Curve> c(new Curve(*flat, MbCircle(MbCartPoint(0.0, 0.0), r), *sphere,
                          MbLineSegment(MbCartPoint(0.0, v), MbCartPoint(2.0 * kPi, v)), 0, false, false));
  ASSERT_TRUE(c->CreateSpaceCrv());
  const MbCurve3D* space = c->GetSpaceCurve();
  for (int k = 0; k <= 100; ++k) {
    const double t = c->GetTMin() + (c->GetTMax() - c->GetTMin()) * k / 100.0;
    const MbCartPoint3D p = At(*space, t);
    EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-12);
    EXPECT_NEAR(p.z, 1.0, 1e-12);
    EXPECT_LT(p.DistanceToPoint(At(*c, t)), 1e-12);
  }
}

// ---- MakeCurve ---------------------------------------------------------------------------------

TEST(IntersectionMakeCurve, ExactFormsAndCopies) {
  TwoPlanes planes;
  PlaneCylinder planeCylinder;
  EqualCylinders cylinders;
  PlaneSphere planeSphere;
  struct Case {
    const char* name;
    Curve* curve;
    int type;
  };
  const Case cases[] = {
      {"straight", planes.Make(), gt_LineSegment3D},
      {"on a plane", planeCylinder.Make(), gt_PlaneCurve},
      {"two cylinders", cylinders.Make(true), gt_SurfaceCurve},
      {"build type 1", planeSphere.Arc(11, 0.3, 2.8), gt_SurfaceIntersectionCurve},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Held<Curve> c(k.curve);
    std::unique_ptr<MbCurve3D> made(c->MakeCurve());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetUseCount(), 0);
    EXPECT_EQ(made->IsA(), k.type);
    EXPECT_NE(made.get(), c.p);
    // Start and end are the curve's.
    EXPECT_LT(At(*made, made->GetTMin()).DistanceToPoint(At(*c, c->GetTMin())), 1e-9);
    EXPECT_LT(At(*made, made->GetTMax()).DistanceToPoint(At(*c, c->GetTMax())), 1e-9);
  }
}

TEST(IntersectionMakeCurve, EqualCodesCopyTheSecondHalfAndOneSurfaceTheFirst) {
  EqualCylinders f;
  Held<Curve> c(f.Make(true));
  std::unique_ptr<MbCurve3D> made(c->MakeCurve());
  ASSERT_EQ(made->IsA(), gt_SurfaceCurve);
  const MbSurfaceCurve& copy = static_cast<const MbSurfaceCurve&>(*made);
  EXPECT_TRUE(copy.GetCurve().IsSame(c->GetCurveTwo().GetCurve()));
  EXPECT_NE(&copy.GetSurface(), &c->GetCurveTwo().GetSurface());

  PlaneSphere g;
  SArray<MbCartPoint> one;
  for (int k = 0; k < 5; ++k) one.Add(MbCartPoint(0.1 * k, 0.2 * k * k));
  Held<Curve> same(
      new Curve(*g.sphere, MbPolyline(one, false), *g.sphere, MbPolyline(one, false), 1, false, false));
  std::unique_ptr<MbCurve3D> first(same->MakeCurve());
  ASSERT_EQ(first->IsA(), gt_SurfaceCurve);
  EXPECT_TRUE(static_cast<const MbSurfaceCurve&>(*first).GetCurve().IsSame(same->GetCurveOne().GetCurve()));
}

TEST(IntersectionMakeCurve, TrimsInTheMadeCurvesOwnParameters) {
  TwoPlanes f;
  Held<Curve> c(f.Make());
  std::unique_ptr<MbCurve3D> piece(c->MakeCurve(0.25, 0.75));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->GetUseCount(), 0);
  // The segment runs from (-1, -1, 0) to (1, 1, 0) over [0, 1].
  EXPECT_LT(At(*piece, piece->GetTMin()).DistanceToPoint(MbCartPoint3D(-0.5, -0.5, 0.0)), 1e-12);
  EXPECT_LT(At(*piece, piece->GetTMax()).DistanceToPoint(MbCartPoint3D(0.5, 0.5, 0.0)), 1e-12);

  PlaneCylinder g;
  Held<Curve> e(g.Make());
  std::unique_ptr<MbCurve3D> arc(e->MakeCurve(0.5, 2.0));
  ASSERT_NE(arc, nullptr);
  EXPECT_LT(At(*arc, arc->GetTMin()).DistanceToPoint(PlaneCylinder::Section(0.5)), 1e-12);
  EXPECT_LT(At(*arc, arc->GetTMax()).DistanceToPoint(PlaneCylinder::Section(2.0)), 1e-12);
}

// ---- the implicit construction -------------------------------------------------------------------

TEST(IntersectionImplicitSpline, PlaneAndSphereOnElevenVertices) {
  PlaneSphere f;
  Held<Curve> c(f.Arc(11, 0.3, 2.8));
  const double t0 = c->GetTMin(), t1 = c->GetTMax();
  ASSERT_TRUE(c->CreateSpaceCrv());
  EXPECT_EQ(c->GetTMin(), t0);
  EXPECT_EQ(c->GetTMax(), t1);
  const MbCurve3D* space = c->GetSpaceCurve();
  const MbCubicSpline3D* spline = static_cast<const MbCubicSpline3D*>(GetCurveType(*space, gt_CubicSpline3D));
  ASSERT_NE(spline, nullptr);
  EXPECT_GE(spline->GetPointsCount(), 11);
  const MbCurve2D* uv1 = c->ChooseCurvePlus(*f.plane, true, true);
  ASSERT_NE(uv1, &c->GetCurveOne().GetCurve());
  // n counts the samples before refinement: the 11 vertices and up to two intermediates.
  EXPECT_EQ(space->GetTMin(), 0.0);
  const double n = (space->GetTMax() - 1.0) / Math3D::deviateSag;
  EXPECT_NEAR(n, std::round(n), 1e-9);
  EXPECT_GE(std::round(n), 11.0);
  EXPECT_LE(std::round(n), 13.0);
  EXPECT_NEAR(uv1->GetTMax(), space->GetTMax(), Math3D::paramRegion);
  // The ends are the curve's.
  EXPECT_LT(At(*space, space->GetTMin()).DistanceToPoint(PlaneSphere::Great(0.3)), 1e-9);
  EXPECT_LT(At(*space, space->GetTMax()).DistanceToPoint(PlaneSphere::Great(2.8)), 1e-9);
  ExpectOnBothSurfaces(*c, ToTiltedPlane, ToSphere, ImplicitTolerance(*space));
}

TEST(IntersectionImplicitSpline, ClosedLoopAcrossTheSeams) {
  CylinderSphere f;
  Held<Curve> c(f.Loop(33));
  ASSERT_TRUE(c->IsClosed());
  ASSERT_TRUE(c->CreateSpaceCrv());
  const MbCurve3D* space = c->GetSpaceCurve();
  EXPECT_TRUE(space->IsClosed());
  const MbCurve2D* onCylinder = c->ChooseCurvePlus(*f.cylinder, true, true);
  ASSERT_NE(onCylinder, &c->GetCurveOne().GetCurve());
  EXPECT_FALSE(onCylinder->IsClosed());
  ExpectOnBothSurfaces(*c, ToUnitCylinder, ToOffSphere, ImplicitTolerance(*space));
}

// The plane y = 0.5 cuts the cylinder r = 1 about Z along the line x = sqrt(0.75): both images
// are straight and evenly parametrised, stored as 2D segments.
TEST(IntersectionImplicitSpline, StraightImagesAreSegments) {
  Held<MbPlane> side(
      new MbPlane(MbCartPoint3D(0.0, 0.5, 0.0), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 0.0, 1.0)));
  Held<MbCylinderSurface> cylinder(new MbCylinderSurface(MbPlacement3D(), 1.0, 4.0));
  const double x = std::sqrt(0.75), u = std::atan2(0.5, x);
  SArray<MbCartPoint> one, two;
  for (int k = 0; k < 9; ++k) {
    const double z = 0.5 + 3.0 * k / 8.0;
    one.Add(MbCartPoint(x, z));
    two.Add(MbCartPoint(u, z / 4.0));
  }
  Held<Curve> c(new Curve(*side, MbPolyline(one, false), *cylinder, MbPolyline(two, false), 1, false, false));
  ASSERT_TRUE(c->CreateSpaceCrv());
  for (const MbSurface* s :
       {static_cast<const MbSurface*>(side.p), static_cast<const MbSurface*>(cylinder.p)}) {
    const MbCurve2D* image = c->ChooseCurvePlus(*s, true, true);
    ASSERT_NE(image, &c->GetCurveOne().GetCurve());
    ASSERT_NE(image, &c->GetCurveTwo().GetCurve());
    EXPECT_EQ(image->GetBasisCurve().IsA(), mt_LineSegment);
    EXPECT_NEAR(image->GetTMax(), c->GetSpaceCurve()->GetTMax(), Math3D::paramRegion);
  }
  auto toSide = [](const MbCartPoint3D& p) { return p.y - 0.5; };
  ExpectOnBothSurfaces(*c, toSide, ToUnitCylinder, ImplicitTolerance(*c->GetSpaceCurve()));
}

// A last vertex that stands still in a parameter plane is no sample of its own: the previous
// sample moves to the end, so the spline ends there without a near-duplicate point.
TEST(IntersectionImplicitSpline, StillLastVertexMovesThePreviousSample) {
  Held<MbPlane> side(
      new MbPlane(MbCartPoint3D(0.0, 0.5, 0.0), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 0.0, 1.0)));
  Held<MbCylinderSurface> cylinder(new MbCylinderSurface(MbPlacement3D(), 1.0, 4.0));
  const double x = std::sqrt(0.75), u = std::atan2(0.5, x);
  auto make = [&](bool still) {
    SArray<MbCartPoint> one, two;
    for (int k = 0; k < 9; ++k) {
      const double z = 0.5 + 3.0 * k / 8.0;
      one.Add(MbCartPoint(x, z));
      two.Add(MbCartPoint(u, z / 4.0));
    }
    if (still) {
      one.Add(MbCartPoint(x, 3.5 + 0.25 * Math3D::paramEpsilon));
      two.Add(MbCartPoint(u, (3.5 + 0.25 * Math3D::paramEpsilon) / 4.0));
    }
    return new Curve(*side, MbPolyline(one, false), *cylinder, MbPolyline(two, false), 1, false, false);
  };
  Held<Curve> plain(make(false)), still(make(true));
  ASSERT_TRUE(plain->CreateSpaceCrv());
  ASSERT_TRUE(still->CreateSpaceCrv());
  auto spline = [](const Curve& c) {
    return static_cast<const MbCubicSpline3D*>(GetCurveType(*c.GetSpaceCurve(), gt_CubicSpline3D));
  };
  // Without the intermediate of a last step: one point fewer.
  EXPECT_EQ(spline(*still)->GetPointsCount(), spline(*plain)->GetPointsCount() - 1);
  const SArray<MbCartPoint3D>& points = spline(*still)->pointList;
  EXPECT_LT(points[points.Count() - 1].DistanceToPoint(At(*still, still->GetTMax())), 1e-12);
  for (unsigned i = 1; i < points.Count(); ++i) EXPECT_GT(points[i].DistanceToPoint(points[i - 1]), 0.1);
}

// The great circle through both poles of the sphere: on the sphere the image stands still in v
// at each pole while u turns; the parameters stay finite and the spline on both surfaces.
TEST(IntersectionImplicitSpline, ThroughThePoles) {
  Held<MbPlane> meridian(new MbPlane(MbCartPoint3D(), MbVector3D(0.0, 1.0, 0.0), MbVector3D(0.0, 0.0, 1.0)));
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbCartPoint3D(), kSphereR));
  SArray<MbCartPoint> one, two;
  const int n = 13;
  for (int k = 0; k < n; ++k) {
    const double q = -kPi / 2.0 + kPi * k / (n - 1); // latitude on the meridian y > 0
    one.Add(MbCartPoint(kSphereR * std::cos(q), kSphereR * std::sin(q)));
    two.Add(MbCartPoint(kPi / 2.0, q));
  }
  Held<Curve> c(
      new Curve(*meridian, MbPolyline(one, false), *sphere, MbPolyline(two, false), 1, false, false));
  ASSERT_TRUE(c->CreateSpaceCrv());
  const MbCurve3D* space = c->GetSpaceCurve();
  EXPECT_TRUE(std::isfinite(space->GetTMax()));
  auto toMeridian = [](const MbCartPoint3D& p) { return p.x; };
  ExpectOnBothSurfaces(*c, toMeridian, ToSphere, ImplicitTolerance(*space));
}

// ---- the non-smooth construction ---------------------------------------------------------------

TEST(IntersectionNonSmoothSpline, ContourGivesSplinesOverTheSampleRange) {
  Held<MbPlane> flat(new MbPlane(MbCartPoint3D(), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0)));
  struct Case {
    const char* name;
    std::vector<MbCartPoint> corners;
    bool straight;
  };
  const Case cases[] = {
      {"corner", {MbCartPoint(0.0, 0.0), MbCartPoint(2.0, 0.0), MbCartPoint(2.0, 1.0)}, false},
      {"straight", {MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.5), MbCartPoint(3.0, 1.5)}, true},
      {"closed",
       {MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.0), MbCartPoint(1.0, 1.0), MbCartPoint(0.0, 1.0),
        MbCartPoint(0.0, 0.0)},
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MbContour contour;
    for (size_t i = 0; i + 1 < k.corners.size(); ++i)
      contour.AddSegment(new MbLineSegment(k.corners[i], k.corners[i + 1]));
    contour.Calculate();
    Held<Curve> c(new Curve(*flat, contour, *flat, contour, 0, false, false));
    ASSERT_TRUE(c->CreateSpaceCrv());
    const MbCurve3D* space = c->GetSpaceCurve();
    const MbCurve2D* image = c->ChooseCurvePlus(*flat, true, true);
    ASSERT_NE(image, &c->GetCurveOne().GetCurve());
    const MbCubicSpline3D* spline =
        static_cast<const MbCubicSpline3D*>(GetCurveType(*space, gt_CubicSpline3D));
    ASSERT_NE(spline, nullptr);
    // n counts the samples: a closed space spline drops the repeated last one.
    const int n = spline->GetPointsCount() + (space->IsClosed() ? 1 : 0);
    const double end = double(n) * Math3D::deviateSag + 1.0;
    EXPECT_EQ(space->GetTMin(), 0.0);
    EXPECT_NEAR(space->GetTMax(), end, Math3D::paramRegion);
    EXPECT_NEAR(image->GetTMax(), end, Math3D::paramRegion);
    EXPECT_EQ(image->GetBasisCurve().IsA() == mt_LineSegment, k.straight);
    // A closed curve has a closed space spline; its images stay open.
    EXPECT_EQ(space->IsClosed(), c->IsClosed());
    EXPECT_EQ(c->IsClosed(), k.corners.front().DistanceToPoint(k.corners.back()) == 0.0);
    EXPECT_FALSE(image->IsClosed());
    // Through the corners and the ends, in the plane.
    for (const MbCartPoint& q : k.corners) {
      double best = 1e300;
      for (const MbCartPoint3D& p : spline->pointList)
        best = std::min(best, p.DistanceToPoint(MbCartPoint3D(q.x, q.y, 0.0)));
      EXPECT_LT(best, 1e-12);
    }
    for (int i = 0; i <= 50; ++i) {
      const double s = end * i / 50.0;
      const MbCartPoint3D p = At(*space, s);
      EXPECT_NEAR(p.z, 0.0, 1e-12);
      // The image maps onto the space curve where the samples are, and exactly when straight.
      if (k.straight) {
        EXPECT_LT(OnSurface(*flat, At2D(*image, s)).DistanceToPoint(p), 1e-9);
      }
    }
  }
}

// A 2D Bezier curve goes the way of a contour: splines through its samples over [0, T].
TEST(IntersectionNonSmoothSpline, BezierIsTakenLikeAContour) {
  Held<MbPlane> flat(new MbPlane(MbCartPoint3D(), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0)));
  SArray<MbCartPoint> nodes;
  for (const MbCartPoint& q : {MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 1.0), MbCartPoint(2.5, 0.5)})
    nodes.Add(q);
  const MbBezier bezier(nodes, false);
  Held<Curve> c(new Curve(*flat, bezier, *flat, bezier, 0, false, false));
  ASSERT_TRUE(c->CreateSpaceCrv());
  const MbCurve3D* space = c->GetSpaceCurve();
  const MbCubicSpline3D* spline = static_cast<const MbCubicSpline3D*>(GetCurveType(*space, gt_CubicSpline3D));
  ASSERT_NE(spline, nullptr);
  EXPECT_NE(c->ChooseCurvePlus(*flat, true, true), &c->GetCurveOne().GetCurve());
  EXPECT_NEAR(space->GetTMax(), double(spline->GetPointsCount()) * Math3D::deviateSag + 1.0,
              Math3D::paramRegion);
  EXPECT_LT(At(*space, 0.0).DistanceToPoint(MbCartPoint3D(0.0, 0.0, 0.0)), 1e-12);
  EXPECT_LT(At(*space, space->GetTMax()).DistanceToPoint(MbCartPoint3D(2.5, 0.5, 0.0)), 1e-12);
  // Through the samples: each spline point is a point of the Bezier curve.
  for (const MbCartPoint3D& p : spline->pointList) {
    double t = 0.0;
    c->NearPointProjection(p, t, false);
    EXPECT_LT(At(*c, t).DistanceToPoint(p), 1e-9);
  }
}

// ---- the fine construction ---------------------------------------------------------------------

TEST(IntersectionFineConstruct, RefinesOntoBothSurfacesOrLeavesTheParameters) {
  PlaneSphere f;
  Held<Curve> c(f.Arc(11, 0.3, 2.8));
  const double q = 1.0;
  const MbCartPoint3D on = PlaneSphere::Great(q);
  const MbVector3D radial = MbVector3D(on.x, on.y, on.z) * (1.0 / kSphereR);
  const MbVector3D tangent = kE1 * -std::sin(q) + kE2 * std::cos(q);
  const MbCartPoint3D p = on + kNormal * 0.01 + radial * 0.02;
  const MbCartPoint3D near = PlaneSphere::Great(q + 0.01);
  MbCartPoint uv1(kSphereR * std::cos(q + 0.01), kSphereR * std::sin(q + 0.01));
  MbCartPoint uv2(std::atan2(near.y, near.x), std::asin(near.z / kSphereR));
  MbCartPoint3D e;
  ASSERT_TRUE(c->FineConstruct(p, tangent, uv1, uv2, e));
  EXPECT_NEAR(ToTiltedPlane(e), 0.0, Math3D::lengthEpsilon * 100.0);
  EXPECT_NEAR(ToSphere(e), 0.0, Math3D::lengthEpsilon * 100.0);
  EXPECT_LT(e.DistanceToPoint(on), 0.05);
  EXPECT_LT(OnSurface(*f.plane, uv1).DistanceToPoint(e), Math3D::lengthEpsilon * 100.0);
  EXPECT_LT(OnSurface(*f.sphere, uv2).DistanceToPoint(e), Math3D::lengthEpsilon * 100.0);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const MbCartPoint a = uv1, b = uv2;
  EXPECT_FALSE(c->FineConstruct(MbCartPoint3D(nan, 0.0, 0.0), tangent, uv1, uv2, e));
  EXPECT_FALSE(c->FineConstruct(p, MbVector3D(0.0, nan, 0.0), uv1, uv2, e));
  EXPECT_EQ(uv1.x, a.x);
  EXPECT_EQ(uv1.y, a.y);
  EXPECT_EQ(uv2.x, b.x);
  EXPECT_EQ(uv2.y, b.y);
}

// ---- use counts -------------------------------------------------------------------------------

// Every construction holds each cached curve once: a holder of the space curve keeps it alive
// across ReleaseSpaceCurve, and nothing is left over (the leak-checking build sees the rest).
TEST(IntersectionSpaceCurveCounts, HeldOnceByEveryConstruction) {
  PlaneSphere planeSphere;
  PlaneCylinder planeCylinder;
  EqualCylinders cylinders;
  TwoPlanes planes;
  Held<MbPlane> flat(new MbPlane(MbCartPoint3D(), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0)));
  MbContour contour;
  contour.AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(2.0, 0.0)));
  contour.AddSegment(new MbLineSegment(MbCartPoint(2.0, 0.0), MbCartPoint(2.0, 1.0)));
  Curve* curves[] = {planeSphere.Arc(11, 0.3, 2.8), planeCylinder.Make(), cylinders.Make(true), planes.Make(),
                     new Curve(*flat, contour, *flat, contour, 0, false, false)};
  for (Curve* raw : curves) {
    Held<Curve> c(raw);
    ASSERT_TRUE(c->CreateSpaceCrv());
    MbCurve3D* space = const_cast<MbCurve3D*>(c->GetSpaceCurve());
    EXPECT_EQ(space->GetUseCount(), 1);
    for (const MbSurface* s : {&c->GetCurveOne().GetSurface(), &c->GetCurveTwo().GetSurface()}) {
      const MbCurve2D* image = c->ChooseCurvePlus(*s, true, true);
      if (image != &c->GetCurveOne().GetCurve() && image != &c->GetCurveTwo().GetCurve()) {
        EXPECT_EQ(image->GetUseCount(), 1);
      }
    }
    // A second call keeps what is held, and holds it no more.
    ASSERT_TRUE(c->CreateSpaceCrv());
    EXPECT_EQ(c->GetSpaceCurve(), space);
    EXPECT_EQ(space->GetUseCount(), 1);
    ++space->useCount;
    c->ReleaseSpaceCurve();
    EXPECT_EQ(c->GetSpaceCurve(), nullptr);
    EXPECT_EQ(space->GetUseCount(), 1);
    space->Release();
  }
}

// ---- Nurbs, GetMap and the curve's parameters ----------------------------------------------------

TEST(IntersectionSpaceCurveForms, NurbsAndMapBuildTheSpaceCurve) {
  PlaneCylinder f;
  Held<Curve> c(f.Make());
  ASSERT_EQ(c->GetSpaceCurve(), nullptr);
  MbNurbs3D nurbs;
  ASSERT_TRUE(c->Nurbs(nurbs, false));
  EXPECT_NE(c->GetSpaceCurve(), nullptr);
  c->ReleaseSpaceCurve();
  std::unique_ptr<MbCurve2D> map(c->GetMap(f.plane->GetPlacement(), Math3D::deviateSag, nullptr));
  EXPECT_NE(map, nullptr);
  EXPECT_NE(c->GetSpaceCurve(), nullptr);
}

// The implicit space curve runs over its own range: a piece asked in the curve's parameters ends
// at the curve's points there.
TEST(IntersectionSpaceCurveForms, NurbsPieceInTheCurvesParameters) {
  PlaneSphere f;
  Held<Curve> c(f.Arc(11, 0.3, 2.8));
  MbNurbs3D piece;
  ASSERT_TRUE(c->Nurbs(piece, 2.0, 7.0, 1, false));
  const double tol = ImplicitTolerance(*c->GetSpaceCurve());
  EXPECT_LT(At(piece, piece.GetTMin()).DistanceToPoint(At(*c, 2.0)), tol);
  EXPECT_LT(At(piece, piece.GetTMax()).DistanceToPoint(At(*c, 7.0)), tol);
  MbNurbs3D whole;
  ASSERT_TRUE(c->Nurbs(whole, c->GetTMin(), c->GetTMax(), 1, false));
  EXPECT_LT(At(whole, whole.GetTMax()).DistanceToPoint(PlaneSphere::Great(2.8)), tol);
}

// ---- bounds on degenerate, damaged and huge input ----------------------------------------------

// Splines through the arc's points at parameters 0, 10^8, ..., 10^9 would ask for 10^9 unit
// samples: refused before sampling.
TEST(IntersectionSpaceCurveBounds, HugeRangeIsRefused) {
  PlaneSphere f;
  SArray<MbCartPoint> one, two;
  SArray<double> params;
  for (int k = 0; k < 11; ++k) {
    const double q = 0.3 + 2.5 * k / 10.0;
    const MbCartPoint3D p = PlaneSphere::Great(q);
    one.Add(MbCartPoint(kSphereR * std::cos(q), kSphereR * std::sin(q)));
    two.Add(MbCartPoint(std::atan2(p.y, p.x), std::asin(p.z / kSphereR)));
    params.Add(1e8 * k);
  }
  MbCubicSpline a, b;
  ASSERT_TRUE(a.Init(one, params, false));
  ASSERT_TRUE(b.Init(two, params, false));
  Held<Curve> c(new Curve(*f.plane, a, *f.sphere, b, 1, false, false));
  ASSERT_EQ(c->GetTMax(), 1e9);
  EXPECT_FALSE(c->CreateSpaceCrv());
  EXPECT_EQ(c->GetSpaceCurve(), nullptr);
  MbNurbs3D nurbs;
  EXPECT_FALSE(c->Nurbs(nurbs, false));
}

TEST(IntersectionSpaceCurveBounds, DegenerateAndDamagedCurvesCacheNothing) {
  PlaneSphere f;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SArray<MbCartPoint> good, damaged, still;
  for (int k = 0; k < 6; ++k) {
    good.Add(MbCartPoint(0.3 * k, 0.1 * k));
    damaged.Add(k == 3 ? MbCartPoint(nan, 0.2) : MbCartPoint(0.3 * k, 0.1 * k));
    still.Add(MbCartPoint(0.5, 0.5));
  }
  struct Case {
    const char* name;
    SArray<MbCartPoint>* one;
    SArray<MbCartPoint>* two;
  };
  const Case cases[] = {
      {"not finite", &damaged, &good},
      {"standing on one surface", &still, &good},
      {"standing on both", &still, &still},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Held<Curve> c(new Curve(*f.plane, MbPolyline(*k.one, false), *f.sphere, MbPolyline(*k.two, false), 1,
                            false, false));
    EXPECT_FALSE(c->CreateSpaceCrv());
    EXPECT_EQ(c->GetSpaceCurve(), nullptr);
    EXPECT_EQ(c->ChooseCurvePlus(*f.plane, true, true), &c->GetCurveOne().GetCurve());
  }
  // A range not above Math3D::paramEpsilon.
  MbCubicSpline a, b;
  const SArray<double> params = [] {
    SArray<double> p;
    p.Add(0.0);
    p.Add(0.5 * Math3D::paramEpsilon);
    return p;
  }();
  SArray<MbCartPoint> ends1, ends2;
  ends1.Add(MbCartPoint(0.1, 0.1));
  ends1.Add(MbCartPoint(0.2, 0.1));
  ends2.Add(MbCartPoint(0.3, 0.3));
  ends2.Add(MbCartPoint(0.4, 0.4));
  ASSERT_TRUE(a.Init(ends1, params, false));
  ASSERT_TRUE(b.Init(ends2, params, false));
  Held<Curve> point(new Curve(*f.plane, a, *f.sphere, b, 1, false, false));
  EXPECT_FALSE(point->CreateSpaceCrv());
  EXPECT_EQ(point->GetSpaceCurve(), nullptr);
}

// A 2D curve whose steps are zero or not finite (a damaged or careless one): the walk of the
// non-smooth construction is floored and ends.
namespace {
class StepContour : public MbContour {
public:
  explicit StepContour(double step) : step_(step) {}
  double DeviationStep(double, double) const override { return step_; }
  MbCurve2D* Duplicate() const override {
    StepContour* c = new StepContour(step_);
    c->SegmentsAdd(*this);
    return c;
  }

private:
  double step_;
};
} // namespace

TEST(IntersectionSpaceCurveBounds, NonSmoothWalkIsFloored) {
  Held<MbPlane> flat(new MbPlane(MbCartPoint3D(), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0)));
  for (double step :
       {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(step);
    StepContour contour(step);
    // About a thousand of the floor steps (GetTRegion()) long.
    contour.AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1e-4, 0.0)));
    contour.AddSegment(new MbLineSegment(MbCartPoint(1e-4, 0.0), MbCartPoint(1e-4, 1e-4)));
    Held<Curve> c(new Curve(*flat, contour, *flat, contour, 0, false, false));
    ASSERT_TRUE(c->CreateSpaceCrv());
    const MbCurve3D* space = c->GetSpaceCurve();
    EXPECT_TRUE(std::isfinite(space->GetTMax()));
    EXPECT_LT(At(*space, space->GetTMax()).DistanceToPoint(MbCartPoint3D(1e-4, 1e-4, 0.0)), 1e-12);
  }
}

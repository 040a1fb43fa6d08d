// The projection curve: its least-squares derivative against solved systems, projected points and
// derivatives against closed forms and finite differences, the caches against changes of shape,
// the spline and NURBS forms, the pieces, the surface curve's space side, and the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "testkit/stream_use.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/proj_curve.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 2.0;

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

MbCartPoint At(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

MbVector Der(const MbCurve2D& c, double t) {
  MbVector d;
  c.FirstDer(t, d);
  return d;
}

MbCircle3D* NewCircle(double z = 0.0) {
  return new MbCircle3D(MbCartPoint3D(0, 0, z), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), kRadius);
}

// The plane z = 0 with its own x and y as parameters, and the circle of radius 2 about the origin
// on it; the approximation a circle of radius 1.9 (closed, the same angle parameter). Each curve
// made has parts of its own; the plane is held here too, so the space side leaves it.
struct PlaneCircle {
  Held<MbPlane> plane{new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0))};
  MbProjCurve* Make() const {
    return new MbProjCurve(*NewCircle(), *plane, *new MbCircle(MbCartPoint(0, 0), 1.9));
  }
};

// The circle of radius 2 at height 0.5 on the upright cylinder of radius 2; the approximation the
// line v = 0.45 across the period, over the circle's range.
struct CylinderCircle {
  Held<MbCylinderSurface> cyl{new MbCylinderSurface(MbPlacement3D(), kRadius, 1.0)};
  MbProjCurve* Make() const {
    MbLineSegment* line = new MbLineSegment(MbCartPoint(0, 0.45), MbCartPoint(2 * kPi, 0.45));
    return new MbProjCurve(*NewCircle(0.5), *cyl, *new MbReparamCurve(*line, 0, 2 * kPi));
  }
};

// The least-squares solution of Su du + Sv dv = D by the normal equations, solved by Cramer.
MbVector LeastSquares(const MbVector3D& su, const MbVector3D& sv, const MbVector3D& d) {
  const double a = su * su, b = su * sv, c = sv * sv, e = su * d, f = sv * d;
  const double det = a * c - b * b;
  return MbVector((e * c - b * f) / det, (a * f - b * e) / det);
}

} // namespace

// ---- the derivative formula ----------------------------------------------------------------

TEST(ProjectedDerivative, SolvesTheNormalEquations) {
  struct Case {
    MbVector3D su, sv, d;
  } cases[] = {
      {MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(3, -2, 5)},
      {MbVector3D(2, 0.5, 0), MbVector3D(0.3, 1, 0.2), MbVector3D(1, 1, 1)},
      {MbVector3D(0, 0, 4), MbVector3D(1, 1, 0), MbVector3D(-0.5, 2, 3)},
  };
  for (const Case& k : cases) {
    const MbVector want = LeastSquares(k.su, k.sv, k.d);
    const MbVector got = ProjectedDerivative(k.su, k.sv, k.d, false);
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
  }
  // Orthogonal directions: both forms agree.
  const MbVector3D su(0, 2, 0), sv(0, 0, 3), d(1, 4, -6);
  const MbVector o = ProjectedDerivative(su, sv, d, true), g = ProjectedDerivative(su, sv, d, false);
  EXPECT_NEAR(o.x, 2.0, 1e-15);
  EXPECT_NEAR(o.y, -2.0, 1e-15);
  EXPECT_NEAR(o.x, g.x, 1e-12);
  EXPECT_NEAR(o.y, g.y, 1e-12);
}

TEST(ProjectedDerivative, LimitsAPoleAndGivesZeroForNoMotion) {
  const MbVector3D zero(0, 0, 0), su(1, 0, 0);
  // A vanishing Sv (a pole): +-lengthMax with the numerator's sign, and 0 for 0/0.
  const MbVector up = ProjectedDerivative(su, zero, MbVector3D(1, 0, 0), true);
  EXPECT_EQ(up.x, 1.0);
  EXPECT_EQ(up.y, 0.0);
  const MbVector none = ProjectedDerivative(zero, zero, MbVector3D(0, 0, 0), true);
  EXPECT_EQ(none.x, 0.0);
  EXPECT_EQ(none.y, 0.0);
  const MbVector general = ProjectedDerivative(zero, zero, MbVector3D(0, 0, 0), false);
  EXPECT_EQ(general.x, 0.0);
  EXPECT_EQ(general.y, 0.0);
  const MbVector3D tiny(0, 1e-300, 0);
  const MbVector big = ProjectedDerivative(su, tiny, MbVector3D(0, -1, 0), true);
  EXPECT_EQ(big.y, -Math3D::lengthMax);
  const MbVector bigGeneral = ProjectedDerivative(su, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false);
  EXPECT_EQ(bigGeneral.x, 0.0); // numerator 0 over det 0
  const double nan = std::nan("");
  const MbVector bad = ProjectedDerivative(MbVector3D(nan, 0, 0), su, su, false);
  EXPECT_TRUE(std::isfinite(bad.x) && std::isfinite(bad.y));
}

// ---- evaluation ----------------------------------------------------------------------------

TEST(ProjCurveEvaluation, PointsAreTheSpaceCurvesProjections) {
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  EXPECT_EQ(c->IsA(), 27);
  EXPECT_TRUE(c->IsClosed());
  for (double t : {0.0, 0.3, 1.7, 3.0, 5.9}) {
    const MbCartPoint p = At(*c, t);
    EXPECT_NEAR(p.x, kRadius * std::cos(t), 1e-9);
    EXPECT_NEAR(p.y, kRadius * std::sin(t), 1e-9);
  }
  CylinderCircle g;
  std::unique_ptr<MbProjCurve> d(g.Make());
  for (double t : {0.2, 2.0, 4.0, 6.0}) {
    const MbCartPoint p = At(*d, t);
    EXPECT_NEAR(p.y, 0.5, 1e-9);
    EXPECT_NEAR(p.x, t, 1e-9);
  }
}

TEST(ProjCurveEvaluation, ParametersAreWrappedOrClampedAndGivenBack) {
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  double t = 2 * kPi + 1.0;
  MbCartPoint p;
  c->PointOn(t, p);
  EXPECT_NEAR(t, 1.0, 1e-12);
  t = -1.0;
  MbVector d;
  c->FirstDer(t, d);
  EXPECT_NEAR(t, 2 * kPi - 1.0, 1e-12);
  CylinderCircle g;
  std::unique_ptr<MbProjCurve> open(g.Make());
  t = 9.0;
  open->PointOn(t, p);
  EXPECT_DOUBLE_EQ(t, 2 * kPi);
  t = std::nan("");
  open->PointOn(t, p);
  EXPECT_EQ(t, 0.0);
}

TEST(ProjCurveEvaluation, EvaluatingTwiceProjectsOnce) {
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  At(*c, 1.0);
  const unsigned once = c->GetProjectionCount();
  EXPECT_EQ(once, 1u);
  At(*c, 1.0);
  At(*c, 1.0 + 0.5 * Math3D::constDoubleRegion);
  EXPECT_EQ(c->GetProjectionCount(), once);
  Der(*c, 1.0); // takes the cached point
  EXPECT_EQ(c->GetProjectionCount(), once);
  At(*c, 1.5);
  EXPECT_EQ(c->GetProjectionCount(), once + 1);
}

TEST(ProjCurveEvaluation, DerivativesMatchFiniteDifferences) {
  PlaneCircle f;
  CylinderCircle g;
  std::unique_ptr<MbProjCurve> curves[] = {std::unique_ptr<MbProjCurve>(f.Make()),
                                           std::unique_ptr<MbProjCurve>(g.Make())};
  const double h = 1e-6;
  for (const auto& c : curves) {
    for (double t : {0.4, 1.3, 2.9, 4.4}) {
      const MbCartPoint a = At(*c, t - h), b = At(*c, t + h);
      const MbVector d = Der(*c, t);
      EXPECT_NEAR(d.x, (b.x - a.x) / (2 * h), 1e-6);
      EXPECT_NEAR(d.y, (b.y - a.y) / (2 * h), 1e-6);
    }
  }
  // On the cylinder the parameter runs with the angle: (1, 0).
  const MbVector d = Der(*curves[1], 2.0);
  EXPECT_NEAR(d.x, 1.0, 1e-12);
  EXPECT_NEAR(d.y, 0.0, 1e-12);
}

TEST(ProjCurveEvaluation, ChangesEmptyTheCaches) {
  // The surface is shared (held here too), so the space side moves the circle alone.
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  const MbCartPoint before = At(*c, 1.0);
  Der(*c, 1.0);
  c->SpMove(MbVector3D(1, 0, 0));
  const MbCartPoint moved = At(*c, 1.0);
  EXPECT_NEAR(moved.x, before.x + 1.0, 1e-9);
  EXPECT_NEAR(moved.y, before.y, 1e-9);
  c->SpRotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), kPi);
  const MbCartPoint turned = At(*c, 1.0);
  EXPECT_NEAR(turned.x, -moved.x, 1e-9);
  EXPECT_NEAR(turned.y, -moved.y, 1e-9);
  MbMatrix3D shift;
  shift.Move(MbVector3D(0, 2, 0));
  c->SpTransform(shift);
  EXPECT_NEAR(At(*c, 1.0).y, turned.y + 2.0, 1e-9);
  c->SpScale(2, 2, 2);
  EXPECT_NEAR(At(*c, 1.0).y, 2.0 * (turned.y + 2.0), 1e-9);
  // Inverse runs the curve the other way: the cached point of t is not kept.
  PlaneCircle f2;
  std::unique_ptr<MbProjCurve> k(f2.Make());
  const double t = 1.0;
  const MbCartPoint p0 = At(*k, t);
  const MbVector d0 = Der(*k, t);
  k->Inverse();
  const MbCartPoint p1 = At(*k, t);
  const MbVector d1 = Der(*k, t);
  EXPECT_NEAR(p1.x, kRadius * std::cos(-t), 1e-9);
  EXPECT_NEAR(p1.y, kRadius * std::sin(-t), 1e-9);
  EXPECT_GT(std::fabs(p1.y - p0.y), 1.0);
  EXPECT_NEAR(d1.x, -kRadius * std::sin(t), 1e-9);
  EXPECT_NEAR(d1.y, -kRadius * std::cos(t), 1e-9);
  EXPECT_GT(std::fabs(d1.y - d0.y), 1.0);
  // Refresh makes a new projector and projects again.
  const unsigned n = k->GetProjectionCount();
  k->Refresh();
  At(*k, t);
  EXPECT_EQ(k->GetProjectionCount(), n + 1);
}

// ---- forms and pieces ----------------------------------------------------------------------

TEST(ProjCurveForms, SplineOfAClosedApproximationIsClosedAndOnTheCircle) {
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  const MbCartPoint range(0, 2 * kPi);
  for (const MbCartPoint* r : {static_cast<const MbCartPoint*>(nullptr), &range}) {
    std::unique_ptr<MbCubicSpline> s(c->CreateSpline(1e-4, r));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsClosed());
    EXPECT_EQ(s->paramList.Count(), s->pointList.Count() + 1);
    for (int k = 0; k <= 200; ++k) {
      const double t = 2 * kPi * k / 200.0;
      const MbCartPoint p = At(*s, t);
      EXPECT_NEAR(std::hypot(p.x, p.y), kRadius, 1e-3) << t;
    }
  }
  // A part of the range: open, from the part's start to its end.
  const MbCartPoint part(1.0, 2.5);
  std::unique_ptr<MbCubicSpline> s(c->CreateSpline(1e-4, &part));
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->IsClosed());
  EXPECT_DOUBLE_EQ(s->GetTMin(), 1.0);
  EXPECT_DOUBLE_EQ(s->GetTMax(), 2.5);
  const MbCartPoint e = At(*s, 2.5);
  EXPECT_NEAR(e.x, kRadius * std::cos(2.5), 1e-9);
  // Over a cubic spline approximation, a copy of it refined onto the projected points.
  SArray<MbCartPoint> pts;
  SArray<double> ts;
  for (int k = 0; k <= 8; ++k) {
    const double t = kPi * k / 8.0;
    pts.Add(MbCartPoint(1.8 * std::cos(t), 1.8 * std::sin(t)));
    ts.Add(t);
  }
  MbCubicSpline* approx = new MbCubicSpline();
  ASSERT_TRUE(approx->Init(pts, ts, false));
  MbProjCurve half(*NewCircle(), *f.plane, *approx);
  std::unique_ptr<MbCubicSpline> refined(half.CreateSpline(1e-4, nullptr));
  ASSERT_NE(refined, nullptr);
  EXPECT_GT(refined->pointList.Count(), pts.Count());
}

TEST(ProjCurveForms, NurbsFollowTheProjectedCurve) {
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  MbNurbs whole;
  ASSERT_TRUE(c->Nurbs(whole, true));
  MbNurbs back;
  ASSERT_TRUE(c->Nurbs(back, 1.0, 2.0, -1, true));
  for (int k = 0; k <= 50; ++k) {
    const MbCartPoint p = At(whole, whole.GetTMin() + (whole.GetTMax() - whole.GetTMin()) * k / 50.0);
    EXPECT_NEAR(std::hypot(p.x, p.y), kRadius, 1e-3);
    const MbCartPoint q = At(back, back.GetTMin() + (back.GetTMax() - back.GetTMin()) * k / 50.0);
    EXPECT_NEAR(std::hypot(q.x, q.y), kRadius, 1e-3);
  }
  // The backward piece starts at 1 and runs back across the seam to 2.
  const MbCartPoint s = At(back, back.GetTMin()), e = At(back, back.GetTMax());
  EXPECT_NEAR(s.x, kRadius * std::cos(1.0), 1e-6);
  EXPECT_NEAR(s.y, kRadius * std::sin(1.0), 1e-6);
  EXPECT_NEAR(e.x, kRadius * std::cos(2.0), 1e-6);
  EXPECT_NEAR(e.y, kRadius * std::sin(2.0), 1e-6);
  const MbCartPoint m = At(back, 0.5 * (back.GetTMin() + back.GetTMax()));
  EXPECT_NEAR(m.x, kRadius * std::cos(1.5 + kPi), 1e-3);
}

TEST(ProjCurveForms, TrimmedIsAProjectionCurveOnTheSpacePiece) {
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  std::unique_ptr<MbCurve2D> piece(c->Trimmed(0.5, 2.0, 1));
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->IsA(), mt_ProjCurve);
  const auto& p = static_cast<const MbProjCurve&>(*piece);
  EXPECT_DOUBLE_EQ(p.GetTMin(), p.GetSpaceCurvePtr()->GetTMin());
  EXPECT_DOUBLE_EQ(p.GetTMax(), p.GetSpaceCurvePtr()->GetTMax());
  for (int k = 0; k <= 10; ++k) {
    const double t = p.GetTMin() + (p.GetTMax() - p.GetTMin()) * k / 10.0;
    const MbCartPoint uv = At(p, t);
    MbCartPoint3D s;
    p.GetSpaceCurvePtr()->PointOn(const_cast<double&>(t), s);
    EXPECT_NEAR(uv.x, s.x, 1e-9);
    EXPECT_NEAR(uv.y, s.y, 1e-9);
  }
  MbCurve2D* part = c.get();
  EXPECT_EQ(c->DeletePart(0.5, 1.0, part), 0);
  EXPECT_EQ(part, nullptr);
  part = c.get();
  EXPECT_EQ(c->TrimmPart(0.5, 1.0, part), 0);
  EXPECT_EQ(part, nullptr);
  // Duplicate and IsSame.
  std::unique_ptr<MbCurve2D> copy(c->Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(c->IsSame(*copy));
  EXPECT_TRUE(c->IsSame(*c));
  EXPECT_FALSE(c->IsSame(*piece));
  EXPECT_FALSE(c->IsSame(MbCircle(MbCartPoint(0, 0), 1.9)));
  double len = 0;
  EXPECT_TRUE(c->HasLength(len));
  EXPECT_NEAR(len, 2 * kPi * kRadius, 1e-6);
  MbRect box;
  c->AddYourGabaritTo(box);
  EXPECT_NEAR(box.right, 1.9, 1e-9);
  EXPECT_GT(c->Step(1.0, 0.01), 0.0);
  EXPECT_LE(c->Step(1.0, 10.0), 0.33 + 1e-9);
  EXPECT_GT(c->DeviationStep(1.0, 0.1), 0.0);
}

// ---- the surface curve's space side --------------------------------------------------------

TEST(ProjCurveSurfaceCurve, MakeCurveAndTransformsGoThroughTheSpaceCurve) {
  PlaneCircle f;
  MbProjCurve* proj = f.Make();
  MbSurfaceCurve sc(*f.plane, *proj, true);
  std::unique_ptr<MbCurve3D> made(sc.MakeCurve(false));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->IsA(), proj->GetSpaceCurvePtr()->IsA());
  // Moved through the surface curve, the projection curve's space circle moves too (the plane is
  // shared and stays); compared with a fresh duplicate moved by hand.
  std::unique_ptr<MbCurve3D> fresh(proj->DuplicateSpaceCurve());
  MbMatrix3D m;
  m.Move(MbVector3D(0.5, -0.25, 0));
  sc.Transform(m);
  fresh->Transform(m);
  const MbProjCurve& held = static_cast<const MbProjCurve&>(sc.GetCurve().GetBasisCurve());
  for (double t : {0.0, 1.0, 2.5, 4.0}) {
    MbCartPoint3D a, b;
    double u = t, w = t;
    held.GetSpaceCurvePtr()->PointOn(u, a);
    fresh->PointOn(w, b);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    const MbCartPoint uv = At(held, t);
    EXPECT_NEAR(uv.x, b.x, 1e-9);
    EXPECT_NEAR(uv.y, b.y, 1e-9);
  }
  sc.Move(MbVector3D(0, 1, 0));
  EXPECT_NEAR(At(held, 0.0).y, -0.25 + 1.0, 1e-9);
  double k = 1;
  sc.Scale(1, 1, 1, k);
}

// ---- the record ----------------------------------------------------------------------------

TEST(ProjCurveStream, RoundTripKeepsThePartsAndPoints) {
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  At(*c, 1.0);
  writer w;
  w.writeObjectPointer(c.get());
  ASSERT_TRUE(w.Good());
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  EXPECT_TRUE(r.Good());
  auto* back = dynamic_cast<MbProjCurve*>(got.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetSurfacePtr()->GetUseCount(), 1);
  EXPECT_EQ(back->GetSpaceCurvePtr()->GetUseCount(), 1);
  EXPECT_EQ(back->GetUVCurvePtr()->GetUseCount(), 1);
  EXPECT_EQ(back->GetProjectionCount(), 0u);
  for (double t : {0.0, 1.0, 3.0}) {
    const MbCartPoint a = At(*c, t), b = At(*back, t);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
  }
  EXPECT_TRUE(c->IsSame(*back));
}

TEST(ProjCurveStream, HostileRecordsSetTheBadObjectBit) {
  PlaneCircle f;
  MbLineSegment3D seg(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  std::unique_ptr<MbCircle3D> space(NewCircle());
  MbCircle flat(MbCartPoint(0, 0), 1.9);
  const TapeBase* plane = f.plane.p;
  const TapeBase* circle = space.get();
  const TapeBase* approx = &flat;
  const TapeBase* wrong3d = &seg;
  struct Case {
    const char* what;
    const TapeBase* parts[3];
  } cases[] = {
      {"no surface", {nullptr, circle, approx}},
      {"no space curve", {plane, nullptr, approx}},
      {"no 2D curve", {plane, circle, nullptr}},
      {"a curve where the surface belongs", {circle, circle, approx}},
      {"a surface where the space curve belongs", {plane, plane, approx}},
      {"a 3D curve where the 2D curve belongs", {plane, circle, wrong3d}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    writer w;
    w.BeginRecord("MbProjCurve");
    for (const TapeBase* p : k.parts) {
      if (p != nullptr) const_cast<TapeBase*>(p)->SetFlag(0);
      w.writeObjectPointer(const_cast<TapeBase*>(p));
    }
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* c = dynamic_cast<MbProjCurve*>(got.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    // Answers the approximation (or nothing) and never projects.
    const MbCartPoint p = At(*c, 1.0);
    if (c->GetUVCurvePtr() != nullptr) {
      EXPECT_NEAR(std::hypot(p.x, p.y), 1.9, 1e-12);
    }
    testkit::UseCurve2D(*c);
    EXPECT_EQ(c->GetProjectionCount(), 0u);
    // Its copy lacks the same parts and is the same curve.
    std::unique_ptr<MbCurve2D> copy(c->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsSame(*c));
    EXPECT_TRUE(c->IsSame(*copy));
    EXPECT_EQ(c->CreateSpline(1e-4, nullptr), nullptr);
    EXPECT_EQ(c->DuplicateSpaceCurve(), nullptr);
  }
}

// A record that lacks a part keeps the space curve it named: a later reference to that curve in
// the stream finds the same curve, alive and whole.
TEST(ProjCurveStream, ASpaceCurveOfARefusedRecordStaysForLaterReferences) {
  PlaneCircle f;
  MbLineSegment3D seg(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  std::unique_ptr<MbCircle3D> space(NewCircle());
  MbCircle flat(MbCartPoint(0, 0), 1.9);
  const TapeBase* plane = f.plane.p;
  struct Case {
    const char* what;
    const TapeBase* parts[3];
  } cases[] = {
      {"no surface", {nullptr, space.get(), &flat}},
      {"no 2D curve", {plane, space.get(), nullptr}},
      {"a 3D curve where the 2D curve belongs", {plane, space.get(), &seg}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    writer w;
    w.BeginRecord("MbProjCurve");
    for (const TapeBase* p : k.parts) {
      if (p != nullptr) const_cast<TapeBase*>(p)->SetFlag(1);
      w.writeObjectPointer(const_cast<TapeBase*>(p));
    }
    w.EndRecord();
    w.writeObjectPointer(space.get());
    ASSERT_TRUE(w.Good());
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    ASSERT_NE(dynamic_cast<MbProjCurve*>(got.get()), nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    TapeBase* again = r.readObjectPointer();
    auto* circle = dynamic_cast<MbCircle3D*>(again);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(static_cast<MbProjCurve*>(got.get())->GetSpaceCurvePtr(), circle);
    ++circle->useCount;
    EXPECT_TRUE(circle->IsSame(*space));
    circle->Release();
  }
}

// A surface curve over a projection curve read without its surface copies by holding a copy of
// it that lacks the surface too.
TEST(ProjCurveStream, ASurfaceCurveOverACurveWithoutAPartCopies) {
  PlaneCircle f;
  std::unique_ptr<MbCircle3D> space(NewCircle());
  MbCircle flat(MbCartPoint(0, 0), 1.9);
  writer w;
  w.BeginRecord("MbProjCurve");
  for (const TapeBase* p : {static_cast<const TapeBase*>(nullptr), static_cast<const TapeBase*>(space.get()),
                            static_cast<const TapeBase*>(&flat)}) {
    if (p != nullptr) const_cast<TapeBase*>(p)->SetFlag(0);
    w.writeObjectPointer(const_cast<TapeBase*>(p));
  }
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  TapeBase* got = r.readObjectPointer();
  auto* proj = dynamic_cast<MbProjCurve*>(got);
  ASSERT_NE(proj, nullptr);
  {
    MbSurfaceCurve sc(*f.plane, *proj, true);
    std::unique_ptr<MbCurve3D> copy(static_cast<MbCurve3D*>(sc.Duplicate()));
    ASSERT_NE(copy, nullptr);
    const MbCurve2D& held = static_cast<MbSurfaceCurve&>(*copy).GetCurve();
    EXPECT_NE(&held, proj);
    EXPECT_EQ(held.IsA(), mt_ProjCurve);
    EXPECT_EQ(static_cast<const MbProjCurve&>(held).GetSurfacePtr(), nullptr);
    EXPECT_TRUE(held.IsSame(*proj));
    EXPECT_TRUE(copy->IsSame(sc));
    EXPECT_EQ(proj->GetUseCount(), 1);
  } // the last holder deletes it
}

// A 2D curve that gives no duplicate: a surface curve over a projection curve on it holds that
// projection curve itself when copied.
struct Uncopied : MbCircle {
  using MbCircle::MbCircle;
  MbCurve2D* Duplicate() const override { return nullptr; }
};

TEST(ProjCurveStream, ASurfaceCurveOverACurveWithoutADuplicateHoldsIt) {
  PlaneCircle f;
  MbProjCurve* proj = new MbProjCurve(*NewCircle(), *f.plane, *new Uncopied(MbCartPoint(0, 0), 1.9));
  EXPECT_EQ(proj->Duplicate(), nullptr);
  MbSurfaceCurve sc(*f.plane, *proj, true);
  std::unique_ptr<MbCurve3D> copy(static_cast<MbCurve3D*>(sc.Duplicate()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(&static_cast<MbSurfaceCurve&>(*copy).GetCurve(), proj);
  EXPECT_EQ(proj->GetUseCount(), 2);
}

TEST(ProjCurveStream, EveryTruncationIsSurvived) {
  PlaneCircle f;
  std::unique_ptr<MbProjCurve> c(f.Make());
  writer w;
  w.writeObjectPointer(c.get());
  const std::vector<uint8_t> bytes = w.Bytes();
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    reader r(bytes.data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    EXPECT_FALSE(r.Good());
    if (auto* k = dynamic_cast<MbProjCurve*>(got.get())) testkit::UseCurve2DLightly(*k);
  }
}

// ---- curves that lack a part ---------------------------------------------------------------

namespace {

// The parts a damaged record names (the others are null).
struct Form {
  const char* what;
  bool surface, space, uv;
};

const Form kIncomplete[] = {
    {"no surface", false, true, true},
    {"no space curve", true, false, true},
    {"no 2D curve", true, true, false},
    {"none", false, false, false},
};

const Form kWhole = {"whole", true, true, true};

// A projection curve as a reader made it (the caller's, count 0) and the reader's error word.
struct Read {
  std::unique_ptr<MbProjCurve> curve;
  uint32_t error = 0;
};

Read ReadBytes(const std::vector<uint8_t>& bytes) {
  reader r(bytes.data(), bytes.size());
  TapeBase* got = r.readObjectPointer();
  Read result;
  result.curve.reset(dynamic_cast<MbProjCurve*>(got));
  if (!result.curve) delete got;
  result.error = r.ErrorWord();
  return result;
}

std::vector<uint8_t> Write(const MbProjCurve& c) {
  writer w;
  w.writeObjectPointer(const_cast<MbProjCurve*>(&c));
  EXPECT_TRUE(w.Good());
  return w.Bytes();
}

// The record of a curve on the plane naming the parts of the form: the circle of radius 2 at
// height z, the approximation a circle of radius r about the origin.
Read ReadForm(const PlaneCircle& f, const Form& form, double z = 0.0, double r = 1.9) {
  std::unique_ptr<MbCircle3D> space(NewCircle(z));
  MbCircle flat(MbCartPoint(0, 0), r);
  const TapeBase* parts[3] = {form.surface ? f.plane.p : nullptr, form.space ? space.get() : nullptr,
                              form.uv ? &flat : nullptr};
  writer w;
  w.BeginRecord("MbProjCurve");
  for (const TapeBase* p : parts) {
    if (p != nullptr) const_cast<TapeBase*>(p)->SetFlag(0);
    w.writeObjectPointer(const_cast<TapeBase*>(p));
  }
  w.EndRecord();
  return ReadBytes(w.Bytes());
}

// Whether the curve holds exactly the parts of the form.
void ExpectParts(const MbProjCurve& c, const Form& form) {
  EXPECT_EQ(c.GetSurfacePtr() != nullptr, form.surface);
  EXPECT_EQ(c.GetSpaceCurvePtr() != nullptr, form.space);
  EXPECT_EQ(c.GetUVCurvePtr() != nullptr, form.uv);
}

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

TEST(ProjCurveWithoutAPart, WritesWhatItHasAndReadsBackAsItself) {
  PlaneCircle f;
  for (const Form& form : kIncomplete) {
    SCOPED_TRACE(form.what);
    Read first = ReadForm(f, form);
    ASSERT_NE(first.curve, nullptr);
    EXPECT_EQ(first.error & ~tapeNoFailureMask, uint32_t(tapeBadObject));
    ExpectParts(*first.curve, form);
    const std::vector<uint8_t> bytes = Write(*first.curve);
    Read back = ReadBytes(bytes);
    ASSERT_NE(back.curve, nullptr);
    // The same damage reported again, nothing more, and the same curve lacking the same parts.
    EXPECT_EQ(back.error & ~tapeNoFailureMask, uint32_t(tapeBadObject));
    ExpectParts(*back.curve, form);
    EXPECT_TRUE(back.curve->IsSame(*first.curve));
    EXPECT_TRUE(first.curve->IsSame(*back.curve));
    EXPECT_EQ(Write(*back.curve), bytes);
    // It answers its approximation (or the origin) and never projects.
    for (double t : {0.0, 1.0, 2.5}) {
      const MbCartPoint a = At(*first.curve, t), b = At(*back.curve, t);
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
    }
    EXPECT_EQ(back.curve->GetProjectionCount(), 0u);
    EXPECT_EQ(back.curve->DuplicateSpaceCurve(), nullptr);
  }
}

TEST(ProjCurveWithoutAPart, CopiesLackTheSamePartsAndAreTheSame) {
  PlaneCircle f;
  for (const Form& form : kIncomplete) {
    SCOPED_TRACE(form.what);
    Read first = ReadForm(f, form);
    ASSERT_NE(first.curve, nullptr);
    const MbProjCurve& c = *first.curve;
    std::unique_ptr<MbCurve2D> made(c.Duplicate());
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->IsA(), mt_ProjCurve);
    const MbProjCurve& copy = static_cast<const MbProjCurve&>(*made);
    ExpectParts(copy, form);
    // The same surface; copies of the curves.
    EXPECT_EQ(copy.GetSurfacePtr(), c.GetSurfacePtr());
    if (form.space) {
      EXPECT_NE(copy.GetSpaceCurvePtr(), c.GetSpaceCurvePtr());
      EXPECT_TRUE(copy.GetSpaceCurvePtr()->IsSame(*c.GetSpaceCurvePtr()));
    }
    if (form.uv) {
      EXPECT_NE(copy.GetUVCurvePtr(), c.GetUVCurvePtr());
      EXPECT_TRUE(copy.GetUVCurvePtr()->IsSame(*c.GetUVCurvePtr()));
    }
    EXPECT_TRUE(copy.IsSame(c));
    EXPECT_TRUE(c.IsSame(copy));
    std::unique_ptr<MbCurve2D> again(copy.Duplicate());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsSame(c));
    // The copy's record reads back as the same curve, with the same damage.
    Read back = ReadBytes(Write(copy));
    ASSERT_NE(back.curve, nullptr);
    EXPECT_EQ(back.error & ~tapeNoFailureMask, uint32_t(tapeBadObject));
    EXPECT_TRUE(back.curve->IsSame(c));
  }
}

TEST(ProjCurveWithoutAPart, IsTheSameOnlyAsACurveLackingTheSamePartsWithTheSameOthers) {
  PlaneCircle f;
  std::vector<Form> forms(std::begin(kIncomplete), std::end(kIncomplete));
  forms.push_back(kWhole);
  for (const Form& a : forms)
    for (const Form& b : forms) {
      SCOPED_TRACE(std::string(a.what) + " against " + b.what);
      // Each read on its own: other objects with the same parts.
      Read x = ReadForm(f, a), y = ReadForm(f, b);
      ASSERT_NE(x.curve, nullptr);
      ASSERT_NE(y.curve, nullptr);
      EXPECT_EQ(x.curve->IsSame(*y.curve), &a == &b);
    }
  // Lacking the same parts, but another space curve or approximation.
  for (const Form& form : kIncomplete) {
    SCOPED_TRACE(form.what);
    Read x = ReadForm(f, form);
    Read raised = ReadForm(f, form, 0.5, 1.9), narrower = ReadForm(f, form, 0.0, 1.7);
    EXPECT_EQ(x.curve->IsSame(*raised.curve), !form.space);
    EXPECT_EQ(x.curve->IsSame(*narrower.curve), !form.uv);
  }
  // Lacking the same parts, on another surface.
  Read x = ReadForm(f, kIncomplete[1]);
  CylinderCircle g;
  std::unique_ptr<MbProjCurve> whole(g.Make());
  writer w;
  w.BeginRecord("MbProjCurve");
  w.writeObjectPointer(g.cyl.p);
  w.writeObjectPointer(nullptr);
  w.writeObjectPointer(const_cast<MbCurve2D*>(x.curve->GetUVCurvePtr()));
  w.EndRecord();
  Read onCylinder = ReadBytes(w.Bytes());
  ASSERT_NE(onCylinder.curve, nullptr);
  EXPECT_FALSE(x.curve->IsSame(*onCylinder.curve));
  EXPECT_FALSE(onCylinder.curve->IsSame(*whole));
}

TEST(ProjCurveWithoutAPart, TheSpaceSideActsOnThePartsItHas) {
  PlaneCircle f;
  const MbVector3D v(0.5, -0.25, 1.0);
  for (const Form& form : kIncomplete) {
    SCOPED_TRACE(form.what);
    Read first = ReadForm(f, form);
    ASSERT_NE(first.curve, nullptr);
    MbProjCurve& c = *first.curve;
    // Each part is held by this curve alone, so each moves.
    c.SpMove(v);
    if (const MbCurve3D* space = c.GetSpaceCurvePtr()) {
      MbCartPoint3D p;
      double t = 0.0;
      space->PointOn(t, p);
      EXPECT_NEAR(p.x, kRadius + v.x, 1e-12);
      EXPECT_NEAR(p.y, v.y, 1e-12);
      EXPECT_NEAR(p.z, v.z, 1e-12);
    }
    if (const MbSurface* s = c.GetSurfacePtr()) {
      MbCartPoint3D p;
      double u = 0.0, w = 0.0;
      s->PointOn(u, w, p);
      EXPECT_NEAR(p.x, v.x, 1e-12);
      EXPECT_NEAR(p.z, v.z, 1e-12);
    }
    MbMatrix3D m;
    m.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.5);
    c.SpTransform(m);
    c.SpRotate(MbAxis3D(MbCartPoint3D(1, 0, 0), MbVector3D(1, 1, 0)), 0.25);
    c.SpScale(2, 2, 2);
    c.Inverse();
    c.SetExact(true);
    testkit::UseCurve2D(c);
    EXPECT_EQ(c.GetProjectionCount(), 0u);
    ExpectParts(c, form);
    // Still the same as its copy and its read-back.
    std::unique_ptr<MbCurve2D> copy(c.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsSame(c));
    Read back = ReadBytes(Write(c));
    ASSERT_NE(back.curve, nullptr);
    EXPECT_TRUE(back.curve->IsSame(c));
  }
}

// A surface curve and an intersection curve over a curve that lacks a part evaluate, walk, copy,
// move and write as over any 2D curve; neither takes the space curve such a curve keeps.
TEST(ProjCurveWithoutAPart, CurvesOverItSurviveEveryUse) {
  PlaneCircle f;
  for (const Form& form : kIncomplete) {
    SCOPED_TRACE(form.what);
    Read first = ReadForm(f, form);
    ASSERT_NE(first.curve, nullptr);
    MbProjCurve* proj = first.curve.release();
    Held<MbSurfaceCurve> sc(new MbSurfaceCurve(*f.plane, *proj, true));
    for (double t : {0.0, 0.5, 3.0, -1.0}) {
      MbCartPoint3D p;
      MbVector3D d;
      double u = t;
      sc->PointOn(u, p);
      EXPECT_TRUE(Finite(p));
      u = t;
      sc->FirstDer(u, d);
    }
    MbPolygon3D poly;
    sc->CalculatePolygon(0.05, poly);
    EXPECT_GE(poly.Count(), 1u);
    std::unique_ptr<MbCurve3D> made(sc->MakeCurve(false));
    if (made && proj->GetSpaceCurvePtr() != nullptr) {
      EXPECT_NE(made.get(), proj->GetSpaceCurvePtr());
    }
    std::unique_ptr<MbCurve3D> copy(static_cast<MbCurve3D*>(sc->Duplicate()));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsSame(*sc));
    // The surface curve's record reads back as the same curve, with the same damage.
    {
      sc->SetFlag(0);
      writer w;
      w.writeObjectPointer(sc.p);
      ASSERT_TRUE(w.Good());
      reader r(w.Bytes().data(), w.Bytes().size());
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      auto* back = dynamic_cast<MbSurfaceCurve*>(got.get());
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, uint32_t(tapeBadObject));
      EXPECT_TRUE(back->IsSame(*sc));
      EXPECT_TRUE(sc->IsSame(*back));
    }
    MbMatrix3D m;
    m.Move(MbVector3D(0.5, -0.25, 0));
    sc->Transform(m);
    sc->Move(MbVector3D(0, 1, 0));
    sc->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.5);
    double k = 1.0;
    sc->Scale(2, 2, 2, k);
    MbCartPoint3D p;
    double t = 0.5;
    sc->PointOn(t, p);
    EXPECT_TRUE(Finite(p));

    // An intersection curve over it and a segment of the plane: its projection shortcut finds no
    // space curve in it.
    MbLineSegment across(MbCartPoint(0, 0), MbCartPoint(1, 1));
    MbSurfaceIntersectionCurve ic(*f.plane, *proj, *f.plane, across, 0, true, false);
    ic.Transform(m);
    ic.Move(MbVector3D(0, 0, 1));
    ic.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), 0.25);
    ic.Scale(1, 1, 1, k);
    EXPECT_EQ(ic.GetSpaceCurve(), nullptr);
    MbPolygon3D icPoly;
    ic.CalculatePolygon(0.05, icPoly);
    std::unique_ptr<MbCurve3D> icCopy(static_cast<MbCurve3D*>(ic.Duplicate()));
    ASSERT_NE(icCopy, nullptr);
    EXPECT_TRUE(icCopy->IsSame(ic));
  }
}

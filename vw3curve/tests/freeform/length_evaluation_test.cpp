// The kept length estimate of the walked point curves: after every kind of change it equals a
// fresh walk of the curve and the walk of a fresh copy, bit for bit, and so do the projections
// that use it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3curve/freeform/hermit3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"

namespace {

SArray<MbCartPoint3D> Wave(int n, double lift = 0.0) {
  SArray<MbCartPoint3D> a(0, 2);
  for (int i = 0; i < n; ++i) a.Add(MbCartPoint3D(i, 2.0 * std::sin(0.9 * i) + lift, 0.3 * i * i / 8.0));
  return a;
}

SArray<double> Series(int n, double start, double step) {
  SArray<double> v(0, 2);
  for (int i = 0; i < n; ++i) v.Add(start + step * i + 0.25 * (i % 3));
  return v;
}

MbCubicSpline4D* Weighted(int n) {
  return new MbCubicSpline4D(Wave(n), Series(n, 0, 1), Series(n, 1, 0.1), false);
}

template <class T>
T& As(MbPolyCurve3D& c) {
  return static_cast<T&>(c);
}

using Make = std::function<MbPolyCurve3D*()>;
using Change = std::function<void(MbPolyCurve3D&)>;

const std::vector<std::pair<std::string, Make>>& Kinds() {
  static const std::vector<std::pair<std::string, Make>> kinds = {
      {"Bezier3D", [] { return new MbBezier3D(Wave(8), false, 0); }},
      {"Hermit3D", [] { return new MbHermit3D(Wave(8), false, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)); }},
      {"CubicSpline3D", [] { return new MbCubicSpline3D(Wave(8), false); }},
      {"CubicSpline4D", [] { return Weighted(8); }},
  };
  return kinds;
}

// The changes every point curve has.
const std::vector<std::pair<std::string, Change>>& CommonChanges() {
  static const std::vector<std::pair<std::string, Change>> changes = {
      {"Transform",
       [](MbPolyCurve3D& c) {
         MbMatrix3D m;
         m.Rotate(MbAxis3D(MbCartPoint3D(1, 0, 0), MbVector3D(0, 0.6, 0.8)), 0.7);
         m.el[0][0] *= 1.5;
         c.Transform(m);
       }},
      {"Move", [](MbPolyCurve3D& c) { c.Move(MbVector3D(0.1, -0.3, 1e-3)); }},
      {"Rotate",
       [](MbPolyCurve3D& c) { c.Rotate(MbAxis3D(MbCartPoint3D(0, 1, 0), MbVector3D(1, 1, 0)), 0.3); }},
      {"Scale",
       [](MbPolyCurve3D& c) {
         double k = 0.0;
         c.Scale(1.0, 2.0, 0.5, k);
       }},
      {"Inverse", [](MbPolyCurve3D& c) { c.Inverse(); }},
      {"SetClosed", [](MbPolyCurve3D& c) { c.SetClosed(true); }},
      {"AddPoint", [](MbPolyCurve3D& c) { c.AddPoint(MbCartPoint3D(9, 1, 3)); }},
      {"InsertPoint", [](MbPolyCurve3D& c) { c.InsertPoint(2, MbCartPoint3D(1.5, 3, 0)); }},
      {"RemovePoint", [](MbPolyCurve3D& c) { c.RemovePoint(3); }},
      {"ChangePoint", [](MbPolyCurve3D& c) { c.ChangePoint(4, MbCartPoint3D(4, -2, 1)); }},
      {"Rebuild", [](MbPolyCurve3D& c) { c.Rebuild(); }},
      {"Refresh", [](MbPolyCurve3D& c) { c.Refresh(); }},
      {"SetEqual",
       [](MbPolyCurve3D& c) {
         std::unique_ptr<MbCurve3D> other(c.Duplicate());
         other->Move(MbVector3D(0, 0, 2));
         double k = 0.0;
         other->Scale(1.0, 1.0, 3.0, k);
         c.SetEqual(*other);
       }},
  };
  return changes;
}

// The changes of one class, applied to a curve of it.
std::vector<std::pair<std::string, Change>> OwnChanges(const std::string& kind) {
  std::vector<std::pair<std::string, Change>> v;
  if (kind == "Bezier3D") {
    v.push_back({"SetFormA", [](MbPolyCurve3D& c) { As<MbBezier3D>(c).SetFormA(1); }});
    v.push_back(
        {"ChangePole", [](MbPolyCurve3D& c) { As<MbBezier3D>(c).ChangePole(2, MbCartPoint3D(2, 5, 1)); }});
    v.push_back({"SetDerives", [](MbPolyCurve3D& c) {
                   As<MbBezier3D>(c).pointList[7] = MbCartPoint3D(2.5, 1, 0);
                   As<MbBezier3D>(c).SetDerives(2);
                 }});
    v.push_back({"InitCtrlPoints", [](MbPolyCurve3D& c) { As<MbBezier3D>(c).InitCtrlPoints(Wave(7, 1.0)); }});
    v.push_back({"InitPoints", [](MbPolyCurve3D& c) { As<MbBezier3D>(c).Init(Wave(6, 0.5), false); }});
  } else if (kind == "Hermit3D") {
    v.push_back({"InsertAtParameter", [](MbPolyCurve3D& c) {
                   MbCartPoint3D p(2.5, 4, 0);
                   As<MbHermit3D>(c).InsertPoint(2.5, p);
                 }});
    v.push_back({"InitParams", [](MbPolyCurve3D& c) {
                   As<MbHermit3D>(c).Init(Wave(6, 1.0), Series(6, 0, 1.5), false, MbVector3D(0, 1, 0),
                                          MbVector3D(1, 0, 0));
                 }});
  } else {
    v.push_back({"SetLimitParam", [](MbPolyCurve3D& c) { As<MbCubicSpline3D>(c).SetLimitParam(1.0, 4.0); }});
    v.push_back({"InsertAtParameter", [](MbPolyCurve3D& c) {
                   As<MbCubicSpline3D>(c).InsertPoint(2.5, MbCartPoint3D(2.5, 4, 0));
                 }});
    v.push_back({"CreateEnds", [](MbPolyCurve3D& c) {
                   MbVector3D s0(1, 0, 0), sn(0, 1, 0);
                   As<MbCubicSpline3D>(c).Create(s0, sn, false);
                 }});
    v.push_back({"ConvertToClosed", [](MbPolyCurve3D& c) {
                   c.AddPoint(c.pointList[0]);
                   As<MbCubicSpline3D>(c).ConvertToClosed();
                 }});
    if (kind == "CubicSpline4D") {
      v.push_back({"InitWeighted", [](MbPolyCurve3D& c) {
                     As<MbCubicSpline4D>(c).Init(Wave(6, 1.0), Series(6, 0, 2), Series(6, 2, 0.5), false);
                   }});
      v.push_back({"CreateWeight", [](MbPolyCurve3D& c) {
                     As<MbCubicSpline4D>(c).pointList[2] = MbCartPoint3D(2, 3, 3);
                     As<MbCubicSpline4D>(c).CreateWeight();
                   }});
    } else {
      v.push_back({"InitParams", [](MbPolyCurve3D& c) {
                     As<MbCubicSpline3D>(c).Init(Wave(6, 1.0), Series(6, 0, 2), false);
                   }});
      v.push_back({"InitC", [](MbPolyCurve3D& c) {
                     MbCubicSpline3D other(Wave(5, 2.0), true);
                     As<MbCubicSpline3D>(c).InitC(other);
                   }});
    }
  }
  return v;
}

// The stream record of another curve of the same kind read into the curve.
void ReadOver(MbPolyCurve3D& c) {
  std::unique_ptr<MbCurve3D> other(c.Duplicate());
  other->Move(MbVector3D(0.5, 0.5, 0.5));
  other->Inverse();
  writer w;
  w.writeObjectPointer(other.get());
  std::vector<uint8_t> bytes = w.Bytes();
  reader r(bytes.data(), bytes.size());
  std::unique_ptr<TapeBase> back(r.readObjectPointer());
  ASSERT_NE(back, nullptr);
  c.SetEqual(static_cast<const MbCurve3D&>(*back));
}

// The kept estimate is a fresh walk of the curve and the walk of a fresh copy, and the nearest
// points are those of the copy.
void ExpectFresh(const MbPolyCurve3D& c, const std::string& what) {
  SCOPED_TRACE(what);
  const double kept = c.GetLengthEvaluation();
  EXPECT_EQ(kept, c.MbCurve3D::GetLengthEvaluation());
  std::unique_ptr<MbCurve3D> copy(c.Duplicate());
  EXPECT_EQ(kept, copy->GetLengthEvaluation());
  EXPECT_EQ(c.GetTRegion(), copy->GetTRegion());
  const double a = c.GetTMin(), b = c.GetTMax();
  for (int i = 0; i < 5; ++i) {
    MbCartPoint3D p;
    double t = a + (b - a) * (i + 0.3) / 5.0;
    c.PointOn(t, p);
    p.Move(MbVector3D(0.2, -0.3, 0.25));
    double t1 = 0.0, t2 = 0.0;
    EXPECT_EQ(c.NearPointProjection(p, t1, false), copy->NearPointProjection(p, t2, false));
    EXPECT_EQ(t1, t2);
  }
}

TEST(LengthEvaluation, KeptEstimateEqualsFreshWalkAfterEveryChange) {
  for (const auto& [kind, make] : Kinds()) {
    std::vector<std::pair<std::string, Change>> changes = CommonChanges();
    for (auto& own : OwnChanges(kind)) changes.push_back(own);
    changes.push_back({"Read", ReadOver});
    for (const auto& [name, change] : changes) {
      std::unique_ptr<MbPolyCurve3D> c(make());
      const double before = c->GetLengthEvaluation(); // kept from here
      EXPECT_GT(before, 0.0);
      change(*c);
      ExpectFresh(*c, kind + " " + name);
      // a second change after the estimate was taken again
      change(*c);
      ExpectFresh(*c, kind + " " + name + " twice");
    }
  }
}

TEST(LengthEvaluation, ShapeChangesChangeTheEstimate) {
  for (const auto& [kind, make] : Kinds()) {
    std::unique_ptr<MbPolyCurve3D> c(make());
    const double before = c->GetLengthEvaluation();
    double k = 0.0;
    c->Scale(2.0, 2.0, 2.0, k);
    EXPECT_NE(c->GetLengthEvaluation(), before) << kind;
    EXPECT_NEAR(c->GetLengthEvaluation(), 2.0 * before, 2.0 * before * Math3D::paramAccuracy) << kind;
  }
}

// Restores the walk angle however the test ends.
struct SagGuard {
  double sag = Math3D::deviateSag;
  double eps = Math3D::paramEpsilon;
  ~SagGuard() {
    Math3D::SetDeviateSag(sag);
    Math3D::SetParamEpsilon(eps);
  }
};

TEST(LengthEvaluation, TakenAgainUnderOtherSettings) {
  SagGuard guard;
  for (const auto& [kind, make] : Kinds()) {
    std::unique_ptr<MbPolyCurve3D> c(make());
    const double coarse = c->GetLengthEvaluation();
    Math3D::SetDeviateSag(guard.sag / 3.0);
    ExpectFresh(*c, kind + " finer walk");
    EXPECT_NE(c->GetLengthEvaluation(), coarse) << kind;
    Math3D::SetParamEpsilon(guard.eps * 10.0);
    ExpectFresh(*c, kind + " coarser parameter tolerance");
    Math3D::SetDeviateSag(guard.sag);
    Math3D::SetParamEpsilon(guard.eps);
    EXPECT_EQ(c->GetLengthEvaluation(), coarse) << kind;
  }
}

// The NURBS curve keeps its walk, its samples and its ratio: under other settings each is that of
// a curve built afresh.
TEST(LengthEvaluation, NurbsKeptValuesFollowTheSettings) {
  SagGuard guard;
  const double zero = Math3D::lengthEpsilon;
  struct ZeroGuard {
    double v;
    ~ZeroGuard() { Math3D::lengthEpsilon = v; }
  } zeroGuard{zero};
  MbNurbs3D c(4, Wave(8), false);
  auto use = [](const MbNurbs3D& n) {
    for (int i = 0; i < 12; ++i) {
      double t = 0.0;
      n.NearPointProjection(MbCartPoint3D(0.6 * i, 1.0 - 0.2 * i, 0.3), t, false);
    }
    n.GetTRegion();
  };
  use(c);
  const std::vector<std::function<void()>> settings = {
      [&guard] { Math3D::SetDeviateSag(guard.sag / 3.0); },
      [&guard] { Math3D::SetParamEpsilon(guard.eps * 10.0); },
      [zero] { Math3D::lengthEpsilon = zero * 1e6; },
  };
  for (size_t k = 0; k < settings.size(); ++k) {
    settings[k]();
    SCOPED_TRACE(k);
    MbNurbs3D fresh(4, Wave(8), false);
    EXPECT_EQ(c.GetParamToUnit(), fresh.GetParamToUnit());
    EXPECT_EQ(c.GetParamToUnit(), c.MbCurve3D::GetParamToUnit());
    for (int i = 0; i < 12; ++i) {
      const MbCartPoint3D p(0.6 * i, 1.0 - 0.2 * i, 0.3);
      double t1 = 0.0, t2 = 0.0;
      EXPECT_EQ(c.NearPointProjection(p, t1, false), fresh.NearPointProjection(p, t2, false));
      EXPECT_EQ(t1, t2) << i;
    }
    for (double t = c.GetTMin(), h = 0.0; t < c.GetTMax(); t += h) {
      h = c.DeviationStep(t, Math3D::deviateSag);
      ASSERT_EQ(h, fresh.DeviationStep(t, Math3D::deviateSag)) << t;
      ASSERT_GT(h, 0.0);
    }
    use(c);
  }
}

TEST(LengthEvaluation, CopiesAndReadCurvesStartWithoutIt) {
  for (const auto& [kind, make] : Kinds()) {
    std::unique_ptr<MbPolyCurve3D> c(make());
    c->GetLengthEvaluation();
    std::unique_ptr<MbCurve3D> copy(c->Duplicate());
    c->Move(MbVector3D(1, 1, 1)); // the original's change does not reach the copy's estimate
    EXPECT_EQ(copy->GetLengthEvaluation(), copy->MbCurve3D::GetLengthEvaluation()) << kind;
    // the record is unchanged by the estimate: a curve written before and after taking it
    std::unique_ptr<MbPolyCurve3D> fresh(make());
    writer w1, w2;
    w1.writeObjectPointer(fresh.get());
    fresh->GetLengthEvaluation();
    w2.writeObjectPointer(fresh.get());
    EXPECT_EQ(w1.Bytes(), w2.Bytes()) << kind;
  }
}

// The point curves of Kinds() and the splines whose smoothed second derivative strays furthest
// from the derivative of the first: uneven parameters, and a closed weighted spline.
std::vector<std::pair<std::string, Make>> ProjectedKinds() {
  std::vector<std::pair<std::string, Make>> kinds = Kinds();
  kinds.push_back(
      {"CubicSpline3D uneven", [] { return new MbCubicSpline3D(Wave(8), Series(8, 0, 1), false); }});
  kinds.push_back({"CubicSpline4D closed",
                   [] { return new MbCubicSpline4D(Wave(8), Series(9, 0, 1), Series(8, 1, 0.1), true); }});
  return kinds;
}

// A seeded random point within 0.6 in each coordinate of a random point of the curve.
MbCartPoint3D ScatteredPoint(std::mt19937& rng, const MbCurve3D& c) {
  std::uniform_real_distribution<double> off(-0.6, 0.6), along(0.0, 1.0);
  double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * along(rng);
  MbCartPoint3D p;
  c.PointOn(t, p);
  const double dx = off(rng), dy = off(rng), dz = off(rng);
  p.Move(MbVector3D(dx, dy, dz));
  return p;
}

// Nearest points of seeded random points about each curve against dense sampling. Where the
// nearest point is a foot inside the range the search finds it and says so, also where Newton's
// step on the smoothed second derivative of a cubic spline climbs away from it; where it is an
// end without a foot, the answer is that end, reported as no foot.
TEST(LengthEvaluation, NearestPointAgreesWithDenseSampling) {
  std::mt19937 rng(36);
  for (const auto& [kind, make] : ProjectedKinds()) {
    std::unique_ptr<MbPolyCurve3D> c(make());
    const double a = c->GetTMin(), b = c->GetTMax();
    int feet = 0;
    for (int i = 0; i < 200; ++i) {
      const MbCartPoint3D p = ScatteredPoint(rng, *c);
      bool ok = false;
      const double d = curve3d_test::ProjectedDistance(*c, p, ok);
      double at = a;
      const double truth = curve3d_test::BruteDistance(*c, p, 8000, &at);
      EXPECT_NEAR(d, truth, Math3D::metricRegion) << kind << " point " << i;
      // An end of an open curve is no foot; the seam of a closed one is.
      const bool inside = c->IsClosed() || (at - a > Math3D::paramRegion && b - at > Math3D::paramRegion);
      EXPECT_EQ(ok, inside) << kind << " point " << i << " nearest at " << at;
      feet += inside ? 1 : 0;
    }
    EXPECT_GE(feet, 150) << kind;
  }
}

// The feet of p on the curve by dense sampling: the intervals of n equal steps over the range
// where the slope of the distance, (P − p)·P', changes sign.
std::vector<std::pair<double, double>> DenseFeet(const MbCurve3D& c, const MbCartPoint3D& p, int n) {
  std::vector<std::pair<double, double>> feet;
  const double a = c.GetTMin(), b = c.GetTMax();
  double before = a, gBefore = 0.0;
  for (int k = 0; k <= n; ++k) {
    const double u = k == n ? b : a + (b - a) * k / n;
    MbCartPoint3D q;
    MbVector3D d;
    c._PointOn(u, q);
    c._FirstDer(u, d);
    const double g = (q - p) * d;
    if (k > 0 && g * gBefore < 0.0) feet.push_back({before, u});
    before = u;
    gBefore = g;
  }
  return feet;
}

// Every foot of seeded random points found by dense sampling is among the projections, where it
// lies at least half a knot interval from the next foot (two feet within one probe of the walk
// show no change of the slope's sign). On the cubic splines Newton's step fails at many of them.
TEST(LengthEvaluation, EveryLoneFootIsProjected) {
  const double kLoneGap = 0.5;
  std::mt19937 rng(115);
  for (const auto& [kind, make] : ProjectedKinds()) {
    std::unique_ptr<MbPolyCurve3D> c(make());
    int lone = 0;
    for (int i = 0; i < 100; ++i) {
      const MbCartPoint3D p = ScatteredPoint(rng, *c);
      const std::vector<std::pair<double, double>> feet = DenseFeet(*c, p, 20000);
      SArray<double> params(0, 8);
      c->PointProjection(p, params, false);
      for (size_t k = 0; k < feet.size(); ++k) {
        if ((k > 0 && feet[k].first - feet[k - 1].second < kLoneGap) ||
            (k + 1 < feet.size() && feet[k + 1].first - feet[k].second < kLoneGap))
          continue;
        ++lone;
        bool found = false;
        for (double u : params)
          found =
              found || (u > feet[k].first - Math3D::paramRegion && u < feet[k].second + Math3D::paramRegion);
        EXPECT_TRUE(found) << kind << " point " << i << " foot in [" << feet[k].first << ", "
                           << feet[k].second << "]";
      }
    }
    EXPECT_GE(lone, 100) << kind;
  }
}

} // namespace

namespace {

// The derivatives the spline's steps measure, located once, against the three evaluations that
// each locate the segment themselves.
struct SplineView : MbCubicSpline3D {
  using MbCubicSpline3D::LineDerivatives;
  using MbCubicSpline3D::MbCubicSpline3D;
};

bool Same(const MbVector3D& a, const MbVector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(SplineSteps, DerivativesLocatedOnceAreTheSeparateOnes) {
  const SplineView open(Wave(8), false), closed(Wave(8), true), params(Wave(6), Series(6, 0, 1.5), false);
  const SplineView empty;
  for (const SplineView* c : {&open, &closed, &params, &empty}) {
    const double a = c->GetTMin(), b = c->GetTMax(), r = b - a;
    std::vector<double> ts = {a - 0.5 * r - 1.0, a, b, b + 0.7 * r + 1.0};
    for (const double knot : c->paramList) {
      ts.push_back(knot);
      ts.push_back(std::nextafter(knot, -1e300));
      ts.push_back(std::nextafter(knot, 1e300));
    }
    for (int i = 0; i <= 97; ++i) ts.push_back(a + r * i / 97.0);
    for (const double t : ts) {
      MbVector3D d1, d2, d3, e1, e2, e3;
      c->LineDerivatives(t, &d1, d2, &d3);
      double x = t;
      c->FirstDer(x, e1);
      x = t;
      c->SecondDerLine(x, e2);
      x = t;
      c->ThirdDerConst(x, e3);
      EXPECT_TRUE(Same(d1, e1) && Same(d2, e2) && Same(d3, e3)) << t;
      MbVector3D f2;
      c->LineDerivatives(t, nullptr, f2, nullptr);
      EXPECT_TRUE(Same(f2, e2)) << t;
    }
  }
}

} // namespace

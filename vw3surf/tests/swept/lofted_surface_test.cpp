// The lofted surface: the section parameters, interpolation through every section, the end
// directions, closure, the derivatives against differences, the cache, the transforms, steps and
// tesselation, iso-curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/tests/swept/lofted_fixture.h"

namespace {

using lofted::Held;

// Uses the extending form with t by value, so the parameter is evaluated as given and nothing is
// corrected behind the test's back.
MbCartPoint3D CurvePoint(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// The section's parameter at the common u.
double Mapped(const MbLoftedSurface& s, size_t j, double u) {
  const MbCurve3D& c = s.GetSection(j);
  // Linear from the surface's u range to the section's own: with u on [0, 1] and a section on [2,
  // 4], u = 0.25 gives 2.5. The surface's u span must not be zero, as it is the divisor.
  return c.GetTMin() + (u - s.GetUMin()) * (c.GetTMax() - c.GetTMin()) / (s.GetUMax() - s.GetUMin());
}

// u and v are passed by value, so the correcting PointOn changes only these copies and callers
// keep their own values.
MbCartPoint3D Point(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  return p;
}

TEST(LoftedSurface, ChordLengthParametersSpanTheSections) {
  // Weight centres 3 and 1 apart: 0, 1.5, 2 on [0, n - 1].
  std::vector<MbCurve3D*> s;
  // The radii 1, 4 and 5 differ as well, so distances between points of the circles are not 3 and
  // 1; only the centre distances give the expected parameters. The chords add up to 4 and the
  // range is 2, so the middle one is 3/4 * 2 = 1.5.
  for (double z : {0.0, 3.0, 4.0}) {
    MbPlacement3D place;
    place.origin = MbCartPoint3D(0, 0, z);
    s.push_back(new MbCircle3D(place, 1.0 + z));
  }
  Held<MbLoftedSurface> open(lofted::Loft(s, false));
  EXPECT_EQ(open->IsA(), gt_LoftedSurface);
  ASSERT_EQ(open->GetParams().Count(), 3u);
  EXPECT_NEAR(open->GetParams()[0], 0.0, 1e-12);
  EXPECT_NEAR(open->GetParams()[1], 1.5, 1e-9);
  EXPECT_NEAR(open->GetParams()[2], 2.0, 1e-12);
  EXPECT_EQ(open->GetUMin(), 0.0);
  EXPECT_NEAR(open->GetUMax(), Math::PI2, 1e-15);
  EXPECT_TRUE(open->IsUClosed());
  EXPECT_FALSE(open->IsVClosed());
  // Compared exactly: vmax must be the last parameter itself, not a value computed a second time.
  EXPECT_EQ(open->GetVMax(), open->GetParams()[2]);
  // Closed: the closing chord of 4 as well, onto [0, n]: 0, 3/8 * 3, 4/8 * 3, 3.
  std::vector<MbCurve3D*> c;
  // Copies, so that the closed surface has sections of its own while the open one is still alive.
  for (size_t i = 0; i < 3; ++i) c.push_back(open->GetSection(i).Duplicate());
  Held<MbLoftedSurface> closed(lofted::Loft(c, true));
  ASSERT_EQ(closed->GetParams().Count(), 4u);
  EXPECT_TRUE(closed->IsVClosed());
  // The chords 3, 1 and 4 add up to 8 and are spread over [0, 3]. The running sums 3, 4 and 8 give
  // 9/8, 12/8 and 3.
  EXPECT_NEAR(closed->GetParams()[1], 9.0 / 8.0, 1e-9);
  EXPECT_NEAR(closed->GetParams()[2], 12.0 / 8.0, 1e-9);
  EXPECT_NEAR(closed->GetParams()[3], 3.0, 1e-12);
  EXPECT_FALSE(closed->IsStartTangentSet());
}

TEST(LoftedSurface, GivenParametersAreCompletedAndPushedApart) {
  // The section count is stored apart from the given values because one case passes four values
  // for three sections.
  struct Case {
    std::vector<double> given;
    bool closed;
    unsigned sections;
    std::vector<double> expected;
    bool vclosed;
  };
  const double a = Math3D::paramAccuracy;
  // A push carries on to all later values: in {0, 0, 1} the second becomes a, and the third moves
  // from 1 to 1 + a although it was already larger. In {0, 1, 0.5} the last moves by 0.5 + a,
  // which also ends at 1 + a. For two sections the closing value is 1 + (1 + 1) / 2 = 2.
  const Case cases[] = {
      {{0, 2, 3}, false, 3, {0, 2, 3}, false},
      // More values than sections: k of them; the closing one is the next given value.
      {{0, 2, 3, 7}, true, 3, {0, 2, 3, 7}, true},
      // Closing from the mean of the last and the first interval: 3 + (1 + 2) / 2.
      {{0, 2, 3}, true, 3, {0, 2, 3, 4.5}, true},
      // Two sections never close, but the closing parameter stays.
      {{0, 1}, true, 2, {0, 1, 2}, false},
      // Equal and falling values pushed apart by |d| + paramAccuracy.
      {{0, 0, 1}, false, 3, {0, a, 1 + a}, false},
      {{0, 1, 0.5}, false, 3, {0, 1, 1 + a}, false},
  };
  for (const Case& c : cases) {
    std::vector<MbCurve3D*> s;
    for (unsigned k = 0; k < c.sections; ++k)
      s.push_back(lofted::TurnedNurbs(MbVector3D(0, 0, 2.0 * k), 0.1 * k));
    std::vector<double> given(c.given.begin(), c.given.end());
    PArray<MbCurve3D> list(8, 1, false);
    for (MbCurve3D* x : s) list.Add(x);
    SArray<double> params;
    for (double p : given) params.Add(p);
    MbVector3D none;
    Held<MbLoftedSurface> l(new MbLoftedSurface(list, params, c.closed, none, none, true));
    ASSERT_EQ(l->GetParams().Count(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(l->GetParams()[i], c.expected[i], 1e-15) << i;
    EXPECT_EQ(l->IsVClosed(), c.vclosed);
    // The limits must follow the completed and pushed values, not the given ones.
    EXPECT_EQ(l->GetVMin(), l->GetParams()[0]);
    EXPECT_EQ(l->GetVMax(), l->GetParams()[l->GetParams().Count() - 1]);
  }
}

TEST(LoftedSurface, PassesThroughEverySectionExactly) {
  for (MbLoftedSurface* made : {lofted::ThreeOpen(), lofted::FiveOpen(), lofted::FourClosed(),
                                lofted::ThreeOpen(MbVector3D(0, 0, 1), MbVector3D(1, 0, 1))}) {
    Held<MbLoftedSurface> s(made);
    const SArray<double>& p = s->GetParams();
    const size_t n = s->GetSectionsCount();
    // A closed surface has one parameter more than sections. That last one belongs to section 0
    // again, hence j % n below.
    for (unsigned j = 0; j < p.Count(); ++j) {
      for (double share : {0.0, 0.13, 0.5, 0.87, 1.0}) {
        const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * share;
        const MbCartPoint3D expected = CurvePoint(s->GetSection(j % n), Mapped(*s, j % n, u));
        // The tolerance grows with the distance from the origin, since the rounding error of a
        // coordinate grows with its size.
        testkit::ExpectPoint(Point(*s, u, p[j]), expected, 1e-12 * (1.0 + MbVector3D(expected).Length()));
        testkit::ExpectPoint(testkit::At(*s, u, p[j]), expected,
                             1e-12 * (1.0 + MbVector3D(expected).Length()));
      }
      // The interval that starts there (the last one at vmax, with b = 1).
      double v = p[j], a, b, va, vb;
      int i0, i1;
      // Gives the interval's two indices, its end parameters va and vb, and the blend weights a
      // and b. A section's own parameter opens the interval after it, so b is 0; only the last
      // parameter has no interval after it and closes the one before with b = 1.
      s->LocalCoordinate(v, i0, i1, a, b, va, vb);
      if (j + 1 < p.Count()) {
        EXPECT_EQ(i0, int(j));
        EXPECT_EQ(b, 0.0);
      } else {
        EXPECT_EQ(i0, int(j) - 1);
        EXPECT_EQ(b, 1.0);
      }
      EXPECT_EQ(i1, i0 + 1);
      EXPECT_DOUBLE_EQ(a, 1.0 - b);
    }
  }
}

TEST(LoftedSurface, IntervalSearchAgreesWithTheLinearRule) {
  // Brute force: the first index that the linear walk of the intervals stops at.
  Held<MbLoftedSurface> s(lofted::FiveOpen());
  const SArray<double>& p = s->GetParams();
  // 400 pseudo-random numbers from the fixed seed 7, so every run tests the same values.
  const std::vector<double> r = SplitMixUnits(400, 7);
  for (double x : r) {
    // Runs from 0.5 below the range to 0.5 above it. LocalCoordinate takes v by reference and
    // pulls it into the range, so the walk below already works on the corrected value.
    double v = s->GetVMin() - 0.5 + (s->GetVMax() - s->GetVMin() + 1.0) * x, a, b, va, vb;
    int i0, i1;
    s->LocalCoordinate(v, i0, i1, a, b, va, vb);
    // Counts the parameters not above v, stopping at the last index, then steps back by one. With
    // parameters 0, 1, 2, 3, 4, v = 2.5 stops at 3 and gives interval 2, while v = 4 stops at 4
    // and gives the last interval, 3.
    int k = 0;
    while (k < int(p.Count()) - 1 && p[unsigned(k)] <= v) ++k;
    if (k > 0) --k;
    EXPECT_EQ(i0, k) << v;
    EXPECT_GE(v, s->GetVMin());
    EXPECT_LE(v, s->GetVMax());
    // The weight b and the interval ends must lead back to v, so a wrong interval cannot pass with
    // a matching index alone.
    EXPECT_NEAR(v, va + b * (vb - va), 1e-12);
  }
}

// With two sections and free ends the blend in v is a straight line, so points and first
// derivatives must match the ruled surface and the second v derivative must vanish.
TEST(LoftedSurface, TwoOpenSectionsAreTheRuledSurface) {
  MbNurbs3D* a = swept::OpenNurbs();
  MbNurbs3D* b = lofted::TurnedNurbs(MbVector3D(1, -1, 4), 0.3);
  Held<MbLoftedSurface> l(lofted::Loft({a, b}, false));
  Held<MbRuledSurface> r(new MbRuledSurface(*a, *b, true));
  ASSERT_EQ(l->GetVMin(), 0.0);
  ASSERT_EQ(l->GetVMax(), 1.0);
  // The lofted u starts at 0 and spans the length of the first curve's range, whatever that range
  // starts at. This is why the loop shifts u by the ruled surface's umin.
  ASSERT_EQ(l->GetUMax(), r->GetUMax() - r->GetUMin());
  const std::vector<double> x = SplitMixUnits(100, 3);
  for (size_t i = 0; i < x.size(); i += 2) {
    // The ruled surface runs u over the first curve's own range.
    const double u = l->GetUMax() * x[i], v = x[i + 1], ur = r->GetUMin() + u;
    testkit::ExpectPoint(Point(*l, u, v), Point(*r, ur, v), 1e-12);
    // The arguments are set again before each correcting call, because the call may have changed
    // them.
    double uu = u, vv = v;
    MbVector3D dl, dr, zero;
    l->DeriveV(uu, vv, dl);
    uu = ur, vv = v;
    r->DeriveV(uu, vv, dr);
    testkit::ExpectVector(dl, dr, 1e-12);
    uu = u, vv = v;
    l->DeriveVV(uu, vv, dl);
    testkit::ExpectVector(dl, zero, 1e-12);
  }
}

TEST(LoftedSurface, EndDirectionsSetTheTangentsEitherWay) {
  const MbVector3D start(0.3, 0.2, 1.0), end(1.0, -0.5, 0.7);
  // Both rounds give the same two lines, with other lengths and the opposite signs. Only the line
  // may matter, so the rounds must produce the same surface.
  const MbVector3D starts[2] = {start * 3.0, -start}, ends[2] = {end, end * -0.25};
  MbCartPoint3D first[2][5];
  for (int w = 0; w < 2; ++w) {
    Held<MbLoftedSurface> s(lofted::Loft(
        {swept::OpenNurbs(), lofted::TurnedNurbs(MbVector3D(0.5, 0, 3), 0.2)}, false, starts[w], ends[w]));
    ASSERT_TRUE(s->IsStartTangentSet());
    ASSERT_TRUE(s->IsEndTangentSet());
    // The given length is dropped: starts[0] is three times as long as start, yet the stored
    // direction is a unit vector.
    EXPECT_NEAR(s->GetStartTangent().Length(), 1.0, 1e-15);
    for (int k = 0; k < 5; ++k) {
      const double u = s->GetUMax() * k / 4.0;
      // The two parameters are 0 and 1, so the interval has length 1 and the chord needs no
      // division to serve as the expected tangent length.
      const MbVector3D chord = Point(*s, u, 1.0) - Point(*s, u, 0.0);
      for (int e = 0; e < 2; ++e) {
        double uu = u, vv = double(e);
        MbVector3D d;
        s->DeriveV(uu, vv, d);
        // The expected tangent is built anew for each u: the unit direction is turned if it points
        // against the chord at that u, then takes the chord's length.
        MbVector3D dir = e == 0 ? start : end;
        dir /= dir.Length();
        if (chord * dir < 0.0) dir = -dir;
        // Along the direction turned to the chord, of the chord's length over the interval.
        testkit::ExpectVector(d, dir * chord.Length(), 1e-12);
      }
      first[w][k] = Point(*s, u, 0.3);
    }
    testkit::ExpectCorrectingDerivatives(*s, 0.4, 0.3, 1e-6, 1e-5);
  }
  // A backward direction gives the same surface.
  for (int k = 0; k < 5; ++k) testkit::ExpectPoint(first[0][k], first[1][k], 1e-12);
  // A direction not longer than lengthEpsilon is none; a closed surface takes none.
  MbVector3D tiny(1e-11, 0, 0);
  Held<MbLoftedSurface> t(
      lofted::Loft({swept::OpenNurbs(), lofted::TurnedNurbs(MbVector3D(0, 0, 3), 0.2)}, false, tiny, tiny));
  EXPECT_FALSE(t->IsStartTangentSet());
  EXPECT_FALSE(t->IsEndTangentSet());
}

TEST(LoftedSurface, NaturalEndsHaveNoSecondDerivative) {
  Held<MbLoftedSurface> s(lofted::ThreeOpen());
  for (double u : {0.1, 0.5, 0.9}) {
    // Without end directions the ends are natural: the second v derivative must be zero at both
    // borders.
    for (double v : {s->GetVMin(), s->GetVMax()}) {
      double uu = u, vv = v;
      MbVector3D d;
      s->DeriveVV(uu, vv, d);
      testkit::ExpectVector(d, MbVector3D(), 1e-9);
    }
    // Across an inner section the v tangent is continuous.
    const double p1 = s->GetParams()[1], h = 1e-9;
    // Evaluates just before the section, in the interval below it, and then at the section, which
    // already belongs to the interval above. The tolerance of 1e-6 leaves room for the change of
    // the tangent over h.
    MbVector3D below, above;
    double uu = u, vv = p1 - h;
    s->DeriveV(uu, vv, below);
    uu = u, vv = p1;
    s->DeriveV(uu, vv, above);
    testkit::ExpectVector(below, above, 1e-6);
  }
}

TEST(LoftedSurface, ClosedSurfaceRepeatsAndUsesTheClosingInterval) {
  Held<MbLoftedSurface> s(lofted::FourClosed());
  ASSERT_TRUE(s->IsVClosed());
  ASSERT_TRUE(s->IsUClosed());
  const double P = s->GetVMax() - s->GetVMin();
  const std::vector<double> x = SplitMixUnits(40, 9);
  for (size_t i = 0; i < x.size(); i += 2) {
    const double u = s->GetUMax() * x[i], v = P * x[i + 1];
    // One period up and two periods down, so the correction must bring v back from either side and
    // by more than one period.
    testkit::ExpectPoint(Point(*s, u, v), Point(*s, u, v + P), 1e-9);
    testkit::ExpectPoint(Point(*s, u, v), Point(*s, u, v - 2 * P), 1e-9);
    testkit::ExpectPoint(testkit::At(*s, u, v), testkit::At(*s, u, v + P), 1e-9);
  }
  // The tangent at section 0: the chord from section n - 1 to section 1 over the closing and the
  // first interval.
  const SArray<double>& p = s->GetParams();
  const size_t n = s->GetSectionsCount();
  for (double u : {0.0, 1.0, 3.0}) {
    double uu = u, vv = 0.0;
    MbVector3D d;
    s->DeriveV(uu, vv, d);
    // The section parameter is u itself here, which needs sections that share the surface's u
    // range. For four sections this is (S1 - S3) divided by the first and the closing interval
    // together.
    const MbVector3D expected = (CurvePoint(s->GetSection(1), u) - CurvePoint(s->GetSection(n - 1), u)) /
                                (p[1] - p[0] + p[n] - p[n - 1]);
    testkit::ExpectVector(d, expected, 1e-12);
  }
  testkit::ExpectFormsAgree(*s);
}

// The parameters are 0, 1 and 2, and the last stands for section 0. The surface runs out and back
// but is not periodic, so IsVClosed stays false while vmax is 2.
TEST(LoftedSurface, TwoSectionsAskedToCloseRunBackToTheFirst) {
  Held<MbLoftedSurface> s(
      lofted::LoftAt({swept::OpenNurbs(), lofted::TurnedNurbs(MbVector3D(0, 0, 3), 0.2)}, {0.0, 1.0}, true));
  EXPECT_FALSE(s->IsVClosed());
  EXPECT_EQ(s->GetVMax(), 2.0);
  // v = 2 is the first section again; no end direction is taken as asked on an open surface.
  for (double u : {0.0, 0.4, 1.0})
    testkit::ExpectPoint(Point(*s, u, 2.0), CurvePoint(s->GetSection(0), Mapped(*s, 0, u)), 1e-12);
  // v = 1.5 lies in the second interval, the one that leads back to the first section.
  testkit::ExpectExtendingDerivatives(*s, 0.3, 1.5, 1e-6, 1e-5, testkit::Continuation::Analytic);
}

TEST(LoftedSurface, DerivativesMatchDifferences) {
  for (MbLoftedSurface* made :
       {lofted::ThreeOpen(), lofted::FiveOpen(), lofted::FourClosed(),
        lofted::ThreeOpen(MbVector3D(0, 1, 1), MbVector3D(-1, 0, 2)), lofted::PointStart()}) {
    Held<MbLoftedSurface> s(made);
    const SArray<double>& p = s->GetParams();
    // Read in pairs: the even entry places u, the odd one chooses both the v interval and the
    // place inside it.
    const std::vector<double> r = SplitMixUnits(24, 5);
    const double h = 1e-5;
    for (size_t i = 0; i < r.size(); i += 2) {
      // Inside an interval, away from its sections (where the second v derivatives jump).
      const unsigned k = unsigned(r[i + 1] * (p.Count() - 1)) % (p.Count() - 1);
      // The fraction of seven times the same random number gives the place, held to the inner 90
      // percent of the interval. With three parameters, r = 0.5 gives k = 1 and a fraction of 0.5,
      // the middle of the second interval.
      const double v = p[k] + (p[k + 1] - p[k]) * (0.05 + 0.9 * std::fmod(r[i + 1] * 7.0, 1.0));
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * (0.05 + 0.9 * r[i]);
      testkit::ExpectCorrectingDerivatives(*s, u, v, 1e-6, h);
      testkit::ExpectExtendingDerivatives(*s, u, v, 1e-6, h, testkit::Continuation::Analytic);
    }
    testkit::ExpectFormsAgree(*s);
  }
}

TEST(LoftedSurface, ExtendsLinearlyBeyondAnOpenVBorder) {
  Held<MbLoftedSurface> s(lofted::ThreeOpen());
  const double vmax = s->GetVMax(), vmin = s->GetVMin();
  for (double u : {0.2, 0.7}) {
    for (double h : {0.1, 0.5}) {
      double uu = u, vv = vmax;
      MbVector3D dv, dvv, duv, dv2;
      s->DeriveV(uu, vv, dv);
      s->DeriveVV(uu, vv, dvv);
      // Beyond the border the point moves along the border's first derivative, in proportion to h.
      testkit::ExpectPoint(testkit::At(*s, u, vmax + h), Point(*s, u, vmax) + dv * h, 1e-12);
      s->_DeriveVV(u, vmax + h, dv2);
      testkit::ExpectVector(dv2, dvv, 1e-12);
      s->_DeriveV(u, vmax + h, dv2);
      // The tangent must not change with h, or the extension would not be straight.
      testkit::ExpectVector(dv2, dv, 1e-12);
      // _DeriveU continues too, by the mixed derivative.
      MbVector3D du, du2;
      uu = u, vv = vmin;
      s->DeriveU(uu, vv, du);
      s->DeriveUV(uu, vv, duv);
      // Beyond the lower border the offset is -h, so the mixed derivative is subtracted: du at
      // vmin less duv * h.
      s->_DeriveU(u, vmin - h, du2);
      testkit::ExpectVector(du2, du - duv * h, 1e-12);
    }
  }
}

TEST(LoftedSurface, PointFirstSectionIsAPole) {
  Held<MbLoftedSurface> s(lofted::PointStart());
  EXPECT_TRUE(s->GetPoleVMin());
  EXPECT_FALSE(s->GetPoleVMax());
  // The pole test has a tolerance that lies between these two offsets from vmin; a change of the
  // tolerance across either of them shows up here.
  EXPECT_TRUE(s->IsPole(3.0, s->GetVMin() + 1e-7));
  EXPECT_FALSE(s->IsPole(3.0, s->GetVMin() + 1e-6));
  EXPECT_FALSE(s->IsPole(3.0, s->GetVMax()));
  // Counterpart with ordinary curves as sections: neither a pole nor a cylinder axis may be
  // reported.
  Held<MbLoftedSurface> plain(lofted::ThreeOpen());
  EXPECT_FALSE(plain->GetPoleVMin());
  EXPECT_FALSE(plain->IsPole(0.3, plain->GetVMin()));
  MbAxis3D axis;
  EXPECT_FALSE(plain->GetCylinderAxis(axis));
}

// A helix whose correcting and extending point forms count their calls.
class CountingHelix : public TestHelix3D {
public:
  CountingHelix(double r, double c) : TestHelix3D(r, c, 0.0, 4.0) {}
  void PointOn(double& t, MbCartPoint3D& p) const override {
    // Counted before delegating, so the helix behaves as its base does. Only the two point forms
    // are counted, not the derivatives.
    ++calls;
    TestHelix3D::PointOn(t, p);
  }
  void _PointOn(double t, MbCartPoint3D& p) const override {
    ++calls;
    TestHelix3D::_PointOn(t, p);
  }
  // Mutable because the point forms are const. The test reads it through the pointers it keeps.
  mutable int calls = 0;
};

TEST(LoftedSurface, ARunAlongVInsideOneIntervalEvaluatesTheSectionsOnce) {
  // Typed pointers to the same objects that the surface gets as sections. They are valid only as
  // long as the surface holds them.
  std::vector<CountingHelix*> h;
  std::vector<MbCurve3D*> s;
  for (int k = 0; k < 5; ++k) {
    h.push_back(new CountingHelix(2.0 + k, 0.3));
    h.back()->Move(MbVector3D(0, 0, 3.0 * k));
    s.push_back(h.back());
  }
  Held<MbLoftedSurface> l(lofted::Loft(s, false));
  auto total = [&] {
    int n = 0;
    for (CountingHelix* c : h) n += c->calls;
    return n;
  };
  // The interval between sections 1 and 2 has a neighbour on both sides, so four of the five
  // sections take part in each point.
  const double p1 = l->GetParams()[1], p2 = l->GetParams()[2];
  for (bool extending : {false, true}) {
    // The count includes the whole correcting round when the extending round starts. The calls
    // must still rise at its first point, so sections evaluated for one form may not be reused for
    // the other.
    const int before = total();
    int first = 0;
    for (int i = 0; i < 100; ++i) {
      // Taken after the three calls of the first point. The 99 points that follow must leave the
      // total at this number.
      if (i == 1) first = total();
      // i / 100 stays below 1, so v never reaches p2, where the next interval with other
      // neighbours would begin.
      const double v = p1 + (p2 - p1) * i / 100.0;
      double u = 1.3, w = v;
      MbCartPoint3D p;
      MbVector3D d;
      if (extending) {
        l->_PointOn(u, v, p);
        l->_DeriveU(u, v, d);
        l->_DeriveV(u, v, d);
      } else {
        l->PointOn(u, w, p);
        l->DeriveU(u, w, d);
        l->DeriveV(u, w, d);
      }
    }
    // The two sections of the interval and their two neighbours, on the first point only.
    EXPECT_GT(first, before);
    EXPECT_EQ(total(), first);
  }
}

// The cache holds only the u derivatives that the call needs, the highest asked of a section first:
// the point and first derivatives so formed agree with those of a copy that first fills the cache to
// the third u derivative, and the higher ones asked after them at the same pair agree too, in the
// correcting and extending forms, on fixtures with and without neighbours, end directions and
// closure, and on sections of the 3D NURBS curve.
TEST(LoftedSurface, DerivativesOfTheOrdersAskedAgreeWithTheFullCache) {
  std::vector<MbCurve3D*> helices;
  for (int k = 0; k < 4; ++k) {
    // The argument alternates, so neighbouring sections are not all built the same way.
    MbNurbs3D* h = HelixNurbs3D(k % 2 == 1);
    h->Move(MbVector3D(0.0, 0.0, 30.0 * k));
    helices.push_back(h);
  }
  MbLoftedSurface* const fixtures[] = {
      lofted::ThreeOpen(), lofted::ThreeOpen(MbVector3D(0.2, 0.1, 1.0), MbVector3D(-0.3, 0.2, 1.0)),
      lofted::FiveOpen(), lofted::FourClosed(), lofted::Loft(helices, false)};
  using Form = void (MbSurface::*)(double, double, MbVector3D&) const;
  using Correcting = void (MbSurface::*)(double&, double&, MbVector3D&) const;
  // Pointers to members of the base class, so each call is dispatched to the lofted surface. The
  // list goes from lower to higher orders in u, which makes the cache of f grow step by step at
  // one pair.
  const Form extending[] = {&MbSurface::_DeriveU,  &MbSurface::_DeriveV,   &MbSurface::_DeriveUV,
                            &MbSurface::_DeriveUU, &MbSurface::_DeriveUUV, &MbSurface::_DeriveUUU};
  const Correcting correcting[] = {&MbSurface::DeriveU,  &MbSurface::DeriveV,   &MbSurface::DeriveUV,
                                   &MbSurface::DeriveUU, &MbSurface::DeriveUUV, &MbSurface::DeriveUUU};
  const std::vector<double> z = SplitMixUnits(2000, 85);
  // The error is measured against the larger of 1 and the vector's length, since higher
  // derivatives can be large and a fixed 1e-12 would then ask for more than double precision
  // gives.
  auto expectClose = [](const MbVector3D& a, const MbVector3D& b, const char* what, size_t i) {
    const double scale = std::max(1.0, b.Length());
    EXPECT_NEAR(a.x, b.x, 1e-12 * scale) << what << " " << i;
    EXPECT_NEAR(a.y, b.y, 1e-12 * scale) << what << " " << i;
    EXPECT_NEAR(a.z, b.z, 1e-12 * scale) << what << " " << i;
  };
  for (MbLoftedSurface* raw : fixtures) {
    // Two objects are needed because each surface has its own cache. On a single one, the full
    // fill would hide what the low orders compute alone.
    Held<MbLoftedSurface> f(raw), full(raw->Duplicate());
    const double u0 = f->GetUMin(), du = f->GetUMax() - u0, v0 = f->GetVMin(), dv = f->GetVMax() - v0;
    for (size_t i = 0; i + 1 < z.size(); i += 2) {
      // A tenth of the pairs beyond the rectangle.
      const double reach = i % 20 == 0 ? 0.3 : 0.0;
      // With reach 0.3 a random number z becomes 1.6 * z - 0.3, so shares run from -0.3 to 1.3;
      // with reach 0 they stay within 0 to 1.
      const double u = u0 + du * (z[i] * (1.0 + 2.0 * reach) - reach);
      const double v = v0 + dv * (z[i + 1] * (1.0 + 2.0 * reach) - reach);
      MbVector3D a, b;
      MbCartPoint3D pa, pb;
      // Fills the cache of the copy to the third order; the value in b is overwritten later. f
      // must not get this call, or both caches would be full from the start.
      full->_DeriveUUU(u, v, b);
      f->_PointOn(u, v, pa);
      full->_PointOn(u, v, pb);
      expectClose(MbVector3D(pa), MbVector3D(pb), "extending point", i);
      for (Form form : extending) {
        ((*f).*form)(u, v, a);
        ((*full).*form)(u, v, b);
        expectClose(a, b, "extending derivative", i);
      }
      // Separate copies for the two surfaces: both forms correct their arguments, and the
      // corrected pairs are compared exactly below.
      double ua = u, va = v, ub = u, vb = v;
      // Fills the copy's cache again, now through the correcting form, before f is asked for the
      // point alone.
      full->DeriveUUU(ub, vb, b);
      f->PointOn(ua, va, pa);
      full->PointOn(ub, vb, pb);
      EXPECT_EQ(ua, ub);
      EXPECT_EQ(va, vb);
      expectClose(MbVector3D(pa), MbVector3D(pb), "correcting point", i);
      // ua, va and ub, vb were corrected by the point calls, so all the derivatives are asked at
      // one pair inside the range.
      for (Correcting form : correcting) {
        ((*f).*form)(ua, va, a);
        ((*full).*form)(ub, vb, b);
        expectClose(a, b, "correcting derivative", i);
      }
    }
  }
}

TEST(LoftedSurface, ACorrectingCallAfterAnExtendedOneCorrectsU) {
  // Regression: the cache was keyed on the uncorrected u alone, so a correcting call at a u beyond
  // the range that followed an extended call at the same u took the continued sections and gave u
  // back uncorrected.
  Held<MbLoftedSurface> s(lofted::ThreeOpen());
  // A copy that has not been evaluated yet; its point serves as the reference that no earlier call
  // can have influenced.
  Held<MbLoftedSurface> fresh(s->Duplicate());
  const double u = s->GetUMax() + 0.5, v = 0.7;
  MbCartPoint3D extended, corrected;
  s->_PointOn(u, v, extended);
  double uu = u, vv = v;
  s->PointOn(uu, vv, corrected);
  // The surface is open in u, so a value 0.5 beyond the range is pulled back to umax exactly.
  EXPECT_EQ(uu, s->GetUMax());
  testkit::ExpectPoint(corrected, Point(*fresh, s->GetUMax(), v), 1e-15);
  // The extended and the corrected point must really differ, or the test would pass with a
  // mixed-up cache as well.
  EXPECT_GT((extended - corrected).Length(), 1e-3);
  // And the other way: an extended call after a correcting one continues the sections.
  MbCartPoint3D again;
  s->_PointOn(u, v, again);
  testkit::ExpectPoint(again, extended, 1e-15);
}

TEST(LoftedSurface, ScalingKeepsTheEndTangentsInProportion) {
  // Regression: Transform left the end directions scaled, and the tangents take their length from
  // the chord as well, so a scale k grew them by k squared.
  const MbVector3D start(0, 0.5, 1), end(1, 0, 1);
  const double k = 3.0;
  Held<MbLoftedSurface> s(lofted::ThreeOpen(start, end));
  // The transform is applied to a copy, so the points of the original can be scaled and compared
  // with it.
  Held<MbLoftedSurface> copy(s->Duplicate());
  MbMatrix3D scale;
  scale.Scale(k);
  copy->Transform(scale);
  // The directions must be unit vectors again after scaling by 3. The tangents then grow by 3
  // through the chord alone.
  EXPECT_NEAR(copy->GetStartTangent().Length(), 1.0, 1e-15);
  EXPECT_NEAR(copy->GetEndTangent().Length(), 1.0, 1e-15);
  const std::vector<double> x = SplitMixUnits(60, 13);
  for (size_t i = 0; i < x.size(); i += 2) {
    const double u = s->GetUMax() * x[i], v = s->GetVMax() * x[i + 1];
    MbCartPoint3D p = Point(*s, u, v);
    p.Transform(scale);
    // Evaluating the scaled surface must equal scaling the evaluated point, inside the intervals
    // as well as at the sections.
    testkit::ExpectPoint(Point(*copy, u, v), p, 1e-11);
  }
  // Moves and rotations keep them too.
  Held<MbLoftedSurface> turned(s->Duplicate());
  const MbAxis3D axis(MbCartPoint3D(1, 2, 0), MbVector3D(0.3, 0.1, 1));
  turned->Rotate(axis, 0.7);
  turned->Move(MbVector3D(1, -2, 3));
  MbCartPoint3D q = Point(*s, 0.4, 1.1);
  // The point is turned first and moved second, as the surface was; the other order would give
  // another point.
  q.Rotate(axis, 0.7);
  q += MbVector3D(1, -2, 3);
  testkit::ExpectPoint(Point(*turned, 0.4, 1.1), q, 1e-11);
}

TEST(LoftedSurface, SectionsOfZeroRangeGiveFinitePointsAndSteps) {
  // Every section a point curve of range [0, 0]: the common span is zero.
  std::vector<MbCurve3D*> s;
  for (int k = 0; k < 3; ++k) {
    MbPlacement3D place;
    // The points are (0, 0, 0), (1, 1, 2) and (2, 4, 4). They do not lie on one line, so the
    // surface is a curved line in v, and the middle point is checked further down.
    place.origin = MbCartPoint3D(k, k * k, 2.0 * k);
    s.push_back(new MbPlaneCurve(place, *new MbPointCurve(MbCartPoint(0, 0), 0.0, 0.0, false), true));
  }
  Held<MbLoftedSurface> l(lofted::Loft(s, false));
  // Mapping u to a section's parameter divides by this span, so a zero here needs its own
  // treatment; otherwise the points and steps below would not be finite.
  EXPECT_EQ(l->GetUMax(), 0.0);
  for (double v : {0.0, 0.5, 1.7, 2.0}) {
    const MbCartPoint3D p = Point(*l, 0.0, v);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(l->StepU(0.0, v, 0.01)));
  }
  testkit::ExpectPoint(Point(*l, 0.0, l->GetParams()[1]), MbCartPoint3D(1, 1, 2), 1e-12);
  SArray<double> us, vs;
  l->GetTesselation(0.01, 0, 0.0, 0.0, l->GetVMin(), l->GetVMax(), us, vs);
  // The range in u has no length. In v the list must still hold at least both ends.
  EXPECT_GE(vs.Count(), 2u);
}

TEST(LoftedSurface, FewerThanTwoSectionsGiveTheEmptyCache) {
  for (int count : {0, 1}) {
    std::vector<MbCurve3D*> s;
    if (count == 1) s.push_back(swept::OpenNurbs());
    Held<MbLoftedSurface> l(lofted::Loft(s, true));
    // Two parameters are present even with no section or just one, so the v range can be
    // evaluated. The closure that was asked for is not granted.
    EXPECT_FALSE(l->IsVClosed());
    EXPECT_EQ(l->GetParams().Count(), 2u);
    MbCartPoint3D p = Point(*l, 0.5, 0.5);
    EXPECT_EQ(MbVector3D(p).Length(), 0.0);
    // The rule of two per section plus one holds down to no sections: 1 and 3 here, 11 for five
    // sections.
    EXPECT_EQ(l->GetVCount(), 2 * count + 1);
    std::unique_ptr<MbSplineSurface> n(l->Nurbs(false));
    // A missing result is demanded only without any section. With one section either outcome is
    // accepted, and the pointer is merely released.
    if (count == 0) {
      EXPECT_EQ(n, nullptr);
    }
    EXPECT_TRUE(std::isfinite(l->StepU(0.5, 0.5, 0.01)));
    EXPECT_TRUE(std::isfinite(l->StepV(0.5, 0.5, 0.01)));
    std::unique_ptr<MbCurve3D> iso(l->CurveU(0.5, nullptr));
    std::unique_ptr<MbLoftedSurface> copy(l->Duplicate());
    EXPECT_TRUE(copy->IsSame(*l));
  }
}

TEST(LoftedSurface, ComparisonsAndSetEqual) {
  // Has a start direction and no end direction. The plain surface c made from the same sections
  // therefore differs from it in the direction alone.
  Held<MbLoftedSurface> a(lofted::ThreeOpen(MbVector3D(0, 0, 1), MbVector3D()));
  Held<MbLoftedSurface> b(a->Duplicate());
  EXPECT_TRUE(a->IsSame(*b));
  EXPECT_TRUE(a->IsEqual(*b));
  Held<MbLoftedSurface> c(lofted::ThreeOpen());
  EXPECT_FALSE(a->IsSame(*c)); // the start direction differs
  // IsEqual looks past the end directions, while IsSame takes them into account.
  EXPECT_TRUE(a->IsEqual(*c));
  Held<MbLoftedSurface> five(lofted::FiveOpen());
  EXPECT_FALSE(a->IsEqual(*five));
  // A different number of sections makes SetEqual refuse; it does not add or remove sections to
  // fit.
  EXPECT_FALSE(five->SetEqual(*a));
  EXPECT_TRUE(c->SetEqual(*a));
  // SetEqual must have carried the start direction over, since its absence was what made IsSame
  // fail before.
  EXPECT_TRUE(c->IsSame(*a));
  testkit::ExpectPoint(Point(*c, 0.3, 0.9), Point(*a, 0.3, 0.9), 1e-15);
  Held<MbRuledSurface> r(swept::TwoNurbsRuled());
  // Another class is refused by both calls, although a ruled surface is geometrically close to a
  // loft of two sections.
  EXPECT_FALSE(a->IsSame(*r));
  EXPECT_FALSE(a->SetEqual(*r));
}

TEST(LoftedSurface, PlacementsOnlyWithTwoSections) {
  Held<MbLoftedSurface> two(
      lofted::Loft({swept::OpenNurbs(), lofted::TurnedNurbs(MbVector3D(0, 0, 3), 0.2)}, false));
  Held<MbLoftedSurface> three(lofted::ThreeOpen());
  SArray<MbPlacement3D> a, b;
  // With three sections both calls must refuse and leave the list as empty as it was.
  EXPECT_FALSE(three->CreateNormalPlacements(MbVector3D(1, 0, 0), 0.0, b));
  EXPECT_FALSE(three->CreateTangentPlacements(MbVector3D(1, 0, 0), b));
  EXPECT_EQ(b.Count(), 0u);
  SArray<MbPlacement3D> c;
  // With two sections the tangent placements must agree with the constant-u placements in result
  // and number; the placements themselves are not compared.
  EXPECT_EQ(two->CreateTangentPlacements(MbVector3D(1, 0, 0), a),
            two->CreateUconstPlacements(MbVector3D(1, 0, 0), 0.0, false, c));
  EXPECT_EQ(a.Count(), c.Count());
  MbBreakInfo info;
  EXPECT_FALSE(three->GetBreakInfoU(info));
  EXPECT_FALSE(three->GetBreakInfoV(info));
}

// ---- counts, steps, tesselation -------------------------------------------------------------

TEST(LoftedSteps, CountsFollowTheSections) {
  Held<MbLoftedSurface> s(lofted::FiveOpen());
  EXPECT_EQ(s->GetVCount(), 11);
  // The count in u is that of the section with the most, so no section is sampled more coarsely
  // than it asks for.
  int most = 0;
  for (size_t i = 0; i < 5; ++i) most = std::max(most, s->GetSection(i).GetCount());
  EXPECT_EQ(s->GetUCount(), most);
}

TEST(LoftedSteps, StepVStopsJustPastTheNextWholeNumber) {
  for (MbLoftedSurface* made : {lofted::FiveOpen(), lofted::FourClosed(), lofted::FourOnZeroToThree()}) {
    Held<MbLoftedSurface> s(made);
    const std::vector<double> r = SplitMixUnits(60, 21);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = s->GetUMax() * r[i], v = s->GetVMin() + (s->GetVMax() - s->GetVMin()) * r[i + 1];
      for (double sag : {1e-3, 0.1, 10.0}) {
        const double step = s->StepV(u, v, sag);
        EXPECT_GT(step, 0.0);
        // The bound depends on whole numbers, not on the section parameters: from v = 1.3 the step
        // is at most 0.7 plus paramDeltaMin. The small excess puts the next v just past the whole
        // number, so the walk cannot stall there.
        EXPECT_LE(v + step, std::floor(v) + 1.0 + Math3D::paramDeltaMin + 1e-15);
        // Holds for the loosest sag of 10 as well, where the curvature no longer limits the step.
        EXPECT_LE(step, 0.5 * Math3D::paramDeltaMax);
      }
    }
  }
}

TEST(LoftedSteps, DeviationStepVKeepsWithinAFifthOfASectionAndHalf) {
  Held<MbLoftedSurface> s(lofted::FourOnZeroToThree());
  ASSERT_EQ(s->GetVMax(), 3.0);
  // The smallest angle would ask for very short steps and the largest for very long ones, so both
  // bounds come into play.
  for (double angle : {1e-4, 0.05, 0.3, 3.0})
    for (double v : {0.0, 0.4, 1.0, 2.5, 3.0}) {
      const double step = s->DeviationStepV(0.5, v, angle);
      // The range of 3 over four sections is 0.75, and a fifth of that is 0.15.
      EXPECT_GE(step, 0.15 - 1e-15);
      EXPECT_LE(step, 0.5);
    }
}

TEST(LoftedSteps, StepUBlendsTheSectionSteps) {
  Held<MbLoftedSurface> s(lofted::ThreeOpen());
  const SArray<double>& p = s->GetParams();
  for (double u : {0.1, 0.5, 0.9}) {
    // Asks the section for a step in its own parameter and carries it into u, the inverse of the
    // scale in Mapped: with a section range of 2 and a u span of 1, a step of 0.4 becomes 0.2.
    auto carried = [&](size_t j) {
      const MbCurve3D& c = s->GetSection(j);
      return c.Step(Mapped(*s, j, u), 0.01) * (s->GetUMax() - s->GetUMin()) / (c.GetTMax() - c.GetTMin());
    };
    EXPECT_NEAR(s->StepU(u, p[0], 0.01), carried(0), 1e-14);
    EXPECT_NEAR(s->StepU(u, p[2], 0.01), carried(2), 1e-14);
    // Three quarters of the way through the second interval, so the steps of sections 1 and 2 are
    // weighted with 0.25 and 0.75.
    const double v = 0.25 * p[1] + 0.75 * p[2];
    EXPECT_NEAR(s->StepU(u, v, 0.01), 0.25 * carried(1) + 0.75 * carried(2), 1e-14);
  }
}

TEST(LoftedSteps, TesselationSwapsItsBoundsAndEndsOnThem) {
  Held<MbLoftedSurface> s(lofted::FiveOpen());
  for (int kind : {0, 1}) {
    SArray<double> us, vs;
    // Both pairs of bounds are given in reverse, yet the lists must rise from the lower to the
    // upper one. The first argument is a sag of 0.01 for kind 0 and an angle of 0.2 for kind 1.
    s->GetTesselation(kind ? 0.2 : 0.01, kind, s->GetUMax(), s->GetUMin(), s->GetVMax(), s->GetVMin(), us,
                      vs);
    ASSERT_GE(us.Count(), 3u);
    ASSERT_GE(vs.Count(), 3u);
    // Compared exactly: a border that is off by rounding would leave a gap to a neighbouring
    // piece.
    EXPECT_EQ(us[0], s->GetUMin());
    EXPECT_EQ(us[us.Count() - 1], s->GetUMax());
    EXPECT_EQ(vs[0], s->GetVMin());
    EXPECT_EQ(vs[vs.Count() - 1], s->GetVMax());
    for (unsigned i = 1; i < vs.Count(); ++i) EXPECT_GT(vs[i], vs[i - 1]);
    for (unsigned i = 1; i < us.Count(); ++i) EXPECT_GT(us[i], us[i - 1]);
    // Every v step is the smallest of the steps sampled along u, but for the last two values.
    for (unsigned i = 0; i + 3 < vs.Count(); ++i) {
      // Repeats the choice independently: the smallest step over g + 1 values of u, both borders
      // included. A step taken at a single u could be too long elsewhere on the same row.
      double h = 1e300;
      const int g = s->GetUCount();
      for (int k = 0; k <= g; ++k) {
        const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * k / g;
        h = std::min(h, kind ? s->DeviationStepV(u, vs[i], 0.2) : s->StepV(u, vs[i], 0.01));
      }
      EXPECT_NEAR(vs[i + 1] - vs[i], h, 1e-12) << i;
    }
  }
  // A range shorter than one step: exactly its ends.
  SArray<double> us, vs;
  s->GetTesselation(0.01, 0, 0.2, 0.2 + 1e-4, 1.0, 1.0 + 1e-4, us, vs);
  ASSERT_EQ(vs.Count(), 2u);
  EXPECT_EQ(vs[0], 1.0);
  EXPECT_EQ(vs[1], 1.0 + 1e-4);
  ASSERT_EQ(us.Count(), 2u);
}

TEST(LoftedSteps, TesselationMovesTheValueBeforeAShortLastPiece) {
  // Four open sections on [0, 3] with the angle steps: 0.5 each (the cap), so [0, 1.1] walks
  // 0, 0.5, and 1.0 would leave less than a quarter step: it becomes 1.1, and 0.5 moves to the
  // middle between 0 and 1.1.
  Held<MbLoftedSurface> s(lofted::FourOnZeroToThree());
  SArray<double> us, vs;
  vs.Add(-7.0); // what the list held before stays
  s->GetTesselation(100.0, 1, 0.0, 1.0, 0.0, 1.1, us, vs);
  // The old value and three new ones. Stopping at 1.0 would leave 0.1, less than a quarter of 0.5,
  // that is 0.125, so no separate last piece is made.
  ASSERT_EQ(vs.Count(), 4u);
  EXPECT_EQ(vs[0], -7.0);
  EXPECT_EQ(vs[1], 0.0);
  EXPECT_NEAR(vs[2], 0.55, 1e-12);
  EXPECT_EQ(vs[3], 1.1);
}

// ---- iso-curves -----------------------------------------------------------------------------

TEST(LoftedIsoCurves, CurveUAtASectionIsThatSection) {
  for (MbLoftedSurface* made : {lofted::ThreeOpen(), lofted::FourClosed()}) {
    Held<MbLoftedSurface> s(made);
    const SArray<double>& p = s->GetParams();
    const size_t n = s->GetSectionsCount();
    for (unsigned j = 0; j < p.Count(); ++j) {
      for (double shift : {0.0, 0.5 * Math3D::paramEpsilon, -0.5 * Math3D::paramEpsilon}) {
        // Within the tolerance of a section, but not beyond the ends of the list.
        if ((j == 0 && shift < 0.0) || (j + 1 == p.Count() && shift > 0.0)) continue;
        std::unique_ptr<MbCurve3D> c(s->CurveU(p[j] + shift, nullptr));
        ASSERT_NE(c, nullptr);
        // The section's own piece, its parameter linear in u.
        for (double share : {0.0, 0.3, 1.0}) {
          // The iso-curve may run over a parameter range of its own, so both curves are compared
          // at equal shares of their ranges.
          const double u = s->GetUMax() * share, t = c->GetTMin() + (c->GetTMax() - c->GetTMin()) * share;
          testkit::ExpectPoint(CurvePoint(*c, t), CurvePoint(s->GetSection(j % n), Mapped(*s, j % n, u)),
                               1e-12);
        }
      }
      // The point is used as a pair of numbers, the start and the end of the wanted piece in u.
      MbCartPoint range(0.2, 0.7);
      std::unique_ptr<MbCurve3D> part(s->CurveU(p[j], &range));
      ASSERT_NE(part, nullptr);
      testkit::ExpectPoint(CurvePoint(*part, part->GetTMin()), Point(*s, 0.2, p[j]), 1e-12);
      testkit::ExpectPoint(CurvePoint(*part, part->GetTMax()), Point(*s, 0.7, p[j]), 1e-12);
    }
  }
}

TEST(LoftedIsoCurves, CurveUBetweenSectionsLiesOnTheSurface) {
  MbLoftedSurface* s = lofted::ThreeOpen(); // nobody holds it: the iso-curve must not delete it
  const double v = 0.5 * (s->GetParams()[0] + s->GetParams()[1]);
  std::unique_ptr<MbCurve3D> c(s->CurveU(v, nullptr));
  ASSERT_NE(c, nullptr);
  // The curve must not have taken a reference to the surface, since releasing that reference would
  // delete a surface nobody else holds.
  EXPECT_EQ(s->GetUseCount(), 0);
  for (double share : {0.0, 0.25, 0.6, 1.0}) {
    const double t = c->GetTMin() + (c->GetTMax() - c->GetTMin()) * share;
    const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * share;
    // Looser than at a section: between sections the curve has to follow the surface only to
    // within 1e-4.
    testkit::ExpectPoint(CurvePoint(*c, t), Point(*s, u, v), 1e-4);
  }
  // The curve is destroyed after the surface, at the end of the scope, so it must not depend on
  // the surface by then.
  delete s;
}

TEST(LoftedIsoCurves, CurveVInterpolatesAtTheSections) {
  for (MbLoftedSurface* made : {lofted::FiveOpen(), lofted::FourClosed()}) {
    Held<MbLoftedSurface> s(made);
    const double u = 0.37 * s->GetUMax();
    std::unique_ptr<MbCurve3D> c(s->CurveV(u, nullptr));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->IsA(), gt_Nurbs3D);
    EXPECT_EQ(c->IsClosed(), s->IsVClosed());
    EXPECT_NEAR(c->GetTMin(), s->GetVMin(), 1e-12);
    EXPECT_NEAR(c->GetTMax(), s->GetVMax(), 1e-12);
    const SArray<double>& p = s->GetParams();
    for (unsigned j = 0; j < p.Count(); ++j) {
      // The curve's parameter is the surface's v itself, so no mapping is needed and the
      // parameters of the sections can be used directly.
      testkit::ExpectPoint(CurvePoint(*c, p[j]), Point(*s, u, p[j]), 1e-10);
      MbVector3D d, e;
      c->_FirstDer(p[j], d);
      double uu = u, vv = p[j];
      s->DeriveV(uu, vv, e);
      // The tangent is not compared at the last parameter, where no interval begins.
      if (j + 1 < p.Count()) testkit::ExpectVector(d, e, 1e-9);
    }
    // Between the sections the cubic is the surface's own Hermite blend.
    for (unsigned j = 0; j + 1 < p.Count(); ++j) {
      // Off the middle on purpose of the check: at 0.6 of an interval the two sides of the blend
      // carry unequal weights, so swapped ends would show.
      const double v = 0.4 * p[j] + 0.6 * p[j + 1];
      testkit::ExpectPoint(CurvePoint(*c, v), Point(*s, u, v), 1e-9);
    }
  }
  // A part of the range: its ends and the sections inside.
  Held<MbLoftedSurface> s(lofted::FiveOpen());
  // For CurveV the pair is a range in v, and the curve keeps these values as its own parameters:
  // it starts at 0.5 and ends at 2.5.
  MbCartPoint range(0.5, 2.5);
  std::unique_ptr<MbCurve3D> c(s->CurveV(1.0, &range));
  ASSERT_NE(c, nullptr);
  testkit::ExpectPoint(CurvePoint(*c, 0.5), Point(*s, 1.0, 0.5), 1e-10);
  testkit::ExpectPoint(CurvePoint(*c, 2.5), Point(*s, 1.0, 2.5), 1e-10);
  MbCartPoint empty(1.0, 1.0);
  // A range without length has no curve, and the answer is null, not a degenerate one.
  EXPECT_EQ(s->CurveV(1.0, &empty), nullptr);
}

} // namespace

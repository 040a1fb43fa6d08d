// The Newton refinements' result codes, the damping of a step and the foot refinement, against
// closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/numeric/newton.h"

namespace {

static_assert(detail::newton_Broken == -1 && detail::newton_Budget == 0 && detail::newton_Found == 1,
              "the codes are the system's plain ints");

TEST(LimitNewtonStep, DampsAsTheRuleSays) {
  struct Case {
    double dt, prev;
    int iteration;
    bool limit;
    double limit1, limit2;
    double out;
    bool limited;
  } cases[] = {
      {0.5, 0.0, 0, true, 0.1, 1.0, 0.1, true}, // first iterations: the smaller limit
      {-0.5, 0.0, 1, true, 0.1, 1.0, -0.1, true},
      {0.5, 0.2, 3, true, 0.1, 1.0, 0.5, true}, // going on: at most limit2 and |dt|
      {3.0, 0.2, 3, true, 0.1, 1.0, 1.0, true},
      {3.0, 0.2, 6, true, 0.1, 1.0, 1.5, true},      // after iteration 5: half of |dt|
      {0.5, -0.2, 3, true, 0.1, 1.0, 0.05, true},    // turning back: half the smaller limit
      {0.05, -0.2, 3, true, 0.1, 1.0, 0.025, false}, // within the limit, turning back: halved
      {0.05, 0.2, 3, true, 0.1, 1.0, 0.05, false},
      {0.05, -0.2, 0, true, 0.1, 1.0, 0.05, false}, // iteration 0 never halves
      {5.0, -0.2, 3, false, 0.1, 1.0, 2.5, false},  // no limiting: only the halving
  };
  for (const Case& c : cases) {
    double dt = c.dt, prev = c.prev;
    EXPECT_EQ(detail::LimitNewtonStep(dt, prev, c.limit1, c.iteration, c.limit, c.limit2), c.limited) << c.dt;
    EXPECT_DOUBLE_EQ(dt, c.out) << c.dt << " at " << c.iteration;
    EXPECT_EQ(prev, dt);
  }
}

// The foot of a point on the unit circle (t the angle): the point's own angle.
struct CircleFoot {
  double px, py;
  int evaluations = 0;
  void operator()(double& t, double& f, double& fd, double& speed, double& dist) {
    ++evaluations;
    const double x = std::cos(t), y = std::sin(t);
    const double rx = x - px, ry = y - py;
    const double dx = -y, dy = x, ddx = -x, ddy = -y;
    f = rx * dx + ry * dy;
    fd = rx * ddx + ry * ddy + dx * dx + dy * dy;
    speed = 1.0;
    dist = std::hypot(rx, ry);
  }
};

TEST(ProjectionNewton, FindsTheFootOfAPointOnACircle) {
  const double range = 2.0 * std::acos(-1.0);
  for (double angle : {0.3, 1.7, 2.9, -2.0}) {
    for (double radius : {0.5, 2.0, 10.0}) {
      CircleFoot eval{radius * std::cos(angle), radius * std::sin(angle)};
      detail::FootRule rule{1e-12, detail::kNewtonRangeShare * range, true, 1e4, 8};
      double t = angle + 0.2;
      EXPECT_EQ(detail::ProjectionNewton(eval, t, rule), detail::newton_Found) << angle << " " << radius;
      EXPECT_NEAR(t, angle, 1e-12) << angle << " " << radius;
    }
  }
}

TEST(ProjectionNewton, ReportsBudgetAndBreak) {
  const double range = 2.0 * std::acos(-1.0);
  // A budget of one iteration is not enough from a start 0.05 off a foot (the one doubling too).
  CircleFoot far{2.0 * std::cos(1.0), 2.0 * std::sin(1.0)};
  detail::FootRule rule{1e-14, detail::kNewtonRangeShare * range, true, 1e4, 1};
  double t = 1.05;
  EXPECT_EQ(detail::ProjectionNewton(far, t, rule), detail::newton_Budget);
  EXPECT_LE(far.evaluations, 2 * rule.budget + 1);
  // The centre: every point is a foot; f and f' are both 0 there, and f = 0 passes the final
  // test's orthogonality: found, t unchanged.
  CircleFoot centre{0.0, 0.0};
  t = 0.4;
  EXPECT_EQ(detail::ProjectionNewton(centre, t, rule), detail::newton_Found);
  EXPECT_EQ(t, 0.4);
  // f' = 0: the final test. A point off the curve with |f| large is broken off.
  auto flat = [](double&, double& f, double& fd, double& speed, double& dist) {
    f = 1.0;
    fd = 0.0;
    speed = 1.0;
    dist = 1.0;
  };
  t = 0.0;
  EXPECT_EQ(detail::ProjectionNewton(flat, t, rule), detail::newton_Broken);
  // f' = 0 on the curve itself (dist below the tolerance at the speed): found.
  auto on = [](double&, double& f, double& fd, double& speed, double& dist) {
    f = 1.0;
    fd = 0.0;
    speed = 2.0;
    dist = 1e-15;
  };
  EXPECT_EQ(detail::ProjectionNewton(on, t, rule), detail::newton_Found);
  // f' = 0 where f is orthogonal within the fixed threshold and the curve moves: found.
  auto orthogonal = [](double&, double& f, double& fd, double& speed, double& dist) {
    f = 0.5 * detail::kFixedAngleRegion;
    fd = 0.0;
    speed = 2.0 * detail::kFootMinSpeed;
    dist = 1.0;
  };
  EXPECT_EQ(detail::ProjectionNewton(orthogonal, t, rule), detail::newton_Found);
}

TEST(ProjectionNewton, BreaksOffOnAValueThatIsNotFinite) {
  const double range = 2.0 * std::acos(-1.0);
  detail::FootRule rule{1e-12, detail::kNewtonRangeShare * range, true, 1e4, 8};
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // f or f' not a number (a curve that evaluates to NaN) at once, with t never made NaN.
  for (double bad : {nan, inf, -inf}) {
    for (bool inValue : {true, false}) {
      int evaluations = 0;
      auto broken = [&](double&, double& f, double& fd, double& speed, double& dist) {
        ++evaluations;
        f = inValue ? bad : 1.0;
        fd = inValue ? 2.0 : bad;
        speed = 1.0;
        dist = 1.0;
      };
      double t = 0.25;
      EXPECT_EQ(detail::ProjectionNewton(broken, t, rule), detail::newton_Broken) << bad << inValue;
      EXPECT_EQ(t, 0.25);
      EXPECT_EQ(evaluations, 1);
    }
  }
  // A start that is not a number gives no foot either.
  CircleFoot circle{1.0, 0.0};
  double t = nan;
  EXPECT_EQ(detail::ProjectionNewton(circle, t, rule), detail::newton_Broken);
}

} // namespace

// The shared walk: coverage of the range, the one guard policy (bad steps, the cap, bad ranges),
// the smallest step and the end rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/numeric/walk.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Walked {
  std::vector<std::pair<double, double>> intervals;
  detail::WalkEnd end;
};

template <class StepFn>
Walked WalkWith(double from, double to, const detail::WalkRule& rule, StepFn step) {
  Walked w;
  w.end = detail::Walk(from, to, rule, step, [&w](double a, double b) { w.intervals.emplace_back(a, b); });
  return w;
}

// Every interval starts where the one before ended; the first at from, the last at to.
void ExpectCovers(const Walked& w, double from, double to) {
  ASSERT_FALSE(w.intervals.empty());
  EXPECT_EQ(w.intervals.front().first, from);
  EXPECT_EQ(w.intervals.back().second, to);
  for (size_t i = 1; i < w.intervals.size(); ++i)
    EXPECT_EQ(w.intervals[i].first, w.intervals[i - 1].second) << i;
}

TEST(Walk, UsableStepsCoverTheRangeAndEndExactlyAtIt) {
  // Steps of 0.3 from 0 to 1: 0, 0.3, 0.6, 0.9, then 1 (the step to 1.2 ends at 1).
  Walked w = WalkWith(0.0, 1.0, detail::WalkRule(), [](double) { return 0.3; });
  EXPECT_EQ(w.end, detail::WalkEnd::Reached);
  ExpectCovers(w, 0.0, 1.0);
  EXPECT_EQ(w.intervals.size(), 4u);
  // The step may depend on t: t(k+1) = t(k) + step(t(k)).
  w = WalkWith(1.0, 2.0, detail::WalkRule(), [](double t) { return 0.25 * t; });
  ExpectCovers(w, 1.0, 2.0);
  ASSERT_EQ(w.intervals.size(), 4u); // 1, 1.25, 1.5625, 1.953125, then 2
  EXPECT_EQ(w.intervals[1].first, 1.25);
  EXPECT_EQ(w.intervals[2].first, 1.5625);
  EXPECT_EQ(w.intervals[3].first, 1.953125);
}

TEST(Walk, StepsEndingWithinEndEpsEndAtTheEnd) {
  detail::WalkRule rule;
  rule.endEps = 0.05;
  // 0, 0.3, 0.6, and 0.96 lies within 0.05 of 1: the third interval is the last.
  Walked w = WalkWith(0.0, 1.0, rule, [](double t) { return t < 0.5 ? 0.3 : 0.36; });
  ExpectCovers(w, 0.0, 1.0);
  EXPECT_EQ(w.intervals.size(), 3u);
  EXPECT_EQ(w.end, detail::WalkEnd::Reached);
}

// One guard policy: a step that is not finite, or that does not move t, ends the walk with one
// interval to the end.
TEST(Walk, ABadStepEndsTheWalkWithOneIntervalToTheEnd) {
  for (double bad : {kNaN, kInf, -kInf, 0.0, -0.5, 1e-300}) {
    // Two good steps, then the bad one.
    Walked w = WalkWith(1.0, 5.0, detail::WalkRule(), [bad](double t) { return t < 2.5 ? 1.0 : bad; });
    EXPECT_EQ(w.end, detail::WalkEnd::BadStep) << bad;
    ExpectCovers(w, 1.0, 5.0);
    ASSERT_EQ(w.intervals.size(), 3u) << bad;
    EXPECT_EQ(w.intervals[2].first, 3.0) << bad;
  }
}

TEST(Walk, IntervalsAreCountedAgainstTheCap) {
  detail::WalkRule rule;
  rule.maxIntervals = 8;
  Walked w = WalkWith(0.0, 1.0, rule, [](double) { return 1e-6; });
  EXPECT_EQ(w.end, detail::WalkEnd::Capped);
  ExpectCovers(w, 0.0, 1.0);
  EXPECT_EQ(w.intervals.size(), 8u);
  // A walk that needs exactly the cap is not cut by it.
  w = WalkWith(0.0, 1.0, rule, [](double) { return 0.125; });
  EXPECT_EQ(w.end, detail::WalkEnd::Reached);
  EXPECT_EQ(w.intervals.size(), 8u);
  // The default cap.
  w = WalkWith(0.0, 1.0, detail::WalkRule(), [](double) { return 1e-9; });
  EXPECT_EQ(w.end, detail::WalkEnd::Capped);
  ExpectCovers(w, 0.0, 1.0);
  EXPECT_EQ(w.intervals.size(), static_cast<size_t>(detail::kMaxWalkIntervals));
}

TEST(Walk, ARangeThatIsNotFiniteIsNotWalked) {
  const std::pair<double, double> ranges[] = {
      {0.0, kInf}, {-kInf, 0.0}, {kNaN, 1.0}, {0.0, kNaN}, {-1e300, kInf}};
  for (const auto& r : ranges) {
    int steps = 0;
    Walked w = WalkWith(r.first, r.second, detail::WalkRule(), [&steps](double) {
      ++steps;
      return 1.0;
    });
    EXPECT_EQ(w.end, detail::WalkEnd::BadRange) << r.first << " " << r.second;
    EXPECT_TRUE(w.intervals.empty());
    EXPECT_EQ(steps, 0);
  }
  // A huge but finite range is walked, within the cap.
  Walked w = WalkWith(-1e300, 1e300, detail::WalkRule(), [](double) { return 1e295; });
  EXPECT_EQ(w.end, detail::WalkEnd::Capped);
  ExpectCovers(w, -1e300, 1e300);
}

TEST(Walk, TheVisitorMayStopTheWalk) {
  std::vector<double> starts;
  detail::WalkEnd end = detail::Walk(
      0.0, 1.0, detail::WalkRule(), [](double) { return 0.1; },
      [&starts](double a, double) {
        starts.push_back(a);
        return starts.size() < 3;
      });
  EXPECT_EQ(end, detail::WalkEnd::Stopped);
  EXPECT_EQ(starts.size(), 3u);
}

TEST(Walk, TheSmallestStepRaisesShortAndUnusableSteps) {
  detail::WalkRule rule;
  rule.minStep = 0.25;
  for (double step : {kNaN, 0.0, -1.0, 1e-9, 0.25}) {
    Walked w = WalkWith(0.0, 1.0, rule, [step](double) { return step; });
    EXPECT_EQ(w.end, detail::WalkEnd::Reached) << step;
    ExpectCovers(w, 0.0, 1.0);
    EXPECT_EQ(w.intervals.size(), 4u) << step;
  }
  // A smallest step that is not finite (a range that is) ends at once.
  rule.minStep = kInf;
  Walked w = WalkWith(0.0, 1.0, rule, [](double) { return 0.1; });
  EXPECT_EQ(w.end, detail::WalkEnd::BadStep);
  ExpectCovers(w, 0.0, 1.0);
  EXPECT_EQ(w.intervals.size(), 1u);
}

TEST(Walk, AnEmptyOrReversedRangeGivesOneInterval) {
  for (double to : {2.0, 1.0}) {
    Walked w = WalkWith(2.0, to, detail::WalkRule(), [](double) { return 0.5; });
    EXPECT_EQ(w.end, detail::WalkEnd::Reached);
    ASSERT_EQ(w.intervals.size(), 1u);
    EXPECT_EQ(w.intervals[0], std::make_pair(2.0, to));
  }
}

// Walks of several pieces draw on one budget: a piece walks as a lone walk would while enough is
// left, the piece that spends the rest is capped there, and each piece after it is one interval.
TEST(WalkBudget, PiecesShareOneCap) {
  detail::WalkBudget budget(10);
  std::vector<Walked> pieces;
  for (double from : {0.0, 1.0, 2.0, 3.0, 4.0}) {
    const double h = from < 1.0 ? 0.25 : 0.1;
    Walked w;
    w.end = budget.Walk(
        from, from + 1.0, detail::WalkRule(), [h](double) { return h; },
        [&w](double a, double b) { w.intervals.emplace_back(a, b); });
    ExpectCovers(w, from, from + 1.0);
    pieces.push_back(w);
  }
  EXPECT_EQ(pieces[0].end, detail::WalkEnd::Reached);
  EXPECT_EQ(pieces[0].intervals.size(), 4u); // as a lone walk: its steps fit what was left
  EXPECT_EQ(pieces[1].end, detail::WalkEnd::Capped);
  EXPECT_EQ(pieces[1].intervals.size(), 6u); // the rest of the ten
  for (size_t i = 2; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].end, detail::WalkEnd::Capped) << i;
    EXPECT_EQ(pieces[i].intervals.size(), 1u) << i;
  }
  EXPECT_EQ(budget.Left(), 1);
  // A rule's own cap below what is left still holds.
  detail::WalkBudget roomy(100);
  detail::WalkRule rule;
  rule.maxIntervals = 3;
  int visited = 0;
  EXPECT_EQ(roomy.Walk(
                0.0, 1.0, rule, [](double) { return 0.25; }, [&visited](double, double) { ++visited; }),
            detail::WalkEnd::Capped);
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(roomy.Left(), 97);
}

// A visitor that stops the walk is honoured, and only what it visited is spent.
TEST(WalkBudget, AStoppedWalkSpendsWhatItVisited) {
  detail::WalkBudget budget;
  int visited = 0;
  auto stop = [&visited](double, double) { return ++visited < 5; };
  EXPECT_EQ(budget.Walk(
                0.0, 1.0, detail::WalkRule(), [](double) { return 0.01; }, stop),
            detail::WalkEnd::Stopped);
  EXPECT_EQ(visited, 5);
  EXPECT_EQ(budget.Left(), detail::kMaxWalkIntervals - 5);
}

} // namespace

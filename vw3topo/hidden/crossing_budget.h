#pragma once
// MbCrossingBudget: the box pairs that one step of a hidden-line calculation may meet while it
// crosses its curves: the outlines with one another and with the edges of their faces in the
// faces' parameter planes (MbDetachBody::CrossOutlines), and the projected pieces of each
// occlusion pass (CrossFirstPassPieces, CrossSecondPassPieces). Each pair of curves costs one and
// each pair of hot boxes their sweep meets another, solved or not; every pair draws from the one
// budget of its step instead of a fresh count of its own, so that no number of pieces, outlines or
// hot boxes multiplies the work. When the budget is spent the remaining crossings of the step are
// not sought: what was found is recorded, and every piece stays whole and owned where it was.
//
// The budget is the walk cap and an allowance for each curve of the step: well-formed solids meet a
// few tens of thousands of box pairs in a step (the holed box about 27,000 over some 300 pieces), while a
// damaged surface can give every piece the walk's full count of samples and every pair of them a solve.

#include "core/numeric/walk.h"

class MbCrossingBudget {
public:
  static constexpr long kSolves = detail::kMaxWalkIntervals;
  // What each curve of a step adds to its budget, so that large bodies keep their crossings.
  static constexpr long kSolvesPerCurve = 1000;
  // The budget of a step over `curves` curves.
  static long ForCurves(unsigned curves) { return kSolves + kSolvesPerCurve * static_cast<long>(curves); }
  // The cusps at which the outlines of one calculation are cut (MbDetachBody::SplitOutlinesAtCusps).
  static constexpr long kCusps = detail::kMaxWalkIntervals / 100;

  explicit MbCrossingBudget(long total = kSolves) : left_(total) {}

  // One solve taken: true while any is left, then false for good.
  bool Take() {
    if (left_ <= 0) return false;
    --left_;
    return true;
  }
  bool Spent() const { return left_ <= 0; }
  long Left() const { return left_ > 0 ? left_ : 0; }

private:
  long left_;
};

// The joint budget of the pair searches of two curves, and of a surface and a curve: what one
// search may compare and refine, shared by every search that a compound search runs for its
// parts (a contour's segments, a bounded surface's base and contours), so that no count of parts
// multiplies the work of one pair.
#pragma once

#include <cstdint>
#include <vector>

#include "core/numeric/walk.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

class MbCurve3D;

namespace detail {

// The most sample pairs one pair search compares, and the most pairs it refines by Newton (two
// curves whose samples are not numbers, or lie everywhere within each other's slack, pass every
// test that picks the pairs).
constexpr int64_t kMaxSamplePairs = int64_t(1) << 24;
constexpr int kMaxPairRefinements = 1 << 12;
// What the searches of one compound search may spend together: a few single searches' worth of
// sample pairs and walk intervals, so that a few parts each get a single search's whole budget
// and many parts share it; and room for many parts' refinements (a straight segment refines its
// one interval with every interval of the other curve), which cost a few evaluations each.
constexpr int64_t kMaxJointSamplePairs = 4 * kMaxSamplePairs;
constexpr int kMaxJointWalkIntervals = 4 * kMaxWalkIntervals;
constexpr int kMaxJointRefinements = 64 * kMaxPairRefinements;

// One curve's samples along its default walk: parameters, points and (when asked for) first
// derivatives.
struct CurveSamples {
  std::vector<double> t;
  std::vector<MbCartPoint3D> p;
  std::vector<MbVector3D> d;
  void push_back(double u) { t.push_back(u); }
  // The walk of c over its whole range (drawing its intervals from walks), then Evaluate.
  void Fill(const MbCurve3D& c, bool withDer, WalkBudget& walks);
  // The points (and with withDer the derivatives) at the parameters held.
  void Evaluate(const MbCurve3D& c, bool withDer);
  // Drops every other inner sample (the first and last stay); false when there is none.
  bool Thin();
  // Whether the curve shrinks to one point as far as its samples tell: every point within eps of
  // the first in each coordinate and, where the derivatives are held, none of them moving the
  // point by eps across the whole sampled range. Every piece of such a curve is the same piece to
  // a pair search (a pole side's edge, a curve on a surface where the surface stays at one point).
  bool AtOnePoint(double eps) const;
};

// What the searches of one compound search may still spend.
class PairBudget {
public:
  // The sample pairs one search may compare: a single search's cap, or what is left when less.
  int64_t Pairs() const { return pairs_ < kMaxSamplePairs ? pairs_ : kMaxSamplePairs; }
  // Whether a search may still start: pairs for the ends of two curves are left.
  bool Spent() const { return pairs_ < 4; }
  void SpendPairs(int64_t n) { pairs_ -= n < pairs_ ? n : pairs_; }
  // The refinements one search may run: a single search's cap, or what is left when less.
  int Refinements() const { return refinements_ < kMaxPairRefinements ? refinements_ : kMaxPairRefinements; }
  void SpendRefinements(int n) { refinements_ -= n < refinements_ ? n : refinements_; }
  // The intervals the walks of the searches' curves draw on.
  WalkBudget& Walks() { return walks_; }

  // The samples of c (with derivatives when withDer): kept for the curve the compound search
  // named as shared by all its parts (filled at first use), else filled into local.
  const CurveSamples& SamplesOf(const MbCurve3D& c, bool withDer, CurveSamples& local);
  // c.GetTRegion() (which may measure the curve), kept for the shared curve once taken.
  double RegionOf(const MbCurve3D& c);

private:
  friend class PairScope;
  int64_t pairs_ = kMaxJointSamplePairs;
  int refinements_ = kMaxJointRefinements;
  WalkBudget walks_{kMaxJointWalkIntervals};
  // The curve every part is searched against, and its samples once taken.
  const MbCurve3D* shared_ = nullptr;
  bool sharedFilled_ = false;
  bool sharedDer_ = false;
  CurveSamples sharedSamples_;
  double sharedRegion_ = -1.0;
};

// The budget of the searches run while a scope lives: the outermost scope makes a fresh one, the
// scopes opened inside it (the searches of the parts) share it. A compound search names the curve
// that all its parts are searched against (null when they differ), whose walk is then taken once;
// the name holds while the scope lives, and the one of the scope around it comes back after.
// The kernel is single-threaded: one compound search runs at a time.
class PairScope {
public:
  explicit PairScope(const MbCurve3D* shared = nullptr);
  ~PairScope();
  PairScope(const PairScope&) = delete;
  PairScope& operator=(const PairScope&) = delete;
  PairBudget& Budget() const { return *budget_; }

private:
  PairBudget own_;
  PairBudget* budget_;
  PairScope* outer_;
  const MbCurve3D* outerShared_;
};

} // namespace detail

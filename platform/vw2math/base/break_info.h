#pragma once
// MbBreakItem / MbBreakInfo: where a curve's (or a surface direction's) parameter has joints,
// knots or ends, and of which kind, whether the direction is closed, and its period.
// Break kinds: 1 joint of a composite curve (and the ends of a closed one), 2 end of an open
// curve or a node of a Hermite curve, 3 knot of a cubic spline; a NURBS knot gets
// order − multiplicity (at least 1). Lower kinds are sharper breaks.

#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"

struct MbBreakItem {
  int32_t kind;

  MbBreakItem() : kind(0) {}
  explicit MbBreakItem(int32_t k) : kind(k) {}
};

class MbBreakInfo {
public:
  SArray<double> params;     // break parameters, ascending
  SArray<MbBreakItem> items; // one per parameter, at the same index
  bool closed;
  double period; // tmax − tmin of a closed direction, 0 for an open one

  // Both arrays empty with the growth step delta; open, period 0.
  explicit MbBreakInfo(uint16_t delta = 1) : params(0, delta), items(0, delta), closed(false), period(0.0) {}

  unsigned Count() const { return params.Count(); }
  double Param(unsigned i) const { return params[i]; }
  int32_t Kind(unsigned i) const { return items[i].kind; }
  // Empties both arrays (storage kept); closed and period unchanged.
  void Flush() {
    params.Flush();
    items.Flush();
  }
  // Reserves room for n more entries in both arrays.
  void Reserve(unsigned n) {
    params.Reserve(n);
    items.Reserve(n);
  }

  // Appends (t, kind), unless the last break held lies within Math::paramRegion of t: then
  // nothing is appended and the held break keeps its parameter and kind. True when appended.
  bool Add(double t, int32_t kind);
  // Appends the breaks of other in order by the rule above (so a joint that both report is
  // held once). closed and period are not changed.
  void Add(const MbBreakInfo& other);

  // Restricts the information to [t1, t2] (swapped when t1 > t2): keeps, in ascending order,
  // the breaks that lie within [t1 − Math::paramRegion, t2 + Math::paramRegion]; on a closed
  // direction with a period the breaks repeat by whole periods, so every repetition inside the
  // interval is kept (over 10⁴ periods at most, and at most about detail::kMaxWalkIntervals
  // repetitions in all but never fewer than 5 periods; counted from the finite end when one end
  // is infinite; none when both are infinite or NaN). Afterwards the information is closed
  // (period kept) only when it was closed and t2 − t1 equals the period within
  // Math::paramRegion; otherwise open, period 0.
  // The ends t1 and t2 are not added as breaks.
  void Trimmed(double t1, double t2);

  // The first break at or beyond t (parameter ≥ t − Math::paramEpsilon), searched from the
  // index hint (corrected when it is out of place; set to the index found for the next call).
  // Returns that break's parameter and sets index to its index; when there is none, index = −1
  // and the result is t.
  double FindBound(double t, int& hint, int& index) const;
};

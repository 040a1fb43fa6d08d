/*
 * Builds and empties the pieces of detach edges and orders them for sorting: the constructor
 * copies sense and state from the edge, and the destructor deletes hot boxes and break points
 * through Clear.
 */
#include "vw3topo/hidden/detach_curve.h"

#include "vw3topo/hidden/detail/address_order.h"

MbDetachCurve::MbDetachCurve(MbDetachEdge* e, double t1, double t2, MbDetachVertex* s, MbDetachVertex* f)
    : tmin(1e300), tmax(-1e300), forward(e->orientation), start(s), finish(f), state(e->state),
      hotRects(1, true), breaks(1, true), edge(e) {
  // The range box puts the parameters in order: t1 = 5, t2 = 2 gives tmin 2 and tmax 5.
  detail::RangeBox range;
  range.AddX(t1);
  range.AddX(t2);
  tmin = range.xmin;
  tmax = range.xmax;
}

MbDetachCurve::~MbDetachCurve() { Clear(); }

void MbDetachCurve::Clear() {
  hotRects.Flush(doDelete);
  hotRects.Adjust();
  breaks.Flush(doDelete);
  breaks.Adjust();
}

void MbDetachCurve::ResetBoxAndMarks() {
  box.SetEmpty();
  hotRects.Flush(doDelete);
  breaks.Flush(doDelete);
}

int CompareCurveKey(const void* a, const void* b) {
  const MbDetachCurve* x = *static_cast<const MbDetachCurve* const*>(a);
  const MbDetachCurve* y = *static_cast<const MbDetachCurve* const*>(b);
  const int byEdge = detail::CompareAddress(x->edge, y->edge);
  if (byEdge != 0) return byEdge;
  return x->tmin > y->tmin ? 1 : -1;
}

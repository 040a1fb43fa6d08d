#pragma once
// MbHotCurve: the local linear form of a projected curve piece (a point, a vector and the curve
// parameter there). MbHotRect: a hot box of a projected or parameter-plane curve: its range box, the
// curve parameter it stands for and, optionally, a hot curve that it deletes when it owns it.

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3topo/hidden/detail/range_box.h"

class MbHotCurve {
public:
  MbCartPoint point;
  MbVector vector;
  double parameter;

  MbHotCurve(const MbCartPoint& p, const MbVector& v, double t) : point(p), vector(v), parameter(t) {}
};

class MbHotRect {
public:
  detail::RangeBox box;
  double parameter;
  MbHotCurve* hotCurve; // may be null
  bool ownsCurve;       // the destructor deletes hotCurve

  MbHotRect(MbHotCurve* curve, bool owns, const detail::RangeBox& b, double t)
      : box(b), parameter(t), hotCurve(curve), ownsCurve(owns) {}
  MbHotRect(const MbHotRect&) = delete;
  MbHotRect& operator=(const MbHotRect&) = delete;
  ~MbHotRect() {
    if (ownsCurve) delete hotCurve;
  }
};

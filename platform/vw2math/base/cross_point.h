#pragma once
// MbCrossPoint: a point common to two curves, with the parameter on each and the curves
// themselves (not held: no use count is raised). Trivially copyable (held in SArray).

#include "platform/vw2math/base/cart_point.h"

class MbCurve2D;

struct MbPointOnCurve {
  double t;
  const MbCurve2D* curve;

  MbPointOnCurve() : t(0.0), curve(nullptr) {}
  MbPointOnCurve(double tt, const MbCurve2D* c) : t(tt), curve(c) {}
};

class MbCrossPoint {
public:
  MbCartPoint p;
  MbPointOnCurve on1;
  MbPointOnCurve on2;

  MbCrossPoint() : p(), on1(), on2() {}
  MbCrossPoint(const MbCartPoint& pp, const MbCurve2D* c1, double t1, const MbCurve2D* c2, double t2)
      : p(pp), on1(t1, c1), on2(t2, c2) {}
  void Init(const MbCartPoint& pp, const MbCurve2D* c1, double t1, const MbCurve2D* c2, double t2) {
    p = pp;
    on1 = MbPointOnCurve(t1, c1);
    on2 = MbPointOnCurve(t2, c2);
  }
  // The same point with the roles of the two curves exchanged.
  void Swap() {
    MbPointOnCurve s = on1;
    on1 = on2;
    on2 = s;
  }
};

#pragma once
// MbHomogeneous: weighted 2D point (x, y, w) of rational curves: x and y are stored already
// multiplied by the weight w.

#include "platform/vw2math/base/cart_point.h"

class MbHomogeneous {
public:
  double x;
  double y;
  double w;

  MbHomogeneous() : x(0.0), y(0.0), w(0.0) {}
  MbHomogeneous(double xx, double yy, double ww) : x(xx), y(yy), w(ww) {}
  // (p.x·weight, p.y·weight, weight).
  MbHomogeneous(const MbCartPoint& p, double weight) : x(p.x * weight), y(p.y * weight), w(weight) {}

  void Init(double xx, double yy, double ww) {
    x = xx;
    y = yy;
    w = ww;
  }
  void Set(const MbCartPoint& p, double weight) {
    x = p.x * weight;
    y = p.y * weight;
    w = weight;
  }
  // The Cartesian point (x/w, y/w); the caller keeps w non-zero.
  MbCartPoint GetCartPoint() const { return MbCartPoint(x / w, y / w); }

  MbHomogeneous operator+(const MbHomogeneous& h) const { return MbHomogeneous(x + h.x, y + h.y, w + h.w); }
  MbHomogeneous operator-(const MbHomogeneous& h) const { return MbHomogeneous(x - h.x, y - h.y, w - h.w); }
  MbHomogeneous operator*(double k) const { return MbHomogeneous(x * k, y * k, w * k); }
  MbHomogeneous& operator+=(const MbHomogeneous& h) {
    x += h.x;
    y += h.y;
    w += h.w;
    return *this;
  }
  MbHomogeneous& operator*=(double k) {
    x *= k;
    y *= k;
    w *= k;
    return *this;
  }
};

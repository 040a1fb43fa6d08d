#pragma once
// MbFloatPoint: a pair of single-precision floats (grid parameters of display data).

#include "platform/vw2math/base/cart_point.h"

class MbFloatPoint {
public:
  float x;
  float y;

  MbFloatPoint() : x(0.0f), y(0.0f) {}
  MbFloatPoint(float xx, float yy) : x(xx), y(yy) {}
  MbFloatPoint(double xx, double yy) : x(static_cast<float>(xx)), y(static_cast<float>(yy)) {}
  explicit MbFloatPoint(const MbCartPoint& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}
  MbCartPoint GetCartPoint() const { return MbCartPoint(x, y); }
};

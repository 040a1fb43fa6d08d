#pragma once
// MbRect: axis-aligned rectangle (left, bottom, right, top). Empty start value
// (1e300, 1e300, −1e300, −1e300); empty when right < left or top < bottom.
// MbRect1D: one interval (zmin, zmax), empty when zmax < zmin.

#include <cmath>

#include "platform/vw2math/base/cart_point.h"

class MbMatrix;

class MbRect {
public:
  double left;
  double bottom;
  double right;
  double top;

  MbRect() : left(1e300), bottom(1e300), right(-1e300), top(-1e300) {}
  MbRect(double l, double b, double r, double t) : left(l), bottom(b), right(r), top(t) {}
  MbRect(const MbCartPoint& p1, const MbCartPoint& p2) : MbRect() {
    Include(p1);
    Include(p2);
  }

  void Init(double l, double b, double r, double t) {
    left = l;
    bottom = b;
    right = r;
    top = t;
  }
  void SetEmpty() {
    left = bottom = 1e300;
    right = top = -1e300;
  }
  bool IsEmpty() const { return right < left || top < bottom; }

  // Grows to hold the point / the rectangle (an empty rectangle adds nothing).
  void Include(const MbCartPoint& p) {
    if (p.x < left) left = p.x;
    if (p.x > right) right = p.x;
    if (p.y < bottom) bottom = p.y;
    if (p.y > top) top = p.y;
  }
  void Include(double x, double y) { Include(MbCartPoint(x, y)); }
  void Include(const MbRect& r) {
    if (r.IsEmpty()) return;
    if (r.left < left) left = r.left;
    if (r.right > right) right = r.right;
    if (r.bottom < bottom) bottom = r.bottom;
    if (r.top > top) top = r.top;
  }
  MbRect& operator|=(const MbCartPoint& p) {
    Include(p);
    return *this;
  }
  MbRect& operator|=(const MbRect& r) {
    Include(r);
    return *this;
  }

  double GetWidth() const { return IsEmpty() ? 0.0 : right - left; }
  double GetHeight() const { return IsEmpty() ? 0.0 : top - bottom; }
  double GetDiagonal() const { return IsEmpty() ? 0.0 : std::hypot(right - left, top - bottom); }
  MbCartPoint GetCentre() const { return MbCartPoint((left + right) * 0.5, (bottom + top) * 0.5); }
  // The point lies inside or within eps of the border.
  bool Contains(const MbCartPoint& p, double eps = 0.0) const {
    return p.x >= left - eps && p.x <= right + eps && p.y >= bottom - eps && p.y <= top + eps;
  }
  // The two rectangles overlap or lie within eps of each other; false when either is empty.
  bool Intersects(const MbRect& r, double eps = 0.0) const {
    if (IsEmpty() || r.IsEmpty()) return false;
    return r.left <= right + eps && left <= r.right + eps && r.bottom <= top + eps && bottom <= r.top + eps;
  }
  // Widens by d on every side (an empty rectangle stays empty).
  void Enlarge(double d) {
    if (IsEmpty()) return;
    left -= d;
    bottom -= d;
    right += d;
    top += d;
  }
  void Move(double dx, double dy) {
    if (IsEmpty()) return;
    left += dx;
    right += dx;
    bottom += dy;
    top += dy;
  }
  // Becomes the box of the four transformed corners (an empty rectangle stays empty).
  void Transform(const MbMatrix& m);
};

class MbRect1D {
public:
  double zmin;
  double zmax;

  MbRect1D() : zmin(1e300), zmax(-1e300) {}
  MbRect1D(double a, double b) : zmin(a), zmax(b) {}
  void Init(double a, double b) {
    zmin = a;
    zmax = b;
  }
  void SetEmpty() {
    zmin = 1e300;
    zmax = -1e300;
  }
  bool IsEmpty() const { return zmax < zmin; }
  void Include(double z) {
    if (z < zmin) zmin = z;
    if (z > zmax) zmax = z;
  }
  double Length() const { return IsEmpty() ? 0.0 : zmax - zmin; }
  bool Contains(double z, double eps = 0.0) const { return z >= zmin - eps && z <= zmax + eps; }
};

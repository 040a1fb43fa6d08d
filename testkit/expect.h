#pragma once
// The geometric expectations shared by the tests of every library (2D part; testkit/expect3d.h
// adds the 3D forms under the same names):
// * ExpectPoint, ExpectVector: coordinate by coordinate within an absolute tolerance;
// * ExpectExtendingDerivatives: the extending forms (_FirstDer .. _ThirdDer, parameter by value)
//   against central differences of the extending form one order below;
// * ExpectCorrectingDerivatives: the correcting forms (FirstDer .. ThirdDer, parameter by
//   reference) against central differences of the correcting form one order below; meant for
//   parameters at least h inside the range, where no correction happens;
// * RoundTrip, RoundTripAll, ExpectStreamRoundTrip: write to the object stream and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/vw2math/curve/curve.h"
#include "platform/vw3doc/tape.h"

namespace testkit {

inline void ExpectPoint(const MbCartPoint& p, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

inline void ExpectPoint(const MbCartPoint& p, const MbCartPoint& q, double tol = 1e-12) {
  ExpectPoint(p, q.x, q.y, tol);
}

inline void ExpectVector(const MbVector& v, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

// The point of the extending form at t.
inline MbCartPoint At(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  return p;
}

namespace detail {

// The coordinates of a vector type, for the expectations written once for 2D and 3D.
template <class V>
struct Coords;

template <>
struct Coords<MbVector> {
  static constexpr int count = 2;
  static double Get(const MbVector& v, int i) { return i == 0 ? v.x : v.y; }
};

// Derivative k (0: the point as a vector) of the extending or the correcting form at t.
template <class Vector, class Point, class Curve>
Vector DerivativeOf(const Curve& c, int k, double t, bool extending) {
  Point p;
  Vector v;
  double s = t;
  switch (k) {
  case 0:
    if (extending)
      c._PointOn(t, p);
    else
      c.PointOn(s, p);
    return Vector(p);
  case 1:
    if (extending)
      c._FirstDer(t, v);
    else
      c.FirstDer(s, v);
    return v;
  case 2:
    if (extending)
      c._SecondDer(t, v);
    else
      c.SecondDer(s, v);
    return v;
  default:
    if (extending)
      c._ThirdDer(t, v);
    else
      c.ThirdDer(s, v);
    return v;
  }
}

template <class Vector, class Point, class Curve>
void ExpectDerivativesOf(const Curve& c, double t, double tol, double h, bool extending) {
  const char* form = extending ? "extending" : "correcting";
  for (int k = 1; k <= 3; ++k) {
    Vector exact = DerivativeOf<Vector, Point>(c, k, t, extending);
    Vector fd = (DerivativeOf<Vector, Point>(c, k - 1, t + h, extending) -
                 DerivativeOf<Vector, Point>(c, k - 1, t - h, extending)) /
                (2.0 * h);
    double scale = std::max(1.0, exact.Length());
    for (int i = 0; i < Coords<Vector>::count; ++i)
      EXPECT_NEAR(Coords<Vector>::Get(exact, i), Coords<Vector>::Get(fd, i), tol * scale)
          << form << " derivative " << k << ", coordinate " << i << " at " << t;
  }
}

} // namespace detail

// Derivatives of orders 1 to 3 at t against central differences (step h) of the order below,
// all by the extending forms. tol is relative to max(1, size of the derivative).
inline void ExpectExtendingDerivatives(const MbCurve2D& c, double t, double tol = 1e-6, double h = 1e-5) {
  detail::ExpectDerivativesOf<MbVector, MbCartPoint>(c, t, tol, h, true);
}

// The same by the correcting forms; t must lie at least h inside the range.
inline void ExpectCorrectingDerivatives(const MbCurve2D& c, double t, double tol = 1e-6, double h = 1e-5) {
  detail::ExpectDerivativesOf<MbVector, MbCartPoint>(c, t, tol, h, false);
}

// ExpectExtendingDerivatives at n + 1 evenly spread parameters strictly inside the range.
inline void ExpectExtendingDerivativesOver(const MbCurve2D& c, int n = 8, double tol = 1e-6) {
  double t0 = c.GetTMin(), t1 = c.GetTMax();
  for (int i = 0; i <= n; ++i) {
    double t = t0 + (t1 - t0) * (0.02 + 0.96 * i / n);
    ExpectExtendingDerivatives(c, t, tol);
  }
}

// Correcting and extending forms agree inside the range; the correcting forms leave t in place
// there.
inline void ExpectFormsAgree(const MbCurve2D& c, int n = 6) {
  for (int i = 0; i <= n; ++i) {
    double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / n;
    double u = t;
    MbCartPoint p, q;
    MbVector d, e;
    c.PointOn(u, p);
    c._PointOn(u, q);
    EXPECT_NEAR(p.x, q.x, 1e-12) << t;
    EXPECT_NEAR(p.y, q.y, 1e-12) << t;
    c.FirstDer(u, d);
    c._FirstDer(u, e);
    EXPECT_NEAR(d.x, e.x, 1e-9) << t;
    EXPECT_NEAR(d.y, e.y, 1e-9) << t;
    EXPECT_NEAR(u, t, Math::paramEpsilon) << t;
  }
}

// After c.Transform(m) the point of c at t is the image under m of the point it had there.
inline void ExpectTransformMovesPoint(MbCurve2D& c, const MbMatrix& m, double t, double tol = 1e-12) {
  MbCartPoint q = At(c, t);
  c.Transform(m);
  q.Transform(m);
  ExpectPoint(At(c, t), q, tol);
}

// Writes the objects as object pointers into one stream and reads them back in order. Each
// result is a new object (use count 0) owned by the caller, null where the stream gave no T
// (what it gave instead is deleted). With error, *error receives the reader's error word;
// without, the read is expected to succeed. The write is always expected to succeed.
template <class T>
std::vector<T*> RoundTripAll(const std::vector<const T*>& objects, uint32_t* error = nullptr) {
  writer w;
  for (const T* o : objects) w.writeObjectPointer(o);
  EXPECT_TRUE(w.Good());
  reader r(w.Bytes().data(), w.Bytes().size());
  std::vector<T*> out;
  for (size_t i = 0; i < objects.size(); ++i) {
    TapeBase* b = r.readObjectPointer();
    T* t = dynamic_cast<T*>(b);
    if (t == nullptr) delete b;
    out.push_back(t);
  }
  if (error != nullptr)
    *error = r.ErrorWord();
  else
    EXPECT_TRUE(r.Good()) << "error word " << r.ErrorWord();
  return out;
}

// One object written and read back, as RoundTripAll.
template <class T>
T* RoundTrip(const T& object, uint32_t* error = nullptr) {
  return RoundTripAll<T>({&object}, error)[0];
}

// A curve written and read back alone: the copy has the same IsA and is IsSame both ways.
inline void ExpectStreamRoundTrip(const MbCurve2D& c) {
  MbCurve2D* back = RoundTrip(c);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->IsA(), c.IsA());
  EXPECT_TRUE(back->IsSame(c));
  EXPECT_TRUE(c.IsSame(*back));
  delete back;
}

} // namespace testkit

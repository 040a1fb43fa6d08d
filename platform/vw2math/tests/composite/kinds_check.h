#pragma once
// Checks shared by the tests of the analytic and composite curve kinds: derivatives against
// central differences of the lower order, correcting forms against extending ones, and a stream
// round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/vw2math/curve/curve.h"
#include "platform/vw3doc/tape.h"

namespace kinds_test {

// Derivatives of orders 1 to 3 at t against central differences (step h) of the order below.
// tol is relative to max(1, size of the derivative).
inline void ExpectDerivatives(const MbCurve2D& c, double t, double tol = 1e-6, double h = 1e-5) {
  MbCartPoint pa, pb;
  MbVector d1, d2, d3, a, b;
  c._FirstDer(t, d1);
  c._SecondDer(t, d2);
  c._ThirdDer(t, d3);
  c._PointOn(t + h, pa);
  c._PointOn(t - h, pb);
  MbVector fd1 = (pa - pb) / (2.0 * h);
  EXPECT_NEAR(d1.x, fd1.x, tol * std::max(1.0, d1.Length())) << "first derivative x at " << t;
  EXPECT_NEAR(d1.y, fd1.y, tol * std::max(1.0, d1.Length())) << "first derivative y at " << t;
  c._FirstDer(t + h, a);
  c._FirstDer(t - h, b);
  MbVector fd2 = (a - b) / (2.0 * h);
  EXPECT_NEAR(d2.x, fd2.x, tol * std::max(1.0, d2.Length())) << "second derivative x at " << t;
  EXPECT_NEAR(d2.y, fd2.y, tol * std::max(1.0, d2.Length())) << "second derivative y at " << t;
  c._SecondDer(t + h, a);
  c._SecondDer(t - h, b);
  MbVector fd3 = (a - b) / (2.0 * h);
  EXPECT_NEAR(d3.x, fd3.x, tol * std::max(1.0, d3.Length())) << "third derivative x at " << t;
  EXPECT_NEAR(d3.y, fd3.y, tol * std::max(1.0, d3.Length())) << "third derivative y at " << t;
}

// Derivatives at n + 1 evenly spread parameters strictly inside the range.
inline void ExpectDerivativesOver(const MbCurve2D& c, int n = 8, double tol = 1e-6) {
  double t0 = c.GetTMin(), t1 = c.GetTMax();
  for (int i = 0; i <= n; ++i) {
    double t = t0 + (t1 - t0) * (0.02 + 0.96 * i / n);
    ExpectDerivatives(c, t, tol);
  }
}

// Correcting and extending forms agree inside the range; t is left in place there.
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

inline void ExpectPoint(const MbCartPoint& p, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

inline MbCartPoint At(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  return p;
}

// After c.Transform(m) the point of c at t is the image under m of the point it had there.
inline void ExpectTransformMovesPoint(MbCurve2D& c, const MbMatrix& m, double t, double tol = 1e-12) {
  MbCartPoint q = At(c, t);
  c.Transform(m);
  q.Transform(m);
  ExpectPoint(At(c, t), q.x, q.y, tol);
}

// Writes the curves as object pointers into one stream and reads them back in order; the
// results (use count 0) belong to the caller. An object of another class comes back as null.
inline std::vector<MbCurve2D*> RoundTrip(const std::vector<const MbCurve2D*>& curves, uint32_t* error = nullptr) {
  writer w;
  for (const MbCurve2D* c : curves) {
    const_cast<MbCurve2D*>(c)->SetSharedFlag();
    w.writeObjectPointer(c);
  }
  EXPECT_EQ(w.ErrorWord(), 0u);
  reader r(w.Bytes().data(), w.Bytes().size());
  std::vector<MbCurve2D*> out;
  for (size_t i = 0; i < curves.size(); ++i) out.push_back(dynamic_cast<MbCurve2D*>(r.readObjectPointer()));
  if (error != nullptr) *error = r.ErrorWord();
  EXPECT_TRUE(r.Good());
  return out;
}

// A curve written and read back alone; IsSame of the copy and IsA kept.
inline void ExpectStreamRoundTrip(const MbCurve2D& c) {
  std::vector<MbCurve2D*> back = RoundTrip({&c});
  ASSERT_NE(back[0], nullptr);
  EXPECT_EQ(back[0]->IsA(), c.IsA());
  EXPECT_TRUE(back[0]->IsSame(c));
  EXPECT_TRUE(c.IsSame(*back[0]));
  delete back[0];
}

}  // namespace kinds_test

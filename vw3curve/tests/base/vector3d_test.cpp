// Vectors in space.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/vector3d.h"

using namespace testkit;

namespace {

const double kPi = 3.141592653589793;

} // namespace

// The containers copy items as bytes.
static_assert(std::is_trivially_copyable<MbVector3D>::value && sizeof(MbVector3D) == 24, "");

TEST(Vector3D, DirectionTests) {
  struct Case {
    MbVector3D a, b;
    bool colinear, roundColinear, ortogonal;
  } cases[] = {
      {{0, 0, 0}, {1, 2, 3}, true, true, true},       // zero vector: everything holds
      {{1, 0, 0}, {-1, 1e-7, 0}, true, true, false},  // opposite senses count
      {{1, 0, 0}, {1, 0.01, 0}, false, false, false}, // coarse test still too fine for 0.01
      {{1, 0, 0}, {1, 1e-3, 0}, false, true, false},  // within the coarse test only
      {{1, 0, 0}, {1e-6, 1, 0}, false, false, true},  // cosine 1e-6 within pi * 4e-7 ...
      {{1, 0, 0}, {2e-6, 1, 0}, false, false, false}, // ... and 2e-6 beyond it
      {{0, 0, 1e-10}, {1, 0, 1}, true, true, false},  // below lengthRegion: colinear, not zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Colinear(c.b), c.colinear) << c.b.x << " " << c.b.y;
    EXPECT_EQ(c.a.RoundColinear(c.b), c.roundColinear) << c.b.x << " " << c.b.y;
    EXPECT_EQ(c.a.Ortogonal(c.b), c.ortogonal) << c.b.x << " " << c.b.y;
  }
}

TEST(Vector3D, DirectionTestsIgnoreTheSettableAngle) {
  const double saved = Math3D::angleRegion;
  Math3D::angleRegion = 0.1;
  EXPECT_FALSE(MbVector3D(1, 0, 0).Colinear(MbVector3D(1, 1e-3, 0)));
  EXPECT_FALSE(MbVector3D(1, 0, 0).Ortogonal(MbVector3D(1, 1, 0)));
  Math3D::angleRegion = saved;
}

TEST(Vector3D, AngleAndItsSentinel) {
  EXPECT_EQ(MbVector3D().Angle(MbVector3D(1, 0, 0)), -Math::PI2);
  EXPECT_NEAR(MbVector3D(1, 0, 0).Angle(MbVector3D(0, 3, 0)), kPi / 2, 1e-15);
  EXPECT_NEAR(MbVector3D(1, 0, 0).Angle(MbVector3D(-2, 0, 0)), kPi, 1e-15);
  EXPECT_EQ(MbVector3D(1, 1, 0).Angle(MbVector3D(2, 2, 0)), 0.0);
}

TEST(Vector3D, RotateXYZ) {
  MbVector3D v(0, 1, 0);
  v.RotateXYZ(7, kPi / 2); // any other k: about X
  ExpectVector(v, 0, 0, 1);
  v.RotateXYZ(1, kPi / 2);
  ExpectVector(v, 1, 0, 0);
  v.RotateXYZ(2, kPi / 2);
  ExpectVector(v, 0, 1, 0);
  v.RotateXYZ(0, -kPi / 2);
  ExpectVector(v, 0, 0, -1);
}

TEST(Vector3D, ProductsAndNormalize) {
  MbVector3D a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a * b, 32);
  ExpectVector(a | b, -3, 6, -3, 0);
  MbMatrix3D m = a & b;
  const double rows[4][4] = {{4, 5, 6, 0}, {8, 10, 12, 0}, {12, 15, 18, 0}, {0, 0, 0, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.el[i][j], rows[i][j]);
  MbVector3D z;
  z.Normalize();
  ExpectVector(z, 0, 0, 0, 0);
  MbVector3D n(3, 0, 4);
  n.Normalize();
  ExpectVector(n, 0.6, 0, 0.8, 1e-15);
  // Set and Add: sums of weighted point coordinates.
  MbCartPoint3D p(1, 0, 0), q(0, 1, 0), r(0, 0, 1), s(1, 1, 1);
  MbVector3D w;
  ExpectVector(w.Set(p, 2, q, 3, r, 4, s, 1), 3, 4, 5, 0);
  ExpectVector(w.Add(p, -3), 0, 4, 5, 0);
  EXPECT_EQ((MbCartPoint3D(1, 2, 3) - MbCartPoint3D(0, 1, 1)).z, 2);
}

namespace {
// The perspective image of P (view along -z at distance d): (d x / w, d y / w, w), w = -z.
MbVector3D Image(double d, const MbCartPoint3D& P) {
  double w = -P.z;
  return MbVector3D(d * P.x / w, d * P.y / w, w);
}

// A cubic curve and a bicubic patch with depth well away from 0.
MbCartPoint3D CurveAt(double t) {
  return MbCartPoint3D(1 + 2 * t - t * t + 0.3 * t * t * t, -1 + t + 0.5 * t * t - 0.2 * t * t * t,
                       -5 + 0.7 * t - 0.4 * t * t + 0.1 * t * t * t);
}
MbVector3D CurveDer(double t, int k) {
  switch (k) {
  case 1:
    return MbVector3D(2 - 2 * t + 0.9 * t * t, 1 + t - 0.6 * t * t, 0.7 - 0.8 * t + 0.3 * t * t);
  case 2:
    return MbVector3D(-2 + 1.8 * t, 1 - 1.2 * t, -0.8 + 0.6 * t);
  default:
    return MbVector3D(1.8, -1.2, 0.6);
  }
}
MbCartPoint3D PatchAt(double u, double v) {
  return MbCartPoint3D(u + 0.5 * u * u * v, v - 0.3 * u * v * v + 0.2 * u * u,
                       -4 + 0.5 * u * v + 0.1 * u * u * v);
}
} // namespace

TEST(Vector3D, PerspectiveDerivativesMatchFiniteDifferences) {
  const double d = 3.0, t = 0.4, h = 1e-3;
  const MbCartPoint3D P = CurveAt(t);
  auto F = [&](double s) { return Image(d, CurveAt(s)); };
  MbVector3D fd1 = (F(t + h) - F(t - h)) / (2 * h);
  MbVector3D fd2 = (F(t + h) - F(t) * 2.0 + F(t - h)) / (h * h);
  MbVector3D fd3 = (F(t + 2 * h) - F(t + h) * 2.0 + F(t - h) * 2.0 - F(t - 2 * h)) / (2 * h * h * h);

  MbVector3D d1 = CurveDer(t, 1), d2 = CurveDer(t, 2), d3 = CurveDer(t, 3);
  MbVector3D g1 = d1, g2 = d2, g3 = d3;
  g1.PspDerivative(d, P);
  g2.PspDerivative2(d, P, d1);
  g3.PspDerivative3(d, P, d1, d2);
  ExpectVector(g1, fd1.x, fd1.y, fd1.z, 1e-6);
  ExpectVector(g2, fd2.x, fd2.y, fd2.z, 1e-5);
  ExpectVector(g3, fd3.x, fd3.y, fd3.z, 1e-4);

  // Mixed derivatives of a patch: P_uv and P_uuv, by central differences in u and v.
  const double u = 0.3, v = -0.2;
  auto G = [&](double a, double b) { return Image(d, PatchAt(a, b)); };
  MbVector3D fdUV = (G(u + h, v + h) - G(u + h, v - h) - G(u - h, v + h) + G(u - h, v - h)) / (4 * h * h);
  MbVector3D fdUUV = ((G(u + h, v + h) - G(u, v + h) * 2.0 + G(u - h, v + h)) -
                      (G(u + h, v - h) - G(u, v - h) * 2.0 + G(u - h, v - h))) /
                     (2 * h * h * h);
  const MbCartPoint3D Q = PatchAt(u, v);
  MbVector3D Pu(1 + u * v, -0.3 * v * v + 0.4 * u, 0.5 * v + 0.2 * u * v);
  MbVector3D Pv(0.5 * u * u, 1 - 0.6 * u * v, 0.5 * u + 0.1 * u * u);
  MbVector3D Puv(u, -0.6 * v, 0.5 + 0.2 * u);
  MbVector3D Puu(v, 0.4, 0.2 * v);
  MbVector3D Puuv(1, 0, 0.2);
  MbVector3D g4 = Puv, g5 = Puuv;
  g4.PspDerivative2Mix(d, Q, Pu, Pv);
  g5.PspDerivative3Mix(d, Q, Pu, Pv, Puv, Puu);
  ExpectVector(g4, fdUV.x, fdUV.y, fdUV.z, 1e-5);
  ExpectVector(g5, fdUUV.x, fdUUV.y, fdUUV.z, 1e-4);
}

TEST(Vector3D, PerspectiveFunctionsOnTheEyePlaneChangeNothing) {
  const MbCartPoint3D P(1, 2, 0);
  MbVector3D a(1, 2, 3);
  a.PspDerivative(2, P);
  ExpectVector(a, 1, 2, 3, 0); // z not even negated
  a.PspDerivative2(2, P, a);
  a.PspDerivative3Mix(2, P, a, a, a, a);
  a.PspNormal(2, P);
  a.PspNormalDerivative(2, P, a, a);
  ExpectVector(a, 1, 2, 3, 0);
}

TEST(Vector3D, PerspectiveNormalIsNormalOfTheImage) {
  // The plane through P spanned by A and B: the image normal is orthogonal to the image
  // tangents taken with their third component in the sense of the unprojected z.
  const double d = 2.5;
  const MbCartPoint3D P(0.7, -0.4, -3);
  const MbVector3D A(1, 0.2, 0.3), B(-0.1, 1, 0.5);
  MbVector3D N = A | B;
  MbVector3D ta = A, tb = B;
  ta.PspDerivative(d, P);
  tb.PspDerivative(d, P);
  ta.z = -ta.z;
  tb.z = -tb.z;
  N.PspNormal(d, P);
  EXPECT_NEAR(N.Length(), 1.0, 1e-15);
  EXPECT_NEAR(N * ta, 0.0, 1e-14);
  EXPECT_NEAR(N * tb, 0.0, 1e-14);

  // The derivative of that normal along a parameter, against central differences.
  auto normalAt = [&](double t) {
    MbVector3D n(0.2 + t, -0.5 + 0.3 * t * t, 1 - 0.2 * t);
    n.PspNormal(d, CurveAt(t));
    return n;
  };
  const double t = 0.25, h = 1e-4;
  MbVector3D fd = (normalAt(t + h) - normalAt(t - h)) / (2 * h);
  MbVector3D dn(1, 0.6 * t, -0.2);
  dn.PspNormalDerivative(d, CurveAt(t), MbVector3D(0.2 + t, -0.5 + 0.3 * t * t, 1 - 0.2 * t), CurveDer(t, 1));
  ExpectVector(dn, fd.x, fd.y, fd.z, 1e-7);
}

TEST(Vector3D, Record) {
  writer w(0x05000000); // no version gate for vectors
  w << MbVector3D(1, 2, 3);
  ASSERT_EQ(w.Bytes().size(), tapeHeaderSize + 24);
  reader r(w.Bytes().data(), w.Bytes().size());
  MbVector3D v;
  r >> v;
  ExpectVector(v, 1, 2, 3, 0);
  EXPECT_TRUE(r.Good());
}

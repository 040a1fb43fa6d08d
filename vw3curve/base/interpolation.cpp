/*
 * Evaluates polynomials through a few consecutive samples near a parameter. MbEitcken::Create and
 * EitckenCreate settle the ends first, then choose a window of nodes and combine their values in
 * local arrays until the last entry holds the result. The Interp functions clamp the index to
 * place the stencil, and Interpolate then multiplies the stencil's points by the weights from
 * LagrangeWeights. The first two may write a corrected t back, while the Interp functions use t as
 * given and extrapolate when it lies outside the stencil.
 */
#include "vw3curve/base/interpolation.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"

#include <algorithm>
#include <cmath>

MbEitcken::MbEitcken(void* d, double (*gp)(void*, unsigned int), void (*gv)(void*, unsigned int, MbVector3D&),
                     int (*fi)(void*, double), unsigned int n, unsigned char deg, bool ux, bool uy, bool uz)
    : data(d), getParam(gp), getPoint(gv), findIndex(fi), count(n), degree(deg), useX(ux), useY(uy),
      useZ(uz) {
  // The cast loses nothing, since count is at most degree here, hence at most 255. With count 0,
  // count - 1 would wrap round, so that case is kept out.
  if (count != 0 && degree >= count) degree = static_cast<unsigned char>(count - 1);
}

void MbEitcken::Create(double& t, MbVector3D& v) const {
  if (count == 0) return;
  const unsigned last = count - 1;
  // The last node is tested first, so it wins when t is near both ends or there is one node.
  if (getParam(data, last) - t < Math3D::paramRegion) {
    t = getParam(data, last);
    getPoint(data, last, v);
    return;
  }
  if (t - getParam(data, 0) < Math3D::paramRegion) {
    t = getParam(data, 0);
    getPoint(data, 0, v);
    return;
  }
  int e = findIndex(data, t);
  if (e < 0) return;
  // The fields are public: a degree set beyond the nodes after construction is bounded here.
  const int deg = static_cast<int>(std::min<unsigned>(degree, last));
  // Places the window about t: with 10 nodes, degree 4 and e = 5 it starts at 5 - 3 = 2 and uses
  // nodes 2 to 6. Signed arithmetic lets e = 1 give -2, which becomes 0; e = 9 gives 6, lowered to
  // 5 so that node 9 is the last.
  long long s = static_cast<long long>(e) - (deg / 2 + 1);
  if (s < 0)
    s = 0;
  else if (s > static_cast<long long>(count) - deg - 1)
    s = static_cast<long long>(count) - deg - 1;
  MbVector3D V[256];
  double T[256];
  for (int k = 0; k <= deg; ++k) {
    getPoint(data, static_cast<unsigned>(s + k), V[k]);
    T[k] = getParam(data, static_cast<unsigned>(s + k));
  }
  // After pass i, each V[j] with j > i is the value at t of the polynomial through nodes 0 to i
  // and j, so V[deg] ends up using them all. For parameters 0, 1, 2 with values 0, 1, 4 and t =
  // 1.5, the first pass gives 1.5 and 3, the second 2.25. Node parameters must differ, because den
  // divides.
  for (int i = 0; i < deg; ++i) {
    for (int j = i + 1; j <= deg; ++j) {
      const double a = T[j] - t, b = T[i] - t, den = T[j] - T[i];
      if (useX) V[j].x = (a * V[i].x - b * V[j].x) / den;
      if (useY) V[j].y = (a * V[i].y - b * V[j].y) / den;
      if (useZ) V[j].z = (a * V[i].z - b * V[j].z) / den;
    }
  }
  v = V[deg];
}

void EitckenCreate(SArray<MbCartPoint>& points, double& t, MbCartPoint& out, bool closed,
                   unsigned char degree) {
  const unsigned count = points.Count();
  if (count == 0 || std::isnan(t)) return;
  const unsigned n = closed ? count + 1 : count;
  // Subtracting the tolerance puts a t on a node into the span before it: t = 3 gives c = 2, and t
  // = 0 gives -1, which selects the first point.
  const double c = std::floor(t - Math3D::paramEpsilon);
  if (c < 0.0) {
    t = 0.0;
    out = points[0];
    return;
  }
  // An infinite t ends here or in the branch above, so c lies within 0 to n - 2 when it is cast
  // below.
  if (std::floor(t + Math3D::paramEpsilon) >= static_cast<double>(n - 1)) {
    t = static_cast<double>(n - 1);
    out = points[(n - 1) % count];
    return;
  }
  const int d = static_cast<int>(std::min<unsigned>(degree, n - 1));
  long long s = static_cast<long long>(c) - d / 2;
  if (s < 0)
    s = 0;
  else if (s > static_cast<long long>(n) - d - 1)
    s = static_cast<long long>(n) - d - 1;
  MbCartPoint V[256];
  // The window is clamped rather than wrapped, so in a closed sequence the modulus matters only
  // for the closing node, which reads points[0].
  for (int k = 0; k <= d; ++k) V[k] = points[static_cast<unsigned>(s + k) % count];
  for (int i = 0; i < d; ++i) {
    for (int j = i + 1; j <= d; ++j) {
      const double a = static_cast<double>(s + j) - t, b = static_cast<double>(s + i) - t;
      const double den = static_cast<double>(j - i);
      V[j].x = (a * V[i].x - b * V[j].x) / den;
      V[j].y = (a * V[i].y - b * V[j].y) / den;
    }
  }
  out = V[d];
}

namespace {

// Sizes the stencil arrays at five nodes; Interpolate does not compare deg with it, so a higher
// degree needs it raised first.
constexpr int kMaxDegree = 4;

// Weights w[m][k] = the m-th derivative at t of the Lagrange basis polynomial of stencil node k,
// for m = 0..deg. False when two stencil parameters coincide.
bool LagrangeWeights(double t, const double* T, int deg, double w[kMaxDegree + 1][kMaxDegree + 1]) {
  for (int k = 0; k <= deg; ++k) {
    // The product over j != k of (x - T[j]) expanded in u = x - t: each factor is (u + h_j).
    double poly[kMaxDegree + 1] = {1.0, 0.0, 0.0, 0.0, 0.0};
    int len = 0;
    double denom = 1.0;
    for (int j = 0; j <= deg; ++j) {
      if (j == k) continue;
      const double h = t - T[j];
      // Runs downwards so that poly[p - 1] still holds its value from before this factor.
      for (int p = len + 1; p > 0; --p) poly[p] = poly[p] * h + poly[p - 1];
      poly[0] *= h;
      ++len;
      denom *= T[k] - T[j];
    }
    if (denom == 0.0) return false;
    double factorial = 1.0;
    for (int m = 0; m <= deg; ++m) {
      if (m > 0) factorial *= m;
      // The coefficient of u^m is the m-th derivative divided by m!, hence the factorial. For T =
      // {0, 1}, t = 0.25 and k = 0, poly is {-0.75, 1} and denom is -1, giving weight 0.75 and
      // derivative weight -1.
      w[m][k] = factorial * poly[m] / denom;
    }
  }
  return true;
}

// Coordinates of the points of the two families, so that one routine serves both.
inline void Coords(const MbCartPoint3D& p, double* c) {
  c[0] = p.x;
  c[1] = p.y;
  c[2] = p.z;
}
inline void Coords(const MbCartPoint& p, double* c) {
  c[0] = p.x;
  c[1] = p.y;
}
inline void Store(const double* c, MbCartPoint3D& p) { p.Init(c[0], c[1], c[2]); }
inline void Store(const double* c, MbCartPoint& p) {
  p.x = c[0];
  p.y = c[1];
}
inline void Store(const double* c, MbVector3D& v) { v.Init(c[0], c[1], c[2]); }
inline void Store(const double* c, MbVector& v) { v.Init(c[0], c[1]); }

// first: the stencil's first node; deg: the degree; outs[m]: output of derivative m (m = 0 is
// the point, passed separately because of its type).
template <int Dim, class Point, class Vector>
bool Interpolate(double t, int first, int deg, const SArray<Point>& points, const SArray<double>& params,
                 Point* point, Vector* const* ders) {
  const int nT = static_cast<int>(params.Count());
  const int nP = static_cast<int>(points.Count());
  const int lastNode = first + deg;
  // Only the last node may lack a point of its own: 5 parameters with 4 points pass for lastNode =
  // 4, which then reads point 4 % 4 = 0.
  if (first < 0 || lastNode >= nT || nP < 1 || lastNode - 1 >= nP) return false;
  double T[kMaxDegree + 1] = {0.0, 0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k <= deg; ++k) T[k] = params[first + k];
  double w[kMaxDegree + 1][kMaxDegree + 1] = {};
  if (!LagrangeWeights(t, T, deg, w)) return false;
  double P[kMaxDegree + 1][3] = {};
  for (int k = 0; k <= deg; ++k) {
    int idx = first + k;
    if (k == deg) idx %= nP;
    Coords(points[idx], P[k]);
  }
  for (int m = 0; m <= deg; ++m) {
    if (m == 0 ? point == nullptr : ders[m - 1] == nullptr) continue;
    double c[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k <= deg; ++k)
      for (int a = 0; a < Dim; ++a) c[a] += P[k][a] * w[m][k];
    if (m == 0)
      Store(c, *point);
    else
      Store(c, *ders[m - 1]);
  }
  return true;
}

// The clamped index of each family member, from the count of parameters n.
int ClampLine(int i, int n) { return std::max(std::min(i, n - 1), 1); }
int ClampQuadrate(int i, int n) { return std::max(std::min(i, n - 1), 2); }
int ClampCube(int i, int n) { return std::max(std::min(i, n - 2), 2); }
int ClampFour(int i, int n) { return std::max(std::min(i, n - 3), 2); }

} // namespace

bool InterpLine(double t, int i, const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                MbCartPoint3D* point, MbVector3D* first) {
  // Interpolate reads one entry of d per derivative, so its length must equal the degree passed; a
  // null entry skips that output.
  MbVector3D* d[] = {first};
  return Interpolate<3>(t, ClampLine(i, static_cast<int>(params.Count())) - 1, 1, points, params, point, d);
}

bool InterpQuadrate(double t, int i, const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                    MbCartPoint3D* point, MbVector3D* first, MbVector3D* second) {
  MbVector3D* d[] = {first, second};
  return Interpolate<3>(t, ClampQuadrate(i, static_cast<int>(params.Count())) - 2, 2, points, params, point,
                        d);
}

bool InterpCube(double t, int i, const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                MbCartPoint3D* point, MbVector3D* first, MbVector3D* second, MbVector3D* third) {
  MbVector3D* d[] = {first, second, third};
  return Interpolate<3>(t, ClampCube(i, static_cast<int>(params.Count())) - 2, 3, points, params, point, d);
}

bool InterpFour(double t, int i, const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                MbCartPoint3D* point, MbVector3D* first, MbVector3D* second, MbVector3D* third,
                MbVector3D* fourth) {
  MbVector3D* d[] = {first, second, third, fourth};
  return Interpolate<3>(t, ClampFour(i, static_cast<int>(params.Count())) - 2, 4, points, params, point, d);
}

bool InterpLine(double t, int i, const SArray<MbCartPoint>& points, const SArray<double>& params,
                MbCartPoint* point, MbVector* first) {
  MbVector* d[] = {first};
  return Interpolate<2>(t, ClampLine(i, static_cast<int>(params.Count())) - 1, 1, points, params, point, d);
}

bool InterpQuadrate(double t, int i, const SArray<MbCartPoint>& points, const SArray<double>& params,
                    MbCartPoint* point, MbVector* first, MbVector* second) {
  MbVector* d[] = {first, second};
  return Interpolate<2>(t, ClampQuadrate(i, static_cast<int>(params.Count())) - 2, 2, points, params, point,
                        d);
}

bool InterpCube(double t, int i, const SArray<MbCartPoint>& points, const SArray<double>& params,
                MbCartPoint* point, MbVector* first, MbVector* second, MbVector* third) {
  MbVector* d[] = {first, second, third};
  return Interpolate<2>(t, ClampCube(i, static_cast<int>(params.Count())) - 2, 3, points, params, point, d);
}

// With 10 parameters, i = 9 is clamped to 7 and the stencil is nodes 5 to 9; with exactly 5, any i
// gives nodes 0 to 4.
bool InterpFour(double t, int i, const SArray<MbCartPoint>& points, const SArray<double>& params,
                MbCartPoint* point, MbVector* first, MbVector* second, MbVector* third, MbVector* fourth) {
  MbVector* d[] = {first, second, third, fourth};
  return Interpolate<2>(t, ClampFour(i, static_cast<int>(params.Count())) - 2, 4, points, params, point, d);
}

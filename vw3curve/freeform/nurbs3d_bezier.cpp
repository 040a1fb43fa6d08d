// MbNurbs3D: the conversions with the composite Bezier curve (CreateNURBS4 of a Bezier curve with as
// few knots as its joints allow, and CreateBezier, the way back).
#include <cmath>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// Every coordinate within Math3D::lengthEpsilon of 0.
bool IsZero(const MbVector3D& v) {
  return std::fabs(v.x) <= Math3D::lengthEpsilon && std::fabs(v.y) <= Math3D::lengthEpsilon &&
         std::fabs(v.z) <= Math3D::lengthEpsilon;
}

double Norm1(const MbVector3D& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

} // namespace

bool MbNurbs3D::CreateNURBS4(const MbBezier3D& bezier) {
  const SArray<MbCartPoint3D>& q = bezier.pointList;
  const int n = int(q.Count());
  if (n < 6) return false;
  const int nodes = n / 3, m = nodes - 1;
  const bool cls = bezier.closed && nodes >= 3;
  auto L = [&](int k) { return q[unsigned(3 * (k % nodes))]; };
  auto P = [&](int k) { return q[unsigned(3 * (k % nodes) + 1)]; };
  auto R = [&](int k) { return q[unsigned(3 * (k % nodes) + 2)]; };
  SArray<MbCartPoint3D> pts(0, 4);
  SArray<double> kts(0, 4), wts(0, 4);
  for (int i = 0; i < 4; ++i) kts.Add(0.0);
  pts.Add(P(0));
  pts.Add(R(0));
  double t = 1.0, h = 1.0;
  kts.Add(t);
  const int lastJoint = cls ? m : m - 1;
  for (int k = 1; k <= lastJoint; ++k) {
    const MbVector3D A = P(k) - L(k), B = R(k) - P(k);
    const bool corner = IsZero(A) || IsZero(B) ||
                        (A | B).Length() >= Math3D::paramEpsilon * A.Length() * B.Length() ||
                        // handles against each other: a cusp, whose knot must stay triple
                        !(A * B > 0.0);
    if (corner) {
      kts.Add(t);
      kts.Add(t);
      pts.Add(L(k));
      pts.Add(P(k));
      pts.Add(R(k));
      t += 1.0;
      kts.Add(t);
      h = 1.0;
      continue;
    }
    const double r = B.Length() / A.Length();
    const MbVector3D C = L(k) - R(k - 1), E = R(k) - L(k + 1);
    bool smooth2 = false;
    if (!IsZero(C) && !IsZero(E)) {
      const MbCartPoint3D X1 = L(k) + C * r, X2 = R(k) + E * (1.0 / r);
      const double tau = Math3D::paramEpsilon * Norm1(C * r) * Norm1(E * (1.0 / r));
      const MbVector3D d = X1 - X2;
      if (std::fabs(d.x) < tau && std::fabs(d.y) < tau && std::fabs(d.z) < tau) {
        pts.Add(MbCartPoint3D((X1.x + X2.x) / 2.0, (X1.y + X2.y) / 2.0, (X1.z + X2.z) / 2.0));
        smooth2 = true;
      }
    }
    if (!smooth2) {
      kts.Add(t);
      pts.Add(L(k));
      pts.Add(R(k));
    }
    h *= r;
    t += h;
    kts.Add(t);
  }
  for (int i = 0; i < 3; ++i) kts.Add(t);
  pts.Add(cls ? L(0) : L(m));
  pts.Add(cls ? P(0) : P(m));
  for (unsigned i = 0; i < pts.Count(); ++i) wts.Add(1.0);
  MbNurbs3D r;
  if (!r.Init(4, false, pts, wts, kts, ncf_BezierCubic)) return false;
  Init(r);
  Refresh();
  return true;
}

bool MbNurbs3D::CreateBezier(MbBezier3D& bezier) const {
  if (order != 4 || closed || pointList.Count() < 4 || IsPeriodicForm()) return false;
  // a rational curve has no polynomial Bezier form
  for (double w : weights)
    if (w != 1.0) return false;
  MbNurbs3D c(*this);
  // the distinct interior knot values, each raised to multiplicity 3 (a Bezier joint)
  std::vector<double> values;
  for (int i = 4; i + 4 < int(c.knots.Count()); ++i) {
    const double v = c.knots[unsigned(i)];
    if (values.empty() || v != values.back()) values.push_back(v);
  }
  for (double v : values) {
    double x = v;
    c.InsertKnots(x, 3, 0.0);
  }
  const unsigned np = c.pointList.Count();
  if (np < 4 || (np - 1) % 3 != 0 || c.knots.Count() != np + 4) return false;
  for (unsigned i = 4; i + 4 < c.knots.Count(); ++i)
    if (c.KnotMultiplicity(int(i)) > 3) return false;
  bezier.InitCtrlPoints(c.pointList);
  return true;
}

#include "platform/vw2math/composite/offset_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/composite/detail/held_basis.h"
#include "platform/vw3doc/tape.h"

namespace {

// C + d·n and its first two derivatives at basis parameter t (extending forms of the basis).
// With s = |C′|, u = C′/s, n = u turned by +90° and κ = C′ × C″ / s³: n′ = −κ·s·u, so
// P′ = s(1 − dκ)·u = f·u and P″ = f′·u + f·κ·s·n.
void OffsetPoint(const MbCurve2D& b, double d, double t, int order, MbCartPoint& p, MbVector& d1,
                 MbVector& d2) {
  MbVector c1, c2, c3;
  b._PointOn(t, p);
  b._FirstDer(t, c1);
  double s = c1.Length();
  if (s < Math::LengthEps) {
    // No normal where the basis stops: the offset stays on it.
    d1 = c1;
    if (order >= 2) b._SecondDer(t, d2);
    return;
  }
  MbVector u = c1 / s, n = u.Perpendicular();
  p += n * d;
  if (order < 1) return;
  b._SecondDer(t, c2);
  double kappa = c1.Cross(c2) / (s * s * s);
  double f = s * (1.0 - d * kappa);
  d1 = u * f;
  if (order < 2) return;
  b._ThirdDer(t, c3);
  double ds = u * c2;
  double dkappa = c1.Cross(c3) / (s * s * s) - 3.0 * kappa * ds / s;
  double df = ds * (1.0 - d * kappa) - s * d * dkappa;
  d2 = u * df + n * (f * kappa * s);
}

// Relative parameter step of the finite differences: about the cube root of the double precision,
// where the truncation and rounding errors of central differences balance.
constexpr double kDiffStepShare = 1e-5;

double DiffStep(const MbCurve2D& c) {
  return kDiffStepShare * std::max(1.0, std::fabs(c.GetTMax() - c.GetTMin()));
}

// The factor a transform gives an offset distance: its linear scale, negative for a mirror.
double DistanceFactor(double det) { return (det < 0.0 ? -1.0 : 1.0) * std::sqrt(std::fabs(det)); }

} // namespace

// ---- MbOffsetCurve ----------------------------------------------------------------------------

MbOffsetCurve::MbOffsetCurve(MbCurve2D& b, double d, bool same)
    : basis(detail::HoldBasis(b, same)), distance(d) {}

MbOffsetCurve::MbOffsetCurve(TapeInit init)
    : MbCurve2D(init), basis(detail::HoldBasis(*detail::NewStandInBasis(), true)), distance(0.0) {}

MbOffsetCurve::MbOffsetCurve(const MbOffsetCurve& other)
    : MbCurve2D(other), basis(detail::HoldBasis(*other.basis, false)), distance(other.distance) {}

MbOffsetCurve::~MbOffsetCurve() { basis->Release(); }

MbCurve2D* MbOffsetCurve::Duplicate() const { return new MbOffsetCurve(*this); }

bool MbOffsetCurve::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbOffsetCurve& o = static_cast<const MbOffsetCurve&>(other);
  return std::fabs(distance - o.distance) < Math::LengthEps && basis->IsSame(*o.basis);
}

bool MbOffsetCurve::IsEqual(const MbCurve2D& other) const {
  return other.IsA() == IsA() && basis->IsEqual(*static_cast<const MbOffsetCurve&>(other).basis);
}

bool MbOffsetCurve::SetEqual(const MbCurve2D& other) {
  if (!IsEqual(other)) return false;
  const MbOffsetCurve& o = static_cast<const MbOffsetCurve&>(other);
  if (!basis->SetEqual(*o.basis)) return false;
  distance = o.distance;
  return true;
}

void MbOffsetCurve::Transform(const MbMatrix& m) {
  basis->Transform(m);
  distance *= DistanceFactor(m.Determinant());
}

bool MbOffsetCurve::Scale(double sx, double sy, double& k) {
  bool r = basis->Scale(sx, sy, k);
  distance *= DistanceFactor(sx * sy);
  return r;
}

void MbOffsetCurve::Inverse() {
  basis->Inverse();
  distance = -distance;
}

void MbOffsetCurve::PointOn(double& t, MbCartPoint& p) const {
  CorrectParameter(t);
  _PointOn(t, p);
}
void MbOffsetCurve::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _FirstDer(t, d);
}
void MbOffsetCurve::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _SecondDer(t, d);
}
void MbOffsetCurve::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _ThirdDer(t, d);
}
void MbOffsetCurve::_PointOn(double t, MbCartPoint& p) const {
  MbVector d1, d2;
  OffsetPoint(*basis, distance, t, 0, p, d1, d2);
}
void MbOffsetCurve::_FirstDer(double t, MbVector& d) const {
  MbCartPoint p;
  MbVector d2;
  OffsetPoint(*basis, distance, t, 1, p, d, d2);
}
void MbOffsetCurve::_SecondDer(double t, MbVector& d) const {
  MbCartPoint p;
  MbVector d1;
  OffsetPoint(*basis, distance, t, 2, p, d1, d);
}
void MbOffsetCurve::_ThirdDer(double t, MbVector& d) const {
  double h = DiffStep(*basis);
  MbVector a, b;
  _SecondDer(t + h, a);
  _SecondDer(t - h, b);
  d = (a - b) / (2.0 * h);
}

MbCurve2D* MbOffsetCurve::Trimmed(double t1, double t2, int sense) const {
  MbCurve2D* piece = basis->Trimmed(t1, t2, sense);
  if (piece == nullptr) return nullptr;
  // A reversed piece has its left side where this curve has its right.
  return new MbOffsetCurve(*piece, sense > 0 ? distance : -distance, true);
}

void MbOffsetCurve::Read(reader& in, MbOffsetCurve* obj) {
  MbCurve2D::Read(in, obj);
  detail::ReadBasis(in, obj->basis, [obj](const MbCurve2D& b) { return &b != obj; });
  in >> obj->distance;
  if (!detail::Finite(obj->distance)) {
    obj->distance = 0.0;
    in.SetError(tapeBadObject);
  }
}

void MbOffsetCurve::Write(writer& out, const MbOffsetCurve* obj) {
  MbCurve2D::Write(out, obj);
  detail::WriteBasis(out, obj->basis);
  out << obj->distance;
}

// ---- MbOffsetExtendedCurve --------------------------------------------------------------------

MbOffsetExtendedCurve::MbOffsetExtendedCurve(MbCurve2D& b, double d, bool same)
    : basis(detail::HoldBasis(b, same)), distance(d), tmin(0.0), tmax(0.0), tb1(0.0), tb2(0.0) {
  Init(basis->GetTMin(), basis->GetTMax());
}

MbOffsetExtendedCurve::MbOffsetExtendedCurve(MbCurve2D& b, double d, double t1, double t2, bool same)
    : basis(detail::HoldBasis(b, same)), distance(d), tmin(0.0), tmax(0.0), tb1(0.0), tb2(0.0) {
  Init(t1, t2);
}

MbOffsetExtendedCurve::MbOffsetExtendedCurve(TapeInit init)
    : MbCurve2D(init), basis(detail::HoldBasis(*detail::NewStandInBasis(), true)), distance(0.0), tmin(0.0),
      tmax(1.0), tb1(0.0), tb2(1.0) {}

MbOffsetExtendedCurve::MbOffsetExtendedCurve(const MbOffsetExtendedCurve& other)
    : MbCurve2D(other), basis(detail::HoldBasis(*other.basis, false)), distance(other.distance),
      tmin(other.tmin), tmax(other.tmax), tb1(other.tb1), tb2(other.tb2) {}

MbOffsetExtendedCurve::~MbOffsetExtendedCurve() { basis->Release(); }

void MbOffsetExtendedCurve::Init(double t1, double t2) {
  tmin = std::min(t1, t2);
  tmax = std::max(t1, t2);
  if (basis->IsClosed()) {
    tb1 = tmin;
    tb2 = tmax;
    return;
  }
  double bmin = basis->GetTMin(), bmax = basis->GetTMax();
  tb1 = std::min(std::max(tmin, bmin), bmax);
  tb2 = std::min(std::max(tmax, bmin), bmax);
}

MbCurve2D* MbOffsetExtendedCurve::Duplicate() const { return new MbOffsetExtendedCurve(*this); }

bool MbOffsetExtendedCurve::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbOffsetExtendedCurve& o = static_cast<const MbOffsetExtendedCurve&>(other);
  return std::fabs(distance - o.distance) < Math::LengthEps &&
         std::fabs(tmin - o.tmin) < Math::paramEpsilon && std::fabs(tmax - o.tmax) < Math::paramEpsilon &&
         std::fabs(tb1 - o.tb1) < Math::paramEpsilon && std::fabs(tb2 - o.tb2) < Math::paramEpsilon &&
         basis->IsSame(*o.basis);
}

bool MbOffsetExtendedCurve::IsEqual(const MbCurve2D& other) const {
  return other.IsA() == IsA() && basis->IsEqual(*static_cast<const MbOffsetExtendedCurve&>(other).basis);
}

bool MbOffsetExtendedCurve::SetEqual(const MbCurve2D& other) {
  if (!IsEqual(other)) return false;
  const MbOffsetExtendedCurve& o = static_cast<const MbOffsetExtendedCurve&>(other);
  if (!basis->SetEqual(*o.basis)) return false;
  distance = o.distance;
  tmin = o.tmin;
  tmax = o.tmax;
  tb1 = o.tb1;
  tb2 = o.tb2;
  return true;
}

void MbOffsetExtendedCurve::Transform(const MbMatrix& m) {
  if (basis->IsA() == mt_Line) {
    double k = 1.0, shift = 0.0;
    TransformOnLine(m, k, shift);
    return;
  }
  basis->Transform(m);
  distance *= DistanceFactor(m.Determinant());
}

bool MbOffsetExtendedCurve::Scale(double sx, double sy, double& k) {
  if (basis->IsA() == mt_Line) {
    MbMatrix m;
    m.Scale(sx, sy);
    double stretch = 1.0, shift = 0.0;
    TransformOnLine(m, stretch, shift);
    // The parameters are only multiplied when the map does not slide the offset along the line.
    bool pure = std::fabs(shift) < Math::paramEpsilon;
    k = pure ? stretch : 1.0;
    return pure;
  }
  bool r = basis->Scale(sx, sy, k);
  if (r) {
    tmin *= k;
    tmax *= k;
    tb1 *= k;
    tb2 *= k;
  }
  distance *= DistanceFactor(sx * sy);
  return r;
}

void MbOffsetExtendedCurve::Inverse() {
  double oldMax = basis->GetTMax();
  basis->Inverse();
  // The reversed basis runs w → newMin + (oldMax − w): the same length of parameter from its new
  // start. Its range may move (a cosinusoid's goes to [−tmax, −tmin]), so the new start is read
  // after the reversal.
  double b = basis->GetTMin() + oldMax;
  double m1 = b - tmax, m2 = b - tmin, n1 = b - tb2, n2 = b - tb1;
  tmin = m1;
  tmax = m2;
  tb1 = n1;
  tb2 = n2;
  distance = -distance;
}

bool MbOffsetExtendedCurve::IsClosed() const {
  if (!basis->IsClosed()) return false;
  return std::fabs((tmax - tmin) - (basis->GetTMax() - basis->GetTMin())) < Math::paramEpsilon;
}

void MbOffsetExtendedCurve::PointOn(double& t, MbCartPoint& p) const {
  CorrectParameter(t);
  _PointOn(t, p);
}
void MbOffsetExtendedCurve::FirstDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _FirstDer(t, d);
}
void MbOffsetExtendedCurve::SecondDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _SecondDer(t, d);
}
void MbOffsetExtendedCurve::ThirdDer(double& t, MbVector& d) const {
  CorrectParameter(t);
  _ThirdDer(t, d);
}
void MbOffsetExtendedCurve::_PointOn(double t, MbCartPoint& p) const {
  MbVector a, b, c;
  Evaluate(t, 0, p, a, b, c);
}
void MbOffsetExtendedCurve::_FirstDer(double t, MbVector& d) const {
  MbCartPoint p;
  MbVector b, c;
  Evaluate(t, 1, p, d, b, c);
}
void MbOffsetExtendedCurve::_SecondDer(double t, MbVector& d) const {
  MbCartPoint p;
  MbVector a, c;
  Evaluate(t, 2, p, a, d, c);
}
void MbOffsetExtendedCurve::_ThirdDer(double t, MbVector& d) const {
  MbCartPoint p;
  MbVector a, b;
  Evaluate(t, 3, p, a, b, d);
}

MbCurve2D* MbOffsetExtendedCurve::Trimmed(double t1, double t2, int sense) const {
  if (IsClosed()) {
    double per = tmax - tmin;
    if (sense > 0 && t2 <= t1) t2 += per;
    if (sense <= 0 && t1 <= t2) t1 += per;
  }
  if (std::fabs(t1 - t2) < Math::paramEpsilon) return nullptr;
  MbOffsetExtendedCurve* piece = new MbOffsetExtendedCurve(*basis, distance, t1, t2, false);
  if (sense <= 0) piece->Inverse();
  return piece;
}

void MbOffsetExtendedCurve::Read(reader& in, MbOffsetExtendedCurve* obj) {
  MbCurve2D::Read(in, obj);
  detail::ReadBasis(in, obj->basis, [obj](const MbCurve2D& b) { return &b != obj; });
  in >> obj->distance >> obj->tmin >> obj->tmax >> obj->tb1 >> obj->tb2;
  // Values that are not numbers are no record of this curve: the offset by 0 over the basis range.
  MbOffsetExtendedCurve* o = obj;
  if (!detail::Finite(o->distance) || !detail::FiniteRange(o->tmin, o->tmax) ||
      !detail::FiniteRange(o->tb1, o->tb2)) {
    o->distance = 0.0;
    o->Init(o->basis->GetTMin(), o->basis->GetTMax());
    in.SetError(tapeBadObject);
  }
}

void MbOffsetExtendedCurve::Write(writer& out, const MbOffsetExtendedCurve* obj) {
  MbCurve2D::Write(out, obj);
  detail::WriteBasis(out, obj->basis);
  out << obj->distance << obj->tmin << obj->tmax << obj->tb1 << obj->tb2;
}

void MbOffsetExtendedCurve::Evaluate(double t, int order, MbCartPoint& p, MbVector& d1, MbVector& d2,
                                     MbVector& d3) const {
  d1.Init(0.0, 0.0);
  d2.Init(0.0, 0.0);
  d3.Init(0.0, 0.0);
  bool before = t < tb1 && !basis->IsClosed();
  bool after = t > tb2 && !basis->IsClosed();
  if (before || after) {
    double e = before ? tb1 : tb2;
    MbCartPoint q;
    MbVector v, unused;
    OffsetPoint(*basis, distance, e, 1, q, v, unused);
    p = q + v * (t - e);
    d1 = v;
    return;
  }
  OffsetPoint(*basis, distance, t, std::min(order, 2), p, d1, d2);
  if (order >= 3) {
    // Central difference of the second derivative, one-sided at the ends of the basis interval
    // where the extension (with its zero second derivative) begins.
    double h = DiffStep(*basis);
    double a = t + h, b = t - h;
    if (!basis->IsClosed()) {
      if (a > tb2) a = t;
      if (b < tb1) b = t;
    }
    if (a > b) {
      MbCartPoint q;
      MbVector u1, sa, sb;
      OffsetPoint(*basis, distance, a, 2, q, u1, sa);
      OffsetPoint(*basis, distance, b, 2, q, u1, sb);
      d3 = (sa - sb) / (a - b);
    }
  }
}

void MbOffsetExtendedCurve::TransformOnLine(const MbMatrix& m, double& k, double& shift) {
  // With u the line's direction and n its normal, the map takes the point o + t·u + d·n to
  // o′ + (t·k + d·α)·u′ + (d·det/k)·n′ (k the stretch of u, α the part of the image of n along
  // the new direction u′): the offset of the moved line at distance d·det/k, its parameters
  // stretched by k and shifted by d·α (no shift for a similarity).
  MbVector u, n;
  basis->_FirstDer(0.0, u);
  n = u.Perpendicular();
  MbVector an = m.Apply(n);
  double det = m.Determinant();
  k = detail::TransformLineBasis(*basis, m);
  MbVector v;
  basis->_FirstDer(0.0, v);
  shift = distance * (an * v);
  tmin = tmin * k + shift;
  tmax = tmax * k + shift;
  tb1 = tb1 * k + shift;
  tb2 = tb2 * k + shift;
  distance *= det / k;
}

TAPE_REGISTER(MbOffsetCurve);

TAPE_REGISTER(MbOffsetExtendedCurve);

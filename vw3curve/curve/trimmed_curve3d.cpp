#include "vw3curve/curve/trimmed_curve3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/containers/ssarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/detail/held_basis3d.h"

namespace {

// Brings t into [lo, hi] by whole periods p = hi - lo as adding p while t < lo, or subtracting it
// while t > hi, would: a t more than a few periods away is first brought near by an exact
// remainder, and the walk that follows is bounded (a period below the spacing of doubles at t
// cannot move it). A t that is not finite, or a period that is not positive and finite, is left
// as it is.
double WrapInto(double t, double lo, double hi) {
  const double p = hi - lo;
  if (!(p > 0.0) || !std::isfinite(p) || !std::isfinite(t)) return t;
  const double far = 32.0 * p, below = lo - t, above = t - hi;
  if (below > far && std::isfinite(below))
    t = lo - std::fmod(below, p);
  else if (above > far && std::isfinite(above))
    t = hi + std::fmod(above, p);
  for (int i = 0; t < lo && i < 48; ++i) t += p;
  for (int i = 0; t > hi && i < 48; ++i) t -= p;
  return t;
}

// -1, 0 or +1: a sense of any size multiplied by another stays a sense.
int SignOf(int s) { return s > 0 ? 1 : (s < 0 ? -1 : 0); }

MbTrimmedCurve3D* AsTrimmed(MbCurve3D& c) {
  return c.IsA() == gt_TrimmedCurve3D ? dynamic_cast<MbTrimmedCurve3D*>(&c) : nullptr;
}

} // namespace

MbTrimmedCurve3D::MbTrimmedCurve3D(MbCurve3D& basis, double t1, double t2, int s, bool same)
    : MbCurve3D(), basisCurve(nullptr), trim1(0.0), trim2(0.0), sense(1) {
  MbCurve3D* b = &basis;
  s = SignOf(s);
  if (MbTrimmedCurve3D* inner = AsTrimmed(basis)) {
    inner->ParameterFrom(t1);
    inner->ParameterFrom(t2);
    s *= inner->sense;
    // Only the inner basis is held: the piece given stays its owner's (a new one handed over is
    // the caller's to release).
    b = inner->basisCurve;
  }
  basisCurve = detail::HoldBasis(*b, same);
  InitParam(t1, t2, s);
}

MbTrimmedCurve3D::MbTrimmedCurve3D(MbCurve3D& basis, const MbCartPoint3D& p1, const MbCartPoint3D& p2)
    : MbCurve3D(), basisCurve(nullptr), trim1(0.0), trim2(0.0), sense(1) {
  double t1 = basis.GetTMin(), t2 = basis.GetTMin();
  basis.NearPointProjection(p1, t1, false);
  basis.NearPointProjection(p2, t2, false);
  MbCurve3D* b = &basis;
  int s = 1;
  if (MbTrimmedCurve3D* inner = AsTrimmed(basis)) {
    inner->ParameterFrom(t1);
    inner->ParameterFrom(t2);
    s = inner->sense;
    b = inner->basisCurve;
  }
  basisCurve = detail::HoldBasis(*b, false);
  InitParam(t1, t2, s);
}

MbTrimmedCurve3D::MbTrimmedCurve3D(const MbTrimmedCurve3D& other)
    : MbCurve3D(other), basisCurve(detail::HoldBasis(*other.basisCurve, false)), trim1(other.trim1),
      trim2(other.trim2), sense(other.sense) {}

MbTrimmedCurve3D::MbTrimmedCurve3D(TapeInit tag)
    : MbCurve3D(tag), basisCurve(detail::HoldStandInBasis()), trim1(0.0), trim2(0.0), sense(1) {}

MbTrimmedCurve3D::~MbTrimmedCurve3D() { basisCurve->Release(); }

void MbTrimmedCurve3D::InitParam(double t1, double t2, int s) {
  const double eps = Math3D::paramEpsilon;
  trim1 = trim2 = 0.0;
  if (s != 0) {
    const double tmin = basisCurve->GetTMin(), tmax = basisCurve->GetTMax();
    if (basisCurve->IsClosed()) {
      const double P = tmax - tmin;
      t1 = WrapInto(t1, tmin, tmax);
      t2 = WrapInto(t2, tmin, tmax);
      if (std::fabs(tmin - t1) < eps) t1 = tmin;
      if (std::fabs(tmax - t1) < eps) t1 = tmax;
      if (std::fabs(tmin - t2) < eps) t2 = tmin;
      if (std::fabs(tmax - t2) < eps) t2 = tmax;
      trim1 = t1;
      // Ends a whole period apart are one point of the loop as well (tmin and tmax): taken as the
      // whole loop, not as the empty piece that moving trim2 by the period would leave.
      double d = std::fabs(t1 - t2);
      if (d < eps || std::fabs(d - P) < eps) {
        trim2 = s > 0 ? t1 + P : t1 - P;
      } else {
        trim2 = t2;
        if (s > 0 && trim2 < trim1) trim2 += P;
        if (s < 0 && trim2 > trim1) trim2 -= P;
      }
    } else if ((t2 > t1) == (s > 0)) {
      if (basisCurve->IsA() == gt_Line3D) {
        trim1 = t1;
        trim2 = t2;
      } else {
        if (t1 < tmin)
          t1 = tmin;
        else if (t1 > tmax)
          t1 = tmax;
        else if (s > 0 && std::fabs(t1 - tmin) < eps)
          t1 = tmin;
        else if (s < 0 && std::fabs(t1 - tmax) < eps)
          t1 = tmax;
        if (t2 < tmin)
          t2 = tmin;
        else if (t2 > tmax)
          t2 = tmax;
        else if (s > 0 && std::fabs(t2 - tmax) < eps)
          t2 = tmax;
        else if (s < 0 && std::fabs(t2 - tmin) < eps)
          t2 = tmin;
        if (s > 0 ? t2 > t1 : t1 > t2) {
          trim1 = t1;
          trim2 = t2;
        }
      }
    }
  }
  if (!std::isfinite(trim1) || !std::isfinite(trim2)) trim1 = trim2 = 0.0;
  sense = trim2 > trim1 ? 1 : -1;
}

bool MbTrimmedCurve3D::SetBasisCurve(MbCurve3D& curve) {
  if (&curve == basisCurve) return true;
  if (detail::ReachesHolder(curve, *this)) return false;
  detail::ReplaceBasis(basisCurve, curve);
  return true;
}

void MbTrimmedCurve3D::ParameterFrom(double& t) const {
  t = sense > 0 ? trim1 + t : trim1 - t;
  if (basisCurve->IsClosed()) t = WrapInto(t, basisCurve->GetTMin(), basisCurve->GetTMax());
}

void MbTrimmedCurve3D::ParameterInto(double& t) const {
  const double bmin = basisCurve->GetTMin(), bmax = basisCurve->GetTMax();
  const bool basisClosed = basisCurve->IsClosed();
  const double P = basisClosed ? bmax - bmin : 0.0;
  const double L = GetTMax();
  if (basisClosed) t = WrapInto(t, bmin, bmax);
  t = sense > 0 ? t - trim1 : trim1 - t;
  if (IsClosed()) {
    if (t < 0.0)
      t += L;
    else if (t > L)
      t -= L;
  } else if (basisClosed) {
    // The repetition of t nearer to the piece [0, L].
    if (t < 0.0) {
      double u = t + P;
      if (u <= L || u - L < -t) t = u;
    } else if (t > L) {
      double u = t - P;
      if (u >= 0.0 || -u < t - L) t = u;
    }
  }
}

double MbTrimmedCurve3D::GetBasisParameter(double& t) const {
  const double L = GetTMax();
  if (IsClosed()) {
    t = WrapInto(t, 0.0, L);
  } else {
    if (!(t >= 0.0)) t = 0.0;
    if (t > L) t = L;
  }
  return sense > 0 ? trim1 + t : trim1 - t;
}

int MbTrimmedCurve3D::IsA() const { return gt_TrimmedCurve3D; }

MbTrimmedCurve3D* MbTrimmedCurve3D::Duplicate() const { return new MbTrimmedCurve3D(*this); }

bool MbTrimmedCurve3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_TrimmedCurve3D) return false;
  const MbTrimmedCurve3D* o = dynamic_cast<const MbTrimmedCurve3D*>(&other);
  return o != nullptr && basisCurve->IsSame(*o->basisCurve) &&
         std::fabs(trim1 - o->trim1) < Math3D::paramEpsilon &&
         std::fabs(trim2 - o->trim2) < Math3D::paramEpsilon && sense == o->sense;
}

bool MbTrimmedCurve3D::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != gt_TrimmedCurve3D) return false;
  const MbTrimmedCurve3D* o = dynamic_cast<const MbTrimmedCurve3D*>(&other);
  return o != nullptr && basisCurve->IsEqual(*o->basisCurve);
}

bool MbTrimmedCurve3D::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbTrimmedCurve3D& o = static_cast<const MbTrimmedCurve3D&>(other);
  if (!basisCurve->SetEqual(*o.basisCurve)) return false;
  trim1 = o.trim1;
  trim2 = o.trim2;
  sense = o.sense;
  return true;
}

void MbTrimmedCurve3D::Transform(const MbMatrix3D& m) { basisCurve->Transform(m); }

void MbTrimmedCurve3D::Move(const MbVector3D& v) { basisCurve->Move(v); }

void MbTrimmedCurve3D::Rotate(const MbAxis3D& axis, double angle) { basisCurve->Rotate(axis, angle); }

bool MbTrimmedCurve3D::Scale(double sx, double sy, double sz, double& factor) {
  bool scaled = basisCurve->Scale(sx, sy, sz, factor);
  if (scaled) {
    trim1 *= factor;
    trim2 *= factor;
  }
  return scaled;
}

double MbTrimmedCurve3D::GetTMax() const { return std::fabs(trim2 - trim1); }

double MbTrimmedCurve3D::GetTMin() const { return 0.0; }

bool MbTrimmedCurve3D::IsClosed() const {
  if (!basisCurve->IsClosed()) return false;
  double basisRange = basisCurve->GetTMax() - basisCurve->GetTMin();
  return std::fabs((GetTMax() - GetTMin()) - basisRange) < Math3D::paramEpsilon;
}

void MbTrimmedCurve3D::PointOn(double& t, MbCartPoint3D& p) const {
  double w = GetBasisParameter(t);
  basisCurve->PointOn(w, p);
}

void MbTrimmedCurve3D::FirstDer(double& t, MbVector3D& d) const {
  double w = GetBasisParameter(t);
  basisCurve->FirstDer(w, d);
  if (sense <= 0) d = -d;
}

void MbTrimmedCurve3D::SecondDer(double& t, MbVector3D& d) const {
  double w = GetBasisParameter(t);
  basisCurve->SecondDer(w, d);
}

void MbTrimmedCurve3D::ThirdDer(double& t, MbVector3D& d) const {
  double w = GetBasisParameter(t);
  basisCurve->ThirdDer(w, d);
  if (sense <= 0) d = -d;
}

void MbTrimmedCurve3D::Normal(double& t, MbVector3D& v) const {
  double w = GetBasisParameter(t);
  basisCurve->Normal(w, v);
}

void MbTrimmedCurve3D::_PointOn(double t, MbCartPoint3D& p) const {
  basisCurve->_PointOn(sense > 0 ? trim1 + t : trim1 - t, p);
}

void MbTrimmedCurve3D::_FirstDer(double t, MbVector3D& d) const {
  basisCurve->_FirstDer(sense > 0 ? trim1 + t : trim1 - t, d);
  if (sense <= 0) d = -d;
}

void MbTrimmedCurve3D::_SecondDer(double t, MbVector3D& d) const {
  basisCurve->_SecondDer(sense > 0 ? trim1 + t : trim1 - t, d);
}

void MbTrimmedCurve3D::_ThirdDer(double t, MbVector3D& d) const {
  basisCurve->_ThirdDer(sense > 0 ? trim1 + t : trim1 - t, d);
  if (sense <= 0) d = -d;
}

void MbTrimmedCurve3D::_Normal(double t, MbVector3D& v) const {
  basisCurve->_Normal(sense > 0 ? trim1 + t : trim1 - t, v);
}

// The ends are exchanged as they stand: running InitParam again could snap them, or turn a piece
// shorter than the tolerance into a whole loop.
void MbTrimmedCurve3D::Inverse() {
  std::swap(trim1, trim2);
  sense = trim2 > trim1 ? 1 : -1;
}

MbCurve3D& MbTrimmedCurve3D::GetBasisCurve() { return *basisCurve; }

MbCurve3D* MbTrimmedCurve3D::Trimmed(double t1, double t2, int s) const {
  double w1 = sense > 0 ? trim1 + t1 : trim1 - t1;
  double w2 = sense > 0 ? trim1 + t2 : trim1 - t2;
  return new MbTrimmedCurve3D(*basisCurve, w1, w2, (s > 0 ? 1 : -1) * sense, false);
}

double MbTrimmedCurve3D::Curvature(double t) const { return basisCurve->Curvature(GetBasisParameter(t)); }

double MbTrimmedCurve3D::Step(double t, double sag) const {
  return basisCurve->Step(GetBasisParameter(t), sag);
}

double MbTrimmedCurve3D::DeviationStep(double t, double angle) const {
  return basisCurve->DeviationStep(GetBasisParameter(t), angle);
}

bool MbTrimmedCurve3D::GetBreakInfo(MbBreakInfo& info) const {
  if (!basisCurve->GetBreakInfo(info)) return false;
  const unsigned n = info.Count();
  for (unsigned i = 0; i < n; ++i)
    info.params[i] = sense > 0 ? info.params[i] - trim1 : trim1 - info.params[i];
  if (sense <= 0) {
    // Running against the basis turns the order of its breaks around.
    std::reverse(info.params.begin(), info.params.end());
    std::reverse(info.items.begin(), info.items.end());
  }
  return true;
}

bool MbTrimmedCurve3D::IsDegenerate() const {
  return basisCurve->IsDegenerate() || GetTMax() - GetTMin() < Math3D::paramEpsilon;
}

bool MbTrimmedCurve3D::IsStraight() const { return basisCurve->IsStraight(); }

bool MbTrimmedCurve3D::IsPlanar() const { return basisCurve->IsPlanar(); }

void MbTrimmedCurve3D::ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier) {
  basisCurve->ChangeCarrier(oldCarrier, newCarrier);
}

void MbTrimmedCurve3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  // The basis collects into an array of its own: its duplicate test must not compare basis
  // parameters with the own parameters the caller already holds.
  SArray<double> onBasis(0, 4);
  basisCurve->PointProjection(p, onBasis, ext);
  if (onBasis.Count() == 0) return;
  const bool closed = IsClosed();
  if (!ext && closed) ext = true;
  const double L = GetTMax();
  const bool basisClosed = basisCurve->IsClosed();
  const double P = basisClosed ? basisCurve->GetTMax() - basisCurve->GetTMin() : 0.0;
  SSArray<double> ordered(onBasis.Count() + 2, 1);
  unsigned at = 0;
  if (!ext) {
    ordered.Add(0.0, at);
    ordered.Add(L, at);
  }
  for (double tb : onBasis) {
    double t = sense > 0 ? tb - trim1 : trim1 - tb;
    if (P > 0.0 && std::isfinite(P) && std::isfinite(t)) {
      t -= std::floor(t / P) * P;
      if (ext && !closed && t > L && std::fabs(t - P) < t - L) t -= P;
    }
    if (ext || (0.0 < t && t < L)) ordered.Add(t, at);
  }
  for (unsigned i = 0; i < ordered.Count(); ++i) {
    double t = ordered[i];
    if (i == 0 || t > params[params.Count() - 1] + Math3D::paramEpsilon) params.Add(t);
  }
  params.Adjust();
}

bool MbTrimmedCurve3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  double own = t;
  double tb = GetBasisParameter(own);
  if (!basisCurve->NearPointProjection(p, tb, ext)) return false;
  const double L = GetTMax();
  const bool closed = IsClosed();
  double u = sense > 0 ? tb - trim1 : trim1 - tb;
  if (basisCurve->IsClosed()) {
    const double P = basisCurve->GetTMax() - basisCurve->GetTMin();
    if (P > 0.0 && std::isfinite(P) && std::isfinite(u)) {
      u -= std::floor(u / P) * P;
      if (ext && !closed && u > L && std::fabs(u - P) < u - L) u -= P;
    }
  }
  if (!ext && !closed && (u < 0.0 || u > L)) {
    // The basis's nearest point lies off the piece, but another foot of p may lie on it, nearer
    // than both ends (the next turn of a helix): the nearest of the ends and of the feet on the
    // piece is taken, the start on a tie.
    SArray<double> feet(0, 4);
    PointProjection(p, feet, false);
    MbCartPoint3D q;
    _PointOn(0.0, q);
    double best = p.DistanceToPoint(q);
    u = 0.0;
    _PointOn(L, q);
    if (p.DistanceToPoint(q) < best) {
      best = p.DistanceToPoint(q);
      u = L;
    }
    for (double f : feet) {
      if (!(f > 0.0 && f < L)) continue;
      _PointOn(f, q);
      double d = p.DistanceToPoint(q);
      if (d < best) {
        best = d;
        u = f;
      }
    }
  }
  t = u;
  return true;
}

double MbTrimmedCurve3D::GetRadius() const { return basisCurve->GetRadius(); }

MbCurve2D* MbTrimmedCurve3D::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  MbCartPoint own(0.0, GetTMax());
  if (range != nullptr) {
    own = *range;
    bool whole = false, seam = false;
    if (!CheckTrimmedRgn(0.0, GetTMax(), IsClosed(), own, whole, seam)) return nullptr;
    *range = own;
  }
  double x = own.x, y = own.y;
  ParameterFrom(x);
  ParameterFrom(y);
  MbCartPoint onBasis = sense > 0 ? MbCartPoint(x, y) : MbCartPoint(y, x);
  MbCurve2D* map = basisCurve->GetMap(place, sag, &onBasis);
  if (map != nullptr && sense <= 0) map->Inverse();
  return map;
}

int MbTrimmedCurve3D::GetCount() const { return basisCurve->GetCount(); }

void MbTrimmedCurve3D::Read(reader& in, MbTrimmedCurve3D* obj) {
  MbCurve3D::Read(in, obj);
  detail::ReadBasis(in, obj->basisCurve, [obj](MbCurve3D& b) { return !detail::ReachesHolder(b, *obj); });
  int32_t s = 1;
  in >> obj->trim1 >> obj->trim2 >> s;
  obj->sense = s > 0 ? 1 : -1;
  // A trim so large that the doubles next to it lie farther apart than the basis's whole range
  // names no point of the basis (over a closed one, no place in a turn): damage, as a trim that is
  // not finite is. A trim a curve is built with lies within the basis's range or a period beyond
  // it (over a line anywhere, but a model is far smaller than the 9e18 its range of 2000 allows).
  const double range = obj->basisCurve->GetTMax() - obj->basisCurve->GetTMin();
  auto beyondRange = [range](double t) {
    return range > 0.0 && std::isfinite(range) && std::fabs(t) * DBL_EPSILON > range;
  };
  if (!std::isfinite(obj->trim1) || !std::isfinite(obj->trim2) || beyondRange(obj->trim1) ||
      beyondRange(obj->trim2)) {
    obj->trim1 = obj->trim2 = 0.0;
    obj->sense = -1;
    in.SetError(tapeBadObject);
  }
}

void MbTrimmedCurve3D::Write(writer& out, const MbTrimmedCurve3D* obj) {
  MbCurve3D::Write(out, obj);
  detail::WriteBasis(out, obj->basisCurve);
  out << obj->trim1 << obj->trim2 << static_cast<int32_t>(obj->sense);
}

TAPE_REGISTER(MbTrimmedCurve3D);

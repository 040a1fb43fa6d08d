/*
 * Each curve request is answered by mapping the own parameter to the basis curve, asking the
 * basis, and scaling or mapping back what depends on the parameter. BasisParameter and
 * OwnParameter are the two directions of that map, and nearly everything else goes through them or
 * passes straight to the basis. Evaluators multiply derivatives by powers of dt, and steps and
 * periods are divided by it. Searches that fill parameter arrays convert the array before the
 * basis sees it and restore it afterwards. The basis may be shared by use count, so operations
 * that change geometry change it for its other holders too.
 */
#include "vw3curve/curve/reparam_curve3d.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/detail/held_basis3d.h"

namespace {

// The type code is compared first, so the cast is tried just for a curve that reports this type;
// for others the result is null, which the constructor reads as nothing to unwrap.
MbReparamCurve3D* AsReparam(MbCurve3D& c) {
  return c.IsA() == gt_ReparamCurve3D ? dynamic_cast<MbReparamCurve3D*>(&c) : nullptr;
}

// The basis searches in its own parameter, also among the entries the caller holds already: they
// go to it as basis parameters, and their own values are kept here to be given back exactly.
std::vector<double> HeldToBasis(const MbReparamCurve3D& c, SArray<double>& params) {
  // The originals must be copied before the loop overwrites the array. Converting there and back
  // would not do, since the round trip through dt can change the last bits of a value.
  std::vector<double> own(params.begin(), params.end());
  for (double& t : params) t = c.BasisParameter(t);
  return own;
}

// After a search that only appends: the entries held before get their own values back, the new
// ones are converted.
void AppendedToOwn(const MbReparamCurve3D& c, SArray<double>& params, const std::vector<double>& own) {
  // The position alone tells old from new: with two entries held and five after the search,
  // indexes 0 and 1 are restored and 2 to 4 converted.
  for (unsigned i = 0, n = params.Count(); i < n; ++i)
    params[i] = i < own.size() ? own[i] : c.OwnParameter(params[i]);
}

// After a search that may reorder the entries: an entry that is one held before (by its exact
// basis value; the search appends nothing equal to one held) gets its own value back, the others
// are converted.
void ReorderedToOwn(const MbReparamCurve3D& c, SArray<double>& params, const std::vector<double>& own) {
  // Pairs of basis value and own value, sorted by basis value, so that each result can be looked
  // up wherever the search has moved it.
  std::vector<std::pair<double, double>> held;
  held.reserve(own.size());
  for (double t : own) {
    // This repeats the computation of HeldToBasis with the same tmin, dt and basis range, so it
    // gives the same double and the exact comparison below can match.
    double w = c.BasisParameter(t);
    // A NaN has no place in an ordering, and std::sort requires a consistent one.
    if (!std::isnan(w)) held.emplace_back(w, t);
  }
  std::sort(held.begin(), held.end());
  for (double& w : params) {
    // Paired with -HUGE_VAL, the key sorts ahead of the finite own values stored for the same w,
    // so lower_bound lands on the first pair with that w if there is one.
    auto it = std::lower_bound(held.begin(), held.end(), std::make_pair(w, -HUGE_VAL));
    w = (it != held.end() && it->first == w) ? it->second : c.OwnParameter(w);
  }
}

} // namespace

MbReparamCurve3D::MbReparamCurve3D(MbCurve3D& curve, double t1, double t2)
    : MbCurve3D(), basisCurve(nullptr), tmin(0.0), dt(1.0) {
  MbCurve3D* b = &curve;
  if (MbReparamCurve3D* inner = AsReparam(curve)) {
    // Only the inner basis is held: the curve given stays its owner's (a new one handed over is
    // the caller's to release).
    b = inner->basisCurve;
  }
  // The basis must be held before Init runs, because Init reads its range.
  basisCurve = detail::HoldBasis(*b, true);
  Init(t1, t2);
}

// The basis is duplicated, not shared: Transform, Scale and Inverse act on the basis itself, so a
// shared one would make a change to the copy move the original.
MbReparamCurve3D::MbReparamCurve3D(const MbReparamCurve3D& other)
    : MbCurve3D(other), basisCurve(detail::HoldBasis(*other.basisCurve, false)), tmin(other.tmin),
      dt(other.dt) {}

MbReparamCurve3D::MbReparamCurve3D(TapeInit tag)
    : MbCurve3D(tag), basisCurve(detail::HoldStandInBasis()), tmin(0.0), dt(1.0) {}

MbReparamCurve3D::~MbReparamCurve3D() { basisCurve->Release(); }

// For a basis over [0, 10], Init(5, 3) gives tmin 3, an own length of 2 and dt 5. Own 4 then maps
// to 0 + (4 - 3) * 5 = 5, the middle of the basis, and own 5 to its end at 10.
void MbReparamCurve3D::Init(double t1, double t2) {
  tmin = std::min(t1, t2);
  double own = std::fabs(t2 - t1);
  // Equal limits make this a division by zero, which gives an infinity or NaN; the tests below
  // turn both away.
  double k = (basisCurve->GetTMax() - basisCurve->GetTMin()) / own;
  // dt divides every conversion back to own parameters.
  dt = (own >= Math3D::paramEpsilon && k > 0.0 && std::isfinite(k)) ? k : 1.0;
}

// Because dt is kept, the own length follows the new basis: with dt 5, going from a basis of span
// 10 to one of span 20 lengthens the own range from 2 to 4. Call Init afterwards if a given range
// is wanted.
bool MbReparamCurve3D::SetBasisCurve(MbCurve3D& curve) {
  if (&curve == basisCurve) return true;
  // A curve that holds itself through its basis would recurse without end on evaluation, and its
  // use count could not fall to zero.
  if (detail::ReachesHolder(curve, *this)) return false;
  detail::ReplaceBasis(basisCurve, curve);
  return true;
}

double MbReparamCurve3D::BasisParameter(double t) const { return basisCurve->GetTMin() + (t - tmin) * dt; }

double MbReparamCurve3D::OwnParameter(double w) const { return (w - basisCurve->GetTMin()) / dt + tmin; }

int MbReparamCurve3D::IsA() const { return gt_ReparamCurve3D; }

MbReparamCurve3D* MbReparamCurve3D::Duplicate() const { return new MbReparamCurve3D(*this); }

bool MbReparamCurve3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_ReparamCurve3D) return false;
  const MbReparamCurve3D* o = dynamic_cast<const MbReparamCurve3D*>(&other);
  return o != nullptr && basisCurve->IsSame(*o->basisCurve) &&
         std::fabs(tmin - o->tmin) < Math3D::paramEpsilon && std::fabs(dt - o->dt) < Math3D::paramEpsilon;
}

// The mapping is left out on purpose of the comparison: SetEqual relies on this test and then
// copies tmin and dt, which may differ.
bool MbReparamCurve3D::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != gt_ReparamCurve3D) return false;
  const MbReparamCurve3D* o = dynamic_cast<const MbReparamCurve3D*>(&other);
  return o != nullptr && basisCurve->IsEqual(*o->basisCurve);
}

bool MbReparamCurve3D::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbReparamCurve3D& o = static_cast<const MbReparamCurve3D&>(other);
  // The basis goes first, so that a refusal leaves tmin and dt matching the basis still held.
  if (!basisCurve->SetEqual(*o.basisCurve)) return false;
  tmin = o.tmin;
  dt = o.dt;
  return true;
}

// The basis itself is moved, so its other holders see the motion as well. The mapping needs no
// change here or in Move and Rotate.
void MbReparamCurve3D::Transform(const MbMatrix3D& m) { basisCurve->Transform(m); }

void MbReparamCurve3D::Move(const MbVector3D& v) { basisCurve->Move(v); }

void MbReparamCurve3D::Rotate(const MbAxis3D& axis, double angle) { basisCurve->Rotate(axis, angle); }

double MbReparamCurve3D::DistanceToPoint(const MbCartPoint3D& p) const {
  return basisCurve->DistanceToPoint(p);
}

bool MbReparamCurve3D::Scale(double sx, double sy, double sz, double& factor) {
  // If the basis span grows from 10 to 20 with factor 2, dt goes from 5 to 10 and the own length
  // stays 2. A factor that is not positive and finite is not applied, since dt must remain a
  // usable divisor.
  if (basisCurve->Scale(sx, sy, sz, factor) && factor > 0.0 && std::isfinite(factor)) dt *= factor;
  return false;
}

// Computed from the basis at each call and not stored, so a basis whose range changes needs no
// update here.
double MbReparamCurve3D::GetTMax() const { return OwnParameter(basisCurve->GetTMax()); }

double MbReparamCurve3D::GetTMin() const { return tmin; }

bool MbReparamCurve3D::IsClosed() const { return basisCurve->IsClosed(); }

// The basis may change w, for example to bring it into its range. Comparing with w0 keeps an
// uncorrected t bit for bit, where converting it back could shift it by rounding.
void MbReparamCurve3D::PointOn(double& t, MbCartPoint3D& p) const {
  const double w0 = BasisParameter(t);
  double w = w0;
  basisCurve->PointOn(w, p);
  if (w != w0) t = OwnParameter(w);
}

void MbReparamCurve3D::FirstDer(double& t, MbVector3D& d) const {
  const double w0 = BasisParameter(t);
  double w = w0;
  basisCurve->FirstDer(w, d);
  if (w != w0) t = OwnParameter(w);
  // The chain rule with a linear map: at dt 5 the first derivative grows by 5, the second by 25
  // and the third by 125, with no mixed terms because dw/dt is constant.
  d *= dt;
}

void MbReparamCurve3D::SecondDer(double& t, MbVector3D& d) const {
  const double w0 = BasisParameter(t);
  double w = w0;
  basisCurve->SecondDer(w, d);
  if (w != w0) t = OwnParameter(w);
  d *= dt * dt;
}

void MbReparamCurve3D::ThirdDer(double& t, MbVector3D& d) const {
  const double w0 = BasisParameter(t);
  double w = w0;
  basisCurve->ThirdDer(w, d);
  if (w != w0) t = OwnParameter(w);
  d *= dt * dt * dt;
}

void MbReparamCurve3D::Normal(double& t, MbVector3D& v) const {
  const double w0 = BasisParameter(t);
  double w = w0;
  basisCurve->Normal(w, v);
  if (w != w0) t = OwnParameter(w);
}

void MbReparamCurve3D::_PointOn(double t, MbCartPoint3D& p) const {
  basisCurve->_PointOn(BasisParameter(t), p);
}

void MbReparamCurve3D::_FirstDer(double t, MbVector3D& d) const {
  basisCurve->_FirstDer(BasisParameter(t), d);
  d *= dt;
}

void MbReparamCurve3D::_SecondDer(double t, MbVector3D& d) const {
  basisCurve->_SecondDer(BasisParameter(t), d);
  d *= dt * dt;
}

void MbReparamCurve3D::_ThirdDer(double t, MbVector3D& d) const {
  basisCurve->_ThirdDer(BasisParameter(t), d);
  d *= dt * dt * dt;
}

void MbReparamCurve3D::_Normal(double t, MbVector3D& v) const { basisCurve->_Normal(BasisParameter(t), v); }

void MbReparamCurve3D::Inverse() { basisCurve->Inverse(); }

MbCurve3D& MbReparamCurve3D::GetBasisCurve() { return *basisCurve; }

MbCurve3D* MbReparamCurve3D::Trimmed(double t1, double t2, int sense) const {
  return basisCurve->Trimmed(BasisParameter(t1), BasisParameter(t2), sense);
}

double MbReparamCurve3D::Curvature(double t) const { return basisCurve->Curvature(BasisParameter(t)); }

// The curvature is the same at corresponding points; its derivative by the own parameter carries
// the factor dw/dt = dt.
double MbReparamCurve3D::CrvtDer(double t) const { return basisCurve->CrvtDer(BasisParameter(t)) * dt; }

// A basis step dw covers dw / dt of the own parameter: 1 at dt 5 becomes 0.2.
double MbReparamCurve3D::Step(double t, double sag) const {
  return basisCurve->Step(BasisParameter(t), sag) / dt;
}

double MbReparamCurve3D::DeviationStep(double t, double angle) const {
  return basisCurve->DeviationStep(BasisParameter(t), angle) / dt;
}

bool MbReparamCurve3D::GetBreakInfo(MbBreakInfo& info) const {
  if (!basisCurve->GetBreakInfo(info)) return false;
  for (double& p : info.params) p = OwnParameter(p);
  info.period /= dt;
  return true;
}

double MbReparamCurve3D::GetMetricLength() const { return basisCurve->GetMetricLength(); }

void MbReparamCurve3D::GetGabarit(MbCube& cube) { basisCurve->GetGabarit(cube); }

void MbReparamCurve3D::CalculateGabarit(MbCube& cube) { basisCurve->CalculateGabarit(cube); }

double MbReparamCurve3D::CalculateMetricLength() const { return basisCurve->CalculateMetricLength(); }

double MbReparamCurve3D::GetLengthEvaluation() const { return basisCurve->GetLengthEvaluation(); }

bool MbReparamCurve3D::IsDegenerate() const { return basisCurve->IsDegenerate(); }

bool MbReparamCurve3D::IsStraight() const { return basisCurve->IsStraight(); }

bool MbReparamCurve3D::IsPlanar() const { return basisCurve->IsPlanar(); }

void MbReparamCurve3D::ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& newCarrier) {
  basisCurve->ChangeCarrier(oldCarrier, newCarrier);
}

void MbReparamCurve3D::CalculatePolygon(double sag, MbPolygon3D& poly) {
  basisCurve->CalculatePolygon(sag, poly);
}

void MbReparamCurve3D::CalculateWeightCentre(MbCartPoint3D& c) { basisCurve->CalculateWeightCentre(c); }

void MbReparamCurve3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  // The order is fixed: convert the held entries, let the basis append, then restore. Searching
  // first would make the basis compare its results with values in another parameter.
  std::vector<double> own = HeldToBasis(*this, params);
  basisCurve->PointProjection(p, params, ext);
  AppendedToOwn(*this, params, own);
}

// t is both the value the search sets out from and the result.
bool MbReparamCurve3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  double w = BasisParameter(t);
  bool found = basisCurve->NearPointProjection(p, w, ext);
  t = OwnParameter(w);
  return found;
}

int MbReparamCurve3D::CurveIntersection(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) {
  std::vector<double> own = HeldToBasis(*this, t1s);
  // t2s passes through unconverted, because its entries are parameters of the other curve.
  basisCurve->CurveIntersection(other, t1s, t2s);
  AppendedToOwn(*this, t1s, own);
  return static_cast<int>(t1s.Count());
}

int MbReparamCurve3D::CurveCrossing(MbCurve3D& other, SArray<double>& t1s, SArray<double>& t2s) {
  std::vector<double> own = HeldToBasis(*this, t1s);
  basisCurve->CurveCrossing(other, t1s, t2s);
  // Restoring by index would be wrong here: the crossing search may reorder t1s, so held entries
  // are found by value.
  ReorderedToOwn(*this, t1s, own);
  return static_cast<int>(t1s.Count());
}

void MbReparamCurve3D::GetIsoclinal(const MbVector3D& dir, SArray<double>& params) const {
  std::vector<double> own = HeldToBasis(*this, params);
  basisCurve->GetIsoclinal(dir, params);
  AppendedToOwn(*this, params, own);
}

double MbReparamCurve3D::GetRadius() const { return basisCurve->GetRadius(); }

MbCurve2D* MbReparamCurve3D::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  if (range == nullptr) return basisCurve->GetMap(place, sag, nullptr);
  const MbCartPoint asked(BasisParameter(range->x), BasisParameter(range->y));
  // The basis works on a copy, so that each end can be compared with what was asked; an end it
  // leaves alone keeps the caller's exact value.
  MbCartPoint onBasis = asked;
  MbCurve2D* map = basisCurve->GetMap(place, sag, &onBasis);
  if (onBasis.x != asked.x) range->x = OwnParameter(onBasis.x);
  if (onBasis.y != asked.y) range->y = OwnParameter(onBasis.y);
  return map;
}

int MbReparamCurve3D::GetCount() const { return basisCurve->GetCount(); }

void MbReparamCurve3D::Read(reader& in, MbReparamCurve3D* obj) {
  MbCurve3D::Read(in, obj);
  // The predicate turns down a basis that leads back to this object, the same rule as in
  // SetBasisCurve.
  detail::ReadBasis(in, obj->basisCurve, [obj](MbCurve3D& b) { return !detail::ReachesHolder(b, *obj); });
  in >> obj->tmin >> obj->dt;
  // tmin and dt are repaired before GetTMax is called below, since that divides by dt.
  if (!std::isfinite(obj->tmin)) {
    obj->tmin = 0.0;
    in.SetError(tapeBadObject);
  }
  if (!(obj->dt > 0.0) || !std::isfinite(obj->dt)) {
    obj->dt = 1.0;
    in.SetError(tapeBadObject);
  }
  // The own range follows from the basis's: a scale that carries its end beyond the magnitude a
  // read curve may have (to infinity, for a dt near the smallest double), or a start so large
  // that the basis's span is lost in it, gives a range no walk or length can cover: damage, the
  // basis's own parameters kept.
  const double b0 = obj->basisCurve->GetTMin(), b1 = obj->basisCurve->GetTMax();
  const double end = obj->GetTMax();
  // The last test applies to a basis with a real span only; an empty one rightly gives an end
  // equal to the start. For example, at tmin 1e17 and dt 1 a span of 1 is rounded away and end
  // equals tmin.
  if (!detail::WithinStoredMagnitude(obj->tmin) || !detail::WithinStoredMagnitude(end) ||
      (b1 > b0 && !(end > obj->tmin))) {
    obj->tmin = 0.0;
    obj->dt = 1.0;
    in.SetError(tapeBadObject);
  }
}

// The order of base, basis, tmin and dt must stay that of Read.
void MbReparamCurve3D::Write(writer& out, const MbReparamCurve3D* obj) {
  MbCurve3D::Write(out, obj);
  detail::WriteBasis(out, obj->basisCurve);
  out << obj->tmin << obj->dt;
}

TAPE_REGISTER(MbReparamCurve3D);

/*
 * Evaluates a shared curve through a linear change of parameter and leaves its geometry to that
 * curve. A call takes the caller's parameter through BasisParameter, asks the basis, and brings a
 * resulting parameter back through OwnParameter; derivatives and steps are corrected by dt, while
 * points and lengths pass unchanged. The basis may have other holders, so a change made through
 * them shows here at once, and a change made here shows there. Init reads the basis's range, so
 * the basis has to be in place before it runs.
 */
#include "platform/vw2math/composite/reparam_curve.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/detail/crossings.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/composite/detail/held_basis.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"

MbReparamCurve::MbReparamCurve(MbCurve2D& curve, double t1, double t2) : basis(&curve), tmin(0.0), dt(1.0) {
  // Only the innermost basis is held: a reparametrised curve given stays its owner's (a new one
  // handed over is the caller's to release).
  if (MbReparamCurve* inner = dynamic_cast<MbReparamCurve*>(&curve)) basis = inner->basis;
  basis->AddRef();
  Init(t1, t2);
}

MbReparamCurve::MbReparamCurve(TapeInit init)
    : MbCurve2D(init), basis(detail::HoldBasis(*detail::NewStandInBasis(), true)), tmin(0.0), dt(1.0) {}

MbReparamCurve::MbReparamCurve(const MbReparamCurve& other)
    : MbCurve2D(other), basis(detail::HoldBasis(*other.basis, false)), tmin(other.tmin), dt(other.dt) {}

MbReparamCurve::~MbReparamCurve() { basis->Release(); }

// The order of t1 and t2 does not matter and never reverses the curve. For a basis over [0, 10],
// Init(7, 2) gives tmin = 2 and dt = 10 / 5 = 2, so own parameter 7 maps to 0 + (7 - 2) * 2 = 10.
void MbReparamCurve::Init(double t1, double t2) {
  tmin = std::min(t1, t2);
  double range = basis->GetTMax() - basis->GetTMin();
  double own = std::fabs(t2 - t1);
  // Both tests keep dt above zero, which the division in OwnParameter relies on.
  dt = (own >= Math::paramEpsilon && range > 0.0) ? range / own : 1.0;
}

bool MbReparamCurve::SetBasisCurve(MbCurve2D& curve) {
  // A curve that was its own basis would forward its calls to itself without end.
  if (&curve == this) return false;
  if (&curve != basis) detail::ReplaceBasis(basis, curve);
  return true;
}

MbCurve2D* MbReparamCurve::Duplicate() const { return new MbReparamCurve(*this); }

bool MbReparamCurve::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbReparamCurve& o = static_cast<const MbReparamCurve&>(other);
  return basis->IsSame(*o.basis) && std::fabs(tmin - o.tmin) < Math::paramEpsilon &&
         std::fabs(dt - o.dt) < Math::paramEpsilon;
}

// Differing tmin and dt do not count here, because SetEqual can copy them.
bool MbReparamCurve::IsEqual(const MbCurve2D& other) const {
  return other.IsA() == IsA() && basis->IsEqual(*static_cast<const MbReparamCurve&>(other).basis);
}

bool MbReparamCurve::SetEqual(const MbCurve2D& other) {
  if (!IsEqual(other)) return false;
  const MbReparamCurve& o = static_cast<const MbReparamCurve&>(other);
  // The basis goes first: if it refuses, tmin and dt still hold their old values.
  if (!basis->SetEqual(*o.basis)) return false;
  tmin = o.tmin;
  dt = o.dt;
  return true;
}

bool MbReparamCurve::Scale(double sx, double sy, double& k) {
  double f = 1.0;
  // With dt = 2 over a basis range of 10, a factor f = 2 makes the range 20 and dt 4, so the own
  // range stays 5 long.
  if (basis->Scale(sx, sy, f)) dt *= f;
  k = 1.0;
  return false;
}

double MbReparamCurve::CalculateLength(double t1, double t2) const {
  return basis->CalculateLength(BasisParameter(t1), BasisParameter(t2));
}

void MbReparamCurve::PointOn(double& t, MbCartPoint& p) const {
  double w = BasisParameter(t);
  basis->PointOn(w, p);
  t = OwnParameter(w);
}
void MbReparamCurve::FirstDer(double& t, MbVector& d) const {
  double w = BasisParameter(t);
  basis->FirstDer(w, d);
  t = OwnParameter(w);
  // Chain rule: w changes by dt per unit of t, so the nth derivative gains dt to the nth power.
  // For dt = 2 the factors are 2, 4 and 8.
  d *= dt;
}
void MbReparamCurve::SecondDer(double& t, MbVector& d) const {
  double w = BasisParameter(t);
  basis->SecondDer(w, d);
  t = OwnParameter(w);
  d *= dt * dt;
}
void MbReparamCurve::ThirdDer(double& t, MbVector& d) const {
  double w = BasisParameter(t);
  basis->ThirdDer(w, d);
  t = OwnParameter(w);
  d *= dt * dt * dt;
}
void MbReparamCurve::_PointOn(double t, MbCartPoint& p) const { basis->_PointOn(BasisParameter(t), p); }
void MbReparamCurve::_FirstDer(double t, MbVector& d) const {
  basis->_FirstDer(BasisParameter(t), d);
  d *= dt;
}
void MbReparamCurve::_SecondDer(double t, MbVector& d) const {
  basis->_SecondDer(BasisParameter(t), d);
  d *= dt * dt;
}
void MbReparamCurve::_ThirdDer(double t, MbVector& d) const {
  basis->_ThirdDer(BasisParameter(t), d);
  d *= dt * dt * dt;
}

// A step is a parameter width, so it is divided by dt without the shift by tmin: 0.5 on the basis
// is 0.25 here when dt = 2.
double MbReparamCurve::Step(double t, double sag) const { return basis->Step(BasisParameter(t), sag) / dt; }

double MbReparamCurve::DeviationStep(double t, double angle) const {
  return basis->DeviationStep(BasisParameter(t), angle) / dt;
}

double MbReparamCurve::PointProjection(const MbCartPoint& p) const {
  return OwnParameter(basis->PointProjection(p));
}

bool MbReparamCurve::NearPointProjection(const MbCartPoint& p, double& t, bool ext) const {
  double w = BasisParameter(t);
  bool r = basis->NearPointProjection(p, w, ext);
  // t is overwritten even when the basis returns false.
  t = OwnParameter(w);
  return r;
}

bool MbReparamCurve::DistanceAlong(double& t, double len, int sense) const {
  double w = BasisParameter(t);
  bool r = basis->DistanceAlong(w, len, sense);
  t = OwnParameter(w);
  return r;
}

void MbReparamCurve::IntersectHorizontal(double y, SArray<double>& result) const {
  // Collected apart from result, whose earlier entries must not go through OwnParameter.
  SArray<double> onBasis(2, 2);
  basis->IntersectHorizontal(y, onBasis);
  for (double& w : onBasis) w = OwnParameter(w);
  detail::AppendCrossings(result, result.Count(), onBasis);
}

void MbReparamCurve::IntersectVertical(double x, SArray<double>& result) const {
  SArray<double> onBasis(2, 2);
  basis->IntersectVertical(x, onBasis);
  for (double& w : onBasis) w = OwnParameter(w);
  detail::AppendCrossings(result, result.Count(), onBasis);
}

bool MbReparamCurve::Nurbs(MbNurbs& nurbs, bool approx) const {
  if (!basis->Nurbs(nurbs, approx)) return false;
  // The basis delivers its NURBS over its own range; this moves it to the range of this curve.
  nurbs.SetLimitParam(GetTMin(), GetTMax());
  return true;
}

bool MbReparamCurve::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const {
  bool converted = basis->Nurbs(nurbs, BasisParameter(t1), BasisParameter(t2), sense, approx);
  return detail::RangedNurbs(converted, nurbs, t1, t2);
}

bool MbReparamCurve::GetBreakInfo(MbBreakInfo& info) const {
  MbBreakInfo b;
  if (!basis->GetBreakInfo(b)) return false;
  // Flushed after the basis has answered, so info keeps its contents on failure.
  info.Flush();
  info.closed = b.closed;
  // The period is a width and is just scaled, while breaks are positions and are shifted too: with
  // basis start 0, tmin = 2 and dt = 2, period 10 becomes 5 and a break at 6 becomes 5.
  info.period = b.period / dt;
  for (unsigned i = 0; i < b.Count(); ++i) info.Add(OwnParameter(b.Param(i)), b.Kind(i));
  return true;
}

MbCurve2D* MbReparamCurve::Trimmed(double t1, double t2, int sense) const {
  return basis->Trimmed(BasisParameter(t1), BasisParameter(t2), sense);
}

void MbReparamCurve::Read(reader& in, MbReparamCurve* obj) {
  MbCurve2D::Read(in, obj);
  // The test passed in refuses the object itself as its basis.
  detail::ReadBasis(in, obj->basis, [obj](const MbCurve2D& b) { return &b != obj; });
  in >> obj->tmin >> obj->dt;
  // dt divides every parameter conversion; the own range must stay a range of numbers.
  if (!(obj->dt > 0.0) || !detail::Finite(obj->tmin, obj->dt) ||
      !detail::FiniteRange(obj->GetTMin(), obj->GetTMax())) {
    // These values leave a usable curve that starts at 0 with the basis's parameter scale,
    // although the error is reported.
    obj->tmin = 0.0;
    obj->dt = 1.0;
    in.SetError(tapeBadObject);
  }
}

void MbReparamCurve::Write(writer& out, const MbReparamCurve* obj) {
  MbCurve2D::Write(out, obj);
  // Basis, tmin, dt: Read takes them in this order.
  detail::WriteBasis(out, obj->basis);
  out << obj->tmin << obj->dt;
}

TAPE_REGISTER(MbReparamCurve);

// The offset surface: construction and folding, evaluation, the surface's answers, carrier
// changes, similarity, poles, limits, the point projections and the record.
#include "vw3surf/swept/offset_surface.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/detail/surface_carriers.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_projection.h"
#include "vw3surf/swept/detail/swept_param.h"
#include "vw3surf/swept/revolution_surface.h"

namespace {

// IsA answers with this code and AsOffset tests for it, so the two must keep using the same
// constant.
constexpr int kOffsetTypeCode = 69;

// The offset surface s is, or null.
const MbOffsetSurface* AsOffset(const GeometricItem& s) {
  // The type code is compared first, so the dynamic_cast runs just for an item that already claims
  // to be an offset; an item of another kind gives null, not an error.
  return s.IsA() == kOffsetTypeCode ? dynamic_cast<const MbOffsetSurface*>(&s) : nullptr;
}

// A delta of Init: 0 below Math3D::paramRegion.
double SnappedDelta(double d) { return std::fabs(d) < Math3D::paramRegion ? 0.0 : d; }

// s itself (same) or a new duplicate of it, with its use count raised.
MbSurface* HoldSurface(MbSurface& s, bool same) {
  MbSurface* h = same ? &s : s.Duplicate();
  // The count is raised on the shared object and on the duplicate alike, so the holder gives back
  // exactly one count, in the destructor or in ReplaceBasis, without knowing which of the two it
  // has.
  ++h->useCount;
  return h;
}

// The basis of a new offset on s: s's own basis when s is an offset.
MbSurface& FoldedBasis(MbSurface& s) {
  // With an offset as input the new surface stands on that offset's basis; the constructor must
  // then add the inner distance, or the new surface would start from the wrong place.
  const MbOffsetSurface* o = AsOffset(s);
  return o != nullptr ? const_cast<MbSurface&>(o->GetBasisSurface()) : s;
}

// The count of a direction whose span share is share of the basis's count n.
int ScaledCount(int n, double span, double share) {
  // A zero span would divide by zero below, so the basis's count is returned as it is.
  if (span == 0.0) return n;
  // Share is the change of the range's width, negative for a narrowed range. With n = 10, a basis
  // span of 4 and a share of -2, x = 10 * (1 - 0.5) = 5: half the range takes half the samples.
  const double x = n * (1.0 + share / span);
  if (std::isnan(x)) return n;
  // A range far beyond the basis's must not ask for more samples than any lattice takes.
  return std::min(detail::TruncCount(x), detail::kMaxSampleCount);
}

// The curvature of an iso-line of the basis (k, with its second derivative dd and normal n) moved
// out to the offset at distance d.
double OffsetCurvature(double k, const MbVector3D& dd, const MbVector3D& n, double d) {
  // Works on the radius 1 / k, so k must not be 0; CurvatureU and CurvatureV return early for a
  // flat line. With k = 0.5 and d = 0.5 the radius 2 becomes 1.5 when dd points to the normal's
  // side, giving about 0.667, and 2.5 otherwise, giving 0.4.
  double r = 1.0 / k;
  r = dd * n >= 0.0 ? r - d : r + d;
  // Where the offset reaches the centre of curvature the radius vanishes; the answer is then held
  // at 1 / lengthEpsilon instead of growing to infinity.
  return std::fabs(r) > Math3D::lengthEpsilon ? 1.0 / r : 1.0 / Math3D::lengthEpsilon;
}

// A stored value that is no number is damage, read as 0.
double FiniteOrZero(reader& in, double x) {
  // The error is set on the reader and 0 is returned, so Read goes on and no infinity or NaN gets
  // into the distance or the deltas.
  if (std::isfinite(x)) return x;
  in.SetError(tapeBadObject);
  return 0.0;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbOffsetSurface::MbOffsetSurface(MbSurface& surface, double d, bool same)
    : MbSurface(), basis(HoldSurface(FoldedBasis(surface), same)), distance(0.0), umin(0.0), umax(0.0),
      vmin(0.0), vmax(0.0), uclosed(false), vclosed(false), deltaUMin(0.0), deltaUMax(0.0), deltaVMin(0.0),
      deltaVMax(0.0), standIn(false) {
  if (const MbOffsetSurface* inner = AsOffset(surface)) {
    // Distances add up along the common normal: an offset of 3 on an offset of 2 becomes one
    // offset of 5 on the inner basis. This must come before Init, which stores d.
    d += inner->distance;
    standIn = inner->standIn;
  }
  // All four deltas start at 0, so the new surface covers the whole range of its basis.
  Init(d, 0.0, 0.0, 0.0, 0.0);
}

// The basis is duplicated, not shared, because Transform, Move and Rotate change the basis in
// place and would otherwise carry the source surface along with the copy.
MbOffsetSurface::MbOffsetSurface(const MbOffsetSurface& other)
    : MbSurface(other), basis(HoldSurface(*other.basis, false)), distance(other.distance), umin(other.umin),
      umax(other.umax), vmin(other.vmin), vmax(other.vmax), uclosed(other.uclosed), vclosed(other.vclosed),
      deltaUMin(other.deltaUMin), deltaUMax(other.deltaUMax), deltaVMin(other.deltaVMin),
      deltaVMax(other.deltaVMax), standIn(other.standIn) {}

// Builds the surface that Read fills. An empty spline surface serves as basis so that the pointer
// is not null even if reading fails, and standIn marks this state until ReplaceBasis or Read puts
// in a real one.
MbOffsetSurface::MbOffsetSurface(TapeInit tag)
    : MbSurface(tag), basis(HoldSurface(*new MbSplineSurface(), true)), distance(0.0), umin(0.0), umax(0.0),
      vmin(0.0), vmax(0.0), uclosed(false), vclosed(false), deltaUMin(0.0), deltaUMax(0.0), deltaVMin(0.0),
      deltaVMax(0.0), standIn(true) {
  TakeLimits();
}

// Gives back the one use count taken by HoldSurface or ReplaceBasis; a basis that others still
// hold lives on.
MbOffsetSurface::~MbOffsetSurface() {
  basis->Release();
  basis = nullptr;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbOffsetSurface::IsA() const { return kOffsetTypeCode; }

MbOffsetSurface* MbOffsetSurface::Duplicate() const { return new MbOffsetSurface(*this); }

// Compares distance and basis but not the range: two offsets limited differently by SetLimit can
// still be the same here.
bool MbOffsetSurface::IsSame(const GeometricItem& other) const {
  const MbOffsetSurface* o = AsOffset(other);
  if (o == nullptr) return false;
  return std::fabs(distance - o->distance) < Math3D::lengthEpsilon && basis->IsSame(*o->basis);
}

// Looser than IsSame: the distance is left out, since this is the condition for SetEqual, which
// copies the distance over.
bool MbOffsetSurface::IsEqual(const GeometricItem& other) const {
  const MbOffsetSurface* o = AsOffset(other);
  return o != nullptr && basis->IsEqual(*o->basis);
}

bool MbOffsetSurface::SetEqual(const GeometricItem& other) {
  // This test also guards the static_cast below: IsEqual has already established that other is an
  // offset surface.
  if (!IsEqual(other)) return false;
  const MbOffsetSurface& o = static_cast<const MbOffsetSurface&>(other);
  // Two offsets may share one basis; it then already has the wanted values and is not assigned to
  // itself.
  if (basis != o.basis) basis->SetEqual(*o.basis);
  distance = o.distance;
  umin = o.umin;
  umax = o.umax;
  vmin = o.vmin;
  vmax = o.vmax;
  uclosed = o.uclosed;
  vclosed = o.vclosed;
  deltaUMin = o.deltaUMin;
  deltaUMax = o.deltaUMax;
  deltaVMin = o.deltaVMin;
  deltaVMax = o.deltaVMax;
  standIn = o.standIn;
  // The box can be taken over because basis, distance and range now match those it was computed
  // for.
  gabarit = o.gabarit;
  return true;
}

// The basis takes the whole matrix, while the distance is a length and a side, so it is adjusted
// separately by TransformDistance.
void MbOffsetSurface::Transform(const MbMatrix3D& matrix) {
  basis->Transform(matrix);
  TransformDistance(matrix);
}

void MbOffsetSurface::TransformDistance(const MbMatrix3D& matrix) {
  matrix.TransformLength(distance, 1);
  // A mirror turns the basis's normal against the mirrored offset side.
  if (matrix.IsInvert()) distance = -distance;
  // The box belonged to the old basis and distance; emptying it keeps a stale one from being used.
  gabarit.SetEmpty();
}

void MbOffsetSurface::Move(const MbVector3D& shift) {
  basis->Move(shift);
  // A shift leaves the box's shape as it was, so it is moved along instead of being dropped as in
  // Rotate and Transform.
  detail::MoveGabarit(gabarit, shift);
}

void MbOffsetSurface::Rotate(const MbAxis3D& axis, double angle) {
  basis->Rotate(axis, angle);
  gabarit.SetEmpty();
}

// ---- MbSurface ------------------------------------------------------------------------------

bool MbOffsetSurface::Scale(double sx, double, double, double&, double&) {
  // Changes the distance alone, by the first factor; the basis keeps its size and the other
  // arguments are not read.
  distance *= sx;
  // The box stands for the old distance: kept, it would be stored with the surface as it is.
  gabarit.SetEmpty();
  return false;
}

// The limits are kept as the basis's own plus a delta. For a basis over [0, 10] with deltas 2 and
// -3 the offset runs over [2, 7].
double MbOffsetSurface::GetUMin() const { return umin + deltaUMin; }

double MbOffsetSurface::GetVMin() const { return vmin + deltaVMin; }

double MbOffsetSurface::GetUMax() const { return umax + deltaUMax; }

double MbOffsetSurface::GetVMax() const { return vmax + deltaVMax; }

// The direction stays closed as long as the range has not become narrower than the basis's. Over a
// period of 6, deltas 1 and 1 shift the range but keep its width, so it is closed; deltas 0 and -1
// leave a gap of 1 and open it.
bool MbOffsetSurface::IsUClosed() const { return uclosed && deltaUMax - deltaUMin > -Math3D::paramEpsilon; }

bool MbOffsetSurface::IsVClosed() const { return vclosed && deltaVMax - deltaVMin > -Math3D::paramEpsilon; }

// The methods without an underscore take u and v by reference and correct them in place, so the
// caller gets back the parameters really used; their underscore partners evaluate at the given
// values without that correction.
void MbOffsetSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  CheckParam(u, v);
  _PointOn(u, v, p);
}

void MbOffsetSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveU(u, v, d);
}

void MbOffsetSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveV(u, v, d);
}

void MbOffsetSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUU(u, v, d);
}

void MbOffsetSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveVV(u, v, d);
}

void MbOffsetSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUV(u, v, d);
}

void MbOffsetSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUU(u, v, d);
}

void MbOffsetSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUV(u, v, d);
}

void MbOffsetSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUVV(u, v, d);
}

void MbOffsetSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveVVV(u, v, d);
}

void MbOffsetSurface::Normal(double& u, double& v, MbVector3D& n) const {
  CheckParam(u, v);
  // The basis's normal serves as the offset's own, since moving points along the normal leaves the
  // tangent plane parallel. Its sign stays the basis's whatever the distance is.
  basis->_Normal(u, v, n);
}

void MbOffsetSurface::NormalU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basis->_NormalU(u, v, d);
}

void MbOffsetSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basis->_NormalV(u, v, d);
}

void MbOffsetSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  MbVector3D n;
  basis->_PointOn(u, v, p);
  basis->_Normal(u, v, n);
  // The distance is signed: a negative one puts the point on the side the normal points away from.
  p += n * distance;
}

// Differentiates the point formula, basis point plus distance times normal, so the basis's u
// derivative gets the normal's u derivative times the distance. _DeriveV does the same along v.
void MbOffsetSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  MbVector3D nu;
  basis->_DeriveU(u, v, d);
  basis->_NormalU(u, v, nu);
  d += nu * distance;
}

void MbOffsetSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  MbVector3D nv;
  basis->_DeriveV(u, v, d);
  basis->_NormalV(u, v, nv);
  d += nv * distance;
}

void MbOffsetSurface::_DeriveUU(double u, double v, MbVector3D& d) const { basis->_DeriveUU(u, v, d); }

void MbOffsetSurface::_DeriveVV(double u, double v, MbVector3D& d) const { basis->_DeriveVV(u, v, d); }

void MbOffsetSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  MbVector3D nuv;
  basis->_DeriveUV(u, v, d);
  // At this point d still holds the basis's mixed derivative, which _NormalUV needs as input;
  // adding the normal's part to d first would spoil it.
  _NormalUV(u, v, d, nuv);
  d += nuv * distance;
}

void MbOffsetSurface::_DeriveUUU(double u, double v, MbVector3D& d) const { basis->_DeriveUUU(u, v, d); }

void MbOffsetSurface::_DeriveUUV(double u, double v, MbVector3D& d) const { basis->_DeriveUUV(u, v, d); }

void MbOffsetSurface::_DeriveUVV(double u, double v, MbVector3D& d) const { basis->_DeriveUVV(u, v, d); }

void MbOffsetSurface::_DeriveVVV(double u, double v, MbVector3D& d) const { basis->_DeriveVVV(u, v, d); }

void MbOffsetSurface::_Normal(double u, double v, MbVector3D& n) const { basis->_Normal(u, v, n); }

void MbOffsetSurface::_NormalU(double u, double v, MbVector3D& d) const { basis->_NormalU(u, v, d); }

void MbOffsetSurface::_NormalV(double u, double v, MbVector3D& d) const { basis->_NormalV(u, v, d); }

void MbOffsetSurface::_NormalD(double u, double v, double du, double dv, MbVector3D& d) const {
  basis->_NormalD(u, v, du, dv, d);
}

int MbOffsetSurface::GetUCount() const {
  return ScaledCount(basis->GetUCount(), umax - umin, deltaUMax - deltaUMin);
}

int MbOffsetSurface::GetVCount() const {
  return ScaledCount(basis->GetVCount(), vmax - vmin, deltaVMax - deltaVMin);
}

double MbOffsetSurface::StepU(double u, double v, double sag) const {
  // On a basis without extent in u a single step covers the offset's whole range, and the basis is
  // not asked for a step at all.
  return DegenerateU() ? GetUMax() - GetUMin() : basis->StepU(u, v, sag);
}

double MbOffsetSurface::StepV(double u, double v, double sag) const {
  return DegenerateV() ? GetVMax() - GetVMin() : basis->StepV(u, v, sag);
}

double MbOffsetSurface::DeviationStepU(double u, double v, double angle) const {
  return DegenerateU() ? GetUMax() - GetUMin() : basis->DeviationStepU(u, v, angle);
}

double MbOffsetSurface::DeviationStepV(double u, double v, double angle) const {
  return DegenerateV() ? GetVMax() - GetVMin() : basis->DeviationStepV(u, v, angle);
}

bool MbOffsetSurface::GetBreakInfoU(MbBreakInfo&) const { return false; }

bool MbOffsetSurface::GetBreakInfoV(MbBreakInfo&) const { return false; }

double MbOffsetSurface::CurvatureU(double u, double v) const {
  const double k = basis->CurvatureU(u, v);
  // A flat line stays flat when offset, and without a distance nothing changes. The first test
  // also protects OffsetCurvature from dividing by zero.
  if (std::fabs(k) <= Math3D::lengthEpsilon || std::fabs(distance) <= Math3D::lengthEpsilon) return k;
  MbVector3D dd, n;
  basis->_DeriveUU(u, v, dd);
  basis->_Normal(u, v, n);
  return OffsetCurvature(k, dd, n, distance);
}

double MbOffsetSurface::CurvatureV(double u, double v) const {
  const double k = basis->CurvatureV(u, v);
  if (std::fabs(k) <= Math3D::lengthEpsilon || std::fabs(distance) <= Math3D::lengthEpsilon) return k;
  MbVector3D dd, n;
  basis->_DeriveVV(u, v, dd);
  basis->_Normal(u, v, n);
  return OffsetCurvature(k, dd, n, distance);
}

bool MbOffsetSurface::IsPlanar() const { return basis->IsPlanar(); }

bool MbOffsetSurface::GetCylinderAxis(MbAxis3D& axis) const { return basis->GetCylinderAxis(axis); }

void MbOffsetSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  MbSurface* o = old.IsASurface() ? dynamic_cast<MbSurface*>(&old) : nullptr;
  MbSurface* r = replacement.IsASurface() ? dynamic_cast<MbSurface*>(&replacement) : nullptr;
  // MayCarry is asked before anything is passed down, so a replacement that stands on this surface
  // is refused at this level too, not just for a direct basis.
  if (o == nullptr || r == nullptr || !MayCarry(*r)) return;
  // Old counts as the basis when its GetSurface() is the held object; otherwise the basis may
  // itself stand on old, and the exchange is handed down to it.
  if (&o->GetSurface() != basis)
    basis->ChangeCarrier(old, replacement);
  else
    ReplaceBasis(const_cast<MbSurface&>(r->GetSurface()));
  gabarit.SetEmpty();
}

bool MbOffsetSurface::ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix) {
  if (!MayCarry(replacement)) return false;
  if (&old.GetSurface() != basis) {
    const bool changed = basis->ChangeCarrierBorne(old, replacement, matrix);
    if (changed) gabarit.SetEmpty();
    return changed;
  }
  ReplaceBasis(const_cast<MbSurface&>(replacement.GetSurface()));
  // A left-handed parameter matrix means that the new basis's normal points the other way, so the
  // sign of the distance turns to keep the offset on its side.
  if (matrix.IsLeft()) distance = -distance;
  gabarit.SetEmpty();
  return true;
}

const MbSurface& MbOffsetSurface::GetBasisSurface() const { return *basis; }

MbSplineSurface* MbOffsetSurface::Nurbs(bool flag) {
  return Nurbs(GetUMin(), GetUMax(), GetVMin(), GetVMax(), flag);
}

// The constructor folds this surface into the new one, so repeated offsets do not pile up into a
// chain of evaluations.
MbSurface* MbOffsetSurface::Offset(double d, bool same) { return new MbOffsetSurface(*this, d, same); }

bool MbOffsetSurface::IsSimilarToSurface(const MbSurface& other) const {
  const MbSurface& s = other.GetSurface();
  if (const MbOffsetSurface* o = AsOffset(s)) {
    if (std::fabs(distance - o->distance) < Math3D::lengthEpsilon)
      return basis->IsSimilarToSurface(*o->basis);
    // Offsets at 2 and -2 can still coincide if their bases lie on each other with opposite
    // normals. The left-handed matrix between the bases is the proof of that, so similarity of the
    // bases alone is not enough.
    if (std::fabs(distance + o->distance) < Math3D::lengthEpsilon) {
      MbMatrix m;
      m.Init();
      return basis->IsSimilarToSurface(*o->basis) && basis->GetMatrixToSurface(*o->basis, m) && m.IsLeft();
    }
    return false;
  }
  if (s.IsA() == basis->IsA()) {
    // Against a plain surface of the basis's kind the offset can match just where it practically
    // lies on its basis, that is, at a distance of about 0.
    if (std::fabs(distance) >= Math3D::lengthEpsilon) return false;
    return basis->IsSimilarToSurface(s);
  }
  return false;
}

// Follows the same cases as IsSimilarToSurface, with the matrix taken between the two bases. For
// opposite distances it may already be filled when false comes back, so test the answer before
// using it.
bool MbOffsetSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& s = other.GetSurface();
  if (const MbOffsetSurface* o = AsOffset(s)) {
    if (std::fabs(distance - o->distance) < Math3D::lengthEpsilon)
      return basis->GetMatrixToSurface(*o->basis, matrix);
    if (std::fabs(distance + o->distance) < Math3D::lengthEpsilon)
      return basis->GetMatrixToSurface(*o->basis, matrix) && matrix.IsLeft();
    return false;
  }
  if (s.IsA() == basis->IsA()) {
    if (std::fabs(distance) >= Math3D::lengthEpsilon) return false;
    return basis->GetMatrixToSurface(s, matrix);
  }
  return false;
}

// A pole belongs to a whole edge, so IsPole ignores the v passed here. On a revolution basis u
// runs along the turned curve and v around the axis, which is why just the u edges are examined.
bool MbOffsetSurface::GetPoleUMin() const { return IsPole(GetUMin(), 0.5 * (GetVMin() + GetVMax())); }

bool MbOffsetSurface::GetPoleUMax() const { return IsPole(GetUMax(), 0.5 * (GetVMin() + GetVMax())); }

bool MbOffsetSurface::GetPoleVMin() const { return false; }

bool MbOffsetSurface::GetPoleVMax() const { return false; }

// Finds out whether the offset moves the curve point at u onto the axis. With the z axis through
// the origin, the point (5, 0, 0) and the tangent (0, 0, 1), c is (0, 5, 0) and m is (-5, 0, 0). A
// distance of 5 then moves the point to the origin, a pole; a distance of -5 moves it to (10, 0,
// 0).
bool MbOffsetSurface::IsPole(double u, double) const {
  if (basis->IsA() != gt_RevolutionSurface) return false;
  const MbRevolutionSurface* r = dynamic_cast<const MbRevolutionSurface*>(basis);
  if (r == nullptr) return false;
  const MbAxis3D& axis = r->GetAxis();
  MbCartPoint3D p;
  r->GetCurve()._PointOn(u, p);
  const MbVector3D w = p - axis.origin;
  const MbVector3D c = axis.direction | w;
  // For a curve point on the axis c vanishes and gives no meridian direction, so the answer is
  // false. Written as a negated comparison, the test also rejects a NaN length.
  if (!(c.Length() > Math3D::absEpsilon)) return false;
  MbVector3D t;
  r->GetCurve()._FirstDer(u, t);
  // m lies in the meridian of p, across the curve: the basis normal's direction there.
  const MbVector3D m = t | c;
  const double lm = m.Length();
  // Keeps the division by lm below from blowing up where the curve has no usable tangent.
  if (!(lm > Math3D::determinantMin)) return false;
  const MbVector3D moved = w + m * (distance / lm);
  return (axis.direction | moved).Length() < Math3D::absEpsilon;
}

void MbOffsetSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                     SArray<double>& us, SArray<double>& vs) const {
  basis->GetTesselation(sag, kind, ua, ub, va, vb, us, vs);
}

void MbOffsetSurface::SetLimit(double ua, double va, double ub, double vb) {
  // The corners may come in either order. On a basis over [0, 10], u values 8 and 3 give deltaUMax
  // = -2 and deltaUMin = 3, hence the range [3, 8].
  deltaUMax = std::max(ua, ub) - umax;
  deltaUMin = std::min(ua, ub) - umin;
  deltaVMax = std::max(va, vb) - vmax;
  deltaVMin = std::min(va, vb) - vmin;
  CloseWiderRange();
}

void MbOffsetSurface::IncludePoint(double u, double v) {
  bool changed = false;
  if (umin + deltaUMin > u) {
    deltaUMin = u - umin;
    changed = true;
  }
  if (u > umax + deltaUMax) {
    deltaUMax = u - umax;
    changed = true;
  }
  if (vmin + deltaVMin > v) {
    deltaVMin = v - vmin;
    changed = true;
  }
  if (v > vmax + deltaVMax) {
    deltaVMax = v - vmax;
    changed = true;
  }
  // The range can only grow here, and a point already inside leaves the range and the box
  // untouched.
  if (changed) CloseWiderRange();
}

// ---- point projection -----------------------------------------------------------------------

bool MbOffsetSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext) const {
  // The basis's nearest point: no point of the offset over the basis's rectangle (or its
  // continuation, with ext) lies nearer to p than it by more than |distance|. Where the offset's
  // point over it reaches that bound (p beyond the offset on its side), nothing nearer can be
  // found, the border included.
  double bu = u, bv = v;
  // The search runs on the copies bu and bv, so u and v still hold the caller's starting values if
  // the second search below is needed.
  const bool basisFound = basis->NearPointProjection(p, bu, bv, ext);
  if (basisFound && OnLowerBound(p, bu, bv, ext)) {
    u = bu;
    v = bv;
    // Without ext the result tells whether p lies on the surface within tolerance, not whether a
    // foot was found; u and v carry the nearest parameters either way.
    return ext || OnSurface(p, u, v);
  }
  // Otherwise another foot may lie nearer on the offset (p between the two surfaces, or on the
  // far side of the basis), or its border: the search of MbSurface on the offset itself, whose
  // feet are the basis's; the basis's candidate competes.
  bool found = MbSurface::NearPointProjection(p, u, v, ext);
  if (basisFound) {
    MbCartPoint3D a, b;
    double cu = bu, cv = bv;
    detail::SurfacePoint(*this, ext, cu, cv, a);
    double du = u, dv = v;
    detail::SurfacePoint(*this, ext, du, dv, b);
    // Both candidates are compared by their points on the offset, not on the basis. On a tie the
    // result of the offset's own search stays.
    if (p.DistanceToPoint(a) < p.DistanceToPoint(b)) {
      u = cu;
      v = cv;
    }
    found = true;
  }
  if (ext) return found;
  return OnSurface(p, u, v);
}

void MbOffsetSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result, bool ext) const {
  const unsigned first = result.Count();
  // Offset and basis share their normals, so a foot on one is a foot on the other at the same
  // parameters. The basis is searched with its continuation because the offset's range may reach
  // beyond the basis's; the range is applied afterwards.
  basis->PointProjection(p, result, true);
  if (ext) return;
  const double ulo = GetUMin() - Math3D::paramRegion, uhi = GetUMax() + Math3D::paramRegion;
  const double vlo = GetVMin() - Math3D::paramRegion, vhi = GetVMax() + Math3D::paramRegion;
  const bool uc = IsUClosed(), vc = IsVClosed();
  // Goes backwards so that a removal does not shift entries still to be checked, and stops at
  // first so that what the caller already had in result stays. With first = 2 and a count of 5 it
  // visits 4, 3 and 2.
  for (unsigned i = result.Count(); i-- > first;) {
    const MbCartPoint& f = result[i];
    // A closed direction is not tested, since a parameter outside the range there still names a
    // point of the surface one or more periods away.
    if ((!uc && !(f.x >= ulo && f.x <= uhi)) || (!vc && !(f.y >= vlo && f.y <= vhi))) result.RemoveInd(i);
  }
}

// ---- own operations -------------------------------------------------------------------------

void MbOffsetSurface::Init(double d, double dUMin, double dUMax, double dVMin, double dVMax) {
  distance = d;
  // The deltas are measured from the basis's limits, so those are read afresh together with them.
  TakeLimits();
  deltaUMin = SnappedDelta(dUMin);
  deltaUMax = SnappedDelta(dUMax);
  deltaVMin = SnappedDelta(dVMin);
  deltaVMax = SnappedDelta(dVMax);
  gabarit.SetEmpty();
}

void MbOffsetSurface::CheckParam(double& u, double& v) const {
  // The range of this class itself (no class derives from it), read without virtual calls.
  detail::CorrectSweptParam(u, MbOffsetSurface::GetUMin(), MbOffsetSurface::GetUMax(),
                            MbOffsetSurface::IsUClosed());
  detail::CorrectSweptParam(v, MbOffsetSurface::GetVMin(), MbOffsetSurface::GetVMax(),
                            MbOffsetSurface::IsVClosed());
}

// Gives the mixed second derivative of the unit normal, built from the unnormalised normal n = su
// | sv and its derivatives. The caller passes the basis's mixed derivative as buv, which saves
// evaluating it again.
void MbOffsetSurface::_NormalUV(double u, double v, const MbVector3D& buv, MbVector3D& result) const {
  MbVector3D su, sv, suu, svv, suuv, suvv;
  basis->_DeriveU(u, v, su);
  basis->_DeriveV(u, v, sv);
  const MbVector3D n = su | sv;
  const double len = n.Length();
  if (len < Math3D::lengthEpsilonByTwo) {
    // Where the basis has no usable normal the result is zero, so _DeriveUV falls back to the
    // basis's mixed derivative alone instead of dividing by almost nothing.
    result.Init(0.0, 0.0, 0.0);
    return;
  }
  basis->_DeriveUU(u, v, suu);
  basis->_DeriveVV(u, v, svv);
  basis->_DeriveUUV(u, v, suuv);
  basis->_DeriveUVV(u, v, suvv);
  const MbVector3D nu = (suu | sv) + (su | buv);
  const MbVector3D nv = (buv | sv) + (su | svv);
  // This is nu differentiated along v. The product rule also yields buv | buv, which is left out
  // because the cross product of a vector with itself is zero.
  const MbVector3D nuv = (suuv | sv) + (suu | svv) + (su | suvv);
  const double k = 1.0 / len, k3 = k * k * k, k5 = k3 * k * k;
  const double a = n * nu, b = n * nv;
  // The second derivative of n / len by the quotient rule: the terms with k3 and k5 come from the
  // changing length and take out what would stretch the unit normal. A change here must keep the
  // expression symmetric in u and v.
  result = nuv * k - nu * (b * k3) - nv * (a * k3) + n * (3.0 * a * b * k5 - (nu * nv + n * nuv) * k3);
}

// Reads the fields in the order Write puts them: base part, basis, distance, then the four deltas.
void MbOffsetSurface::Read(reader& in, MbOffsetSurface* obj) {
  MbSurface::Read(in, obj);
  TapeBase* got = in.readObjectPointer();
  // The reader answers a reference to an object whose record is still being read with null: no
  // basis read here can lead back to this surface.
  MbSurface* s = in.As<MbSurface>(got);
  if (s != nullptr && s != obj) {
    obj->ReplaceBasis(*s);
    obj->standIn = false;
  } else {
    // A missing or wrong basis is reported, but reading goes on: the placeholder basis and standIn
    // stay, and the five numbers are still taken from the stream.
    in.Discard(got);
    in.SetError(tapeBadObject);
  }
  double d = 0.0, dUMin = 0.0, dUMax = 0.0, dVMin = 0.0, dVMax = 0.0;
  in >> d >> dUMin >> dUMax >> dVMin >> dVMax;
  obj->distance = FiniteOrZero(in, d);
  obj->deltaUMin = FiniteOrZero(in, dUMin);
  obj->deltaUMax = FiniteOrZero(in, dUMax);
  obj->deltaVMin = FiniteOrZero(in, dVMin);
  obj->deltaVMax = FiniteOrZero(in, dVMax);
  // Must follow the basis's replacement, as the limits set at construction belong to the
  // placeholder, and must precede TakeOnePeriod, which measures the range with them.
  obj->TakeLimits();
  // A range wider than a closed basis's period comes from no operation of the class (SetLimit and
  // IncludePoint take one period then): it is read as that period, as they would leave it.
  if (obj->TakeOnePeriod()) obj->gabarit.SetEmpty();
}

void MbOffsetSurface::Write(writer& out, const MbOffsetSurface* obj) {
  MbSurface::Write(out, obj);
  // Marks the basis as shared when someone besides this surface holds it; a count of 1 is this
  // surface's own.
  obj->basis->SetFlag(obj->basis->useCount > 1 ? 1 : 0);
  out.writeObjectPointer(obj->basis);
  out << obj->distance << obj->deltaUMin << obj->deltaUMax << obj->deltaVMin << obj->deltaVMax;
}

// ---- helpers --------------------------------------------------------------------------------

void MbOffsetSurface::ReplaceBasis(MbSurface& s) {
  // The new basis is held before the old one is released. If s is the present basis, or is kept
  // alive just by it, the opposite order could delete s before it is stored.
  ++s.useCount;
  basis->Release();
  basis = &s;
  standIn = false;
}

// Copies the basis's range and closedness into this surface without touching the deltas, so the
// getters answer from the stored values.
void MbOffsetSurface::TakeLimits() {
  umin = basis->GetUMin();
  umax = basis->GetUMax();
  vmin = basis->GetVMin();
  vmax = basis->GetVMax();
  uclosed = basis->IsUClosed();
  vclosed = basis->IsVClosed();
}

// The negated comparison counts an empty, a reversed and a NaN range as degenerate.
bool MbOffsetSurface::DegenerateU() const { return !(umax - umin > 0.0); }

bool MbOffsetSurface::DegenerateV() const { return !(vmax - vmin > 0.0); }

bool MbOffsetSurface::MayCarry(MbSurface& replacement) const {
  const MbSurface* carrier = &replacement.GetSurface();
  // Refuses a replacement that is already the basis, where nothing would change, and this surface
  // itself, which would become its own basis.
  if (carrier == basis || &replacement == this || carrier == this) return false;
  // A replacement standing on this surface (a blend on this offset, a bounded surface on it, an
  // offset of such a one) would make every evaluation recurse without end.
  return !detail::ReachesSurface(replacement, *this);
}

void MbOffsetSurface::CloseWiderRange() {
  TakeOnePeriod();
  // The box is dropped even if the range was not cut to one period, because the callers have
  // already changed the deltas.
  gabarit.SetEmpty();
}

// Cuts a range wider than a closed basis back to that basis's own. Over a closed [0, 6], deltas -1
// and 2 give a width of 9, so both become 0 and the range is [0, 6] again. The result tells Read
// whether the stored box still fits.
bool MbOffsetSurface::TakeOnePeriod() {
  bool changed = false;
  if (basis->IsUClosed() && GetUMax() - GetUMin() > basis->GetUMax() - basis->GetUMin()) {
    uclosed = true;
    deltaUMin = 0.0;
    deltaUMax = 0.0;
    umin = basis->GetUMin();
    umax = basis->GetUMax();
    changed = true;
  }
  if (basis->IsVClosed() && GetVMax() - GetVMin() > basis->GetVMax() - basis->GetVMin()) {
    vclosed = true;
    deltaVMin = 0.0;
    deltaVMax = 0.0;
    vmin = basis->GetVMin();
    vmax = basis->GetVMax();
    changed = true;
  }
  return changed;
}

bool MbOffsetSurface::OnLowerBound(const MbCartPoint3D& p, double u, double v, bool ext) const {
  // Without ext the bound holds over the basis's rectangle, which must hold the offset's, and the
  // answer must lie in the offset's.
  if (!ext && (deltaUMin < 0.0 || deltaUMax > 0.0 || deltaVMin < 0.0 || deltaVMax > 0.0 ||
               PointClassification(MbCartPoint(u, v)) < 0))
    return false;
  MbCartPoint3D b, q;
  basis->_PointOn(u, v, b);
  _PointOn(u, v, q);
  // A point of the offset lies |distance| from its basis point, so none can be nearer to p than
  // the basis's nearest distance less |distance|. With a distance of 2 and the basis 5 away the
  // bound is 3: an offset point 3 away reaches it and the search can end, one 7 away does not.
  return p.DistanceToPoint(q) <= p.DistanceToPoint(b) - std::fabs(distance) + Math3D::metricEpsilon;
}

bool MbOffsetSurface::OnSurface(const MbCartPoint3D& p, double u, double v) const {
  MbCartPoint3D q;
  MbVector3D du, dv;
  _PointOn(u, v, q);
  _DeriveU(u, v, du);
  _DeriveV(u, v, dv);
  // The tolerance is the length that a parameter step of paramRegion covers on the surface, taken
  // along the faster direction. With derivative lengths 50 and 4 it is 50 * paramRegion; the floor
  // of 1 keeps it from vanishing at a pole.
  return p.DistanceToPoint(q) < std::max(std::max(du.Length(), dv.Length()), 1.0) * Math3D::paramRegion;
}

TAPE_REGISTER(MbOffsetSurface);

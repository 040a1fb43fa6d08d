// The surface interface: the cached box, periods, the trivial defaults, the tolerance functions,
// the parameter matrix and the surface's part of every record.
#include "vw3surf/surface/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"

namespace {

// Records of streams older than this carry two int32 after the box, which nothing uses.
constexpr int32_t kBoxCountsGoneVersion = 0x0580000A;
// Points of streams older than this start with three single bytes (the point record's own gate).
constexpr int32_t kPointBytesVersion = 0x05700000;

// The coarse step and the price of a parameter, as fractions of the larger span, and the price's
// floor.
constexpr double kParamDeltaFactor = 0.1;
// The product is 0.0005, so the price floor governs while the larger span is at most 10: a span of
// 4 gives 0.002 and is raised to 0.005, a span of 20 gives 0.01 and stands.
constexpr double kParamPriceFactor = 0.005 * 0.1;
constexpr double kParamPriceFloor = 0.005;

// A closed direction measures a quarter of its span per half diagonal of the box.
constexpr double kClosedParamShare = 4.0;

// Divides the parameter span by the half diagonal h, used as the surface's rough size in space.
// With a diagonal of 10 and a span of 20, h is 5: an open direction gives 20 / 5 = 4, a closed one
// 20 / (4 * 5) = 1. The early return keeps a box shrunk to a point from causing a division by
// zero.
double ParamToUnit(const MbCube& gabarit, double span, bool closed) {
  const double h = gabarit.GetDiagonal() * 0.5;
  if (h <= Math3D::metricRegion) return 1.0;
  return closed ? span / (kClosedParamShare * h) : span / h;
}

// The derivative's length is space travelled per unit of parameter, so its reciprocal is parameter
// per unit of space: a length of 4 gives 0.25. Near a pole the length can vanish, and the fallback
// of 1 keeps the tolerances finite there.
double LocalParamToUnit(const MbVector3D& d) {
  const double len = d.Length();
  return len > Math3D::metricRegion ? 1.0 / len : 1.0;
}

// One direction of GetMatrix: scale s and shift of x' = s x + shift, or false for the identity.
bool MatrixDirection(double a, double b, double lo, double hi, double region, double& s, double& shift) {
  // The first test is negated so that a NaN bound is refused along with a reversed or too short
  // target. The second refuses a target whose two ends both match the rectangle's within region.
  // On false, s and shift are left as they were, so the caller must not use them.
  if (!(b - a > region) || !(std::fabs(a - lo) > region || std::fabs(b - hi) > region)) return false;
  const double span = hi - lo;
  if (!(span > 0.0) || !std::isfinite(span)) return false;
  s = (b - a) / span;
  // Solves a = s * lo + shift. For [10, 20] mapped onto [2, 7], s is 0.5 and shift is 2 - 10 * 0.5
  // = -3, so 10 goes to 2 and 20 to 7.
  shift = a - lo * s;
  return true;
}

bool IsFinite(const MbCartPoint3D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

MbSurface::~MbSurface() {}

// ---- GeometricItem --------------------------------------------------------------------------

void MbSurface::CalculateMesh(double sag, MbMesh& mesh) { CalculateHideMesh(sag, mesh); }

void MbSurface::AddYourGabaritTo(MbCube& box) {
  // CalculateGabarit writes straight into the cache, so later calls reuse the result until
  // something empties it. If the box stays empty, the next call computes it again.
  if (gabarit.IsEmpty()) CalculateGabarit(gabarit);
  // Values so large that the box leaves the doubles give no box: none is kept (nor written).
  if (!gabarit.IsEmpty() && (!IsFinite(gabarit.pmin) || !IsFinite(gabarit.pmax))) gabarit.SetEmpty();
  if (gabarit.IsEmpty()) return;
  // The box is aligned with the axes, so including its two opposite corners covers all of it.
  box.IncludePoint(gabarit.pmin);
  box.IncludePoint(gabarit.pmax);
}

void MbSurface::Refresh() {
  gabarit.SetEmpty();
  ClearShapeCaches();
}

// ---- the operations every surface adds -------------------------------------------------------

bool MbSurface::Scale(double sx, double sy, double sz, double&, double&) {
  MbMatrix3D m;
  m.el[0][0] = sx;
  m.el[1][1] = sy;
  m.el[2][2] = sz;
  // Dispatches to the concrete class's Transform, which has to empty the cached box itself;
  // nothing here does so.
  Transform(m);
  return false;
}

bool MbSurface::IsUTouch() const { return IsUClosed(); }

bool MbSurface::IsVTouch() const { return IsVClosed(); }

double MbSurface::GetUPeriod() const { return IsUClosed() ? GetUMax() - GetUMin() : 0.0; }

double MbSurface::GetVPeriod() const { return IsVClosed() ? GetVMax() - GetVMin() : 0.0; }

bool MbSurface::GetBreakInfoU(MbBreakInfo&) const { return false; }

bool MbSurface::GetBreakInfoV(MbBreakInfo&) const { return false; }

bool MbSurface::IsSameBase(const MbSurface& other) const { return IsSame(other); }

bool MbSurface::IsPlanar() const { return false; }

double MbSurface::GetRadius() const { return 0.0; }

double MbSurface::GetFilletRadius() const { return 0.0; }

int MbSurface::GetFilletDirection() const { return 0; }

bool MbSurface::GetCylinderAxis(MbAxis3D&) const { return false; }

void MbSurface::AddCarriers(PArray<MbSurface>&) {}

void MbSurface::ChangeCarrier(GeometricItem&, GeometricItem&) {}

bool MbSurface::ChangeCarrierBorne(MbSurface&, MbSurface&, MbMatrix&) { return false; }

const MbSurface& MbSurface::GetSurface() const { return *this; }

const MbSurface& MbSurface::GetBasisSurface() const { return *this; }

bool MbSurface::IsSimilarToSurface(const MbSurface& other) const { return IsSame(other.GetSurface()); }

bool MbSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& s = other.GetSurface();
  // The two address comparisons come first, so the geometric IsSame runs only when neither object
  // is this one. The matrix is written only after this test, which leaves it untouched on false.
  if (this != &other && this != &s && !IsSame(s)) return false;
  matrix.Init();
  return true;
}

bool MbSurface::Salient() const { return false; }

bool MbSurface::CreateNormalPlacements(const MbVector3D&, double, SArray<MbPlacement3D>&) { return false; }

bool MbSurface::CreateTangentPlacements(const MbVector3D&, SArray<MbPlacement3D>&) { return false; }

bool MbSurface::GetPoleUMin() const { return false; }

bool MbSurface::GetPoleUMax() const { return false; }

bool MbSurface::GetPoleVMin() const { return false; }

bool MbSurface::GetPoleVMax() const { return false; }

bool MbSurface::IsPole(double, double) const { return false; }

bool MbSurface::GetAreaVolume(double& area, double& volume, MbVector3D& vector) {
  // The outputs are cleared even though the answer is false, so a caller that ignores the result
  // reads zeros and not stale values.
  area = 0.0;
  volume = 0.0;
  vector.Init(0.0, 0.0, 0.0);
  return false;
}

void MbSurface::SetLimit(double, double, double, double) {}

void MbSurface::IncludePoint(double, double) {}

double MbSurface::GetParamDelta() const {
  return kParamDeltaFactor * std::max(GetUMax() - GetUMin(), GetVMax() - GetVMin());
}

double MbSurface::GetParamPrice() const {
  return std::max(std::max(GetUMax() - GetUMin(), GetVMax() - GetVMin()) * kParamPriceFactor,
                  kParamPriceFloor);
}

double MbSurface::GetUParamToUnit() const { return ParamToUnit(gabarit, GetUMax() - GetUMin(), IsUClosed()); }

double MbSurface::GetVParamToUnit() const { return ParamToUnit(gabarit, GetVMax() - GetVMin(), IsVClosed()); }

// ---- helpers --------------------------------------------------------------------------------

void MbSurface::PointOn(MbCartPoint& uv, MbCartPoint3D& p) const { PointOn(uv.x, uv.y, p); }

// The three-argument call reaches the concrete class's override and passes u and v on by
// reference, so the caller's variables end up holding the corrected parameters. The other
// value-returning forms below work the same way; a caller that needs its original parameters must
// pass copies.
MbCartPoint3D MbSurface::PointOn(double& u, double& v) const {
  MbCartPoint3D p;
  PointOn(u, v, p);
  return p;
}

MbVector3D MbSurface::DeriveU(double& u, double& v) const {
  MbVector3D d;
  DeriveU(u, v, d);
  return d;
}

MbVector3D MbSurface::DeriveV(double& u, double& v) const {
  MbVector3D d;
  DeriveV(u, v, d);
  return d;
}

MbVector3D MbSurface::DeriveUU(double& u, double& v) const {
  MbVector3D d;
  DeriveUU(u, v, d);
  return d;
}

MbVector3D MbSurface::DeriveVV(double& u, double& v) const {
  MbVector3D d;
  DeriveVV(u, v, d);
  return d;
}

MbVector3D MbSurface::DeriveUV(double& u, double& v) const {
  MbVector3D d;
  DeriveUV(u, v, d);
  return d;
}

MbVector3D MbSurface::DeriveUUU(double& u, double& v) const {
  MbVector3D d;
  DeriveUUU(u, v, d);
  return d;
}

MbVector3D MbSurface::DeriveUUV(double& u, double& v) const {
  MbVector3D d;
  DeriveUUV(u, v, d);
  return d;
}

MbVector3D MbSurface::DeriveUVV(double& u, double& v) const {
  MbVector3D d;
  DeriveUVV(u, v, d);
  return d;
}

MbVector3D MbSurface::DeriveVVV(double& u, double& v) const {
  MbVector3D d;
  DeriveVVV(u, v, d);
  return d;
}

MbVector3D MbSurface::TangentU(double& u, double& v) const {
  MbVector3D t;
  TangentU(u, v, t);
  return t;
}

MbVector3D MbSurface::TangentV(double& u, double& v) const {
  MbVector3D t;
  TangentV(u, v, t);
  return t;
}

MbVector3D MbSurface::Normal(double& u, double& v) const {
  MbVector3D n;
  Normal(u, v, n);
  return n;
}

MbVector3D MbSurface::NormalU(double& u, double& v) const {
  MbVector3D d;
  NormalU(u, v, d);
  return d;
}

MbVector3D MbSurface::NormalV(double& u, double& v) const {
  MbVector3D d;
  NormalV(u, v, d);
  return d;
}

MbCartPoint3D MbSurface::GetLimitPoint(int k) const {
  MbCartPoint3D p;
  GetLimitPoint(k, p);
  return p;
}

double MbSurface::GetUEpsilon() const { return GetUParamToUnit() * Math3D::metricEpsilon; }

double MbSurface::GetVEpsilon() const { return GetVParamToUnit() * Math3D::metricEpsilon; }

double MbSurface::GetURegion() const { return GetUParamToUnit() * Math3D::metricRegion; }

double MbSurface::GetVRegion() const { return GetVParamToUnit() * Math3D::metricRegion; }

double MbSurface::GetUEpsilon(double u, double v) const {
  return GetUParamToUnit(u, v) * Math3D::metricEpsilon;
}

double MbSurface::GetVEpsilon(double u, double v) const {
  return GetVParamToUnit(u, v) * Math3D::metricEpsilon;
}

double MbSurface::GetURegion(double u, double v) const {
  return GetUParamToUnit(u, v) * Math3D::metricRegion;
}

double MbSurface::GetVRegion(double u, double v) const {
  return GetVParamToUnit(u, v) * Math3D::metricRegion;
}

// u and v are by-value parameters here, so the correction done by DeriveU changes only these
// copies. Outside an open border the length is therefore the one at the clamped border point.
double MbSurface::GetUParamToUnit(double u, double v) const { return LocalParamToUnit(DeriveU(u, v)); }

double MbSurface::GetVParamToUnit(double u, double v) const { return LocalParamToUnit(DeriveV(u, v)); }

MbMatrix MbSurface::GetMatrix(double ua, double ub, double va, double vb) const {
  MbMatrix m;
  double s = 1.0, shift = 0.0;
  // s and shift are shared by both directions, which is sound because each block reads them only
  // after its own call has returned true. The threshold is the whole-surface region, so it depends
  // on whether the box has been computed yet.
  if (MatrixDirection(ua, ub, GetUMin(), GetUMax(), GetURegion(), s, shift)) {
    m.el[0][0] = s;
    m.el[2][0] = shift;
  }
  if (MatrixDirection(va, vb, GetVMin(), GetVMax(), GetVRegion(), s, shift)) {
    m.el[1][1] = s;
    m.el[2][1] = shift;
  }
  return m;
}

void MbSurface::Read(reader& in, MbSurface* obj) {
  GeometricItem::Read(in, obj);
  const int32_t version = in.Version();
  const bool counts = version < kBoxCountsGoneVersion;
  // Older streams can carry both extras, since kPointBytesVersion is below kBoxCountsGoneVersion.
  // The bytes needed are 2 * 27 + 8 = 62 before the first, 2 * 24 + 8 = 56 between the two, and 48
  // from the second on.
  const uint64_t pointBytes = 3 * sizeof(double) + (version < kPointBytesVersion ? 3 : 0);
  const uint64_t need = 2 * pointBytes + (counts ? 2 * sizeof(int32_t) : 0);
  // Has to be measured before the extraction below, which consumes the bytes being counted.
  const bool whole = in.BytesLeft() >= need;
  in >> obj->gabarit.pmin >> obj->gabarit.pmax;
  if (counts) {
    // The values are unused but must still be read, or whatever follows in the record would be
    // taken from the wrong position.
    int32_t dropped = 0;
    in >> dropped >> dropped;
  }
  if (!whole) {
    // The reader has given zeros for what was missing: a point box that never was.
    obj->gabarit.SetEmpty();
  } else if (!IsFinite(obj->gabarit.pmin) || !IsFinite(obj->gabarit.pmax)) {
    obj->gabarit.SetEmpty();
    // Reported only for a complete record, because the truncated case is handled first and sets no
    // error here.
    in.SetError(tapeBadObject);
  } else if (obj->gabarit.IsEmpty()) {
    // A box inverted on any axis is no box: it reads as the one empty box, so that a box query
    // (which replaces an empty box) cannot change what the surface writes.
    obj->gabarit.SetEmpty();
  }
}

void MbSurface::Write(writer& out, const MbSurface* obj) {
  GeometricItem::Write(out, obj);
  // Works on a copy, so writing never alters the surface's own cache. Two corners go out even for
  // an empty box, which keeps the record's length fixed, and no int32 pair follows, as Read
  // expects from kBoxCountsGoneVersion on.
  MbCube box(obj->gabarit);
  if (!IsFinite(box.pmin) || !IsFinite(box.pmax)) box.SetEmpty(); // what the reader would refuse
  out << box.pmin << box.pmax;
}

namespace detail {

void MoveGabarit(ShapeBox& gabarit, const MbVector3D& shift) {
  // Must come before the empty test, or moving a surface with no box would go uncounted and a
  // start grid built at the old position would still look current.
  gabarit.Touch();
  if (gabarit.IsEmpty()) return;
  // A translation keeps the box aligned with the axes, so shifting both corners by the same vector
  // replaces a full recalculation. A rotation or general transform has no such shortcut.
  gabarit.pmin.Move(shift);
  gabarit.pmax.Move(shift);
}

} // namespace detail

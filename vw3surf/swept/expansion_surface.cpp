// The expansion surface: construction, evaluation, the surface's answers, iso-curves, the product
// spline form, the tessellation and the record.
#include "vw3surf/swept/expansion_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/containers/array2.h"
#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/detail/held_basis3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

constexpr int kExpansionTypeCode = 60;
constexpr int kInterpolationRounds = 3;

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

// The iso-line of s from `from` to `to` in the parameter plane, interpolated over [t1, t2] by a
// cubic NURBS through the surface curve on s (held for the duration: neither s nor the 2D curve
// may be deleted by the surface curve's release).
bool InterpolatedIsoLine(MbSurface& s, const MbCartPoint& from, const MbCartPoint& to, double t1, double t2,
                         MbNurbs3D& nurbs) {
  // The segment is re-parametrised to [t1, t2] so that the iso-line's parameter equals the surface
  // parameter that varies. From (ua, vmin) to (ub, vmin) over [ua, ub], parameter t gives u = t.
  MbReparamCurve* line = new MbReparamCurve(*new MbLineSegment(from, to), t1, t2);
  line->AddRef();
  // The count is raised by hand and lowered by hand after the block. The caller owns s, so
  // reaching zero there must not delete it.
  ++s.useCount;
  bool made = false;
  {
    // The inner block makes the surface curve go out of scope, and drop its own holds, before the
    // counts below are lowered.
    MbSurfaceCurve iso(s, *line, true);
    SArray<MbCartPoint3D> points;
    SArray<double> params;
    bool closed = false;
    CrtIntrpltnPr(kInterpolationRounds, Math::LengthEps, iso, points, params, closed);
    made = nurbs.CreateNURBS4(points, params, closed);
  }
  --s.useCount;
  // The line was created here, so it is deleted here once nobody else holds it.
  if (line->DecRef() <= 0) delete line;
  return made;
}

// The NURBS form of c over [t1, t2] with that range; or, beyond the limits of an open direction,
// the interpolated iso-line of s from `from` to `to` moved by -constant (the part of the surface
// that does not vary along it).
bool DirectionNurbs(MbSurface& s, const MbCurve3D& c, double tmin, double tmax, bool closed, double t1,
                    double t2, bool flag, const MbCartPoint& from, const MbCartPoint& to,
                    const MbVector3D& constant, MbNurbs3D& nurbs) {
  // Only an open direction has an outside. With limits [0, 1], a range from -0.5 gives 0 - (-0.5)
  // = 0.5, which is over the tolerance, so the iso-line is interpolated; [0.2, 0.8] gives two
  // negative differences and takes the curve's own conversion.
  if (!closed && (tmin - t1 > Math3D::paramEpsilon || t2 - tmax > Math3D::paramEpsilon)) {
    if (!InterpolatedIsoLine(s, from, to, t1, t2, nurbs)) return false;
    // The iso-line lies on the surface and so contains the other curve's fixed point and the
    // shift. Nurbs adds both again when it builds the net, so they would count twice if left in.
    nurbs.Move(-constant);
    return true;
  }
  if (!c.Nurbs(nurbs, t1, t2, 1, flag)) return false;
  // Makes the spline run over exactly the requested range, so that its parameters agree with those
  // of the surface.
  nurbs.SetLimitParam(t1, t2);
  return true;
}

// Appends to list the values of a walk from a to b by step(t): a first; a step ending beyond b less
// a quarter of itself ends at b, and the value before it becomes the mean of its neighbours.
template <class Step>
void SteppedList(double a, double b, Step step, SArray<double>& list) {
  if (b < a) std::swap(a, b);
  // The list may already hold values. Remembering where this walk began keeps the averaging below
  // away from them.
  const unsigned first = list.Count();
  list.Add(a);
  detail::WalkRule rule;
  detail::Walk(
      a, b, rule,
      [&](double t) {
        // From 0 to 10 with a step of 3.2 the walk reaches 6.4. There 9.6 is greater than 10 - 0.8
        // = 9.2, so the step becomes max(3.2, 7.2) = 7.2 and the walk ends at 10 instead of
        // leaving a sliver of 0.4. Doubling the remaining distance ensures that rounding cannot
        // stop it short of b.
        const double h = step(t);
        // Beyond b - h / 4: taken to the end (a NaN step stays NaN and ends the walk there).
        return t + h > b - 0.25 * h ? std::max(h, 2.0 * (b - t)) : h;
      },
      [&](double, double n) {
        // Evens out the last two intervals: 0, 3.2, 6.4 becomes 0, 3.2, 6.6 before 10 is added. At
        // least two values are required so that the start value a is never the one replaced.
        if (n == b && list.Count() - first >= 2) list[list.Count() - 1] = 0.5 * (list[list.Count() - 2] + b);
        list.Add(n);
      });
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbExpansionSurface::MbExpansionSurface(const MbCurve3D& form, const MbCurve3D& g, bool atGuide,
                                       const MbVector3D& v, bool sameForm, bool sameGuide)
    : MbSweptSurface(form, sameForm), guide(detail::HoldBasis(const_cast<MbCurve3D&>(g), sameGuide)),
      origin(), vector(v), originAtGuide(atGuide), standInGuide(false) {
  // Init derives the origin and leaves the given vector alone.
  Init();
}

MbExpansionSurface::MbExpansionSurface(const MbCartPoint3D& point, const MbCurve3D& form, const MbCurve3D& g,
                                       bool sameForm, bool sameGuide)
    : MbSweptSurface(form, sameForm), guide(detail::HoldBasis(const_cast<MbCurve3D&>(g), sameGuide)),
      origin(), vector(Zero()), originAtGuide(true), standInGuide(false) {
  // Has to precede the next line, which uses the origin that Init finds.
  Init();
  // Chosen so that the origin drops out of V - O. With origin 5 and point 2 along one axis, the
  // vector is 3 and the shift 3 - 5 = -2, that is, minus the point. The surface is then G(v) +
  // C(u) - point.
  vector = origin - point;
}

MbExpansionSurface::MbExpansionSurface(const MbExpansionSurface& other)
    : MbSweptSurface(other), guide(detail::HoldBasis(*other.guide, false)), origin(other.origin),
      vector(other.vector), originAtGuide(other.originAtGuide), standInGuide(other.standInGuide) {}

MbExpansionSurface::MbExpansionSurface(TapeInit tag)
    : MbSweptSurface(tag), guide(detail::HoldStandInBasis()), origin(), vector(Zero()), originAtGuide(false),
      standInGuide(true) {}

MbExpansionSurface::~MbExpansionSurface() {
  guide->Release();
  guide = nullptr;
}

MbExpansionSurface* CreateExpansionSurface(const MbCurve3D& form, const MbCurve3D& guide, bool originAtGuide,
                                           const MbVector3D& vector, bool sameForm, bool sameGuide) {
  return new MbExpansionSurface(form, guide, originAtGuide, vector, sameForm, sameGuide);
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbExpansionSurface::IsA() const { return kExpansionTypeCode; }

MbExpansionSurface* MbExpansionSurface::Duplicate() const { return new MbExpansionSurface(*this); }

bool MbExpansionSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbExpansionSurface& o = static_cast<const MbExpansionSurface&>(other);
  // The cheap comparisons come first, and the two curve comparisons are made only when everything
  // else agrees.
  if (!(origin == o.origin) || originAtGuide != o.originAtGuide) return false;
  // Written as a negated less-than so that a NaN coordinate counts as a difference.
  if (!(std::fabs(vector.x - o.vector.x) < Math3D::epsilon) ||
      !(std::fabs(vector.y - o.vector.y) < Math3D::epsilon) ||
      !(std::fabs(vector.z - o.vector.z) < Math3D::epsilon))
    return false;
  return curve->IsSame(*o.curve) && guide->IsSame(*o.guide);
}

bool MbExpansionSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbExpansionSurface& o = static_cast<const MbExpansionSurface&>(other);
  return curve->IsEqual(*o.curve) && guide->IsEqual(*o.guide);
}

bool MbExpansionSurface::SetEqual(const GeometricItem& other) {
  // Nothing is changed unless both pairs of curves can be matched.
  if (!IsEqual(other)) return false;
  const MbExpansionSurface& o = static_cast<const MbExpansionSurface&>(other);
  Init_(o); // the form curve and the box
  // A curve that cannot take the other's shape is replaced by a duplicate of it.
  if (guide != o.guide && !guide->SetEqual(*o.guide)) detail::ReplaceBasis(guide, *o.guide->Duplicate());
  // Limits, vector and origin are copied and not derived by Init, so this surface ends up with
  // exactly the other's values.
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  uclosed = o.uclosed;
  vclosed = o.vclosed;
  vector = o.vector;
  origin = o.origin;
  originAtGuide = o.originAtGuide;
  standInGuide = o.standInGuide;
  return true;
}

// In G + C - O the points enter with weights 1 + 1 - 1 = 1, so mapping each of them, and V as a
// vector, maps the surface exactly under any affine matrix. The stored origin must be transformed,
// not found again: a centre recomputed on an unevenly scaled curve can differ from the mapped one.
void MbExpansionSurface::Transform(const MbMatrix3D& matrix) {
  curve->Transform(matrix);
  guide->Transform(matrix);
  origin.Transform(matrix);
  vector.Transform(matrix);
  gabarit.SetEmpty();
}

void MbExpansionSurface::Move(const MbVector3D& shift) {
  curve->Move(shift);
  guide->Move(shift);
  // Both curves move, so without this the surface would go twice as far. With a shift of 5 the sum
  // is 5 + 5 - 5 = 5. The vector is a direction and stays.
  origin += shift;
  detail::MoveGabarit(gabarit, shift);
}

void MbExpansionSurface::Rotate(const MbAxis3D& axis, double angle) {
  curve->Rotate(axis, angle);
  guide->Rotate(axis, angle);
  origin.Rotate(axis, angle);
  // The vector turns here, unlike in Move, because a rotation changes directions too.
  vector.Rotate(axis, angle);
  gabarit.SetEmpty();
}

// ---- evaluation -----------------------------------------------------------------------------

void MbExpansionSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  // The caller's u and v are passed on by reference, so any adjustment a curve makes to its
  // parameter is seen by the caller.
  MbCartPoint3D c, g;
  curve->PointOn(u, c);
  guide->PointOn(v, g);
  // With G = (10, 0, 0), C = (1, 2, 0), O = (1, 0, 0) and a zero vector the point is (10, 2, 0):
  // the form curve placed with its origin on the guide point.
  p = g + (MbVector3D(c) + Shift());
}

// The guide point, the origin and the vector do not depend on u, so they vanish and the form
// curve's derivative is the whole answer. The v derivatives follow in the same way from the guide.
void MbExpansionSurface::DeriveU(double& u, double&, MbVector3D& d) const { curve->FirstDer(u, d); }

void MbExpansionSurface::DeriveUU(double& u, double&, MbVector3D& d) const { curve->SecondDer(u, d); }

void MbExpansionSurface::DeriveUUU(double& u, double&, MbVector3D& d) const { curve->ThirdDer(u, d); }

void MbExpansionSurface::DeriveV(double&, double& v, MbVector3D& d) const { guide->FirstDer(v, d); }

void MbExpansionSurface::DeriveVV(double&, double& v, MbVector3D& d) const { guide->SecondDer(v, d); }

void MbExpansionSurface::DeriveVVV(double&, double& v, MbVector3D& d) const { guide->ThirdDer(v, d); }

// No term of the sum contains both u and v, so every mixed derivative is exactly zero.
void MbExpansionSurface::DeriveUV(double&, double&, MbVector3D& d) const { d = Zero(); }

void MbExpansionSurface::DeriveUUV(double&, double&, MbVector3D& d) const { d = Zero(); }

void MbExpansionSurface::DeriveUVV(double&, double&, MbVector3D& d) const { d = Zero(); }

// The same sum through the curves' underscore evaluation, with parameters taken by value so the
// caller's copies stay unchanged.
void MbExpansionSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  MbCartPoint3D c, g;
  curve->_PointOn(u, c);
  guide->_PointOn(v, g);
  p = g + (MbVector3D(c) + Shift());
}

void MbExpansionSurface::_DeriveU(double u, double, MbVector3D& d) const { curve->_FirstDer(u, d); }

void MbExpansionSurface::_DeriveV(double, double v, MbVector3D& d) const { guide->_FirstDer(v, d); }

void MbExpansionSurface::_DeriveUU(double u, double, MbVector3D& d) const { curve->_SecondDer(u, d); }

void MbExpansionSurface::_DeriveVV(double, double v, MbVector3D& d) const { guide->_SecondDer(v, d); }

void MbExpansionSurface::_DeriveUV(double, double, MbVector3D& d) const { d = Zero(); }

void MbExpansionSurface::_DeriveUUU(double u, double, MbVector3D& d) const { curve->_ThirdDer(u, d); }

void MbExpansionSurface::_DeriveUUV(double, double, MbVector3D& d) const { d = Zero(); }

void MbExpansionSurface::_DeriveUVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbExpansionSurface::_DeriveVVV(double, double v, MbVector3D& d) const { guide->_ThirdDer(v, d); }

// ---- the surface's answers ------------------------------------------------------------------

bool MbExpansionSurface::IsPlanar() const {
  // Two straight curves are required before the corner points are tested. An arc carried along a
  // line in its own plane gives a flat sheet but answers false, because the arc is not straight.
  return curve->IsStraight() && guide->IsStraight() && CheckPlaneByLimitPoints();
}

int MbExpansionSurface::GetUCount() const { return curve->GetCount(); }

int MbExpansionSurface::GetVCount() const { return guide->GetCount(); }

// Each section at constant v is a moved copy of the form curve, so its steps and curvature hold
// for every v. The same is true of the guide for every u, which is why the other parameter is
// ignored in these answers.
double MbExpansionSurface::StepU(double u, double, double sag) const { return curve->Step(u, sag); }

double MbExpansionSurface::StepV(double, double v, double sag) const { return guide->Step(v, sag); }

double MbExpansionSurface::DeviationStepU(double u, double, double angle) const {
  return curve->DeviationStep(u, angle);
}

double MbExpansionSurface::DeviationStepV(double, double v, double angle) const {
  return guide->DeviationStep(v, angle);
}

double MbExpansionSurface::CurvatureU(double u, double) const { return curve->Curvature(u); }

double MbExpansionSurface::CurvatureV(double, double v) const { return guide->Curvature(v); }

void MbExpansionSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  curve->ChangeCarrier(old, replacement);
  guide->ChangeCarrier(old, replacement);
  gabarit.SetEmpty();
}

// ---- iso-curves, conversions ----------------------------------------------------------------

MbCurve3D* MbExpansionSurface::CurveU(double v, MbCartPoint* range) {
  // A range carries the two parameter ends in x and y; null means the full extent.
  const double t1 = range != nullptr ? range->x : umin;
  const double t2 = range != nullptr ? range->y : umax;
  MbCurve3D* trimmed = curve->Trimmed(t1, t2, 1);
  // A failed trim is passed on as null, so the caller has to test the result.
  if (trimmed != nullptr) {
    MbCartPoint3D g;
    guide->_PointOn(v, g);
    // At fixed v the surface is C(u) plus the constant G(v) - O + V, so one move turns the trimmed
    // form curve into the iso-curve.
    trimmed->Move(MbVector3D(g) + Shift());
  }
  return trimmed;
}

MbCurve3D* MbExpansionSurface::CurveV(double u, MbCartPoint* range) {
  const double t1 = range != nullptr ? range->x : vmin;
  const double t2 = range != nullptr ? range->y : vmax;
  MbCurve3D* trimmed = guide->Trimmed(t1, t2, 1);
  if (trimmed != nullptr) {
    MbCartPoint3D c;
    curve->_PointOn(u, c);
    // The mirror case: at fixed u the constant is C(u) - O + V, added to the trimmed guide.
    trimmed->Move(MbVector3D(c) + Shift());
  }
  return trimmed;
}

MbSplineSurface* MbExpansionSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (standIn || standInGuide) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  // Along v = vmin the surface is C(u) + G(vmin) - O + V, along u = umin it is C(umin) + G(v) - O +
  // V: the interpolated iso-lines lose that constant, so that each stands for its curve alone.
  MbCartPoint3D c0, g0;
  // These fixed points must be taken at the same umin and vmin as the iso-lines requested below.
  // Taken at ua or va instead, the removed constant would not match, and an interpolated direction
  // would come out displaced.
  curve->_PointOn(umin, c0);
  guide->_PointOn(vmin, g0);
  MbNurbs3D n1, n2;
  if (!DirectionNurbs(*this, *curve, umin, umax, uclosed, ua, ub, flag, MbCartPoint(ua, vmin),
                      MbCartPoint(ub, vmin), MbVector3D(g0) + Shift(), n1) ||
      !DirectionNurbs(*this, *guide, vmin, vmax, vclosed, va, vb, flag, MbCartPoint(umin, va),
                      MbCartPoint(umin, vb), MbVector3D(c0) + Shift(), n2))
    return nullptr;
  const unsigned m = n1.pointList.Count(), n = n2.pointList.Count();
  // Each pole needs its weight, since the loops below index both arrays by the same counts.
  if (m == 0 || n == 0 || n1.weights.Count() != m || n2.weights.Count() != n) return nullptr;
  // Rows run along v and columns along u, so the index order is (j, i) throughout.
  Array2<MbCartPoint3D> net(n, m);
  Array2<double> wts(n, m);
  const MbVector3D shift = Shift();
  for (unsigned j = 0; j < n; ++j)
    for (unsigned i = 0; i < m; ++i) {
      // n1 stands for the form curve alone and n2 for the guide alone, so the shift is added once
      // here. Poles (1, 0, 0) and (0, 5, 0) with shift (0, 0, 2) give (1, 5, 2).
      net(j, i) = n2.pointList[j] + (MbVector3D(n1.pointList[i]) + shift);
      // With product weights the rational denominator splits into a u factor and a v factor, and
      // the net reproduces the sum of the two splines exactly. Any other combination would distort
      // rational curves such as arcs.
      wts(j, i) = n1.weights[i] * n2.weights[j];
    }
  MbSplineSurface* s =
      new MbSplineSurface(n1.order, n2.order, n1.IsClosed(), n2.IsClosed(), net, wts, n1.knots, n2.knots);
  if (s->GetUDegree() == 0) { // refused: the surface stayed empty
    delete s;
    return nullptr;
  }
  return s;
}

MbSplineSurface* MbExpansionSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

bool MbExpansionSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                                SArray<MbPlacement3D>& result) {
  // A straight guide is preferred when both curves are straight. If neither is, the answer is
  // false and result is left as it was.
  if (guide->IsStraight()) return CreateVconstPlacements(dir, angle, true, result);
  if (curve->IsStraight()) return CreateUconstPlacements(dir, angle, true, result);
  return false;
}

bool MbExpansionSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  if (guide->IsStraight()) return CreateVconstPlacements(dir, 0.0, false, result);
  if (curve->IsStraight()) return CreateUconstPlacements(dir, 0.0, false, result);
  return false;
}

void MbExpansionSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                        SArray<double>& us, SArray<double>& vs) const {
  // Sorted before use because ua and va also serve as the fixed parameters in the step calls
  // below.
  if (ub < ua) std::swap(ua, ub);
  if (vb < va) std::swap(va, vb);
  // For kind below 1 sag is used as a sag; otherwise the same number is passed as the angle of the
  // deviation step. Values are appended to us and vs, so a caller wanting only this tessellation
  // must pass empty arrays.
  SteppedList(
      va, vb, [&](double v) { return kind < 1 ? StepV(ua, v, sag) : DeviationStepV(ua, v, sag); }, vs);
  SteppedList(
      ua, ub, [&](double u) { return kind < 1 ? StepU(u, va, sag) : DeviationStepU(u, va, sag); }, us);
}

// ---- own operations -------------------------------------------------------------------------

void MbExpansionSurface::Init() {
  // Only derived data is set here. The box is not emptied, so a caller that has changed the curves
  // must see to that itself.
  umin = curve->GetTMin();
  umax = curve->GetTMax();
  uclosed = curve->IsClosed();
  vmin = guide->GetTMin();
  vmax = guide->GetTMax();
  vclosed = guide->IsClosed();
  // The flag decides which curve supplies the origin, so it has to be set before Init runs.
  if (originAtGuide)
    guide->GetLimitPoint(1, origin);
  else
    curve->CalculateWeightCentre(origin);
}

void MbExpansionSurface::TransformVector(double& v, MbVector3D& shift) const {
  MbCartPoint3D g;
  guide->PointOn(v, g);
  // The translation that carries the form curve to its section at v: adding it to C(u) gives the
  // surface point at (u, v).
  shift = MbVector3D(g) + Shift();
}

void MbExpansionSurface::Read(reader& in, MbExpansionSurface* obj) {
  MbSweptSurface::Read(in, obj);
  const MbCurve3D* before = obj->guide;
  detail::ReadBasis(in, obj->guide, [](MbCurve3D&) { return true; });
  if (obj->guide != before) obj->standInGuide = false;
  MbVector3D v;
  in >> v;
  // A vector that is not finite is recorded as damage and replaced by zero, so no NaN enters the
  // evaluation, and reading continues with the next field.
  if (!detail::IsFinite(v)) {
    v = Zero();
    in.SetError(tapeBadObject);
  }
  obj->vector = v;
  uint8_t flag = 0;
  in >> flag;
  // Any nonzero byte counts as true; Write produces only 0 or 1.
  obj->originAtGuide = flag != 0;
  // Must follow the curves and the flag, since the limits and the origin are derived from them.
  // The vector plays no part in it.
  obj->Init();
  // An incomplete surface takes the limits of what it holds, open.
  if (!obj->FormCurveRead() || !obj->GuideRead()) {
    obj->uclosed = false;
    obj->vclosed = false;
  }
}

void MbExpansionSurface::Write(writer& out, const MbExpansionSurface* obj) {
  MbSweptSurface::Write(out, obj);
  detail::WriteBasis(out, obj->guide);
  // The origin is not recorded, because Read finds it again from the curves and the flag. The
  // order of fields here must match Read.
  out << obj->vector;
  out << static_cast<uint8_t>(obj->originAtGuide ? 1 : 0);
}

TAPE_REGISTER(MbExpansionSurface);

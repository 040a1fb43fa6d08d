// The carried form curve: evaluation, end corrections, the spline grid and the parameter lines.
#include "vw3surf/swept/detail/carried_form.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/containers/array2.h"
#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve2d/curve2d_offset.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/detail/parameter_lines.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/spine.h"

namespace detail {

namespace {

constexpr double kPi = 3.14159265358979323846;
// An angle whose absolute value is not above this leaves its end correction off.
constexpr double kAngleSwitch = kPi * 1e-8;
// How far from 1 the length of a vector taken as unit may lie.
constexpr double kUnitSlack = 4.0 * std::numeric_limits<double>::epsilon();
// The rounds of the interpolation parameter refinement.
constexpr int kInterpolationRounds = 3;
// Every how many interpolation parameters of the form curve an iso-curve gives v values.
constexpr int kIsoIndexStep = 8;
// The iso-curves of a surface with end corrections.
constexpr int kCorrectedIsoCount = 4;

// Holds a surface by one more use count while temporary surface curves on it live, and gives the
// count back without deleting: a surface nobody held before stays alive for its caller.
class SurfaceHold {
public:
  explicit SurfaceHold(MbSurface& s) : s_(s) { ++s_.useCount; }
  ~SurfaceHold() { --s_.useCount; }
  // A copy would give the same count back twice after one raise.
  SurfaceHold(const SurfaceHold&) = delete;
  SurfaceHold& operator=(const SurfaceHold&) = delete;

private:
  MbSurface& s_;
};

// Transform changes a vector in place, so the work is done on a copy and the caller's x stays
// usable.
MbVector3D Times(const MbVector3D& x, const MbMatrix3D& m) {
  MbVector3D r(x);
  r.Transform(m);
  return r;
}

// The form curve's derivative of order k at u.
MbVector3D FormDerivative(const MbCurve3D& c, int k, double& u, bool correct) {
  MbVector3D d;
  MbCartPoint3D p;
  // Orders 0 to 3 are expected: 3 falls to the default. The correcting forms take u by reference,
  // so the caller may find it corrected afterwards.
  switch (k) {
  case 0:
    correct ? c.PointOn(u, p) : c._PointOn(u, p);
    return MbVector3D(p);
  case 1:
    correct ? c.FirstDer(u, d) : c._FirstDer(u, d);
    return d;
  case 2:
    correct ? c.SecondDer(u, d) : c._SecondDer(u, d);
    return d;
  default:
    correct ? c.ThirdDer(u, d) : c._ThirdDer(u, d);
    return d;
  }
}

// The orders in u and v of each kind.
constexpr int kUOrder[] = {0, 1, 2, 3, 0, 0, 1, 2, 1, 0};
// Both tables are indexed by the CarriedKind value, so reordering the enumerators means reordering
// both. For example, ckUUV is 7 and reads order 2 in u and 1 in v.
constexpr int kVOrder[] = {0, 0, 0, 0, 1, 2, 1, 1, 2, 3};

} // namespace

// The correction slides x along the spine's start tangent until, at its own end, x is
// perpendicular to the cut normal. With T0 = (0, 0, 1) and t0 = (0, 0.6, 0.8), c0 is (0, 0,
// -1.25); x = (0, 1, 0) has x . t0 = 0.6 and becomes (0, 1, -0.75) at vmin, whose product with t0
// is 0. Halfway to vmax only half of that shift is left. The result is linear in x, so derivatives
// of the form curve can be passed as well as points.
MbVector3D EndCorrection::Apply(const MbVector3D& x, double v, double vmin, double vmax) const {
  if (!Any()) return x;
  const double span = vmax - vmin;
  // An empty v range gives both terms the factor 0, so x comes back unchanged instead of being
  // divided by zero.
  const double k = span != 0.0 ? 1.0 / span : 0.0;
  MbVector3D r(x);
  if (use0) r += correction0 * ((vmax - v) * k * (x * tangent0));
  if (use1) r += correction1 * ((v - vmin) * k * (x * tangent1));
  return r;
}

// The v derivative of Apply with x held fixed. Apply is linear in v, so this does not depend on v
// and its own v derivative is zero.
MbVector3D EndCorrection::Derive(const MbVector3D& x, double vmin, double vmax) const {
  MbVector3D r;
  const double span = vmax - vmin;
  if (!Any() || span == 0.0) return r;
  if (use0) r -= correction0 * ((x * tangent0) / span);
  if (use1) r += correction1 * ((x * tangent1) / span);
  return r;
}

void EndCorrection::Prepare(const MbVector3D& startTangent, double angle0, double angle1) {
  auto prepare = [&](double angle, MbVector3D& t, MbVector3D& c, bool& use) {
    c = MbVector3D();
    use = false;
    // Written as a negated comparison so that a NaN angle also leaves the correction off. The
    // normal is then not normalised either.
    if (!(std::fabs(angle) > kAngleSwitch)) return;
    // A normal already unit within rounding is kept as it is: normalising it again would move its
    // last bits, and a surface read back (which prepares its stored normals once more) would then
    // not evaluate as its source.
    const double len = t.Length();
    if (len != 0.0 && std::fabs(len - 1.0) > kUnitSlack) t /= len;
    const double dot = startTangent * t;
    // A zero product means the start tangent lies in the cut plane, and no slide along it can
    // reach that plane.
    if (dot != 0.0 && std::isfinite(dot)) {
      // Chosen so that c . t = -1, which cancels x . t at the corrected end. The length of
      // startTangent drops out, so it need not be a unit vector.
      c = startTangent * (-1.0 / dot);
      use = true;
    }
  };
  prepare(angle0, tangent0, correction0, use0);
  prepare(angle1, tangent1, correction1, use1);
}

// Applies the product rule to S(v) + A(x, v) . M(v), with x the form curve's point relative to the
// origin or its u derivative. The order of the derivative in u selects x, the order in v selects
// the frame matrices.
MbVector3D CarriedDerive(int kind, MbSpine& spine, const MbCurve3D& form, const MbCartPoint3D& origin,
                         const EndCorrection* ends, double vmin, double vmax, double& u, double& v,
                         bool correct) {
  const MbCurve3D& path = spine.GetCurve();
  // Must return before the switch on kv below, whose default branch is the second derivative.
  if (kind == ckVVV) {
    MbVector3D d;
    correct ? path.ThirdDer(v, d) : path._ThirdDer(v, d);
    return d;
  }
  // Comes first because the matrices read below are those left in the spine by this call, and
  // because the path must be evaluated at the v it may have corrected.
  correct ? spine.CalculateMatrix(v) : spine._CalculateMatrix(v);
  const int ku = kUOrder[kind], kv = kVOrder[kind];
  MbVector3D x = FormDerivative(form, ku, u, correct);
  // The origin is constant, so it enters the point only and drops out of every u derivative.
  if (ku == 0) x -= MbVector3D(origin);
  MbVector3D r;
  // S(v) does not depend on u, so a derivative taken in u has no spine term and r starts at zero.
  if (ku == 0) r = FormDerivative(path, kv, v, correct);
  const bool corrected = ends != nullptr && ends->Any();
  const MbVector3D a = corrected ? ends->Apply(x, v, vmin, vmax) : x;
  switch (kv) {
  case 0:
    r += Times(a, spine.GetMatrix());
    break;
  case 1:
    r += Times(a, spine.GetMatrixDer());
    if (corrected) r += Times(ends->Derive(x, vmin, vmax), spine.GetMatrix());
    break;
  default:
    r += Times(a, spine.GetMatrixDer2());
    // The middle term of the second derivative, 2 A' M'. There is no A'' term because the
    // correction is linear in v.
    if (corrected) r += Times(ends->Derive(x, vmin, vmax), spine.GetMatrixDer()) * 2.0;
    break;
  }
  return r;
}

MbCartPoint3D CarriedOrigin(MbCurve3D& form, const MbSpine& spine, bool atSpine, const MbVector3D& shift) {
  MbCartPoint3D base;
  if (atSpine)
    base = spine.GetCurve().GetLimitPoint(1);
  else
    form.CalculateWeightCentre(base);
  // The origin is subtracted from the form curve later, so taking shift away here moves the
  // carried curve by plus shift in the form's own coordinates, before the frame acts.
  return base - shift;
}

void CarriedIsoIndices(int count, bool closed, SArray<int>& indices) {
  // For a closed curve the last parameter repeats the seam and is skipped. 20 parameters give 0,
  // 8, 16, 19 when open and 0, 8, 16, 18 when closed; 17 open ones give 0, 8, 16, with 16 not
  // added twice.
  const int last = count - (closed ? 2 : 1);
  if (last < 0) return;
  for (int k = 0;; k += kIsoIndexStep) {
    const int i = std::min(k, last);
    indices.Add(i);
    if (i == last) break;
  }
}

MbSplineSurface* CarriedNurbs(MbSurface& s, MbSpine& spine, const MbCurve3D& form,
                              const MbCartPoint3D& origin, const EndCorrection* ends, double umin,
                              double umax, bool uclosed, double vmin, double vmax, bool vclosed, double ua,
                              double ub, double va, double vb, bool flag, bool interpolation) {
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  MbNurbs3D nurbs;
  if (!form.Nurbs(nurbs, ua, ub, 1, flag)) return nullptr;
  nurbs.ExtendNurbs(ua, ub, false);
  nurbs.UnClamped(false);
  nurbs.SetLimitParam(ua, ub);
  const unsigned n = nurbs.pointList.Count();
  if (n == 0) return nullptr;
  // Has to be in place before the first iso-curve is built; its destructor restores the count on
  // each of the returns below.
  SurfaceHold hold(s);

  SArray<double> isoUs;
  if (interpolation) {
    SArray<MbCartPoint3D> points;
    SArray<double> uparams;
    bool closed = false;
    CrtIntrpltnPr(kInterpolationRounds, Math::LengthEps, nurbs, points, uparams, closed);
    SArray<int> indices;
    CarriedIsoIndices(int(uparams.Count()), uclosed, indices);
    for (unsigned i = 0; i < indices.Count(); ++i) isoUs.Add(uparams[unsigned(indices[i])]);
  } else {
    // Over [0, 1] this gives 0, 0.25, 0.5 and 0.75; ub itself gets no iso-curve.
    for (int i = 0; i < kCorrectedIsoCount; ++i) isoUs.Add(ua + i * (ub - ua) / kCorrectedIsoCount);
  }
  if (isoUs.Count() == 0) return nullptr;

  PArray<SArray<double>> lists(isoUs.Count(), 1, true);
  for (unsigned i = 0; i < isoUs.Count(); ++i) {
    MbLineSegment* segment = new MbLineSegment(MbCartPoint(isoUs[i], va), MbCartPoint(isoUs[i], vb));
    // Reparametrised to [va, vb] so that the iso-curve's parameter is v itself and its
    // interpolation parameters can be used directly as v values.
    MbReparamCurve* line = new MbReparamCurve(*segment, va, vb);
    MbSurfaceCurve* iso = new MbSurfaceCurve(s, *line, true);
    ++iso->useCount;
    SArray<double>* list = new SArray<double>();
    lists.Add(list);
    SArray<MbCartPoint3D> points;
    bool closed = false;
    CrtIntrpltnPr(kInterpolationRounds, Math::LengthEps, *iso, points, *list, closed);
    iso->Release();
  }
  SArray<double> vs;
  if (!CreateStepParams(lists, vs) || vs.Count() < 2) return nullptr;

  const unsigned m = vs.Count();
  Array2<MbCartPoint3D> grid(m, n);
  for (unsigned j = 0; j < m; ++j) {
    double v = vs[j];
    spine.CalculateMatrix(v);
    MbCartPoint3D base;
    // CalculateMatrix takes v by reference and may have changed it, so the listed value is
    // restored before the path is evaluated.
    v = vs[j];
    spine.GetCurve().PointOn(v, base);
    for (unsigned k = 0; k < n; ++k) {
      const MbVector3D r = nurbs.pointList[k] - origin;
      const MbVector3D a = ends != nullptr ? ends->Apply(r, vs[j], vmin, vmax) : r;
      // At a fixed v the carrying is an affine map, so moving the control points and keeping their
      // weights moves the whole rational curve. Each row therefore reproduces the form's NURBS at
      // its v, and only the values between rows are interpolated.
      grid(j, k) = base + Times(a, spine.GetMatrix());
    }
  }
  Array2<MbCartPoint3D> net;
  Array2<double> weights;
  SArray<double> vKnots;
  SArray<MbCartPoint3D> column(m, 1);
  MbNurbs3D fit;
  unsigned rows = 0;
  for (unsigned k = 0; k < n; ++k) {
    column.Flush();
    for (unsigned j = 0; j < m; ++j) column.Add(grid(j, k));
    // Every column is fitted over the same vs, so the v knots of the first column serve for all of
    // them; the row count is still compared before the net is filled.
    if (!fit.CreateNURBS4(column, vs, false)) return nullptr;
    if (k == 0) {
      rows = fit.pointList.Count();
      vKnots = fit.knots;
      net.SetSize(rows, n);
      weights.SetSize(rows, n);
    }
    if (fit.pointList.Count() != rows) return nullptr;
    for (unsigned r = 0; r < rows; ++r) {
      net(r, k) = fit.pointList[r];
      // The weight is the same all along a column, so it has no effect on the interpolation in v,
      // and plain points can be fitted.
      weights(r, k) = nurbs.weights[k];
    }
  }
  MbSplineSurface* result =
      new MbSplineSurface(nurbs.order, 4, false, false, net, weights, nurbs.knots, vKnots);
  if (result->GetUDegree() == 0) { // refused: the surface stayed empty
    delete result;
    return nullptr;
  }
  return result;
}

void CarriedTesselation(const MbSurface& s, double sag, int kind, double ua, double ub, double va, double vb,
                        SArray<double>& us, SArray<double>& vs) {
  // Reversed ranges are put in ascending order, as the lines are stepped upwards from ua and va.
  if (ub < ua) std::swap(ua, ub);
  if (vb < va) std::swap(va, vb);
  const bool angular = kind > 0;
  // The arrays may already hold lines from the caller; these starts mark where the new ones begin
  // for FitLines.
  const unsigned usStart = us.Count(), vsStart = vs.Count();
  // The square root is the cap for each direction, so that the product of the two line counts
  // stays near the limit for the whole surface.
  const int cap = int(std::sqrt(double(kMaxSurfacePoints)));
  AddLines(
      va, vb, cap, [&](double v) { return angular ? s.DeviationStepV(ua, v, sag) : s.StepV(ua, v, sag); },
      vs);
  AddLines(
      ua, ub, cap, [&](double u) { return angular ? s.DeviationStepU(u, va, sag) : s.StepU(u, va, sag); },
      us);
  FitLines(us, usStart, vs, vsStart);
}

MbSpine* HoldStandInSpine() {
  MbSpine* s = new MbSpine(TapeInit());
  ++s->useCount;
  return s;
}

MbSpine* HoldSpineCopy(const MbSpine& spine) {
  MbSpine* s = spine.Duplicate();
  ++s->useCount;
  return s;
}

void ReadSpine(reader& in, MbSpine*& slot) {
  TapeBase* got = in.readObjectPointer();
  MbSpine* s = in.As<MbSpine>(got);
  if (s == nullptr) {
    in.Discard(got);
    in.SetError(tapeBadObject);
    return;
  }
  // Raised before the release below, since the object read may be the very spine already in slot.
  // The slot must hold a spine on entry, because it is released without a null test.
  ++s->useCount;
  slot->Release();
  slot = s;
}

void WriteSpine(writer& out, MbSpine* spine) {
  spine->SetFlag(spine->useCount > 1 ? 1 : 0);
  out.writeObjectPointer(spine);
}

MbPlaneCurve* PlaneOffsetProfile(const MbCurve3D& form, const MbSpine& spine, double d) {
  const MbPlaneCurve* plane = dynamic_cast<const MbPlaneCurve*>(&form);
  if (plane == nullptr) return nullptr;
  const MbPlacement3D& place = plane->GetPlacement();
  const MbCurve3D& path = spine.GetCurve();
  MbVector3D start;
  path._FirstDer(path.GetTMin(), start);
  if (!place.axisZ.Colinear(start)) return nullptr;
  const double unit = place.axisX.Length();
  if (!(unit > 0.0) || !std::isfinite(unit)) return nullptr;
  // The x axis length converts the distance into the plane's 2D units, and the sign follows
  // whether the normal runs with or against the spine's start. With d = 6 and an axis of length 2,
  // planeD is 3 when they agree and -3 when they oppose.
  const double planeD = (place.Normal() * start >= 0.0 ? d : -d) / unit;
  PArray<MbCurve2D> pieces;
  if (CreateOffsetCurves(plane->GetCurve(), -planeD, pieces) != 1) return nullptr;
  // Taken out without deletion, so that the piece outlives the array and can be held by the new
  // plane curve.
  MbCurve2D* piece = pieces.RemoveInd(0, noDelete);
  return new MbPlaneCurve(place, *piece, true);
}

} // namespace detail

/*
 * Evaluates a space curve given as a 2D curve in the parameter plane of a surface: a parameter
 * runs through the 2D curve to (u, v), then through the surface to a point or a derivative. Point
 * and derivative evaluations go through CalculateCurve, which keeps uv, duv, su and sv for the
 * last parameter, so a change to either part has to end in Refresh, or in CheckClosed, which also
 * refreshes. The surface is shared by use counts, and a transform reaches it only when no one else
 * holds it. Conversions to other curve forms start from MakeCurve, whose result the callers here
 * hold and release.
 */
#include "vw3surf/surface/surface_curve.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/detail/smooth_stretches.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/composite/detail/held_basis.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve2d/curve2d_equality.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3surf/surface/detail/param_box.h"
#include "vw3surf/surface/detail/point_surface.h"
#include "vw3surf/surface/detail/surface_curve_boundary.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_projection.h"

namespace detail {
// The space side of a projection curve (2D type code 27), defined with that class in the
// intersection curves' folder. Each answers null or false, doing nothing, for any other 2D curve.
// A new duplicate (count 0) of the projection curve's space curve.
MbCurve3D* ProjectionSpaceCurve(const MbCurve2D& basis);
// The projection curve's SpTransform, SpMove, SpRotate or SpScale; true when basis is one.
bool ProjectionSpTransform(MbCurve2D& basis, const MbMatrix3D& m);
bool ProjectionSpMove(MbCurve2D& basis, const MbVector3D& v);
bool ProjectionSpRotate(MbCurve2D& basis, const MbAxis3D& axis, double angle);
bool ProjectionSpScale(MbCurve2D& basis, double sx, double sy, double sz);
} // namespace detail

namespace {

using detail::PointSurface;

// t0 of an empty cache, and how near a parameter must be to reuse it.
constexpr double kNoParam = -1e300;
constexpr double kCacheEps = 1e-10;
// The length's split points at most, and the periods of a closed direction whose lines it looks
// for at most: past them the pieces are integrated whole.
constexpr unsigned kMaxLengthPieces = 4096;
constexpr double kMaxLengthPeriods = 64.0;

// s.GetSurface() with its use count raised.
MbSurface* HoldSurface(const MbSurface& s) {
  // The underlying GetSurface() is what gets stored, so ChangeCarrier, ChangeSurface and
  // ChangeCarrierBorne can recognise a surface by comparing pointers. The cast is there because
  // holding a surface changes its count.
  MbSurface* held = const_cast<MbSurface*>(&s.GetSurface());
  ++held->useCount;
  return held;
}

// Brings x into [lo, lo + period) by whole periods; a value or period that is not finite is left.
double IntoPeriod(double x, double lo, double period) {
  // With lo = 0 and period = 10, -3 goes up one period to 7, and 25 goes down two to 5. The upper
  // end 10 becomes 0, so both sides of a seam get the same value.
  if (!std::isfinite(x) || !(period > 0.0) || !std::isfinite(period)) return x;
  if (x < lo) x += std::ceil((lo - x) / period) * period;
  if (x >= lo + period) x -= std::floor((x - lo) / period) * period;
  return x;
}

// i taken cyclically into [1, n].
int Cyclic(int i, int n) {
  // The remainder of a negative number is negative or zero in C++, so it is lifted by n. With n =
  // 4, i = 0 gives -1, then 3, and returns 4; i = 5 returns 1.
  int k = (i - 1) % n;
  if (k < 0) k += n;
  return k + 1;
}

} // namespace

// ---- construction --------------------------------------------------------------------------

MbSurfaceCurve::MbSurfaceCurve(const MbSurface& s, const MbCurve2D& c, bool same)
    : MbCurve3D(), curve(detail::HoldBasis(const_cast<MbCurve2D&>(c), same)), surface(HoldSurface(s)),
      closed(false), t0(kNoParam), ext0(false), uv(), duv(), su(), sv() {
  CheckClosed();
}

MbSurfaceCurve::MbSurfaceCurve(const MbSurface& s, const MbCartPoint& p1, const MbCartPoint& p2,
                               MbeObjType type)
    : MbCurve3D(), curve(nullptr), surface(HoldSurface(s)), closed(false), t0(kNoParam), ext0(false), uv(),
      duv(), su(), sv() {
  // The order matters: curve is null until MakeStraight sets it, and CheckClosed dereferences it.
  MakeStraight(p1, p2, type);
  CheckClosed();
}

MbSurfaceCurve::MbSurfaceCurve(const MbSurface& s, int i, int j, MbeObjType type)
    : MbCurve3D(), curve(nullptr), surface(HoldSurface(s)), closed(false), t0(kNoParam), ext0(false), uv(),
      duv(), su(), sv() {
  // On a curve-bounded surface i and j first select a piece of its boundary. If there is none, the
  // straight line between corners i and j is used, and the type is forced to mt_LineSegment so
  // that MakeStraight does not reparametrise it.
  if (s.IsA() == gt_CurveBoundedSurface) {
    if (MbCurve2D* segment = detail::NewBoundarySegment(s, i, j))
      curve = detail::HoldBasis(*segment, true);
    else
      type = mt_LineSegment;
  }
  if (curve == nullptr) {
    MbCartPoint p, q;
    // Corner numbers wrap around the four limit points, so j = 5 means corner 1 and i = 0 means
    // corner 4.
    s.GetLimitPoint(Cyclic(i, 4), p);
    s.GetLimitPoint(Cyclic(j, 4), q);
    MakeStraight(p, q, type);
  }
  CheckClosed();
}

MbSurfaceCurve::MbSurfaceCurve(MbCurve2D* c, MbSurface& s)
    : MbCurve3D(), curve(detail::HoldBasis(c != nullptr ? *c : *detail::NewStandInBasis(), true)),
      surface(HoldSurface(s)), closed(false), t0(kNoParam), ext0(false), uv(), duv(), su(), sv() {}

// The surface is shared with the source, not duplicated, so its count is raised by hand. The
// closed flag can be copied because it depends only on the pair held, while the cache starts
// empty.
MbSurfaceCurve::MbSurfaceCurve(const MbSurfaceCurve& other)
    : MbCurve3D(other), curve(detail::HoldBasis(*other.curve, false)), surface(other.surface),
      closed(other.closed), t0(kNoParam), ext0(false), uv(), duv(), su(), sv() {
  ++surface->useCount;
  Refresh();
}

MbSurfaceCurve::MbSurfaceCurve(TapeInit tag)
    : MbCurve3D(tag), curve(detail::HoldBasis(*detail::NewStandInBasis(), true)),
      surface(HoldSurface(*new MbSplineSurface())), closed(false), t0(kNoParam), ext0(false), uv(), duv(),
      su(), sv() {}

MbSurfaceCurve::~MbSurfaceCurve() {
  curve->Release();
  surface->Release();
}

// ---- GeometricItem -------------------------------------------------------------------------

int MbSurfaceCurve::IsA() const { return gt_SurfaceCurve; }

// The copy stays on the same surface object; CurveDuplicate is the one that copies the surface as
// well.
MbSurfaceCurve* MbSurfaceCurve::Duplicate() const { return new MbSurfaceCurve(*this); }

bool MbSurfaceCurve::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbSurfaceCurve* o = dynamic_cast<const MbSurfaceCurve*>(&other);
  return o != nullptr && curve->IsSame(*o->curve) && surface->IsSame(*o->surface);
}

bool MbSurfaceCurve::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbSurfaceCurve* o = dynamic_cast<const MbSurfaceCurve*>(&other);
  return o != nullptr && ::IsEqual(curve, o->curve) && surface->IsEqual(*o->surface);
}

// Equality is tested first, which also guarantees the type for the static_cast below. The values
// are written into the held surface itself, so its other holders see them too.
bool MbSurfaceCurve::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbSurfaceCurve& o = static_cast<const MbSurfaceCurve&>(other);
  ::SetEqual(curve, o.curve);
  surface->SetEqual(*o.surface);
  closed = o.closed;
  Refresh();
  return true;
}

// A surface with another holder is left alone here, since changing it would move whatever else
// lies on it. The space data of a projection curve belongs to the 2D curve and is transformed in
// either case. Move and Rotate follow the same rule.
void MbSurfaceCurve::Transform(const MbMatrix3D& m) {
  if (surface->GetUseCount() < 2) surface->Transform(m);
  detail::ProjectionSpTransform(curve->SetBasisCurve(), m);
  Refresh();
}

void MbSurfaceCurve::Move(const MbVector3D& v) {
  if (surface->GetUseCount() < 2) surface->Move(v);
  detail::ProjectionSpMove(curve->SetBasisCurve(), v);
  Refresh();
}

void MbSurfaceCurve::Rotate(const MbAxis3D& axis, double angle) {
  if (surface->GetUseCount() < 2) surface->Rotate(axis, angle);
  detail::ProjectionSpRotate(curve->SetBasisCurve(), axis, angle);
  Refresh();
}

// Setting t0 to kNoParam keeps the next CalculateCurve from matching the cache. The old uv, duv,
// su and sv remain in place but are overwritten before they are read again.
void MbSurfaceCurve::Refresh() {
  curve->Refresh();
  t0 = kNoParam;
}

// ---- MbCurve3D -----------------------------------------------------------------------------

MbCurve3D* MbSurfaceCurve::CurveDuplicate() const {
  // The new curve gets its own copy of the surface, so later changes to one do not reach the
  // other. The final Release drops only the temporary hold.
  MbSurface* s = surface->Duplicate();
  ++s->useCount; // held across the constructor, which holds the GetSurface() of the copy
  MbSurfaceCurve* c = new MbSurfaceCurve(*s, *curve, false);
  s->Release();
  return c;
}

// The surface reports in fu and fv how its parameters were scaled, and the 2D curve has to be
// scaled by the same amounts to stay on the same points. With a shared surface, or one that
// refuses the scaling, the result is false and factor is not set.
bool MbSurfaceCurve::Scale(double sx, double sy, double sz, double& factor) {
  bool result = false;
  if (surface->GetUseCount() < 2) {
    double fu = 1.0, fv = 1.0;
    if (surface->Scale(sx, sy, sz, fu, fv)) result = curve->Scale(fu, fv, factor);
  }
  detail::ProjectionSpScale(curve->SetBasisCurve(), sx, sy, sz);
  Refresh();
  return result;
}

double MbSurfaceCurve::GetTMax() const { return curve->GetTMax(); }

double MbSurfaceCurve::GetTMin() const { return curve->GetTMin(); }

bool MbSurfaceCurve::IsClosed() const { return closed; }

// CalculateCurve writes the corrected parameter back into t. Only uv and the first derivatives are
// cached, so the surface point is evaluated on each call.
void MbSurfaceCurve::PointOn(double& t, MbCartPoint3D& p) const {
  CalculateCurve(t, false);
  surface->_PointOn(uv.x, uv.y, p);
}

// This is the chain rule: the surface derivatives weighted by the 2D velocity. With duv = (2, 0)
// the result is twice su.
void MbSurfaceCurve::FirstDer(double& t, MbVector3D& d) const {
  CalculateCurve(t, false);
  d = su * duv.x + sv * duv.y;
}

void MbSurfaceCurve::SecondDer(double& t, MbVector3D& d) const {
  // This has to come first: it corrects t and fills the uv, duv, su and sv that Second reads. The
  // 2D curve then gets a copy, because its evaluation takes the parameter by reference.
  CalculateCurve(t, false);
  double s = t;
  MbVector d2;
  curve->SecondDer(s, d2);
  Second(d2, d);
}

void MbSurfaceCurve::ThirdDer(double& t, MbVector3D& d) const {
  CalculateCurve(t, false);
  double s = t;
  MbVector d2, d3;
  curve->SecondDer(s, d2);
  curve->ThirdDer(s, d3);
  Third(d2, d3, d);
}

void MbSurfaceCurve::_PointOn(double t, MbCartPoint3D& p) const {
  CalculateCurve(t, true);
  surface->_PointOn(uv.x, uv.y, p);
}

void MbSurfaceCurve::_FirstDer(double t, MbVector3D& d) const {
  CalculateCurve(t, true);
  d = su * duv.x + sv * duv.y;
}

void MbSurfaceCurve::_SecondDer(double t, MbVector3D& d) const {
  CalculateCurve(t, true);
  MbVector d2;
  // Here t0 is used instead of t: after CalculateCurve it holds the parameter already brought into
  // the range of a closed curve, so the second derivative belongs to the same place as the cached
  // first ones.
  curve->_SecondDer(t0, d2);
  Second(d2, d);
}

void MbSurfaceCurve::_ThirdDer(double t, MbVector3D& d) const {
  CalculateCurve(t, true);
  MbVector d2, d3;
  curve->_SecondDer(t0, d2);
  curve->_ThirdDer(t0, d3);
  Third(d2, d3, d);
}

void MbSurfaceCurve::Inverse() {
  curve->Inverse();
  Refresh();
}

// The converted curve is temporary: the count is raised before use so that the Release afterwards
// disposes of it. The ranged form below and GetMap work the same way, and a null from MakeCurve
// becomes a failed result.
bool MbSurfaceCurve::Nurbs(MbNurbs3D& nurbs, bool approx) const {
  MbCurve3D* c = MakeCurve(true);
  if (c == nullptr) return false;
  ++c->useCount;
  const bool done = c->Nurbs(nurbs, approx);
  c->Release();
  return done;
}

bool MbSurfaceCurve::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const {
  MbCurve3D* c = MakeCurve(true);
  if (c == nullptr) return false;
  ++c->useCount;
  const bool done = c->Nurbs(nurbs, t1, t2, sense, approx);
  c->Release();
  return done;
}

// Only the 2D curve is cut, and the piece stays on the same shared surface. If no 2D piece can be
// made, the general trimming of the base class is used.
MbCurve3D* MbSurfaceCurve::Trimmed(double t1, double t2, int sense) const {
  MbCurve2D* piece = CreateCurveSegment(*curve, t1, t2, sense);
  if (piece == nullptr) return MbCurve3D::Trimmed(t1, t2, sense);
  return new MbSurfaceCurve(*surface, *piece, true);
}

// The step is limited twice: by the sag of the 2D curve, and by how far the surface lets (u, v)
// travel in the direction d. Here bound is a distance in the parameter plane and len the 2D speed,
// so step * len must not exceed bound. With len = 4 and bound = 2, a step of 1 is cut to 0.5.
double MbSurfaceCurve::Step(double t, double sag) const {
  double s = t;
  MbVector d;
  curve->FirstDer(s, d);
  const double len = d.Length();
  if (len != 0.0) d /= len;
  // Where the 2D speed nearly vanishes, bound / len would be meaningless, so the step comes from
  // the 2D curve or from the base class instead.
  if (len <= Math3D::paramRegion)
    return curve->IsA() == mt_PointCurve ? ::Step(*curve, t, sag) : MbCurve3D::Step(t, sag);
  // A surface of no extent (the empty spline surface a damaged read leaves) bounds no step.
  if (PointSurface(*surface)) return ::Step(*curve, t, sag);
  double bound;
  if (surface->IsPlanar()) {
    // A planar surface has no curvature to limit the step, so the diagonal of its parameter
    // rectangle serves as the bound.
    bound = std::hypot(surface->GetUMax() - surface->GetUMin(), surface->GetVMax() - surface->GetVMin()) +
            Math3D::absEpsilon;
  } else {
    MbCartPoint p;
    s = t;
    curve->PointOn(s, p);
    bound = std::hypot(surface->StepU(p.x, p.y, sag) * d.x, surface->StepV(p.x, p.y, sag) * d.y);
  }
  // The sag is a length in space but the 2D curve is measured in parameters. The smaller of the
  // two factors gives the tighter tolerance.
  const double sagUV = sag * std::min(surface->GetUParamToUnit(), surface->GetVParamToUnit());
  double step = ::Step(*curve, t, sagUV);
  if (step * len > bound) step = bound / len;
  // The speed of a polyline jumps at a vertex, so a step that starts on a slow side may end on a
  // fast one. The speed at the far end is therefore held to the same bound.
  if (curve->IsA() == mt_Polyline) {
    s = t + step;
    MbVector d2;
    curve->FirstDer(s, d2);
    const double len2 = d2.Length();
    if (len2 > Math3D::paramRegion && step * len2 > bound) step = bound / len2;
  }
  return step;
}

double MbSurfaceCurve::DeviationStep(double t, double angle) const {
  // A flat surface, or one of no extent, adds no turning of its own, so the 2D curve alone
  // decides.
  if (surface->IsPlanar() || PointSurface(*surface)) return curve->DeviationStep(t, angle);
  double s = t;
  MbVector d;
  curve->FirstDer(s, d);
  const double len = d.Length();
  if (len != 0.0) d /= len;
  if (len <= Math3D::paramRegion)
    return curve->IsA() == mt_PointCurve ? 0.5 * curve->DeviationStep(t, angle)
                                         : MbCurve3D::DeviationStep(t, angle);
  double step = curve->DeviationStep(t, angle);
  MbCartPoint p;
  s = t;
  curve->PointOn(s, p);
  const double bound = std::hypot(surface->DeviationStepU(p.x, p.y, angle) * d.x,
                                  surface->DeviationStepV(p.x, p.y, angle) * d.y);
  // The surface's angular limit is a distance in the parameter plane, and dividing by the 2D speed
  // turns it into a parameter step. With bound = 0.1 and len = 4 the step is at most 0.05.
  return std::min(step, 2.0 * bound / len);
}

bool MbSurfaceCurve::GetBreakInfo(MbBreakInfo&) const { return false; }

// When both axes of a plane stretch lengths equally, the 2D length only needs scaling: with axes
// of length 2, a 2D length of 5 gives 10. Otherwise the stretch depends on direction and the base
// class measures the curve.
double MbSurfaceCurve::GetMetricLength() const {
  if (OnPlane()) {
    MbVector3D x, y;
    surface->_DeriveU(0.0, 0.0, x);
    surface->_DeriveV(0.0, 0.0, y);
    const double lx = x.Length(), ly = y.Length();
    if (std::fabs(lx - ly) < Math3D::paramEpsilon) return lx * curve->GetMetricLength();
  }
  return MbCurve3D::GetMetricLength();
}

// The range is cut wherever the integrand may lose smoothness, and the pieces are integrated
// separately and summed. The order of t1 and t2 does not matter, and an empty or NaN range gives
// 0.
double MbSurfaceCurve::CalculateLength(double t1, double t2) const {
  if (t1 > t2) std::swap(t1, t2);
  if (!(t2 - t1 > 0.0)) return 0.0;
  SArray<double> cuts(0, 8);
  detail::SmoothStretches(*curve, t1, t2, cuts, Math3D::paramEpsilon);
  if (cuts.Count() < 2) return 0.0;
  // The crossings with the knot lines: where the surface's speed jumps (a crease) or its
  // curvature does, neither of which the 2D curve's own breaks show.
  MbRect box;
  curve->AddYourGabaritTo(box);
  // A box still inverted after the call holds nothing, so there are no knot lines to look for.
  if (box.right >= box.left && box.top >= box.bottom) {
    for (const bool uDirection : {true, false}) {
      MbBreakInfo lines;
      const bool closed = uDirection ? surface->IsUClosed() : surface->IsVClosed();
      const double lo = uDirection ? surface->GetUMin() : surface->GetVMin();
      const double period = (uDirection ? surface->GetUMax() : surface->GetVMax()) - lo;
      if (!detail::KnotLines(*surface, uDirection, lines) && !closed) continue;
      // The seam of a closed direction counts as a line too, even when the surface reports no knot
      // lines. Its far side at lo + period appears as the same line one repetition later.
      if (closed) lines.params.InsertInd(0, lo);
      const double from = uDirection ? box.left : box.bottom, to = uDirection ? box.right : box.top;
      // The repetitions of a closed direction's lines over the curve's box, a bounded number.
      int k0 = 0, k1 = 0;
      if (closed && period > 0.0) {
        // A curve may run over several periods. With lo = 0, period = 10 and a box from -3 to 12,
        // k runs from -1 to 1 and the seam is tried at -10, 0 and 10; the first lies outside the
        // box and is dropped below.
        const double a = std::floor((from - lo) / period), b = std::floor((to - lo) / period);
        if (!(std::isfinite(a) && std::isfinite(b) && b - a < kMaxLengthPeriods)) continue;
        k0 = static_cast<int>(a);
        k1 = static_cast<int>(b);
      }
      for (int k = k0; k <= k1; ++k)
        for (unsigned i = 0; i < lines.params.Count() && cuts.Count() < kMaxLengthPieces; ++i) {
          const double c = lines.params[i] + k * period;
          if (c < from - Math::LengthEps || c > to + Math::LengthEps) continue;
          SArray<double> at(0, 4);
          if (uDirection)
            curve->IntersectVertical(c, at);
          else
            curve->IntersectHorizontal(c, at);
          // Crossings at the very ends of the range are left out, as they would only split off
          // pieces of negligible length.
          for (double t : at)
            if (t > t1 + Math3D::paramEpsilon && t < t2 - Math3D::paramEpsilon) cuts.Add(t);
        }
    }
  }
  // The crossings were appended line by line, not in order along the curve, while the sum below
  // needs increasing parameters.
  std::sort(cuts.begin(), cuts.end());
  // The pieces share the one cap of the walk over the whole range: a step that collapses over a
  // curve cut into thousands of pieces costs no more than it does over one.
  detail::WalkBudget budget;
  double sum = 0.0, from = cuts[0];
  for (unsigned i = 1; i < cuts.Count(); ++i) {
    // A cut that almost repeats the previous one is skipped without moving from, so the next piece
    // covers the gap. The last cut is not skipped, or the end of the range would be lost. Cuts at
    // 0, 1, just past 1, and 2 give the pieces 0 to 1 and 1 to 2.
    if (!(cuts[i] - from > Math3D::paramEpsilon) && i + 1 < cuts.Count()) continue;
    sum += BudgetedLength(from, cuts[i], budget);
    from = cuts[i];
  }
  return sum;
}

// On a plane the 2D rectangle is carried into space through the placement, and for a polyline the
// points at its vertices are collected. Other cases are left to the base class.
void MbSurfaceCurve::CalculateGabarit(MbCube& cube) {
  if (OnPlane()) {
    cube.SetEmpty();
    MbRect rect;
    curve->AddYourGabaritTo(rect);
    cube.AddRect(rect, PlanePlacement());
    return;
  }
  if (curve->IsA() == mt_Polyline) {
    cube.SetEmpty();
    const double tmin = GetTMin(), tmax = GetTMax();
    // One point per vertex; the count bounds the loop whatever the range says.
    const int vertices = std::max(0, std::min(curve->GetPointsCount(), detail::kMaxWalkIntervals));
    for (int k = 0; k <= vertices; ++k) {
      double t = tmin + k;
      // The negated comparison also ends the loop on a NaN. With a range of 0 to 3 the points are
      // taken at 0, 1, 2 and then exactly at tmax, so rounding cannot push the last one past the
      // end.
      const bool last = !(t <= tmax - Math3D::paramEpsilon);
      if (last) t = tmax;
      MbCartPoint3D p;
      _PointOn(t, p);
      cube |= p;
      if (last) break;
    }
    return;
  }
  MbCurve3D::CalculateGabarit(cube);
}

double MbSurfaceCurve::GetLengthEvaluation() const {
  if (OnPlane()) {
    MbVector3D x, y;
    surface->_DeriveU(0.0, 0.0, x);
    surface->_DeriveV(0.0, 0.0, y);
    // This is an estimate, so the mean of the two axis lengths is enough: axes of length 1 and 3
    // scale the 2D estimate by 2.
    return 0.5 * (x.Length() + y.Length()) * ::GetLengthEvaluation(*curve);
  }
  return MbCurve3D::GetLengthEvaluation();
}

bool MbSurfaceCurve::IsStraight() const { return OnPlane() ? curve->IsStraight() : MbCurve3D::IsStraight(); }

bool MbSurfaceCurve::IsPlanar() const { return surface->IsPlanar(); }

// Both items have to be surfaces before the casts are valid. A curve lying on some other surface
// is left unchanged.
void MbSurfaceCurve::ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& replacement) {
  if (!oldCarrier.IsASurface() || !replacement.IsASurface()) return;
  MbSurface& o = static_cast<MbSurface&>(oldCarrier);
  if (&o.GetSurface() == surface) ChangeSurface(static_cast<MbSurface&>(replacement));
}

// Walks the curve for the nearest sample, then refines it by Newton. When false is returned after
// a successful walk, t still holds the best sample, so it remains usable as an approximation.
bool MbSurfaceCurve::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  const double tmin = GetTMin(), tmax = GetTMax();
  // Every parameter of a point curve gives the same point, so the lower end is as good as any
  // other.
  if (curve->IsA() == mt_PointCurve) {
    t = tmin;
    return true;
  }
  auto distance2 = [&](double tau) {
    MbCartPoint3D q;
    _PointOn(tau, q);
    return (p - q).Length2();
  };
  double best = 1e300;
  auto sample = [&](double tau) {
    const double d2 = distance2(tau);
    if (d2 < best) {
      best = d2;
      t = tau;
    }
  };
  sample(tmin);
  const bool polyline = curve->IsA() == mt_Polyline;
  detail::WalkRule rule;
  rule.endEps = Math3D::paramRegion;
  // A polyline is walked in unit steps, from vertex to vertex, and other curves by their deviation
  // step. The callback samples the end of each interval, which is why tmin is sampled separately
  // beforehand.
  detail::Walk(
      tmin, tmax, rule, [&](double tau) { return polyline ? 1.0 : DeviationStep(tau, Math3D::deviateSag); },
      [&](double, double b) { sample(b); });
  double tau = t;
  // If no distance compared as smaller, for instance because all were NaN, there is no starting
  // point for Newton.
  if (!(best < 1e300)) return false;
  if (PointProjectionNewton(p, 16, tau, ext) == 1) {
    CorrectParameter(ext, closed, tmin, tmax, tau, GetTRegion(tau));
    // Newton may converge to a different, farther foot point. Its answer is accepted only if it is
    // no farther than the best sample, within a small relative margin.
    if (distance2(tau) <= (1.0 + Math3D::paramRegion) * best) {
      t = tau;
      return true;
    }
  }
  return false;
}

double MbSurfaceCurve::DistanceToPlace(const MbPlacement3D& place, double& t, double& angle) const {
  if (!OnPlane()) return MbCurve3D::DistanceToPlace(place, t, angle);
  MbPlaneCurve flat(PlanePlacement(), *curve, true);
  return flat.DistanceToPlace(place, t, angle);
}

MbCurve2D* MbSurfaceCurve::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  MbCurve3D* c = MakeCurve(true);
  if (c == nullptr) return nullptr;
  ++c->useCount;
  MbCurve2D* map = c->GetMap(place, sag, range);
  c->Release();
  return map;
}

// The matrix carries the 2D curve into the parameters of the replacement surface. The carrier is
// checked first, so a mismatch leaves the curve untouched.
bool MbSurfaceCurve::ChangeCarrierBorne(MbSurface& oldSurface, MbSurface& replacement, MbMatrix& m) {
  if (&oldSurface.GetSurface() != surface) return false;
  curve->Transform(m);
  ChangeSurface(replacement);
  // ChangeSurface returns early when the replacement is the surface already held, yet the 2D curve
  // has been transformed, so the cache has to be dropped here as well.
  Refresh();
  return true;
}

// ---- members -------------------------------------------------------------------------------

void MbSurfaceCurve::CheckClosed() {
  // The space curve is closed if its 2D curve is, or if the two 2D ends fall on the same surface
  // point across a seam. On a surface closed in u with period 10, a line from u = 0 to u = 10 at
  // constant v is open in 2D, but both ends fold to 0 and the curve counts as closed.
  closed = false;
  if (curve->IsClosed()) {
    closed = true;
  } else if ((surface->IsUClosed() || surface->IsVClosed()) && curve->IsA() != mt_PointCurve) {
    MbCartPoint a, b;
    curve->_PointOn(curve->GetTMin(), a);
    curve->_PointOn(curve->GetTMax(), b);
    if (surface->IsUClosed()) {
      const double lo = surface->GetUMin(), period = surface->GetUMax() - lo;
      a.x = IntoPeriod(a.x, lo, period);
      b.x = IntoPeriod(b.x, lo, period);
    }
    if (surface->IsVClosed()) {
      const double lo = surface->GetVMin(), period = surface->GetVMax() - lo;
      a.y = IntoPeriod(a.y, lo, period);
      b.y = IntoPeriod(b.y, lo, period);
    }
    closed = std::fabs(a.x - b.x) < surface->GetURegion() && std::fabs(a.y - b.y) < surface->GetVRegion();
  }
  Refresh();
}

// Fills uv, duv, su and sv for t, or reuses them. With ext false the corrected parameter goes back
// into t; with ext true t is left alone and the extending evaluations are used.
void MbSurfaceCurve::CalculateCurve(double& t, bool ext) const {
  double s = t;
  // A 2D curve that is open while the space curve is closed cannot wrap by itself, so whole
  // periods are taken off here. For a range of 0 to 10, -3 becomes 7 and 23 becomes 3, while 10
  // stays 10.
  if (closed && !curve->IsClosed() && std::isfinite(s)) {
    const double tmin = curve->GetTMin(), tmax = curve->GetTMax(), period = tmax - tmin;
    if (period > 0.0 && std::isfinite(period)) {
      if (s < tmin) s += std::ceil((tmin - s) / period) * period;
      if (s > tmax) s -= std::ceil((s - tmax) / period) * period;
    }
  }
  // Keyed by the form too: the correcting form clamps where the extending one continues.
  if (ext == ext0 && std::fabs(s - t0) <= kCacheEps) {
    if (!ext) t = s;
    return;
  }
  if (ext) {
    curve->_PointOn(s, uv);
    curve->_FirstDer(s, duv);
  } else {
    curve->PointOn(s, uv);
    // PointOn has already corrected s, so the derivative is taken at the same parameter as the
    // point.
    curve->FirstDer(s, duv);
  }
  surface->_DeriveU(uv.x, uv.y, su);
  surface->_DeriveV(uv.x, uv.y, sv);
  if (!ext) t = s;
  // The key is the corrected parameter, so a caller passing the returned t again hits the cache,
  // while one repeating a clamped, out-of-range value causes a new evaluation.
  t0 = s;
  ext0 = ext;
}

void MbSurfaceCurve::SurfaceNormal(double& t, MbVector3D& n) const {
  MbCartPoint p;
  // The 2D curve is asked directly, so the cache of CalculateCurve is neither used nor changed.
  curve->PointOn(t, p);
  surface->_Normal(p.x, p.y, n);
}

void MbSurfaceCurve::GetSurfacePar(double& t, double& u, double& v) const {
  MbCartPoint p;
  curve->PointOn(t, p);
  u = p.x;
  v = p.y;
}

void MbSurfaceCurve::CalculateUVLimits(MbRect& r) const { curve->AddYourGabaritTo(r); }

void MbSurfaceCurve::Transversal(double& t, MbVector3D& w) const {
  MbVector3D n, d;
  SurfaceNormal(t, n);
  FirstDer(t, d);
  // Combines the surface normal with the curve's tangent and scales the result to unit length. If
  // the product has length zero, w stays as it is, so a caller has to expect a zero vector.
  w = n | d;
  const double len = w.Length();
  if (len != 0.0) w /= len;
}

// Finds where the curve crosses the line v = c and appends a parameter and a (u, v) pair for each
// crossing. Nothing is added when the 2D box is empty or c lies outside it. GetVPairs does the
// same for u = c.
void MbSurfaceCurve::GetUPairs(double c, SArray<MbCartPoint>& pts, SArray<double>& ts) const {
  MbRect r;
  curve->AddYourGabaritTo(r);
  const double eps = Math::LengthEps;
  if (r.right + eps < r.left - eps || r.top + eps < r.bottom - eps) return;
  if (!(c > r.bottom - eps && c < r.top + eps)) return;
  // The array may already hold earlier results, so only the entries appended by this call get a
  // point.
  const size_t first = ts.Count();
  curve->IntersectHorizontal(c, ts);
  for (size_t k = first; k < ts.Count(); ++k) {
    double t = ts[k];
    MbCartPoint p;
    curve->PointOn(t, p);
    // The coordinate is set to c exactly, removing the small error of the intersection.
    p.y = c;
    pts.Add(p);
  }
}

void MbSurfaceCurve::GetVPairs(double c, SArray<MbCartPoint>& pts, SArray<double>& ts) const {
  MbRect r;
  curve->AddYourGabaritTo(r);
  const double eps = Math::LengthEps;
  if (r.right + eps < r.left - eps || r.top + eps < r.bottom - eps) return;
  if (!(c > r.left - eps && c < r.right + eps)) return;
  const size_t first = ts.Count();
  curve->IntersectVertical(c, ts);
  for (size_t k = first; k < ts.Count(); ++k) {
    double t = ts[k];
    MbCartPoint p;
    curve->PointOn(t, p);
    p.x = c;
    pts.Add(p);
  }
}

// The forms are tried from the most specific to the most general: the projection's own space
// curve, a plane conversion, an iso-curve, and finally a cubic spline through this curve.
MbCurve3D* MbSurfaceCurve::MakeCurve(bool) const {
  if (MbCurve3D* space = detail::ProjectionSpaceCurve(curve->GetBasisCurve())) {
    // The pointer is tested again after this call, and if it has become null the other forms are
    // tried.
    SynchronizeParam(GetTMin(), GetTMax(), space);
    if (space != nullptr) return space;
  }
  if (OnPlane()) return MakeCurve3D(*curve, PlanePlacement());
  if (MbCurve3D* iso = CreateUV()) return iso;
  return new MbCubicSpline3D(*this);
}

MbCurve3D* MbSurfaceCurve::MakeCurve(double t1, double t2, bool flag) const {
  MbCurve3D* c = MakeCurve(flag);
  if (c == nullptr) return nullptr;
  ++c->useCount;
  MbCurve3D* piece = c->Trimmed(t1, t2, 1);
  c->Release();
  return piece;
}

// Applies only to a line segment parallel to a parameter axis; anything else gives null, and
// MakeCurve goes on to the spline.
MbCurve3D* MbSurfaceCurve::CreateUV() const {
  if (GetCurveType(*curve, mt_LineSegment) == nullptr) return nullptr;
  const double tmin = GetTMin(), tmax = GetTMax();
  MbCartPoint A, B;
  curve->_PointOn(tmin, A);
  curve->_PointOn(tmax, B);
  bool alongV;
  if (std::fabs(A.x - B.x) < Math3D::paramEpsilon)
    alongV = true;
  else if (std::fabs(A.y - B.y) < Math3D::paramEpsilon)
    alongV = false;
  else
    return nullptr;
  const double a = alongV ? A.y : A.x, b = alongV ? B.y : B.x;
  if (!(std::fabs(b - a) > Math3D::paramRegion)) return nullptr;
  const int kind = surface->IsA();
  if (kind == gt_ExactionSurface || kind == gt_OffsetSurface || (kind == gt_EvolutionSurface && alongV))
    return nullptr;
  // CurveU and CurveV read the range as low in x and high in y, so the direction of the segment is
  // lost. A segment running from 5 down to 2 asks for (2, 5) and is reversed afterwards.
  MbCartPoint range(std::min(a, b), std::max(a, b));
  MbCurve3D* c = alongV ? surface->CurveV(A.x, &range) : surface->CurveU(A.y, &range);
  if (c == nullptr) return nullptr;
  if (b < a) c->Inverse();
  // This comes after the reversal and matches the result to the parameter range of this curve.
  SynchronizeParam(tmin, tmax, c);
  return c;
}

// A positive sense asks for the same direction, a negative one for the opposite, and zero accepts
// either. Both curves must hold the very same surface object. Identical 2D curves are tried first,
// then the vertices of a polyline against the other curve.
bool MbSurfaceCurve::IsSameCurvePoints(const MbSurfaceCurve* other, int sense) const {
  if (other == nullptr || other->surface != surface) return false;
  if (sense >= 0 && curve->IsSame(*other->curve)) return true;
  if (sense <= 0 && curve->IsA() == other->curve->IsA()) {
    MbCurve2D* reversed = other->curve->InverseDuplicate();
    const bool same = reversed != nullptr && curve->IsSame(*reversed);
    // The reversed copy is needed only for this comparison and is owned here; deleting a null
    // pointer does nothing.
    delete reversed;
    if (same) return true;
  }
  const MbCurve2D* poly = nullptr;
  const MbCurve2D* ref = nullptr;
  if (curve->IsA() == mt_Polyline) {
    poly = curve;
    ref = other->curve;
  } else if (other->curve->IsA() == mt_Polyline) {
    poly = other->curve;
    ref = curve;
  }
  if (poly == nullptr || poly->IsClosed() != ref->IsClosed()) return false;
  const int n = poly->GetPointsCount();
  if (n < 1) return false;
  const double uRegion = surface->GetURegion(), vRegion = surface->GetVRegion();
  const double rmin = ref->GetTMin(), rmax = ref->GetTMax();
  for (int k = 0; k < n; ++k) {
    MbCartPoint vertex;
    poly->_PointOn(poly->GetTMin() + k, vertex);
    double tau = ref->PointProjection(vertex);
    // On an open curve the first and last vertices must also project onto the ends that the sense
    // calls for. Zero sense skips this test, and a closed curve has no ends to match.
    if (!ref->IsClosed()) {
      if (k == 0 && sense > 0 && !(std::fabs(tau - rmin) <= Math3D::paramRegion)) return false;
      if (k == 0 && sense < 0 && !(std::fabs(tau - rmax) <= Math3D::paramRegion)) return false;
      if (k == n - 1 && sense > 0 && !(std::fabs(tau - rmax) <= Math3D::paramRegion)) return false;
      if (k == n - 1 && sense < 0 && !(std::fabs(tau - rmin) <= Math3D::paramRegion)) return false;
    }
    MbCartPoint q;
    ref->PointOn(tau, q);
    // The negated comparisons also reject a NaN. The two directions have separate tolerances
    // because their parameters may be scaled differently.
    if (!(std::fabs(q.x - vertex.x) <= uRegion) || !(std::fabs(q.y - vertex.y) <= vRegion)) return false;
  }
  return true;
}

// Compares the 2D curves only; the surfaces may differ.
bool MbSurfaceCurve::IsCurveEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbSurfaceCurve* o = dynamic_cast<const MbSurfaceCurve*>(&other);
  return o != nullptr && ::IsEqual(curve, o->curve);
}

bool MbSurfaceCurve::SetCurveEqual(const GeometricItem& other) {
  if (!IsCurveEqual(other)) return false;
  ::SetEqual(curve, static_cast<const MbSurfaceCurve&>(other).curve);
  // The other curve may lie on a different surface, so its closed flag cannot be copied and is
  // worked out again.
  CheckClosed();
  return true;
}

// Returns false only when c is already the curve held, meaning nothing changed.
bool MbSurfaceCurve::ChangeCurve(MbCurve2D& c) {
  if (&c == curve) return false;
  detail::ReplaceBasis(curve, c);
  CheckClosed();
  return true;
}

bool MbSurfaceCurve::ChangeSurface(MbSurface& s) {
  MbSurface* next = const_cast<MbSurface*>(&s.GetSurface());
  if (next == surface) return false;
  ++next->useCount; // before the release: next may be held only through the old surface
  surface->Release();
  surface = next;
  CheckClosed();
  return true;
}

void MbSurfaceCurve::Read(reader& in, MbSurfaceCurve* obj) {
  MbCurve3D::Read(in, obj);
  TapeBase* got = in.readObjectPointer();
  if (MbSurface* s = in.As<MbSurface>(got)) {
    // The new surface is held before the old one is released, so the count is right by the time
    // the pointer is switched.
    ++s->useCount;
    obj->surface->Release();
    obj->surface = s;
  } else {
    in.Discard(got);
    in.SetError(tapeBadObject);
  }
  got = in.readObjectPointer();
  MbCurve2D* c = in.As<MbCurve2D>(got);
  if (c != nullptr && detail::ParamsWithinStoredMagnitude(*c)) {
    detail::ReplaceBasis(obj->curve, *c);
  } else {
    in.Discard(got);
    in.SetError(tapeBadObject);
  }
  // The closed flag is not stored: it follows from what the curve holds, stand-ins of what was
  // missing included, so that what is written reads back as the same curve.
  obj->CheckClosed();
}

void MbSurfaceCurve::Write(writer& out, const MbSurfaceCurve* obj) {
  MbCurve3D::Write(out, obj);
  // The flag records whether anyone besides this curve holds the surface, and it is set before the
  // surface is written.
  obj->surface->SetFlag(obj->surface->GetUseCount() > 1);
  out.writeObjectPointer(obj->surface);
  detail::WriteBasis(out, obj->curve);
}

// Relies on a preceding CalculateCurve for su, sv, duv and uv. A plane has no second derivatives,
// so the first line is complete there. With duv = (1, 2) the added terms are suu + 4 suv + 4 svv.
void MbSurfaceCurve::Second(const MbVector& d2, MbVector3D& d) const {
  d = su * d2.x + sv * d2.y;
  if (OnPlane()) return;
  const double a = duv.x, b = duv.y;
  MbVector3D suu, suv, svv;
  surface->_DeriveUU(uv.x, uv.y, suu);
  surface->_DeriveUV(uv.x, uv.y, suv);
  surface->_DeriveVV(uv.x, uv.y, svv);
  d += suu * (a * a) + suv * (2.0 * a * b) + svv * (b * b);
}

// Needs the same preparation as Second. The first added line holds the terms cubic in the 2D
// velocity, the second those mixing velocity and 2D acceleration. With duv = (1, 2) and d2 = (1,
// 0) they are suuu + 6 suuv + 12 suvv + 8 svvv and 3 suu + 6 suv.
void MbSurfaceCurve::Third(const MbVector& d2, const MbVector& d3, MbVector3D& d) const {
  d = su * d3.x + sv * d3.y;
  if (OnPlane()) return;
  const double a = duv.x, b = duv.y;
  MbVector3D suu, suv, svv, suuu, suuv, suvv, svvv;
  surface->_DeriveUU(uv.x, uv.y, suu);
  surface->_DeriveUV(uv.x, uv.y, suv);
  surface->_DeriveVV(uv.x, uv.y, svv);
  surface->_DeriveUUU(uv.x, uv.y, suuu);
  surface->_DeriveUUV(uv.x, uv.y, suuv);
  surface->_DeriveUVV(uv.x, uv.y, suvv);
  surface->_DeriveVVV(uv.x, uv.y, svvv);
  d += suuu * (a * a * a) + suuv * (3.0 * a * a * b) + suvv * (3.0 * a * b * b) + svvv * (b * b * b);
  d += suu * (3.0 * a * d2.x) + suv * (3.0 * (d2.x * b + a * d2.y)) + svv * (3.0 * b * d2.y);
}

bool MbSurfaceCurve::OnPlane() const { return surface->IsA() == gt_Plane; }

// Valid only when OnPlane() holds, which each caller here checks first: the origin and the axis
// derivatives at (0, 0) then describe the whole surface.
MbPlacement3D MbSurfaceCurve::PlanePlacement() const {
  MbCartPoint3D o;
  MbVector3D x, y;
  surface->_PointOn(0.0, 0.0, o);
  surface->_DeriveU(0.0, 0.0, x);
  surface->_DeriveV(0.0, 0.0, y);
  MbPlacement3D pl;
  pl.InitXY(o, x, y, false);
  return pl;
}

void MbSurfaceCurve::MakeStraight(const MbCartPoint& p1, const MbCartPoint& p2, MbeObjType type) {
  // For a type other than mt_LineSegment the parameter is made to run over the 2D length: points
  // (0, 0) and (3, 4) give a range of 0 to 5. A length of practically 1 needs no wrapper.
  const double d = p1.DistanceToPoint(p2);
  MbCurve2D* line = new MbLineSegment(p1, p2);
  // A segment of no length (or of no finite one) has no range to run over: it stays plain.
  if (type != mt_LineSegment && !(std::fabs(d - 1.0) <= Math3D::paramEpsilon) && d > Math3D::paramEpsilon &&
      std::isfinite(d))
    line = new MbReparamCurve(*line, 0.0, d);
  curve = detail::HoldBasis(*line, true);
}

TAPE_REGISTER(MbSurfaceCurve);

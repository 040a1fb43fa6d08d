/*
 * Evaluates a parameter-plane curve on a surface by projecting a space curve onto it: the stored
 * UV curve gives the range and a starting guess, and the surface's projector refines that guess to
 * the foot of the space point. First derivatives take that foot and solve for the UV speed whose
 * image on the surface best fits the space tangent. The last point and the last first derivative
 * are cached by parameter, so a change to a part must reset the caches, and a change to the
 * surface must also drop its projector. Conversion to splines samples the projected points and
 * refines between them.
 */
#include "vw3surf/intcurve/proj_curve.h"

#include <algorithm>
#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3surf/surface/projector.h"
#include "vw3surf/surface/surface.h"

namespace {

// The fixed turns of the space side's steps.
constexpr double kStepTurn = 0.33;
// CreateSpline steps along the space curve by this turn, then clamps the step to between a
// millionth and a quarter of the range.
constexpr double kSampleTurn = 0.3;
// Samples of CreateSpline at most, before and during refinement.
constexpr int kMaxSplineSamples = 100000;

// One hook shared by all the curves; while it is null, SetExact does nothing.
MbProjCurve::ExactSwitch exactSwitch = nullptr;

// One component of the least-squares derivative: num / den, limited to +-lengthMax.
double Limited(double num, double den) {
  if (!std::isfinite(num) || !std::isfinite(den)) return 0.0;
  // Must come before the limit test: with num and den both zero, 0 >= 0 holds and the result would
  // be lengthMax instead of 0.
  if (num == 0.0) return 0.0;
  // Comparing by multiplication catches a zero or tiny den before the division: num = -2 with den
  // = 0 gives -lengthMax. The sign comes from num alone, which suits dens that are squared lengths
  // or a Gram determinant.
  if (std::fabs(num) >= Math3D::lengthMax * std::fabs(den)) return std::copysign(Math3D::lengthMax, num);
  return num / den;
}

// Both parts missing, or both there and the same object or IsSame.
template <class T>
bool SamePart(const T* a, const T* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a == b || a->IsSame(*b);
}

// The new object is counted before the old one is released, so holding the same object again
// cannot destroy it. A null next just lets go of the old one.
template <class T>
void Hold(T*& held, T* next) {
  if (next != nullptr) ++next->useCount;
  if (held != nullptr) held->Release();
  held = next;
}

} // namespace

// Solves the two normal equations for the (a, b) that brings a·su + b·sv closest to d. For su =
// (1, 0, 0), sv = (1, 1, 0), d = (3, 2, 0): uu = 1, vv = 2, g = 1, ud = 3, vd = 5, det = 1, which
// gives (6 - 5, 5 - 3) = (1, 2). When orthogonal is set, g is taken as zero and each component
// needs one division. Parallel su and sv make det vanish, and Limited then bounds the result.
MbVector ProjectedDerivative(const MbVector3D& su, const MbVector3D& sv, const MbVector3D& d,
                             bool orthogonal) {
  const double uu = su * su, vv = sv * sv, ud = su * d, vd = sv * d;
  if (orthogonal) return MbVector(Limited(ud, uu), Limited(vd, vv));
  const double g = su * sv;
  const double det = uu * vv - g * g;
  return MbVector(Limited(vv * ud - g * vd, det), Limited(uu * vd - g * ud, det));
}

// ---- construction --------------------------------------------------------------------------

MbProjCurve::MbProjCurve(MbCurve3D& space, MbSurface& s, MbCurve2D& uv)
    : MbCurve2D(), surface(nullptr), spaceCurve(nullptr), uvCurve(nullptr), projector(nullptr),
      cacheT(-Math3D::determinantMax), cacheDerT(-Math3D::determinantMax), cacheUV(0, 0), cacheDer(0, 0),
      projections(0) {
  // The use count is taken on the object GetSurface returns, not on s as passed.
  Hold(surface, const_cast<MbSurface*>(&s.GetSurface()));
  Hold(spaceCurve, &space);
  uv.AddRef();
  uvCurve = &uv;
}

// A shell with no parts, for Read and Duplicate to fill. The cache keys start at -determinantMax,
// the same value ResetCaches uses to mark the caches empty.
MbProjCurve::MbProjCurve(TapeInit init)
    : MbCurve2D(init), surface(nullptr), spaceCurve(nullptr), uvCurve(nullptr), projector(nullptr),
      cacheT(-Math3D::determinantMax), cacheDerT(-Math3D::determinantMax), cacheUV(0, 0), cacheDer(0, 0),
      projections(0) {}

// The projector goes first because it was made for the surface, which the last Release may
// destroy.
MbProjCurve::~MbProjCurve() {
  delete projector;
  if (uvCurve != nullptr) uvCurve->Release();
  if (spaceCurve != nullptr) spaceCurve->Release();
  if (surface != nullptr) surface->Release();
}

// The two curves are copied, while the surface is shared and gains one use.
MbCurve2D* MbProjCurve::Duplicate() const {
  MbCurve3D* space = spaceCurve != nullptr ? static_cast<MbCurve3D*>(spaceCurve->Duplicate()) : nullptr;
  MbCurve2D* uv = uvCurve != nullptr ? uvCurve->Duplicate() : nullptr;
  // One copy failed: the other has not been given to any holder yet, so it is deleted directly
  // rather than released.
  if ((spaceCurve != nullptr && space == nullptr) || (uvCurve != nullptr && uv == nullptr)) {
    delete space;
    delete uv;
    return nullptr;
  }
  if (Complete()) return new MbProjCurve(*space, *surface, *uv);
  // A curve that lacks a part copies as one that lacks the same parts: copies of a damaged curve
  // agree with it as its read-back does.
  MbProjCurve* copy = new MbProjCurve(TapeInit());
  Hold(copy->surface, surface);
  Hold(copy->spaceCurve, space);
  if (uv != nullptr) uv->AddRef();
  copy->uvCurve = uv;
  return copy;
}

bool MbProjCurve::IsSame(const MbCurve2D& other) const {
  if (&other == this) return true;
  if (other.IsA() != mt_ProjCurve) return false;
  const MbProjCurve& o = static_cast<const MbProjCurve&>(other);
  if (!Complete() || !o.Complete()) {
    // Curves that lack a part are the same when they lack the same parts and the parts they
    // have are the same; such a curve is never the same as a complete one.
    if (Complete() || o.Complete()) return false;
    return SamePart(surface, o.surface) && SamePart(spaceCurve, o.spaceCurve) && SamePart(uvCurve, o.uvCurve);
  }
  if (o.surface != surface && !o.surface->IsSame(*surface)) return false;
  if (o.spaceCurve != spaceCurve && !o.spaceCurve->IsSame(*spaceCurve)) return false;
  // With surface and space curve the same, the UV curves are compared at one parameter only, the
  // start of o's range. Each call gets its own variable because PointOn takes the parameter by
  // reference and may correct it.
  double t = o.uvCurve->GetTMin(), s = t;
  MbCartPoint a, b;
  uvCurve->PointOn(t, a);
  o.uvCurve->PointOn(s, b);
  return std::fabs(a.x - b.x) <= Math::LengthEps && std::fabs(a.y - b.y) <= Math::LengthEps;
}

// ---- changes -------------------------------------------------------------------------------

void MbProjCurve::ResetCaches() const {
  cacheT = -Math3D::determinantMax;
  cacheDerT = -Math3D::determinantMax;
  cacheUV = MbCartPoint(0, 0);
  cacheDer = MbVector(0, 0);
}

// Moves only the UV curve, that is, the guess for the next projection; the surface and the space
// curve stay. The caches were computed from the old guess, so they go too.
void MbProjCurve::Transform(const MbMatrix& m) {
  if (uvCurve != nullptr) uvCurve->Transform(m);
  ResetCaches();
}

void MbProjCurve::Move(const MbVector& v) {
  if (uvCurve != nullptr) uvCurve->Move(v);
  ResetCaches();
}

// k is set beforehand so that it has a value when there is no UV curve; the result is then false.
bool MbProjCurve::Scale(double sx, double sy, double& k) {
  k = 1.0;
  const bool scaled = uvCurve != nullptr && uvCurve->Scale(sx, sy, k);
  ResetCaches();
  return scaled;
}

// Both curves are reversed together so that one parameter still names matching places on them. The
// surface does not change, so the projector is kept.
void MbProjCurve::Inverse() {
  if (spaceCurve != nullptr) spaceCurve->Inverse();
  if (uvCurve != nullptr) uvCurve->Inverse();
  ResetCaches();
}

// To be called after any change to the surface: the projector made for its old shape is dropped,
// and Projector makes another when next asked.
void MbProjCurve::Refresh() {
  delete projector;
  projector = nullptr;
  ResetCaches();
}

// ---- range and box -------------------------------------------------------------------------

void MbProjCurve::AddYourGabaritTo(MbRect& r) const {
  if (uvCurve == nullptr) return;
  MbRect box;
  uvCurve->CalculateGabarit(box);
  const double eps = Math::LengthEps;
  // A box inverted by more than two tolerances counts as empty and is left out; one of zero width,
  // as for a vertical line, still passes.
  if (box.right + eps >= box.left - eps && box.top + eps >= box.bottom - eps) r.Include(box);
}

// Without a UV curve the range collapses to [0, 0] and the curve counts as open.
double MbProjCurve::GetTMin() const { return uvCurve != nullptr ? uvCurve->GetTMin() : 0.0; }
double MbProjCurve::GetTMax() const { return uvCurve != nullptr ? uvCurve->GetTMax() : 0.0; }
bool MbProjCurve::IsClosed() const { return uvCurve != nullptr && uvCurve->IsClosed(); }

// Brings t into the range: a closed curve wraps, an open one clamps, and a value that is not
// finite becomes the start. On a closed range [0, 6], t = -1 becomes 5 and t = 13 becomes 1, while
// t = 6 stays 6 rather than jumping to 0. The clamps after the wrap absorb rounding.
void MbProjCurve::Correct(double& t) const {
  const double a = GetTMin(), b = GetTMax();
  if (!std::isfinite(t)) {
    t = a;
    return;
  }
  if (IsClosed() && b > a) {
    if (t < a || t > b) t -= (b - a) * std::floor((t - a) / (b - a));
    if (t < a) t = a;
    if (t > b) t = b;
  } else {
    t = std::min(std::max(t, a), b);
  }
}

// ---- evaluation ----------------------------------------------------------------------------

AnBasePrj* MbProjCurve::Projector() const {
  // Made on first use and kept until the surface changes. A non-null result implies that all three
  // parts are there, so callers use the space curve and the surface without testing them.
  if (projector == nullptr && Complete()) projector = CreateSurfacePrj(surface, 0.0);
  return projector;
}

// Corrects t in place, then returns the cached point or projects anew. If there is no projector,
// or the projection fails or gives a value that is not finite, the UV curve's own point is the
// answer.
void MbProjCurve::PointOn(double& t, MbCartPoint& p) const {
  Correct(t);
  if (std::fabs(t - cacheT) <= Math3D::constDoubleRegion) {
    p = cacheUV;
    return;
  }
  MbCartPoint guess(0, 0);
  if (uvCurve != nullptr) {
    double w = t;
    uvCurve->PointOn(w, guess);
  }
  cacheUV = guess;
  if (AnBasePrj* prj = Projector()) {
    MbCartPoint3D s;
    spaceCurve->_PointOn(t, s);
    // The search starts from the UV curve's point and is not asked to look everywhere, so the
    // guess decides which foot is found where the surface has several.
    prj->SetPrevious(cacheUV);
    prj->SetSearchAll(false);
    MbCartPoint uv = cacheUV;
    ++projections;
    if (prj->Project(s, uv) && std::isfinite(uv.x) && std::isfinite(uv.y)) {
      // Needs the guess still in cacheUV as its reference, so the refined point may be stored only
      // afterwards.
      prj->CorrectPeriod(cacheUV, uv);
      cacheUV = uv;
    }
  }
  cacheT = t;
  p = cacheUV;
}

void MbProjCurve::FirstDer(double& t, MbVector& d) const {
  Correct(t);
  if (std::fabs(t - cacheDerT) <= Math3D::constDoubleRegion) {
    d = cacheDer;
    return;
  }
  MbVector result(0, 0);
  if (AnBasePrj* prj = Projector()) {
    double w = t;
    MbCartPoint uv;
    // Also fills the point cache. The derivative must be taken at the projected foot, not at the
    // UV curve's raw point, because su and sv vary over the surface.
    PointOn(w, uv);
    MbVector3D dd, su, sv;
    spaceCurve->_FirstDer(t, dd);
    surface->_DeriveU(uv.x, uv.y, su);
    surface->_DeriveV(uv.x, uv.y, sv);
    result = ProjectedDerivative(su, sv, dd, prj->IsOrthogonal());
  } else if (uvCurve != nullptr) {
    // An incomplete curve has no projector, so the UV curve's own derivative stands in; without
    // that curve too the result is zero.
    double w = t;
    uvCurve->FirstDer(w, result);
  }
  cacheDer = result;
  cacheDerT = t;
  d = cacheDer;
}

// Comes from the stored UV curve with no projection, unlike FirstDer; the same holds for ThirdDer.
void MbProjCurve::SecondDer(double& t, MbVector& d) const {
  Correct(t);
  d = MbVector(0, 0);
  if (uvCurve != nullptr) uvCurve->SecondDer(t, d);
}

void MbProjCurve::ThirdDer(double& t, MbVector& d) const {
  Correct(t);
  d = MbVector(0, 0);
  if (uvCurve != nullptr) uvCurve->ThirdDer(t, d);
}

bool MbProjCurve::HasLength(double& length) const {
  length = CalculateMetricLength();
  return true;
}

double MbProjCurve::GetMetricLength() const { return CalculateMetricLength(); }

// The smaller of two limits: a turn of kStepTurn along the space curve, and the sag along the UV
// curve.
double MbProjCurve::Step(double t, double sag) const {
  if (!Complete()) return MbCurve2D::Step(t, sag);
  return std::min(spaceCurve->DeviationStep(t, kStepTurn), uvCurve->Step(t, sag));
}

double MbProjCurve::DeviationStep(double t, double angle) const {
  if (!Complete()) return MbCurve2D::DeviationStep(t, angle);
  double uv;
  if (uvCurve->IsA() == mt_Nurbs)
    uv = static_cast<const MbNurbs*>(uvCurve)->DeviationStepD(t, angle);
  else if (uvCurve->IsA() == mt_CubicSpline)
    uv = static_cast<const MbCubicSpline*>(uvCurve)->DeviationStepD(t, angle);
  else
    uv = uvCurve->DeviationStep(t, angle);
  return std::min(spaceCurve->DeviationStep(t, angle), uv);
}

// ---- conversion and pieces -----------------------------------------------------------------

bool MbProjCurve::Nurbs(MbNurbs& nurbs, bool) const {
  MbCubicSpline* s = CreateSpline(Math3D::constParamRegion, nullptr);
  if (s == nullptr) return false;
  const bool ok = s->Nurbs(nurbs, false);
  delete s;
  return ok;
}

bool MbProjCurve::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  // CreateSpline samples forwards, so for a negative sense the ends are swapped here and the
  // spline is reversed afterwards. For t1 = 5, t2 = 2, sense = -1 the pair is (2, 5), and the
  // inverted spline runs from 5 to 2.
  MbCartPoint pair = sense >= 0 ? MbCartPoint(t1, t2) : MbCartPoint(t2, t1);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(GetTMin(), GetTMax(), IsClosed(), pair, whole, seam)) return false;
  MbCubicSpline* s = CreateSpline(Math3D::constParamRegion, &pair);
  if (s == nullptr) return false;
  if (sense < 0) s->Inverse();
  const bool ok = s->Nurbs(nurbs, false);
  delete s;
  return ok;
}

MbCurve2D* MbProjCurve::Trimmed(double t1, double t2, int sense) const {
  if (!Complete()) return nullptr;
  MbCurve3D* space = spaceCurve->Trimmed(t1, t2, sense);
  MbCurve2D* uv = uvCurve->Trimmed(t1, t2, sense);
  if (space == nullptr || uv == nullptr) {
    delete space;
    delete uv;
    return nullptr;
  }
  // Evaluation uses one parameter for both curves, so the UV piece must have the space piece's
  // range. The call may put a wrapper in uv, which is why it comes before the new curve takes its
  // uses.
  SynchronizeParam(space->GetTMin(), space->GetTMax(), uv);
  return new MbProjCurve(*space, *surface, *uv);
}

int MbProjCurve::DeletePart(double, double, MbCurve2D*& part) {
  part = nullptr;
  return 0;
}

int MbProjCurve::TrimmPart(double, double, MbCurve2D*& part) {
  part = nullptr;
  return 0;
}

// Builds a cubic spline through projected points, then tests it midway between knots and adds
// points where it strays. A UV curve that is already a cubic spline supplies the first knots
// itself; otherwise they come from stepping along the space curve. The caller owns the result,
// which is null for an incomplete curve, a bad range or too many samples.
MbCubicSpline* MbProjCurve::CreateSpline(double precision, const MbCartPoint* range) const {
  if (!Complete() || !std::isfinite(precision)) return nullptr;
  MbCubicSpline* spline = nullptr;
  if (uvCurve->IsA() == mt_CubicSpline) {
    const MbCubicSpline& c = static_cast<const MbCubicSpline&>(*uvCurve);
    spline =
        range != nullptr ? c.TrimmedBreak(range->x, range->y, 1) : static_cast<MbCubicSpline*>(c.Duplicate());
    if (spline == nullptr) return nullptr;
  } else {
    double a = uvCurve->GetTMin(), b = uvCurve->GetTMax();
    bool closed = uvCurve->IsClosed();
    if (range != nullptr) {
      const double period = b - a;
      a = range->x;
      b = range->y;
      if (closed) {
        // A range across the seam is unrolled: with period 6, (5, 2) becomes 5 to 8, and _PointOn
        // wraps the parameters beyond the end. The piece stays closed only if it spans a whole
        // period.
        if (b < a) b += period;
        closed = std::fabs((b - a) - period) <= Math3D::constParamEpsilon;
      }
    }
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a)) return nullptr;
    const double q = (b - a) / 4.0, te = b - Math3D::constParamEpsilon;
    // Keeps a sharply turning space curve from stalling the loop; the sample cap still ends it if
    // the steps stay this small.
    const double floorStep = (b - a) * 1e-6;
    SArray<MbCartPoint> points;
    SArray<double> params;
    double t = a;
    while (t <= te) {
      if (int(params.Count()) >= kMaxSplineSamples) return nullptr;
      MbCartPoint p;
      _PointOn(t, p);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
      points.Add(p);
      params.Add(t);
      double step = spaceCurve->DeviationStep(t, kSampleTurn);
      if (!std::isfinite(step)) break;
      step = std::min(std::max(step, floorStep), q);
      t += step;
    }
    // A closed spline gets one more parameter than points, as its end repeats its start. With
    // range [0, 4] and steps held at the quarter, samples fall at 0, 1, 2, 3: closed gives 4
    // points and 5 parameters, open adds the point at 4 for 5 and 5.
    if (!closed) {
      MbCartPoint p;
      _PointOn(b, p);
      points.Add(p);
    }
    params.Add(b);
    spline = new MbCubicSpline();
    if (!spline->Init(points, params, closed)) {
      delete spline;
      return nullptr;
    }
  }
  // The tolerance from the box of the sample points.
  MbRect box;
  for (size_t k = 0; k < spline->pointList.Count(); ++k) box.Include(spline->pointList[k]);
  // Scales with the box's width plus height: a 2 by 1 box at precision 1e-3 gives about 3e-3,
  // never less than constParamRegion.
  const double tol =
      std::max(((box.right - box.left) + (box.top - box.bottom) + 4.0 * Math3D::lengthEpsilon) * precision,
               Math3D::constParamRegion);
  for (int pass = 0; pass < 3; ++pass) {
    const bool closed = spline->IsClosed();
    const size_t n = spline->pointList.Count();
    // A pass can at most double the points, so this test keeps the next one within the sample cap.
    if (spline->paramList.Count() < 2 || 2 * n > size_t(kMaxSplineSamples)) break;
    SArray<MbCartPoint> points;
    SArray<double> params;
    bool good = true;
    const size_t segments = spline->paramList.Count() - 1;
    for (size_t k = 0; k < segments; ++k) {
      points.Add(spline->pointList[k]);
      params.Add(spline->paramList[k]);
      const double tm = 0.5 * (spline->paramList[k] + spline->paramList[k + 1]);
      MbCartPoint uv;
      _PointOn(tm, uv);
      // At a pole one surface point has many parameter pairs, so a difference in UV says nothing
      // there and the interval is not split.
      if (!std::isfinite(uv.x) || !std::isfinite(uv.y) || surface->IsPole(uv.x, uv.y)) continue;
      MbCartPoint s;
      spline->_PointOn(tm, s);
      // The projected point itself becomes the new knot, so the next pass tests the two halves of
      // this interval.
      if (std::fabs(s.x - uv.x) + std::fabs(s.y - uv.y) > tol) {
        points.Add(uv);
        params.Add(tm);
        good = false;
      }
    }
    if (!closed) points.Add(spline->pointList[n - 1]);
    params.Add(spline->paramList[spline->paramList.Count() - 1]);
    if (good) break;
    if (!spline->Init(points, params, closed)) break;
  }
  return spline;
}

MbCurve3D* MbProjCurve::DuplicateSpaceCurve() const {
  return Complete() ? static_cast<MbCurve3D*>(spaceCurve->Duplicate()) : nullptr;
}

// ---- the space side ------------------------------------------------------------------------

void MbProjCurve::SpTransform(const MbMatrix3D& m) {
  // A part is changed only when this curve is its sole holder; otherwise the change would reach
  // the other holders too. For the space curve the count that matters is its basis curve's. The
  // other Sp methods follow the same rule.
  if (surface != nullptr && surface->GetUseCount() < 2) surface->Transform(m);
  if (spaceCurve != nullptr && spaceCurve->GetBasisCurve().GetUseCount() < 2) spaceCurve->Transform(m);
  Refresh();
}

void MbProjCurve::SpMove(const MbVector3D& v) {
  if (surface != nullptr && surface->GetUseCount() < 2) surface->Move(v);
  if (spaceCurve != nullptr && spaceCurve->GetBasisCurve().GetUseCount() < 2) spaceCurve->Move(v);
  Refresh();
}

void MbProjCurve::SpRotate(const MbAxis3D& axis, double angle) {
  if (surface != nullptr && surface->GetUseCount() < 2) surface->Rotate(axis, angle);
  if (spaceCurve != nullptr && spaceCurve->GetBasisCurve().GetUseCount() < 2) spaceCurve->Rotate(axis, angle);
  Refresh();
}

void MbProjCurve::SpScale(double sx, double sy, double sz) {
  if (surface != nullptr && surface->GetUseCount() < 2) {
    double su = 1.0, sv = 1.0, k = 1.0;
    // Scaling the surface may also stretch its parameters; su and sv carry that over to the UV
    // curve, so its points still serve as guesses.
    if (surface->Scale(sx, sy, sz, su, sv)) Scale(su, sv, k);
  }
  if (spaceCurve != nullptr && spaceCurve->GetBasisCurve().GetUseCount() < 2) {
    double factor = 1.0;
    spaceCurve->Scale(sx, sy, sz, factor);
  }
  Refresh();
}

void MbProjCurve::SetExact(bool exact) const {
  if (exactSwitch != nullptr) exactSwitch(surface, spaceCurve, exact);
}

void MbProjCurve::SetExactSwitch(ExactSwitch fn) { exactSwitch = fn; }

// ---- the stream ----------------------------------------------------------------------------

namespace {

// The object the reader handed out, cast to T: held when it is one, else discarded (false).
template <class T>
bool TakePart(reader& in, T*& held) {
  TapeBase* got = in.readObjectPointer();
  T* part = in.As<T>(got);
  // On a wrong or missing object, held keeps its old value and the caller learns of it from the
  // result.
  if (part == nullptr) {
    in.Discard(got);
    return false;
  }
  Hold(held, part);
  return true;
}

} // namespace

void MbProjCurve::Read(reader& in, MbProjCurve* obj) {
  MbCurve2D::Read(in, obj);
  bool whole = TakePart(in, obj->surface);
  // TakePart stands left of && so that the space curve is read even when the surface failed;
  // skipping it would leave the stream at the wrong object.
  whole = TakePart(in, obj->spaceCurve) && whole;
  TapeBase* got = in.readObjectPointer();
  MbCurve2D* uv = in.As<MbCurve2D>(got);
  // A record naming the curve as its own UV curve is refused: evaluation would recurse without end
  // and the curve would hold itself.
  if (uv != nullptr && uv != obj) {
    uv->AddRef();
    if (obj->uvCurve != nullptr) obj->uvCurve->Release();
    obj->uvCurve = uv;
  } else {
    in.Discard(got);
    whole = false;
  }
  delete obj->projector;
  obj->projector = nullptr;
  obj->ResetCaches();
  // A curve that lacks a part keeps the parts it found, so that it writes them again; it never
  // projects, and reading its record again reports the same damage.
  if (!whole) in.SetError(tapeBadObject);
}

void MbProjCurve::Write(writer& out, const MbProjCurve* obj) {
  MbCurve2D::Write(out, obj);
  // The flag records whether others hold the surface too, and is set before the object is written.
  // The parts go out in the order Read takes them: surface, space curve, UV curve.
  if (obj->surface != nullptr) obj->surface->SetFlag(obj->surface->GetUseCount() > 1 ? 1 : 0);
  out.writeObjectPointer(obj->surface);
  if (obj->spaceCurve != nullptr) obj->spaceCurve->SetFlag(obj->spaceCurve->GetUseCount() > 1 ? 1 : 0);
  out.writeObjectPointer(obj->spaceCurve);
  if (obj->uvCurve != nullptr) obj->uvCurve->SetSharedFlag();
  out.writeObjectPointer(obj->uvCurve);
}

TAPE_REGISTER(MbProjCurve);

// ---- the surface curve's hooks -------------------------------------------------------------

namespace detail {

// The type code is tested before the downcast; null means the basis is not a projection curve or
// lacks a part. Otherwise the caller gets a fresh copy, not the held curve.
MbCurve3D* ProjectionSpaceCurve(const MbCurve2D& basis) {
  if (basis.IsA() != mt_ProjCurve) return nullptr;
  return static_cast<const MbProjCurve&>(basis).DuplicateSpaceCurve();
}

// As in the three hooks below, false means the basis is of another type and was not touched. True
// means only that the call was passed on: parts shared with other holders stay where they were.
bool ProjectionSpTransform(MbCurve2D& basis, const MbMatrix3D& m) {
  if (basis.IsA() != mt_ProjCurve) return false;
  static_cast<MbProjCurve&>(basis).SpTransform(m);
  return true;
}

bool ProjectionSpMove(MbCurve2D& basis, const MbVector3D& v) {
  if (basis.IsA() != mt_ProjCurve) return false;
  static_cast<MbProjCurve&>(basis).SpMove(v);
  return true;
}

bool ProjectionSpRotate(MbCurve2D& basis, const MbAxis3D& axis, double angle) {
  if (basis.IsA() != mt_ProjCurve) return false;
  static_cast<MbProjCurve&>(basis).SpRotate(axis, angle);
  return true;
}

bool ProjectionSpScale(MbCurve2D& basis, double sx, double sy, double sz) {
  if (basis.IsA() != mt_ProjCurve) return false;
  static_cast<MbProjCurve&>(basis).SpScale(sx, sy, sz);
  return true;
}

} // namespace detail

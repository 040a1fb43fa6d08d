/*
 * Represents a space curve as two halves, each a 2D curve in the parameter plane of its own
 * surface, both run through by one parameter. A point is the mean of what the halves give; for
 * build type 1 the two parameter points are first only a guess, which Newton steps move to a
 * common point of both surfaces. The last pair found is cached, and const evaluations write that
 * cache and the shared equation matrix. Edits exchange the 2D curves, keep their ranges equal and
 * end in Refresh, which empties the cache; the held space curve and its images are dropped
 * separately.
 */
#include "vw3surf/intcurve/surface_intersection_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3surf/intcurve/detail/blend_bound_edge.h"
#include "vw3surf/intcurve/detail/held_curves.h"
#include "vw3surf/intcurve/proj_curve.h"
#include "vw3surf/surface/detail/intersection_curve_parts.h"
#include "vw3surf/surface/surface.h"

namespace {

// Marks an empty cache: for every ordinary t the distance to this value is far above kCacheEps, so
// the first evaluation computes.
constexpr double kNoParam = -1e300;
// A length is not negative, so -1 can mark one that is still to be computed.
constexpr double kNoLength = -1.0;
// How near a parameter must be to reuse the cache.
constexpr double kCacheEps = 1e-14;
// The floor of a vertex index is taken this much below t, so that t just above a vertex counts.
constexpr double kVertexShift = 1e-8;
// The plane Newton's limits.
constexpr int kNewtonSteps = 16;
// Twice kNewtonSteps, so the budget can be doubled once and no more.
constexpr int kNewtonStepsMax = 32;
// Serves two tests: the longest parameter step still accepted on a surface other than a plane, and
// the multiple of the epsilon below which steps count as nearly converged.
constexpr double kDivergence = 1000.0;
// The longest parameter step applied in one pass on a surface other than a plane; longer ones are
// cut to it with their sign.
constexpr double kClamp = 2.0;
// How far the fallback projection may move a parameter, and the bound snap.
constexpr double kProjectionGate = 0.05;
constexpr double kBoundSnap = 1e-7;
constexpr int kProjectionIterations = 8;
// Wrappers followed at most to a 2D curve's innermost basis (a damaged chain ends there).
constexpr int kMaxBasisDepth = 1000;
// How near a vertex a new node is taken to be that vertex.
constexpr double kNodeNear = 0.005;

MbCartPoint3D Mid(const MbCartPoint3D& a, const MbCartPoint3D& b) { return (a + b) * 0.5; }

// A zero vector comes back as it is, so callers can pass a vanishing tangent or cross product
// without dividing by zero.
MbVector3D Unit(MbVector3D v) {
  if (v.Length() != 0.0) v.Normalize();
  return v;
}

bool Finite(const MbCartPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The parameter point of one half outside the range (the trimmed curve's basis continued, exact
// when that basis is closed or covers the parameter); any other 2D curve by its extension.
bool ExtendedPoint(const MbCurve2D& c, double t, MbCartPoint& uv) {
  if (c.IsA() == mt_TrimmedCurve) {
    const MbTrimmedCurve& trimmed = static_cast<const MbTrimmedCurve&>(c);
    const MbCurve2D& basis = trimmed.GetBasisCurve();
    const double t1 = trimmed.GetTrim1(), t2 = trimmed.GetTrim2();
    // The trimmed curve's own parameter counts from its first trim. With trims 2 and 5, t = -1 is
    // the basis parameter 1; with trims 5 and 2 the sense is reversed and t = -1 is 6.
    const double w = t2 > t1 ? t1 + t : t1 - t;
    basis._PointOn(w, uv);
    return basis.IsClosed() || (w >= basis.GetTMin() && w <= basis.GetTMax());
  }
  c._PointOn(t, uv);
  return false;
}

bool IsSegment(const MbCurve2D& c) { return c.IsA() == mt_LineSegment; }
bool IsReparam(const MbCurve2D& c) { return c.IsA() == mt_ReparamCurve; }

// c onto [a, b]: mapped when reparametrised, else wrapped in a new reparametrised curve.
void TakeRange(MbCurve2D*& c, double a, double b) {
  // The pointer is passed by reference because wrapping replaces the curve: the caller must go on
  // with the wrapper, not with the curve it passed.
  if (IsReparam(*c))
    static_cast<MbReparamCurve*>(c)->Init(a, b);
  else
    c = new MbReparamCurve(*c, a, b);
}

MbCartPoint Point2D(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

using detail::HoldSynchronized;

const MbSurfaceIntersectionCurve* Intersection(const GeometricItem& g) {
  return dynamic_cast<const MbSurfaceIntersectionCurve*>(&g);
}

} // namespace

// ---- construction --------------------------------------------------------------------------

MbSurfaceIntersectionCurve::MbSurfaceIntersectionCurve(const MbSurface& s1, const MbCurve2D& c1,
                                                       const MbSurface& s2, const MbCurve2D& c2, int type,
                                                       bool keepOne, bool keepTwo)
    : MbCurve3D(), curveOne(s1, c1, keepOne), curveTwo(s2, c2, keepTwo), buildType(type), spaceCurve(nullptr),
      spaceUVOne(nullptr), spaceUVTwo(nullptr), cacheT(kNoParam), cacheUVOne(), cacheUVTwo(),
      cacheFound(false), metricLength(kNoLength), system(6) {
  // The halves may arrive with different parameter ranges, and every evaluation passes one t to
  // both; Normalize makes the ranges agree and ends in Refresh.
  Normalize();
}

MbSurfaceIntersectionCurve::MbSurfaceIntersectionCurve(const MbSurface& s1, const MbCartPoint& p1,
                                                       const MbCartPoint& p2, const MbSurface& s2,
                                                       const MbCartPoint& q1, const MbCartPoint& q2)
    : MbCurve3D(), curveOne(s1, p1, p2, mt_LineSegment), curveTwo(s2, q1, q2, mt_LineSegment), buildType(0),
      spaceCurve(nullptr), spaceUVOne(nullptr), spaceUVTwo(nullptr), cacheT(kNoParam), cacheUVOne(),
      cacheUVTwo(), cacheFound(false), metricLength(kNoLength), system(6) {
  // Only Refresh runs here: the ranges of the two segments stay as built, while the constructors
  // that take a 2D curve match them by Normalize.
  Refresh();
}

MbSurfaceIntersectionCurve::MbSurfaceIntersectionCurve(const MbSurface& s1, const MbCurve2D& c1,
                                                       const MbSurface& s2, const MbCartPoint& q1,
                                                       const MbCartPoint& q2, int type)
    : MbCurve3D(), curveOne(s1, c1, false), curveTwo(s2, q1, q2, MbeObjType(c1.IsA())), buildType(type),
      spaceCurve(nullptr), spaceUVOne(nullptr), spaceUVTwo(nullptr), cacheT(kNoParam), cacheUVOne(),
      cacheUVTwo(), cacheFound(false), metricLength(kNoLength), system(6) {
  Normalize();
}

MbSurfaceIntersectionCurve::MbSurfaceIntersectionCurve(const MbSurface& s1, const MbCartPoint& p1,
                                                       const MbCartPoint& p2, const MbSurface& s2,
                                                       const MbCurve2D& c2, int type)
    : MbCurve3D(), curveOne(s1, p1, p2, MbeObjType(c2.IsA())), curveTwo(s2, c2, false), buildType(type),
      spaceCurve(nullptr), spaceUVOne(nullptr), spaceUVTwo(nullptr), cacheT(kNoParam), cacheUVOne(),
      cacheUVTwo(), cacheFound(false), metricLength(kNoLength), system(6) {
  Normalize();
}

// The held space curve and its images are not taken over: the pointers start null, so the
// destructors of the two objects never release the same reference, and the cache starts empty.
MbSurfaceIntersectionCurve::MbSurfaceIntersectionCurve(const MbSurfaceIntersectionCurve& other)
    : MbCurve3D(other), curveOne(other.curveOne), curveTwo(other.curveTwo), buildType(other.buildType),
      spaceCurve(nullptr), spaceUVOne(nullptr), spaceUVTwo(nullptr), cacheT(kNoParam), cacheUVOne(),
      cacheUVTwo(), cacheFound(false), metricLength(kNoLength), system(6) {
  Refresh();
}

MbSurfaceIntersectionCurve::MbSurfaceIntersectionCurve(TapeInit tag)
    : MbCurve3D(tag), curveOne(tag), curveTwo(tag), buildType(0), spaceCurve(nullptr), spaceUVOne(nullptr),
      spaceUVTwo(nullptr), cacheT(kNoParam), cacheUVOne(), cacheUVTwo(), cacheFound(false),
      metricLength(kNoLength), system(6) {}

// The halves get null in place of a 2D curve, so neither Normalize nor Refresh runs here;
// Normalize would read the ranges of curves that are not there yet.
MbSurfaceIntersectionCurve::MbSurfaceIntersectionCurve(MbSurface& s1, MbSurface& s2)
    : MbCurve3D(), curveOne(nullptr, s1), curveTwo(nullptr, s2), buildType(0), spaceCurve(nullptr),
      spaceUVOne(nullptr), spaceUVTwo(nullptr), cacheT(kNoParam), cacheUVOne(), cacheUVTwo(),
      cacheFound(false), metricLength(kNoLength), system(6) {}

MbSurfaceIntersectionCurve::~MbSurfaceIntersectionCurve() { ReleaseSpaceCurve(); }

// ---- GeometricItem -------------------------------------------------------------------------

int MbSurfaceIntersectionCurve::IsA() const { return gt_SurfaceIntersectionCurve; }

MbCurve3D* MbSurfaceIntersectionCurve::Duplicate() const { return new MbSurfaceIntersectionCurve(*this); }

// The halves are compared one with one and two with two; a curve whose halves stand in the other
// order is not matched crosswise.
bool MbSurfaceIntersectionCurve::IsSame(const GeometricItem& other) const {
  const MbSurfaceIntersectionCurve* o = Intersection(other);
  return o != nullptr && curveOne.IsSame(o->curveOne) && curveTwo.IsSame(o->curveTwo);
}

bool MbSurfaceIntersectionCurve::IsEqual(const GeometricItem& other) const {
  const MbSurfaceIntersectionCurve* o = Intersection(other);
  return o != nullptr && curveOne.IsEqual(o->curveOne) && curveTwo.IsEqual(o->curveTwo);
}

// Works only between curves that already compare equal, which also means that the cast to a
// reference cannot throw. The space curve is duplicated and counted for this object; the images in
// the parameter planes are not carried over and stay null.
bool MbSurfaceIntersectionCurve::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbSurfaceIntersectionCurve& o = dynamic_cast<const MbSurfaceIntersectionCurve&>(other);
  curveOne.SetCurveEqual(o.curveOne);
  curveTwo.SetCurveEqual(o.curveTwo);
  ReleaseSpaceCurve();
  if (o.spaceCurve != nullptr) {
    spaceCurve = o.spaceCurve->Duplicate();
    ++spaceCurve->useCount;
  }
  Refresh();
  return true;
}

void MbSurfaceIntersectionCurve::Transform(const MbMatrix3D& m) {
  // The source of a projected half is fetched before anything moves, so that the space curve
  // passes through the same matrix as the halves, exactly once. Move and Rotate keep the same
  // order.
  SpaceCurveFromProjection();
  if (spaceCurve != nullptr) spaceCurve->Transform(m);
  curveOne.Transform(m);
  curveTwo.Transform(m);
  Refresh();
}

void MbSurfaceIntersectionCurve::Move(const MbVector3D& v) {
  SpaceCurveFromProjection();
  if (spaceCurve != nullptr) spaceCurve->Move(v);
  curveOne.Move(v);
  curveTwo.Move(v);
  Refresh();
}

void MbSurfaceIntersectionCurve::Rotate(const MbAxis3D& axis, double angle) {
  SpaceCurveFromProjection();
  if (spaceCurve != nullptr) spaceCurve->Rotate(axis, angle);
  curveOne.Rotate(axis, angle);
  curveTwo.Rotate(axis, angle);
  Refresh();
}

// Empties the cached parameter points and the stored length. It does not touch the held space
// curve: an edit that makes that curve outdated has to call ReleaseSpaceCurve as well.
void MbSurfaceIntersectionCurve::Refresh() {
  curveOne.Refresh();
  curveTwo.Refresh();
  cacheT = kNoParam;
  metricLength = kNoLength;
}

// ---- MbCurve3D -----------------------------------------------------------------------------

MbCurve3D* MbSurfaceIntersectionCurve::CurveDuplicate() const {
  // Both surfaces are duplicated, each for itself, so two halves that lie on one surface object
  // come out on two. The 2D curves are passed on with both keep flags false.
  MbSurface* s1 = static_cast<MbSurface*>(GetOneSurfacePnt()->Duplicate());
  MbSurface* s2 = static_cast<MbSurface*>(GetTwoSurfacePnt()->Duplicate());
  MbCurve3D* copy = new MbSurfaceIntersectionCurve(*s1, curveOne.GetCurve(), *s2, curveTwo.GetCurve(),
                                                   buildType, false, false);
  // A duplicate that answers another surface as its base is not held by the copy.
  if (s1->GetUseCount() == 0) delete s1;
  if (s2->GetUseCount() == 0) delete s2;
  return copy;
}

bool MbSurfaceIntersectionCurve::Scale(double sx, double sy, double sz, double& factor) {
  SpaceCurveFromProjection();
  if (spaceCurve != nullptr) {
    // The range is noted before scaling, which may change a curve's parametrisation;
    // HoldSynchronized then gets the old bounds, so that the space curve keeps running with the
    // parameter of the halves.
    const double t1 = spaceCurve->GetTMin(), t2 = spaceCurve->GetTMax();
    spaceCurve->Scale(sx, sy, sz, factor);
    HoldSynchronized(t1, t2, spaceCurve);
  }
  Refresh();
  return false;
}

// The inner one of the two ends is taken, here and in GetTMin, so that a t within the range lies
// in both halves even when their ranges differ by a rounding error.
double MbSurfaceIntersectionCurve::GetTMax() const {
  return std::min(curveOne.GetTMax(), curveTwo.GetTMax());
}

double MbSurfaceIntersectionCurve::GetTMin() const {
  return std::max(curveOne.GetTMin(), curveTwo.GetTMin());
}

bool MbSurfaceIntersectionCurve::IsClosed() const { return curveOne.IsClosed() || curveTwo.IsClosed(); }

// The caller's t comes back wrapped or clamped by CheckParam. Build type 1 takes the refined
// point, any other type the plain mean of the halves; FirstDer divides the work in the same way.
void MbSurfaceIntersectionCurve::PointOn(double& t, MbCartPoint3D& p) const {
  CheckParam(t);
  if (buildType == 1)
    CalculatePointOn(t, p);
  else
    GetPointOn(t, p);
}

void MbSurfaceIntersectionCurve::FirstDer(double& t, MbVector3D& d) const {
  CheckParam(t);
  if (buildType == 1)
    CalculateFirstDer(t, d);
  else
    GetFirstDer(t, d);
}

void MbSurfaceIntersectionCurve::SecondDer(double& t, MbVector3D& d) const {
  CheckParam(t);
  // Each half corrects the parameter it is given, so each gets its own copy and cannot disturb the
  // other's or the caller's.
  double t1 = t, t2 = t;
  MbVector3D d1, d2;
  curveOne.SecondDer(t1, d1);
  curveTwo.SecondDer(t2, d2);
  d = (d1 + d2) * 0.5;
}

void MbSurfaceIntersectionCurve::ThirdDer(double& t, MbVector3D& d) const {
  CheckParam(t);
  double t1 = t, t2 = t;
  MbVector3D d1, d2;
  curveOne.ThirdDer(t1, d1);
  curveTwo.ThirdDer(t2, d2);
  d = (d1 + d2) * 0.5;
}

void MbSurfaceIntersectionCurve::Tangent(double& t, MbVector3D& v) const {
  MbVector3D n1, n2;
  TangentFrame(t, v, n1, n2);
}

// An open curve is continued past its ends by CalculatePointOn, while a closed one wraps t into
// its range through PointOn. The local copy is needed because PointOn changes its argument.
void MbSurfaceIntersectionCurve::_PointOn(double t, MbCartPoint3D& p) const {
  if (!IsClosed() && (t < GetTMin() || t > GetTMax())) {
    CalculatePointOn(t, p);
    return;
  }
  double c = t;
  PointOn(c, p);
}

void MbSurfaceIntersectionCurve::_FirstDer(double t, MbVector3D& d) const {
  if (!IsClosed() && (t < GetTMin() - Math3D::paramEpsilon || t > GetTMax() + Math3D::paramEpsilon)) {
    CalculateFirstDer(t, d);
    return;
  }
  double c = t;
  FirstDer(c, d);
}

void MbSurfaceIntersectionCurve::_SecondDer(double t, MbVector3D& d) const {
  MbVector3D d1, d2;
  curveOne._SecondDer(t, d1);
  curveTwo._SecondDer(t, d2);
  d = (d1 + d2) * 0.5;
}

void MbSurfaceIntersectionCurve::_ThirdDer(double t, MbVector3D& d) const {
  MbVector3D d1, d2;
  curveOne._ThirdDer(t, d1);
  curveTwo._ThirdDer(t, d2);
  d = (d1 + d2) * 0.5;
}

void MbSurfaceIntersectionCurve::Inverse() {
  // Halves that hold one 2D curve object (build type -1) reverse it once.
  const bool shared = &curveOne.GetCurve() == &curveTwo.GetCurve();
  curveOne.Inverse();
  if (shared)
    curveTwo.Refresh();
  else
    curveTwo.Inverse();
  if (spaceCurve != nullptr) spaceCurve->Inverse();
  if (spaceUVOne != nullptr) spaceUVOne->Inverse();
  // Both image pointers may name one object; reversing it twice would restore the old direction.
  if (spaceUVTwo != nullptr && spaceUVTwo != spaceUVOne) spaceUVTwo->Inverse();
  Refresh();
}

MbCurve3D* MbSurfaceIntersectionCurve::Trimmed(double t1, double t2, int sense) const {
  MbCurve2D* p = CreateCurveSegment(curveOne.GetCurve(), t1, t2, sense);
  MbCurve2D* q = CreateCurveSegment(curveTwo.GetCurve(), t1, t2, sense);
  // Both halves are needed, so if only one segment could be made it is deleted and the base class
  // trims instead. The two flags pass the new 2D curves over to the result.
  if (p != nullptr && q != nullptr)
    return new MbSurfaceIntersectionCurve(curveOne.GetSurface(), *p, curveTwo.GetSurface(), *q, buildType,
                                          true, true);
  delete p;
  delete q;
  return MbCurve3D::Trimmed(t1, t2, sense);
}

MbSurfaceIntersectionCurve* MbSurfaceIntersectionCurve::Trimmed(const MbCartPoint3D& p1,
                                                                const MbCartPoint3D& p2, bool sense) const {
  // An exact curve's space curve without images runs over the curve's own range and locates the
  // points faster than the curve itself.
  const double tmin = GetTMin(), tmax = GetTMax();
  const MbCurve3D* locator = this;
  if (buildType != 1 && CreateSpaceCrv() && spaceUVOne == nullptr && spaceUVTwo == nullptr &&
      std::fabs(spaceCurve->GetTMin() - tmin) <= Math3D::paramRegion &&
      std::fabs(spaceCurve->GetTMax() - tmax) <= Math3D::paramRegion)
    locator = spaceCurve;
  double ta = tmin, tb = tmax;
  // A point that cannot be projected stands for the end it should be near: with sense false p1
  // falls back to the upper end and p2 to the lower one.
  if (!locator->NearPointProjection(p1, ta, false)) ta = sense ? tmin : tmax;
  if (!locator->NearPointProjection(p2, tb, false)) tb = sense ? tmax : tmin;
  // The region always runs with the curve. With sense false, p1 found at 5 and p2 at 2, it is (2,
  // 5), and the final Inverse makes the piece run from p1 to p2.
  MbCartPoint region = sense ? MbCartPoint(ta, tb) : MbCartPoint(tb, ta);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(tmin, tmax, IsClosed(), region, whole, seam)) return nullptr;
  MbSurfaceIntersectionCurve* piece = nullptr;
  // A whole closed curve that starts elsewhere than at tmin still has to be cut and joined again,
  // since its start point moves; only an unmoved one is simply copied.
  if (whole && std::fabs(region.x - tmin) < Math3D::paramEpsilon) {
    piece = new MbSurfaceIntersectionCurve(*this);
  } else {
    const double r1 = region.x, r2 = region.y;
    const bool poly = buildType == 1;
    MbCartPoint a1, a2, b1, b2; // the ends on the first surface, and on the second
    PointOn(r1, a1, b1);
    PointOn(r2, a2, b2);
    if (!poly) {
      curveOne.GetCurve()._PointOn(r1, a1);
      curveOne.GetCurve()._PointOn(r2, a2);
      curveTwo.GetCurve()._PointOn(r1, b1);
      curveTwo.GetCurve()._PointOn(r2, b2);
    }
    MbCurve2D* c1 = TrimUVCurve(seam, curveOne.GetCurve(), r1, r2, poly, a1, a2);
    MbCurve2D* c2 = TrimUVCurve(seam, curveTwo.GetCurve(), r1, r2, poly, b1, b2);
    // When one half cannot be trimmed both are replaced by simple curves through the two end
    // points, so that the halves stay of one kind. Build type 1 gets polylines because vertex
    // handling works only on those.
    if (c1 == nullptr || c2 == nullptr) {
      delete c1;
      delete c2;
      if (poly) {
        SArray<MbCartPoint> one, two;
        one.Add(a1);
        one.Add(a2);
        two.Add(b1);
        two.Add(b2);
        c1 = new MbPolyline(one, false);
        c2 = new MbPolyline(two, false);
      } else {
        PointOn(r1, a1, b1);
        PointOn(r2, a2, b2);
        c1 = new MbLineSegment(a1, a2);
        c2 = new MbLineSegment(b1, b2);
      }
    }
    piece = new MbSurfaceIntersectionCurve(curveOne.GetSurface(), *c1, curveTwo.GetSurface(), *c2, buildType,
                                           true, true);
  }
  if (!sense) piece->Inverse();
  return piece;
}

// Cuts c from r1 to r2, over its end when seam is set. The end points are taken by value, since
// the seam branch shifts them by the period, and are used only for build type 1.
MbCurve2D* MbSurfaceIntersectionCurve::TrimUVCurve(bool seam, const MbCurve2D& c, double r1, double r2,
                                                   bool poly, MbCartPoint e1, MbCartPoint e2) {
  // A 2D curve closed in its own plane needs no period shift, so it is asked for a single piece.
  if (seam && c.IsClosed()) seam = false;
  bool nurbs = poly;
  // The innermost basis decides how two pieces are joined: kinds defined by points become NURBS,
  // which can be appended to one another, other kinds become segments of a contour, and kind 11 is
  // trimmed as a single piece.
  if (!poly && seam) {
    const MbCurve2D* basis = &c;
    for (int depth = 0; depth < kMaxBasisDepth; ++depth) {
      const MbCurve2D* next = &basis->GetBasisCurve();
      if (next == basis) break;
      basis = next;
    }
    const int kind = basis->IsA();
    if (kind == 11)
      seam = false;
    else
      nurbs = kind == 5 || kind == mt_Polyline || kind == 13 || kind == mt_Hermit || kind == mt_Nurbs ||
              kind == mt_CubicSpline;
  }
  auto piece = [&](double from, double to) -> MbCurve2D* {
    if (!nurbs) return c.Trimmed(from, to, 1);
    // The negated comparison turns away empty and reversed spans and also a NaN, so no NURBS is
    // built for them.
    if (!(to - from > Math3D::paramEpsilon)) return nullptr;
    MbNurbs* n = new MbNurbs();
    if (c.Nurbs(*n, from, to, 1, false)) return n;
    delete n;
    return nullptr;
  };
  MbCurve2D* head = nullptr;
  MbCurve2D* tail = nullptr;
  // On a range of 0 to 10 with r1 = 8 and r2 = 3 the head is 8 to 10 and the tail 0 to 3. The step
  // from the curve's start point to its end point is the period in the parameter plane: the tail
  // is moved by it so that it begins where the head ends. If there is no head, the tail stays in
  // place and the first end point moves back instead.
  if (seam) {
    head = piece(r1, c.GetTMax());
    tail = piece(c.GetTMin(), r2);
    MbCartPoint p0, p1;
    c._PointOn(c.GetTMin(), p0);
    c._PointOn(c.GetTMax(), p1);
    const MbVector period(p1.x - p0.x, p1.y - p0.y);
    if (head == nullptr) {
      e1.Init(e1.x - period.x, e1.y - period.y);
    } else {
      e2.Init(e2.x + period.x, e2.y + period.y);
      if (tail != nullptr) tail->Move(period);
    }
  } else {
    head = piece(r1, r2);
  }
  MbCurve2D* result = head != nullptr ? head : tail;
  if (head != nullptr && tail != nullptr) {
    if (nurbs) {
      // The tail's data goes into the head, so the tail itself is deleted; the casts hold because
      // piece makes only MbNurbs when nurbs is set.
      static_cast<MbNurbs*>(head)->AddCurve(*static_cast<MbNurbs*>(tail), true);
      delete tail;
    } else {
      MbContour* joined = new MbContour();
      // A part that is itself a contour gives its segments and is deleted, so that contours do not
      // nest; any other part becomes a segment as it is and must not be deleted here.
      for (MbCurve2D* part : {head, tail}) {
        if (part->IsA() == mt_Contour) {
          joined->SegmentsAdd(*static_cast<MbContour*>(part));
          delete part;
        } else {
          joined->AddSegment(part);
        }
      }
      joined->CalculateParamLength();
      result = joined;
    }
  }
  // The ends of a build type 1 piece usually fall between vertices, where the 2D curve only
  // approximates the intersection; the refined points replace them. On a closed result the last
  // point is not an end and keeps its place.
  if (poly && result != nullptr && result->IsA() == mt_Nurbs) {
    MbNurbs* n = static_cast<MbNurbs*>(result);
    const int last = n->GetPointsCount() - 1;
    if (last >= 0) {
      n->ChangePoint(0, e1);
      if (!n->IsClosed()) n->ChangePoint(last, e2);
    }
    // An order 2 NURBS is a chain of segments and goes back to a polyline, because PolylineVertex
    // and InsertPoints recognise vertices only on that kind.
    if (n->order == 2) {
      SArray<MbCartPoint> points;
      for (int i = 0; i <= last; ++i) {
        MbCartPoint q;
        n->GetPoint(i, q);
        points.Add(q);
      }
      result = new MbPolyline(points, n->IsClosed());
      delete n;
    }
  }
  return result;
}

double MbSurfaceIntersectionCurve::Step(double t, double sag) const {
  double step;
  // A planar surface does not bend its 2D curve, so the half on it alone sets the step. Between
  // two curved surfaces the steps are averaged, unless both halves are the same curve on the same
  // surface.
  if (curveOne.GetSurface().IsPlanar()) {
    step = curveOne.Step(t, sag);
  } else if (curveTwo.GetSurface().IsPlanar()) {
    step = curveTwo.Step(t, sag);
  } else {
    step = curveOne.Step(t, sag);
    const bool same =
        &curveOne.GetSurface() == &curveTwo.GetSurface() && curveOne.GetCurve().IsSame(curveTwo.GetCurve());
    if (!same) step = 0.5 * (step + curveTwo.Step(t, sag));
  }
  // A polyline's parameter grows by one per segment, and q is the mean segment length measured in
  // sags. The shorter the segments, the larger the cap: an open curve with range 20 and q = 30 has
  // n = 16 and a cap of 2, with q = 8 it has n = 4 and the cap reaches its limit of 5.
  if (buildType == 1 &&
      (curveOne.GetCurve().IsA() == mt_Polyline || curveTwo.GetCurve().IsA() == mt_Polyline)) {
    const double range = GetTMax() - GetTMin();
    const double q = GetLengthEvaluation() / range / sag;
    double n = IsClosed() ? 64.0 : 16.0;
    if (q > 10.0 && q <= 20.0)
      n /= 2.0;
    else if (q <= 10.0)
      n /= 4.0;
    const double cap = std::min(5.0, std::floor(range / n) + 1.0);
    if (cap < step) step = cap;
  }
  return step;
}

double MbSurfaceIntersectionCurve::DeviationStep(double t, double angle) const {
  double step;
  if (curveOne.GetSurface().IsPlanar()) {
    step = curveOne.DeviationStep(t, angle);
  } else if (curveTwo.GetSurface().IsPlanar()) {
    step = curveTwo.DeviationStep(t, angle);
  } else {
    step = curveOne.DeviationStep(t, angle);
    // The smaller step is taken, not the mean as in Step, so the angle is kept on both surfaces.
    if (&curveOne.GetSurface() != &curveTwo.GetSurface())
      step = std::min(step, curveTwo.DeviationStep(t, angle));
  }
  // A step on build type 1 should not jump over a vertex, where the direction may change. Near or
  // past the end, and for a t that is not finite, the fixed paramDeltaMax is used.
  if (buildType == 1 && step > Math3D::paramDeltaMax) {
    const double tmin = GetTMin(), tmax = GetTMax();
    if (!std::isfinite(t) || t < tmin || t >= tmax - Math3D::paramDeltaMax) {
      step = Math3D::paramDeltaMax;
    } else {
      // From t = 2.3 the next vertex is 3, so a step of 1.4 is cut to 0.7. At a vertex the
      // remaining distance is 0, and paramDeltaMin keeps a walk along the curve moving.
      const double next = std::max(0.0, std::floor(t - kVertexShift)) + 1.0;
      step = std::max(std::min(step, next - t), Math3D::paramDeltaMin);
    }
  }
  return step;
}

bool MbSurfaceIntersectionCurve::GetBreakInfo(MbBreakInfo&) const { return false; }

void MbSurfaceIntersectionCurve::CalculateGabarit(MbCube& cube) {
  // One half is enough for the box; the one on a planar second surface is preferred, otherwise the
  // first is used.
  if (curveTwo.GetSurface().IsPlanar())
    curveTwo.CalculateGabarit(cube);
  else
    curveOne.CalculateGabarit(cube);
}

void MbSurfaceIntersectionCurve::ChangeCarrier(GeometricItem& oldCarrier, GeometricItem& repl) {
  curveOne.ChangeCarrier(oldCarrier, repl);
  curveTwo.ChangeCarrier(oldCarrier, repl);
  ReleaseSpaceCurve();
  Refresh();
}

// ---- the operation the surface curve adds --------------------------------------------------

bool MbSurfaceIntersectionCurve::ChangeCarrierBorne(MbSurface& oldSurface, MbSurface& repl, MbMatrix& m) {
  // Compared before the first half is changed, since that change may exchange its 2D curve and
  // hide that both halves held one object.
  const bool shared = &curveOne.GetCurve() == &curveTwo.GetCurve();
  const bool one = curveOne.ChangeCarrierBorne(oldSurface, repl, m);
  bool two = false;
  if (shared && one) {
    // The 2D curve is transformed already: the second half only follows the surface.
    if (&curveTwo.GetSurface() == &oldSurface.GetSurface()) {
      curveTwo.ChangeSurface(repl);
      two = true;
    } else {
      // The second half keeps its surface, but the 2D curve it holds has been transformed, so
      // whether it is closed must be tested again.
      curveTwo.CheckClosed();
    }
  } else {
    two = curveTwo.ChangeCarrierBorne(oldSurface, repl, m);
  }
  if (!one && !two) return false;
  ReleaseSpaceCurve();
  Refresh();
  return true;
}

// ---- evaluation ----------------------------------------------------------------------------

void MbSurfaceIntersectionCurve::CheckParam(double& t) const {
  // With a range of 0 to 10 on a closed curve, t = -23 moves up by 3 periods to 7 and t = 25 moves
  // down by 2 to 5. Whatever rounding leaves just outside, infinite values and open curves go on
  // to the clamp, where the negated test also sends a NaN to tmin.
  const double tmin = GetTMin(), tmax = GetTMax();
  const double period = tmax - tmin;
  if (IsClosed() && std::isfinite(t) && period > 0.0 && std::isfinite(period)) {
    // Whole periods at once: a loop adding one period at a time never ends on a huge t.
    if (t < tmin) t += std::ceil((tmin - t) / period) * period;
    if (t > tmax) t -= std::ceil((t - tmax) / period) * period;
    if (t >= tmin && t <= tmax) return;
  }
  if (!(t >= tmin)) t = tmin;
  if (t > tmax) t = tmax;
}

void MbSurfaceIntersectionCurve::CalculateCurve(double t) const {
  // Fills the cache for t; callers read the parameter points from there. Newton runs only where
  // the 2D curves are a guess: between the vertices of build type 1, and outside the range when a
  // half cannot be continued exactly.
  if (std::fabs(t - cacheT) < kCacheEps) return;
  const double tmin = GetTMin(), tmax = GetTMax();
  MbCartPoint uv1, uv2;
  if (t < tmin - Math3D::paramEpsilon || t > tmax + Math3D::paramEpsilon) {
    // Both calls stand before the test so that uv1 and uv2 are filled in either case; within the
    // condition, a first half that is not exact would leave the second one unset.
    const bool exact1 = ExtendedPoint(curveOne.GetCurve(), t, uv1);
    const bool exact2 = ExtendedPoint(curveTwo.GetCurve(), t, uv2);
    if (exact1 && exact2) {
      SetCache(t, uv1, uv2, true);
      return;
    }
    if (buildType == 1) {
      // The base extension evaluates the nearer end, which lies inside: one level of re-entry.
      MbCartPoint3D p;
      MbCurve3D::_PointOn(t, p);
      MbCartPoint e1, e2;
      // This call overwrites the cache with the end point, which does no harm because Refine
      // stores the result for t last. The end's parameter points start the projection and also
      // stand in for it when it fails.
      PointOn(t < tmin ? tmin : tmax, e1, e2);
      double u = e1.x, v = e1.y;
      uv1 = GetOneSurfacePnt()->PointProjectionNewton(p, kProjectionIterations, u, v, true) == 1
                ? MbCartPoint(u, v)
                : e1;
      u = e2.x;
      v = e2.y;
      uv2 = GetTwoSurfacePnt()->PointProjectionNewton(p, kProjectionIterations, u, v, true) == 1
                ? MbCartPoint(u, v)
                : e2;
    }
  } else {
    curveOne.GetCurve()._PointOn(t, uv1);
    curveTwo.GetCurve()._PointOn(t, uv2);
    double vertex;
    // Polyline vertices are taken as points already common to both surfaces and are used as
    // stored; between them the chord leaves the intersection and must be refined.
    if (buildType != 1 || PolylineVertex(t, vertex)) {
      SetCache(t, uv1, uv2, true);
      return;
    }
  }
  Refine(t, uv1, uv2);
}

// Returns false when the Newton iteration did not settle; uv1 and uv2 then hold the best available
// guess, which callers can still evaluate.
bool MbSurfaceIntersectionCurve::PointOn(double t, MbCartPoint& uv1, MbCartPoint& uv2) const {
  CalculateCurve(t);
  uv1 = cacheUVOne;
  uv2 = cacheUVTwo;
  return cacheFound;
}

// Does not check t: callers pass one already corrected by CheckParam, or a vertex.
void MbSurfaceIntersectionCurve::GetPointOn(double& t, MbCartPoint3D& p) const {
  double t1 = t, t2 = t;
  MbCartPoint3D p1, p2;
  curveOne.PointOn(t1, p1);
  curveTwo.PointOn(t2, p2);
  p = Mid(p1, p2);
}

void MbSurfaceIntersectionCurve::CalculatePointOn(double t, MbCartPoint3D& p) const {
  double vertex;
  // At a vertex the stored points are averaged directly, without Newton. The range test comes
  // first because an open curve beyond its ends has to be extended, not snapped to a vertex.
  if ((IsClosed() || (t >= GetTMin() - Math3D::paramEpsilon && t <= GetTMax() + Math3D::paramEpsilon)) &&
      PolylineVertex(t, vertex)) {
    GetPointOn(vertex, p);
    return;
  }
  MbCartPoint uv1, uv2;
  PointOn(t, uv1, uv2);
  MbCartPoint3D p1, p2;
  GetOneSurfacePnt()->_PointOn(uv1.x, uv1.y, p1);
  GetTwoSurfacePnt()->_PointOn(uv2.x, uv2.y, p2);
  p = Mid(p1, p2);
}

void MbSurfaceIntersectionCurve::GetFirstDer(double& t, MbVector3D& v) const {
  double t1 = t, t2 = t;
  MbVector3D d1, d2;
  curveOne.FirstDer(t1, d1);
  curveTwo.FirstDer(t2, d2);
  v = (d1 + d2) * 0.5;
}

// First derivative on build type 1 and outside the range: the length comes from the halves, the
// direction from the surface normals where these are usable.
void MbSurfaceIntersectionCurve::CalculateFirstDer(double t, MbVector3D& v) const {
  MbVector3D d1, d2;
  curveOne._FirstDer(t, d1);
  curveTwo._FirstDer(t, d2);
  const double m1 = d1.Length(), m2 = d2.Length();
  if (m1 == 0.0 && m2 == 0.0) {
    v.Init(0.0, 0.0, 0.0);
    return;
  }
  // Each derivative is weighted with the length of the other, so the shorter one counts more:
  // parallel derivatives of lengths 2 and 6 give (12 + 12) / 8 = 3, not 4. The sum of lengths is
  // not zero here, since that case has returned above.
  v = (d1 * m2 + d2 * m1) * (1.0 / (m1 + m2));
  MbCartPoint uv1, uv2;
  if (!PointOn(t, uv1, uv2)) return;
  MbVector3D n1, n2;
  GetOneSurfacePnt()->_Normal(uv1.x, uv1.y, n1);
  GetTwoSurfacePnt()->_Normal(uv2.x, uv2.y, n2);
  if (n1.RoundColinear(n2)) return;
  // The tangent of an intersection is across both normals. Their cross product takes over the
  // direction, with the length of v and turned to its side; a failed refinement or parallel
  // normals leave the weighted mean as it is.
  MbVector3D w = Unit(n1 | n2) * v.Length();
  if (w * v < 0.0) w = -w;
  v = w;
}

bool MbSurfaceIntersectionCurve::TransversalReper(double& t, MbVector3D& tangent, MbVector3D& side1,
                                                  MbVector3D& side2) const {
  // TangentFrame fills the normals even when it returns false, so the side vectors, each lying in
  // the tangent plane of its surface across the tangent, exist in both cases.
  MbVector3D n1, n2;
  const bool fromNormals = TangentFrame(t, tangent, n1, n2);
  side1 = n1 | tangent;
  side2 = tangent | n2;
  return fromNormals;
}

bool MbSurfaceIntersectionCurve::Direction(double& t, MbVector3D& v) const {
  CheckParam(t);
  double t1 = t, t2 = t;
  MbCartPoint uv1, uv2;
  curveOne.GetCurve().PointOn(t1, uv1);
  curveTwo.GetCurve().PointOn(t2, uv2);
  MbVector3D n1, n2;
  GetOneSurfacePnt()->_Normal(uv1.x, uv1.y, n1);
  GetTwoSurfacePnt()->_Normal(uv2.x, uv2.y, n2);
  // Parallel normals give no direction, so the answer is zero and false. Otherwise the raw cross
  // product is returned: neither of unit length nor turned along the curve, unlike in Tangent.
  if (n1.RoundColinear(n2)) {
    v.Init(0.0, 0.0, 0.0);
    return false;
  }
  v = n1 | n2;
  return true;
}

// ---- the halves ----------------------------------------------------------------------------

bool MbSurfaceIntersectionCurve::IsCurveEqual(const GeometricItem& other) const {
  const MbSurfaceIntersectionCurve* o = Intersection(other);
  return o != nullptr && curveOne.IsCurveEqual(o->curveOne) && curveTwo.IsCurveEqual(o->curveTwo);
}

bool MbSurfaceIntersectionCurve::SetCurveEqual(const GeometricItem& other) {
  if (!IsCurveEqual(other)) return false;
  const MbSurfaceIntersectionCurve& o = dynamic_cast<const MbSurfaceIntersectionCurve&>(other);
  curveOne.SetCurveEqual(o.curveOne);
  curveTwo.SetCurveEqual(o.curveTwo);
  ReleaseSpaceCurve();
  Refresh();
  return true;
}

// May differ from the surface held by the half, since it goes through BlendBoundEdge. Refinement
// and the choice of a half compare and evaluate this surface; TangentFrame and the steps use the
// held one.
MbSurface* MbSurfaceIntersectionCurve::GetOneSurfacePnt() const {
  return detail::BlendBoundEdge(const_cast<MbSurface&>(curveOne.GetSurface()));
}

MbSurface* MbSurfaceIntersectionCurve::GetTwoSurfacePnt() const {
  return detail::BlendBoundEdge(const_cast<MbSurface&>(curveTwo.GetSurface()));
}

bool MbSurfaceIntersectionCurve::IsSmooth() const {
  return curveOne.GetSurface().IsA() == gt_BlendBound || curveTwo.GetSurface().IsA() == gt_BlendBound;
}

MbCurve2D* MbSurfaceIntersectionCurve::ChooseCurve(const MbCurve2D& c1, const MbCurve2D& c2,
                                                   const MbSurface& s, bool faceSense, bool edgeSense) const {
  const MbSurface* one = GetOneSurfacePnt();
  const MbSurface* two = GetTwoSurfacePnt();
  const MbSurface* base = &s.GetSurface();
  // Both halves lie on the asked surface, as along a seam, so the surface cannot tell them apart;
  // direction and relative position of the two 2D curves must. With c1 along u at v = 0, c2 at v =
  // 5, growing u and both senses true, f and side are true and c1 is chosen.
  if (one == two && base == one) {
    const double t0 = c1.GetTMin(), t1 = c1.GetTMax();
    const MbCartPoint p0 = Point2D(c1, t0), p1 = Point2D(c1, t1), q0 = Point2D(c2, t0);
    double t = t0;
    MbVector d;
    c1.FirstDer(t, d);
    const bool alongU = std::fabs(d.x) > std::fabs(d.y);
    const bool f = alongU ? p0.x < p1.x : p0.y < p1.y;
    const bool side = alongU ? p0.y < q0.y : p0.x > q0.x;
    return const_cast<MbCurve2D*>(detail::ChoosesFirstCurve(f, side, faceSense, edgeSense) ? &c1 : &c2);
  }
  // With two different surfaces the match alone decides, and the senses play no part; a surface
  // that carries neither half gives null.
  if (base == one) return const_cast<MbCurve2D*>(&c1);
  if (base == two) return const_cast<MbCurve2D*>(&c2);
  return nullptr;
}

MbCurve2D* MbSurfaceIntersectionCurve::ChooseCurve(const MbSurface& s, bool faceSense, bool edgeSense) const {
  return ChooseCurve(curveOne.GetCurve(), curveTwo.GetCurve(), s, faceSense, edgeSense);
}

MbCurve2D* MbSurfaceIntersectionCurve::ChooseCurvePlus(const MbSurface& s, bool faceSense,
                                                       bool edgeSense) const {
  // Must run before the image pointers are read, since it is what may create them. The result can
  // therefore be an image that belongs to this object and not the 2D curve of a half.
  CreateSpaceCrv();
  const MbCurve2D& c1 = spaceUVOne != nullptr ? *spaceUVOne : curveOne.GetCurve();
  const MbCurve2D& c2 = spaceUVTwo != nullptr ? *spaceUVTwo : curveTwo.GetCurve();
  return ChooseCurve(c1, c2, s, faceSense, edgeSense);
}

// Gives the shift in the parameter plane between two halves on the same surface, provided that
// both run along a constant u or both along a constant v and lie apart by more than paramRegion.
bool MbSurfaceIntersectionCurve::GetMoveVector(const MbSurface& s, bool faceSense, bool edgeSense,
                                               MbVector& v) const {
  const MbSurface* base = &s.GetSurface();
  if (GetOneSurfacePnt() != base || GetTwoSurfacePnt() != base) return false;
  const MbCurve2D& c1 = curveOne.GetCurve();
  const MbCurve2D& c2 = curveTwo.GetCurve();
  const double t0 = c1.GetTMin(), t1 = c1.GetTMax();
  const MbCartPoint a0 = Point2D(c1, t0), a1 = Point2D(c1, t1), b0 = Point2D(c2, t0), b1 = Point2D(c2, t1);
  const double r = Math3D::paramRegion;
  if (std::fabs(a0.y - a1.y) < r && std::fabs(b0.y - b1.y) < r && std::fabs(a0.y - b0.y) > r &&
      std::fabs(a1.y - b1.y) > r) {
    const bool first = detail::ChoosesFirstCurve(a0.x < a1.x, a0.y < b0.y, faceSense, edgeSense);
    // The mean gap over the two ends, as first minus second: with the first at v = 0 and the
    // second at v = 6, h is -6. The sign is chosen so that the vector leads from the curve not
    // chosen to the chosen one.
    const double h = 0.5 * ((a0.y - b0.y) + (a1.y - b1.y));
    v.Init(0.0, first ? h : -h);
    return true;
  }
  if (std::fabs(a0.x - a1.x) < r && std::fabs(b0.x - b1.x) < r && std::fabs(a0.x - b0.x) > r &&
      std::fabs(a1.x - b1.x) > r) {
    const bool first = detail::ChoosesFirstCurve(a0.y<a1.y, a0.x> b0.x, faceSense, edgeSense);
    const double h = 0.5 * ((a0.x - b0.x) + (a1.x - b1.x));
    v.Init(first ? h : -h, 0.0);
    return true;
  }
  return false;
}

bool MbSurfaceIntersectionCurve::NearDirection(double& t, MbSurface& f1, MbSurface& f2, MbVector3D& v,
                                               double d) const {
  // Where the surfaces touch along the curve, their normals there are parallel and show no
  // direction. The normals are therefore taken a distance d to either side of each 2D curve, and
  // the pair that crosses most strongly answers.
  MbVector3D normals[2][2];
  const MbSurfaceCurve* halves[2] = {&curveOne, &curveTwo};
  MbSurface* faces[2] = {&f1, &f2};
  for (int i = 0; i < 2; ++i) {
    const MbCurve2D& c = halves[i]->GetCurve();
    MbCartPoint uv;
    MbVector duv;
    c.PointOn(t, uv);
    c.FirstDer(t, duv);
    MbVector m(-duv.y, duv.x);
    if (m.Length() != 0.0) m.Normalize();
    for (int sign = 0; sign < 2; ++sign) {
      MbCartPoint p(uv.x + (sign == 0 ? d : -d) * m.x, uv.y + (sign == 0 ? d : -d) * m.y);
      // A shifted point classified as -1 is given up for the point on the curve, so that the
      // normal is not taken beyond the face.
      if (faces[i]->PointClassification(p) == -1) p = uv;
      halves[i]->GetSurface()._Normal(p.x, p.y, normals[i][sign]);
    }
  }
  v.Init(0.0, 0.0, 0.0);
  bool found = false;
  // Four pairs are compared by the length of their cross product; v stays zero and the answer is
  // false when all are parallel.
  for (const MbVector3D& n1 : normals[0])
    for (const MbVector3D& n2 : normals[1]) {
      if (n1.Colinear(n2)) continue;
      const MbVector3D c = n1 | n2;
      if (c.Length() > v.Length()) {
        v = c;
        found = true;
      }
    }
  return found;
}

bool MbSurfaceIntersectionCurve::ChangeCurve(MbCurve2D* old, MbCurve2D& repl) {
  bool changed = false;
  if (old == &curveOne.GetCurve())
    changed = curveOne.ChangeCurve(repl);
  else if (old == &curveTwo.GetCurve())
    changed = curveTwo.ChangeCurve(repl);
  if (changed) Refresh();
  return changed;
}

bool MbSurfaceIntersectionCurve::ChangeSurface(MbSurface& s, MbSurface& repl, bool faceSense,
                                               bool edgeSense) {
  const MbCurve2D* c = ChooseCurve(s, faceSense, edgeSense);
  if (c == nullptr) return false;
  // ChooseCurve returns the address of one of the two 2D curves, which tells the half; when both
  // hold one curve this is the first.
  MbSurfaceCurve& half = c == &curveOne.GetCurve() ? curveOne : curveTwo;
  if (!half.ChangeSurface(repl)) return false;
  ReleaseSpaceCurve();
  Refresh();
  return true;
}

bool MbSurfaceIntersectionCurve::ChangeSurfaces(MbSurface& s1, MbSurface& s2) {
  const bool one = curveOne.ChangeSurface(s1);
  const bool two = curveTwo.ChangeSurface(s2);
  if (!one && !two) return false;
  ReleaseSpaceCurve();
  Refresh();
  return true;
}

void MbSurfaceIntersectionCurve::ScalePlus(double su, double sv, const MbSurface& s, bool faceSense,
                                           bool edgeSense) {
  MbCurve2D* c = ChooseCurve(s, faceSense, edgeSense);
  if (c == nullptr) return;
  const double t1 = GetTMin(), t2 = GetTMax();
  const bool first = c == &curveOne.GetCurve();
  MbSurfaceCurve& half = first ? curveOne : curveTwo;
  const bool shared = &curveOne.GetCurve() == &curveTwo.GetCurve();
  // A 2D curve held by both halves is duplicated first, because scaling it in place would also
  // change the half on the other surface.
  MbCurve2D* work = shared ? c->Duplicate() : c;
  double k = 1.0;
  work->Scale(su, sv, k);
  // SynchronizeParam can replace the pointer by a wrapper that runs over the old range, so the
  // half is given its curve only afterwards. Where ChangeCurve exchanges nothing, the curve may
  // have been scaled in place and closedness is tested anew.
  SynchronizeParam(t1, t2, work);
  if (!half.ChangeCurve(*work)) half.CheckClosed();
  // A reference to the member, because HoldSynchronized may put another curve in its place.
  MbCurve2D*& image = first ? spaceUVOne : spaceUVTwo;
  if (image != nullptr) {
    const double a = image->GetTMin(), b = image->GetTMax();
    image->Scale(su, sv, k);
    HoldSynchronized(a, b, image);
  }
  Refresh();
}

// Gives both 2D curves one range with as few wrappers as possible. The common range can change in
// the process, so parameters taken before the call may no longer fit.
void MbSurfaceIntersectionCurve::Normalize() {
  MbCurve2D& c1 = curveOne.SetCurve();
  MbCurve2D& c2 = curveTwo.SetCurve();
  const double a1 = c1.GetTMin(), b1 = c1.GetTMax(), a2 = c2.GetTMin(), b2 = c2.GetTMax();
  const double eps = Math3D::paramRegion;
  if (std::fabs(a1 - a2) > eps || std::fabs(b1 - b2) > eps) {
    // An existing wrapper just takes the other curve's range. Otherwise a segment is wrapped by
    // preference, else the curve with the shorter range: for ranges 0 to 4 and 0 to 1 without
    // segments the second is wrapped to 0 to 4.
    if (IsReparam(c1)) {
      static_cast<MbReparamCurve&>(c1).Init(a2, b2);
    } else if (IsReparam(c2)) {
      static_cast<MbReparamCurve&>(c2).Init(a1, b1);
    } else if (IsSegment(c2) || (!IsSegment(c1) && b2 - a2 < b1 - a1)) {
      curveTwo.ChangeCurve(*new MbReparamCurve(c2, a1, b1));
    } else {
      curveOne.ChangeCurve(*new MbReparamCurve(c1, a2, b2));
    }
  } else if (IsReparam(c1) && IsReparam(c2) && &c1 != &c2) {
    // Two wrappers over equal ranges are one too many. If the bases agree, both wrappers go; if
    // not, one stays and takes the other basis's range. Bases on 0 to 4 and 0 to 7 without
    // segments leave the first wrapped to 0 to 7 and the second bare. A single wrapper held by
    // both halves is not touched.
    MbReparamCurve& r1 = static_cast<MbReparamCurve&>(c1);
    MbReparamCurve& r2 = static_cast<MbReparamCurve&>(c2);
    MbCurve2D& basis1 = const_cast<MbCurve2D&>(r1.GetBasisCurve());
    MbCurve2D& basis2 = const_cast<MbCurve2D&>(r2.GetBasisCurve());
    const double c1min = basis1.GetTMin(), d1 = basis1.GetTMax(), c2min = basis2.GetTMin(),
                 d2 = basis2.GetTMax();
    // Each basis outlives the exchange of the wrapper that holds it.
    basis1.AddRef();
    basis2.AddRef();
    if (std::fabs(c1min - c2min) < eps && std::fabs(d1 - d2) < eps) {
      curveOne.ChangeCurve(basis1);
      curveTwo.ChangeCurve(basis2);
    } else if (IsSegment(basis2) || (!IsSegment(basis1) && d2 - c2min < d1 - c1min)) {
      r2.Init(c1min, d1);
      curveOne.ChangeCurve(basis1);
    } else {
      r1.Init(c2min, d2);
      curveTwo.ChangeCurve(basis2);
    }
    basis1.Release();
    basis2.Release();
  }
  Refresh();
}

void MbSurfaceIntersectionCurve::MatchParamRanges(MbCurve2D*& p, MbCurve2D*& q, double eps) {
  const double a = p->GetTMin(), b = p->GetTMax(), c = q->GetTMin(), d = q->GetTMax();
  // Works on loose segments before a half holds them, with the preferences of Normalize: a segment
  // or a wrapper adapts first, else the shorter range does, and on equal lengths p.
  if (std::fabs(a - c) <= eps && std::fabs(b - d) <= eps) return;
  if (IsSegment(*q) || IsReparam(*q))
    TakeRange(q, a, b);
  else if (IsSegment(*p) || IsReparam(*p))
    TakeRange(p, c, d);
  else if (d - c < b - a)
    TakeRange(q, a, b);
  else
    TakeRange(p, c, d);
}

// Cuts the curve at t, keeps one part here and returns the other: on 0 to 10 with t = 3 and
// keepStart true, this curve keeps 0 to 3 and the new one gets 3 to 10.
MbSurfaceIntersectionCurve* MbSurfaceIntersectionCurve::BreakCurve(double t, bool keepStart) {
  const double tmin = GetTMin(), tmax = GetTMax();
  // The negated comparisons refuse a t too close to an end and a NaN as well.
  if (!(t - tmin >= Math3D::paramEpsilon) || !(tmax - t >= Math3D::paramEpsilon)) return nullptr;
  const double eps = GetTRegion();
  const double a = keepStart ? tmin : t, b = keepStart ? t : tmax;
  MbCurve2D* p = CreateCurveSegment(curveOne.GetCurve(), a, b, 1);
  MbCurve2D* q = CreateCurveSegment(curveTwo.GetCurve(), a, b, 1);
  // Nothing has been changed up to here, so a part that cannot be made, or is too short on both
  // surfaces, leaves the curve whole.
  if (p == nullptr || q == nullptr || (p->GetMetricLength() < eps && q->GetMetricLength() < eps)) {
    delete p;
    delete q;
    return nullptr;
  }
  MatchParamRanges(p, q, eps);
  MbCurve2D& old1 = const_cast<MbCurve2D&>(curveOne.GetCurve());
  MbCurve2D& old2 = const_cast<MbCurve2D&>(curveTwo.GetCurve());
  // ChangeCurve gives up the old 2D curves, but the second part is still to be cut from them; the
  // extra references keep them alive until the two Release calls below.
  old1.AddRef();
  old2.AddRef();
  curveOne.ChangeCurve(*p);
  curveTwo.ChangeCurve(*q);
  Refresh();
  const double c = keepStart ? t : tmin, d = keepStart ? tmax : t;
  MbCurve2D* p2 = CreateCurveSegment(old1, c, d, 1);
  MbCurve2D* q2 = CreateCurveSegment(old2, c, d, 1);
  MbSurfaceIntersectionCurve* other = nullptr;
  if (p2 != nullptr && q2 != nullptr && (p2->GetMetricLength() >= eps || q2->GetMetricLength() >= eps)) {
    MatchParamRanges(p2, q2, eps);
    other = new MbSurfaceIntersectionCurve(curveOne.GetSurface(), *p2, curveTwo.GetSurface(), *q2, buildType,
                                           true, true);
  } else {
    // Null is returned in this case too, although this curve has already been cut to its part.
    delete p2;
    delete q2;
  }
  old1.Release();
  old2.Release();
  ReleaseSpaceCurve();
  return other;
}

bool MbSurfaceIntersectionCurve::TruncateCurve(double t1, double t2) {
  if (t1 > t2) std::swap(t1, t2);
  const double eps = GetTEpsilon();
  const double tmin = GetTMin(), tmax = GetTMax();
  // Relative to the range when that is shorter than 1, so short curves can still be cut; the
  // negated form also refuses a NaN.
  if (!(t2 - t1 >= Math3D::paramEpsilon * std::min(tmax - tmin, 1.0))) return false;
  const bool atStart = std::fabs(t1 - tmin) < eps, atEnd = std::fabs(t2 - tmax) < eps;
  if (atStart && atEnd) return false;
  if (atStart) {
    // The cut is moved onto a node where the curve's kind allows it, and the reference carries the
    // new parameter back: on a polyline with range 0 to 5, t2 = 3.4 normally inserts vertex 4 and
    // becomes 4. The answer is not used, since other kinds can be cut at t itself.
    InsertPoints(t2);
  } else if (atEnd) {
    InsertPoints(t1);
    // A vertex inserted before the end moves the end on: the cut still ends there.
    t2 = GetTMax();
  }
  MbCurve2D* p = CreateCurveSegment(curveOne.GetCurve(), t1, t2, 1);
  MbCurve2D* q = CreateCurveSegment(curveTwo.GetCurve(), t1, t2, 1);
  if (p == nullptr || q == nullptr) {
    delete p;
    delete q;
    return false;
  }
  MatchParamRanges(p, q, GetTRegion());
  curveOne.ChangeCurve(*p);
  curveTwo.ChangeCurve(*q);
  Refresh();
  ReleaseSpaceCurve();
  return true;
}

bool MbSurfaceIntersectionCurve::InsertPoints(double& t) {
  // Only build type 1 has nodes that need refined points, so for other types there is nothing to
  // insert and the request counts as met.
  if (buildType != 1) return true;
  if (!std::isfinite(t)) return false;
  MbCurve2D& c1 = const_cast<MbCurve2D&>(curveOne.GetCurve());
  MbCurve2D& c2 = const_cast<MbCurve2D&>(curveTwo.GetCurve());
  MbCartPoint uv1, uv2;
  if (c1.IsA() == mt_Polyline && c2.IsA() == mt_Polyline) {
    MbPolyline& p1 = static_cast<MbPolyline&>(c1);
    MbPolyline& p2 = static_cast<MbPolyline&>(c2);
    // Index of the vertex that begins the segment with t; the segment ends at k + 1. It is kept as
    // a double until the bounds have been checked.
    const double k = std::max(0.0, std::floor(t - kVertexShift));
    const int count = p1.GetPointsCount();
    const double upper = p1.GetTMax();
    // Every index below is bounded by both counts.
    if (&p1 == &p2 || count < 2 || p2.GetPointsCount() != count || p2.GetTMax() != upper ||
        !(k + 1.0 <= upper))
      return false;
    const double region = GetTRegion();
    // Already a vertex within the parameter region: neither the points nor t are changed.
    if (std::fabs(t - k) <= region || std::fabs(t - (k + 1.0)) <= region) return true;
    if (!PointOn(t, uv1, uv2)) return false;
    const int kk = int(k);
    // Close means within kNodeNear in both coordinates on both surfaces. The remainder by count
    // turns the end index of a closed polyline back to its first vertex.
    auto near = [&](int j) {
      MbCartPoint a, b;
      p1.GetPoint(j % count, a);
      p2.GetPoint(j % count, b);
      return std::fabs(a.x - uv1.x) <= kNodeNear && std::fabs(a.y - uv1.y) <= kNodeNear &&
             std::fabs(b.x - uv2.x) <= kNodeNear && std::fabs(b.y - uv2.y) <= kNodeNear;
    };
    // A close vertex is moved to the refined point instead of adding a tiny segment: t = 2.004
    // moves vertex 2 and becomes 2. Closeness in the parameter counts for any vertex, closeness of
    // the coordinates only for inner ones, so the ends of the curve are not pulled along by it.
    if (std::fabs(t - k) <= kNodeNear || (k != 0.0 && k != upper && near(kk))) {
      p1.ChangePoint(kk % count, uv1);
      p2.ChangePoint(kk % count, uv2);
      t = k;
    } else if (std::fabs(t - (k + 1.0)) <= kNodeNear || (k + 1.0 != upper && near(kk + 1))) {
      p1.ChangePoint((kk + 1) % count, uv1);
      p2.ChangePoint((kk + 1) % count, uv2);
      t = k + 1.0;
    } else {
      // Both polylines must grow at the same index to keep their vertices paired. For t = 2.4 the
      // new vertex is number 3, and each later vertex moves up by one, so parameters beyond it
      // shift as well.
      p1.InsertPoint(kk + 1, uv1);
      p2.InsertPoint(kk + 1, uv2);
      t = k + 1.0;
    }
  } else if (c1.IsA() == mt_Hermit && c2.IsA() == mt_Hermit && &c1 != &c2) {
    // Both points are computed before either curve changes, because an insertion alters the curve
    // that PointOn evaluates. Here t keeps its value.
    if (!PointOn(t, uv1, uv2)) return false;
    static_cast<MbHermit&>(c1).InsertPoint(t, uv1);
    static_cast<MbHermit&>(c2).InsertPoint(t, uv2);
  } else if (c1.IsA() == mt_CubicSpline && c2.IsA() == mt_CubicSpline && &c1 != &c2) {
    if (!PointOn(t, uv1, uv2)) return false;
    static_cast<MbCubicSpline&>(c1).InsertPoint(t, uv1);
    static_cast<MbCubicSpline&>(c2).InsertPoint(t, uv2);
  } else {
    return false;
  }
  // The points have moved, so the space curve and its images no longer fit, and closedness is
  // tested before the cache is emptied.
  ReleaseSpaceCurve();
  curveOne.CheckClosed();
  curveTwo.CheckClosed();
  Refresh();
  return true;
}

void MbSurfaceIntersectionCurve::ReleaseSpaceCurve() {
  // Each pointer that is set gives up one reference, also when both images name the same object,
  // so whoever sets them must count each pointer. Setting them to null lets the method run again
  // without effect.
  if (spaceCurve != nullptr) spaceCurve->Release();
  if (spaceUVOne != nullptr) spaceUVOne->Release();
  if (spaceUVTwo != nullptr) spaceUVTwo->Release();
  spaceCurve = nullptr;
  spaceUVOne = nullptr;
  spaceUVTwo = nullptr;
}

// Takes the original space curve from the first half whose basis is a projected curve, unless a
// space curve is already held. Without such a half the pointer stays null, which callers have to
// test.
void MbSurfaceIntersectionCurve::SpaceCurveFromProjection() {
  if (spaceCurve != nullptr) return;
  for (const MbSurfaceCurve* half : {&curveOne, &curveTwo}) {
    const MbCurve2D& basis = half->GetCurve().GetBasisCurve();
    if (basis.IsA() != mt_ProjCurve) continue;
    MbCurve3D* space = static_cast<const MbProjCurve&>(basis).DuplicateSpaceCurve();
    if (space == nullptr) continue;
    // Brought to the range of this curve, so one parameter serves both; the call may replace the
    // pointer or set it to null, hence the second test.
    SynchronizeParam(GetTMin(), GetTMax(), space);
    if (space == nullptr) continue;
    spaceCurve = space;
    ++spaceCurve->useCount;
    return;
  }
}

// ---- the stream ----------------------------------------------------------------------------

void MbSurfaceIntersectionCurve::Read(reader& in, MbSurfaceIntersectionCurve* obj) {
  // The order is that of Write: base, first half, second half, build type as 32 bits. Cache, space
  // curve and images are not in the stream.
  MbCurve3D::Read(in, obj);
  in.readObject(&obj->curveOne);
  in.readObject(&obj->curveTwo);
  int32_t type = 0;
  in >> type;
  obj->buildType = type;
  // After a failed read the halves may be incomplete, so they are not refreshed.
  if ((in.ErrorWord() & ~tapeNoFailureMask) == 0) obj->Refresh();
}

void MbSurfaceIntersectionCurve::Write(writer& out, const MbSurfaceIntersectionCurve* obj) {
  MbCurve3D::Write(out, obj);
  out.writeObject(&obj->curveOne);
  out.writeObject(&obj->curveTwo);
  out << int32_t(obj->buildType);
}

// ---- private -------------------------------------------------------------------------------

int MbSurfaceIntersectionCurve::PlaneNewton(const MbCartPoint3D& m, const MbVector3D& a, const MbVector3D& b,
                                            MbCartPoint& uv1, MbCartPoint& uv2) const {
  // Finds the point common to both surfaces and the plane through m along a and b, with pa, pb and
  // the two parameter pairs as six unknowns. Returns 1 when solved, 0 when the budget is spent and
  // -1 when the iteration breaks down. In the last two cases uv1 and uv2 can hold an unusable
  // iterate, so the caller has to keep its start values.
  const MbSurface& s1 = *GetOneSurfacePnt();
  const MbSurface& s2 = *GetTwoSurfacePnt();
  const bool plane1 = s1.IsA() == gt_Plane, plane2 = s2.IsA() == gt_Plane;
  const double eps = Math3D::paramEpsilon;
  double pa = 0.0, pb = 0.0;
  int limit = kNewtonSteps;
  for (int i = 0;; ++i) {
    const MbCartPoint3D q = m + a * pa + b * pb;
    MbCartPoint3D p1, p2;
    MbVector3D u1, v1, u2, v2;
    s1._PointOn(uv1.x, uv1.y, p1);
    s1._DeriveU(uv1.x, uv1.y, u1);
    s1._DeriveV(uv1.x, uv1.y, v1);
    s2._PointOn(uv2.x, uv2.y, p2);
    s2._DeriveU(uv2.x, uv2.y, u2);
    s2._DeriveV(uv2.x, uv2.y, v2);
    const double e1 = (q - p1).Length(), e2 = (p1 - p2).Length(), e3 = (p2 - q).Length();

    // Columns: a, b, u1, v1, u2, v2. Each point's derivatives with its own sign; the two rows of
    // three say (other - reference) + J dx = 0.
    const MbVector3D cols[3][6] = {
        {a, b, MbVector3D(), MbVector3D(), MbVector3D(), MbVector3D()},   // Q
        {MbVector3D(), MbVector3D(), u1, v1, MbVector3D(), MbVector3D()}, // S1
        {MbVector3D(), MbVector3D(), MbVector3D(), MbVector3D(), u2, v2}, // S2
    };
    const MbCartPoint3D pts[3] = {q, p1, p2};
    // The reference is the point with the smallest sum of distances to the other two. With e1 = 1,
    // e2 = 4 and e3 = 5 the sums are 6 for q, 5 for p1 and 9 for p2, so p1 is taken; a tie goes to
    // p2 unless a single point is strictly best.
    int ref = 2;
    if (e1 + e3 < e1 + e2 && e1 + e3 < e3 + e2)
      ref = 0;
    else if (e1 + e2 < e1 + e3 && e1 + e2 < e3 + e2)
      ref = 1;
    double rhs[6];
    system.SetZero();
    int row = 0;
    for (int k = 0; k < 3; ++k) {
      if (k == ref) continue;
      const MbVector3D f = pts[k] - pts[ref];
      const double fc[3] = {f.x, f.y, f.z};
      for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < 6; ++j) {
          const MbVector3D& dk = cols[k][j];
          const MbVector3D& dr = cols[ref][j];
          const double ek[3] = {dk.x, dk.y, dk.z}, er[3] = {dr.x, dr.y, dr.z};
          // The derivative of the difference between the point and the reference by unknown j. All
          // 36 entries are written in each pass, so nothing is left over from the last
          // elimination.
          system(size_t(row + c), size_t(j)) = ek[c] - er[c];
        }
        rhs[row + c] = -fc[c];
      }
      row += 3;
    }
    if (GaussEquation(system, rhs, eps) == 0) {
      // The system is singular, for instance where the surfaces touch. The iterate still counts as
      // solved if the three points already meet. w is the mean of the longest derivative of each
      // point and turns the parameter epsilon into a length: for lengths 1, 10 and 4 it is 5.
      const double w = (std::max(a.Length(), b.Length()) + std::max(u1.Length(), v1.Length()) +
                        std::max(u2.Length(), v2.Length())) /
                       3.0;
      const double tol = w * eps;
      return e1 < tol && e2 < tol && e3 < tol ? 1 : -1;
    }
    double* d = rhs;
    // On a plane even a long step is exact, so the limit holds only for the other surfaces.
    if (!plane1 && (std::fabs(d[2]) > kDivergence || std::fabs(d[3]) > kDivergence)) return -1;
    if (!plane2 && (std::fabs(d[4]) > kDivergence || std::fabs(d[5]) > kDivergence)) return -1;
    bool small = true, nearly = true;
    for (int j = 0; j < 6; ++j) {
      // Written as negated comparisons so that a NaN counts as not converged.
      if (!(std::fabs(d[j]) < eps)) small = false;
      if (!(std::fabs(d[j]) < kDivergence * eps)) nearly = false;
    }
    if (small) {
      // On the first pass the tiny step is dropped, so a start that already solves the system
      // comes back unchanged to the last bit.
      if (i > 0) {
        uv1.x += d[2];
        uv1.y += d[3];
        uv2.x += d[4];
        uv2.y += d[5];
      }
      return 1;
    }
    // Starts at 2 because the plane's own coordinates pa and pb are not limited, only the surface
    // parameters.
    for (int j = 2; j < 6; ++j) {
      const bool onPlane = j < 4 ? plane1 : plane2;
      if (!onPlane && std::fabs(d[j]) > kClamp) d[j] = std::copysign(kClamp, d[j]);
    }
    pa += d[0];
    pb += d[1];
    uv1.x += d[2];
    uv1.y += d[3];
    uv2.x += d[4];
    uv2.y += d[5];
    if (!std::isfinite(pa) || !std::isfinite(pb) || !Finite(uv1) || !Finite(uv2)) return -1;
    // The budget doubles from 16 to 32 near its end, but only if all six steps are already below
    // 1000 epsilons: a slow approach gets more time, a wandering one does not.
    if (i + 2 >= limit && nearly && limit < kNewtonStepsMax) limit *= 2;
    if (i >= limit) return 0;
  }
}

void MbSurfaceIntersectionCurve::Refine(double t, MbCartPoint& uv1, MbCartPoint& uv2) const {
  const MbSurface& s1 = *GetOneSurfacePnt();
  const MbSurface& s2 = *GetTwoSurfacePnt();
  MbCartPoint3D p1, p2;
  MbVector3D n1, n2;
  s1._PointOn(uv1.x, uv1.y, p1);
  s2._PointOn(uv2.x, uv2.y, p2);
  s1._Normal(uv1.x, uv1.y, n1);
  s2._Normal(uv2.x, uv2.y, n2);
  // The midpoint of the two guesses fixes where along the curve the answer lies; Newton then moves
  // only within a plane across the curve through it.
  const MbCartPoint3D m = Mid(p1, p2);
  const MbCartPoint saved1 = uv1, saved2 = uv2;
  MbVector3D a, b;
  // Normals that are not parallel span this plane themselves, and b is made perpendicular to a.
  // For parallel ones the plane is built across the mean derivative of the halves instead; t is
  // first corrected in a copy, since GetFirstDer does not check it.
  if (n1.RoundColinear(n2)) {
    double tt = t;
    CheckParam(tt);
    MbVector3D tangent;
    GetFirstDer(tt, tangent);
    tangent = Unit(tangent);
    a = Unit(n2 - tangent * (n2 * tangent));
    b = Unit(tangent | a);
  } else {
    a = Unit(n1);
    b = Unit(n2 - a * (n2 * a));
  }
  const int result = PlaneNewton(m, a, b, uv1, uv2);
  // The start values return before the fallback, which moves one half only: the guess on surface 2
  // is projected onto surface 1, or, if that fails or moves a parameter by 0.05 or more, the guess
  // on surface 1 onto surface 2. If both fail, the guesses stand.
  if (result != 1) {
    uv1 = saved1;
    uv2 = saved2;
    double u = saved1.x, v = saved1.y;
    if (s1.PointProjectionNewton(p2, kProjectionIterations, u, v, true) == 1 &&
        std::fabs(u - saved1.x) < kProjectionGate && std::fabs(v - saved1.y) < kProjectionGate) {
      uv1.Init(u, v);
    } else {
      u = saved2.x;
      v = saved2.y;
      if (s2.PointProjectionNewton(p1, kProjectionIterations, u, v, true) == 1 &&
          std::fabs(u - saved2.x) < kProjectionGate && std::fabs(v - saved2.y) < kProjectionGate)
        uv2.Init(u, v);
    }
  }
  CorrectParameter(true, s1.IsUClosed(), s1.GetUMin(), s1.GetUMax(), uv1.x, kBoundSnap);
  CorrectParameter(true, s1.IsVClosed(), s1.GetVMin(), s1.GetVMax(), uv1.y, kBoundSnap);
  CorrectParameter(true, s2.IsUClosed(), s2.GetUMin(), s2.GetUMax(), uv2.x, kBoundSnap);
  CorrectParameter(true, s2.IsVClosed(), s2.GetVMin(), s2.GetVMax(), uv2.y, kBoundSnap);
  // A result of the fallback is cached as well but marked as not found, and CalculateFirstDer then
  // does not trust the normals there.
  SetCache(t, uv1, uv2, result == 1);
}

bool MbSurfaceIntersectionCurve::PolylineVertex(double t, double& vertex) const {
  const MbCurve2D& c1 = curveOne.GetCurve();
  const MbCurve2D& c2 = curveTwo.GetCurve();
  if (c1.IsA() != mt_Polyline || c2.IsA() != mt_Polyline) return false;
  if (c1.GetPointsCount() < 2 || c2.GetPointsCount() < 2 || !std::isfinite(t)) return false;
  // The floor in double: a huge t has no int.
  const double k = std::max(0.0, std::floor(t - kVertexShift));
  // A vertex must exist on both polylines, so the shorter range sets the bound. At t = 3 the
  // shifted floor gives k = 2, and it is the second test, with k + 1, that recognises vertex 3.
  const double last = std::min(c1.GetTMax(), c2.GetTMax());
  if (std::fabs(t - k) < Math3D::paramRegion && k <= last) {
    vertex = k;
    return true;
  }
  if (std::fabs(t - (k + 1.0)) < Math3D::paramRegion && k + 1.0 <= last) {
    vertex = k + 1.0;
    return true;
  }
  return false;
}

// Evaluates both halves at their 2D points without refinement. It returns true when the tangent
// comes from the normals and false when it had to be the direction of the mean derivative; the
// normals are set in both cases.
bool MbSurfaceIntersectionCurve::TangentFrame(double& t, MbVector3D& v, MbVector3D& n1,
                                              MbVector3D& n2) const {
  double w = 0.0;
  MbVector3D d[2];
  MbCartPoint uv[2];
  const MbSurfaceCurve* halves[2] = {&curveOne, &curveTwo};
  for (int i = 0; i < 2; ++i) {
    const MbCurve2D& c = halves[i]->GetCurve();
    const MbSurface& s = halves[i]->GetSurface();
    MbVector duv;
    c.PointOn(t, uv[i]);
    c.FirstDer(t, duv);
    MbVector3D su, sv;
    s._DeriveU(uv[i].x, uv[i].y, su);
    s._DeriveV(uv[i].x, uv[i].y, sv);
    // The chain rule carries the 2D derivative into space; w gathers the four lengths of the
    // surface derivatives for the test below.
    d[i] = su * duv.x + sv * duv.y;
    w += su.Length() + sv.Length();
  }
  const MbVector3D dm = (d[0] + d[1]) * 0.5;
  curveOne.GetSurface()._Normal(uv[0].x, uv[0].y, n1);
  curveTwo.GetSurface()._Normal(uv[1].x, uv[1].y, n2);
  const MbVector3D cross = n1 | n2;
  // For unit normals the cross product is as long as the sine of their angle. It is compared with
  // paramEpsilon times the mean derivative length, and the negated form also sends a NaN to the
  // fallback.
  if (!(cross.Length() > Math3D::paramEpsilon * w / 4.0)) {
    v = Unit(dm);
    return false;
  }
  v = Unit(cross);
  // The cross product depends on the order of the surfaces, not on the direction of the curve, so
  // it is turned to the side of the mean derivative.
  if (v * dm < 0.0) v = -v;
  return true;
}

void MbSurfaceIntersectionCurve::SetCache(double t, const MbCartPoint& uv1, const MbCartPoint& uv2,
                                          bool found) const {
  cacheT = t;
  cacheUVOne = uv1;
  cacheUVTwo = uv2;
  cacheFound = found;
}

// ---- what the surface library asks of the intersection curve ------------------------------

bool detail::GetIntersectionCurveParts(const MbCurve3D& curve, IntersectionCurveParts& parts) {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  // For another kind of curve the parts are left untouched. Otherwise they point into the curve
  // and take no references, so they are valid only as long as the curve keeps its halves.
  if (c == nullptr) return false;
  parts.surface1 = c->GetOneSurfacePnt();
  parts.curve1 = &c->GetCurveOne().GetCurve();
  parts.surface2 = c->GetTwoSurfacePnt();
  parts.curve2 = &c->GetCurveTwo().GetCurve();
  parts.buildType = c->GetBuildType();
  return true;
}

bool detail::ChoosesFirstCurve(bool f, bool s, bool faceSense, bool edgeSense) {
  // Reversing one of the two senses switches to the other curve, reversing both leaves the choice
  // as it was. With f and s true and both senses true the first curve is chosen; with edgeSense
  // false it is the second.
  return (edgeSense == f) == (s == faceSense);
}

TAPE_REGISTER_NAMED(MbSurfaceIntersectionCurve, "MbSurfaceIntersectionCurve", MbSurfaceIntersectionCurve);

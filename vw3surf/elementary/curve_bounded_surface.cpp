/*
 * Implements a surface cut out of another surface, its basis, by contours drawn in the basis's
 * parameter plane. Evaluations are passed to the basis; the forms that take u and v by reference
 * first clamp them into the cached limits, the underscore forms do not. Questions of inside and
 * outside run from PointClassification through DistanceToBorder, which judges the side by the
 * direction in which the contours run. The basis and the contours are shared by use counts, and
 * the contours are expected to lie on this same basis. The limits are derived from the contours by
 * CalculateUVLimits, which also empties the cached box.
 */
#include "vw3surf/elementary/curve_bounded_surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3surf/elementary/contour_on_plane.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/detail/surface_curve_boundary.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_domain.h"

namespace {

// s.GetSurface() with its use count raised.
MbSurface* HoldBasis(const MbSurface& s) {
  // Going through GetSurface() means that a bounded surface given as s contributes its own basis,
  // so one bounded surface does not become the basis of another. The const is cast away because
  // the held basis is later counted, moved and widened.
  MbSurface* held = const_cast<MbSurface*>(&s.GetSurface());
  ++held->useCount;
  return held;
}

// Whether limits [a, b] of a bounded surface are ordered and lie on its basis's domain [lo, hi]:
// within a tolerance of it in an open direction, within a period beyond it in a closed one (a
// contour may run across the seam). Limits that are not finite never do.
bool WithinDomain(double a, double b, double lo, double hi, bool closed) {
  // For a closed domain [0, 6] the margin is 6: limits [-2, 4] pass, while [-7, -1] fail because
  // -7 lies below -6. A basis with an endless domain fails the test on span.
  const double span = hi - lo;
  if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(span) && a <= b)) return false;
  const double margin = closed ? span : Math3D::paramRegion * std::max(1.0, span);
  return a >= lo - margin && b <= hi + margin;
}

// The plane the surface is, or null.
const MbPlane* AsPlane(const MbSurface& s) {
  // The type code is compared first, so an object that answers another code is not treated as a
  // plane even if it derives from one.
  return s.IsA() == gt_Plane ? dynamic_cast<const MbPlane*>(&s) : nullptr;
}

// i taken cyclically into [0, n) from a count that starts at 1.
int Cyclic(int i, int n) {
  // With n = 4, i = 1 gives 0 and i = 5 gives 0 again; i = 0 gives -1 from the remainder, which
  // keeps the sign of i - 1, and the correction makes it 3. n must not be 0.
  int k = (i - 1) % n;
  if (k < 0) k += n;
  return k;
}

// The left normal of the unit tangent of c at t (clamped into its range); zero for a zero tangent.
MbVector LeftNormal(const MbCurve2D& c, double t) {
  // The tangent (x, y) is turned to (-y, x), so a segment running along (1, 0) has the normal (0,
  // 1), which points into a counterclockwise contour. The negated test on the length also catches
  // one that is no number.
  MbVector d;
  c.FirstDer(t, d);
  const double len = std::hypot(d.x, d.y);
  if (!(len > 0.0)) return MbVector(0.0, 0.0);
  return MbVector(-d.y / len, d.x / len);
}

// For unit vectors this is the sine of the turn from a to b, positive counterclockwise.
double Cross(const MbVector& a, const MbVector& b) { return a.x * b.y - a.y * b.x; }

// For unit vectors this is the cosine of the angle between them, the form in which JointNormal and
// DistanceToBorder use it.
double Dot(const MbVector& a, const MbVector& b) { return a.x * b.x + a.y * b.y; }

// The passes of the cusp search at a joint: while the two normals stay nearly opposite, each pass
// steps further from the joint.
constexpr int kCuspPasses = 6;
// Compared with the sine and the cosine of the angle between two unit normals; nearly opposite
// normals have a sine near 0 and a cosine near -1, so both stay below it.
constexpr double kCuspTurn = 0.005;
// How far beyond the limits a point counts as far, and the side values that count as equal.
constexpr double kFarMargin = 0.005;
// Applied to the magnitudes of two side values, which are cosines between -1 and 1.
constexpr double kSideTie = 0.0001;
// The turn of the two rays of the tie-break.
constexpr double kRayTurn = 0.1;

// The normal at a joint of segments a (at its parameter ta, stepping by da) and b (tb, db); da and
// db carry the direction of the steps away from the joint.
MbVector JointNormal(const MbCurve2D& a, double ta, double da, const MbCurve2D& b, double tb, double db) {
  // The step comes before the first evaluation, so the normals are taken beside the joint and not
  // on it. At a square corner they are (0, 1) and (-1, 0): the cross product is 1, the search
  // stops in the first pass, and the answer is their normalized sum, about (-0.71, 0.71).
  MbVector n1, n2;
  for (int pass = 0; pass < kCuspPasses; ++pass) {
    ta += da;
    tb += db;
    n1 = LeftNormal(a, ta);
    n2 = LeftNormal(b, tb);
    if (std::fabs(Cross(n1, n2)) >= kCuspTurn || Dot(n1, n2) >= kCuspTurn) break;
  }
  MbVector n(n1.x + n2.x, n1.y + n2.y);
  const double len = std::hypot(n.x, n.y);
  // Normals still exactly opposite after the last pass cancel out; the normal of the first segment
  // then decides alone.
  if (!(len > 0.0)) return n1;
  return MbVector(n.x / len, n.y / len);
}

// The step of the cusp search on segment c from t by step (sense as DistanceAlong): at least
// Math3D::paramNear, a whole vertex on a polyline.
double CuspStep(const MbCurve2D& c, double t, double step, int sense) {
  if (c.IsA() == mt_Polyline) return 1.0;
  // The metric step is turned into a parameter step without a sign; the caller puts the sign back
  // when it passes the step to JointNormal. The lower bound keeps the passes moving even where the
  // step comes out as nothing.
  double s = t;
  c.DistanceAlong(s, step, sense);
  return std::max(std::fabs(s - t), Math3D::paramNear);
}

// Whether every point of the rectangle lies farther than reach from p; false for an empty one
// (a curve whose box could not be made is measured).
bool OutOfReach(const MbRect& r, const MbCartPoint& p, double reach) {
  if (r.IsEmpty()) return false;
  // Each term is 0 while p lies within the rectangle's extent in that direction. For the rectangle
  // [0, 2] by [0, 1] and p = (5, 5) they are 3 and 4, a distance of 5. Squares are compared, so
  // the first reach of about 1e300 overflows to infinity and no rectangle is passed over.
  const double dx = std::max(std::max(r.left - p.x, p.x - r.right), 0.0);
  const double dy = std::max(std::max(r.bottom - p.y, p.y - r.top), 0.0);
  return dx * dx + dy * dy > reach * reach;
}

} // namespace

// ---- construction --------------------------------------------------------------------------

MbCurveBoundedSurface::MbCurveBoundedSurface(const MbSurface& s)
    : MbSurface(), basisSurface(HoldBasis(s)), curves(0, 1, false), umin(0.0), vmin(0.0), umax(0.0),
      vmax(0.0) {
  // Replaces the zeros set above; without contours the limits come from the basis.
  CalculateUVLimits();
}

// Takes the limits as given: they are neither put in order nor passed on to the basis, as SetLimit
// does. The order here is u0, u1, v0, v1, while SetLimit takes one corner and then the other.
MbCurveBoundedSurface::MbCurveBoundedSurface(const MbSurface& s, double u0, double u1, double v0, double v1)
    : MbSurface(), basisSurface(HoldBasis(s)), curves(0, 1, false), umin(u0), vmin(v0), umax(u1), vmax(v1) {}

MbCurveBoundedSurface::MbCurveBoundedSurface(const MbSurface& s, PArray<MbContourOnSurface>& contours,
                                             bool same)
    : MbSurface(), basisSurface(HoldBasis(s)), curves(contours.Count(), 1, false), umin(0.0), vmin(0.0),
      umax(0.0), vmax(0.0) {
  for (MbContourOnSurface* c : contours) {
    if (c == nullptr) continue;
    // With same set the caller's own contour is stored, and moving it to this basis shows to its
    // other holders too; otherwise only a duplicate is moved.
    MbContourOnSurface* k = same ? c : c->Duplicate();
    k->ChangeSurface(*basisSurface);
    // Each stored contour carries one count for this surface, which DeleteCurves or DeleteContour
    // gives back.
    ++k->useCount;
    curves.Add(k);
  }
  CalculateUVLimits();
}

MbCurveBoundedSurface::MbCurveBoundedSurface(const MbSurface& s, PArray<MbContour>& contours, bool same)
    : MbSurface(), basisSurface(HoldBasis(s)), curves(contours.Count(), 1, false), umin(0.0), vmin(0.0),
      umax(0.0), vmax(0.0) {
  for (MbContour* c : contours) {
    if (c == nullptr) continue;
    MbContourOnSurface* k = Wrap(*c, same);
    // Only a closed contour has an inside. With same set this closes the caller's contour itself.
    k->SetContour().SetClosed(true);
    ++k->useCount;
    curves.Add(k);
  }
  CalculateUVLimits();
}

MbCurveBoundedSurface::MbCurveBoundedSurface(MbContourOnSurface& outer, MbContourOnSurface* hole)
    : MbSurface(), basisSurface(HoldBasis(outer.GetSurface())), curves(2, 1, false), umin(0.0), vmin(0.0),
      umax(0.0), vmax(0.0) {
  // The outer contour needs no ChangeSurface because the basis was taken from it; the hole may
  // come from another carrier and is moved below.
  ++outer.useCount;
  curves.Add(&outer);
  // The outer contour given again as the hole is ignored; stored twice, it would yield each of its
  // crossings twice.
  if (hole != nullptr && hole != &outer) {
    hole->ChangeSurface(*basisSurface);
    ++hole->useCount;
    curves.Add(hole);
  }
  CalculateUVLimits();
}

// Lays duplicates of other's contours on the surface s. The limits are copied and not derived
// anew, so s should use the same parameters as other's basis; Offset and DuplicateSurface build on
// this.
MbCurveBoundedSurface::MbCurveBoundedSurface(const MbCurveBoundedSurface& other, MbSurface& s)
    : MbSurface(other), basisSurface(HoldBasis(s)), curves(other.curves.Count(), 1, false), umin(other.umin),
      vmin(other.vmin), umax(other.umax), vmax(other.vmax) {
  for (const MbContourOnSurface* c : other.curves) {
    MbContourOnSurface* k = c->Duplicate();
    k->ChangeSurface(*basisSurface);
    ++k->useCount;
    curves.Add(k);
  }
  // The box that came with the base part describes other's basis and holds only while both share
  // it.
  if (basisSurface != other.basisSurface) gabarit.SetEmpty();
}

// A deep copy: the basis is duplicated as well, so the copy can be moved or rotated without
// touching other. Limits and box stay valid because the geometry is the same.
MbCurveBoundedSurface::MbCurveBoundedSurface(const MbCurveBoundedSurface& other)
    : MbSurface(other), basisSurface(HoldBasis(*other.basisSurface->Duplicate())),
      curves(other.curves.Count(), 1, false), umin(other.umin), vmin(other.vmin), umax(other.umax),
      vmax(other.vmax) {
  for (const MbContourOnSurface* c : other.curves) {
    MbContourOnSurface* k = c->Duplicate();
    // A duplicated contour still shares other's carrier; this moves it to the copied basis.
    k->ChangeSurface(*basisSurface);
    ++k->useCount;
    curves.Add(k);
  }
}

// Leaves the basis null until Read sets it. The forwarding methods use it without a test, so such
// an object may only be read or destroyed.
MbCurveBoundedSurface::MbCurveBoundedSurface(TapeInit tag)
    : MbSurface(tag), basisSurface(nullptr), curves(0, 1, false), umin(0.0), vmin(0.0), umax(0.0), vmax(0.0) {
}

MbCurveBoundedSurface::~MbCurveBoundedSurface() {
  // Null only for an object of the stream that was never read.
  if (basisSurface != nullptr) basisSurface->Release();
  DeleteCurves();
}

// ---- GeometricItem -------------------------------------------------------------------------

int MbCurveBoundedSurface::IsA() const { return gt_CurveBoundedSurface; }

MbCurveBoundedSurface* MbCurveBoundedSurface::Duplicate() const { return new MbCurveBoundedSurface(*this); }

// Looks at the bases alone: two surfaces cut differently out of the same basis count as the same
// here. IsEqual compares the contours as well.
bool MbCurveBoundedSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbCurveBoundedSurface* o = dynamic_cast<const MbCurveBoundedSurface*>(&other);
  return o != nullptr && basisSurface->IsSame(*o->basisSurface);
}

// Contours are compared pairwise in their stored order, so the same contours in another order make
// the surfaces unequal. The limits take no part.
bool MbCurveBoundedSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbCurveBoundedSurface* o = dynamic_cast<const MbCurveBoundedSurface*>(&other);
  if (o == nullptr || o->curves.Count() != curves.Count()) return false;
  for (unsigned i = 0; i < curves.Count(); ++i)
    if (!curves[i]->IsEqual(*o->curves[i])) return false;
  return basisSurface->IsEqual(*o->basisSurface);
}

// IsEqual has already established the type and equal contour counts, which the static_cast and the
// shared index below rely on.
bool MbCurveBoundedSurface::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbCurveBoundedSurface& o = static_cast<const MbCurveBoundedSurface&>(other);
  // A basis or contour that both surfaces share already agrees with itself and is left alone.
  if (o.basisSurface != basisSurface) basisSurface->SetEqual(*o.basisSurface);
  for (unsigned i = 0; i < curves.Count(); ++i)
    if (curves[i] != o.curves[i]) curves[i]->SetEqual(*o.curves[i]);
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  gabarit = o.gabarit;
  return true;
}

// Only the basis moves. The contours are given in its parameter plane and follow it without
// change, as does whatever else holds the same basis.
void MbCurveBoundedSurface::Transform(const MbMatrix3D& matrix) {
  basisSurface->Transform(matrix);
  gabarit.SetEmpty();
}

void MbCurveBoundedSurface::Move(const MbVector3D& shift) {
  basisSurface->Move(shift);
  // A shift carries the box along with the surface, so it is moved here and not emptied as after a
  // rotation.
  detail::MoveGabarit(gabarit, shift);
}

void MbCurveBoundedSurface::Rotate(const MbAxis3D& axis, double angle) {
  basisSurface->Rotate(axis, angle);
  gabarit.SetEmpty();
}

// Projects p onto the basis. If the foot lies inside the border or on it, the distance to the foot
// is the answer; otherwise the nearest point of the surface is on its border and the contours are
// measured as space curves.
double MbCurveBoundedSurface::DistanceToPoint(const MbCartPoint3D& p) const {
  double u = umin, v = vmin;
  basisSurface->NearPointProjection(p, u, v, true);
  if (PointClassification(MbCartPoint(u, v)) != -1) {
    MbCartPoint3D q;
    // PointOn clamps the foot, which PointClassification accepts up to paramAccuracy outside the
    // limits.
    PointOn(u, v, q);
    return std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z));
  }
  if (curves.Count() == 0) return MbSurface::DistanceToPoint(p);
  double best = 1e300;
  for (const MbContourOnSurface* c : curves) best = std::min(best, c->DistanceToPoint(p));
  return best;
}

// Contours are shared, so another holder may have changed them since the limits were derived.
// Limits set by hand through SetLimit are overwritten here.
void MbCurveBoundedSurface::Refresh() {
  MbSurface::Refresh();
  CalculateUVLimits();
}

// ---- MbSurface -----------------------------------------------------------------------------

bool MbCurveBoundedSurface::Scale(double sx, double sy, double sz, double& ru, double& rv) {
  const bool rescaled = basisSurface->Scale(sx, sy, sz, ru, rv);
  // When the basis reports that its parameters were rescaled, the contours and limits must be
  // multiplied by the same factors to stay on the same points: with ru = 2 a limit of 5 becomes
  // 10. Otherwise they remain as they are, and only the box is emptied.
  if (rescaled) Scale(ru, rv);
  gabarit.SetEmpty();
  return rescaled;
}

double MbCurveBoundedSurface::GetUMin() const { return umin; }

double MbCurveBoundedSurface::GetVMin() const { return vmin; }

double MbCurveBoundedSurface::GetUMax() const { return umax; }

double MbCurveBoundedSurface::GetVMax() const { return vmax; }

// Answers false even when the limits cover a whole period of the basis; IsUTouch reports that
// case.
bool MbCurveBoundedSurface::IsUClosed() const { return false; }

bool MbCurveBoundedSurface::IsVClosed() const { return false; }

// True when the limits span a full period of a basis closed in u, wherever they start: over a
// basis closed on [0, 6], limits [-1, 5] touch and [0, 4] do not.
bool MbCurveBoundedSurface::IsUTouch() const {
  return basisSurface->IsUClosed() &&
         std::fabs((basisSurface->GetUMax() - basisSurface->GetUMin()) - (umax - umin)) < Math3D::paramRegion;
}

bool MbCurveBoundedSurface::IsVTouch() const {
  return basisSurface->IsVClosed() &&
         std::fabs((basisSurface->GetVMax() - basisSurface->GetVMin()) - (vmax - vmin)) < Math3D::paramRegion;
}

// Clamps to the rectangle of the limits, not to the contours, so a point in a hole stays where it
// is. There is no shift by a period: with limits [0, 6], u = 7 becomes 6. A value that is no
// number passes through unchanged.
void MbCurveBoundedSurface::CheckParam(double& u, double& v) const {
  if (u < umin) u = umin;
  if (u > umax) u = umax;
  if (v < vmin) v = vmin;
  if (v > vmax) v = vmax;
}

// The caller's u and v come back clamped. Since they are within the limits by then, the basis is
// asked through its underscore form, which keeps its own correction out. The derivatives and
// normals below follow the same pattern.
void MbCurveBoundedSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  CheckParam(u, v);
  basisSurface->_PointOn(u, v, p);
}

void MbCurveBoundedSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveU(u, v, d);
}

void MbCurveBoundedSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveV(u, v, d);
}

void MbCurveBoundedSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveUU(u, v, d);
}

void MbCurveBoundedSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveVV(u, v, d);
}

void MbCurveBoundedSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveUV(u, v, d);
}

void MbCurveBoundedSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveUUU(u, v, d);
}

void MbCurveBoundedSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveUUV(u, v, d);
}

void MbCurveBoundedSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveUVV(u, v, d);
}

void MbCurveBoundedSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_DeriveVVV(u, v, d);
}

void MbCurveBoundedSurface::TangentU(double& u, double& v, MbVector3D& t) const {
  CheckParam(u, v);
  basisSurface->_TangentU(u, v, t);
}

void MbCurveBoundedSurface::TangentV(double& u, double& v, MbVector3D& t) const {
  CheckParam(u, v);
  basisSurface->_TangentV(u, v, t);
}

void MbCurveBoundedSurface::Normal(double& u, double& v, MbVector3D& n) const {
  CheckParam(u, v);
  basisSurface->_Normal(u, v, n);
}

void MbCurveBoundedSurface::NormalU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_NormalU(u, v, d);
}

void MbCurveBoundedSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  basisSurface->_NormalV(u, v, d);
}

// The underscore forms skip CheckParam, so they also evaluate the basis beyond the limits, as
// CurveClassification and the contours may need.
void MbCurveBoundedSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  basisSurface->_PointOn(u, v, p);
}

void MbCurveBoundedSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveU(u, v, d);
}

void MbCurveBoundedSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveV(u, v, d);
}

void MbCurveBoundedSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveUU(u, v, d);
}

void MbCurveBoundedSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveVV(u, v, d);
}

void MbCurveBoundedSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveUV(u, v, d);
}

void MbCurveBoundedSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveUUU(u, v, d);
}

void MbCurveBoundedSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveUUV(u, v, d);
}

void MbCurveBoundedSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveUVV(u, v, d);
}

void MbCurveBoundedSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  basisSurface->_DeriveVVV(u, v, d);
}

void MbCurveBoundedSurface::_Normal(double u, double v, MbVector3D& n) const {
  basisSurface->_Normal(u, v, n);
}

void MbCurveBoundedSurface::_NormalU(double u, double v, MbVector3D& d) const {
  basisSurface->_NormalU(u, v, d);
}

void MbCurveBoundedSurface::_NormalV(double u, double v, MbVector3D& d) const {
  basisSurface->_NormalV(u, v, d);
}

// On a plane the count follows the proportions of the limits: 30 by 10 gives 30, 90 by 10 is held
// at 40, and 10 by 50 gives 5. On another basis it is the share of the basis's count that falls on
// the limits, plus one: a count of 20 over a span of 4 gives 6 for a width of 1.
int MbCurveBoundedSurface::GetUCount() const {
  int n = 10;
  const double du = umax - umin, dv = vmax - vmin;
  if (basisSurface->IsA() == gt_Plane) {
    // Also guards the division; limits this thin in v keep the count of 10.
    if (dv > 0.0001) {
      const int r = detail::TruncCount(du / dv);
      if (r > 1)
        n = 10 * std::min(r, 4);
      else if (du > 0.0001 && detail::TruncCount(dv / du) > 4)
        n = 5;
    }
  } else {
    const double span = basisSurface->GetUMax() - basisSurface->GetUMin();
    n = detail::TruncCount(du * basisSurface->GetUCount() / span);
    // Adding one to INT_MAX would overflow, so that value is left to the clamp.
    n = n < INT_MAX ? n + 1 : n;
  }
  // Limits far beyond the basis's span, or a span of nothing, must not ask for more samples than
  // any lattice takes.
  return std::clamp(n, 4, detail::kMaxSampleCount);
}

// GetUCount with the directions exchanged. Plane limits of 30 by 10 give 10 here and 30 there, so
// the cells come out about square.
int MbCurveBoundedSurface::GetVCount() const {
  int n = 10;
  const double du = umax - umin, dv = vmax - vmin;
  if (basisSurface->IsA() == gt_Plane) {
    if (du > 0.0001) {
      const int r = detail::TruncCount(dv / du);
      if (r > 1)
        n = 10 * std::min(r, 4);
      else if (dv > 0.0001 && detail::TruncCount(du / dv) > 4)
        n = 5;
    }
  } else {
    const double span = basisSurface->GetVMax() - basisSurface->GetVMin();
    n = detail::TruncCount(dv * basisSurface->GetVCount() / span);
    n = n < INT_MAX ? n + 1 : n;
  }
  // Limits far beyond the basis's span, or a span of nothing, must not ask for more samples than
  // any lattice takes.
  return std::clamp(n, 4, detail::kMaxSampleCount);
}

// A flat basis has no sag to limit the step, so a single step spans the whole width of the limits;
// v works alike.
double MbCurveBoundedSurface::StepU(double u, double v, double sag) const {
  return basisSurface->IsPlanar() ? umax - umin : basisSurface->StepU(u, v, sag);
}

double MbCurveBoundedSurface::StepV(double u, double v, double sag) const {
  return basisSurface->IsPlanar() ? vmax - vmin : basisSurface->StepV(u, v, sag);
}

double MbCurveBoundedSurface::DeviationStepU(double u, double v, double angle) const {
  // A flat basis never turns, so half the width is taken. The bound by paramDeltaMax keeps the
  // step from vanishing when the limits have no width.
  if (basisSurface->IsPlanar()) return std::max(umax - umin, Math3D::paramDeltaMax) * 0.5;
  return basisSurface->DeviationStepU(u, v, angle);
}

double MbCurveBoundedSurface::DeviationStepV(double u, double v, double angle) const {
  if (basisSurface->IsPlanar()) return std::max(vmax - vmin, Math3D::paramDeltaMax) * 0.5;
  return basisSurface->DeviationStepV(u, v, angle);
}

bool MbCurveBoundedSurface::GetBreakInfoU(MbBreakInfo& info) const {
  if (!basisSurface->GetBreakInfoU(info)) return false;
  // The breaks come from the whole basis and are cut down to the part between this surface's
  // limits.
  info.Trimmed(umin, umax);
  return true;
}

bool MbCurveBoundedSurface::GetBreakInfoV(MbBreakInfo& info) const {
  if (!basisSurface->GetBreakInfoV(info)) return false;
  info.Trimmed(vmin, vmax);
  return true;
}

double MbCurveBoundedSurface::CurvatureU(double u, double v) const { return basisSurface->CurvatureU(u, v); }

double MbCurveBoundedSurface::CurvatureV(double u, double v) const { return basisSurface->CurvatureV(u, v); }

// A bounded other is compared through the surface beneath it, so both sides of the comparison are
// bases.
bool MbCurveBoundedSurface::IsSameBase(const MbSurface& other) const {
  if (other.IsA() == gt_CurveBoundedSurface) {
    if (const MbCurveBoundedSurface* o = dynamic_cast<const MbCurveBoundedSurface*>(&other))
      return basisSurface->IsSame(*o->basisSurface);
  }
  return basisSurface->IsSame(other);
}

bool MbCurveBoundedSurface::IsPlanar() const { return basisSurface->IsPlanar(); }

double MbCurveBoundedSurface::GetRadius() const { return basisSurface->GetRadius(); }

double MbCurveBoundedSurface::GetFilletRadius() const { return basisSurface->GetFilletRadius(); }

bool MbCurveBoundedSurface::GetCylinderAxis(MbAxis3D& axis) const {
  return basisSurface->GetCylinderAxis(axis);
}

// The surface tests must come before the static casts. If old leads to this basis, the basis is
// exchanged; otherwise the request goes down to the basis, which may rest on old itself. It is not
// passed on when the replacement leads to this very basis, since the basis would then come to rest
// on itself.
void MbCurveBoundedSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  if (!old.IsASurface() || !replacement.IsASurface()) return;
  MbSurface& o = static_cast<MbSurface&>(old);
  MbSurface& r = static_cast<MbSurface&>(replacement);
  if (&o.GetSurface() == basisSurface && &r != this)
    ChangeSurface(r);
  else if (&r.GetSurface() != basisSurface)
    basisSurface->ChangeCarrier(old, replacement);
}

// ChangeCarrier for a replacement with other parameters: matrix takes the contours from the old
// parameter plane to the new one.
bool MbCurveBoundedSurface::ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix) {
  if (&old.GetSurface() == basisSurface && &replacement != this) {
    // Answers false when both surfaces lead to the same basis; the contours must then stay
    // untransformed.
    if (!ChangeSurface(replacement)) return false;
    for (MbContourOnSurface* c : curves) {
      c->SetContour().Transform(matrix);
      c->CalculateParamLength();
    }
    // The limits must describe the contours as they now lie.
    CalculateUVLimits();
    return true;
  }
  if (&replacement.GetSurface() != basisSurface)
    return basisSurface->ChangeCarrierBorne(old, replacement, matrix);
  return false;
}

// Other code reaches the basis through this call, and HoldBasis and ChangeSurface depend on it to
// see through a bounded surface.
const MbSurface& MbCurveBoundedSurface::GetSurface() const { return *basisSurface; }

const MbSurface& MbCurveBoundedSurface::GetBasisSurface() const { return *basisSurface; }

// The spline is that of the basis over the given range; neither the contours nor the limits of
// this surface are applied.
MbSplineSurface* MbCurveBoundedSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  return basisSurface->Nurbs(ua, ub, va, vb, flag);
}

MbSplineSurface* MbCurveBoundedSurface::Nurbs(bool flag) { return basisSurface->Nurbs(flag); }

// The contours are duplicated onto the offset basis at unchanged (u, v), and the new surface holds
// that basis by its own count. Null when the basis has no offset to give.
MbSurface* MbCurveBoundedSurface::Offset(double distance, bool same) {
  MbSurface* offset = basisSurface->Offset(distance, same);
  if (offset == nullptr) return nullptr;
  return new MbCurveBoundedSurface(*this, *offset);
}

// Answers -1 outside, 0 on the border, 1 inside. The limits reject distant points cheaply; what
// remains is decided by the signed distance, where anything within the larger of eps and the two
// regions counts as the border.
int MbCurveBoundedSurface::PointClassification(const MbCartPoint& uv) const {
  const double ureg = GetURegion(), vreg = GetVRegion(), acc = Math3D::paramAccuracy;
  // The tests below are all false for a coordinate that is no number: such a point is outside.
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return -1;
  if (uv.x < umin - acc || uv.x > umax + acc || uv.y < vmin - acc || uv.y > vmax + acc) return -1;
  // The leading :: selects the free function on a rectangle; without it the name would mean this
  // method.
  if (curves.Count() == 0) return ::PointClassification(uv, umin, umax, vmin, vmax, false, false, ureg, vreg);
  double eps = 0.0;
  const double d = DistanceToBorder(uv, eps);
  if (std::fabs(d) < std::max(eps, std::max(ureg, vreg))) return 0;
  return d >= 0.0 ? 1 : -1;
}

int MbCurveBoundedSurface::RayInside(MbLine& ray) const {
  SArray<double> onRay(0, 8), onContour(0, 8);
  // The arrays are not emptied between contours, so onRay gathers the crossings of the line with
  // all of them.
  for (const MbContourOnSurface* c : curves) c->SegmentIntersection(ray, onContour, onRay);
  // A line enters and leaves closed contours in pairs, so an odd total means that it touched one
  // or hit a vertex, and the parity cannot be trusted.
  if (onRay.Count() % 2 != 0) return -1;
  unsigned ahead = 0;
  // Parameter 0 is taken as the point asked about. Crossings at -3 and 2 leave one ahead, hence
  // inside (1); crossings at 2 and 5 leave two, hence outside (0).
  for (double t : onRay)
    if (t > -Math3D::paramEpsilon) ++ahead;
  return static_cast<int>(ahead % 2);
}

// Walks over the segments and keeps the smallest distance D and the side value S at its foot, the
// cosine between the left normal and the direction to p. The sign is right only if the outer
// contour runs counterclockwise and the holes clockwise, so that left is inside for both;
// NormalizeCurvesOrientation arranges this. eps returns the tolerance at the nearest foot.
double MbCurveBoundedSurface::DistanceToBorder(const MbCartPoint& p, double& eps) const {
  eps = std::max(GetURegion(), GetVRegion());
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return -1e300;
  if (curves.Count() == 0) return MbSurface::DistanceToBorder(p, eps);
  const double e0 = eps;
  double D = 1e300, S = 0.0;
  // A point clearly beyond the limits is outside whatever the normals say, so its answer is made
  // negative at the end and the costly tie-break is skipped.
  const bool far = p.x < umin - kFarMargin || p.x > umax + kFarMargin || p.y < vmin - kFarMargin ||
                   p.y > vmax + kFarMargin;
  MbRect box;
  for (const MbContourOnSurface* k : curves) {
    const MbContour& contour = k->GetContour();
    const int n = static_cast<int>(contour.GetSegmentsCount());
    const bool closed = contour.IsClosed();
    // A segment lies in its rectangle: one whose rectangle is out of reach of the best distance
    // would be passed over below, so skipping it keeps the same candidates in the same order.
    box = MbRect();
    contour.AddYourGabaritTo(box);
    // Candidates up to D + e0 are still considered below, as they can settle the side at a tie, so
    // the skip needs a wider reach than that.
    if (OutOfReach(box, p, D + 2.0 * e0)) continue;
    for (int j = 0; j < n; ++j) {
      const MbCurve2D& seg = *contour.GetSegment(static_cast<size_t>(j));
      // The call after this one adds to the rectangle, so it has to start empty, or the segment
      // would inherit the box of the whole contour.
      box = MbRect();
      seg.AddYourGabaritTo(box);
      if (OutOfReach(box, p, D + 2.0 * e0)) continue;
      const double len = seg.GetMetricLength();
      // A segment this short gives no dependable direction. The neighbour lookups below step over
      // such a segment for the same reason.
      if (!(len >= Math3D::paramRegion)) continue;
      double t = seg.PointProjection(p);
      MbCartPoint q;
      seg.PointOn(t, q);
      const double e = GetDistanceEpsilon(seg, t);
      const double dist = std::hypot(p.x - q.x, p.y - q.y);
      // Nothing can be nearer than the border itself, so the search ends at once. A far point goes
      // on, since its answer must be negative.
      if (dist < e0 && !far) return 0.0;
      if (dist - e0 > D) continue;

      MbVector normal;
      // The foot lies at the segment's end. A joint exists there only if a segment follows or the
      // contour closes; the free end of an open contour uses the plain normal.
      if (std::fabs(t - seg.GetTMax()) < e0 && (closed || j + 1 < n)) {
        // Wraps round at the end: with 4 segments, the one after segment 3 is 0, or 1 when segment
        // 0 is too short.
        int jn = (j + 1) % n;
        if (contour.GetSegment(static_cast<size_t>(jn))->GetMetricLength() < Math3D::paramRegion)
          jn = (j + 2) % n;
        const MbCurve2D& next = *contour.GetSegment(static_cast<size_t>(jn));
        // One hundredth of the shorter segment, so lengths 5 and 2 give 0.02; the search thus
        // stays close to the joint on both sides.
        const double step = 0.01 * std::min(len, next.GetMetricLength());
        const double d1 = CuspStep(seg, t, step, -1);
        const double d2 = CuspStep(next, next.GetTMin(), step, +1);
        // Both steps lead away from the joint: backwards on this segment, forwards on the next.
        normal = JointNormal(seg, t, -d1, next, next.GetTMin(), d2);
      } else if (std::fabs(t - seg.GetTMin()) < e0 && (closed || j > 0)) {
        // The same at the start of the segment, with the one before it. Adding n, or 2n below,
        // keeps the dividend from going negative: for j = 0 and n = 4 the indices are 3 and 2.
        int jp = (j + n - 1) % n;
        if (contour.GetSegment(static_cast<size_t>(jp))->GetMetricLength() < Math3D::paramRegion)
          jp = (j + 2 * n - 2) % n;
        const MbCurve2D& prev = *contour.GetSegment(static_cast<size_t>(jp));
        const double step = 0.01 * std::min(len, prev.GetMetricLength());
        const double d1 = CuspStep(seg, t, step, +1);
        const double d2 = CuspStep(prev, prev.GetTMax(), step, -1);
        normal = JointNormal(seg, t, d1, prev, prev.GetTMax(), -d2);
      } else {
        normal = LeftNormal(seg, t);
      }
      MbVector towards(p.x - q.x, p.y - q.y);
      if (dist > 0.0) towards = MbVector(towards.x / dist, towards.y / dist);
      // Positive when p lies to the left of the contour, near 1 or -1 when p is straight across
      // from the foot, near 0 when it lies along the segment.
      double s = Dot(towards, normal);
      // An open contour has no inside: it counts by its unsigned distance.
      if (!closed) s = std::fabs(s);

      // Two feet equally near and equally square to p, but on opposite sides: the normals cannot
      // decide, so the contours are counted along rays instead.
      if (std::fabs(dist - D) < std::max(eps, e) && std::fabs(std::fabs(s) - std::fabs(S)) < kSideTie &&
          s * S < 0.0) {
        // The sign is negative for a far point in any case, so the two candidates are simply
        // merged.
        if (far) {
          D = std::min(dist, D);
          S = std::min(s, S);
          eps = std::max(e, eps);
          continue;
        }
        // The line runs from p towards the foot and is turned a little, so that it does not pass
        // through the very corner that caused the tie.
        MbLine ray(p, q);
        MbDirection dir = ray.GetDirection();
        dir.Rotate(kRayTurn);
        ray.SetDirection(dir);
        const int in1 = RayInside(ray);
        // Turning back by twice the angle puts the second ray as far on the other side of the
        // original direction.
        dir.Rotate(-2.0 * kRayTurn);
        ray.SetDirection(dir);
        const int in2 = in1 < 0 ? -1 : RayInside(ray);
        // The rays count only if both are decided and agree; otherwise the ordinary comparison
        // below picks one of the two candidates.
        if (in1 >= 0 && in1 == in2) {
          D = std::min(dist, D);
          // The parity sets the sign. The magnitude may come from either value, as the two are
          // nearly equal.
          S = in1 == 1 ? std::fabs(std::min(s, S)) : -std::fabs(std::max(s, S));
          eps = std::max(e, eps);
          continue;
        }
      }
      // A clearly nearer foot wins. Among equally near ones, as when two segments share a corner,
      // the one that p faces more squarely gives the better founded side.
      if (dist + e0 < D || (std::fabs(dist - D) < e0 && std::fabs(s) > std::fabs(S))) {
        D = dist;
        S = s;
        eps = e;
      }
    }
  }
  return S >= 0.0 && !far ? D : -D;
}

// Appends the parameters at which the curve crosses the border, in rising order, and adds an end
// of the curve if it lies inside. For a curve over [0, 10] that starts inside and leaves at 4, the
// result is 0 and 4.
int MbCurveBoundedSurface::CurveClassification(MbCurve2D& curve, SArray<double>& params,
                                               SArray<MbVector>& shifts) const {
  if (curves.Count() == 0) return MbSurface::CurveClassification(curve, params, shifts);
  const double ue = GetUEpsilon(), ve = GetVEpsilon();
  const double treg = GetTRegion(curve, ue, ve);
  const unsigned first = params.Count();
  params.Reserve(2 * curves.Count());
  SArray<double> work(0, 8);
  for (const MbContourOnSurface* c : curves) {
    // The crossings on the contour go to work and are thrown away; those on the curve are the ones
    // wanted.
    c->SegmentIntersection(curve, work, params);
    work.Flush();
  }
  // Only the entries appended here: sorting the whole array would reorder the caller's own.
  std::sort(params.begin() + first, params.end());

  double eps = 0.0;
  const double t0 = curve.GetTMin();
  // An end with a crossing within treg of it is already represented, and adding it would make a
  // pair of almost equal values.
  if (!(params.Count() > first && std::fabs(params[first] - t0) < treg)) {
    MbCartPoint p;
    curve._PointOn(t0, p);
    const double d = DistanceToBorder(p, eps);
    if (d >= eps) {
      // The start is no larger than the crossings, so placing it before them keeps the order.
      params.InsertInd(first, t0);
    } else if (std::fabs(d) < eps) {
      // The start lies on the border: a probe slightly further along tells whether the curve heads
      // inwards, which shows as a growing signed distance. The start is kept only then.
      const double tn = t0 + Math3D::paramNear;
      if (!(params.Count() > first && std::fabs(params[first] - tn) < treg)) {
        curve._PointOn(tn, p);
        double en = 0.0;
        if (DistanceToBorder(p, en) > d) params.InsertInd(first, t0);
      }
    }
  }
  const double t1 = curve.GetTMax();
  if (!(params.Count() > first && std::fabs(params[params.Count() - 1] - t1) < treg)) {
    MbCartPoint p;
    curve._PointOn(t1, p);
    const double d = DistanceToBorder(p, eps);
    if (d >= eps) {
      params.Add(t1);
    } else if (std::fabs(d) < eps) {
      // The mirror of the start: the probe lies slightly before the end, and the end is appended
      // after the crossings.
      const double tn = t1 - Math3D::paramNear;
      if (!(params.Count() > first && std::fabs(params[params.Count() - 1] - tn) < treg)) {
        curve._PointOn(tn, p);
        double en = 0.0;
        if (DistanceToBorder(p, en) > d) params.Add(t1);
      }
    }
  }
  // One zero shift for each parameter added here, so that both arrays grow by the same number. The
  // answer, however, counts the whole of params, the caller's earlier entries included.
  for (unsigned i = first; i < params.Count(); ++i) shifts.Add(MbVector(0.0, 0.0));
  return static_cast<int>(params.Count());
}

bool MbCurveBoundedSurface::IsSimilarToSurface(const MbSurface& other) const {
  const MbSurface& s = other.GetSurface();
  // When only the other side is an offset surface, the question is turned round and put to it.
  if (s.IsA() == gt_OffsetSurface && basisSurface->IsA() != gt_OffsetSurface)
    return s.IsSimilarToSurface(*this);
  return basisSurface->IsSimilarToSurface(other);
}

bool MbCurveBoundedSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& s = other.GetSurface();
  if (s.IsA() == gt_OffsetSurface && basisSurface->IsA() != gt_OffsetSurface) {
    MbMatrix local;
    // The offset surface is asked from its side, so its matrix describes the opposite direction
    // and reaches the caller through Div. When nothing is found, the caller's matrix is not
    // written.
    const bool found = s.GetMatrixToSurface(*this, local);
    if (found) local.Div(matrix);
    return found;
  }
  return basisSurface->GetMatrixToSurface(other, matrix);
}

bool MbCurveBoundedSurface::Salient() const { return basisSurface->Salient(); }

bool MbCurveBoundedSurface::CreateNormalPlacements(const MbVector3D& dir, double angle,
                                                   SArray<MbPlacement3D>& result) {
  return basisSurface->CreateNormalPlacements(dir, angle, result);
}

bool MbCurveBoundedSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  return basisSurface->CreateTangentPlacements(dir, result);
}

bool MbCurveBoundedSurface::IsPole(double u, double v) const { return basisSurface->IsPole(u, v); }

void MbCurveBoundedSurface::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                           SArray<double>& us, SArray<double>& vs) const {
  basisSurface->GetTesselation(sag, kind, ua, ub, va, vb, us, vs);
}

MbCurve3D* MbCurveBoundedSurface::CurveU(double v, MbCartPoint* range) {
  // A range is a point holding the start in x and the end in y; without one, the limits of this
  // surface apply. The basis gets a copy, so the caller's range cannot be changed.
  MbCartPoint r = range != nullptr ? *range : MbCartPoint(umin, umax);
  return basisSurface->CurveU(v, &r);
}

MbCurve3D* MbCurveBoundedSurface::CurveV(double u, MbCartPoint* range) {
  MbCartPoint r = range != nullptr ? *range : MbCartPoint(vmin, vmax);
  return basisSurface->CurveV(u, &r);
}

// Takes two opposite corners in any order: (5, 0) and (1, 2) give u from 1 to 5 and v from 0 to 2.
// The contours are not touched, so the next CalculateUVLimits replaces these limits.
void MbCurveBoundedSurface::SetLimit(double ua, double va, double ub, double vb) {
  umin = std::min(ua, ub);
  umax = std::max(ua, ub);
  vmin = std::min(va, vb);
  vmax = std::max(va, vb);
  SetBasisSurfaceUVLimits();
  gabarit.SetEmpty();
}

void MbCurveBoundedSurface::IncludePoint(double u, double v) {
  bool changed = false;
  if (umin > u) umin = u, changed = true;
  if (umax < u) umax = u, changed = true;
  if (vmin > v) vmin = v, changed = true;
  if (vmax < v) vmax = v, changed = true;
  // A point already within the limits changes nothing, and the box can be kept.
  if (!changed) return;
  SetBasisSurfaceUVLimits();
  gabarit.SetEmpty();
}

double MbCurveBoundedSurface::GetParamDelta() const { return basisSurface->GetParamDelta(); }

double MbCurveBoundedSurface::GetParamPrice() const { return basisSurface->GetParamPrice(); }

double MbCurveBoundedSurface::GetUParamToUnit() const { return basisSurface->GetUParamToUnit(); }

double MbCurveBoundedSurface::GetVParamToUnit() const { return basisSurface->GetVParamToUnit(); }

// ---- own operations ------------------------------------------------------------------------

bool MbCurveBoundedSurface::IsCurveEqual(const GeometricItem& other) const {
  // Like IsEqual but without comparing the bases: it asks only whether the borders agree.
  if (other.IsA() != IsA()) return false;
  const MbCurveBoundedSurface* o = dynamic_cast<const MbCurveBoundedSurface*>(&other);
  if (o == nullptr || o->curves.Count() != curves.Count()) return false;
  for (unsigned i = 0; i < curves.Count(); ++i)
    if (!curves[i]->IsCurveEqual(*o->curves[i])) return false;
  return true;
}

bool MbCurveBoundedSurface::SetCurveEqual(const GeometricItem& other) {
  if (!IsCurveEqual(other)) return false;
  const MbCurveBoundedSurface& o = static_cast<const MbCurveBoundedSurface&>(other);
  for (unsigned i = 0; i < curves.Count(); ++i)
    if (curves[i] != o.curves[i]) curves[i]->SetCurveEqual(*o.curves[i]);
  umin = o.umin;
  vmin = o.vmin;
  umax = o.umax;
  vmax = o.vmax;
  // The other's box cannot be taken over as in SetEqual, because the two bases may differ.
  gabarit.SetEmpty();
  return true;
}

int MbCurveBoundedSurface::PairsPointClassification(const MbCartPoint& uv) const {
  return PointClassification(uv);
}

// Each contour sorts the whole array as it appends, so the crossings of holes fall between those
// of the outer contour: 0 and 10 from the outer one with 4 and 6 from a hole give 0, 4, 6, 10,
// that is, inside from 0 to 4 and from 6 to 10. The count includes what the array held before.
int MbCurveBoundedSurface::GetUPairs(double v, SArray<MbCartPoint>& pairs) const {
  pairs.Reserve(2 * std::max(1u, curves.Count()));
  for (const MbContourOnSurface* c : curves) c->GetUPairs(v, pairs);
  // Without contours the border is the rectangle of the limits, so its two sides serve as the
  // pair; v itself is not checked against the limits.
  if (curves.Count() == 0) {
    pairs.Add(MbCartPoint(umin, v));
    pairs.Add(MbCartPoint(umax, v));
  }
  return static_cast<int>(pairs.Count());
}

int MbCurveBoundedSurface::GetVPairs(double u, SArray<MbCartPoint>& pairs) const {
  pairs.Reserve(2 * std::max(1u, curves.Count()));
  for (const MbContourOnSurface* c : curves) c->GetVPairs(u, pairs);
  if (curves.Count() == 0) {
    pairs.Add(MbCartPoint(u, vmin));
    pairs.Add(MbCartPoint(u, vmax));
  }
  return static_cast<int>(pairs.Count());
}

// Derives the limits from the union of the contours' rectangles, or from the basis's domain when
// that union is no usable rectangle, then widens the basis where its type allows it.
void MbCurveBoundedSurface::CalculateUVLimits() {
  MbRect r;
  for (MbContourOnSurface* c : curves) {
    c->SetContour().SetClosed(true);
    c->CalculateUVLimits(r);
  }
  const double bu0 = basisSurface->GetUMin(), bv0 = basisSurface->GetVMin();
  const double bu1 = basisSurface->GetUMax(), bv1 = basisSurface->GetVMax();
  const double ureg = GetURegion(), vreg = GetVRegion();
  const double e = Math::LengthEps;
  // Sides may be crossed by up to twice the tolerance and still count, so a contour without width
  // in one direction is not rejected through rounding.
  if (r.right + e >= r.left - e && r.top + e >= r.bottom - e) {
    umin = r.left;
    vmin = r.bottom;
    umax = r.right;
    vmax = r.top;
    // A limit that misses the edge of the basis by less than the region is set exactly on it: with
    // a region of 0.001, 0.0004 becomes the edge at 0. Otherwise the contour's rounding would
    // leave a sliver there.
    if (std::fabs(umin - bu0) < ureg) umin = bu0;
    if (std::fabs(umax - bu1) < ureg) umax = bu1;
    if (std::fabs(vmin - bv0) < vreg) vmin = bv0;
    if (std::fabs(vmax - bv1) < vreg) vmax = bv1;
    const int type = basisSurface->IsA();
    // On these two types contours may not carry the limits beyond the basis in v; u is left free.
    if (type == gt_ChamferSurface || type == gt_FilletSurface) {
      vmin = std::max(vmin, bv0);
      vmax = std::min(vmax, bv1);
    }
  } else {
    umin = bu0;
    vmin = bv0;
    umax = bu1;
    vmax = bv1;
  }
  SetBasisSurfaceUVLimits();
  gabarit.SetEmpty();
}

// Asks a basis whose own domain can grow to cover the limits: planes and offset surfaces in both
// directions, cones and cylinders only in v, for which their own u limits are handed back to them.
// As the basis is shared, its other holders see the wider domain too.
void MbCurveBoundedSurface::SetBasisSurfaceUVLimits() {
  switch (basisSurface->IsA()) {
  case gt_Plane:
  case gt_OffsetSurface:
    basisSurface->IncludePoint(umin, vmin);
    basisSurface->IncludePoint(umax, vmax);
    break;
  case gt_ConeSurface:
  case gt_CylinderSurface:
    basisSurface->IncludePoint(basisSurface->GetUMin(), vmin);
    basisSurface->IncludePoint(basisSurface->GetUMax(), vmax);
    break;
  default:
    break;
  }
}

void MbCurveBoundedSurface::Scale(double su, double sv) {
  // A zero factor would collapse the contours to a line or a point, so the call then does nothing.
  if (su == 0.0 || sv == 0.0) return;
  for (MbContourOnSurface* c : curves) {
    double k = 1.0;
    c->SetContour().Scale(su, sv, k);
    // The contour's segment search follows its segments' new spans.
    c->CalculateParamLength();
  }
  umin *= su;
  umax *= su;
  vmin *= sv;
  vmax *= sv;
}

// Gives back this surface's count on each contour. The limits stay as they were; a caller that
// goes on using the surface has to set them again.
void MbCurveBoundedSurface::DeleteCurves() {
  for (unsigned i = curves.Count(); i-- > 0;) curves[i]->Release();
  curves.Flush();
  gabarit.SetEmpty();
}

// Stores c as it is: it is not moved to this basis or closed, and the limits are not derived anew.
// The caller has to see to these, which AddContour does for a plain contour.
void MbCurveBoundedSurface::AddCurve(MbContourOnSurface& c) {
  ++c.useCount;
  curves.Add(&c);
  gabarit.SetEmpty();
}

// On a plane the contour gets its own class. The result carries no count for this surface yet; the
// callers raise it before storing.
MbContourOnSurface* MbCurveBoundedSurface::Wrap(MbContour& c, bool same) const {
  if (const MbPlane* plane = AsPlane(*basisSurface)) return new MbContourOnPlane(*plane, c, same);
  return new MbContourOnSurface(*basisSurface, c, same);
}

void MbCurveBoundedSurface::AddContour(MbContour& c) {
  MbContourOnSurface* k = Wrap(c, true);
  ++k->useCount;
  curves.Add(k);
  CalculateUVLimits();
}

// Puts a counterclockwise border in front, the place NormalizeCurvesOrientation gives to the outer
// contour. Off a plane this surface is passed and not its basis, so that the border follows the
// present limits.
void MbCurveBoundedSurface::AddOuterContour() {
  const MbPlane* plane = AsPlane(*basisSurface);
  MbContourOnSurface* k =
      plane != nullptr ? new MbContourOnPlane(*plane, 1) : new MbContourOnSurface(*this, 1);
  ++k->useCount;
  curves.InsertInd(0, k);
  CalculateUVLimits();
}

void MbCurveBoundedSurface::DeleteContour(MbContourOnSurface* c) {
  if (c == nullptr) return;
  const int i = curves.Find(c);
  if (i < 0) return;
  // Detaching only takes the pointer out of the array; the count is given back separately on the
  // next line.
  curves.DetachInd(static_cast<unsigned>(i));
  c->Release();
  gabarit.SetEmpty();
  CalculateUVLimits();
}

bool MbCurveBoundedSurface::ChangeContour(int i, MbContourOnSurface* c) {
  // A contour on another basis is refused, since its (u, v) would mean other points.
  if (c == nullptr || &c->GetSurface() != basisSurface || i < 0 || i >= GetCurvesCount()) return false;
  // Counted before the old contour is released, because c may be that same contour and would
  // otherwise be freed.
  ++c->useCount;
  MbContourOnSurface* old = curves[static_cast<size_t>(i)];
  curves[static_cast<size_t>(i)] = c;
  old->Release();
  gabarit.SetEmpty();
  CalculateUVLimits();
  return true;
}

// Moves curve i to the front and the ones before it back by one: for i = 2 the order 0, 1, 2, 3
// becomes 2, 0, 1, 3. The counts do not change.
void MbCurveBoundedSurface::ReplaceCurve(int i) {
  if (i < 0 || i >= GetCurvesCount()) return;
  MbContourOnSurface* c = curves[static_cast<size_t>(i)];
  curves.DetachInd(static_cast<unsigned>(i));
  curves.InsertInd(0, c);
}

// Puts neu in the place of the first segment that IsSame finds equal to old, so old need not be
// the stored object itself. At most one segment is replaced.
bool MbCurveBoundedSurface::ChangeCurve2D(MbCurve2D& old, MbCurve2D* neu) {
  if (neu == nullptr) return false;
  for (MbContourOnSurface* c : curves) {
    MbContour& contour = c->SetContour();
    for (size_t j = 0; j < contour.GetSegmentsCount(); ++j) {
      MbCurve2D* seg = contour.GetSegment(j);
      if (!seg->IsSame(old)) continue;
      // Deleting the segment first would free a neu that is that very segment.
      if (neu == seg || neu == &contour) return false;
      contour.DeleteSegment(j);
      contour.AddAtSegment(neu, j);
      // The contour's segment search follows its segments; its other caches stay as they were.
      c->CalculateParamLength();
      return true;
    }
  }
  return false;
}

// Answers -1 for an index out of range, which keeps it apart from a contour without segments.
int MbCurveBoundedSurface::GetSegmentsCount(int i) const {
  if (i < 0 || i >= GetCurvesCount()) return -1;
  return curves[static_cast<size_t>(i)]->GetSegmentsCount();
}

// Takes the contour with the largest area in magnitude as the outer one, moves it to the front and
// makes it counterclockwise; the others, as holes, are made clockwise. DistanceToBorder needs
// these directions for its sign.
void MbCurveBoundedSurface::NormalizeCurvesOrientation() {
  const int n = GetCurvesCount();
  if (n == 0) return;
  std::vector<double> areas(static_cast<size_t>(n));
  int k = -1;
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    const double a = curves[static_cast<size_t>(i)]->Area();
    areas[static_cast<size_t>(i)] = a;
    if (std::fabs(a) > largest) {
      largest = std::fabs(a);
      k = i;
    }
  }
  // k is 0 when the largest is already in front and -1 when every area is 0; neither calls for a
  // move.
  if (k > 0) {
    ReplaceCurve(k);
    // The areas follow the curves: the largest to the front, the ones before it one place back.
    std::rotate(areas.begin(), areas.begin() + k, areas.begin() + k + 1);
  }
  // Areas {-2, 9, 1} stand here as {9, -2, 1}: the first two contours already run the right way
  // and only the last is turned.
  if (areas[0] < 0.0) curves[0]->Inverse();
  for (int i = 1; i < n; ++i)
    if (areas[static_cast<size_t>(i)] > 0.0) curves[static_cast<size_t>(i)]->Inverse();
  gabarit.SetEmpty();
}

// Exchanges the basis and moves the contours to it at unchanged (u, v). Answers false, with
// nothing done, when s leads to the present basis.
bool MbCurveBoundedSurface::ChangeSurface(MbSurface& s) {
  MbSurface* next = const_cast<MbSurface*>(&s.GetSurface());
  if (next == basisSurface) return false;
  ++next->useCount; // before the contours move: next may be held only through them
  for (MbContourOnSurface* c : curves) c->ChangeSurface(*next);
  basisSurface->Release();
  basisSurface = next;
  gabarit.SetEmpty();
  CalculateUVLimits();
  return true;
}

// Gives this surface a basis of its own, so that later changes to it no longer reach the other
// holders of the old one.
void MbCurveBoundedSurface::NewBasisSurface() { ChangeSurface(*basisSurface->Duplicate()); }

MbCurveBoundedSurface* MbCurveBoundedSurface::DuplicateSurface(MbSurface& s) const {
  return new MbCurveBoundedSurface(*this, s);
}

MbContourOnSurface* MbCurveBoundedSurface::GetCurve(int i) const {
  return i < 0 || i >= GetCurvesCount() ? nullptr : curves[static_cast<size_t>(i)];
}

// ---- the record ----------------------------------------------------------------------------

void MbCurveBoundedSurface::Read(reader& in, MbCurveBoundedSurface* obj) {
  MbSurface::Read(in, obj);
  // The raw pointer is kept beside the converted one, so that an object of the wrong type can
  // still be discarded.
  TapeBase* got = in.readObjectPointer();
  MbSurface* s = in.As<MbSurface>(got);
  MbSurface* basis = s != nullptr ? const_cast<MbSurface*>(&s->GetSurface()) : nullptr;
  // A basis that does not lead away from this surface would recurse in every forwarded call.
  if (basis != nullptr && basis != obj && basis->IsA() != gt_CurveBoundedSurface) {
    // Raised before the old basis is released, since both may be the same object.
    ++basis->useCount;
    if (obj->basisSurface != nullptr) obj->basisSurface->Release();
    obj->basisSurface = basis;
    // The record named a bounded surface: only the basis beneath it is kept, and the count just
    // raised lets it outlive its wrapper.
    if (basis != s) in.Discard(s);
  } else {
    in.Discard(got);
    in.SetError(tapeBadObject);
    // After Read there must be a basis, as the methods use it without a test; an empty spline
    // surface fills the place if none was held before.
    if (obj->basisSurface == nullptr) obj->basisSurface = HoldBasis(*new MbSplineSurface());
  }
  int32_t n = 0;
  in >> n;
  if (n < 0) {
    in.SetError(tapeBadObject);
    n = 0;
  }
  // The count is checked before Reserve uses it; a refused count leaves the surface without the
  // record's contours.
  if (in.CheckCount(static_cast<uint64_t>(n), 1)) {
    obj->curves.Reserve(static_cast<unsigned>(n));
    for (int32_t i = 0; i < n; ++i) {
      got = in.readObjectPointer();
      if (got == nullptr) continue;
      MbContourOnSurface* c = in.As<MbContourOnSurface>(got);
      // A contour carried by this object or by another bounded surface would lead the calls in a
      // circle, just as such a basis would. It is dropped with an error, while a null entry is
      // passed over silently.
      if (c == nullptr || &c->GetSurface() == obj || c->GetSurface().IsA() == gt_CurveBoundedSurface) {
        in.Discard(got);
        in.SetError(tapeBadObject);
        continue;
      }
      ++c->useCount;
      obj->curves.Add(c);
    }
  }
  // The order u0, u1, v0, v1 has to match the one in Write.
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  in >> u0 >> u1 >> v0 >> v1;
  // A plane's rectangle does not bound what lies on it: there the limits need only be ordered and
  // within what the plane's own record takes.
  const MbSurface& b = *obj->basisSurface;
  const bool plane = b.IsA() == gt_Plane;
  if (WithinDomain(u0, u1, plane ? -detail::kMaxStoredMagnitude : b.GetUMin(),
                   plane ? detail::kMaxStoredMagnitude : b.GetUMax(), !plane && b.IsUClosed()) &&
      WithinDomain(v0, v1, plane ? -detail::kMaxStoredMagnitude : b.GetVMin(),
                   plane ? detail::kMaxStoredMagnitude : b.GetVMax(), !plane && b.IsVClosed())) {
    obj->umin = u0;
    obj->umax = u1;
    obj->vmin = v0;
    obj->vmax = v1;
  } else {
    // Limits that do not fit are replaced by the basis's domain, so the object stays usable
    // although the error is set.
    in.SetError(tapeBadObject);
    obj->umin = obj->basisSurface->GetUMin();
    obj->umax = obj->basisSurface->GetUMax();
    obj->vmin = obj->basisSurface->GetVMin();
    obj->vmax = obj->basisSurface->GetVMax();
  }
}

// The order of the parts is the one Read expects: base part, basis, contour count, contours,
// limits.
void MbCurveBoundedSurface::Write(writer& out, const MbCurveBoundedSurface* obj) {
  MbSurface::Write(out, obj);
  // The flag records whether the object has holders besides this surface; it has to be set before
  // the pointer is written.
  obj->basisSurface->SetFlag(obj->basisSurface->GetUseCount() > 1);
  out.writeObjectPointer(obj->basisSurface);
  out << static_cast<int32_t>(obj->curves.Count());
  for (MbContourOnSurface* c : obj->curves) {
    c->SetFlag(c->GetUseCount() > 1);
    out.writeObjectPointer(c);
  }
  out << obj->umin << obj->umax << obj->vmin << obj->vmax;
}

// ---- what the surface curve asks of a bounded surface ---------------------------------------

MbCurve2D* detail::NewBoundarySegment(const MbSurface& s, int i, int j) {
  // i and j count from 1 and run cyclically: (1, 1) is the first segment of the first contour, and
  // on a contour of 4 segments j = 5 is that one again. The caller receives a duplicate of its
  // own, or null if the surface is not bounded or has nothing to give.
  const MbCurveBoundedSurface* b = dynamic_cast<const MbCurveBoundedSurface*>(&s);
  if (b == nullptr || b->GetCurvesCount() == 0) return nullptr;
  const MbContourOnSurface* c = b->GetCurve(Cyclic(i, b->GetCurvesCount()));
  const int n = c->GetSegmentsCount();
  if (n == 0) return nullptr;
  return c->GetSegment(Cyclic(j, n))->Duplicate();
}

TAPE_REGISTER(MbCurveBoundedSurface);

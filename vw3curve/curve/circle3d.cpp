/*
 * Evaluates a full circle in space from a placement and a signed radius, and handles its editing,
 * measuring, projection, trimming, mapping to 2D and storage. Evaluation passes the parameter
 * through a one-entry cosine/sine cache to the shared conic formulas, using the radius for both
 * axes. Queries that need a true circle first settle the shape mark, which may rewrite placement
 * and radius, and fall back to the ellipse or the general curve methods when the axes do not allow
 * a closed form. Edits that can change the axes' lengths or angles must therefore reset the mark.
 */
#include "vw3curve/curve/circle3d.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/detail/conic3d_common.h"
#include "vw3curve/curve/ellipse3d.h"

using detail::ConicShape;

// The three cache values must agree from the start: CalCosSin skips its work for a t next to
// lastT, so evaluating t = 0 first uses this 1 and 0 directly.
MbCircle3D::MbCircle3D(const MbPlacement3D& place, double r)
    : MbConic3D(place), radius(r), shapeMark('?'), lastT(0.0), lastCos(1.0), lastSin(0.0) {}

MbCircle3D::MbCircle3D(const MbCartPoint3D& c, const MbVector3D& axis, const MbVector3D& xDir, double r)
    : MbConic3D(MbPlacement3D(c, axis, xDir, false)), radius(r), shapeMark('?'), lastT(0.0), lastCos(1.0),
      lastSin(0.0) {}

MbCircle3D::MbCircle3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3, int mode)
    : MbConic3D(MbPlacement3D(p1, p2, p3, false)), radius(p1.DistanceToPoint(p2)), shapeMark('?'), lastT(0.0),
      lastCos(1.0), lastSin(0.0) {
  if (mode == 1) Init(p1, p2, p3);
}

MbCircle3D::MbCircle3D(const MbCircle& c, const MbPlacement3D& place)
    : MbConic3D(place), radius(c.GetRadius()), shapeMark('?'), lastT(0.0), lastCos(1.0), lastSin(0.0) {
  // The 2D frame is carried into space whole, as the ellipse does: a turned or mirrored 2D circle
  // keeps the point of every parameter (and so its trimmed pieces their ends).
  const MbPlacement& frame = c.GetPlacement();
  place.PointOn(frame.origin, position.origin);
  position.axisX.Init(MbVector(frame.axisX), place);
  position.axisY.Init(MbVector(frame.axisY), place);
  // A left-handed 2D frame has X and Y swapped in sense, so Z flips to stay on the side about
  // which the parameter turns.
  position.axisZ = frame.left ? -place.axisZ : place.axisZ;
  // The orientation was copied from place with the rest of the placement; it can be recomputed
  // only once all three axes have been replaced.
  position.CalculateOrientation();
}

MbCircle3D::MbCircle3D(TapeInit tag)
    : MbConic3D(tag), radius(0.0), shapeMark('?'), lastT(0.0), lastCos(1.0), lastSin(0.0) {}

MbCircle3D::~MbCircle3D() {}

void MbCircle3D::Init(const MbCircle3D& other) { *this = other; }

void MbCircle3D::Init(const MbPlacement3D& place, double r) {
  shapeMark = '?';
  position = place;
  radius = r;
}

void MbCircle3D::Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3) {
  shapeMark = '?';
  MbPlacement3D work(p1, p2, p3, false);
  MbCartPoint3D q(p3);
  work.PointInto(q);
  // The centre lies on the bisector of p1 p2 (local x = h) at the height where it is as far from
  // p3 as from p1.
  double h = 0.5 * p1.DistanceToPoint(p2);
  // For p3 at local (4, 2) and p2 at (2, 0): h = 1, hx = 2, hy = 1, so cy = 1 - 2 * (1 - 2) = 3.
  // The centre (1, 3) is sqrt(10) from all three points. With hy = 0 the points are in line, and
  // the centre falls back to the middle of p1 p2.
  double hx = 0.5 * q.x, hy = 0.5 * q.y;
  double cy = hy != 0.0 ? hy - (hx / hy) * (h - hx) : 0.0;
  radius = std::sqrt(h * h + cy * cy);
  MbCartPoint3D centre;
  work.PointOn(h, cy, centre);
  // Taking X from the centre to p1 puts t = 0 on p1; taking Z from the two successive chords makes
  // the turn pass p2 before p3.
  position.Init(centre, (p2 - p1) | (p3 - p2), p1 - centre, false);
}

// Const, but the first call after a reset may change position and radius, so callers must call it
// before reading either field for a closed formula.
char MbCircle3D::CheckType() const {
  if (shapeMark == '?') shapeMark = detail::CircleCheckType(position, radius);
  return shapeMark;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbCircle3D::IsA() const { return gt_Circle3D; }

MbCircle3D* MbCircle3D::Duplicate() const { return new MbCircle3D(*this); }

bool MbCircle3D::IsSame(const GeometricItem& other) const {
  const MbCircle3D* o = dynamic_cast<const MbCircle3D*>(&other);
  // The IsA test also refuses a derived class that the cast lets through but that reports another
  // type.
  if (o == nullptr || o->IsA() != IsA()) return false;
  // Fields are compared as they stand, without settling the marks: radius 1 on axes of length 2
  // and radius 2 on unit axes trace the same points, yet count as different.
  return std::fabs(radius - o->radius) < Math3D::lengthEpsilon && detail::SameSystem(position, o->position);
}

bool MbCircle3D::SetEqual(const GeometricItem& other) {
  const MbCircle3D* o = dynamic_cast<const MbCircle3D*>(&other);
  if (o == nullptr || o->IsA() != IsA()) return false;
  Init(*o);
  return true;
}

// The radius is not touched here; a scaling that ends up in the axes stays there until the next
// CheckType folds it into the radius.
void MbCircle3D::Transform(const MbMatrix3D& m) {
  shapeMark = '?';
  MbConic3D::Transform(m);
}

void MbCircle3D::Rotate(const MbAxis3D& axis, double angle) {
  shapeMark = '?';
  MbConic3D::Rotate(axis, angle);
}

// ---- MbCurve3D --------------------------------------------------------------------------------

bool MbCircle3D::Scale(double sx, double sy, double sz, double&) {
  shapeMark = '?';
  detail::CircleScale(position, radius, sx, sy, sz);
  return false;
}

double MbCircle3D::GetTMax() const { return Math::PI2; }

double MbCircle3D::GetTMin() const { return 0.0; }

bool MbCircle3D::IsClosed() const { return true; }

void MbCircle3D::PointOn(double& t, MbCartPoint3D& p) const {
  // The caller gets the reduced value back: -pi/2 returns as 3pi/2.
  t = detail::ConicReduce(t);
  _PointOn(t, p);
}

void MbCircle3D::FirstDer(double& t, MbVector3D& d) const {
  t = detail::ConicReduce(t);
  _FirstDer(t, d);
}

void MbCircle3D::SecondDer(double& t, MbVector3D& d) const {
  t = detail::ConicReduce(t);
  _SecondDer(t, d);
}

void MbCircle3D::ThirdDer(double& t, MbVector3D& d) const {
  t = detail::ConicReduce(t);
  _ThirdDer(t, d);
}

void MbCircle3D::Normal(double& t, MbVector3D& n) const {
  // The mark is tested before t is reduced, so the default method receives the caller's own
  // parameter.
  if (CheckType() != 'N') {
    MbCurve3D::Normal(t, n);
    return;
  }
  t = detail::ConicReduce(t);
  _Normal(t, n);
}

void MbCircle3D::_PointOn(double t, MbCartPoint3D& p) const {
  // The cache must be refreshed before lastCos and lastSin are read. No CheckType is needed:
  // folding divides X by its length and multiplies the radius by it, which leaves the product in
  // the formula the same.
  CalCosSin(t);
  detail::ConicPoint(position, radius, radius, lastCos, lastSin, p);
}

void MbCircle3D::_FirstDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicFirstDer(position, radius, radius, lastCos, lastSin, d);
}

void MbCircle3D::_SecondDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicSecondDer(position, radius, radius, lastCos, lastSin, d);
}

void MbCircle3D::_ThirdDer(double t, MbVector3D& d) const {
  CalCosSin(t);
  detail::ConicThirdDer(position, radius, radius, lastCos, lastSin, d);
}

void MbCircle3D::_Normal(double t, MbVector3D& n) const {
  if (CheckType() != 'N') {
    MbCurve3D::_Normal(t, n);
    return;
  }
  CalCosSin(t);
  detail::CircleNormal(position, radius, lastCos, lastSin, n);
}

// Negating axes changes neither their lengths nor their right angles, so the mark stays valid, and
// the cache depends on t alone.
void MbCircle3D::Inverse() { position.Invert(); }

MbCurve3D* MbCircle3D::Trimmed(double t1, double t2, int sense) const {
  bool reversed = sense < 1;
  // A backward piece is checked as the forward one between the same points: t1 = 3, t2 = 1, sense
  // -1 gives the range (1, 3), and the direction is restored when the piece is built.
  MbCartPoint range = reversed ? MbCartPoint(t2, t1) : MbCartPoint(t1, t2);
  bool whole = false, seam = false;
  if (!CheckTrimmedRgn(0.0, Math::PI2, true, range, whole, seam)) {
    // On the closed circle only parameters that are not numbers are refused, and they make no
    // curve (a segment between their points would not be one either).
    return nullptr;
  }
  // A plain copy serves only when the turn starts at t = 0; a whole turn from elsewhere needs its
  // X axis moved to the new start point.
  if (whole && std::fabs(range.x) < Math3D::paramEpsilon) return reversed ? InverseDuplicate() : Duplicate();
  return detail::NewCirclePiece(position, radius, reversed, whole, seam, range.x, range.y);
}

double MbCircle3D::Curvature(double t) const {
  // Only a true circle has the curvature of its radius; other systems are ellipses or worse.
  if (CheckType() != 'N') return MbCurve3D::Curvature(t);
  // CheckType has already folded the axis length: radius 3 on orthogonal axes of length 2 has
  // become radius 6, giving 1/6.
  return detail::CircleCurvature(radius);
}

double MbCircle3D::Step(double t, double sag) const {
  double a, b;
  ConicShape shape = detail::CircleShape(CheckType(), position, radius, a, b);
  // The step of a round shape is the same at every t, so the cosine and sine are refreshed only
  // for the other shapes.
  if (shape != ConicShape::round) CalCosSin(t);
  return detail::ConicStep(shape, position, a, b, lastCos, lastSin, sag);
}

double MbCircle3D::DeviationStep(double t, double angle) const {
  double a, b;
  ConicShape shape = detail::CircleShape(CheckType(), position, radius, a, b);
  if (shape != ConicShape::round) CalCosSin(t);
  return detail::ConicDeviationStep(shape, position, a, b, lastCos, lastSin, angle);
}

double MbCircle3D::CalculateMetricLength() const {
  if (CheckType() == 'N') return std::fabs(radius) * Math::PI2;
  return MbCurve3D::CalculateMetricLength();
}

double MbCircle3D::GetLengthEvaluation() const {
  char mark = CheckType();
  // An estimate may accept nearly round systems: with |Y| = 1.1 |X| the true length is about 5%
  // more than this value. CalculateMetricLength accepts only 'N'.
  if (mark == 'N' || mark == 'R') return std::fabs(radius) * Math::PI2;
  return MbCurve3D::GetLengthEvaluation();
}

void MbCircle3D::CalculateWeightCentre(MbCartPoint3D& c) { c = position.origin; }

void MbCircle3D::PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const {
  if (CheckType() != 'N') {
    MbCurve3D::PointProjection(p, params, ext);
    return;
  }
  double u, v;
  // With a negative radius the point of t lies opposite, so both local axes are flagged: for
  // radius -2 a point on the +X side has its nearest foot at t = pi, not 0.
  detail::ConicLocal(position, p, radius < 0.0, radius < 0.0, u, v);
  detail::AppendCircleFeet(*this, u, v, params, GetTRegion());
}

bool MbCircle3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const {
  char mark = CheckType();
  if (mark == 'N') {
    double u, v;
    detail::ConicLocal(position, p, radius < 0.0, radius < 0.0, u, v);
    // From a point on the axis the whole circle is equally far and the angle is undefined, so 0 is
    // chosen.
    t = detail::OnConicAxis(u, v) ? 0.0 : detail::ConicAngle(u, v);
    return true;
  }
  if (mark == 'R' || mark == 'E') {
    // Equal radii on unequal axes still describe an ellipse, so its projection answers on the same
    // system, with the same parameter.
    MbEllipse3D ellipse(position, radius, radius);
    return ellipse.NearPointProjection(p, t, ext);
  }
  return MbCurve3D::NearPointProjection(p, t, ext);
}

double MbCircle3D::GetRadius() const { return radius; }

MbCurve2D* MbCircle3D::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  // Written as a negated comparison so that a radius that is not a number is refused too.
  if (!(radius >= Math3D::paramEpsilon)) return nullptr;
  bool whole = true, seam = false;
  double t1 = 0.0, t2 = Math::PI2;
  if (range != nullptr) {
    // The check rewrites the caller's range, so t1 and t2 are read after it, and the ellipse below
    // receives the corrected range.
    if (!CheckTrimmedRgn(0.0, Math::PI2, true, *range, whole, seam)) return nullptr;
    t1 = range->x;
    t2 = range->y;
  }
  if (detail::AxesAligned(position, place))
    return detail::NewAlignedCircleMap(position, place, radius, whole, t1, t2);
  MbEllipse3D ellipse(position, radius, radius);
  return ellipse.GetMap(place, sag, range);
}

int MbCircle3D::GetCount() const { return 32; }

void MbCircle3D::Read(reader& in, MbCircle3D* obj) {
  // The conic part comes first, in the order Write puts it out; changing one side alone would
  // misread the stored data.
  MbConic3D::Read(in, obj);
  in >> obj->radius;
  detail::RepairFinite(in, obj->radius, 0.0);
  // Position and radius are new, so a mark settled for the old values would let closed formulas
  // run on axes never checked.
  obj->shapeMark = '?';
  obj->lastT = 0.0;
  obj->lastCos = 1.0;
  obj->lastSin = 0.0;
}

void MbCircle3D::Write(writer& out, const MbCircle3D* obj) {
  MbConic3D::Write(out, obj);
  out << obj->radius;
}

TAPE_REGISTER(MbCircle3D);

// The spine: its frame, its motion, its changes and its record.
#include "vw3surf/swept/spine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numeric/walk.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/conic3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/detail/held_basis3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/spiral.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/contour_on_plane.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The sample list's room: as many as five per curve count, at least 50, and no more than this,
// whatever a curve (or a damaged one) says its count is.
constexpr int kMaxReservedSamples = 4096;
// Trimmed and reparametrised curves followed down to their basis at most this deep.
constexpr int kMaxBasisDepth = 1024;

MbCurve3D* Hold(const MbCurve3D& c, bool same, bool curveDuplicate) {
  MbCurve3D* h = same ? const_cast<MbCurve3D*>(&c) : curveDuplicate ? c.CurveDuplicate() : c.Duplicate();
  ++h->useCount;
  return h;
}

// Appends the unit tangents of the curve at the steps DeviationStep(t, pi / 128) from tmin to tmax
// (the last at tmax); a tangent not longer than Math3D::lengthEpsilon gives none. The walk is the
// guarded one: a step that does not move the parameter ends it at tmax.
void AddTangentSamples(const MbCurve3D& c, std::vector<MbVector3D>& samples) {
  auto add = [&](double t) {
    MbVector3D w;
    c._FirstDer(t, w);
    const double len = w.Length();
    if (len > Math3D::lengthEpsilon && std::isfinite(len)) samples.push_back(w / len);
  };
  const double tmin = c.GetTMin(), tmax = c.GetTMax();
  add(tmin);
  if (!(tmin <= tmax - Math3D::paramRegion)) return;
  detail::WalkRule rule;
  rule.endEps = Math3D::paramRegion;
  detail::Walk(
      tmin, tmax, rule, [&](double t) { return c.DeviationStep(t, kPi / 128.0); },
      [&](double, double b) { add(b); });
}

// The contour's samples, segment by segment from the last, each corner taken out by turning what
// was collected before it back about the corner's axis.
void AddContourSamples(const MbContour3D& c, std::vector<MbVector3D>& samples) {
  const int n = int(c.GetSegmentsCount());
  if (n == 0) return;
  AddTangentSamples(*c.GetSegment(unsigned(n - 1)), samples);
  for (int i = n - 2; i >= 0; --i) {
    MbCartPoint3D p;
    MbVector3D axis, mid;
    double angle = 0.0;
    if (c.GetCornerAngle(i + 1, p, axis, mid, angle) && std::fabs(angle) > kPi * 1e-8) {
      const MbAxis3D a(p, axis);
      for (MbVector3D& s : samples) s.Rotate(a, -angle);
    }
    AddTangentSamples(*c.GetSegment(unsigned(i)), samples);
  }
}

// cos and sin of k pi / n, exact where the angle is a multiple of pi / 2 (n even), so that the
// grid's poles and its equator are exactly perpendicular to what they should be: an x segment then
// keeps the first candidate, (0, 0, -1), and no rounding makes a later one strictly better.
void CosSinOfStep(int k, int n, double& c, double& s) {
  const int r = ((k % (2 * n)) + 2 * n) % (2 * n);
  if (r == 0) {
    c = 1.0, s = 0.0;
  } else if (2 * r == n) {
    c = 0.0, s = 1.0;
  } else if (r == n) {
    c = -1.0, s = 0.0;
  } else if (2 * r == 3 * n) {
    c = 0.0, s = -1.0;
  } else {
    const double a = k * (kPi / n);
    c = std::cos(a);
    s = std::sin(a);
  }
}

// The point of the spherical grid most nearly perpendicular to every sample: the grid is refined
// (n = 4, 8, 16, 32) until the best largest |c . s| falls below 0.5; a candidate replaces only a
// strictly better one. Latitude i pi / n - pi / 2, longitude j pi / n - pi, one longitude at each
// pole. A candidate's scan stops once its largest product reaches the best so far, since it can no
// longer win.
MbVector3D GridDirection(const std::vector<MbVector3D>& samples) {
  MbVector3D best;
  double bestMax = 1e300;
  int n = 2;
  for (;;) {
    n *= 2;
    for (int i = 0; i <= n; ++i) {
      double cl = 0.0, sl = 0.0;
      CosSinOfStep(i - n / 2, n, cl, sl);
      const int jn = (i == 0 || i == n) ? 1 : 2 * n;
      for (int j = 0; j < jn; ++j) {
        double co = 0.0, so = 0.0;
        CosSinOfStep(j - n, n, co, so);
        const MbVector3D cand(cl * co, cl * so, sl);
        double m = 0.0;
        for (const MbVector3D& s : samples) {
          m = std::max(m, std::fabs(cand * s));
          if (!(m < bestMax)) break;
        }
        if (m < bestMax) {
          best = cand;
          bestMax = m;
        }
      }
    }
    if (bestMax < 0.5 || n > 16) break;
  }
  return best;
}

MbVector3D DefaultDirection(const MbCurve3D& curve) {
  const MbCurve3D* c = &curve;
  for (int depth = 0; depth < kMaxBasisDepth; ++depth) {
    const int type = c->IsA();
    if (type != gt_TrimmedCurve3D && type != gt_ReparamCurve3D) break;
    const MbCurve3D* b = &const_cast<MbCurve3D*>(c)->GetBasisCurve();
    if (b == c) break;
    c = b;
  }
  MbVector3D d;
  switch (c->IsA()) {
  case gt_Circle3D:
  case gt_Ellipse3D:
    d = static_cast<const MbConic3D*>(c)->GetPlacement().GetAxisZ();
    break;
  case gt_Arc3D:
    d = static_cast<const MbArc3D*>(c)->position.GetAxisZ();
    break;
  case gt_ConeSpiral:
  case gt_CurveSpiral:
    d = static_cast<const MbSpiral*>(c)->GetPosition().GetAxisZ();
    break;
  case gt_PlaneCurve:
    d = static_cast<const MbPlaneCurve*>(c)->GetPlacement().GetAxisZ();
    break;
  case gt_ContourOnPlane:
    d = static_cast<const MbContourOnPlane*>(c)->GetPlacement().GetAxisZ();
    break;
  default: {
    std::vector<MbVector3D> samples;
    const int count = c->GetCount();
    samples.reserve(
        size_t(std::min(std::max(count > kMaxReservedSamples / 5 ? kMaxReservedSamples : 5 * count, 50),
                        kMaxReservedSamples)));
    if (c->IsA() == gt_Contour3D) AddContourSamples(*static_cast<const MbContour3D*>(c), samples);
    AddTangentSamples(*c, samples);
    d = GridDirection(samples);
  }
  }
  return d.Normalize();
}

// w, w1, w2 made the unit vector u = w / len and its exact derivatives, k = 1 / len given (len = |w|
// up to rounding); all zero when len is not above Math3D::lengthEpsilon.
void UnitDerivatives(double len, double k, MbVector3D& w, MbVector3D& w1, MbVector3D& w2) {
  if (!(len > Math3D::lengthEpsilon)) {
    w = w1 = w2 = MbVector3D();
    return;
  }
  const MbVector3D u = w * k, p = w1 * k, q = w2 * k;
  const double g = u * p;
  // u'' = q - g p - (u . q - g^2) u - g u' - (p . u') u with u' = p - g u put in.
  const double c = 3.0 * g * g - u * q - p * p;
  w1 = p - u * g;
  w2 = q - p * (2.0 * g) + u * c;
  w = u;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbSpine::MbSpine(const MbCurve3D& c, bool fixed, bool same)
    : TapeBase(), useCount(0), curve(Hold(c, same, true)), direction(), fixedFrame(fixed),
      directionCurve(nullptr), cachedParam(kNoParam), frameCount(0), standIn(false) {
  InitDirection();
}

MbSpine::MbSpine(const MbCurve3D& c, bool sameCurve, const MbCurve3D& dc, bool sameDirection, bool fixed)
    : TapeBase(), useCount(0), curve(Hold(c, sameCurve, false)), direction(), fixedFrame(fixed),
      directionCurve(Hold(dc, sameDirection, true)), cachedParam(kNoParam), frameCount(0), standIn(false) {
  Reset();
}

MbSpine::MbSpine(const MbSpine& other)
    : TapeBase(), useCount(0), curve(Hold(*other.curve, false, true)), direction(other.direction),
      fixedFrame(other.fixedFrame),
      directionCurve(other.directionCurve != nullptr ? Hold(*other.directionCurve, false, true) : nullptr),
      startTangent(other.startTangent), startNormal(other.startNormal), startBinormal(other.startBinormal),
      cachedParam(kNoParam), frameCount(0), standIn(other.standIn) {}

MbSpine::MbSpine(TapeInit)
    : TapeBase(), useCount(0), curve(detail::HoldStandInBasis()), direction(), fixedFrame(false),
      directionCurve(nullptr), cachedParam(kNoParam), frameCount(0), standIn(true) {}

MbSpine::~MbSpine() {
  if (directionCurve != nullptr) directionCurve->Release();
  directionCurve = nullptr;
  if (curve != nullptr) curve->Release();
  curve = nullptr;
}

// ---- own use count ----------------------------------------------------------------------------

int32_t MbSpine::Release() {
  const int32_t n = --useCount;
  if (n < 1) delete this;
  return n;
}

// ---- frame and motion -------------------------------------------------------------------------

void MbSpine::InitDirection() {
  if (directionCurve == nullptr) direction = DefaultDirection(*curve);
  Reset();
}

void MbSpine::Reset() {
  double t0 = curve->GetTMin();
  curve->FirstDer(t0, startTangent);
  startTangent.Normalize();
  CalculateDirection(curve->GetTMin());
  direction.Normalize();
  startNormal = direction - startTangent * (direction * startTangent);
  startNormal.Normalize();
  startBinormal = startTangent | startNormal;
  startBinormal.Normalize();
  EmptyCache();
}

void MbSpine::CalculateDirection(double t) {
  if (directionCurve == nullptr) return;
  MbCartPoint3D s, d;
  curve->_PointOn(t, s);
  directionCurve->_PointOn(t, d);
  direction = MbVector3D(s, d);
  direction.Normalize();
}

void MbSpine::CalculateMatrix(double& t) { Calculate(t, true); }

void MbSpine::_CalculateMatrix(double t) { Calculate(t, false); }

void MbSpine::TangentDerivetive(MbVector3D& w, MbVector3D& w1, MbVector3D& w2) const {
  const double len = w.Length();
  UnitDerivatives(len, len > 0.0 ? 1.0 / len : 0.0, w, w1, w2);
}

namespace {
// m := the unit matrix with its 3 x 3 block a0 (x) a + c0 (x) c + e0 (x) e.
void FrameProduct(const MbVector3D& a0, const MbVector3D& c0, const MbVector3D& e0, const MbVector3D& a,
                  const MbVector3D& c, const MbVector3D& e, MbMatrix3D& m) {
  const double r0[3] = {a0.x, a0.y, a0.z}, r1[3] = {c0.x, c0.y, c0.z}, r2[3] = {e0.x, e0.y, e0.z};
  for (int i = 0; i < 3; ++i) {
    m.el[i][0] = r0[i] * a.x + r1[i] * c.x + r2[i] * e.x;
    m.el[i][1] = r0[i] * a.y + r1[i] * c.y + r2[i] * e.y;
    m.el[i][2] = r0[i] * a.z + r1[i] * c.z + r2[i] * e.z;
    m.el[i][3] = 0.0;
  }
  m.el[3][0] = m.el[3][1] = m.el[3][2] = 0.0;
  m.el[3][3] = 1.0;
}
} // namespace

void MbSpine::Multiplication() {
  FrameProduct(startTangent, startNormal, startBinormal, tangent, normal, binormal, matrix);
  FrameProduct(startTangent, startNormal, startBinormal, tangentDer, normalDer, binormalDer, matrixDer);
  FrameProduct(startTangent, startNormal, startBinormal, tangentDer2, normalDer2, binormalDer2, matrixDer2);
}

void MbSpine::TransformMatrix(double t, MbMatrix3D& m) {
  double t0 = curve->GetTMin();
  MbCartPoint3D p0;
  curve->PointOn(t0, p0);
  _CalculateMatrix(t);
  m = matrix;
  MbCartPoint3D s;
  curve->_PointOn(t, s);
  MbVector3D back(-p0.x, -p0.y, -p0.z);
  back.Transform(matrix);
  m.SetOffset(MbCartPoint3D(s.x + back.x, s.y + back.y, s.z + back.z));
}

void MbSpine::MoveVector(double& t, MbVector3D& v) {
  double t0 = curve->GetTMin();
  MbCartPoint3D p0, p;
  curve->PointOn(t0, p0);
  curve->PointOn(t, p);
  v = MbVector3D(p0, p);
}

MbPlacement3D MbSpine::GetPlacement(double t) {
  CalculateDirection(t);
  MbCartPoint3D origin;
  curve->_PointOn(t, origin);
  MbVector3D z;
  curve->_FirstDer(t, z);
  z.Normalize();
  MbVector3D x = direction - z * (direction * z);
  x.Normalize();
  return MbPlacement3D(origin, z, x, false);
}

double MbSpine::Step(double t, double sag) const { return curve->Step(t, sag); }

double MbSpine::DeviationStep(double t, double angle) const { return curve->DeviationStep(t, angle); }

int MbSpine::GetSegmentsCount() const {
  return curve->IsA() == gt_Contour3D ? int(static_cast<const MbContour3D*>(curve)->GetSegmentsCount()) : 1;
}

// ---- changing the spine -----------------------------------------------------------------------

void MbSpine::ChangeCurve(MbCurve3D& c) {
  if (&c != curve) {
    detail::ReplaceBasis(curve, c);
    standIn = false;
  }
  Reset();
}

void MbSpine::ChangeDirectionCurve(MbCurve3D* c) {
  if (c != directionCurve) {
    if (c != nullptr) ++c->useCount;
    if (directionCurve != nullptr) directionCurve->Release();
    directionCurve = c;
  }
  Reset();
}

// A direction curve that is the spine curve itself is changed once, with it.
void MbSpine::Transform(const MbMatrix3D& m) {
  curve->Transform(m);
  direction.Transform(m);
  if (directionCurve != nullptr && directionCurve != curve) directionCurve->Transform(m);
  Reset();
}

void MbSpine::Move(const MbVector3D& v) {
  curve->Move(v);
  if (directionCurve != nullptr && directionCurve != curve) directionCurve->Move(v);
  EmptyCache();
}

void MbSpine::Rotate(const MbAxis3D& axis, double angle) {
  curve->Rotate(axis, angle);
  direction.Rotate(axis, angle);
  if (directionCurve != nullptr && directionCurve != curve) directionCurve->Rotate(axis, angle);
  Reset();
}

bool MbSpine::Scale(double sx, double sy, double sz, double& factor) {
  bool rescaled = curve->Scale(sx, sy, sz, factor);
  direction.x *= sx;
  direction.y *= sy;
  direction.z *= sz;
  bool directionRescaled = false;
  if (directionCurve != nullptr && directionCurve != curve) {
    double unused = 1.0;
    directionRescaled = directionCurve->Scale(sx, sy, sz, unused);
  }
  double t1 = curve->GetTMin(), t2 = curve->GetTMax();
  const double span = t2 - t1;
  double f = 0.0;
  // A range that is no range cannot be brought to a length: the parameter is left alone.
  if (span > Math3D::paramRegion && std::isfinite(span)) {
    if (curve->IsA() == gt_Nurbs3D)
      f = static_cast<const MbNurbs3D*>(curve)->GetPointsCount() / span;
    else if (span < 1.0)
      f = 1.0 / span;
  }
  auto synchronize = [&](MbCurve3D*& slot) {
    MbCurve3D* c = slot;
    SynchronizeParam(t1, t2, c);
    if (c != slot) detail::ReplaceBasis(slot, *c);
  };
  if (f != 0.0 && std::isfinite(f)) {
    factor = rescaled ? factor * f : f;
    rescaled = true;
    t1 *= f;
    t2 *= f;
    synchronize(curve);
  }
  if (directionCurve != nullptr && (rescaled || directionRescaled)) synchronize(directionCurve);
  Reset();
  return rescaled;
}

void MbSpine::Inverse() {
  curve->Inverse();
  if (directionCurve != nullptr && directionCurve != curve) directionCurve->Inverse();
  Reset();
}

// ---- comparison, copy -------------------------------------------------------------------------

bool MbSpine::SetEqual(const MbSpine& other) {
  if (&other == this) return true;
  if (!curve->IsEqual(*other.curve)) return false;
  if (other.directionCurve != nullptr) {
    if (directionCurve == nullptr)
      directionCurve = Hold(*other.directionCurve, false, true);
    else if (!directionCurve->SetEqual(*other.directionCurve))
      return false;
  } else if (directionCurve != nullptr) {
    directionCurve->Release();
    directionCurve = nullptr;
  }
  curve->SetEqual(*other.curve);
  direction = other.direction;
  fixedFrame = other.fixedFrame;
  Reset();
  return true;
}

bool MbSpine::IsEqual(const MbSpine& other) const {
  if (directionCurve != nullptr && other.directionCurve != nullptr &&
      !directionCurve->IsEqual(*other.directionCurve))
    return false;
  return curve->IsEqual(*other.curve);
}

bool MbSpine::IsSame(const MbSpine& other) const {
  if (directionCurve != nullptr && other.directionCurve != nullptr) {
    if (!directionCurve->IsSame(*other.directionCurve)) return false;
  } else if (directionCurve != nullptr || other.directionCurve != nullptr) {
    return false;
  } else if (!(std::fabs(direction.x - other.direction.x) < Math3D::epsilon &&
               std::fabs(direction.y - other.direction.y) < Math3D::epsilon &&
               std::fabs(direction.z - other.direction.z) < Math3D::epsilon)) {
    return false;
  }
  return curve->IsSame(*other.curve);
}

MbSpine* MbSpine::Duplicate() const { return new MbSpine(*this); }

// ---- persistence ------------------------------------------------------------------------------

void MbSpine::Read(reader& in, MbSpine* obj) {
  const MbCurve3D* before = obj->curve;
  detail::ReadBasis(in, obj->curve, [](MbCurve3D&) { return true; });
  if (obj->curve != before) obj->standIn = false;
  MbVector3D d;
  in >> d;
  if (!detail::IsFinite(d)) {
    d = MbVector3D();
    in.SetError(tapeBadObject);
  }
  obj->direction = d;
  bool fixed = false;
  in >> fixed;
  obj->fixedFrame = fixed;
  // Older streams hold no direction curve; a null one is a spine without it.
  if (in.Version() > 0x05900026) {
    TapeBase* got = in.readObjectPointer();
    if (got != nullptr) {
      if (MbCurve3D* c = in.As<MbCurve3D>(got)) {
        obj->ChangeDirectionCurve(c);
      } else {
        in.Discard(got);
        in.SetError(tapeBadObject);
      }
    }
  }
  obj->Reset();
}

void MbSpine::Write(writer& out, const MbSpine* obj) {
  detail::WriteBasis(out, obj->curve);
  out << obj->direction;
  out << obj->fixedFrame;
  if (obj->directionCurve != nullptr)
    detail::WriteBasis(out, obj->directionCurve);
  else
    out.writeObjectPointer(nullptr);
}

// ---- helpers ----------------------------------------------------------------------------------

void MbSpine::Calculate(double& t, bool correct) {
  if (t == cachedParam) return;
  ++frameCount;
  if (fixedFrame) {
    matrix.Init();
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) matrixDer.El(i, j) = matrixDer2.El(i, j) = 0.0;
    cachedParam = t;
    return;
  }
  MbVector3D s1, s2, s3;
  if (correct) {
    // The curve corrects t first, so that the direction is taken where the frame is. The highest
    // derivative first: a curve that caches its evaluation gives the lower ones from it.
    curve->ThirdDer(t, s3);
    curve->SecondDer(t, s2);
    curve->FirstDer(t, s1);
  } else {
    curve->_ThirdDer(t, s3);
    curve->_SecondDer(t, s2);
    curve->_FirstDer(t, s1);
  }
  CalculateDirection(t);
  const MbVector3D& v = direction;
  binormal = s1 | v;
  binormalDer = s2 | v;
  binormalDer2 = s3 | v;
  tangent = s1;
  tangentDer = s2;
  tangentDer2 = s3;
  const double ls = s1.Length(), ks = ls > 0.0 ? 1.0 / ls : 0.0;
  UnitDerivatives(ls, ks, tangent, tangentDer, tangentDer2);
  const double vt = v * tangent, vt1 = v * tangentDer, vt2 = v * tangentDer2;
  normal = v - tangent * vt;
  normalDer = -(tangentDer * vt) - tangent * vt1;
  normalDer2 = -(tangentDer2 * vt) - tangent * vt2 - tangentDer * (2.0 * vt1);
  const double ln = normal.Length(), kn = ln > 0.0 ? 1.0 / ln : 0.0;
  UnitDerivatives(ln, kn, normal, normalDer, normalDer2);
  // |S' x V| = |S'| |V - (V . T) T|: the binormal's length from the two already taken.
  UnitDerivatives(ls * ln, ks * kn, binormal, binormalDer, binormalDer2);
  Multiplication();
  cachedParam = t;
}

TAPE_REGISTER(MbSpine);

// The blend base: the contact curves, the parameter rules and poles, the borders, the curve
// intersection with its contact-curve shortcut, the insertion of points, the total duplicate, the
// shared record and the contact curves made from points.
#include "vw3surf/swept/smooth_surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "core/numeric/newton.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/poly_curve.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/curve2d/curve2d_projection.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/surface/detail/intersection_curve_parts.h"
#include "vw3surf/surface/smooth_param_curves.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/surface/surface_projection.h"
#include "vw3surf/swept/detail/swept_param.h"

namespace {

// GetVCount returns this whatever the shape, while the u count follows the length of the parameter
// range.
constexpr int kVCount = 2;
constexpr double kLeastUCount = 4.0;
constexpr double kMostOpenUCount = 16.0;
constexpr double kMostClosedUCount = 24.0;
// Stream versions up to this one hold two doubles after the contact curves.
constexpr int32_t kOldSmoothVersion = 0x058000F1;
// A blend parameter within this distance of a vertex moves that vertex instead of inserting one.
constexpr double kVertexReach = 0.005;
// A parameter this far outside a spline's range is still taken as its own.
constexpr double kSplineReach = 0.0001;
constexpr int kInsertProjectionIterations = 8;
// The most vertices of a border polyline: a stored range may be any length.
constexpr int kMaxBoundVertices = 1 << 20;
// The Newton refinements: steps of a tenth of a span (at least 1) in u and t, half the span in v;
// a step longer than this many limits over i + 1 is refused.
constexpr double kStepShare = 0.1;
constexpr double kVStepShare = 0.5;
// The limit tightens as the loop goes on: 1000 step limits at i = 0, 100 at i = 9.
constexpr double kRefusedSteps = 1000.0;
constexpr double kStepBound = 1.0;
// Steps below this many tolerances are close to converging.
constexpr double kNearFactor = 1000.0;
// A v within this many tolerances of a border is snapped onto it.
constexpr double kSnapFactor = 10.0;
// The tangency loop may double its iteration limit, but only up to this many times the caller's
// count.
constexpr int kTangentGrowth = 4;
constexpr int kExtraTangentIterations = 2;

MbCartPoint Point2D(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

// s is the support itself or IsSame with it.
bool Matches(const MbSurface& support, const MbSurface* s) {
  // The pointer test comes first, so the full comparison runs only for distinct objects; a null s
  // is no match.
  return s != nullptr && (s == &support || support.IsSame(*s));
}

bool Finite(const MbCartPoint3D& p, const MbVector3D& a, const MbVector3D& b) {
  return detail::IsFinite(p) && detail::IsFinite(a) && detail::IsFinite(b);
}

// The curve's point and derivatives at t by the form its flag asks for.
void CurveAt(const MbCurve3D& c, bool ext, double& t, MbCartPoint3D& p, MbVector3D& d1, MbVector3D* d2) {
  if (ext) {
    c._PointOn(t, p);
    c._FirstDer(t, d1);
    if (d2 != nullptr) c._SecondDer(t, *d2);
  } else {
    c.PointOn(t, p);
    c.FirstDer(t, d1);
    if (d2 != nullptr) c.SecondDer(t, *d2);
  }
}

// Every coordinate of d below accuracy.
bool Within(const MbVector3D& d, double accuracy) {
  return std::fabs(d.x) < accuracy && std::fabs(d.y) < accuracy && std::fabs(d.z) < accuracy;
}

// Takes a surface curve of the stream into slot in place of the stand-in; anything else is given
// back to the reader and marked.
void ReadContact(reader& in, MbSurfaceCurve*& slot, bool& standIn) {
  TapeBase* got = in.readObjectPointer();
  MbSurfaceCurve* c = in.As<MbSurfaceCurve>(got);
  if (c == nullptr) {
    in.Discard(got);
    in.SetError(tapeBadObject);
    return;
  }
  // Counted before the old curve is released, so the new one keeps a holder throughout the
  // exchange. From here on the blend's destructor owes it one Release.
  ++c->useCount;
  slot->Release();
  slot = c;
  standIn = false;
}

void WriteContact(writer& out, const MbSurfaceCurve* c) {
  // The blend itself accounts for one use, so a count above 1 means something else holds the curve
  // too. The flag has to be set before the object goes to the stream.
  const_cast<MbSurfaceCurve*>(c)->SetFlag(c->GetUseCount() > 1 ? 1 : 0);
  out.writeObjectPointer(c);
}

MbSurfaceCurve* Held(MbSurfaceCurve* c) {
  // Takes the blend's own hold on a contact curve; the destructor, Init and ReadContact give it
  // back through Release.
  ++c->useCount;
  return c;
}

// The copy of TotalDuplicate, with the blends on the way down from the first in path.
MbSmoothSurface* TotalCopy(const MbSmoothSurface& s, std::vector<const MbSurface*>& path) {
  // The plain duplicate comes first, then the support under each of its two contact curves is
  // replaced by a copy. A support that is itself a chamfer or fillet is copied by the same
  // recursion, so a chain of blends is copied down to its base surfaces.
  MbSmoothSurface* copy = dynamic_cast<MbSmoothSurface*>(s.Duplicate());
  if (copy == nullptr) return nullptr;
  path.push_back(&s);
  for (MbSurfaceCurve* c : {&copy->SetCurve1(), &copy->SetCurve2()}) {
    const MbSurface& support = c->GetSurface();
    const MbSmoothSurface* blend = nullptr;
    if (support.IsA() == gt_ChamferSurface || support.IsA() == gt_FilletSurface)
      blend = dynamic_cast<const MbSmoothSurface*>(&support);
    MbSurface* made = nullptr;
    // A blend already on the way down is not entered again, which ends the recursion for blends
    // that stand on each other; such a support gets a plain Duplicate instead.
    if (blend != nullptr && std::find(path.begin(), path.end(), blend) == path.end())
      made = TotalCopy(*blend, path);
    if (made == nullptr) made = support.Duplicate();
    if (made == nullptr) continue;
    // A temporary hold for the length of ChangeSurface; the Release after it leaves just the holds
    // the contact curve took itself.
    ++made->useCount;
    c->ChangeSurface(*made);
    made->Release();
  }
  // The path holds ancestors only. A blend reached through both contacts is therefore no cycle and
  // is copied once for each.
  path.pop_back();
  return copy;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbSmoothSurface::MbSmoothSurface(MbSurfaceCurve& first, MbSurfaceCurve& second)
    : MbSurface(), curve1(Held(&first)), curve2(Held(&second)), umin(0.0), umax(1.0), vmin(0.0), vmax(1.0),
      uclosed(false), poleMin(false), poleMax(false), standIn1(false), standIn2(false) {
  // The order matters: SetPole evaluates the contacts at umin and umax and skips a closed surface,
  // so the limits and uclosed must be known first.
  TakeLimits();
  SetPole();
}

MbSmoothSurface::MbSmoothSurface(MbSurface& surface1, MbCurve2D& c1, MbSurface& surface2, MbCurve2D& c2)
    : MbSurface(), curve1(Held(new MbSurfaceCurve(surface1, c1, true))),
      curve2(Held(new MbSurfaceCurve(surface2, c2, true))), umin(0.0), umax(1.0), vmin(0.0), vmax(1.0),
      uclosed(false), poleMin(false), poleMax(false), standIn1(false), standIn2(false) {
  TakeLimits();
  // Both contacts must run over the same u, and curve1 sets the range. With curve1 over [0, 3] and
  // curve2 over [0, 1], the ends differ by 2 at umax, so the second 2D curve is wrapped to run
  // over [0, 3].
  if (std::fabs(curve2->GetTMin() - umin) > Math3D::paramRegion ||
      std::fabs(curve2->GetTMax() - umax) > Math3D::paramRegion) {
    curve2->ChangeCurve(*new MbReparamCurve(curve2->SetCurve(), umin, umax));
    TakeLimits();
  }
  SetPole();
}

// The contact curves are duplicated, not shared, so a later change to one surface's contacts does
// not go through to the other's. Limits and pole flags are copied rather than worked out again.
MbSmoothSurface::MbSmoothSurface(const MbSmoothSurface& other)
    : MbSurface(other), curve1(Held(other.curve1->Duplicate())), curve2(Held(other.curve2->Duplicate())),
      umin(other.umin), umax(other.umax), vmin(other.vmin), vmax(other.vmax), uclosed(other.uclosed),
      poleMin(other.poleMin), poleMax(other.poleMax), standIn1(other.standIn1), standIn2(other.standIn2) {}

MbSmoothSurface::MbSmoothSurface(TapeInit tag)
    : MbSurface(tag), curve1(Held(new MbSurfaceCurve(tag))), curve2(Held(new MbSurfaceCurve(tag))), umin(0.0),
      umax(1.0), vmin(0.0), vmax(1.0), uclosed(false), poleMin(false), poleMax(false), standIn1(true),
      standIn2(true) {}

MbSmoothSurface::~MbSmoothSurface() {
  // Released, not deleted: a contact curve may have other holders.
  curve1->Release();
  curve2->Release();
  curve1 = curve2 = nullptr;
}

// ---- the surface's answers ------------------------------------------------------------------

int MbSmoothSurface::GetUCount() const {
  // The whole part of the u span, kept between 4 and the cap. A span of 2.5 gives 4, a span of 9.7
  // gives 9, and a span of 30 gives 16 when open and 24 when closed.
  const double most = uclosed ? kMostClosedUCount : kMostOpenUCount;
  const double span = std::floor(umax - umin);
  // Clamped as a double: a span beyond an int (or not a number) must not reach the conversion.
  if (std::isnan(span)) return static_cast<int>(most);
  return static_cast<int>(std::min(std::max(span, kLeastUCount), most));
}

int MbSmoothSurface::GetVCount() const { return kVCount; }

void MbSmoothSurface::AddCarriers(PArray<MbSurface>& list) {
  MbSurface* s1 = const_cast<MbSurface*>(&curve1->GetSurface());
  MbSurface* s2 = const_cast<MbSurface*>(&curve2->GetSurface());
  const bool added1 = !list.IsExist(s1);
  if (added1) list.Add(s1);
  // Tested after s1 was added, so a support shared by both contacts is listed and asked once.
  const bool added2 = !list.IsExist(s2);
  if (added2) list.Add(s2);
  // Only a support this call listed is asked: one listed before has been asked already (or is
  // being asked further up), so a blend standing on itself ends here.
  if (added1) s1->AddCarriers(list);
  if (added2) s2->AddCarriers(list);
}

int MbSmoothSurface::CurveIntersectNewton(const MbCurve3D& curve, double accuracy, int iterations, double& u,
                                          double& v, double& t, bool ext, bool curveExt) const {
  // A curve lying on one of the supports meets the blend along its border, where the three-unknown
  // system degenerates. IsSameSurface has then already set v to that border, and the search goes
  // on in u and t alone.
  if (IsSameSurface(curve, u, v, t))
    return CurveTangentIntersection(curve, accuracy, iterations, u, v, t, ext, curveExt);
  const double us = u, vs = v, ts = t;
  // A tenth of the span but at least 1: a u span of 5 gives a limit of 1, a span of 40 gives 4. In
  // v the limit is half the span, without a floor.
  const double limU = std::max(kStepShare * (umax - umin), 1.0);
  const double limV = kVStepShare * (vmax - vmin);
  const double limT = std::max(kStepShare * (curve.GetTMax() - curve.GetTMin()), 1.0);
  const double uEps = GetUEpsilon(u, v), vEps = GetVEpsilon(u, v), tEps = curve.GetTEpsilon(t);
  const bool correctT = curve.IsA() != gt_Line3D;
  detail::NewtonBudget budget(iterations);
  double prev[3] = {0.0, 0.0, 0.0};
  bool cut = false;
  MbCartPoint3D S, C;
  MbVector3D Su, Sv, Ct;
  for (int i = 0;; ++i) {
    detail::SurfaceFirst(*this, ext, u, v, S, Su, Sv);
    CurveAt(curve, curveExt, t, C, Ct, nullptr);
    if (!Finite(S, Su, Sv) || !Finite(C, Ct, Ct)) {
      u = us, v = vs, t = ts;
      return detail::newton_Broken;
    }
    // Linearising S(u, v) = C(t) gives Su du + Sv dv - Ct dt = C - S, solved by Cramer's rule with
    // r put in place of one column at a time.
    const MbVector3D r = C - S, back = -Ct;
    const double det = detail::Det3(Su, Sv, back);
    double du = detail::Det3(r, Sv, back) / det, dv = detail::Det3(Su, r, back) / det,
           dt = detail::Det3(Su, Sv, r) / det;
    const double bound = kRefusedSteps / (i + 1);
    // The divisions above run before det is tested, so the steps may be infinite or NaN here. The
    // negated comparisons are also true for NaN, which sends such steps to the fallback after the
    // loop.
    if (det == 0.0 || !(std::fabs(du) < bound * limU) || !(std::fabs(dv) < bound * limV) ||
        !(std::fabs(dt) < bound * limT))
      break;
    // Tested before the steps are applied, so the returned parameters are the ones r was measured
    // at, apart from the snap of v onto a border. Small steps alone do not suffice; the points
    // must also agree within accuracy.
    if (std::fabs(du) < uEps && std::fabs(dv) < vEps && std::fabs(dt) < tEps && Within(r, accuracy)) {
      if (std::fabs(v - vmin) < kSnapFactor * vEps) v = vmin;
      if (std::fabs(v - vmax) < kSnapFactor * vEps) v = vmax;
      return detail::newton_Found;
    }
    if (CorrectNewtonParameter(du, prev[0], limU, i, true, kStepBound)) cut = true;
    if (CorrectNewtonParameter(dv, prev[1], limV, i, true, kStepBound)) cut = true;
    if (CorrectNewtonParameter(dt, prev[2], limT, i, correctT, kStepBound)) cut = true;
    u += du;
    v += dv;
    t += dt;
    // An iterate that left the finite numbers gives the caller its start values back, as does a
    // non-finite point or derivative above.
    if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(t)) {
      u = us, v = vs, t = ts;
      return detail::newton_Broken;
    }
    const bool near = std::fabs(du) < kNearFactor * uEps && std::fabs(dv) < kNearFactor * vEps &&
                      std::fabs(dt) < kNearFactor * tEps;
    // When the iterations run out, u, v and t stay at the last iterate; the start values are not
    // restored.
    if (budget.Spent(i, cut, near)) return 2;
  }
  // A refused step: near a border the pair may meet on it; otherwise look for a touch from the
  // start.
  const double snap = kSnapFactor * kNearFactor * vEps;
  // The reach here is 10 * 1000 = 10000 times vEps, far wider than the snap on convergence. S is
  // evaluated again at the border because the distance test below compares it with C.
  if (std::fabs(v - vmin) < snap) {
    v = vmin;
    _PointOn(u, v, S);
  } else if (std::fabs(v - vmax) < snap) {
    v = vmax;
    _PointOn(u, v, S);
  }
  // Parameter tolerances turned into lengths by the derivative lengths, the largest of the three
  // taken, so that the gap between two space points can be judged.
  const double tol =
      kNearFactor * std::max(std::max(Su.Length() * uEps, Sv.Length() * vEps), Ct.Length() * tEps);
  // A refused point that is already close stays as the start of the tangency search; otherwise
  // that search begins from the caller's values. Written negated so that a NaN distance also
  // restores them.
  if (!(S.DistanceToPoint(C) <= tol)) {
    u = us, v = vs, t = ts;
  }
  if (CurveTangentNewton(curve, accuracy, iterations + kExtraTangentIterations, u, v, t, ext, curveExt) ==
      detail::newton_Found) {
    MbCartPoint3D a, b;
    _PointOn(u, v, a);
    curve._PointOn(t, b);
    // A tangency found is accepted only if the two points really coincide: each coordinate of
    // their difference must be below accuracy, with both points taken by the extending forms.
    if (Within(a - b, accuracy)) return detail::newton_Found;
  }
  return detail::newton_Broken;
}

// A contact that is a point curve shrinks the whole border to one point. This is read from the
// curve's type at each call, unlike the poles at the u ends, which are stored flags.
bool MbSmoothSurface::GetPoleVMin() const { return curve1->GetCurve().IsA() == mt_PointCurve; }

bool MbSmoothSurface::GetPoleVMax() const { return curve2->GetCurve().IsA() == mt_PointCurve; }

bool MbSmoothSurface::IsPole(double u, double v) const {
  const double r = Math3D::paramRegion;
  // The comparisons are one-sided: a parameter beyond a pole end counts as the pole too, not just
  // one within paramRegion of it.
  return (u <= umin + r && poleMin) || (u >= umax - r && poleMax) || (v <= vmin + r && GetPoleVMin()) ||
         (v >= vmax - r && GetPoleVMax());
}

// ---- the operations the blends add ----------------------------------------------------------

void MbSmoothSurface::Init0() {}

// ---- own operations -------------------------------------------------------------------------

void MbSmoothSurface::CheckParam(double& u, double& v) const {
  // v is brought into its range in every case. An open u, by contrast, is held back only at an end
  // that is a pole; past the other ends it keeps its value.
  detail::CorrectSweptParam(v, vmin, vmax, false);
  if (uclosed) {
    detail::CorrectSweptParam(u, umin, umax, true);
    return;
  }
  if (poleMin && u < umin) u = umin;
  if (poleMax && u > umax) u = umax;
}

bool MbSmoothSurface::InsertPoints(double& t, MbCartPoint& point1, MbCartPoint& point2, bool remapExtra,
                                   double& extra, bool addToList1, SArray<double>& list1, bool addToList2,
                                   SArray<double>& list2) {
  // Three cases follow: curves numbered by vertex, splines with a parameter for each point, and
  // all other pairs, where the curves stay as they are and only t is recorded.
  const int kind = curve1->GetCurve().IsA();
  const bool sameKind = kind == curve2->GetCurve().IsA();
  auto refresh = [this]() {
    // TakeLimits reads the range and closedness of the contacts, so they are refreshed first. The
    // box is emptied because it described the old shape.
    curve1->Refresh();
    curve2->Refresh();
    curve1->CheckClosed();
    curve2->CheckClosed();
    TakeLimits();
    gabarit.SetEmpty();
  };
  if (sameKind && (kind == mt_Polyline || kind == mt_Bezier)) {
    MbPolyCurve* c1 = dynamic_cast<MbPolyCurve*>(&curve1->SetCurve());
    MbPolyCurve* c2 = dynamic_cast<MbPolyCurve*>(&curve2->SetCurve());
    if (c1 == nullptr || c2 == nullptr) return false;
    // A Bezier curve stores three points for each vertex, so the count is divided to get vertices.
    const int per = kind == mt_Bezier ? 3 : 1;
    const int m1 = c1->GetPointsCount() / per, m2 = c2->GetPointsCount() / per;
    // A closed curve counts its first vertex again at the seam, so an open curve of 5 vertices and
    // a closed one of 4 both give n = 5 and may be paired.
    const int n = m1 + (c1->IsClosed() ? 1 : 0);
    // An empty curve has no vertex to take an index modulo.
    if (n != m2 + (c2->IsClosed() ? 1 : 0) || m1 == 0 || m2 == 0) return false;
    // The reach is taken off before rounding up, so a t just past a vertex still finds it: 2.003
    // gives ceil(1.998) = 2, while 2.4 gives 3, the place of a new vertex between 2 and 3.
    const double first = std::ceil(t - kVertexReach);
    int i = n;
    // Compared as doubles before the conversion: a t far beyond the end, or not a number, leaves i
    // at n, and a negative one becomes 0.
    if (first <= n) i = first < 0.0 ? 0 : static_cast<int>(first);
    if (std::fabs(t - i) <= kVertexReach) {
      // The remainder handles the seam: on a closed curve of 4 vertices t = 4 gives i = 4, and 4 %
      // 4 = 0 moves the first vertex.
      c1->ChangePole(i % m1, point1);
      c2->ChangePole(i % m2, point2);
      if (addToList1) list1.Add(static_cast<double>(i));
      if (addToList2) list2.Add(static_cast<double>(i));
      Init0();
    } else {
      if (i < n && i < t) ++i;
      c1->InsertPoint(i, point1);
      c2->InsertPoint(i, point2);
      Init0();
      const double k = i - 1, r = Math3D::paramRegion, old = t;
      auto remap = [&](double x) {
        // Parameters after the new vertex shift by one, and the split span becomes two unit spans.
        // For t = 2.4, i = 3 and k = 2: 1.5 stays, 2.2 becomes 2 + 0.2 / 0.4 = 2.5, 2.7 becomes 3
        // + 0.3 / 0.6 = 3.5, and 3 becomes 4.
        if (std::fabs(x - old) <= r || x <= k + r) return x;
        if (x < i - r) return x >= old ? i + (x - old) / (i - old) : k + (x - k) / (old - k);
        return x + 1.0;
      };
      if (remapExtra) extra = remap(extra);
      for (double& x : list1) x = remap(x);
      // Added after the loop, since i is already in the new numbering and must not be remapped.
      // The older entries of both lists are remapped even if nothing is added to them.
      if (addToList1) list1.Add(static_cast<double>(i));
      for (double& x : list2) x = remap(x);
      if (addToList2) list2.Add(static_cast<double>(i));
    }
    // The caller's t becomes the number of the vertex that was moved or inserted.
    t = i;
    refresh();
    return true;
  }
  if (sameKind && (kind == mt_Hermit || kind == mt_CubicSpline)) {
    // The parameter of each point on its own 2D curve: t where t is the curve's, else the foot.
    auto own = [t](const MbSurfaceCurve& c, const MbCartPoint& p) {
      const MbCurve2D& curve = c.GetCurve();
      const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
      if (t >= tmin - kSplineReach && t <= tmax + kSplineReach) return t;
      double s = t;
      const MbSurface& support = c.GetSurface();
      const int found =
          CurvePointProjectionNewton(curve, p, support.GetUEpsilon(p.x, p.y), support.GetVEpsilon(p.x, p.y),
                                     kInsertProjectionIterations, s, false);
      // The foot is used only when the projection converged inside the curve's range; otherwise t
      // itself is recorded.
      return found == detail::newton_Found && s >= tmin && s <= tmax ? s : t;
    };
    // Worked out before the insertions, which change the curves being projected onto. They go only
    // into the lists; the points themselves are inserted at the common t.
    const double t1 = own(*curve1, point1), t2 = own(*curve2, point2);
    for (MbSurfaceCurve* c : {curve1, curve2}) {
      const MbCartPoint& p = c == curve1 ? point1 : point2;
      if (MbHermit* h = dynamic_cast<MbHermit*>(&c->SetCurve()))
        h->InsertPoint(t, p);
      else if (MbCubicSpline* s = dynamic_cast<MbCubicSpline*>(&c->SetCurve()))
        s->InsertPoint(t, p);
    }
    refresh();
    Init0();
    if (addToList1) list1.Add(t1);
    if (addToList2) list2.Add(t2);
    return true;
  }
  if (addToList1) list1.Add(t);
  if (addToList2) list2.Add(t);
  return true;
}

MbCurve2D* MbSmoothSurface::GetBound(bool first) const {
  const double w = first ? GetVMin() : GetVMax();
  const int kind = curve1->GetCurve().IsA();
  if (kind == curve2->GetCurve().IsA() && (kind == mt_Polyline || kind == mt_Bezier || kind == mt_Hermit)) {
    // Curves parametrised by vertex number: a vertex at every whole step.
    SArray<MbCartPoint> points;
    // For a range of [0, 3] the vertices lie at 0, 1 and 2, and umax is added after the loop.
    // Stopping paramRegion short of umax keeps the last vertex from being doubled.
    for (int j = 0; umin + j < umax - Math3D::paramRegion && j < kMaxBoundVertices; ++j)
      points.Add(MbCartPoint(umin + j, w));
    points.Add(MbCartPoint(umax, w));
    if (MbCurve2D* c = CreatePolyCurve(points, static_cast<MbeObjType>(kind))) return c;
  }
  MbLineSegment* segment = new MbLineSegment(MbCartPoint(umin, w), MbCartPoint(umax, w));
  // The border must run over the same u as the surface, so a segment whose own range differs is
  // wrapped to take umin and umax.
  if (std::fabs(segment->GetTMin() - umin) > Math3D::paramRegion ||
      std::fabs(segment->GetTMax() - umax) > Math3D::paramRegion)
    return new MbReparamCurve(*segment, umin, umax);
  return segment;
}

// Besides the answer, v is set to the border on whose support the curve lies; it is left alone
// when the answer is false. u and t are only read.
bool MbSmoothSurface::IsSameSurface(const MbCurve3D& curve, double& u, double& v, double& t) const {
  const MbSurface& s1 = curve1->GetSurface();
  const MbSurface& s2 = curve2->GetSurface();
  detail::IntersectionCurveParts parts;
  if (detail::GetIntersectionCurveParts(curve, parts)) {
    // With one support under both contacts the surface cannot tell the borders apart, so the
    // nearer contact at u decides, measured in the support's parameter plane. Distances of 0.1 to
    // the first and 0.4 to the second give vmin; a tie gives vmax.
    if (s1.IsSame(s2)) {
      const MbCurve2D* own = nullptr;
      if (parts.surface1 != nullptr && s1.IsSame(*parts.surface1))
        own = parts.curve1;
      else if (parts.surface2 != nullptr && s1.IsSame(*parts.surface2))
        own = parts.curve2;
      if (own == nullptr) return false;
      const MbCartPoint p = Point2D(*own, t);
      const double d1 = p.DistanceToPoint(Point2D(curve1->GetCurve(), u));
      const double d2 = p.DistanceToPoint(Point2D(curve2->GetCurve(), u));
      v = d2 > d1 ? vmin : vmax;
      return true;
    }
    // The first support is asked first, so an intersection curve lying on both supports is given
    // to vmin.
    if (Matches(s1, parts.surface1) || Matches(s1, parts.surface2)) {
      v = vmin;
      return true;
    }
    if (Matches(s2, parts.surface1) || Matches(s2, parts.surface2)) {
      v = vmax;
      return true;
    }
    return false;
  }
  if (const MbSurfaceCurve* on = dynamic_cast<const MbSurfaceCurve*>(&curve)) {
    if (Matches(s1, &on->GetSurface())) {
      v = vmin;
      return true;
    }
    if (Matches(s2, &on->GetSurface())) {
      v = vmax;
      return true;
    }
  }
  return false;
}

int MbSmoothSurface::TangentIntersection(const MbCurve3D& curve, int iterations, double& u, double& v,
                                         double& t, bool ext, bool curveExt) const {
  const bool firstSide = std::fabs(v - vmin) < Math3D::paramRegion;
  // The method needs v on a border already, as IsSameSurface leaves it, since v selects the
  // contact curve and is not solved for.
  if (!firstSide && !(std::fabs(v - vmax) < Math3D::paramRegion)) return 2;
  detail::IntersectionCurveParts parts;
  if (!detail::GetIntersectionCurveParts(curve, parts)) return 2;
  const MbSurfaceCurve& contact = firstSide ? *curve1 : *curve2;
  const MbSurface& support = contact.GetSurface();
  const MbCurve2D* partner = nullptr;
  // Both 2D curves of the intersection lie on one surface object, so the one nearer the contact's
  // point at u is taken, or the one that exists if the other is null.
  if (parts.surface1 == parts.surface2) {
    if (parts.surface1 != nullptr && support.IsSame(*parts.surface1)) {
      const MbCartPoint p = Point2D(contact.GetCurve(), u);
      if (parts.curve1 == nullptr || parts.curve2 == nullptr) {
        partner = parts.curve1 != nullptr ? parts.curve1 : parts.curve2;
      } else {
        const double d1 = p.DistanceToPoint(Point2D(*parts.curve1, t));
        const double d2 = p.DistanceToPoint(Point2D(*parts.curve2, t));
        partner = d2 > d1 ? parts.curve1 : parts.curve2;
      }
    }
  } else {
    const bool on1 = Matches(support, parts.surface1), on2 = Matches(support, parts.surface2);
    // If the support matches both surfaces, each side prefers the curve of its own number, so the
    // two borders do not end up with the same partner.
    if (firstSide)
      partner = on1 ? parts.curve1 : (on2 ? parts.curve2 : nullptr);
    else
      partner = on2 ? parts.curve2 : (on1 ? parts.curve1 : nullptr);
  }
  if (partner == nullptr) return 2;
  // The space problem is reduced to crossing two 2D curves in the support's parameter plane, hence
  // the support's own tolerances. Only u and t are refined.
  return CurvesIntersectNewton(contact.GetCurve(), *partner, support.GetUEpsilon(), support.GetVEpsilon(),
                               iterations, u, t, ext, curveExt);
}

int MbSmoothSurface::CurveTangentIntersection(const MbCurve3D& curve, double accuracy, int iterations,
                                              double& u, double& v, double& t, bool ext,
                                              bool curveExt) const {
  double us = u, vs = v, ts = t;
  bool tangentFound = false;
  detail::IntersectionCurveParts parts;
  if (detail::GetIntersectionCurveParts(curve, parts)) {
    if (TangentIntersection(curve, iterations, u, v, t, ext, curveExt) == detail::newton_Found) {
      // The 2D crossing is final except for build type 2 or an extended curve. There it becomes
      // the start of the space iteration and the result to fall back on if that fails.
      if (parts.buildType != 2 && !curveExt) return detail::newton_Found;
      tangentFound = true;
      us = u, vs = v, ts = t;
    } else {
      u = us, v = vs, t = ts;
    }
  }
  const double limU = std::max(kStepShare * (umax - umin), 1.0);
  const double limT = std::max(kStepShare * (curve.GetTMax() - curve.GetTMin()), 1.0);
  const double uEps = GetUEpsilon(u, v), tEps = curve.GetTEpsilon(t);
  const int most = kTangentGrowth * iterations;
  int limit = iterations;
  bool everCut = false;
  double prevU = 0.0, prevT = 0.0;
  MbCartPoint3D S, C;
  MbVector3D Su, Suu, C1, C2;
  for (int i = 0;; ++i) {
    if (ext) {
      _PointOn(u, v, S);
      _DeriveU(u, v, Su);
      _DeriveUU(u, v, Suu);
    } else {
      PointOn(u, v, S);
      DeriveU(u, v, Su);
      DeriveUU(u, v, Suu);
    }
    CurveAt(curve, curveExt, t, C, C1, &C2);
    if (!Finite(S, Su, Suu) || !Finite(C, C1, C2)) {
      u = us, v = vs, t = ts;
      return detail::newton_Broken;
    }
    const MbVector3D r = S - C;
    // Newton's method on the two conditions for the least distance, r * Su = 0 and r * C1 = 0,
    // with v held on the border. The second derivatives enter because both conditions are
    // differentiated again.
    const double a11 = Su * Su + r * Suu, a12 = -(Su * C1), a21 = Su * C1, a22 = r * C2 - C1 * C1;
    const double b1 = -(r * Su), b2 = -(r * C1);
    const double det = a11 * a22 - a12 * a21;
    double du = (b1 * a22 - a12 * b2) / det, dt = (a11 * b2 - b1 * a21) / det;
    const double bound = kRefusedSteps / (i + 1);
    // When the points coincide, det is (Su * C1)^2 - Su^2 C1^2, which vanishes for parallel
    // tangents. Curves that overlap therefore leave the loop here and are judged by the distance
    // test after it.
    if (det == 0.0 || !(std::fabs(du) < bound * limU) || !(std::fabs(dt) < bound * limT)) break;
    const double gap = r.Length();
    const double tol = std::max(C1.Length() * tEps, Su.Length() * uEps);
    // The gap is measured against the parameter tolerances turned into lengths; accuracy itself is
    // used only by the generic tangency search further down.
    if (std::fabs(du) < uEps && std::fabs(dt) < tEps && gap < tol) return detail::newton_Found;
    if (CorrectNewtonParameter(du, prevU, limU, i, true, kStepBound)) everCut = true;
    if (CorrectNewtonParameter(dt, prevT, limT, i, true, kStepBound)) everCut = true;
    u += du;
    t += dt;
    if (!std::isfinite(u) || !std::isfinite(t)) {
      u = us, v = vs, t = ts;
      return detail::newton_Broken;
    }
    // More iterations are granted only if a step was ever cut or u or t is close to converging.
    // With 10 iterations the limit goes to 20 at i = 8 and to 40 at i = 18, where it stays.
    if (i + 2 >= limit && limit < most &&
        (everCut || std::fabs(du) < kNearFactor * uEps || std::fabs(dt) < kNearFactor * tEps))
      limit = std::min(2 * limit, most);
    if (i >= limit) {
      // Out of iterations with steps still too long: the earlier 2D result is returned if there
      // was one. If the steps are short, a gap below 10 tolerances is still accepted.
      if (std::fabs(du) >= uEps || std::fabs(dt) >= tEps) {
        if (!tangentFound) return detail::newton_Budget;
        u = us, v = vs, t = ts;
        return detail::newton_Found;
      }
      return gap < kSnapFactor * tol ? detail::newton_Found : detail::newton_Budget;
    }
  }
  // A refused step: the pair may already touch; otherwise the generic tangency from the start.
  const double tol = std::max(Su.Length() * uEps, C1.Length() * tEps);
  // The refused step was not applied, so S and C still belong to the current u and t, and a touch
  // can be accepted without evaluating again.
  if (S.DistanceToPoint(C) < tol) return detail::newton_Found;
  u = us, v = vs, t = ts;
  const int found =
      CurveTangentNewton(curve, accuracy, iterations + kExtraTangentIterations, u, v, t, ext, curveExt);
  if (found == detail::newton_Found) {
    MbCartPoint3D a, b;
    _PointOn(u, v, a);
    curve._PointOn(t, b);
    return a.DistanceToPoint(b) < tol ? detail::newton_Found : detail::newton_Budget;
  }
  if (tangentFound) {
    u = us, v = vs, t = ts;
    return detail::newton_Found;
  }
  return found;
}

void MbSmoothSurface::Init(const MbSmoothSurface& other) {
  // SetEqual is tried first because it keeps the contact curve object, and with it any other
  // holder's link. Only when that fails is the curve replaced by a held duplicate, made before the
  // old one is released.
  if (curve1 != other.curve1 && !curve1->SetEqual(*other.curve1)) {
    MbSurfaceCurve* copy = Held(other.curve1->Duplicate());
    curve1->Release();
    curve1 = copy;
  }
  if (curve2 != other.curve2 && !curve2->SetEqual(*other.curve2)) {
    MbSurfaceCurve* copy = Held(other.curve2->Duplicate());
    curve2->Release();
    curve2 = copy;
  }
  umin = other.umin;
  umax = other.umax;
  vmin = other.vmin;
  vmax = other.vmax;
  uclosed = other.uclosed;
  poleMin = other.poleMin;
  poleMax = other.poleMax;
  standIn1 = other.standIn1;
  standIn2 = other.standIn2;
  gabarit = other.gabarit;
}

void MbSmoothSurface::SetPole() {
  if (uclosed || standIn1 || standIn2) return;
  auto meet = [this](double u) {
    MbCartPoint3D a, b;
    curve1->_PointOn(u, a);
    curve2->_PointOn(u, b);
    return std::fabs(a.x - b.x) < Math3D::metricAccuracy && std::fabs(a.y - b.y) < Math3D::metricAccuracy &&
           std::fabs(a.z - b.z) < Math3D::metricAccuracy;
  };
  if (meet(umin)) poleMin = true;
  if (meet(umax)) poleMax = true;
}

MbSmoothSurface* MbSmoothSurface::TotalDuplicate() const {
  // The path starts empty and lives for this one call. The result is null if the surface's
  // Duplicate gives no blend.
  std::vector<const MbSurface*> path;
  return TotalCopy(*this, path);
}

void MbSmoothSurface::Read(reader& in, MbSmoothSurface* obj) {
  MbSurface::Read(in, obj);
  ReadContact(in, obj->curve1, obj->standIn1);
  ReadContact(in, obj->curve2, obj->standIn2);
  // The two doubles must be taken off the stream so that what follows is read from the right
  // place. Their values are not needed: the limits come from the contacts, and Write no longer
  // stores them.
  if (in.Version() <= kOldSmoothVersion) {
    double dropped = 0.0;
    in >> dropped;
    in >> dropped;
  }
  obj->TakeLimits();
  obj->SetPole();
}

void MbSmoothSurface::Write(writer& out, const MbSmoothSurface* obj) {
  MbSurface::Write(out, obj);
  WriteContact(out, obj->curve1);
  WriteContact(out, obj->curve2);
}

void MbSmoothSurface::TakeLimits() {
  if (standIn1) {
    umin = 0.0;
    umax = 1.0;
  } else {
    // The u range comes from the first contact alone, so the second is expected to share it. The
    // surface counts as closed if either contact is.
    umin = curve1->GetTMin();
    umax = curve1->GetTMax();
  }
  vmin = 0.0;
  vmax = 1.0;
  uclosed = !standIn1 && !standIn2 && (curve1->IsClosed() || curve2->IsClosed());
}

// ---- contact curves from points -------------------------------------------------------------

void CreateSmoothContactCurves(const MbSurface& surface1, SArray<MbCartPoint>& points1,
                               const MbSurface& surface2, SArray<MbCartPoint>& points2,
                               MbSurfaceCurve*& first, MbSurfaceCurve*& second) {
  // Both results are null from the outset, so each early return below reports failure that way.
  first = second = nullptr;
  const unsigned n1 = points1.Count(), n2 = points2.Count();
  if (n1 < 2 || n2 < 2) return;
  auto coincide = [](const SArray<MbCartPoint>& p) {
    return p.Count() == 2 && std::fabs(p[0].x - p[1].x) < Math3D::paramEpsilon &&
           std::fabs(p[0].y - p[1].y) < Math3D::paramEpsilon;
  };
  // A segment through two points, else the cubic spline through them all.
  auto side = [](const MbSurface& s, SArray<MbCartPoint>& p) -> MbSurfaceCurve* {
    if (p.Count() == 2) return new MbSurfaceCurve(s, p[0], p[1], mt_LineSegment);
    MbCurve2D* c = CreatePolyCurve(p, mt_CubicSpline);
    return c != nullptr ? new MbSurfaceCurve(s, *c, true) : nullptr;
  };
  auto point = [](const MbSurface& s, const MbCartPoint& p, const MbSurfaceCurve& other) {
    // The point curve copies the other contact's range and closedness, so that both borders share
    // one u parameter.
    return new MbSurfaceCurve(s, *new MbPointCurve(p, other.GetTMin(), other.GetTMax(), other.IsClosed()),
                              true);
  };
  // Done before the counts are compared, since a side shrunk to a point has 2 points while the
  // other may have many. If both sides are such pairs, the first becomes the point and the second
  // a segment.
  if (coincide(points1)) {
    second = side(surface2, points2);
    if (second != nullptr) first = point(surface1, points1[0], *second);
    return;
  }
  if (coincide(points2)) {
    first = side(surface1, points1);
    if (first != nullptr) second = point(surface2, points2[0], *first);
    return;
  }
  // From here point i of one side is paired with point i of the other, so different counts are
  // refused.
  if (n1 != n2) return;
  if (n1 == 2) {
    first = new MbSurfaceCurve(surface1, points1[0], points1[1], mt_LineSegment);
    second = new MbSurfaceCurve(surface2, points2[0], points2[1], mt_LineSegment);
    return;
  }
  MbCurve2D* c1 = nullptr;
  MbCurve2D* c2 = nullptr;
  if (Math3D::smoothCurveType == mt_Bezier) {
    c1 = CreatePolyCurve(points1, mt_Bezier);
    c2 = CreatePolyCurve(points2, mt_Bezier);
  } else {
    CreateSmoothParamCurves(surface1, points1, c1, surface2, points2, c2);
  }
  if (c1 == nullptr || c2 == nullptr) {
    // Neither curve has been given to a surface curve yet, so the one that was made is deleted
    // here; deleting a null pointer does nothing.
    delete c1;
    delete c2;
    return;
  }
  // Returned without a hold taken here; a blend built from the two curves takes its own.
  first = new MbSurfaceCurve(surface1, *c1, true);
  second = new MbSurfaceCurve(surface2, *c2, true);
}

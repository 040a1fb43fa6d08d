// The geometric queries of a face: placements, normals, angles, distances, comparisons and the
// replacement of its carrier.
#include <cmath>
#include <memory>
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve2d/curve2d_contour_correct.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"

namespace {

constexpr int kSurfaceIntersectionCurve = 37;
// A period not above this counts as none, so the search never steps by zero.
constexpr double kPeriodFloor = 1e-7;

// The placement with its y and z axes negated (x kept): a face of sense false looks the other way.
void TurnOver(MbPlacement3D& p) {
  // Only y needs negating, because z follows from x and y: with x = (1,0,0) and y = (0,1,0), the
  // new y = (0,-1,0) gives x cross y = (0,0,-1).
  MbVector3D y = p.GetAxisY();
  y.x = -y.x;
  y.y = -y.y;
  y.z = -y.z;
  p.InitXY(p.GetOrigin(), p.GetAxisX(), y, false);
}

void Negate(MbVector3D& v) {
  v.x = -v.x;
  v.y = -v.y;
  v.z = -v.z;
}

// The outward normal at the middle of the surface's rectangle and the point there.
void MiddleNormal(const MbSurface& s, bool sense, MbVector3D& n, MbCartPoint3D& p) {
  double u = 0.5 * (s.GetUMin() + s.GetUMax());
  double v = 0.5 * (s.GetVMin() + s.GetVMax());
  s.Normal(u, v, n);
  if (!sense) Negate(n);
  // Computed afresh, because Normal takes both parameters by reference and may correct them, and
  // the point must belong to the same place as the normal.
  u = 0.5 * (s.GetUMin() + s.GetUMax());
  v = 0.5 * (s.GetVMin() + s.GetVMax());
  s.PointOn(u, v, p);
}

// The region of a surface in its parameter plane: a curve-bounded surface's contours (not owned),
// else the border of its rectangle (owned).
struct Region {
  // Borrowed, so a Region must not outlive its surface. At most one of bounded and rect is set.
  const MbCurveBoundedSurface* bounded = nullptr;
  std::unique_ptr<MbContour> rect;

  explicit Region(const MbSurface& s) {
    if (s.IsA() == gt_CurveBoundedSurface)
      bounded = static_cast<const MbCurveBoundedSurface*>(&s);
    else
      rect.reset(s.MakeContour(true));
  }
  int Count() const { return bounded != nullptr ? bounded->GetCurvesCount() : (rect ? 1 : 0); }
  // Contour i; null when there is none.
  const MbContour* Get(int i) const {
    if (bounded == nullptr) return i == 0 ? rect.get() : nullptr;
    const MbContourOnSurface* c = bounded->GetCurve(i);
    return c != nullptr ? &c->GetContour() : nullptr;
  }
};

std::unique_ptr<MbContour> Moved(const MbContour& c, const MbMatrix& m) {
  std::unique_ptr<MbContour> copy(static_cast<MbContour*>(c.Duplicate()));
  copy->Transform(m);
  return copy;
}

// Callers read 1 as b lying inside a, 0 as an overlap that needs no further test, and -1 as
// nothing found in this order of arguments, which is why they also ask the other way round.
int Contains(const MbContour& a, const MbContour& b, double eu, double ev) {
  return IsContourContainContour(const_cast<MbContour&>(a), const_cast<MbContour&>(b), eu, ev);
}

// The overlap one period away: a is this face's movable copy, b the other's contour.
bool PeriodicSearch(const MbSurface& s1, MbContour& a, const MbContour& b) {
  const MbSurface& basis = s1.GetSurface();
  const double pu = basis.GetUPeriod(), pv = basis.GetVPeriod();
  const double eu1 = s1.GetUEpsilon(), ev1 = s1.GetVEpsilon();
  // Written as negated tests so that a period that is not a number also counts as none.
  if (!(pu > kPeriodFloor) && !(pv > kPeriodFloor)) return false;
  MbRect boxA, boxB;
  a.AddYourGabaritTo(boxA);
  b.AddYourGabaritTo(boxB);
  // Each sweep moves a by whole periods until its low (high) side passes b's: at most the number
  // of periods between the boxes, which a non-finite box would make unbounded.
  auto sweep = [&](double period, bool alongU) {
    double lowA = alongU ? boxA.left : boxA.bottom, lowB = alongU ? boxB.left : boxB.bottom;
    double highA = alongU ? boxA.right : boxA.top, highB = alongU ? boxB.right : boxB.top;
    if (!std::isfinite(lowA) || !std::isfinite(lowB) || !std::isfinite(highA) || !std::isfinite(highB))
      return false;
    // With period 6, a from 0 to 2 and b from 13 to 15, the limit is ceil(26 / 6) + 2 = 7 steps.
    // The upward sweep tries a at 6, 12 and 18 unless a hit ends it sooner, then stops because 18
    // is no longer below 13.
    const double limit = std::ceil((std::fabs(lowB - lowA) + std::fabs(highB - highA)) / period) + 2.0;
    for (int dir = 0; dir < 2; ++dir) {
      double shift = 0.0;
      for (int k = 0; k < limit && (dir == 0 ? lowA < lowB : highA > highB); ++k) {
        const double step = dir == 0 ? period : -period;
        a.Move(alongU ? MbVector(step, 0.0) : MbVector(0.0, step));
        lowA += step;
        highA += step;
        shift += step;
        // A hit leaves a at its shifted place, so the caller must pass a copy that it does not
        // need afterwards.
        if (Contains(b, a, eu1, ev1) == 0) return true;
      }
      // Both a and its bounds go back by the whole shift, so the downward direction, and after it
      // the sweep along v, starts from the original place.
      if (shift != 0.0) a.Move(alongU ? MbVector(-shift, 0.0) : MbVector(0.0, -shift));
      lowA -= shift;
      highA -= shift;
    }
    return false;
  };
  if (pu > kPeriodFloor && sweep(pu, true)) return true;
  if (pv > kPeriodFloor && sweep(pv, false)) return true;
  return false;
}

// True when c(moved copy of some further contour of r, x) is 1 (x lies in a hole).
bool InHole(const Region& r, const MbMatrix* m, const MbContour& x, double eu, double ev) {
  // Contour 0 is the outer border, which the caller has already tested; the contours from 1 on are
  // the holes.
  for (int i = 1; i < r.Count(); ++i) {
    const MbContour* h = r.Get(i);
    if (h == nullptr) continue;
    if (m != nullptr) {
      if (Contains(*Moved(*h, *m), x, eu, ev) == 1) return true;
    } else if (Contains(*h, x, eu, ev) == 1) {
      return true;
    }
  }
  return false;
}

} // namespace

bool MbFace::GetPlacement(MbPlacement3D* place) const {
  if (surface == nullptr) return false;
  if (place == nullptr) return surface->GetPlacement(nullptr);
  // Filled locally first, so that the caller's placement stays untouched when the surface has
  // none.
  MbPlacement3D p;
  if (!surface->GetPlacement(&p)) return false;
  if (!sense) TurnOver(p);
  *place = p;
  return true;
}

bool MbFace::GetPlanePlacement(MbPlacement3D& place) const {
  if (surface == nullptr || !surface->GetPlanePlacement(place)) return false;
  if (!sense) TurnOver(place);
  return true;
}

bool MbFace::GetSurfacePlacement(MbPlacement3D& place) const {
  return surface != nullptr && surface->GetPlanePlacement(place);
}

void MbFace::Normal(double& u, double& v, MbVector3D& n) const {
  n = MbVector3D();
  if (surface == nullptr) return;
  surface->_Normal(u, v, n);
  if (!sense) Negate(n);
}

bool MbFace::CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& places) {
  return surface != nullptr && surface->CreateNormalPlacements(dir, angle, places);
}

bool MbFace::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& places) {
  return surface != nullptr && surface->CreateTangentPlacements(dir, places);
}

bool MbFace::IsColinear(const MbCurveEdge& e) const {
  MbPlacement3D p;
  if (!GetPlacement(&p) || !e.IsStraight()) return false;
  MbVector3D d;
  e.GetMidleDerive(d);
  // An edge perpendicular to the normal runs parallel to the face's plane but need not lie in it.
  // The face's sense makes no difference here.
  return d.Ortogonal(p.GetAxisZ());
}

bool MbFace::AngleWithEdge(const MbCurveEdge& e, double& angle) const {
  MbPlacement3D p;
  if (!GetPlacement(&p) || !e.IsStraight()) return false;
  MbVector3D t;
  e.Tangent(0.5, t);
  // Measured from the face's normal and not from its plane, so an edge parallel to the plane gives
  // a right angle.
  angle = t.Angle(p.GetAxisZ());
  return true;
}

bool MbFace::AngleWithFace(const MbFace& other, double& angle) const {
  // Success also proves that both surfaces exist, which the dereferences below rely on.
  if (!GetPlacement(nullptr) || !other.GetPlacement(nullptr)) return false;
  MbVector3D nA, nB;
  MbCartPoint3D pA, pB;
  MiddleNormal(*surface, sense, nA, pA);
  MiddleNormal(*other.surface, other.sense, nB, pB);
  MbVector3D cross = nA | nB;
  double s = cross.Length();
  // Nearly parallel normals get a plain zero sine, so that rounding noise cannot choose the sign:
  // equal directions end at the angle pi, opposite ones at 0.
  if (s < Math3D::angleEpsilon) {
    s = 0.0;
  } else {
    const MbVector3D d(pB.x - pA.x, pB.y - pA.y, pB.z - pA.z);
    // When each middle point lies on the side the other face's normal points to, the corner is
    // concave, and the negative sine records that.
    if (d * nA > 0.0 && d * nB < 0.0) s = -s;
  }
  const double c = nA * nB;
  const double a = (c != 0.0 || s != 0.0) ? std::atan2(s, c) : 0.0;
  // Turns the angle between the normals into the angle between the faces, negative for a concave
  // corner. With nA = (1,0,0) and nB = (0,1,0), s = 1 and c = 0 give a = pi/2 and the angle pi/2;
  // the concave case has s = -1, a = -pi/2 and the angle -pi/2.
  angle = a >= 0.0 ? M_PI - a : -(M_PI + a);
  return true;
}

bool MbFace::PointProjection(const MbCartPoint3D& p, MbCartPoint3D& q, double& d) const {
  MbPlacement3D place;
  if (!GetPlacement(&place)) return false;
  place.PointProjection(p, q);
  d = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
  return true;
}

double MbFace::DistanceToFace(const MbFace& other, MbCartPoint3D& p, MbCartPoint3D& q) const {
  // A negative answer cannot be mistaken for a distance; p and q stay untouched.
  if (surface == nullptr || other.surface == nullptr) return -1.0;
  double ua = 0.0, va = 0.0, ub = 0.0, vb = 0.0;
  const double d = surface->DistanceToSurface(*other.surface, ua, va, ub, vb);
  surface->PointOn(ua, va, p);
  other.surface->PointOn(ub, vb, q);
  return d;
}

double MbFace::DistanceToEdge(const MbCurveEdge& e, MbCartPoint3D& pFace, MbCartPoint3D& pEdge) const {
  // The edge's method takes its points in the order edge, face, so the two are swapped here.
  return e.DistanceToFace(*this, pEdge, pFace);
}

bool MbFace::IsPossibleCreateThin(double d) const {
  if (surface == nullptr) return false;
  const MbSurface& basis = surface->GetSurface();
  const double r = std::fabs(basis.GetFilletRadius());
  if (r <= Math3D::lengthEpsilon || std::fabs(d) < r - Math3D::lengthEpsilon) return true;
  bool salient = basis.Salient();
  if (!sense) salient = !salient;
  // From the radius on, the sign of d decides. With r = 5 and a salient face, d = -3 has already
  // passed above, d = 6 gives true and d = -6 gives false; for a face that is not salient the
  // signs swap.
  return salient != (d < 0.0);
}

bool MbFace::IsSimilarToFace(const MbFace& other, bool& sameSense, bool& bothPlanes) const {
  if (surface == nullptr || other.surface == nullptr || !surface->IsSimilarToSurface(*other.surface))
    return false;
  const double u = 0.5 * (surface->GetUMin() + surface->GetUMax());
  const double v = 0.5 * (surface->GetVMin() + surface->GetVMax());
  MbCartPoint3D p;
  surface->_PointOn(u, v, p);
  double ub = 0.0, vb = 0.0;
  // The normals have to be compared at one place in space, so this surface's middle point is
  // projected to find the other surface's parameters there.
  other.surface->NearPointProjection(p, ub, vb, true);
  MbVector3D nA, nB;
  surface->_Normal(u, v, nA);
  other.surface->_Normal(ub, vb, nB);
  if (!sense) Negate(nA);
  if (!other.sense) Negate(nB);
  sameSense = nA * nB >= 0.0;
  bothPlanes = other.surface->GetSurface().IsA() == gt_Plane && surface->GetSurface().IsA() == gt_Plane;
  return true;
}

bool MbFace::IsCorrelate(const MbFace& other) const {
  if (surface == nullptr || other.surface == nullptr) return false;
  const MbSurface& s1 = *surface;
  const MbSurface& s2 = *other.surface;
  MbMatrix m;
  // m carries this surface's parameters into the other's, and the containment tests below run in
  // that plane; without such a matrix the faces do not correlate.
  if (!s1.GetMatrixToSurface(s2, m)) return false;
  const double eu = s2.GetUEpsilon(), ev = s2.GetVEpsilon();
  const Region r1(s1), r2(s2);
  const bool b1 = r1.bounded != nullptr, b2 = r2.bounded != nullptr;
  if ((b1 || b2) && (r1.Get(0) == nullptr || r2.Get(0) == nullptr)) return false;
  if (r1.Get(0) == nullptr || r2.Get(0) == nullptr) return false;
  std::unique_ptr<MbContour> a = Moved(*r1.Get(0), m); // this face's region in the other's plane
  const MbContour& b = *r2.Get(0);
  if (b1 && b2) {
    // With 0 the answer is settled. With 1 the other region lies within this outer border, and the
    // faces correlate unless it falls into one of the holes.
    const int ab = Contains(*a, b, eu, ev);
    if (ab == 0) return true;
    if (ab == 1) return !InHole(r1, &m, b, eu, ev);
    const int ba = Contains(b, *a, eu, ev);
    if (ba == 0) return true;
    if (ba == 1) return !InHole(r2, nullptr, *a, eu, ev);
    return PeriodicSearch(s1, *a, b);
  }
  if (b1) { // b is the other's rectangle
    // The rectangle has no holes, so any answer but -1 is enough; only the reverse order has to
    // look at this face's holes.
    if (Contains(b, *a, eu, ev) != -1) return true;
    const int ar = Contains(*a, b, eu, ev);
    if (ar == 0) return true;
    if (ar == 1) return !InHole(r1, &m, b, eu, ev);
    return PeriodicSearch(s1, *a, b);
  }
  if (b2) { // a is this rectangle moved
    if (Contains(*a, b, eu, ev) != -1) return true;
    const int bt = Contains(b, *a, eu, ev);
    if (bt == 0) return true;
    if (bt == 1) return !InHole(r2, nullptr, *a, eu, ev);
    return PeriodicSearch(s1, *a, b);
  }
  if (Contains(*a, b, eu, ev) != -1 || Contains(b, *a, eu, ev) != -1) return true;
  return PeriodicSearch(s1, *a, b);
}

namespace {

// The edge-curve step of a carrier change, shared by both forms: change(curve) for the whole curve
// of a one-face edge, changeHalf(surface curve) for this face's half of a shared one.
template <class Whole, class Half>
void ChangeEdgeCarriers(const MbFace& face, const MbSurface& oldCarrier, Whole whole, Half half) {
  // An edge with this face on both sides is met once for each use, and ChooseCurve is given the
  // orientation of that use.
  for (unsigned i = 0; i < face.GetLoopsCount(); ++i) {
    const MbLoop* loop = face.GetLoop(static_cast<int>(i));
    for (unsigned j = 0; loop != nullptr && j < loop->GetEdgesCount(); ++j) {
      const MbOrientedEdge* oe = loop->GetOrientedEdge(static_cast<int>(j));
      if (oe == nullptr || oe->GetCurveEdge() == nullptr) continue;
      MbCurveEdge& e = *oe->GetCurveEdge();
      e.SetChangedFlag(true); // the flag only: the faces are marked by the caller's SetChanged
      MbCurve3D* curve = e.GetCurve();
      if (curve == nullptr) continue;
      const MbFace* plus = e.GetFacePlus();
      const MbFace* minus = e.GetFaceMinus();
      // Without a second face the whole curve can follow the new carrier; on a shared edge the
      // other face's half has to stay on its own surface.
      if ((plus == &face && minus == nullptr) || (minus == &face && plus == nullptr)) {
        whole(*curve);
        continue;
      }
      const MbCurve2D* c = e.ChooseCurve(oldCarrier, face.IsSameSense(), oe->GetOrientation());
      if (c == nullptr || curve->IsA() != kSurfaceIntersectionCurve) continue;
      auto* x = static_cast<MbSurfaceIntersectionCurve*>(curve);
      // The halves are members of the intersection curve, which is not const here.
      if (&x->GetCurveOne().GetCurve() == c) half(const_cast<MbSurfaceCurve&>(x->GetCurveOne()));
      if (&x->GetCurveTwo().GetCurve() == c) half(const_cast<MbSurfaceCurve&>(x->GetCurveTwo()));
      x->Refresh();
    }
  }
}

} // namespace

bool MbFace::ChangeCarrier(MbSurface& oldCarrier, MbSurface& newCarrier) {
  if (surface == nullptr) return false;
  SetChanged();
  if (surface->IsA() == gt_CurveBoundedSurface) {
    surface->ChangeCarrier(oldCarrier, newCarrier);
  } else if (&oldCarrier.GetSurface() == surface) {
    MbSurface* repl = const_cast<MbSurface*>(&newCarrier.GetSurface());
    ++repl->useCount; // counted before the old one goes, in case they are one
    // Given back without a delete, even at 0: the edge step below still reads oldCarrier.
    if (--surface->useCount < 0) surface->useCount = 0;
    surface = repl;
  } else {
    surface->ChangeCarrier(oldCarrier, newCarrier);
  }
  ChangeEdgeCarriers(
      *this, oldCarrier, [&](MbCurve3D& c) { c.ChangeCarrier(oldCarrier, newCarrier); },
      [&](MbSurfaceCurve& sc) { sc.ChangeCarrier(oldCarrier, newCarrier); });
  return true;
}

bool MbFace::ChangeCarrierBorne(MbSurface& oldCarrier, MbSurface& newCarrier, MbMatrix& m) {
  if (surface == nullptr) return false;
  // Asked before the swap, because afterwards surface no longer leads to the old carrier.
  const bool same = &surface->GetSurface() == &oldCarrier.GetSurface();
  SetChanged();
  if (surface->IsA() != gt_CurveBoundedSurface && &oldCarrier.GetSurface() == surface) {
    MbSurface* repl = const_cast<MbSurface*>(&newCarrier.GetSurface());
    ++repl->useCount;
    if (--surface->useCount < 0) surface->useCount = 0;
    surface = repl;
  } else {
    surface->ChangeCarrierBorne(oldCarrier, newCarrier, m);
  }
  ChangeEdgeCarriers(
      *this, oldCarrier,
      [&](MbCurve3D& c) {
        if (c.IsA() == kSurfaceIntersectionCurve)
          static_cast<MbSurfaceIntersectionCurve&>(c).ChangeCarrierBorne(oldCarrier, newCarrier, m);
        else if (c.IsA() == gt_SurfaceCurve)
          static_cast<MbSurfaceCurve&>(c).ChangeCarrierBorne(oldCarrier, newCarrier, m);
      },
      [&](MbSurfaceCurve& sc) { sc.ChangeCarrierBorne(oldCarrier, newCarrier, m); });
  // A left-handed matrix mirrors the parameter plane and with it the surface normal, so the sense
  // is switched to keep the outward side. This must follow the edge step, where ChooseCurve is
  // given the sense the face had before the change.
  if (same && m.IsLeft()) sense = !sense;
  return true;
}

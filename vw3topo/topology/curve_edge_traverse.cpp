// The traverses of an edge: looking from a point of the edge a short step into one of its faces.
#include <cmath>
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"

namespace {

constexpr int kSurfaceIntersectionCurve = 37;
// Length of the probe step in the parameter plane, taken along a unit vector; the window limits
// below are signed border distances measured against it.
constexpr double kOffset = 0.005;
constexpr double kWindowLow = -0.0049;  // 0.98 of the offset
constexpr double kWindowHigh = -0.0001; // 0.02 of the offset

const MbSurfaceIntersectionCurve* Intersection(const MbCurve3D* c) {
  if (c == nullptr || c->IsA() != kSurfaceIntersectionCurve) return nullptr;
  return static_cast<const MbSurfaceIntersectionCurve*>(c);
}

// Our half of the curve on f: chosen by the use on a seam of one surface, else by f's carrier.
// ours is 1 or 2; null when f carries neither.
const MbSurfaceCurve* OurHalf(const MbCurveEdge& e, const MbSurfaceIntersectionCurve& x, const MbFace& f,
                              bool side, int& ours) {
  ours = 0;
  // With one surface on both halves the carrier can't tell them apart, so the half is found by
  // comparing the image ChooseCurve returns with each half's curve by identity; this is the case
  // where side matters.
  if (x.GetOneSurfacePnt() == x.GetTwoSurfacePnt()) {
    const MbCurve2D* chosen = e.ChooseCurve(&f, side);
    if (chosen != nullptr && chosen == &x.GetCurveOne().GetCurve())
      ours = 1;
    else if (chosen != nullptr && chosen == &x.GetCurveTwo().GetCurve())
      ours = 2;
  } else if (f.GetSurface() != nullptr) {
    // The surface beneath the face's own one is compared, since the halves are matched by object
    // identity and the face may carry a bounded surface.
    const MbSurface* carrier = &f.GetSurface()->GetSurface();
    if (carrier == x.GetOneSurfacePnt())
      ours = 1;
    else if (carrier == x.GetTwoSurfacePnt())
      ours = 2;
  }
  if (ours == 0) return nullptr;
  return ours == 1 ? &x.GetCurveOne() : &x.GetCurveTwo();
}

// On a range of 2 to 6, w = 0.25 gives 3 along and 5 against. The negated test also sends NaN to
// 0.
double Map(double w, double a, double b, bool along) {
  if (!(w >= 0.0)) w = 0.0;
  if (w > 1.0) w = 1.0;
  return along ? a * (1.0 - w) + b * w : a * w + b * (1.0 - w);
}

// One reduction into [lo, hi] by a whole number of periods: a period of 0 (or one that is not
// finite) leaves the value, which repeated addition would chase for ever.
double Wrap(double x, double lo, double hi) {
  // With the range 0 to 6, -0.5 becomes 5.5. A value already inside, both limits included, is
  // returned as it is, so hi is not folded onto lo.
  const double p = hi - lo;
  if (!(p > 0.0) || !std::isfinite(p) || !std::isfinite(x) || (x >= lo && x <= hi)) return x;
  double r = std::fmod(x - lo, p);
  if (r < 0.0) r += p;
  return lo + r;
}

} // namespace

// Finds the edge's image on f, probes a small step to both sides of it against f's border, and
// then takes each normal either at a stepped point or, where the probe left the face, at the edge
// point.
bool MbCurveEdge::GetTraverses(const MbFace* f, bool side, double w, MbCartPoint& uv, MbVector3D& nPlus,
                               MbVector3D& nMinus, MbVector3D& chordPlus, MbVector3D& chordMinus) const {
  nPlus = nMinus = chordPlus = chordMinus = MbVector3D();
  const MbSurfaceIntersectionCurve* x = Intersection(curve);
  if (x == nullptr || f == nullptr || f->GetSurface() == nullptr) return false;
  int ours = 0;
  const MbSurfaceCurve* half = OurHalf(*this, *x, *f, side, ours);
  if (half == nullptr) return false;
  const MbCurve2D& c = half->GetCurve();
  const MbSurface& our = half->GetSurface();
  const MbSurfaceCurve& other = ours == 1 ? x->GetCurveTwo() : x->GetCurveOne();
  double t = Map(w, c.GetTMin(), c.GetTMax(), sense);
  MbCartPoint3D p;
  MbCartPoint uv1, uv2;
  // When both images are found, p is evaluated on our surface so that the chords start exactly
  // there; otherwise the image and the space curve are asked separately, each with its own copy of
  // t because PointOn may correct its parameter.
  if (x->PointOn(t, uv1, uv2)) {
    uv = ours == 1 ? uv1 : uv2;
    our._PointOn(uv.x, uv.y, p);
  } else {
    double tc = t;
    c.PointOn(tc, uv);
    double tx = t;
    x->PointOn(tx, p);
  }
  MbVector d;
  double td = t;
  c.FirstDer(td, d);
  MbVector m(-d.y, d.x);
  const double ml = std::hypot(m.x, m.y);
  // Too short a derivative gives no side direction, and the division below needs a nonzero length.
  // A derivative (3, 4) gives m = (-0.8, 0.6).
  if (ml < Math3D::paramRegion) return false;
  m = MbVector(m.x / ml, m.y / ml);
  if (sense != f->IsSameSense()) m = MbVector(-m.x, -m.y);
  // These two points serve the border test only; the points where the normals are taken get their
  // own step further down.
  MbCartPoint ap(uv.x + kOffset * m.x, uv.y + kOffset * m.y);
  MbCartPoint am(uv.x - kOffset * m.x, uv.y - kOffset * m.y);
  const MbSurface& s = *f->GetSurface();
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  bool uClosed = s.IsUClosed(), vClosed = s.IsVClosed();
  // A bounded surface that is not closed itself still counts as closed here when the image lies on
  // its limit and the point one period of the base surface away is inside too.
  if (s.IsA() == gt_CurveBoundedSurface) {
    const MbSurface& b = s.GetSurface();
    const double pu = b.GetUMax() - b.GetUMin(), pv = b.GetVMax() - b.GetVMin();
    auto inside = [&](double u, double v) { return s.PointClassification(MbCartPoint(u, v)) >= 0; };
    if (!uClosed && s.IsUTouch())
      uClosed = (std::fabs(uv.x - umin) < Math3D::paramAccuracy && inside(uv.x + pu, uv.y)) ||
                (std::fabs(uv.x - umax) < Math3D::paramAccuracy && inside(uv.x - pu, uv.y));
    if (!vClosed && s.IsVTouch())
      vClosed = (std::fabs(uv.y - vmin) < Math3D::paramAccuracy && inside(uv.x, uv.y + pv)) ||
                (std::fabs(uv.y - vmax) < Math3D::paramAccuracy && inside(uv.x, uv.y - pv));
  }
  // Without this a step over the seam would look like leaving the face: in a range 0 to 6, -0.005
  // becomes 5.995.
  if (uClosed) {
    ap.x = Wrap(ap.x, umin, umax);
    am.x = Wrap(am.x, umin, umax);
  }
  if (vClosed) {
    ap.y = Wrap(ap.y, vmin, vmax);
    am.y = Wrap(am.y, vmin, vmax);
  }
  double tolP = 0.0, tolM = 0.0;
  double dp = f->DistanceToBorder(ap, tolP);
  double dm = f->DistanceToBorder(am, tolM);
  auto inWindow = [](double v) { return kWindowLow < v && v < kWindowHigh; };
  if (inWindow(dp) || inWindow(dm)) {
    // Just outside: the edge itself may run along the border; sample it to tell.
    const double t0 = c.GetTMin(), t1 = c.GetTMax();
    bool touching = false, negative = false, positive = false;
    double sum = 0.0;
    int count = 0;
    // Ten interior samples at elevenths of the range, the ends left out; samples where the images
    // can't be found don't count towards the mean.
    for (int i = 1; i <= 10; ++i) {
      const double ti = ((11 - i) * t0 + i * t1) / 11.0;
      MbCartPoint q1, q2;
      if (!x->PointOn(ti, q1, q2)) continue;
      double xi = 0.0;
      const double di = f->DistanceToBorder(ours == 1 ? q1 : q2, xi);
      if (std::fabs(di) < 0.0001 && std::fabs(di) < xi) touching = true;
      (di < 0.0 ? negative : positive) = true;
      sum += di;
      ++count;
    }
    if (count > 0) {
      // Distances of both signs mean that the edge crosses the border, which is handled like
      // running along it.
      if (negative && positive) touching = true;
      const double mean = sum / count;
      for (double* v : {&dp, &dm}) {
        if (!inWindow(*v)) continue;
        // Setting -kOffset makes the drop test below succeed, while 0 keeps the side for
        // tolerances under 0.0049; a mean between the two limits leaves the measured distance to
        // decide.
        if (touching || mean < 0.0001)
          *v = -kOffset;
        else if (std::fabs(mean) > 0.0001 + Math3D::paramRegion)
          *v = 0.0;
      }
    }
  }
  // The border tolerance makes dropping easier: with 0 a side goes at -0.0049 or below, with 0.001
  // already at -0.0039.
  const bool dropP = dp <= tolP - 0.0049;
  const bool dropM = dm <= tolM - 0.0049;
  MbVector3D du, dv;
  our._DeriveU(uv.x, uv.y, du);
  our._DeriveV(uv.x, uv.y, dv);
  double h = our.IsA() == gt_Plane && other.GetSurface().IsA() == gt_Plane ? 0.01 : 0.05;
  if (tolP > Math3D::paramRegion || tolM > Math3D::paramRegion) h *= 2.0;
  const double lu = du.Length(), lv = dv.Length();
  // Turns the space step h into a parameter step: a derivative of length 10 and h = 0.05 give
  // 0.005. The fixed value avoids dividing by a vanishing derivative, as at a pole.
  const double ku = lu > Math3D::paramAccuracy ? h / lu : 0.005;
  const double kv = lv > Math3D::paramAccuracy ? h / lv : 0.005;
  auto sideNormal = [&](bool drop, double sign, MbVector3D& n, MbVector3D& chord) {
    if (drop) {
      our._Normal(uv.x, uv.y, n);
    } else {
      const double qu = uv.x + sign * m.x * ku, qv = uv.y + sign * m.y * kv;
      MbCartPoint3D q;
      our._PointOn(qu, qv, q);
      chord = MbVector3D(q.x - p.x, q.y - p.y, q.z - p.z);
      our._Normal(qu, qv, n);
    }
    if (!f->IsSameSense()) n = MbVector3D(-n.x, -n.y, -n.z);
  };
  sideNormal(dropP, 1.0, nPlus, chordPlus);
  sideNormal(dropM, -1.0, nMinus, chordMinus);
  return true;
}

// Builds the direction from the image's normal in the parameter plane, lifts it into space as a
// short chord on our surface, and checks its sign against the other face's outer normal.
bool MbCurveEdge::GetOutTraverse(const MbFace* f, bool side, double w, MbCartPoint3D& p, MbVector3D& dir,
                                 MbCartPoint& uv, MbVector& dir2, bool& agrees) const {
  dir = MbVector3D();
  const MbSurfaceIntersectionCurve* x = Intersection(curve);
  if (x == nullptr || f == nullptr || facePlus == nullptr || faceMinus == nullptr) return false;
  const MbFace* otherFace = nullptr;
  if (x->GetOneSurfacePnt() == x->GetTwoSurfacePnt()) {
    otherFace = side ? faceMinus : facePlus;
  } else {
    if (f != facePlus && f != faceMinus) return false;
    // On two different surfaces the face itself settles the side, and the caller's value is
    // overwritten.
    side = f == facePlus;
    otherFace = side ? faceMinus : facePlus;
  }
  int ours = 0;
  const MbSurfaceCurve* half = OurHalf(*this, *x, *f, side, ours);
  if (half == nullptr) return false;
  const MbSurfaceCurve& other = ours == 1 ? x->GetCurveTwo() : x->GetCurveOne();
  const MbCurve2D& c = half->GetCurve();
  const MbSurface& our = half->GetSurface();
  // Here w follows the oriented use: with side false, w = 0 lies at the end vertex, unlike in
  // GetTraverses.
  double t = Map(w, c.GetTMin(), c.GetTMax(), sense == side);
  double tc = t;
  c.PointOn(tc, uv);
  MbVector d;
  tc = t;
  c.FirstDer(tc, d);
  dir2 = MbVector(-d.y, d.x);
  const double l = std::hypot(dir2.x, dir2.y);
  if (l < Math3D::paramRegion) return false;
  dir2 = MbVector(dir2.x / l, dir2.y / l);
  if (sense != f->IsSameSense()) dir2 = MbVector(-dir2.x, -dir2.y);
  if (side) dir2 = MbVector(-dir2.x, -dir2.y);
  our._PointOn(uv.x, uv.y, p);
  MbCartPoint3D q;
  our._PointOn(uv.x + kOffset * dir2.x, uv.y + kOffset * dir2.y, q);
  dir = MbVector3D(q.x - p.x, q.y - p.y, q.z - p.z);
  // A zero chord stays zero; its product with the normal is then 0, so nothing is reversed and
  // agrees stays true.
  if (dir.Length() != 0.0) dir.Normalize();
  agrees = true;
  MbCartPoint ouv;
  // The other half is evaluated at the same t, as both halves share the curve's parameter.
  double to = t;
  other.GetCurve().PointOn(to, ouv);
  MbVector3D n;
  other.GetSurface()._Normal(ouv.x, ouv.y, n);
  if (!otherFace->IsSameSense()) n = MbVector3D(-n.x, -n.y, -n.z);
  // Both directions are turned together so that dir and dir2 keep describing the same step; a
  // product of exactly 0 counts as agreeing.
  if (dir * n < 0.0) {
    dir = MbVector3D(-dir.x, -dir.y, -dir.z);
    dir2 = MbVector(-dir2.x, -dir2.y);
    agrees = false;
  }
  return true;
}

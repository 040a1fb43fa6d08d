/*
 * Answers the two section directions and the angle of a blended edge, with derivatives up to the
 * third, at a spine parameter. Init fills a parameter-ordered cache of exact sections, and that
 * cache must hold two nodes before any request is answered. A request first finds its bracket,
 * then either interpolates the two nodes or, with exact evaluation on, computes a section on the
 * spot. The const query methods still change state: the marks, the two section records, the
 * projectors and the last surface parameters are mutable, so concurrent queries on one object
 * share them.
 */
#include "vw3surf/blend/blended_edge_fun_common.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/detail/section_rule.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/blend/normal_derivatives.h"
#include "vw3surf/surface/projector.h"
#include "vw3surf/swept/offset_surface.h"

namespace {

// 2^-52: a parameter at a node.
constexpr double kAtNode = 2.220446049250313e-16;

bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const BlendFunHeptaVector& s) {
  return Finite(s.dirA) && Finite(s.dirADer) && Finite(s.dirB) && Finite(s.dirBDer) &&
         std::isfinite(s.angle) && std::isfinite(s.angleDer);
}

double Norm1(const MbVector3D& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

// y = p + h (s - 2 s^2 + s^3) p' + h (s^3 - s^2) q' + (3 s^2 - 2 s^3) (q - p) and its derivatives.
template <class T>
T Hermite(int order, double h, double s, const T& p, const T& pd, const T& q, const T& qd) {
  // Here s = (t - tp) / h runs from 0 to 1 over the bracket, while p' and q' are derivatives by t,
  // which is why powers of h appear. At s = 0.5 order 0 gives the mean of p and q plus h (p' - q')
  // / 8. Orders 2 and 3 divide by h even at the ends, so h must not be zero.
  switch (order) {
  case 0:
    return p + pd * (h * (s - 2 * s * s + s * s * s)) + qd * (h * (s * s * s - s * s)) +
           (q - p) * (3 * s * s - 2 * s * s * s);
  case 1:
    return pd * (3 * s * s - 4 * s + 1) + qd * (3 * s * s - 2 * s) + (q - p) * (6 * (s - s * s) / h);
  case 2:
    return pd * ((6 * s - 4) / h) + qd * ((6 * s - 2) / h) + (q - p) * (6 * (1 - 2 * s) / (h * h));
  // The third derivative of a cubic is constant over the bracket, hence no s here;
  // FourthDerivative relies on that.
  default:
    return (pd + qd) * (6 / (h * h)) - (q - p) * (12 / (h * h * h));
  }
}

const MbChartIntersection* ChartOf(const MbCurve3D* spine) {
  return spine != nullptr && spine->IsA() == gt_ChartIntersection
             ? static_cast<const MbChartIntersection*>(spine)
             : nullptr;
}

// A chart's surface as a working surface: an offset surface's basis with its distance, any other
// surface itself at distance 0.
const MbSurface& Working(const MbSurface& s, double& distance) {
  // One level of offset is removed. The caller adds the distance back when it differentiates, so
  // basis normals can be used with points that lie on the offset.
  distance = 0.0;
  if (s.IsA() != gt_OffsetSurface) return s;
  const auto& offset = static_cast<const MbOffsetSurface&>(s);
  distance = offset.GetDistance();
  return offset.GetBasisSurface();
}

bool SameSpine(const MbSurface& s, const MbCurve3D* spine) {
  return s.IsA() == gt_BlendedEdge && static_cast<const MbBlendedEdge&>(s).GetSpine() == spine;
}

bool SameBasis(const MbSurface& b, const MbSurface& chartSurface) {
  const MbSurface& c = chartSurface.GetBasisSurface();
  return &b == &c || b.IsSame(c);
}

// Whether s is one of the chart's surfaces (a blended edge on the same spine, or the same basis
// surface), first telling which.
bool IsSameNormal(const MbChartIntersection& chart, const MbSurface& s, bool& first) {
  // A blended edge is matched by the address of its spine, never by its basis surface. When
  // nothing matches, first is left false, so it means something only together with a true answer.
  if (s.IsA() == gt_BlendedEdge) {
    const MbCurve3D* spine = static_cast<const MbBlendedEdge&>(s).GetSpine();
    first = SameSpine(chart.GetSurface1(), spine);
    return first || SameSpine(chart.GetSurface2(), spine);
  }
  const MbSurface& b = s.GetBasisSurface();
  first = SameBasis(b, chart.GetSurface1());
  return first || SameBasis(b, chart.GetSurface2());
}

char RadiusSign(double r) { return r > 0.0 ? '-' : '+'; }

// a - (T a) T normalised (a unit vector turned across T), and its derivative kept across it.
void AcrossTangent(const MbVector3D& T, MbVector3D& a, MbVector3D& ad) {
  // T must be a unit vector or zero; with a zero T the vector is only normalised. The derivative
  // loses its part along a, because a vector of constant length can only change at right angles to
  // itself.
  a = a - T * (T * a);
  const double length = a.Length();
  if (length > 0.0) a /= length;
  ad = ad - a * (a * ad);
}

void Transform(BlendFunHeptaVector& s, const MbMatrix3D& m) {
  s.dirA.Transform(m);
  s.dirADer.Transform(m);
  s.dirB.Transform(m);
  s.dirBDer.Transform(m);
}

// Parameter, angle and angleDer stay as they are, since a rotation changes neither the spine's
// parameter nor the angle between the directions.
void Rotate(BlendFunHeptaVector& s, const MbAxis3D& axis, double angle) {
  s.dirA.Rotate(axis, angle);
  s.dirADer.Rotate(axis, angle);
  s.dirB.Rotate(axis, angle);
  s.dirBDer.Rotate(axis, angle);
}

} // namespace

PsBlendedEdgeFunCommon::~PsBlendedEdgeFunCommon() { DropProjectors(); }

// The projectors and the last surface parameters keep their default values: the copy has its own
// surfaces, and both destructors would otherwise delete the same projectors.
PsBlendedEdgeFunCommon::PsBlendedEdgeFunCommon(const PsBlendedEdgeFunCommon& other, MbBlendedEdge& o)
    : PsBlendedEdgeFun(other), owner(&o), cacheLast(other.cacheLast), cacheNodes(other.cacheNodes),
      cacheOrder(other.cacheOrder), sideMark(other.sideMark), sign1(other.sign1), sign2(other.sign2),
      current(other.current), next(other.next), exact(other.exact) {}

bool PsBlendedEdgeFunCommon::Init(MbBlendedEdge& edge) {
  const MbCurve3D* spine = edge.GetSpine();
  if (spine == nullptr || edge.GetSurfaceOne() == nullptr || edge.GetSurfaceTwo() == nullptr) return false;
  owner = &edge;
  const bool saved = exact;
  exact = true;
  // Everything left from an earlier build goes first, so a rejected call ends with too few nodes
  // instead of a mix of old and new ones.
  cacheNodes.clear();
  cacheOrder.clear();
  cacheLast = -1;
  current = BlendFunHeptaVector();
  next = BlendFunHeptaVector();
  const double umin = edge.GetUMin(), umax = edge.GetUMax();
  if (const MbChartIntersection* chart = ChartOf(spine)) {
    // The first section has to succeed, or the cache stays empty and Init answers false; later
    // sections that fail are merely skipped, which widens the bracket around them.
    InitChart(edge, *chart);
  } else if (std::isfinite(umin) && std::isfinite(umax) && umax > umin && ExactSection(umin, current)) {
    Add(current);
    // One step along the spine, floored so that the walk ends.
    double step = spine->DeviationStep(umax, 0.4);
    const double floor = Math3D::constParamRegion * (umax - umin);
    if (std::isfinite(step)) {
      step = std::max(step, floor);
      // The last step is stretched or shortened to between 0.5 and 1.5 steps, so no sliver is left
      // at the end. For a range 0 to 1 and step 0.3 the limit is 0.85: nodes fall at 0, 0.3 and
      // 0.6, and 0.9 is replaced by 1.
      const double tLast = umax - 0.5 * step;
      double t = umin;
      for (bool last = false; !last;) {
        t += step;
        if (t > tLast) {
          t = umax;
          last = true;
        }
        if (ExactSection(t, current)) Add(current);
      }
    }
    // The end angles are read back through GetFun, which clamps to the cached range. If the
    // section at umax failed, the last node that was made therefore decides about the pole.
    if (!edge.IsUClosed() && cacheLast > 0) {
      double angle = 0.0;
      GetFun(umin, nullptr, nullptr, &angle);
      if (angle < Math3D::constParamRegion) edge.SetPoleUMin();
      angle = 0.0;
      GetFun(umax, nullptr, nullptr, &angle);
      if (angle < Math3D::constParamRegion) edge.SetPoleUMax();
    }
  }
  Shrink();
  exact = saved;
  return cacheLast > 0;
}

PsBlendedEdgeFun* PsBlendedEdgeFunCommon::Duplicate(MbBlendedEdge& o) const {
  return new PsBlendedEdgeFunCommon(*this, o);
}

void PsBlendedEdgeFunCommon::Transform(const MbMatrix3D& matrix) {
  // The sections are carried along instead of being computed again, which keeps the node
  // parameters and the order valid.
  for (BlendFunHeptaVector& s : cacheNodes) ::Transform(s, matrix);
  ::Transform(current, matrix);
  ::Transform(next, matrix);
  DropProjectors();
}

// Directions, angles and parameters do not change under a translation, so the cache stays as it
// is.
void PsBlendedEdgeFunCommon::Move(const MbVector3D&) { DropProjectors(); }

void PsBlendedEdgeFunCommon::Rotate(const MbAxis3D& axis, double angle) {
  for (BlendFunHeptaVector& s : cacheNodes) ::Rotate(s, axis, angle);
  ::Rotate(current, axis, angle);
  ::Rotate(next, axis, angle);
  DropProjectors();
}

bool PsBlendedEdgeFunCommon::SetExact(bool e) const {
  // An unchanged value returns early, so the chart is told only about real changes.
  if (e == exact) return exact;
  exact = e;
  if (owner != nullptr)
    if (const MbChartIntersection* chart = ChartOf(owner->GetSpine())) chart->SetExact(e);
  return exact;
}

void PsBlendedEdgeFunCommon::ExactForm(double t1, double t2) {
  if (cacheLast < 0 || owner == nullptr || !std::isfinite(t1) || !std::isfinite(t2)) return;
  exact = true;
  double tol2 = Math3D::constParamRegion;
  if (const MbChartIntersection* chart = ChartOf(owner->GetSpine())) tol2 = RefineChart(*chart, t1, t2);
  const double angTol = Math::PI * Math3D::approxEpsilon;
  // Beyond the cached range nothing can be split: a range ends at the last node, or for a closed
  // edge (whose range may wrap) two spans of the cache past t1.
  if (cacheLast > 0) {
    const double last = NodeAt(cacheLast).parameter;
    t2 = owner->IsUClosed() ? std::min(t2, t1 + 2.0 * (last - NodeAt(0).parameter)) : std::min(t2, last);
  }
  // The walk stops tol2 short of t2, so that a remainder shorter than the tolerance does not start
  // another turn.
  const double tEnd = t2 - tol2;
  double t = t1;
  int inserted = 0;
  // Every turn moves t on by at least tol2, or inserts a node.
  const double turns = (t2 - t1) / tol2 + kMaxInserted + 1.0;
  for (double turn = 0.0; turn < turns && inserted < kMaxInserted; ++turn) {
    // t itself runs on unwrapped, so the loop can count its way past the seam of a closed edge;
    // only the copy tt is brought back into the edge's range for the lookup.
    double tt = t;
    owner->CorrectU(tt);
    int lo = 0, hi = 0;
    if (!FindNodes(tt, lo, hi)) break;
    const BlendFunHeptaVector p = NodeAt(lo), q = NodeAt(hi);
    double step = q.parameter - tt;
    // With fewer than three nodes FourthDerivative has no second bracket to compare and yields 0,
    // which MaxNodeStep would take as fine enough. Such a cache is therefore split without asking.
    if (cacheLast < 2 || q.parameter - p.parameter > MaxNodeStep(tt, angTol)) {
      const double tm = 0.5 * (p.parameter + q.parameter);
      BlendFunHeptaVector section;
      // The strict comparisons fail once the bracket is so short that its midpoint rounds to an
      // end; without them a duplicate node of zero distance would be inserted.
      if (tm > p.parameter && tm < q.parameter && ExactSection(tm, section)) {
        // Exact evaluation is switched off for this call so that GetFun returns the interpolant of
        // the old bracket. With it on, the exact section would be compared with itself. The
        // comparison must also come before Add, which makes tm a node.
        exact = false;
        MbVector3D a, b;
        double angle = 0.0;
        GetFun(tm, &a, &b, &angle);
        exact = true;
        const MbVector3D da = a - section.dirA, db = b - section.dirB;
        // On a mismatch t moves by tol2 only, so the next turn tests the left half. Take a bracket
        // 0 to 8 entered at 0: 4 is inserted, and the next turn looks at 0 to 4. Once that half
        // agrees, t jumps just past 4 and the half 4 to 8 gets its turn.
        if (std::max({std::fabs(da.x), std::fabs(da.y), std::fabs(da.z), std::fabs(db.x), std::fabs(db.y),
                      std::fabs(db.z), std::fabs(angle - section.angle)}) > angTol)
          step = 0.0;
        current = section;
        // The midpoint is kept even when the interpolation agreed, since the section is already
        // computed. Position hi puts it right before the upper node and so keeps the order sorted.
        Add(section, hi);
        ++inserted;
      }
    }
    t += step + tol2;
    if (!(t <= tEnd)) break;
  }
  Shrink();
  exact = false;
}

void PsBlendedEdgeFunCommon::GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  int lo = 0, hi = 0;
  // FindNodes also clamps t, so a request outside the cached range gets the end node. With fewer
  // than two nodes the outputs stay untouched.
  if (!FindNodes(t, lo, hi)) return;
  const BlendFunHeptaVector* p = &NodeAt(lo);
  const BlendFunHeptaVector* q = &NodeAt(hi);
  const double r = Radius(lo, hi);
  // The exact record takes the place of the lower node. If it lies at t, the next test returns it
  // as it is; if it is a reused record a little off t, the interpolant from it to the upper node
  // is evaluated. When no section can be made, the cached pair serves.
  if (exact && r > 0.0 && std::fabs(t - p->parameter) > r && std::fabs(t - q->parameter) > r) {
    if (const BlendFunHeptaVector* e = ExactAt(t, r, current)) p = e;
  }
  if (std::fabs(t - p->parameter) <= kAtNode) {
    if (a != nullptr) *a = p->dirA;
    if (b != nullptr) *b = p->dirB;
    if (angle != nullptr) *angle = p->angle;
    return;
  }
  const double h = q->parameter - p->parameter, d = t - p->parameter;
  // This test is relative to h because d was formed by a subtraction; at the upper node the stored
  // values are returned without the rounding of the cubic.
  if (std::fabs(h - d) < std::fabs(h) * kAtNode) {
    if (a != nullptr) *a = q->dirA;
    if (b != nullptr) *b = q->dirB;
    if (angle != nullptr) *angle = q->angle;
    return;
  }
  const double s = d / h;
  if (a != nullptr) *a = Hermite(0, h, s, p->dirA, p->dirADer, q->dirA, q->dirADer);
  if (b != nullptr) *b = Hermite(0, h, s, p->dirB, p->dirBDer, q->dirB, q->dirBDer);
  if (angle != nullptr) *angle = Hermite(0, h, s, p->angle, p->angleDer, q->angle, q->angleDer);
}

void PsBlendedEdgeFunCommon::FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  HermiteDer(1, t, a, b, angle);
}

void PsBlendedEdgeFunCommon::SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  HermiteDer(2, t, a, b, angle);
}

void PsBlendedEdgeFunCommon::ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  HermiteDer(3, t, a, b, angle);
}

double PsBlendedEdgeFunCommon::GetMaxAngle(double t1, double t2) const {
  if (cacheLast <= 1 || owner == nullptr) return Math::PI;
  owner->CorrectU(t1);
  owner->CorrectU(t2);
  int lo = 0, hi = 0, lo2 = 0, hi2 = 0;
  if (!FindNodes(t1, lo, hi) || !FindNodes(t2, lo2, hi2)) return Math::PI;
  hi = hi2;
  if (owner->IsUClosed() && t1 + Math3D::constParamEpsilon > t2) hi += cacheLast;
  const int count = cacheLast + 1;
  // Only the angles stored at the nodes are compared; the interpolant between them is not
  // evaluated, so the answer is as fine as the cache.
  double best = 0.0;
  for (int i = lo; i <= hi; ++i) {
    if (i == count) continue;
    best = std::max(best, NodeAt(i > count ? i - count : i).angle);
  }
  return best > 0.0 ? best : Math::PI;
}

void PsBlendedEdgeFunCommon::BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const {
  if (sideMark == '?' || owner == nullptr || dir == nullptr || dirDer == nullptr) return;
  // This is the same choice as in ExactSection: a nonzero side asks for the direction used there
  // as e1, zero for e2. When the side mark is '+' and the edge's sense is true, e1 comes from the
  // second working surface.
  const bool firstIsW1 = (sideMark == '+') != owner->IsSense();
  MbVector3D d, dd, tangent;
  const bool ok = firstIsW1 == (side != 0) ? ContactNormals(t, &d, &dd, nullptr, nullptr, tangent)
                                           : ContactNormals(t, nullptr, nullptr, &d, &dd, tangent);
  if (!ok) return;
  *dir = d;
  *dirDer = dd;
}

bool PsBlendedEdgeFunCommon::ContactNormals(double t, MbVector3D* dir1, MbVector3D* dir1Der, MbVector3D* dir2,
                                            MbVector3D* dir2Der, MbVector3D& tangent) const {
  if (owner == nullptr || (dir1 == nullptr && dir2 == nullptr) || (dir1 != nullptr && dir1Der == nullptr) ||
      (dir2 != nullptr && dir2Der == nullptr) || !std::isfinite(t))
    return false;
  const MbSurface* s1 = owner->GetSurfaceOne();
  const MbSurface* s2 = owner->GetSurfaceTwo();
  const MbCurve3D* spine = owner->GetSpine();
  if (s1 == nullptr || s2 == nullptr || spine == nullptr) return false;
  const double r1 = owner->GetRadiusOne(), r2 = owner->GetRadiusTwo();
  MbVector3D t0;
  // The last good parameters are the starting values of the local searches, so evaluating at
  // neighbouring spine parameters keeps the feet on the same part of the surface.
  MbCartPoint uv1(lastU1, lastV1), uv2(lastU2, lastV2);
  const MbSurface* w1 = s1;
  const MbSurface* w2 = s2;
  double d1 = r1, d2 = r2;
  if (const MbChartIntersection* chart = ChartOf(spine)) {
    // The chart node carries the point's parameters on both of the chart's surfaces.
    MbHeptaVector node;
    double tt = t;
    chart->PointOn(tt, node);
    if (node.parameter == -Math3D::determinantMax ||
        !Finite(MbVector3D(node.point.x, node.point.y, node.point.z)) || !Finite(node.tangent) ||
        !std::isfinite(node.firstU) || !std::isfinite(node.firstV) || !std::isfinite(node.secondU) ||
        !std::isfinite(node.secondV))
      return false;
    // The node is checked before the marks are decided, because they are decided once and a bad
    // node would fix them wrongly for the life of the object.
    if (sideMark == '?') DecideChartMarks(*chart, node);
    w1 = &Working(chart->GetSurface1(), d1);
    w2 = &Working(chart->GetSurface2(), d2);
    uv1 = MbCartPoint(node.firstU, node.firstV);
    uv2 = MbCartPoint(node.secondU, node.secondV);
    t0 = node.tangent;
  } else {
    // Without a chart the working surfaces are the edge's own in their own order, so the side mark
    // is '+' by definition and each sign follows from the radius alone.
    if (sideMark == '?') {
      sideMark = '+';
      sign1 = RadiusSign(r1);
      sign2 = RadiusSign(r2);
    }
    MbCartPoint3D point;
    spine->_PointOn(t, point);
    spine->_FirstDer(t, t0);
    if (!Finite(MbVector3D(point.x, point.y, point.z)) || !Finite(t0)) return false;
    if (!Project(*s1, r1, projector1, point, uv1) || !Project(*s2, r2, projector2, point, uv2)) return false;
  }
  struct Side {
    const MbSurface* surface;
    double u, v, distance;
    MbVector3D* dir;
    MbVector3D* der;
    char sign;
  };
  const Side sides[2] = {{w1, uv1.x, uv1.y, d1, dir1, dir1Der, sign1},
                         {w2, uv2.x, uv2.y, d2, dir2, dir2Der, sign2}};
  MbVector3D out[2][2];
  for (int i = 0; i < 2; ++i) {
    const Side& side = sides[i];
    if (side.dir == nullptr) continue;
    MbVector3D n, der;
    if (side.surface->IsA() == gt_Plane) {
      // A plane's normal is constant, so der stays zero and neither partials nor the spine tangent
      // are needed.
      side.surface->_Normal(side.u, side.v, n);
    } else {
      MbVector3D su, sv;
      side.surface->_DeriveU(side.u, side.v, su);
      side.surface->_DeriveV(side.u, side.v, sv);
      const MbVector3D cross = su | sv;
      const double length = cross.Length();
      // The bound grows with the size of the partials, so a small patch is not taken for a pole.
      // Writing the test as a negated comparison also rejects a length that is not a number.
      if (!(length > Math3D::constDoubleRegion * (Norm1(su) + Norm1(sv)))) return false;
      const double inv = 1.0 / length;
      MbVector3D nu, nv;
      NormalDerivatives(*side.surface, side.u, side.v, cross, inv, su, sv, nu, nv);
      n = cross * inv;
      // The spine runs on the surface S + d n, whose partials are su + d nu and sv + d nv. The
      // tangent must be expanded in these and not in the basis partials.
      if (std::fabs(side.distance) > Math3D::absEpsilon) {
        su += nu * side.distance;
        sv += nv * side.distance;
      }
      double x = 0.0, y = 0.0;
      // x and y are the speeds of u and v along the spine, and the chain rule gives the normal's
      // derivative. On a cylinder of radius 2 with u as angle and distance 1, su has length 3
      // after the correction; a spine of speed 3 around it gives x = 1, so the normal turns one
      // radian per unit of t.
      ExpandVector(su, sv, t0, x, y);
      der = nu * x + nv * y;
    }
    if (side.sign == '-') {
      n = -n;
      der = -der;
    }
    if (!Finite(n) || !Finite(der)) return false;
    out[i][0] = n;
    out[i][1] = der;
  }
  // The parameters are stored only after both sides succeeded, so a failed evaluation does not
  // spoil the start of the next search.
  lastU1 = uv1.x;
  lastV1 = uv1.y;
  lastU2 = uv2.x;
  lastV2 = uv2.y;
  if (dir1 != nullptr) {
    *dir1 = out[0][0];
    *dir1Der = out[0][1];
  }
  if (dir2 != nullptr) {
    *dir2 = out[1][0];
    *dir2Der = out[1][1];
  }
  tangent = t0;
  return true;
}

bool PsBlendedEdgeFunCommon::ExactSection(double t, BlendFunHeptaVector& record) const {
  MbVector3D w1, w1d, w2, w2d, tangent;
  if (!ContactNormals(t, &w1, &w1d, &w2, &w2d, tangent)) return false;
  const bool firstIsW1 = (sideMark == '+') != owner->IsSense();
  MbVector3D tangentDer;
  owner->GetSpine()->_SecondDer(t, tangentDer);
  // True in the first half of the edge, the middle included: for a range 0 to 10 it holds at 5 and
  // fails at 6.
  const bool rising = t - owner->GetUMin() <= owner->GetUMax() - t;
  const MbVector3D& e1 = firstIsW1 ? w1 : w2;
  const MbVector3D& e1d = firstIsW1 ? w1d : w2d;
  MbVector3D e2 = firstIsW1 ? w2 : w1;
  const MbVector3D& e2d = firstIsW1 ? w2d : w1d;
  // Directions within Math3D::constDoubleRegion of coinciding (or of being opposite) make a
  // section of zero width: the arc has no plane of its own there.
  const double c = e1 * e2;
  // Both directions have unit length, so c is the cosine of their angle. Making e2 exactly e1 or
  // -e1 gives a cross product of exactly zero, where rounding noise would otherwise pick an
  // arbitrary plane.
  if (c >= 1.0 - Math3D::constDoubleRegion)
    e2 = e1;
  else if (c <= -1.0 + Math3D::constDoubleRegion)
    e2 = -e1;
  BlendFunHeptaVector section;
  detail::SectionFromContacts(e1, e1d, e2, e2d, tangent, tangentDer, rising, section);
  section.parameter = t;
  if (!Finite(section)) return false;
  record = section;
  return true;
}

void PsBlendedEdgeFunCommon::ExpandVector(const MbVector3D& a, const MbVector3D& b, const MbVector3D& v,
                                          double& x, double& y) {
  // Cramer's rule on the normal equations; the part of v outside the plane of a and b drops out.
  // With a = (2, 0, 0), b = (0, 1, 0) and v = (4, 3, 5), det is 4 and the numerators are 8 and 12,
  // so x = 2 and y = 3.
  const double aa = a * a, bb = b * b, ab = a * b, av = a * v, bv = b * v;
  const double det = aa * bb - ab * ab;
  const double xn = bb * av - ab * bv, yn = aa * bv - av * ab;
  const auto coefficient = [det](double num) {
    // The size is compared by multiplication before anything is divided, so parallel or zero
    // vectors, for which det is 0, never reach the division.
    if (std::fabs(num) >= std::fabs(det) * Math3D::lengthMax)
      return num < 0.0 ? -Math3D::lengthMax : Math3D::lengthMax;
    return num / det;
  };
  x = coefficient(xn);
  y = coefficient(yn);
}

void PsBlendedEdgeFunCommon::InitChart(MbBlendedEdge& edge, const MbChartIntersection& chart) {
  const MbChart* nodes = chart.GetChart();
  const MbLimit* start = chart.GetStartLimit();
  const MbLimit* end = chart.GetEndLimit();
  if (!chart.IsBuilt() || nodes == nullptr || start == nullptr || end == nullptr ||
      start->nodes.Count() == 0 || end->nodes.Count() == 0)
    return;
  if (chart.GetSense() == '-') {
    // The edge holds its spine by count; turning it to run with its chart is the edge's own change.
    const_cast<MbChartIntersection&>(chart).Inverse();
    edge.InverseU();
  }
  // Without a section at the start the method returns with an empty cache, and Init then rejects
  // the edge.
  if (!LimitSections(*start, true)) return;
  // The first and last chart nodes are left to the limits, which would otherwise be entered twice.
  for (int i = 1; i < nodes->orderLast; ++i)
    if (ExactSection(nodes->Ordered(i).parameter, current)) Add(current);
  if (end->kind == 'T') {
    LimitSections(*end, false);
  } else if (chart.IsClosed()) {
    // The first section is copied to the end parameter instead of being computed again, so the two
    // ends of a closed edge agree to the last bit and the interpolant has no jump at the seam.
    current = NodeAt(0);
    current.parameter = nodes->Ordered(nodes->orderLast).parameter;
    Add(current);
  } else if (ExactSection(end->nodes[0].parameter, current)) {
    Add(current);
  }
}

bool PsBlendedEdgeFunCommon::LimitSections(const MbLimit& limit, bool atStart) {
  const int before = cacheLast;
  if (limit.kind != 'T' || limit.nodes.Count() < 2) {
    if (ExactSection(limit.nodes[0].parameter, current)) Add(current);
    return cacheLast > before;
  }
  // Two nodes, the end point and its inner neighbour: the section closes to zero width at the end.
  const MbHeptaVector& terminal = limit.nodes[0];
  // The inner section is made first because it may be needed as the source of the closing one. It
  // stays in current if the section at the terminal fails.
  const bool inner = ExactSection(limit.nodes[1].parameter, current);
  if (inner) Add(current);
  BlendFunHeptaVector closing;
  if (ExactSection(terminal.parameter, closing)) {
    current = closing;
  } else if (inner) {
    MbVector3D T = terminal.tangent;
    const double length = T.Length();
    if (length > 0.0) T /= length;
    AcrossTangent(T, current.dirA, current.dirADer);
    AcrossTangent(T, current.dirB, current.dirBDer);
  } else {
    return false;
  }
  // The flag also makes Radius negative in this end bracket, so requests there are interpolated
  // towards the closing section even with exact evaluation on.
  if (atStart)
    owner->SetPoleUMin();
  else
    owner->SetPoleUMax();
  current.parameter = terminal.parameter;
  current.angle = 0.0;
  // At the start the closing section goes in front of the inner one that was just added; at the
  // end it follows it. Either way the parameters stay ascending.
  Add(current, atStart ? 0 : -1);
  return true;
}

double PsBlendedEdgeFunCommon::RefineChart(const MbChartIntersection& chart, double t1, double t2) {
  const MbChart* nodes = chart.GetChart();
  if (nodes == nullptr) return Math3D::constParamRegion;
  double deviation = 0.0;
  // The chart is refined to one percent of the first radius, for example 0.05 for a radius of 5,
  // with a floor for very small radii.
  chart.ExtChartAbs(t1, t2, std::max(0.01 * std::fabs(owner->GetRadiusOne()), Math3D::absEpsilon), deviation);
  const double tol2 = std::max(Math3D::absEpsilon * nodes->paramScale, Math3D::constDoubleRegion);
  double a = t1, b = t2;
  chart.CheckParam(a);
  chart.CheckParam(b);
  int lo = 0, hi = 0, lo2 = 0, hi2 = 0;
  if (!nodes->FindOrderedSegment(a, lo, hi) || !nodes->FindOrderedSegment(b, lo2, hi2)) return tol2;
  const int count = nodes->orderLast + 1;
  int last = hi2;
  if (chart.IsClosed() && t1 + Math3D::constParamEpsilon > t2) last += nodes->orderLast;
  for (int i = lo; i <= last; ++i) {
    if (i == count) continue;
    double tn = nodes->Ordered(i > count ? i - count : i).parameter;
    int p = 0, q = 0;
    if (!FindNodes(tn, p, q)) continue;
    // A chart node near an existing section is passed over, since a tiny bracket would put a tiny
    // h under the divisions of the interpolant. FindNodes clamps tn, so a chart node beyond the
    // cached range coincides with an end node and adds nothing.
    if (std::fabs(tn - NodeAt(p).parameter) > tol2 && std::fabs(tn - NodeAt(q).parameter) > tol2 &&
        ExactSection(tn, current))
      Add(current, q);
  }
  return tol2;
}

void PsBlendedEdgeFunCommon::DecideChartMarks(const MbChartIntersection& chart,
                                              const MbHeptaVector& node) const {
  const MbSurface& s1 = *owner->GetSurfaceOne();
  const MbSurface& s2 = *owner->GetSurfaceTwo();
  const double r1 = owner->GetRadiusOne(), r2 = owner->GetRadiusTwo();
  bool first1 = false, first2 = false;
  const bool same1 = IsSameNormal(chart, s1, first1), same2 = IsSameNormal(chart, s2, first2);
  // The unit vector from the node to the foot on an edge surface that is none of the chart's; a
  // failed projection leaves it zero.
  const auto foot = [&](const MbSurface& s, double r, AnBasePrj*& projector) {
    MbVector3D f;
    if (projector == nullptr) projector = CreateSurfacePrj(&s, r);
    if (projector == nullptr) return f;
    projector->SetSearchAll(false);
    MbCartPoint uv;
    bool found = projector->Project(node.point, uv);
    if (!found && owner->IsE() && s.IsA() == gt_BlendedEdge && uv.y == Math3D::determinantMax) found = true;
    if (!found || !std::isfinite(uv.x) || !std::isfinite(uv.y)) return f;
    MbCartPoint3D p;
    s._PointOn(uv.x, uv.y, p);
    f = p - node.point;
    const double length = f.Length();
    if (length > 0.0 && std::isfinite(length)) f /= length;
    return Finite(f) ? f : MbVector3D();
  };
  // A projection is made only for an edge surface that was not recognised in the chart, because a
  // recognised one gets its sign from its radius.
  const MbVector3D foot1 = same1 ? MbVector3D() : foot(s1, r1, projector1);
  const MbVector3D foot2 = same2 ? MbVector3D() : foot(s2, r2, projector2);
  MbVector3D n1, n2;
  chart.GetSurface1()._Normal(node.firstU, node.firstV, n1);
  chart.GetSurface2()._Normal(node.secondU, node.secondV, n2);
  // An identified surface settles the side at once. Otherwise the foot direction of the first edge
  // surface is compared with both chart normals: the shorter cross product means the smaller sine,
  // so the more nearly parallel normal wins.
  if (same1)
    sideMark = first1 ? '+' : '-';
  else if (same2)
    sideMark = first2 ? '-' : '+';
  else
    sideMark = (foot1 | n1).Length() < (foot1 | n2).Length() ? '+' : '-';
  // A foot lying against the normal needs the reversed normal to point at it. This agrees with
  // RadiusSign, where a positive radius puts the spine on the normal's side of the surface.
  const auto byFoot = [](const MbVector3D& f, const MbVector3D& n) { return f * n < 0.0 ? '-' : '+'; };
  // The signs belong to the chart's surfaces, not the edge's, so for '-' the second edge surface
  // supplies sign1 and the first supplies sign2.
  if (sideMark == '+') {
    sign1 = same1 ? RadiusSign(r1) : byFoot(foot1, n1);
    sign2 = same2 ? RadiusSign(r2) : byFoot(foot2, n2);
  } else {
    sign1 = same2 ? RadiusSign(r2) : byFoot(foot2, n1);
    sign2 = same1 ? RadiusSign(r1) : byFoot(foot1, n2);
  }
}

bool PsBlendedEdgeFunCommon::FindNodes(double& t, int& lo, int& hi) const {
  if (cacheLast <= 0) return false;
  // The negated comparisons send a t that is not a number to the first node, so the search below
  // works only with values strictly inside the range.
  if (!(t > NodeAt(0).parameter)) {
    t = NodeAt(0).parameter;
    lo = 0;
    hi = 1;
    return true;
  }
  if (!(t < NodeAt(cacheLast).parameter)) {
    t = NodeAt(cacheLast).parameter;
    lo = cacheLast - 1;
    hi = cacheLast;
    return true;
  }
  int l = 0, h = cacheLast, m = (l + h) / 2;
  // The bisection keeps node l at or before t and node h after it, until the two are neighbours.
  // With nodes at 0, 1, 2, 3, 4 and t = 2.5, m = 2 raises l, m = 3 lowers h, and the bracket is 2
  // and 3. An exact hit makes the node found the lower one.
  while (m != l) {
    const double tm = NodeAt(m).parameter;
    if (t == tm) break;
    if (t < tm)
      h = m;
    else
      l = m;
    m = (l + h) / 2;
  }
  lo = m;
  hi = m + 1;
  return true;
}

double PsBlendedEdgeFunCommon::Radius(int lo, int hi) const {
  // A negative value is a switch, not a distance: GetFun and DerivativeNodes skip exact evaluation
  // unless the radius is positive.
  if (lo == 0 && owner->GetPoleUMin()) return -1.0;
  if (hi == cacheLast && owner->GetPoleUMax()) return -1.0;
  if (const MbChartIntersection* chart = ChartOf(owner->GetSpine()))
    if (chart->GetChart() != nullptr) return Math3D::absEpsilon * chart->GetChart()->paramScale;
  return Math3D::constParamRegion;
}

const BlendFunHeptaVector* PsBlendedEdgeFunCommon::ExactAt(double t, double r,
                                                           BlendFunHeptaVector& into) const {
  // Both records are tried before anything is computed, as repeated requests at one parameter are
  // then free. On failure into keeps its former section.
  if (std::fabs(next.parameter - t) < r) return &next;
  if (std::fabs(current.parameter - t) < r) return &current;
  if (ExactSection(t, into)) return &into;
  return nullptr;
}

bool PsBlendedEdgeFunCommon::DerivativeNodes(double t, bool firstOrder, const BlendFunHeptaVector*& p,
                                             const BlendFunHeptaVector*& q, MbVector3D* a, MbVector3D* b,
                                             double* angle) const {
  int lo = 0, hi = 0;
  if (!FindNodes(t, lo, hi)) return false;
  p = &NodeAt(lo);
  q = &NodeAt(hi);
  const auto atSection = [&](const BlendFunHeptaVector* s) {
    if (!firstOrder || std::fabs(s->parameter - t) > kAtNode) return false;
    if (a != nullptr) *a = s->dirADer;
    if (b != nullptr) *b = s->dirBDer;
    if (angle != nullptr) *angle = s->angleDer;
    return true;
  };
  const double r = Radius(lo, hi);
  if (!exact || r <= 0.0 || std::fabs(t - p->parameter) <= r || std::fabs(t - q->parameter) <= r)
    return !atSection(p) && !atSection(q);
  // An exact section at t, with a second one within 5000 r for the higher derivatives.
  const BlendFunHeptaVector* e = nullptr;
  // A hit in next is moved to current, because next is about to receive the second section of the
  // pair.
  if (std::fabs(next.parameter - t) < r) {
    current = next;
    e = &current;
  } else {
    e = ExactAt(t, r, current);
  }
  // No exact section could be made at t, so the cached nodes already in p and q serve as the pair.
  if (e == nullptr) return true;
  if (atSection(e)) return false;
  const double s = 5000.0 * r;
  const BlendFunHeptaVector* lower = p;
  const BlendFunHeptaVector* upper = q;
  if (e != &current) {
    current = *e;
    e = &current;
  }
  // The second section is taken ahead of t if it fits in the bracket, else behind it, else the
  // farther cached node is used. With r = 0.001 the distance is 5: in a bracket 0 to 20, t = 4
  // gives the pair 4 and 9, t = 17 gives 12 and 17; in a bracket 0 to 8, t = 4 gives 4 and 8.
  if (t + s < upper->parameter - r) {
    p = e;
    if (const BlendFunHeptaVector* n =
            (std::fabs(next.parameter - (t + s)) < r || ExactSection(t + s, next)) ? &next : nullptr)
      q = n;
  } else if (t - s > lower->parameter + r) {
    q = e;
    if (const BlendFunHeptaVector* n =
            (std::fabs(next.parameter - (t - s)) < r || ExactSection(t - s, next)) ? &next : nullptr)
      p = n;
  } else if (upper->parameter - t >= t - lower->parameter) {
    p = e;
  } else {
    q = e;
  }
  return true;
}

void PsBlendedEdgeFunCommon::HermiteDer(int order, double t, MbVector3D* a, MbVector3D* b,
                                        double* angle) const {
  const BlendFunHeptaVector* p = nullptr;
  const BlendFunHeptaVector* q = nullptr;
  if (!DerivativeNodes(t, order == 1, p, q, a, b, angle)) return;
  double tc = t;
  int lo = 0, hi = 0;
  FindNodes(tc, lo, hi);
  // A reused record may lie up to r to the wrong side of t; moving tc into the pair keeps s
  // between 0 and 1.
  if (p->parameter > tc || q->parameter < tc) tc = std::max(p->parameter, std::min(q->parameter, tc));
  const double h = q->parameter - p->parameter;
  if (!(h != 0.0)) return;
  const double s = (tc - p->parameter) / h;
  if (a != nullptr) *a = Hermite(order, h, s, p->dirA, p->dirADer, q->dirA, q->dirADer);
  if (b != nullptr) *b = Hermite(order, h, s, p->dirB, p->dirBDer, q->dirB, q->dirBDer);
  if (angle != nullptr) *angle = Hermite(order, h, s, p->angle, p->angleDer, q->angle, q->angleDer);
}

double PsBlendedEdgeFunCommon::FourthDerivative(double t) const {
  const bool saved = exact;
  // Exact evaluation must be off here, or ThirdDer would build new sections and the estimate would
  // no longer describe the cached cubics. The old flag is put back before returning.
  exact = false;
  double result = 0.0;
  int lo = 0, hi = 0;
  if (cacheLast > 1 && FindNodes(t, lo, hi)) {
    const double mid = 0.5 * (NodeAt(lo).parameter + NodeAt(hi).parameter);
    int i = lo;
    // Picks the middle one of three neighbouring nodes, on the side of the bracket nearer to t,
    // but so that i - 1 and i + 1 both exist. This is why at least three nodes are required.
    if (!(lo > 0 && (hi == cacheLast || t < mid))) i = lo + 1;
    const double ta = NodeAt(i - 1).parameter, tb = NodeAt(i).parameter, tc = NodeAt(i + 1).parameter;
    MbVector3D a1, b1, a2, b2;
    double f1 = 0.0, f2 = 0.0;
    ThirdDer(0.5 * (ta + tb), &a1, &b1, &f1);
    ThirdDer(0.5 * (tb + tc), &a2, &b2, &f2);
    // The third derivative is constant in each bracket, so its change is divided by the distance
    // of the bracket midpoints, (tc - ta) / 2. Nodes at 0, 1 and 3 have midpoints 0.5 and 2, and k
    // = 2 / 3.
    const double k = 2.0 / (tc - ta);
    result = std::max({((a2 - a1) * k).Length(), ((b2 - b1) * k).Length(), std::fabs((f2 - f1) * k)});
  }
  exact = saved;
  return result;
}

double PsBlendedEdgeFunCommon::MaxNodeStep(double t, double tolerance) const {
  const double m = FourthDerivative(t);
  const MbCurve3D* spine = owner->GetSpine();
  const double span = spine->GetTMax() - spine->GetTMin();
  // The error of cubic Hermite interpolation is at most h^4 m / 384. This test also catches m = 0
  // before the division below. For m = 384 and a tolerance of 0.0001 the step is the fourth root
  // of 0.0001, which is 0.1.
  if (span * span * span * span * m <= 384.0 * tolerance) return span;
  const double step = std::pow(384.0 * tolerance / m, 0.25);
  const MbChartIntersection* chart = ChartOf(spine);
  if (chart != nullptr && chart->GetChart() != nullptr)
    return std::max(step, 0.1 * chart->GetChart()->paramScale);
  return std::max(step, Math3D::constParamRegion);
}

void PsBlendedEdgeFunCommon::Add(const BlendFunHeptaVector& section, int pos) {
  // Sections are never moved, only their indices: inserting a fourth section at position 1 turns
  // the order 0, 1, 2 into 0, 3, 1, 2. The caller must choose pos so that parameters stay
  // ascending, as FindNodes bisects them. References from NodeAt may dangle after this call.
  cacheNodes.push_back(section);
  ++cacheLast;
  if (pos < 0 || pos > static_cast<int>(cacheOrder.size()))
    cacheOrder.push_back(cacheLast);
  else
    cacheOrder.insert(cacheOrder.begin() + pos, cacheLast);
}

void PsBlendedEdgeFunCommon::Shrink() {
  cacheNodes.shrink_to_fit();
  cacheOrder.shrink_to_fit();
}

void PsBlendedEdgeFunCommon::DropProjectors() {
  delete projector1;
  delete projector2;
  // The pointers are owned here. Setting them to null makes the next projection create new ones
  // and lets this be called again without deleting twice.
  projector1 = nullptr;
  projector2 = nullptr;
}

bool PsBlendedEdgeFunCommon::Project(const MbSurface& surface, double distance, AnBasePrj*& projector,
                                     const MbCartPoint3D& p, MbCartPoint& uv) const {
  // The distance counts only when the projector is made; later calls use the existing one until
  // DropProjectors.
  if (projector == nullptr) projector = CreateSurfacePrj(&surface, distance);
  if (projector == nullptr) return false;
  projector->SetSearchAll(false);
  return projector->Project(p, uv) && std::isfinite(uv.x) && std::isfinite(uv.y);
}

namespace detail {

PsBlendedEdgeFun* CreateCommonFun(MbBlendedEdge& edge) {
  auto* fun = new PsBlendedEdgeFunCommon();
  // On success the caller owns the object. A rejected edge gives null, though its pole flags or
  // direction may already have been changed by Init.
  if (fun->Init(edge)) return fun;
  delete fun;
  return nullptr;
}

} // namespace detail

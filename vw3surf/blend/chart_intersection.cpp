/*
 * Represents the intersection curve of two surfaces as a chain of nodes, holding parameter, point,
 * tangent and the UV on both surfaces, joined by cubic Hermite segments. Init projects given
 * points onto both surfaces and has CreateParametrization assign parameters and tangents.
 * Evaluation maps the parameter to the stored direction, finds the segment and, where exactness is
 * wanted, solves for a node on both surfaces and caches it. The extension functions insert such
 * nodes where the chain is too coarse, while the original nodes keep defining the cutting planes.
 * Limits hold the two ends; a closed curve shares one.
 */
#include "vw3surf/blend/chart_intersection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/intersection_point_on.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intcurve/proj_curve.h"
#include "vw3surf/surface/proj_crv.h"
#include "vw3surf/surface/surface.h"

namespace {

const double kRound = 2.220446049250313e-16; // 2^-52

MbCartPoint3D Shifted(const MbCartPoint3D& p, const MbVector3D& v) {
  return MbCartPoint3D(p.x + v.x, p.y + v.y, p.z + v.z);
}

// The first three derivatives of the Hermite segment at t, each as its own MbChart function gives
// it (the walks take all three at every segment they cross).
inline void HermiteDerivatives(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbVector3D& d1,
                               MbVector3D& d2, MbVector3D& d3) {
  // At w = s / h the Hermite basis is differentiated by the parameter, hence the divisions by h. A
  // straight segment shows it: points 0 and 2, h = 2, both tangents 1 and w = 0.5 give d1 = 1.5 -
  // 0.25 - 0.25 = 1, d2 = -0.5 + 0.5 = 0 and d3 = -3 + 3 = 0.
  const double h = b.parameter - a.parameter;
  if (!(h > 0.0)) {
    d1 = a.tangent;
    d2 = MbVector3D();
    d3 = MbVector3D();
    return;
  }
  const double s = t - a.parameter;
  const MbVector3D d(a.point, b.point);
  if (std::fabs(s) < kRound) {
    d1 = a.tangent;
  } else if (std::fabs(h - s) < h * kRound) {
    d1 = b.tangent;
  } else {
    const double w = s / h;
    d1 = d * (6.0 * (w - w * w) / h) + a.tangent * (3.0 * w * w - 4.0 * w + 1.0) +
         b.tangent * (3.0 * w * w - 2.0 * w);
  }
  const double w = std::fabs(s) < kRound ? 0.0 : s / h;
  d2 = d * (6.0 * (1.0 - 2.0 * w) / (h * h)) + a.tangent * ((6.0 * w - 4.0) / h) +
       b.tangent * ((6.0 * w - 2.0) / h);
  d3 = d * (-12.0 / (h * h * h)) + (a.tangent + b.tangent) * (6.0 / (h * h));
}

// A box test by coordinate, so two points that pass can be up to sqrt(3) absEpsilon apart; a NaN
// coordinate makes it false.
bool Coincide(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return std::fabs(a.x - b.x) <= Math3D::absEpsilon && std::fabs(a.y - b.y) <= Math3D::absEpsilon &&
         std::fabs(a.z - b.z) <= Math3D::absEpsilon;
}

bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The parameter -determinantMax marks a node as empty: it lies far from the parameters in use, so
// the tolerance tests of ExactAt and GetHeptaDerive do not match it.
MbHeptaVector EmptyNode() {
  MbHeptaVector n;
  n.parameter = -Math3D::determinantMax;
  return n;
}

void HoldSurface(MbSurface* s) {
  if (s != nullptr) ++s->useCount;
}

// Saves the exact switch of a curve for a scope, sets it, and restores it on every exit.
class ExactScope {
public:
  // saved is read by the initialiser before the body changes the switch, so nested scopes unwind
  // to the state they found.
  ExactScope(const MbChartIntersection& c, bool value) : curve(c), saved(c.GetExact()) {
    curve.SetExact(value);
  }
  ~ExactScope() { curve.SetExact(saved); }
  ExactScope(const ExactScope&) = delete;
  ExactScope& operator=(const ExactScope&) = delete;

private:
  const MbChartIntersection& curve;
  bool saved;
};

// Works on an inverted curve as if it were not inverted, the sense restored on every exit.
class SenseScope {
public:
  // The reference is to the curve's own sense, so evaluations called while the scope lives see
  // '+'.
  explicit SenseScope(char& s) : sense(s), saved(s) {
    if (saved == '-') sense = '+';
  }
  ~SenseScope() { sense = saved; }
  SenseScope(const SenseScope&) = delete;
  SenseScope& operator=(const SenseScope&) = delete;

private:
  char& sense;
  char saved;
};

// The value of x shifted by whole periods to lie nearest to ref (x itself without a period).
double NearestTurn(double x, double ref, double period) {
  // With period 6.283, x = 0.1 and ref = 6.2 give k = round(0.97) = 1 and the result 6.383. A
  // period that is zero, negative or not finite means no period.
  if (!(period > 0.0) || !std::isfinite(period)) return x;
  const double k = std::round((ref - x) / period);
  return std::isfinite(k) ? x + k * period : x;
}

// The image of the points on a surface, one UV point per space point: the open polyline through
// them mapped by the surface's GetPrj (exact projection asked), its 2D polyline's vertices read
// back. A point that coincides with its predecessor (a limit point repeating a chart point) is
// not a vertex of its own and takes its predecessor's image. On a closed surface each parameter
// is then moved by whole periods next to its predecessor's, so that the UV polyline runs on
// without jumping at the seam. false when GetPrj fails or gives another kind of curve or another
// count of vertices, or an image is not finite.
bool ProjectPoints(const MbSurface& s, const std::vector<MbCartPoint3D>& pts, std::vector<MbCartPoint>& uv) {
  uv.clear();
  std::vector<MbCartPoint3D> vertices;
  // vertexOf leads from a point to its vertex: points P, P, Q give vertices P, Q and vertexOf 0,
  // 0, 1, so the result still has one UV per input point.
  std::vector<size_t> vertexOf(pts.size(), 0);
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i == 0 || !Coincide(pts[i], pts[i - 1])) vertices.push_back(pts[i]);
    vertexOf[i] = vertices.size() - 1;
  }
  if (vertices.size() < 2) return false;
  MbPolyline3D* line = new MbPolyline3D(vertices.data(), static_cast<int>(vertices.size()), false);
  // The polyline is held by a count of its own during the projection; its vertex count is read
  // before Release, which may delete it.
  ++line->useCount;
  MbProjCrv record(line, true);
  const bool projected = s.GetPrj(record);
  // The result is taken over at once, so the early returns below free it.
  std::unique_ptr<MbCurve2D> image(record.result);
  const int count = line->GetPointsCount();
  line->Release();
  if (!projected || image == nullptr || image->IsA() != mt_Polyline) return false;
  const MbPolyline& poly = static_cast<const MbPolyline&>(*image);
  if (count != static_cast<int>(vertices.size()) || poly.GetPointsCount() != count) return false;
  const double pu = s.IsUClosed() ? s.GetUPeriod() : 0.0;
  const double pv = s.IsVClosed() ? s.GetVPeriod() : 0.0;
  uv.reserve(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    MbCartPoint q;
    poly.GetPoint(static_cast<int>(vertexOf[i]), q);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
      uv.clear();
      return false;
    }
    if (!uv.empty()) {
      q.x = NearestTurn(q.x, uv.back().x, pu);
      q.y = NearestTurn(q.y, uv.back().y, pv);
    }
    uv.push_back(q);
  }
  return true;
}

} // namespace

// ---- MbChart ----------------------------------------------------------------------------------

MbChart::MbChart(double start, double scale, double slack, double r1)
    : paramStart(start), paramScale(scale), lastIndex(-1), orderLast(-1), distanceSlack(slack), reserved1(r1),
      reserved2(-1.0), reserved3(-1.0), chartNodes(0, 1), insertedNodes(0, 1), nodeOrder(0, 1) {}

// Copies the original nodes but none of the inserted ones: the order starts again as 0 ..
// lastIndex, and orderLast is set from other.lastIndex to match.
MbChart::MbChart(const MbChart& other)
    : paramStart(other.paramStart), paramScale(other.paramScale), lastIndex(other.lastIndex),
      orderLast(other.lastIndex), distanceSlack(other.distanceSlack), reserved1(other.reserved1),
      reserved2(other.reserved2), reserved3(other.reserved3), chartNodes(other.chartNodes),
      insertedNodes(0, 1), nodeOrder(0, 1) {
  for (int i = 0; i <= lastIndex; ++i) nodeOrder.Add(i);
}

double MbChart::Tolerance() const {
  // absEpsilon is a length and paramScale the parameter per unit of length, so the product is the
  // parameter step of a negligible distance; the floor keeps it above rounding noise for small
  // scales.
  return std::max(Math3D::absEpsilon * paramScale, Math3D::constDoubleRegion);
}

namespace {

// The bracket of t among count nodes given by param(i), t clamped; binary search.
template <class Param>
bool Bracket(double& t, int last, Param param, int& i0, int& i1) {
  // t is clamped in place, so the caller's copy comes back inside the range. Fewer than two nodes,
  // or a t that is not finite, give false and leave the indices unset.
  if (last < 1 || !std::isfinite(t)) return false;
  if (t <= param(0)) {
    t = param(0);
    i0 = 0;
    i1 = 1;
    return true;
  }
  if (t >= param(last)) {
    t = param(last);
    i0 = last - 1;
    i1 = last;
    return true;
  }
  int lo = 0;
  int hi = last;
  int mid = 0;
  // With parameters 0, 1, 2, 3, 4 and t = 2.5: mid = 2 moves lo to 2, mid = 3 moves hi to 3, then
  // mid equals lo and the pair is 2, 3. A t equal to a node's parameter makes that node the lower
  // end.
  for (;;) { // halves [lo, hi] each turn
    mid = (lo + hi) / 2;
    if (mid == lo) break;
    const double pm = param(mid);
    if (t == pm) break;
    if (t >= pm)
      lo = mid;
    else
      hi = mid;
  }
  if (mid >= last) mid = last - 1;
  i0 = mid;
  i1 = mid + 1;
  return true;
}

} // namespace

// Searches the original nodes without the inserted ones. CalFun relies on this: the cutting plane
// of a parameter must stay the same however many nodes are inserted later.
bool MbChart::FindNodeSegment(double& t, int& i0, int& i1) const {
  if (static_cast<int>(chartNodes.Count()) <= lastIndex) return false;
  return Bracket(
      t, lastIndex, [this](int i) { return chartNodes[static_cast<size_t>(i)].parameter; }, i0, i1);
}

// Searches original and inserted nodes in curve order. p0 and p1 are positions in nodeOrder, to be
// read through Ordered, and they go stale once InsertNode has shifted the order.
bool MbChart::FindOrderedSegmentFar(double& t, int& p0, int& p1) const {
  if (static_cast<int>(nodeOrder.Count()) <= orderLast) return false;
  if (!Bracket(
          t, orderLast, [this](int q) { return Ordered(q).parameter; }, p0, p1))
    return false;
  searchHint = p0;
  return true;
}

// Tangents are derivatives by the parameter, so they are multiplied by h. Points 0 and 2, h = 2,
// tangents 1 and w = 0.5 give 1 + 0.25 - 0.25 = 1. A segment without a positive parameter length
// gives its start point.
void MbChart::HermitePoint(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbCartPoint3D& p) {
  const double h = b.parameter - a.parameter;
  const double s = t - a.parameter;
  if (std::fabs(s) <= kRound || !(h > 0.0)) {
    p = a.point;
    return;
  }
  if (std::fabs(h - s) < h * kRound) {
    p = b.point;
    return;
  }
  const double w = s / h;
  const MbVector3D d(a.point, b.point);
  const double w2 = w * w;
  const double w3 = w2 * w;
  p = Shifted(a.point, d * (3.0 * w2 - 2.0 * w3) + a.tangent * (h * (w3 - 2.0 * w2 + w)) +
                           b.tangent * (h * (w3 - w2)));
}

void MbChart::HermiteFirstDer(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbVector3D& r) {
  const double h = b.parameter - a.parameter;
  const double s = t - a.parameter;
  if (std::fabs(s) < kRound || !(h > 0.0)) {
    r = a.tangent;
    return;
  }
  if (std::fabs(h - s) < h * kRound) {
    r = b.tangent;
    return;
  }
  const double w = s / h;
  const MbVector3D d(a.point, b.point);
  r = d * (6.0 * (w - w * w) / h) + a.tangent * (3.0 * w * w - 4.0 * w + 1.0) +
      b.tangent * (3.0 * w * w - 2.0 * w);
}

// No stored value serves as a shortcut at the ends, as nodes hold no second derivative;
// neighbouring segments may disagree at their common node.
void MbChart::HermiteSecondDer(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbVector3D& r) {
  const double h = b.parameter - a.parameter;
  if (!(h > 0.0)) {
    r = MbVector3D();
    return;
  }
  const double s = t - a.parameter;
  const double w = std::fabs(s) < kRound ? 0.0 : s / h;
  const MbVector3D d(a.point, b.point);
  r = d * (6.0 * (1.0 - 2.0 * w) / (h * h)) + a.tangent * ((6.0 * w - 4.0) / h) +
      b.tangent * ((6.0 * w - 2.0) / h);
}

// The third derivative of a cubic is constant over the segment, so the parameter is not used;
// TolerantFourDer works from the jump between neighbours.
void MbChart::HermiteThirdDer(const MbHeptaVector& a, const MbHeptaVector& b, double, MbVector3D& r) {
  const double h = b.parameter - a.parameter;
  if (!(h > 0.0)) {
    r = MbVector3D();
    return;
  }
  const MbVector3D d(a.point, b.point);
  r = d * (-12.0 / (h * h * h)) + (a.tangent + b.tangent) * (6.0 / (h * h));
}

// Nodes are appended and the curve order is kept apart: with lastIndex = 4 the first inserted node
// gets index 5 and the next 6, so an index above lastIndex means insertedNodes. p is the position
// the new node takes, and those from p on move up by one; callers pass the upper end of the
// bracket.
void MbChart::InsertNode(const MbHeptaVector& node, int p) {
  insertedNodes.Add(node);
  nodeOrder.InsertInd(static_cast<unsigned>(p), lastIndex + static_cast<int>(insertedNodes.Count()));
  ++orderLast;
}

void MbChart::TrimInserted() {
  insertedNodes.Adjust();
  nodeOrder.Adjust();
}

// ---- MbChartIntersection: life ------------------------------------------------------------

MbChartIntersection::MbChartIntersection(MbSurface& s1, MbSurface& s2)
    : MbCurve3D(), surface1(&s1), surface2(&s2), chart(nullptr), startLimit(nullptr), endLimit(nullptr),
      sense('+'), pointOn(nullptr), exact(false), exactNode(EmptyNode()), auxNode(EmptyNode()) {
  // Both surfaces are shared by count, not copied; the curve stays unbuilt until Init.
  HoldSurface(surface1);
  HoldSurface(surface2);
}

// Shares the surfaces, copies the chart and gets a work record of its own, since the iteration
// writes into pointOn. A closed source has one limit object for both ends, and the copy must keep
// that, as IsClosed compares the two pointers.
MbChartIntersection::MbChartIntersection(const MbChartIntersection& other)
    : MbCurve3D(other), surface1(other.surface1), surface2(other.surface2), chart(nullptr),
      startLimit(nullptr), endLimit(nullptr), sense(other.sense), pointOn(nullptr), exact(other.exact),
      exactNode(other.exactNode), auxNode(other.auxNode) {
  HoldSurface(surface1);
  HoldSurface(surface2);
  if (other.chart == nullptr) return;
  chart = new MbChart(*other.chart);
  if (other.startLimit != nullptr) startLimit = new MbLimit(*other.startLimit);
  if (other.endLimit != nullptr)
    endLimit = other.endLimit == other.startLimit ? startLimit : new MbLimit(*other.endLimit);
  pointOn = new MbIntersectionPointOn(*surface1, *surface2);
}

// Leaves the surfaces null, so the destructor, SetEqual and SetExact have to test them before use.
MbChartIntersection::MbChartIntersection(TapeInit tag)
    : MbCurve3D(tag), surface1(nullptr), surface2(nullptr), chart(nullptr), startLimit(nullptr),
      endLimit(nullptr), sense('+'), pointOn(nullptr), exact(false), exactNode(EmptyNode()),
      auxNode(EmptyNode()) {}

MbChartIntersection::~MbChartIntersection() {
  // pointOn was built on the two surfaces, so it goes before they are released.
  Unbuild();
  if (surface1 != nullptr) surface1->Release();
  if (surface2 != nullptr) surface2->Release();
}

void MbChartIntersection::ClearCaches() {
  exactNode = EmptyNode();
  auxNode = EmptyNode();
}

int MbChartIntersection::IsA() const { return gt_ChartIntersection; }

MbChartIntersection* MbChartIntersection::Duplicate() const { return new MbChartIntersection(*this); }

// Surfaces, the chart header and the chart points: limits, sense, inserted nodes and caches
// do not take part. Two unbuilt curves are the same when their surfaces are (both absent or the
// same), so that the unbuilt curve a damaged record leaves reads back as itself.
bool MbChartIntersection::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const auto& o = static_cast<const MbChartIntersection&>(other);
  if (!IsBuilt() || !o.IsBuilt()) {
    auto same = [](const MbSurface* a, const MbSurface* b) {
      return a == nullptr ? b == nullptr : b != nullptr && a->IsSame(*b);
    };
    return !IsBuilt() && !o.IsBuilt() && same(surface1, o.surface1) && same(surface2, o.surface2);
  }
  if (!o.surface1->IsSame(*surface1) || !o.surface2->IsSame(*surface2)) return false;
  const MbChart& a = *chart;
  const MbChart& b = *o.chart;
  auto near = [](double x, double y) { return std::fabs(x - y) <= kRound; };
  if (a.lastIndex != b.lastIndex || !near(a.paramStart, b.paramStart) || !near(a.paramScale, b.paramScale) ||
      !near(a.distanceSlack, b.distanceSlack) || !near(a.reserved1, b.reserved1) ||
      !near(a.reserved2, b.reserved2) || !near(a.reserved3, b.reserved3))
    return false;
  for (int i = 0; i <= a.lastIndex; ++i)
    if (!Coincide(a.chartNodes[static_cast<size_t>(i)].point, b.chartNodes[static_cast<size_t>(i)].point))
      return false;
  return true;
}

// A shared limit is deleted once, through endLimit. Surfaces, sense and the cached nodes stay;
// with chart back at null, Init accepts the curve again.
void MbChartIntersection::Unbuild() {
  delete chart;
  if (endLimit != startLimit) delete startLimit;
  delete endLimit;
  delete pointOn;
  chart = nullptr;
  startLimit = endLimit = nullptr;
  pointOn = nullptr;
}

bool MbChartIntersection::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  if (&other == this) return true;
  const auto& o = static_cast<const MbChartIntersection&>(other);
  // The new surfaces are held before the old ones are released: when both curves share a surface,
  // its count could otherwise drop to zero in between and delete it.
  HoldSurface(o.surface1);
  HoldSurface(o.surface2);
  if (surface1 != nullptr) surface1->Release();
  if (surface2 != nullptr) surface2->Release();
  surface1 = o.surface1;
  surface2 = o.surface2;
  Unbuild();
  sense = o.sense;
  exact = o.exact;
  exactNode = o.exactNode;
  auxNode = o.auxNode;
  if (!o.IsBuilt()) return true;
  chart = new MbChart(*o.chart);
  startLimit = new MbLimit(*o.startLimit);
  endLimit = o.endLimit == o.startLimit ? startLimit : new MbLimit(*o.endLimit);
  pointOn = new MbIntersectionPointOn(*surface1, *surface2);
  return true;
}

// Runs f once on each stored node: original, inserted, those of the limits and the two caches.
// Leaving out a group would put the nodes of one curve in different places. The shared limit of a
// closed curve is visited once, so that a factor is not applied twice.
template <class F>
void MbChartIntersection::ForEachNode(F f) {
  if (chart != nullptr) {
    for (int i = 0; i <= chart->lastIndex && i < static_cast<int>(chart->chartNodes.Count()); ++i)
      f(chart->chartNodes[static_cast<size_t>(i)]);
    for (unsigned i = 0; i < chart->insertedNodes.Count(); ++i) f(chart->insertedNodes[i]);
  }
  for (MbLimit* lim : {startLimit, endLimit == startLimit ? nullptr : endLimit})
    if (lim != nullptr)
      for (unsigned i = 0; i < lim->nodes.Count(); ++i) f(lim->nodes[i]);
  f(exactNode);
  f(auxNode);
}

// Similarity matrices only (equal column lengths); shared surfaces are left to their holders.
void MbChartIntersection::Transform(const MbMatrix3D& m) {
  if (!IsBuilt()) return;
  const double l0 = m.GetColumn(0).Length();
  if (!(l0 > Math3D::constDoubleRegion) ||
      !(std::fabs(m.GetColumn(1).Length() - l0) < Math3D::constDoubleRegion) ||
      !(std::fabs(m.GetColumn(2).Length() - l0) < Math3D::constDoubleRegion))
    return;
  // A count below 2 means this curve is the sole holder. Node parameters and UV are kept.
  for (MbSurface* s : {surface1, surface2})
    if (s->GetUseCount() < 2) s->Transform(m);
  ForEachNode([&m](MbHeptaVector& n) {
    n.point.Transform(m);
    n.tangent.Transform(m);
  });
}

void MbChartIntersection::Move(const MbVector3D& v) {
  if (!IsBuilt()) return;
  for (MbSurface* s : {surface1, surface2})
    if (s->GetUseCount() < 2) s->Move(v);
  ForEachNode([&v](MbHeptaVector& n) { n.point.Move(v); });
}

void MbChartIntersection::Rotate(const MbAxis3D& axis, double angle) {
  if (!IsBuilt() || !(std::fabs(axis.GetAxisZ().Length() - 1.0) < Math3D::constDoubleRegion)) return;
  for (MbSurface* s : {surface1, surface2})
    if (s->GetUseCount() < 2) s->Rotate(axis, angle);
  ForEachNode([&](MbHeptaVector& n) {
    n.point.Rotate(axis, angle);
    n.tangent.Rotate(axis, angle);
  });
}

bool MbChartIntersection::Scale(double sx, double sy, double sz, double&) {
  const double eps = Math3D::constDoubleRegion;
  // Handles a uniform factor that is positive and differs from 1. The return value is false after
  // a completed scaling too, so it does not tell whether the curve changed.
  if (!IsBuilt() || !(sx > eps) || !(std::fabs(sx - 1.0) > eps) || !(std::fabs(sx - sy) < eps) ||
      !(std::fabs(sx - sz) < eps))
    return false;
  double ku = 1.0;
  double kv = 1.0;
  // A surface that reports true has given the factors of its own parameters, and the UV stored in
  // the nodes must follow them.
  if (surface1->GetUseCount() < 2 && surface1->Scale(sx, sy, sz, ku, kv))
    ForEachNode([&](MbHeptaVector& n) {
      n.firstU *= ku;
      n.firstV *= kv;
    });
  // Reset, so that factors written by the first surface do not reach the UV of the second.
  ku = kv = 1.0;
  if (surface2->GetUseCount() < 2 && surface2->Scale(sx, sy, sz, ku, kv))
    ForEachNode([&](MbHeptaVector& n) {
      n.secondU *= ku;
      n.secondV *= kv;
    });
  // Node parameters are kept while lengths grow by sx, so the parameter per length shrinks and the
  // tangents grow: for sx = 2 a chord of 10 at scale 1 becomes 20 at scale 0.5, again a step of
  // 10.
  chart->paramScale /= sx;
  ForEachNode([sx](MbHeptaVector& n) {
    n.point = MbCartPoint3D(n.point.x * sx, n.point.y * sx, n.point.z * sx);
    n.tangent = n.tangent * sx;
  });
  return false;
}

void MbChartIntersection::ScaleLimitParam(double k) {
  // Stretches the parameter without moving the curve: with k = 2 a range 0 .. 10 becomes 0 .. 20
  // and tangents halve, so they still match chord over parameter. k = 0 would divide by zero and
  // is refused.
  if (!IsBuilt() || !std::isfinite(k) || k == 0.0) return;
  chart->paramStart *= k;
  chart->paramScale *= k;
  const double empty = EmptyNode().parameter;
  ForEachNode([k, empty](MbHeptaVector& n) {
    if (n.parameter != empty) n.parameter *= k; // an empty cache stays empty
    n.tangent = n.tangent / k;
  });
}

void MbChartIntersection::Inverse() {
  // Nodes are not touched: they stay in the stored direction, and evaluation turns the parameter
  // and the odd derivatives round when sense is '-'. The cached nodes therefore stay valid.
  if (sense == '+')
    sense = '-';
  else if (sense == '-')
    sense = '+';
}

bool MbChartIntersection::SetExact(bool value) const {
  const bool old = exact;
  if (old == value) return old;
  exact = value; // stored first: a chain that comes back here finds the value set and stops
  for (MbSurface* s : {surface1, surface2}) {
    if (s == nullptr) continue;
    const int type = s->IsA();
    if (type == gt_BlendedEdge)
      static_cast<const MbBlendedEdge*>(s)->SetExact(value);
    else if (type == gt_BlendBound)
      static_cast<const MbBlendBound*>(s)->GetBlendedEdge().SetExact(value);
  }
  return old;
}

// ---- construction ----------------------------------------------------------------------------

void MbChartIntersection::FindPoleParams(const MbSurface& s, const MbCartPoint3D& p, bool& atU, bool& atV,
                                         double& poleU, double& poleV) {
  MbCartPoint3D q;
  // On a pole side the whole boundary is one point, so its position can be taken at the middle of
  // the other parameter. Outputs are written on a hit and left alone otherwise, so the caller sets
  // them first; if both ends of a parameter match p, the upper one wins.
  const double uMid = 0.5 * (s.GetUMin() + s.GetUMax());
  const double vMid = 0.5 * (s.GetVMin() + s.GetVMax());
  if (s.GetPoleUMin()) {
    s._PointOn(s.GetUMin(), vMid, q);
    if (Coincide(q, p)) {
      atU = true;
      poleU = s.GetUMin();
    }
  }
  if (s.GetPoleUMax()) {
    s._PointOn(s.GetUMax(), vMid, q);
    if (Coincide(q, p)) {
      atU = true;
      poleU = s.GetUMax();
    }
  }
  if (s.GetPoleVMin()) {
    s._PointOn(uMid, s.GetVMin(), q);
    if (Coincide(q, p)) {
      atV = true;
      poleV = s.GetVMin();
    }
  }
  if (s.GetPoleVMax()) {
    s._PointOn(uMid, s.GetVMax(), q);
    if (Coincide(q, p)) {
      atV = true;
      poleV = s.GetVMax();
    }
  }
}

MbVector3D MbChartIntersection::ChartSurfaceNormal(const MbSurface& s, double u, double v) {
  MbVector3D n;
  const int type = s.IsA();
  // unit tells whether the surface's own _Normal is taken: for a blended edge and for the
  // elementary kinds of CheckType 'N'. Other surfaces give the cross product of the basis
  // surface's derivatives, whose length varies and reaches zero where they are parallel, so
  // callers must not count on unit length.
  bool unit = type == gt_BlendedEdge;
  switch (type) {
  case gt_Plane:
    unit = static_cast<const MbPlane&>(s).CheckType() == 'N';
    break;
  case gt_ConeSurface:
    unit = static_cast<const MbConeSurface&>(s).CheckType() == 'N';
    break;
  case gt_CylinderSurface:
    unit = static_cast<const MbCylinderSurface&>(s).CheckType() == 'N';
    break;
  case gt_SphereSurface:
    unit = static_cast<const MbSphereSurface&>(s).CheckType() == 'N';
    break;
  case gt_TorusSurface:
    unit = static_cast<const MbTorusSurface&>(s).CheckType() == 'N';
    break;
  default:
    break;
  }
  if (unit) {
    s._Normal(u, v, n);
    return n;
  }
  const MbSurface& basis = s.GetBasisSurface();
  MbVector3D du;
  MbVector3D dv;
  basis._DeriveU(u, v, du);
  basis._DeriveV(u, v, dv);
  return du | dv;
}

// Gives a direction along the curve whose length and sign carry no meaning; CreateParametrization
// rescales it against the chord. A blend bound supplies its U derivative. Otherwise the two
// normals are crossed, as the curve is tangent to both surfaces: (0, 0, 1) and (1, 0, 0) give (0,
// 1, 0).
MbVector3D MbChartIntersection::RawVector(const MbHeptaVector& node) const {
  MbVector3D d;
  if (surface1->IsA() == gt_BlendBound) {
    surface1->_DeriveU(node.firstU, node.firstV, d);
    return d;
  }
  if (surface2->IsA() == gt_BlendBound) {
    surface2->_DeriveU(node.secondU, node.secondV, d);
    return d;
  }
  return ChartSurfaceNormal(*surface1, node.firstU, node.firstV) |
         ChartSurfaceNormal(*surface2, node.secondU, node.secondV);
}

void MbChartIntersection::TerminalTangent(MbHeptaVector& terminal, const MbHeptaVector& neighbour) const {
  const MbVector3D n1 = ChartSurfaceNormal(*surface1, terminal.firstU, terminal.firstV);
  const MbVector3D n2 = ChartSurfaceNormal(*surface2, terminal.secondU, terminal.secondV);
  // The neighbour's tangent is projected into the tangent plane at the terminal point: n = (0, 0,
  // 1) turns (1, 0, 0.2) into (1, 0, 0). The longer normal is used, so one that has shrunk towards
  // zero gives way to the other.
  MbVector3D n = n2.Length() > n1.Length() ? n2 : n1;
  const double len = n.Length();
  if (!(len > 0.0) || !std::isfinite(len)) { // no normal: the neighbour's tangent unchanged
    terminal.tangent = neighbour.tangent;
    return;
  }
  n /= len;
  terminal.tangent = neighbour.tangent - n * (n * neighbour.tangent);
}

namespace {

// A raw vector perpendicular to its chord (or not finite) gives way to the chord direction.
MbVector3D AlongChord(const MbVector3D& v, const MbVector3D& chord) {
  // The test is relative to both lengths, so it measures the angle and not the size. A vector that
  // passes can be divided by its product with the chord, as CreateParametrization does.
  const double len = chord.Length();
  const double vl = v.Length();
  if (Finite(v) && vl > 0.0 && std::fabs(v * chord) > Math3D::constDoubleRegion * vl * len) return v;
  return chord;
}

} // namespace

// Assigns parameters from paramStart on, and tangents such that an inner node has one tangent that
// fits the chords on both sides. The node order starts afresh and inserted nodes are dropped,
// since their parameters would no longer fit; the caches go at the end for the same reason.
bool MbChartIntersection::CreateParametrization() {
  if (chart == nullptr || chart->lastIndex < 1 || startLimit == nullptr || endLimit == nullptr) return false;
  ExactScope scope(*this, true);
  MbChart& c = *chart;
  SArray<MbHeptaVector>& nodes = c.chartNodes;
  const int last = c.lastIndex;
  c.nodeOrder.Flush();
  c.insertedNodes.Flush();
  nodes[0].parameter = c.paramStart;
  c.nodeOrder.Add(0);
  c.orderLast = 0;
  // k is the parameter per unit of length of the current segment; it starts at paramScale and is
  // adjusted from node to node.
  double k = c.paramScale;
  MbVector3D dp(nodes[0].point, nodes[1].point);
  double lp = dp.Length();
  double step = lp * k;
  nodes[1].parameter = nodes[0].parameter + step;
  c.nodeOrder.Add(1);
  c.orderLast = 1;
  {
    const MbVector3D v = AlongChord(RawVector(nodes[0]), dp);
    // The scale makes the tangent's part along the chord equal chord length over step: chord (3,
    // 0, 0), step 1.5 and v = (2, 2, 0) give 9 / (6 * 1.5) = 1, and the part is 2 = 3 / 1.5. The
    // sign of v cancels, so the tangent points forward.
    nodes[0].tangent = v * (lp * lp / ((v * dp) * step));
  }
  for (int i = 1; i < last; ++i) {
    MbHeptaVector& node = nodes[static_cast<size_t>(i)];
    const MbVector3D dn(node.point, nodes[static_cast<size_t>(i + 1)].point);
    const double ln = dn.Length();
    // v needs a part along the next chord, as a is a divisor, and one along the previous chord, as
    // b = 0 would give no ratio; failing that, a chord stands in.
    const MbVector3D v = AlongChord(AlongChord(RawVector(node), dn), dp);
    const double a = v * dn / ln;
    const double b = v * dp / lp;
    // Fitted to the previous segment the tangent is v / (b k), fitted to the next it is v / (a
    // k'), and the two agree for k' = k |b / a|. With v along the previous chord (b = 1) and at 60
    // degrees to the next (a = 0.5), k doubles. A ratio that is zero or not finite leaves k as it
    // was.
    const double ratio = std::fabs(b / a);
    if (std::isfinite(ratio) && ratio > 0.0) k *= ratio;
    step = ln * k;
    nodes[static_cast<size_t>(i + 1)].parameter = node.parameter + step;
    c.nodeOrder.Add(i + 1);
    c.orderLast = i + 1;
    node.tangent = v * (ln / (a * step));
    dp = dn;
    lp = ln;
  }
  // The first and last node of a closed curve are the same point, so one tangent serves both and
  // the direction does not jump at the seam.
  if (startLimit == endLimit) {
    nodes[static_cast<size_t>(last)].tangent = nodes[0].tangent;
  } else {
    const MbVector3D v = AlongChord(RawVector(nodes[static_cast<size_t>(last)]), dp);
    nodes[static_cast<size_t>(last)].tangent = v * (lp * lp / ((v * dp) * step));
  }
  // A 'T' limit has the terminal point in nodes[0] and a copy of the chart's end node in nodes[1];
  // the segment between them extends the curve past the chart. Other kinds hold a copy of the
  // chart's end node, so the curve ends there.
  auto terminal = [this](MbLimit& lim, const MbHeptaVector& inner, bool atStart) {
    if (lim.kind == 'T' && lim.nodes.Count() >= 2) {
      lim.nodes[1] = inner;
      TerminalTangent(lim.nodes[0], lim.nodes[1]);
      const MbVector3D d = atStart ? MbVector3D(lim.nodes[0].point, lim.nodes[1].point)
                                   : MbVector3D(lim.nodes[1].point, lim.nodes[0].point);
      const double dot = lim.nodes[1].tangent * d;
      // Chord length over the speed along the chord: d = (2, 0, 0) and tangent (4, 1, 0) give 4 /
      // 8 = 0.5. Without a usable value the terminal takes its neighbour's parameter.
      double shift = dot != 0.0 ? d.Length2() / dot : 0.0;
      if (!std::isfinite(shift)) shift = 0.0;
      lim.nodes[0].parameter = atStart ? lim.nodes[1].parameter - shift : lim.nodes[1].parameter + shift;
    } else if (lim.nodes.Count() >= 1) {
      lim.nodes[0] = inner;
    }
  };
  terminal(*startLimit, nodes[0], true);
  if (endLimit != startLimit) terminal(*endLimit, nodes[static_cast<size_t>(last)], false);
  ClearCaches();
  return true;
}

bool MbChartIntersection::Init(const MbCartPoint3D* points, int count, double distanceSlack, double reserved1,
                               double paramStart, double paramScale, const MbCartPoint3D* startPoints,
                               int startCount, int startKind, const MbCartPoint3D* endPoints, int endCount,
                               int endKind) {
  if (chart != nullptr || points == nullptr || startPoints == nullptr || endPoints == nullptr) return false;
  if (!std::isfinite(paramStart) || !std::isfinite(paramScale) || !(paramScale > 0.0)) return false;
  // Consecutive points closer than absEpsilon (zero chords) are merged.
  std::vector<MbCartPoint3D> pts;
  for (int i = 0; i < count; ++i) {
    const MbCartPoint3D& p = points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    // Coincide alone accepts points up to sqrt(3) absEpsilon apart, so the length is tested too.
    // Zero chords must go, since CreateParametrization divides by chord lengths.
    if (!pts.empty() && Coincide(pts.back(), p) && MbVector3D(pts.back(), p).Length() <= Math3D::absEpsilon)
      continue;
    pts.push_back(p);
  }
  const bool startT = startKind == 'T';
  const bool endT = endKind == 'T';
  // A 'T' limit brings two points, the terminal one and its neighbour next to the chart; other
  // kinds need one.
  if (pts.size() < 2 || startCount < (startT ? 2 : 1) || endCount < (endT ? 2 : 1)) return false;
  ExactScope scope(*this, true);
  const bool closed = Coincide(points[count - 1], points[0]) && startKind == 'H' && endKind == 'H' &&
                      startCount == 1 && endCount == 1 && Coincide(endPoints[0], startPoints[0]);
  // The end is made equal to the start bit for bit. A closed chart then needs two distinct points
  // and the repeated one.
  if (closed) pts.back() = pts.front();
  if (closed && pts.size() < 3) return false;

  // Pole tests of the terminal points.
  struct Pole {
    bool u = false, v = false;
    double pu = 0.0, pv = 0.0;
    bool At() const { return u || v; }
  };
  Pole startPole[2];
  Pole endPole[2];
  MbSurface* surf[2] = {surface1, surface2};
  // Tested per surface, as the terminal point may be a pole of one and a regular point of the
  // other.
  for (int k = 0; k < 2; ++k) {
    if (startT)
      FindPoleParams(*surf[k], startPoints[0], startPole[k].u, startPole[k].v, startPole[k].pu,
                     startPole[k].pv);
    if (endT)
      FindPoleParams(*surf[k], endPoints[0], endPole[k].u, endPole[k].v, endPole[k].pu, endPole[k].pv);
  }

  MbLimit* sLim = new MbLimit(static_cast<char>(startKind));
  MbLimit* eLim = closed ? sLim : new MbLimit(static_cast<char>(endKind));
  // Attached before a projection can fail, so that Unbuild frees them later. One object stands for
  // both ends of a closed curve.
  startLimit = sLim;
  endLimit = eLim;
  const MbHeptaVector empty{};
  for (int i = 0; i < (startT ? 2 : 1); ++i) sLim->nodes.Add(empty);
  if (!closed)
    for (int i = 0; i < (endT ? 2 : 1); ++i) eLim->nodes.Add(empty);
  sLim->nodes[0].point = startPoints[0];
  if (startT) sLim->nodes[1].point = startPoints[1];
  if (!closed) {
    eLim->nodes[0].point = endPoints[0];
    if (endT) eLim->nodes[1].point = endPoints[1];
  }

  std::vector<std::vector<MbCartPoint>> uvs(2);
  for (int k = 0; k < 2; ++k) {
    // The polyline with the limit points in place for this surface.
    std::vector<MbCartPoint3D> line;
    // front and back count the limit points placed round the chart points, so that their images
    // can be cut off again. At a pole the terminal point is left out, because one of its
    // parameters is undetermined there and a projection could not give a meaningful value.
    int front = 0;
    if (startT) {
      if (!startPole[k].At()) {
        line.push_back(startPoints[0]);
        ++front;
      }
      line.push_back(startPoints[1]);
      ++front;
    } else {
      line.push_back(startPoints[0]);
      ++front;
    }
    line.insert(line.end(), pts.begin(), pts.end());
    int back = 0;
    if (endT) {
      line.push_back(endPoints[1]);
      ++back;
      if (!endPole[k].At()) {
        line.push_back(endPoints[0]);
        ++back;
      }
    } else if (!closed) {
      line.push_back(endPoints[0]);
      ++back;
    }
    std::vector<MbCartPoint> uv;
    if (!ProjectPoints(*surf[k], line, uv)) return false; // the limits stay attached
    auto setUV = [k](MbHeptaVector& n, const MbCartPoint& p) {
      if (k == 0) {
        n.firstU = p.x;
        n.firstV = p.y;
      } else {
        n.secondU = p.x;
        n.secondV = p.y;
      }
    };
    auto setPole = [k](MbHeptaVector& n, const Pole& pole) {
      if (pole.u) (k == 0 ? n.firstU : n.secondU) = pole.pu;
      if (pole.v) (k == 0 ? n.firstV : n.secondV) = pole.pv;
    };
    if (startT) {
      // uv[0] is the neighbour's image here, as the terminal was left out. The terminal takes it
      // over and then gets the pole's own parameter: at a pole at V min it keeps the neighbour's U
      // and is given V min.
      if (startPole[k].At()) {
        setUV(sLim->nodes[0], uv[0]);
        setUV(sLim->nodes[1], uv[0]);
        setPole(sLim->nodes[0], startPole[k]);
      } else {
        setUV(sLim->nodes[0], uv[0]);
        setUV(sLim->nodes[1], uv[1]);
      }
    } else {
      setUV(sLim->nodes[0], uv[0]);
    }
    const size_t n = uv.size();
    if (!closed) {
      if (endT) {
        // At this end the neighbour comes before the terminal, hence n - 2 and n - 1; at a pole
        // the neighbour is the last image.
        if (endPole[k].At()) {
          setUV(eLim->nodes[0], uv[n - 1]);
          setUV(eLim->nodes[1], uv[n - 1]);
          setPole(eLim->nodes[0], endPole[k]);
        } else {
          setUV(eLim->nodes[0], uv[n - 1]);
          setUV(eLim->nodes[1], uv[n - 2]);
        }
      } else {
        setUV(eLim->nodes[0], uv[n - 1]);
      }
    }
    // What is left matches pts one to one: 10 points with regular 'T' limits at both ends give 14
    // images, with front and back 2 each.
    uvs[static_cast<size_t>(k)].assign(uv.begin() + front, uv.end() - back);
  }

  chart = new MbChart(paramStart, paramScale, distanceSlack, reserved1);
  chart->lastIndex = static_cast<int>(pts.size()) - 1;
  for (size_t i = 0; i < pts.size(); ++i) {
    MbHeptaVector node{};
    node.point = pts[i];
    node.firstU = uvs[0][i].x;
    node.firstV = uvs[0][i].y;
    node.secondU = uvs[1][i].x;
    node.secondV = uvs[1][i].y;
    chart->chartNodes.Add(node);
  }
  chart->chartNodes.Adjust();
  pointOn = new MbIntersectionPointOn(*surface1, *surface2);
  const bool ok = CreateParametrization();
  // Nodes are inserted at once over the whole range, aiming at a turn of 0.3 radians per step.
  // Nodes that cannot be solved are skipped and do not change the result.
  if (ok) ExtChartDeviation(GetTMin(), GetTMax(), 0.3);
  return ok;
}

// ---- ranges and parameters -------------------------------------------------------------------

double MbChartIntersection::GetTMin() const {
  // The range belongs to the stored direction, so Inverse does not change it.
  if (!IsBuilt() || startLimit->nodes.Count() == 0) return 0.0;
  return startLimit->nodes[0].parameter;
}

double MbChartIntersection::GetTMax() const {
  if (!IsBuilt()) return 0.0;
  // The shared limit holds the start parameter, so the end of a closed curve is read from the last
  // chart node.
  if (startLimit == endLimit) return chart->chartNodes[static_cast<size_t>(chart->lastIndex)].parameter;
  if (endLimit->nodes.Count() == 0) return 0.0;
  return endLimit->nodes[0].parameter;
}

bool MbChartIntersection::IsClosed() const { return IsBuilt() && startLimit == endLimit; }

int MbChartIntersection::GetCount() const {
  return chart != nullptr ? static_cast<int>(chart->chartNodes.Count()) : 0;
}

int MbChartIntersection::GetUppIndex() const { return chart != nullptr ? chart->lastIndex : -1; }

void MbChartIntersection::CheckParam(double& t) const {
  if (!IsBuilt() || !std::isfinite(t)) return;
  const double t0 = GetTMin();
  const double t1 = GetTMax();
  // A closed curve wraps by whole periods: on 0 .. 10, t = 23 gives 3 and t = -1 gives 9, while t
  // = 10 stays 10 and is not folded to the start. An open curve clamps to its ends.
  if (IsClosed()) {
    const double p = t1 - t0;
    if (p > 0.0 && (t < t0 || t > t1)) t -= p * std::floor((t - t0) / p);
  } else {
    t = std::min(std::max(t, t0), t1);
  }
}

// ---- exact nodes -----------------------------------------------------------------------------

bool MbChartIntersection::CalFun(const MbHeptaVector& a, const MbHeptaVector& b, double t) const {
  // Solves for the point where both surfaces meet the plane that belongs to t. The plane comes
  // from the original chart segment, not from a and b, which supply the starting UV; so t names
  // the same plane whatever nodes surround it. The result stays in *pointOn until the next call
  // overwrites it.
  if (!IsBuilt()) return false;
  int i0 = 0;
  int i1 = 0;
  if (!chart->FindNodeSegment(t, i0, i1)) return false;
  const MbHeptaVector& n0 = chart->chartNodes[static_cast<size_t>(i0)];
  const MbHeptaVector& n1 = chart->chartNodes[static_cast<size_t>(i1)];
  ExactScope scope(*this, true);
  if (surface1->IsA() == gt_BlendBound && surface2->IsA() == gt_BlendBound) {
    auto outside = [](double x0, double x1, const MbSurface& s) {
      return (x0 <= s.GetUMin() && x1 <= s.GetUMin()) || (x0 >= s.GetUMax() && x1 >= s.GetUMax());
    };
    // When both surfaces are blend bounds and the segment lies beyond the U range of each, no
    // solve is tried.
    if (outside(n0.firstU, n1.firstU, *surface1) && outside(n0.secondU, n1.secondU, *surface2)) return false;
  }
  const double h = n1.parameter - n0.parameter;
  const double hab = b.parameter - a.parameter;
  if (!(h > 0.0) || !(hab > 0.0)) return false;
  MbIntersectionPointOn& r = *pointOn;
  const MbVector3D chord(n0.point, n1.point);
  // For a chord (4, 0, 0) between parameters 2 and 4 and t = 2.5, the origin lies 1 along the
  // chord and the direction is (2, 0, 0), chord per parameter. CalNode relies on that length for
  // the tangent.
  r.planeOrigin = Shifted(n0.point, chord * ((t - n0.parameter) / h));
  r.planeDirection = chord / h;
  const double w = (t - a.parameter) / hab;
  r.u1 = a.firstU + (b.firstU - a.firstU) * w;
  r.v1 = a.firstV + (b.firstV - a.firstV) * w;
  r.u2 = a.secondU + (b.secondU - a.secondU) * w;
  r.v2 = a.secondV + (b.secondV - a.secondV) * w;
  return IntersectionPointNewton(r);
}

bool MbChartIntersection::CalNode(const MbHeptaVector& a, const MbHeptaVector& b, double t,
                                  MbHeptaVector& out) const {
  if (!CalFun(a, b, t)) return false;
  const MbIntersectionPointOn& r = *pointOn;
  const MbVector3D& dir = r.planeDirection;
  const double dl2 = dir.Length2();
  if (!(dl2 > 0.0)) return false;
  // Worked on in a copy and written to out at the end, so a failure leaves the caller's cached
  // node as it was.
  MbHeptaVector n = out;
  // The record's points are those of the evaluation before the last step: the point is taken at
  // the refined parameters, then moved into the plane.
  MbCartPoint3D p1;
  surface1->_PointOn(r.u1, r.v1, p1);
  if (!std::isfinite(p1.x) || !std::isfinite(p1.y) || !std::isfinite(p1.z)) return false;
  const double f = MbVector3D(r.planeOrigin, p1) * dir;
  n.point = Shifted(p1, dir * (-f / dl2));
  n.firstU = r.u1;
  n.firstV = r.v1;
  n.secondU = r.u2;
  n.secondV = r.v2;
  MbVector3D tangent;
  // The U derivative of a blend bound is taken as the curve's direction; otherwise the surface
  // normals are crossed, with the record's own normals for offset surfaces.
  if (surface1->IsA() == gt_BlendBound)
    tangent = r.derU1;
  else if (surface2->IsA() == gt_BlendBound)
    tangent = r.derU2;
  else {
    MbVector3D n1 = r.derU1 | r.derV1;
    MbVector3D n2 = r.derU2 | r.derV2;
    if (surface1->IsA() == gt_OffsetSurface) n1 = r.normal1;
    if (surface2->IsA() == gt_OffsetSurface) n2 = r.normal2;
    tangent = n1 | n2;
  }
  const double tl = tangent.Length();
  const double dl = std::sqrt(dl2);
  // A tangent perpendicular to the chord direction (or none) gives way to that direction.
  if (!Finite(tangent) || !(tl > 0.0) || std::fabs(tangent * dir) <= Math3D::constDoubleRegion * tl * dl)
    tangent = dir;
  // Scaled so that its product with dir is dir squared, that is, one unit of parameter moves the
  // plane by one dir. With dir (2, 0, 0) a raw (1, 1, 0) gets the factor 4 / 2 = 2 and becomes (2,
  // 2, 0), pointing forward whatever the raw sign.
  n.tangent = tangent * (dl2 / (tangent * dir));
  n.parameter = t;
  if (!Finite(n.tangent)) return false;
  out = n;
  return true;
}

const MbHeptaVector* MbChartIntersection::ExactAt(const MbHeptaVector& n0, const MbHeptaVector& n1,
                                                  double tt) const {
  // The two cached nodes are tried before a new solve, whose result goes into exactNode. The
  // returned pointer is to a member and holds until that member is overwritten; null means the
  // solve failed and the caller stays with the chart segment.
  const double tol = chart->Tolerance();
  if (std::fabs(auxNode.parameter - tt) <= tol) return &auxNode;
  if (std::fabs(exactNode.parameter - tt) <= tol) return &exactNode;
  if (CalNode(n0, n1, tt, exactNode)) return &exactNode;
  return nullptr;
}

bool MbChartIntersection::SegmentFor(double tt, const MbHeptaVector*& n0, const MbHeptaVector*& n1, int& p0,
                                     int& p1) const {
  // p0 stays -1 on the terminal segment of a 'T' limit. Callers read that as: no exact node here,
  // interpolate between the limit's two nodes.
  p0 = p1 = -1;
  double lo = 0.0;
  double hi = 0.0;
  LimitSpan(lo, hi);
  if (tt < lo) {
    n0 = &startLimit->nodes[0];
    n1 = &startLimit->nodes[1];
    return true;
  }
  if (tt > hi) {
    n0 = &endLimit->nodes[1];
    n1 = &endLimit->nodes[0];
    return true;
  }
  if (!chart->FindOrderedSegment(tt, p0, p1)) return false;
  n0 = &chart->Ordered(p0);
  n1 = &chart->Ordered(p1);
  return true;
}

void MbChartIntersection::LimitSpan(double& lo, double& hi) const {
  const double inf = std::numeric_limits<double>::infinity();
  // Without a 'T' limit the bound is infinite, so SegmentFor does not reach for a second limit
  // node, which may not exist.
  lo = startLimit->kind == 'T' && startLimit->nodes.Count() >= 2 ? startLimit->nodes[1].parameter : -inf;
  hi = endLimit->kind == 'T' && endLimit->nodes.Count() >= 2 ? endLimit->nodes[1].parameter : inf;
}

// ---- evaluation ------------------------------------------------------------------------------

void MbChartIntersection::PointOn(double& t, MbHeptaVector& node) const {
  if (!IsBuilt() || !std::isfinite(t)) return;
  CheckParam(t);
  // Marked empty until a segment is found, so the caller can tell a failed evaluation by the
  // parameter.
  node.parameter = -Math3D::determinantMax;
  const double tt = Oriented(t);
  const MbHeptaVector* n0 = nullptr;
  const MbHeptaVector* n1 = nullptr;
  int p0 = 0;
  int p1 = 0;
  if (!SegmentFor(tt, n0, n1, p0, p1)) return;
  const double tol = chart->Tolerance();
  // This overload solves for an exact node whatever the switch says, while the one for a point
  // does so when exact is set. Within tol of a node the node itself is near enough. The exact node
  // replaces the start of the segment, and the Hermite formulas return its point and tangent at
  // its own parameter.
  if (p0 >= 0 && tt - n0->parameter > tol && n1->parameter - tt > tol) {
    if (const MbHeptaVector* e = ExactAt(*n0, *n1, tt)) n0 = e;
  }
  node.parameter = t;
  MbChart::HermitePoint(*n0, *n1, tt, node.point);
  MbChart::HermiteFirstDer(*n0, *n1, tt, node.tangent);
  if (std::fabs(n0->parameter - tt) < kRound) {
    node.firstU = n0->firstU, node.firstV = n0->firstV, node.secondU = n0->secondU,
    node.secondV = n0->secondV;
  } else if (std::fabs(n1->parameter - tt) < kRound) {
    node.firstU = n1->firstU, node.firstV = n1->firstV, node.secondU = n1->secondU,
    node.secondV = n1->secondV;
  } else {
    // Nodes hold no derivatives of UV, so between them it is interpolated linearly and is an
    // approximation.
    const double h = n1->parameter - n0->parameter;
    const double w = h > 0.0 ? (tt - n0->parameter) / h : 0.0;
    node.firstU = n0->firstU + (n1->firstU - n0->firstU) * w;
    node.firstV = n0->firstV + (n1->firstV - n0->firstV) * w;
    node.secondU = n0->secondU + (n1->secondU - n0->secondU) * w;
    node.secondV = n0->secondV + (n1->secondV - n0->secondV) * w;
  }
  if (sense == '-') node.tangent = -node.tangent;
}

void MbChartIntersection::PointOn(double& t, MbCartPoint3D& p) const {
  if (!IsBuilt() || !std::isfinite(t)) return;
  CheckParam(t);
  const double tt = Oriented(t);
  const MbHeptaVector* n0 = nullptr;
  const MbHeptaVector* n1 = nullptr;
  int p0 = 0;
  int p1 = 0;
  if (!SegmentFor(tt, n0, n1, p0, p1)) return;
  const double tol = chart->Tolerance();
  if (exact && p0 >= 0 && tt - n0->parameter > tol && n1->parameter - tt > tol) {
    if (const MbHeptaVector* e = ExactAt(*n0, *n1, tt)) n0 = e;
  }
  MbChart::HermitePoint(*n0, *n1, tt, p);
}

bool MbChartIntersection::GetHeptaDerive(double tt, bool first, const MbHeptaVector*& n0,
                                         const MbHeptaVector*& n1, MbVector3D& derivative) const {
  // Picks the two nodes between which the caller differentiates the Hermite cubic. True means use
  // n0 and n1. False means either that derivative was set from a node at tt itself, which happens
  // when first is set, or that no segment was found.
  int p0 = 0;
  int p1 = 0;
  if (!IsBuilt() || !chart->FindOrderedSegment(tt, p0, p1)) return false;
  n0 = &chart->Ordered(p0);
  n1 = &chart->Ordered(p1);
  if (!exact) return true;
  const MbHeptaVector* c = n0;
  const double tol = chart->Tolerance();
  bool replaced = false;
  if (tt - n0->parameter > tol && n1->parameter - tt > tol) {
    if (const MbHeptaVector* e = ExactAt(*n0, *n1, tt)) {
      // auxNode is about to be reused for the node at tt + d, so an exact node found there is
      // moved to exactNode first.
      if (e == &auxNode) exactNode = auxNode;
      n0 = &exactNode;
      replaced = true;
    }
  }
  if (first) {
    for (const MbHeptaVector* n : {n0, n1})
      if (std::fabs(n->parameter - tt) <= kRound) {
        derivative = n->tangent;
        return false;
      }
  }
  // Higher derivatives over a long chart segment are those of its cubic, not of the curve, so the
  // exact node at tt is paired with another one 5000 tol further on; with tol = 1e-6 that is
  // 0.005. A much smaller gap would lose the differences in rounding.
  const double d = 5000.0 * tol;
  if (replaced && n1->parameter - tol > tt + d) {
    if (std::fabs(auxNode.parameter - (tt + d)) <= tol || CalNode(*n0, *n1, tt + d, auxNode)) n1 = &auxNode;
    return true;
  }
  if (replaced) {
    // Too near the end of the segment for a second exact node: the longer of the two parts, c to
    // tt or tt to n1, is used, as dividing by a short one magnifies errors.
    if (n1->parameter - n0->parameter < n0->parameter - c->parameter) {
      n1 = n0;
      n0 = c;
    }
    return true;
  }
  // Reached when tt lies close to a node or the solve there failed. Near the start of the segment
  // there is no room for a node before tt either, so the chart segment is used.
  if (tt <= c->parameter + d + tol) return true;
  // No exact node at tt: an exact node 5000 tol before tt pairs with the segment's end node.
  if (std::fabs(auxNode.parameter - (tt - d)) <= tol || CalNode(*c, *n1, tt - d, auxNode)) n0 = &auxNode;
  return true;
}

void MbChartIntersection::FirstDer(double& t, MbVector3D& d) const {
  if (!IsBuilt() || !std::isfinite(t)) return;
  CheckParam(t);
  const double tt = Oriented(t);
  const MbHeptaVector* n0 = nullptr;
  const MbHeptaVector* n1 = nullptr;
  int p0 = 0;
  int p1 = 0;
  if (!SegmentFor(tt, n0, n1, p0, p1)) return;
  if (p0 >= 0) {
    MbVector3D r;
    if (!GetHeptaDerive(tt, true, n0, n1, r)) {
      if (n0 == nullptr) return;
      // With a node at tt its tangent is in r. The parameters are checked again, so that d stays
      // unwritten when there is no such node.
      if (std::fabs(n0->parameter - tt) <= kRound || std::fabs(n1->parameter - tt) <= kRound) {
        d = sense == '-' ? -r : r;
      }
      return;
    }
  }
  MbChart::HermiteFirstDer(*n0, *n1, tt, d);
  if (sense == '-') d = -d;
}

void MbChartIntersection::SecondDer(double& t, MbVector3D& d) const {
  if (!IsBuilt() || !std::isfinite(t)) return;
  CheckParam(t);
  const double tt = Oriented(t);
  const MbHeptaVector* n0 = nullptr;
  const MbHeptaVector* n1 = nullptr;
  int p0 = 0;
  int p1 = 0;
  if (!SegmentFor(tt, n0, n1, p0, p1)) return;
  MbVector3D r;
  if (p0 >= 0 && !GetHeptaDerive(tt, false, n0, n1, r)) return;
  // No sign change for '-': reversing the parameter brings in the factor -1 twice, unlike in the
  // first and third derivatives.
  MbChart::HermiteSecondDer(*n0, *n1, tt, d);
}

void MbChartIntersection::ThirdDer(double& t, MbVector3D& d) const {
  if (!IsBuilt() || !std::isfinite(t)) return;
  CheckParam(t);
  const double tt = Oriented(t);
  const MbHeptaVector* n0 = nullptr;
  const MbHeptaVector* n1 = nullptr;
  int p0 = 0;
  int p1 = 0;
  if (!SegmentFor(tt, n0, n1, p0, p1)) return;
  MbVector3D r;
  if (p0 >= 0 && !GetHeptaDerive(tt, false, n0, n1, r)) return;
  MbChart::HermiteThirdDer(*n0, *n1, tt, d);
  if (sense == '-') d = -d;
}

void MbChartIntersection::TolerantFourDer(double& t, MbVector3D& d) const {
  d = MbVector3D();
  if (!IsBuilt() || !std::isfinite(t)) return;
  CheckParam(t);
  double tt = Oriented(t);
  int p0 = 0;
  int p1 = 0;
  const MbChart& c = *chart;
  if (!c.FindOrderedSegment(tt, p0, p1) || c.orderLast <= 1) return;
  int a = p0;
  // Chooses three consecutive nodes around tt: in the first half of a segment, or in the last
  // segment, the one before is included, otherwise the one after. At p0 = 0 there is none before,
  // and orderLast > 1 ensures that a + 2 exists.
  if (p0 > 0 && (p1 == c.orderLast || tt < 0.5 * (c.Ordered(p0).parameter + c.Ordered(p1).parameter)))
    a = p0 - 1;
  const MbHeptaVector& x0 = c.Ordered(a);
  const MbHeptaVector& x1 = c.Ordered(a + 1);
  const MbHeptaVector& x2 = c.Ordered(a + 2);
  MbVector3D d1;
  MbVector3D d2;
  MbChart::HermiteThirdDer(x0, x1, tt, d1);
  MbChart::HermiteThirdDer(x1, x2, tt, d2);
  const double span = x2.parameter - x0.parameter;
  if (!(span > 0.0)) return;
  // The third derivative of a segment is constant and stands for its midpoint, and the two
  // midpoints are span / 2 apart. Values 1 and 4 on nodes at 0, 1, 2 give 3 * 2 / 2 = 3.
  d = (d2 - d1) * (2.0 / span);
  if (!Finite(d)) d = MbVector3D();
}

double MbChartIntersection::CubeSplineStep(double t, double sag) const {
  MbVector3D f4;
  TolerantFourDer(t, f4);
  const double f = f4.Length();
  const double l = GetTMax() - GetTMin();
  // A cubic Hermite segment of length h misses a curve with fourth derivative f by at most h^4 f /
  // 384. If the whole range keeps within sag it is returned at once, which also settles f = 0
  // before the division.
  if (l * l * l * l * f <= 384.0 * sag) return l;
  // sag = 0.0001 and f = 384 give 0.0001^0.25 = 0.1. The lower bound is the parameter of a tenth
  // of a unit of length, so a huge f cannot make the step vanish.
  const double s = std::pow(384.0 * sag / f, 0.25);
  return std::max(std::isfinite(s) ? s : 0.0, 0.1 * chart->paramScale);
}

// The forward and backward walks of Step (deviation false) and DeviationStep (true).
double MbChartIntersection::Walk(double t, double sag, double angle, bool deviation) const {
  // Goes from t forwards and then backwards, segment by segment, spending a budget of turning
  // angle and, for Step, also one of sag, until one runs out. The two distances are then combined
  // into one step.
  if (!IsBuilt() || !std::isfinite(t)) return 0.0;
  CheckParam(t);
  const double tt = Oriented(t);
  const double tMin = GetTMin();
  const double tMax = GetTMax();
  const double cMin = std::sqrt(8.0 * Math3D::absEpsilon);
  const double margin = deviation ? Math3D::constParamRegion : Math3D::constParamEpsilon;
  // Every walk crosses at most the segments of the chart and both limits, plus one.
  const int bound = static_cast<int>(chart->nodeOrder.Count()) + 4;
  double result[2] = {0.0, 0.0};
  double lo = 0.0;
  double hi = 0.0;
  LimitSpan(lo, hi);
  for (int dir = 0; dir < 2; ++dir) {
    const double sign = dir == 0 ? 1.0 : -1.0;
    // An arc of parameter length h sags by about d2 h^2 / 8, so h sqrt(d2) may grow to sqrt(8
    // sag): sag = 0.02 gives c = 0.4, and d2 = 4 then allows h = 0.2. In this form the budget can
    // be spent piece by piece across segments.
    double c = deviation ? 0.0 : std::sqrt(8.0 * std::max(sag, 0.0));
    double a = deviation ? angle : Math3D::lowRenderAng;
    double acc = sign * Math3D::constParamEpsilon;
    double tau = tt;
    int last = -1; // the chart segment of the previous step, where the next one is looked for first
    for (int seg = 0; seg < bound; ++seg) {
      const MbHeptaVector* n0 = nullptr;
      const MbHeptaVector* n1 = nullptr;
      int p0 = 0;
      int p1 = 0;
      // Nudged in the walking direction, so that at a node the segment ahead is looked for. The
      // nudge can be lost in rounding, hence the separate check for the backward walk below.
      const double q = tau + sign * 0.5 * kRound * std::max(1.0, std::fabs(tau));
      const int near = last >= 0 && !(q < lo) && !(q > hi) ? chart->NearSegment(last, q) : -1;
      if (near >= 0) {
        p0 = near;
        p1 = near + 1;
        n0 = &chart->Ordered(p0);
        n1 = &chart->Ordered(p1);
      } else if (!SegmentFor(q, n0, n1, p0, p1)) {
        break;
      }
      last = p0;
      if (dir == 1 && n0->parameter >= tau && p0 > 0) { // backward at a node: the segment before it
        n1 = n0;
        n0 = &chart->Ordered(p0 - 1);
      }
      double delta = (dir == 0 ? n1->parameter - tau : tau - n0->parameter) + margin;
      MbVector3D v1;
      MbVector3D v2;
      MbVector3D v3;
      HermiteDerivatives(*n0, *n1, tau, v1, v2, v3);
      const double d1 = v1.Length();
      const double d2 = v2.Length();
      const double d3 = v3.Length();
      if (!std::isfinite(d1) || !std::isfinite(d2) || !std::isfinite(d3) || !std::isfinite(delta)) break;
      // Over delta the second derivative changes by about delta d3. The step is cut where that
      // reaches half of d2, so that d2 at tau stays a fair estimate for the part walked.
      if (delta * d3 > d2 / 2.0 && d3 > 0.0) delta = d2 / (2.0 * d3) + margin;
      if (deviation) {
        // The direction turns by about d2 / d1 per unit of parameter. With a = 0.3, d1 = 1 and d2
        // = 0.1 a segment of length 1 costs 0.1 and leaves 0.2; one of length 5 would cost 0.5, so
        // the walk ends after 3.
        if (delta * d2 <= a * d1) {
          if (d1 > 0.0) a -= (d2 / d1) * delta;
        } else {
          delta = a * d1 / d2;
          a = 0.0;
        }
      } else {
        if (delta * d2 > a * d1) {
          delta = a * d1 / d2;
          a = 0.0;
        }
        // The sag limit comes after the angle limit and can shorten the step further; both budgets
        // are then charged with the final delta.
        const double sq = std::sqrt(d2);
        if (delta * sq > c) {
          delta = c / sq + margin;
          c = 0.0;
        }
        if (a > Math3D::constParamRegion && d1 > 0.0) a -= (d2 / d1) * delta;
        if (c > cMin) c -= delta * sq;
      }
      if (!std::isfinite(delta)) break; // the step accumulated so far stands
      tau += sign * delta;
      acc += sign * delta;
      if ((dir == 0 && tau > tMax) || (dir == 1 && tau < tMin)) { // past the end: the sign turns
        // The turned sign tells the code below that this direction ran off the end, so its length
        // is not a limit set by the curve; a = 0 ends the walk.
        acc = tt - tau;
        a = 0.0;
      }
      if (a < Math3D::constParamRegion) break;
      if (!deviation && c < cMin) break;
    }
    result[dir] = acc;
  }
  const double f = result[0];
  const double b = result[1];
  double step = 0.0;
  // Both ways inside the range: the shorter counts, so f = 0.5 and b = -0.3 give 0.3. If one way
  // ran past its end the other decides: f = -2 and b = -0.3 give 0.3 as well. If both did, the
  // longer distance is taken.
  if (b <= 0.0 && f >= 0.0)
    step = std::min(-b, f);
  else if (b < 0.0 && f < 0.0)
    step = -b;
  else if (b > 0.0 && f > 0.0)
    step = f;
  else
    step = std::max(b, -f);
  // Keeps a caller that advances by the step from standing still.
  if (deviation && step < Math3D::constParamEpsilon) step = Math3D::constParamEpsilon;
  return step;
}

// The angle argument is not read in this mode; Walk uses lowRenderAng instead.
double MbChartIntersection::Step(double t, double sag) const { return Walk(t, sag, 0.0, false); }

double MbChartIntersection::DeviationStep(double t, double angle) const { return Walk(t, 0.0, angle, true); }

// ---- extension -------------------------------------------------------------------------------

void MbChartIntersection::ExtChartDeviation(double t1, double t2, double angle) const {
  ExtChartDeviation(t1, t2, angle, std::numeric_limits<unsigned>::max());
}

void MbChartIntersection::ExtChartDeviation(double t1, double t2, double angle, unsigned maxInserted) const {
  if (!IsBuilt() || chart->chartNodes.Count() < 2 || !std::isfinite(t1) || !std::isfinite(t2)) return;
  char& s = sense;
  // A range given in the reversed direction is mirrored about the middle of the curve: on 0 .. 10,
  // 2 .. 5 becomes 5 .. 8. The rest then works in the stored direction under SenseScope.
  if (s == '-') {
    const double T = GetTMax() + GetTMin();
    const double a = T - t2;
    t2 = T - t1;
    t1 = a;
  }
  SenseScope scope(s);
  MbChart& c = *chart;
  const double end = t2 - Math3D::constParamEpsilon;
  const double tol = c.Tolerance();
  double t = t1;
  // Each step is at least tol; the range bounds the walk.
  const double range = std::max(t2 - t1, 0.0);
  // The cap of a million passes ends the walk early when tol is tiny against the range; nodes
  // inserted by then stay.
  const double limit = std::min(range / tol + 2.0, 1.0e6);
  for (int i = 0; i < static_cast<int>(limit) && c.insertedNodes.Count() < maxInserted; ++i) {
    double step = DeviationStep(t, angle);
    if (!std::isfinite(step)) break;
    step = std::max(step, tol);
    t += step;
    if (!(t <= end)) break;
    double tc = t;
    CheckParam(tc);
    int p0 = 0;
    int p1 = 0;
    if (!c.FindOrderedSegment(tc, p0, p1)) break;
    const MbHeptaVector& n0 = c.Ordered(p0);
    const MbHeptaVector& n1 = c.Ordered(p1);
    // A node is added where both neighbours are farther away than a fifth of the step, which keeps
    // nodes from crowding: with step 1 and nodes at 3 and 4, 3.15 is skipped and 3.5 inserted. A
    // solve that fails adds nothing and the walk goes on.
    if (std::fabs(n0.parameter - tc) > 0.2 * step && std::fabs(n1.parameter - tc) > 0.2 * step) {
      MbHeptaVector node = EmptyNode();
      const MbHeptaVector a = n0;
      const MbHeptaVector b = n1;
      if (CalNode(a, b, tc, node)) c.InsertNode(node, p1);
    }
  }
  c.TrimInserted(); // once, at the end: the same contents without copying after every insertion
}

// Halves segments in the range until the Hermite curve agrees with the exact one at their
// midpoints within a deviation, which it derives first and reports to the caller.
void MbChartIntersection::ExtChartAbs(double t1, double t2, double tolerance, double& deviation) const {
  if (!IsBuilt() || chart->chartNodes.Count() < 2 || !std::isfinite(t1) || !std::isfinite(t2)) return;
  char& s = sense;
  if (s == '-') {
    const double T = GetTMax() + GetTMin();
    const double a = T - t2;
    t2 = T - t1;
    t1 = a;
  }
  SenseScope scope(s);
  MbChart& c = *chart;
  double a1 = t1;
  double a2 = t2;
  CheckParam(a1);
  CheckParam(a2);
  int q0 = 0;
  int q1 = 0;
  int r0 = 0;
  int r1 = 0;
  if (!c.FindOrderedSegment(a1, q0, q1) || !c.FindOrderedSegment(a2, r0, r1)) return;
  const int count = static_cast<int>(c.nodeOrder.Count());
  if (IsClosed() && t1 + Math3D::constParamEpsilon > t2) r1 += c.orderLast;
  MbCartPoint3D lo(Math3D::determinantMax, Math3D::determinantMax, Math3D::determinantMax);
  MbCartPoint3D hi(-Math3D::determinantMax, -Math3D::determinantMax, -Math3D::determinantMax);
  bool any = false;
  for (int p = q0; p <= r1 && p < 2 * count; ++p) {
    if (p == count) continue;
    const MbCartPoint3D& x = c.Ordered(p > count ? p - count : p).point;
    lo = MbCartPoint3D(std::min(lo.x, x.x), std::min(lo.y, x.y), std::min(lo.z, x.z));
    hi = MbCartPoint3D(std::max(hi.x, x.x), std::max(hi.y, x.y), std::max(hi.z, x.z));
    any = true;
  }
  // The box of the nodes visited sets the scale: its diagonal times approxEpsilon, but no more
  // than the tolerance asked and no less than absEpsilon. The negated test sends a NaN to
  // absEpsilon as well.
  deviation = any ? std::min(MbVector3D(lo, hi).Length() * Math3D::approxEpsilon, tolerance) : tolerance;
  if (!(deviation >= Math3D::absEpsilon)) deviation = Math3D::absEpsilon;
  const double tol = c.Tolerance();
  const double end = t2 - tol;
  double t = t1;
  // Each split halves a segment down to tol; bounded by the parameter range over tol, twice.
  const double limit = std::min(2.0 * std::max(t2 - t1, 0.0) / tol + 4.0, 1.0e6);
  for (int i = 0; i < static_cast<int>(limit); ++i) {
    double tc = t;
    CheckParam(tc);
    int p0 = 0;
    int p1 = 0;
    if (!c.FindOrderedSegment(tc, p0, p1)) break;
    const MbHeptaVector n0 = c.Ordered(p0);
    const MbHeptaVector n1 = c.Ordered(p1);
    double advance = n1.parameter - t;
    // A segment longer than the cubic's error bound allows is split at its midpoint; a shorter one
    // is split only when its midpoint misses the exact curve (the bound comes from an estimate of
    // the fourth derivative, and the reported deviation must hold).
    const bool split = c.orderLast < 2 || n1.parameter - n0.parameter > CubeSplineStep(t, deviation);
    const double m = 0.5 * (n0.parameter + n1.parameter);
    // The tol test stops the halving at segments of about 2 tol. A midpoint that cannot be solved
    // adds nothing, and the walk moves on to the next segment.
    if (m - n0.parameter > tol && CalNode(n0, n1, m, exactNode)) {
      MbCartPoint3D h;
      MbChart::HermitePoint(n0, n1, m, h);
      const bool misses = std::fabs(h.x - exactNode.point.x) > deviation ||
                          std::fabs(h.y - exactNode.point.y) > deviation ||
                          std::fabs(h.z - exactNode.point.z) > deviation;
      // With no advance t moves by tol alone, so the next pass meets the new first half and tests
      // its midpoint in turn. After a split whose midpoint met the deviation the walk goes past
      // both halves.
      if (misses) advance = 0.0;
      if (split || misses) c.InsertNode(exactNode, p1);
    }
    if (!std::isfinite(advance)) break;
    // The extra tol carries t over the node into the following segment.
    t = t + advance + tol;
    if (t > end) break;
  }
  c.TrimInserted();
}

namespace {

// The projection curve's exact switch reaches the kinds of this folder that have one: a chart
// intersection as its space curve, a blended edge as its surface.
void PassExactSwitch(const MbSurface* surface, const MbCurve3D* space, bool exact) {
  // The two tests are independent, so one call can set both the curve and the surface. A chart
  // intersection passes the value on to the blended edges among its own surfaces.
  if (space != nullptr && space->IsA() == gt_ChartIntersection)
    static_cast<const MbChartIntersection*>(space)->SetExact(exact);
  if (surface != nullptr && surface->IsA() == gt_BlendedEdge)
    static_cast<const MbBlendedEdge*>(surface)->SetExact(exact);
}

// Registered when the library is loaded (the switch is a plain pointer, constant-initialised to
// null before any dynamic initialiser runs).
const bool kExactSwitchRegistered = (MbProjCurve::SetExactSwitch(&PassExactSwitch), true);

} // namespace

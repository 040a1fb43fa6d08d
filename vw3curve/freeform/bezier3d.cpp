// MbBezier3D: construction, slope rules, evaluation, node editing, pieces, conversions and the
// record.
#include "vw3curve/freeform/bezier3d.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// The parameter of an emptied evaluation cache after a move, a rotation or a reversal.
constexpr double kNoParam = -999.0;
// An integer parameter k >= 1 belongs to the end of piece k - 1.
constexpr double kPieceShift = 1e-8;

MbCartPoint3D Lerp(const MbCartPoint3D& a, const MbCartPoint3D& b, double s) {
  return MbCartPoint3D(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s);
}

// A zero vector comes back unchanged, so coincident nodes give zero cross products in the
// five-point rule instead of a division by zero.
MbVector3D Unit(const MbVector3D& v) {
  const double l = v.Length();
  return l == 0.0 ? v : v / l;
}

bool Finite(double t) { return std::isfinite(t); }

// The cubic of control points a, b, c, d at local u: point and three derivatives.
void Cubic(const MbCartPoint3D& a, const MbCartPoint3D& b, const MbCartPoint3D& c, const MbCartPoint3D& d,
           double u, MbVector3D out[4]) {
  // Bernstein form. The derivatives are by u, and since each piece spans one unit of the curve
  // parameter they are also the curve's own. Controls 0, 1, 2, 3 on one axis at u = 0.5 give point
  // 1.5, first derivative 3 and the higher ones 0.
  const double w = 1.0 - u;
  const MbVector3D A(a.x, a.y, a.z), B(b.x, b.y, b.z), C(c.x, c.y, c.z), D(d.x, d.y, d.z);
  out[0] = A * (w * w * w) + B * (3.0 * w * w * u) + C * (3.0 * w * u * u) + D * (u * u * u);
  out[1] = (B - A) * (3.0 * w * w) + (C - B) * (6.0 * w * u) + (D - C) * (3.0 * u * u);
  out[2] = (C - B * 2.0 + A) * (6.0 * w) + (D - C * 2.0 + B) * (6.0 * u);
  out[3] = (D - C * 3.0 + B * 3.0 - A) * 6.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

MbBezier3D::MbBezier3D() : MbPolyCurve3D(), nSplines(0), form(0) { DropCache(); }

MbBezier3D::MbBezier3D(TapeInit tag) : MbPolyCurve3D(tag), nSplines(0), form(0) { DropCache(); }

MbBezier3D::MbBezier3D(const SArray<MbCartPoint3D>& points, bool cls, int f) : MbBezier3D() {
  // The form must be set before Init, because the rebuild there chooses the slope rule by it.
  form = f;
  Init(points, cls);
}

MbBezier3D::MbBezier3D(const MbBezier3D& other)
    : MbPolyCurve3D(other), nSplines(other.nSplines), form(other.form) {
  // Vvalue answers straight from lastValues when t equals lastParam, so the values must go along
  // with the parameter they belong to.
  for (int i = 0; i < 4; ++i) lastValues[i] = other.lastValues[i];
}

MbBezier3D::MbBezier3D(const MbBezier& curve, const MbPlacement3D& place) : MbBezier3D() {
  Init(curve, place);
}

MbBezier3D::MbBezier3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2) : MbBezier3D() {
  for (int i = 0; i < 3; ++i) pointList.Add(p1);
  for (int i = 0; i < 3; ++i) pointList.Add(p2);
  SetNSplines();
  Rebuild();
}

MbBezier3D::~MbBezier3D() = default;

// Every node takes three entries of pointList: the control before it at 3k, the node at 3k + 1 and
// the control after it at 3k + 2. Here all three start on the node, and Rebuild then moves the
// controls by the slope rule. An open curve never draws with the first and the last entry.
void MbBezier3D::Init(const SArray<MbCartPoint3D>& points, bool cls) {
  pointList.Flush();
  pointList.Reserve(3 * points.Count());
  for (const MbCartPoint3D& p : points)
    for (int i = 0; i < 3; ++i) pointList.Add(p);
  closed = cls;
  SetNSplines();
  Rebuild();
}

void MbBezier3D::Init(const MbBezier3D& other) {
  if (&other == this) return;
  uppIndex = other.uppIndex;
  nSplines = other.nSplines;
  closed = other.closed;
  form = other.form;
  pointList = other.pointList;
  DropCache();
  Refresh();
  // Taken over after the cache calls, so that nothing those calls reset is lost.
  metricLength = other.metricLength;
  cube = other.cube;
}

// Lifts nodes and controls alike as local points (x, y, 0) and runs no slope rule, so the shape of
// the plane curve is kept even where its controls follow no rule. The form set here matters only
// for later edits.
void MbBezier3D::Init(const MbBezier& curve, const MbPlacement3D& place) {
  MbMatrix3D from;
  place.GetMatrixFrom(from);
  pointList.Flush();
  for (const MbCartPoint& q : curve.pointList) {
    MbCartPoint3D p(q.x, q.y, 0.0);
    p.Transform(from);
    pointList.Add(p);
  }
  closed = curve.closed;
  form = 0;
  SyncUppIndex();
  nSplines = CountSplines();
  DropCache();
  Refresh();
  // A length that is not positive counts as not known. Reusing it relies on the placement keeping
  // distances.
  if (curve.metricLength > 0.0) metricLength = curve.metricLength;
}

void MbBezier3D::Init(MbArc3D& arc) {
  const double t0 = arc.GetTMin(), delta = arc.GetTMax() - t0;
  pointList.Flush();
  closed = false;
  form = 0;
  double t = t0;
  MbCartPoint3D P;
  arc.PointOn(t, P);
  if (!(delta > Math3D::paramEpsilon) || !Finite(delta)) {
    // no piece: the start as a single node
    for (int i = 0; i < 3; ++i) pointList.Add(P);
    SyncUppIndex();
    nSplines = 0;
    DropCache();
    Refresh();
    return;
  }
  // One piece per started quarter turn. The epsilon keeps an exact multiple from gaining an extra
  // piece: for delta = π the product is just under 2, so the count is 2 rather than 3.
  nSplines = int32_t((delta - Math3D::paramEpsilon) * (2.0 / M_PI)) + 1;
  // A derivative by angle times c is the offset from a node to its control for a circular piece of
  // angle e; for a quarter turn c is about 0.5523.
  const double e = delta / nSplines, c = (4.0 / 3.0) * std::tan(e / 4.0);
  t = t0;
  MbVector3D D;
  arc.FirstDer(t, D);
  D *= c;
  // The start is added twice: the first copy fills the unused control before node 0 and keeps
  // three entries per node.
  pointList.Add(P);
  pointList.Add(P);
  for (int i = 1; i <= nSplines; ++i) {
    t = t0 + i * e;
    MbCartPoint3D A;
    MbVector3D DA;
    // PointOn and FirstDer take the parameter by reference and may change it, so each call gets a
    // fresh copy of t.
    double x = t;
    arc.PointOn(x, A);
    x = t;
    arc.FirstDer(x, DA);
    DA *= c;
    pointList.Add(P + D);
    pointList.Add(A - DA);
    pointList.Add(A);
    P = A;
    D = DA;
  }
  // Fills the unused control after the last node, giving 3 (nSplines + 1) entries in all.
  pointList.Add(P);
  SyncUppIndex();
  DropCache();
  Refresh();
}

// Four quarter pieces joined in a ring, 12 entries in all. The fourth piece has no node of its own
// at its end: Pole wraps its last two indices round to the control before node 0 and to node 0.
void MbBezier3D::Init(MbCircle3D& circle) {
  const double e = M_PI / 2.0, c = (4.0 / 3.0) * std::tan(M_PI / 8.0);
  const double t0 = circle.GetTMin();
  pointList.Flush();
  double t = t0;
  MbCartPoint3D P;
  MbVector3D D;
  circle.PointOn(t, P);
  t = t0;
  circle.FirstDer(t, D);
  D *= c;
  // The incoming control of node 0 is used by the closing piece, so unlike in an open arc it has
  // to be a real one.
  pointList.Add(P - D);
  pointList.Add(P);
  for (int i = 1; i <= 3; ++i) {
    MbCartPoint3D A;
    MbVector3D DA;
    double x = t0 + i * e;
    circle.PointOn(x, A);
    x = t0 + i * e;
    circle.FirstDer(x, DA);
    DA *= c;
    pointList.Add(P + D);
    pointList.Add(A - DA);
    pointList.Add(A);
    P = A;
    D = DA;
  }
  pointList.Add(P + D);
  closed = true;
  form = 0;
  nSplines = 4;
  SyncUppIndex();
  DropCache();
  Refresh();
}

// Takes the controls as they are and runs no slope rule: 4 points make one piece, 7 make two. A
// list of another length leaves the curve unchanged. The polygon must not be this curve's own
// pointList, which is flushed before the polygon is read.
void MbBezier3D::InitCtrlPoints(const SArray<MbCartPoint3D>& polygon) {
  const unsigned n = polygon.Count();
  // a polygon of 3 n + 1 points: node, two controls, node, ...
  if (n < 2 || (n - 1) % 3 != 0) return;
  const MbCartPoint3D& p0 = polygon[0];
  const MbCartPoint3D& r0 = polygon[1];
  const MbCartPoint3D& pn = polygon[n - 1];
  const MbCartPoint3D& ln = polygon[n - 2];
  pointList.Flush();
  pointList.Reserve(n + 2);
  // The two outer controls are not drawn; each is its neighbour mirrored in the end node, so a
  // node at 0 with a control at 1 gets -1.
  pointList.Add(MbCartPoint3D(2.0 * p0.x - r0.x, 2.0 * p0.y - r0.y, 2.0 * p0.z - r0.z));
  for (const MbCartPoint3D& p : polygon) pointList.Add(p);
  pointList.Add(MbCartPoint3D(2.0 * pn.x - ln.x, 2.0 * pn.y - ln.y, 2.0 * pn.z - ln.z));
  SyncUppIndex();
  nSplines = int32_t((n - 1) / 3);
  closed = false;
  form = 0;
  DropCache();
  for (MbVector3D& v : lastValues) v.Init(0.0, 0.0, 0.0);
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// Slopes

void MbBezier3D::SetNSplines() {
  // To be called after the number of entries or the closed flag has changed, and before the slope
  // rules, which depend on nSplines.
  SyncUppIndex();
  nSplines = CountSplines();
  EmptyLengthEvaluation();
}

// The three-point rule: the tangent at node k is that of the parabola through nodes k - 1, k and k
// + 1, with chord lengths as parameter steps. The neighbours are taken cyclically, also on an open
// curve.
void MbBezier3D::EvaluateSlope0(int k) {
  const int N = NodeCount();
  if (k < 0 || 3 * k + 1 >= int(pointList.Count()) || N < 1) return;
  const MbCartPoint3D Pk = NodePole(k, 1);
  const MbCartPoint3D Pp = NodePole(k - 1, 1), Pn = NodePole(k + 1, 1);
  MbVector3D d1 = Pk - Pp, d2 = Pn - Pk;
  double s1 = d1.Length(), s2 = d2.Length();
  // Nodes far out may have distances too large for doubles though the controls are not: the rule
  // is of degree one in the two chords, so it is taken on them scaled down, then scaled back.
  double scale = 1.0;
  if (!std::isfinite(s1) || !std::isfinite(s2)) {
    scale = std::max({std::fabs(d1.x), std::fabs(d1.y), std::fabs(d1.z), std::fabs(d2.x), std::fabs(d2.y),
                      std::fabs(d2.z)});
    if (std::isfinite(scale)) {
      d1 = d1 / scale;
      d2 = d2 / scale;
      s1 = d1.Length();
      s2 = d2.Length();
    }
  }
  if (!std::isfinite(scale) || s1 * scale < Math3D::lengthEpsilon || s2 * scale < Math3D::lengthEpsilon) {
    // coincident nodes, or chords that are no numbers: the controls stay on the node
    NodePole(k, 0) = Pk;
    NodePole(k, 2) = Pk;
  } else {
    // T is a third of the tangent, so each control lies about a third of its own chord away. Nodes
    // 0, 1, 3 on one axis give s1 = 1, s2 = 2 and T = (2 + 1) / 9 = 1/3, hence controls at 0.667
    // and 1.667.
    const MbVector3D T = (d1 * (s2 / s1) + d2 * (s1 / s2)) * (1.0 / (3.0 * (s1 + s2)));
    NodePole(k, 0) = Pk - T * (s1 * scale);
    NodePole(k, 2) = Pk + T * (s2 * scale);
  }
  // At an end of an open curve one neighbour above was the node at the far end. EndRules then
  // replaces the control that the curve really uses there.
  if (!closed) EndRules(k);
}

// The five-point rule: the tangent at node k is a mix of the two chords that meet there, weighted
// by how much the curve turns on each side. It reads the nodes from k - 2 to k + 2.
void MbBezier3D::EvaluateSlope1(int k) {
  const int N = NodeCount();
  if (N < 2) return;
  if (nSplines < 2) {
    EndRules(0);
    return;
  }
  if (!closed) {
    if (k < 0 || k > nSplines) return;
  } else {
    k = ((k % N) + N) % N;
  }
  MbCartPoint3D Q[5];
  // On an open curve the nodes beyond an end wrap to the other end here; the branches below put
  // extrapolated points in their place.
  for (int i = 0; i < 5; ++i) Q[i] = NodePole(k - 2 + i, 1);
  if (!closed) {
    auto combine = [](const MbCartPoint3D& a, const MbCartPoint3D& b, const MbCartPoint3D& c) {
      // 3 a - 3 b + c
      return MbCartPoint3D(3.0 * a.x - 3.0 * b.x + c.x, 3.0 * a.y - 3.0 * b.y + c.y,
                           3.0 * a.z - 3.0 * b.z + c.z);
    };
    if (k < 2) {
      const MbCartPoint3D P0 = NodePole(0, 1), P1 = NodePole(1, 1), P2 = NodePole(2, 1);
      // Extrapolates with constant second differences. Nodes 0, 1, 4 on one axis give E1 = 0 - 3 +
      // 4 = 1 and E2 = 3 - 0 + 1 = 4, the next squares on the other side.
      const MbCartPoint3D E1 = combine(P0, P1, P2), E2 = combine(E1, P0, P1);
      if (k == 1) {
        Q[0] = E1;
      } else {
        Q[0] = E2;
        Q[1] = E1;
      }
    }
    if (k > nSplines - 2) {
      const MbCartPoint3D A = NodePole(N - 1, 1), B = NodePole(N - 2, 1), C = NodePole(N - 3, 1);
      const MbCartPoint3D F1 = combine(A, B, C), F2 = combine(F1, A, B);
      if (k == nSplines - 1) {
        Q[4] = F1;
      } else {
        Q[3] = F1;
        Q[4] = F2;
      }
    }
  }
  MbVector3D V[4], U[4];
  bool lengthsFinite = true;
  for (int i = 0; i < 4; ++i) {
    V[i] = Q[i + 1] - Q[i];
    lengthsFinite = lengthsFinite && std::isfinite(V[i].Length());
  }
  // As in the three-point rule, chords too long for their lengths are taken scaled down (the rule
  // is of degree one in them); chords that are no numbers leave the controls where they are.
  double scale = 1.0;
  if (!lengthsFinite) {
    scale = 0.0;
    for (const MbVector3D& v : V) scale = std::max({scale, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (!std::isfinite(scale)) {
      if (!closed) EndRules(k);
      return;
    }
    for (MbVector3D& v : V) v = v / scale;
  }
  for (int i = 0; i < 4; ++i) U[i] = Unit(V[i]);
  // Each weight is the sine of the turn between two neighbouring unit chords. If the first two
  // chords are in line, w1 = 0 and a = 0, so T is V[1] and the straight run goes on straight into
  // the node. If neither side turns, T stays zero and the controls are left where they are.
  const double w1 = (U[0] | U[1]).Length(), w2 = (U[2] | U[3]).Length();
  MbVector3D T(0.0, 0.0, 0.0);
  if (w1 + w2 > Math3D::lengthEpsilon) {
    const double a = w1 / (w1 + w2);
    T = V[1] * (1.0 - a) + V[2] * a;
  }
  const double lt = T.Length();
  if (lt * scale > Math3D::lengthEpsilon) {
    const MbCartPoint3D Pk = NodePole(k, 1);
    // T gives only the direction; the distance is a third of the adjoining chord, brought back by
    // scale to the size it had before scaling down.
    NodePole(k, 0) = Pk - T * (V[1].Length() / (3.0 * lt) * scale);
    NodePole(k, 2) = Pk + T * (V[2].Length() / (3.0 * lt) * scale);
  }
  if (!closed) EndRules(k);
}

void MbBezier3D::EvaluateSlope(int k) {
  if (form != 0)
    EvaluateSlope1(k);
  else
    EvaluateSlope0(k);
}

void MbBezier3D::SetDerives(int k) {
  if (nSplines == 0 || k < 0 || k > nSplines) return;
  const int N = NodeCount();
  if (N < 1) return;
  // The three-point rule reads one node to each side and the five-point rule two, so that many
  // neighbours are evaluated again along with node k. Indices wrap on a closed curve and are
  // skipped outside an open one.
  static const int order0[] = {0, 1, -1};
  static const int order1[] = {0, 1, 2, -2, -1};
  const int* order = form == 0 ? order0 : order1;
  const int count = form == 0 ? 3 : 5;
  for (int i = 0; i < count; ++i) {
    int j = k + order[i];
    if (closed)
      j = ((j % N) + N) % N;
    else if (j < 0 || j > nSplines)
      continue;
    EvaluateSlope(j);
  }
}

void MbBezier3D::SetDerives() {
  if (nSplines == 0) return;
  const int N = NodeCount();
  // Node 0 comes last because its end rule reads the control before node 1, and the last node
  // reads the control after its predecessor. Another order would use controls that are not yet
  // set.
  for (int k = 1; k < N; ++k) EvaluateSlope(k);
  EvaluateSlope(0);
}

// A change of rule recomputes the controls of all nodes, so controls that were given directly are
// lost.
void MbBezier3D::SetFormA(int f) {
  if (f == form) return;
  form = f;
  Rebuild();
}

void MbBezier3D::ChangeCurvePoint(int k, const MbCartPoint3D& p) { ChangePole(k, p); }

void MbBezier3D::ChangePole(int k, const MbCartPoint3D& p) {
  if (k < 0 || 3 * k + 1 >= int(pointList.Count())) return;
  pointList[unsigned(3 * k + 1)] = p;
  // Only node k and its neighbours get new slopes, while ChangePoint rebuilds all of them.
  SetDerives(k);
  Refresh();
}

// Compares squared distances to the nodes only, not to the controls. Ties go to the lower index,
// and a curve without nodes gives -1.
int MbBezier3D::GetNearPoleIndex(const MbCartPoint3D& p) const {
  const int N = NodeCount();
  int best = -1;
  double bestD = 0.0;
  for (int k = 0; k < N; ++k) {
    const double d = (pointList[unsigned(3 * k + 1)] - p).Length2();
    if (best < 0 || d < bestD) {
      best = k;
      bestD = d;
    }
  }
  return best;
}

void MbBezier3D::GetCurveRuleInterval(int k, double& t1, double& t2) const {
  // A moved node changes the slopes of form + 1 neighbours on each side, and each of these shapes
  // one piece further out. On a closed curve of 8 pieces with form 0, k = 1 gives 7 to 3: t1 above
  // t2 means that the interval runs through the seam.
  const int r = form + 2;
  if (closed) {
    if (2 * r > nSplines) {
      t1 = 0.0;
      t2 = nSplines;
      return;
    }
    t1 = k - r;
    if (t1 < 0.0) t1 += nSplines;
    t2 = k + r;
    if (t2 > nSplines) t2 -= nSplines;
    return;
  }
  t1 = std::max(k - r, 0);
  t2 = std::min(k + r, int(nSplines));
}

// Corrects t in place and fills lastValues with the point and three derivatives there. All
// evaluations go through it, so the caller's parameter comes back wrapped or clamped, and a
// parameter that is not finite becomes 0.
void MbBezier3D::Vvalue(double& t) const {
  const double tmax = GetTMax();
  if (!Finite(t)) t = 0.0;
  if (nSplines <= 0 || pointList.Count() < 6) {
    // no piece (a curve of fewer than two nodes, or one read so): its first node, standing still
    t = 0.0;
    const MbCartPoint3D p = pointList.Count() > 1
                                ? pointList[1]
                                : (pointList.Count() > 0 ? pointList[0] : MbCartPoint3D(0, 0, 0));
    lastValues[0].Init(p.x, p.y, p.z);
    for (int i = 1; i < 4; ++i) lastValues[i].Init(0.0, 0.0, 0.0);
    lastParam = t;
    return;
  }
  if (closed) {
    // With tmax = 4, 5.5 becomes 1.5 and -1 becomes 3. Exactly 4 stays 4 and is not folded to 0.
    if (t < 0.0 || t > tmax) t -= std::floor(t / tmax) * tmax;
    t = std::clamp(t, 0.0, tmax);
  } else {
    t = std::clamp(t, 0.0, tmax);
  }
  // Any code that changes poles must also reset lastParam, or this test would return values of the
  // old shape.
  if (t == lastParam) return;
  lastParam = t;
  // A node belongs to the piece before it: t = 2 gives j = 1 with local parameter 1. At t = 0 the
  // floor is -1 and the clamp brings it to piece 0.
  int j = int(std::floor(t - kPieceShift));
  j = std::clamp(j, 0, int(nSplines) - 1);
  Cubic(Pole(3 * j + 1), Pole(3 * j + 2), Pole(3 * j + 3), Pole(3 * j + 4), t - j, lastValues);
}

// ---------------------------------------------------------------------------------------------
// Pieces

bool MbBezier3D::Break(MbBezier3D& result, double t1, double t2) const {
  if (nSplines < 1 || pointList.Count() < 6 || !Finite(t1) || !Finite(t2)) return false;
  const double n = nSplines;
  double ta, tb;
  if (closed) {
    auto wrap = [n](double t) {
      if (t < 0.0 || t > n) t -= std::floor(t / n) * n;
      return std::clamp(t, 0.0, n);
    };
    ta = wrap(t1);
    tb = wrap(t2);
    // a start at the end of the range is the start of piece 0
    if (ta >= n) ta = 0.0;
  } else {
    // On an open curve the order of t1 and t2 does not matter. On a closed one it does: ta above
    // tb selects the part through the seam.
    ta = std::clamp(std::min(t1, t2), 0.0, n);
    tb = std::clamp(std::max(t1, t2), 0.0, n);
  }
  if (std::fabs(tb - ta) < Math3D::paramEpsilon) return false;
  const bool across = closed && ta > tb;
  const int ia = int(std::floor(ta)), ib = int(std::floor(tb));
  const double ua = ta - ia, ub = tb - ib;
  const int count = int(pointList.Count());
  SArray<MbCartPoint3D> F(0, 4);
  MbVector3D va[4], vb[4];
  auto piece = [this](int j, double u, MbVector3D out[4]) {
    Cubic(Pole(3 * j + 1), Pole(3 * j + 2), Pole(3 * j + 3), Pole(3 * j + 4), u, out);
  };
  auto point = [](const MbVector3D& v) { return MbCartPoint3D(v.x, v.y, v.z); };
  if (ia == ib && !across) {
    // one piece: the derivatives of that piece at both cuts
    const double h = tb - ta;
    piece(ia, ua, va);
    piece(ia, ub, vb);
    F.Add(point(va[0]));
    // A part of length h is stretched to a unit piece, which multiplies its derivative by h, and a
    // control lies a third of the derivative from its end. A cut from 0.25 to 0.75 thus uses a
    // sixth.
    F.Add(point(va[0] + va[1] * (h / 3.0)));
    F.Add(point(vb[0] - vb[1] * (h / 3.0)));
    F.Add(point(vb[0]));
  } else {
    piece(ia, ua, va);
    F.Add(point(va[0]));
    F.Add(point(va[0] + va[1] * ((1.0 - ua) / 3.0)));
    // The de Casteljau step that gives the second control of the part of piece ia after ua; the
    // whole pieces that follow keep their poles unchanged.
    F.Add(Lerp(Pole(3 * ia + 3), Pole(3 * ia + 4), ua));
    // Adding count makes the index run on through the seam, where Pole wraps it. With 4 nodes, a
    // cut from 3.5 to 1.25 has ia = 3, ib = 1 and end = 16, so poles 13 to 16 are read as 1 to 4.
    const int end = 3 * ib + 1 + (across ? count : 0);
    for (int i = 3 * ia + 4; i <= end; ++i) F.Add(Pole(i));
    // An end on a node needs no partial piece. This also keeps tb = n from asking for a piece n.
    if (ub > Math3D::lengthEpsilon) {
      piece(ib, ub, vb);
      F.Add(Lerp(Pole(end), Pole(end + 1), ub));
      F.Add(point(vb[0] - vb[1] * (ub / 3.0)));
      F.Add(point(vb[0]));
    }
  }
  result.InitCtrlPoints(F);
  return true;
}

bool MbBezier3D::Trimm(MbNurbs3D& nurbs, double t1, double t2, int sense) const {
  return Nurbs(nurbs, t1, t2, sense, false);
}

bool MbBezier3D::Trimm(MbBezier3D& result, double t1, double t2, int sense) const {
  if (sense >= 0) return Break(result, t1, t2);
  // The ends are swapped for the cut and the result is reversed, so the piece runs from t1 back to
  // t2.
  if (!Break(result, t2, t1)) return false;
  result.Inverse();
  return true;
}

// ---------------------------------------------------------------------------------------------
// GeometricItem and MbCurve3D

MbCurve3D* MbBezier3D::Duplicate() const { return new MbBezier3D(*this); }

bool MbBezier3D::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  // The kind test above is what makes this cast valid.
  const MbBezier3D& o = static_cast<const MbBezier3D&>(other);
  if (o.pointList.Count() != pointList.Count() || o.closed != closed || o.nSplines != nSplines ||
      o.form != form)
    return false;
  for (unsigned i = 0; i < pointList.Count(); ++i)
    if (!(pointList[i] == o.pointList[i])) return false;
  return true;
}

bool MbBezier3D::SetEqual(const GeometricItem& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbBezier3D&>(other));
  return true;
}

void MbBezier3D::Transform(const MbMatrix3D& m) {
  // An affine map of the poles is the same map of the curve, so the controls move with the nodes
  // and no slope rule is run.
  for (MbCartPoint3D& p : pointList) p.Transform(m);
  Refresh();
}

void MbBezier3D::Move(const MbVector3D& v) {
  for (MbCartPoint3D& p : pointList) p.Move(v);
  if (!cube.IsEmpty()) {
    cube.pmin.Move(v);
    cube.pmax.Move(v);
  }
  lastParam = kNoParam;
  // the length stays, but a walk over moved poles may differ in its last bits
  EmptyLengthEvaluation();
}

void MbBezier3D::Rotate(const MbAxis3D& axis, double angle) {
  for (MbCartPoint3D& p : pointList) p.Rotate(axis, angle);
  // A turned box is no longer parallel to the axes, so it is emptied here instead of moved along
  // as in Move.
  cube.SetEmpty();
  lastParam = kNoParam;
  EmptyLengthEvaluation();
}

bool MbBezier3D::Scale(double sx, double sy, double sz, double&) {
  // The controls are scaled with the nodes. Running the slope rule again would change the shape
  // when the factors differ, since the rule depends on chord lengths.
  for (MbCartPoint3D& p : pointList) p.Init(p.x * sx, p.y * sy, p.z * sz);
  Refresh();
  return false;
}

void MbBezier3D::PointOn(double& t, MbCartPoint3D& p) const {
  // A point and its derivatives at the same t share one evaluation. The cache is written even
  // though the method is const.
  Vvalue(t);
  p.Init(lastValues[0].x, lastValues[0].y, lastValues[0].z);
}

void MbBezier3D::FirstDer(double& t, MbVector3D& v) const {
  Vvalue(t);
  v = lastValues[1];
}

void MbBezier3D::SecondDer(double& t, MbVector3D& v) const {
  Vvalue(t);
  v = lastValues[2];
}

void MbBezier3D::ThirdDer(double& t, MbVector3D& v) const {
  Vvalue(t);
  v = lastValues[3];
}

void MbBezier3D::Inverse() {
  const int n = int(pointList.Count());
  if (!closed) {
    // Reversing the whole list also swaps the two controls of every node, as the new direction
    // requires.
    std::reverse(pointList.begin(), pointList.end());
  } else if (n >= 3) {
    // Keeps node 0 as the start: its controls change places and the other nodes follow in reverse,
    // so nodes 0, 1, 2, 3 become 0, 3, 2, 1.
    std::swap(pointList[0], pointList[2]);
    std::reverse(pointList.begin() + 3, pointList.end());
  }
  lastParam = kNoParam;
  EmptyLengthEvaluation();
}

bool MbBezier3D::Nurbs(MbNurbs3D& nurbs, bool) const {
  if (nSplines < 1 || pointList.Count() < 6) return false;
  SArray<MbCartPoint3D> pts(0, 4);
  SArray<double> w(0, 4), k(0, 4);
  // The result is always an open cubic; a closed curve repeats its first node as the last pole,
  // through the wrapping in Pole. Two pieces give 7 poles and the 11 knots 0 0 0 0 1 1 1 2 2 2 2,
  // so that poles plus order equals knots.
  const int np = 3 * nSplines + 1;
  pts.Reserve(unsigned(np));
  for (int i = 1; i <= np; ++i) pts.Add(Pole(i));
  for (int i = 0; i < np; ++i) w.Add(1.0);
  k.Add(0.0);
  for (int j = 0; j <= nSplines; ++j)
    for (int r = 0; r < 3; ++r) k.Add(double(j));
  k.Add(double(nSplines));
  return nurbs.Init(4, false, pts, w, k, ncf_Bezier);
}

bool MbBezier3D::Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool) const {
  if (pointList.Count() < 6 || nSplines < 1 || !Finite(t1) || !Finite(t2)) return false;
  const bool reversed = sense < 1;
  // The range always runs forward; a reversed piece is cut the same way and turned round at the
  // end.
  MbCartPoint range = reversed ? MbCartPoint(t2, t1) : MbCartPoint(t1, t2);
  bool whole = true, seam = false;
  if (!CheckTrimmedRgn(0.0, GetTMax(), closed, range, whole, seam)) return false;
  const double ta = range.x, tb = range.y;
  // Nothing has to be cut here, so the poles are copied exactly.
  if (whole && std::fabs(ta) < Math3D::paramEpsilon) {
    const bool r = Nurbs(nurbs, false);
    if (r && reversed) nurbs.Inverse();
    return r;
  }
  if (whole && seam) {
    // a whole turn from ta: the curve from ta round to ta again
    if (!PieceNurbs(nurbs, ta, ta, true)) return false;
  } else if (!PieceNurbs(nurbs, ta, tb, seam)) {
    return false;
  }
  if (reversed) nurbs.Inverse();
  return true;
}

double MbBezier3D::Step(double t, double sag) const {
  // Stops the step just past the next node, because the second derivative may jump there and the
  // estimate from this piece would not hold. From t = 1.25 the limit is 0.75 plus the smallest
  // step.
  const double next =
      std::max(std::floor(t + kPieceShift) + 1.0 - t + Math3D::paramDeltaMin, Math3D::paramDeltaMin);
  return std::min(MbCurve3D::Step(t, sag), next);
}

double MbBezier3D::GetLengthEvaluation() const { return CachedLengthEvaluation(); }

double MbBezier3D::DeviationStep(double t, double angle) const {
  const double hi = 0.25 * Math3D::paramDeltaMax, lo = Math3D::paramDeltaMin;
  if (!closed) {
    if (t > GetTMax() + lo) return Math3D::paramDeltaMax;
    if (t < GetTMin() - lo) return GetTMin() - t;
  }
  // Looks a little ahead of t, since at a node itself Vvalue answers from the piece behind it.
  double x = t + lo;
  MbVector3D d1, d2;
  FirstDer(x, d1);
  const double L = d1.Length();
  if (!(L > Math3D::lengthEpsilon)) return hi;
  SecondDer(x, d2);
  // The angle by which the tangent turns per unit of parameter. A rate of 2 with an allowed angle
  // of 0.1 gives a step of 0.05, kept between lo and hi.
  const double m = (d1 | d2).Length() / (L * L);
  if (m > L * Math3D::lengthEpsilon) {
    const double h = angle / m;
    return Finite(h) ? std::clamp(h, lo, hi) : hi;
  }
  return hi;
}

bool MbBezier3D::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  info.period = closed ? GetTMax() : 0.0;
  // A closed curve lists its seam twice, as 0 and as nSplines.
  for (int i = 0; i <= nSplines; ++i) {
    const bool end = i == 0 || i == nSplines;
    info.params.Add(double(i));
    info.items.Add(MbBreakItem(end && !closed ? 2 : 1));
  }
  return true;
}

MbCurve2D* MbBezier3D::GetMap(const MbPlacement3D& place, double, MbCartPoint* range) const {
  if (pointList.Count() < 6 || nSplines < 1) return nullptr;
  bool whole = true, seam = false;
  const MbBezier3D* src = this;
  MbBezier3D piece;
  bool cls = closed;
  if (range != nullptr) {
    if (!CheckTrimmedRgn(0.0, GetTMax(), closed, *range, whole, seam)) return nullptr;
    if (!whole) {
      // the piece cut exactly (Break), mapped as an open curve
      double a = range->x, b = range->y;
      // The end is put one turn ahead; Break wraps it back, finds it below the start and cuts
      // through the seam.
      if (seam) b += nSplines;
      if (!Break(piece, a, b)) return nullptr;
      src = &piece;
      cls = false;
    }
  }
  MbMatrix3D into;
  place.GetMatrixInto(into);
  SArray<MbCartPoint> q(0, 4);
  for (const MbCartPoint3D& p : src->pointList) {
    MbCartPoint3D r = p;
    r.Transform(into);
    // Dropping the local z projects the curve onto the plane of the placement.
    q.Add(MbCartPoint(r.x, r.y));
  }
  if (IsPointConfluent(q)) return nullptr;
  // The indices run from the first node to the last entry but one, which leaves out the two outer
  // controls. A line, when one comes back, is the whole answer.
  if (MbCurve2D* line = CreateLine2D(1, int(q.Count()) - 2, q, cls)) return line;
  MbBezier flat;
  if (!flat.InitCtrlPoints(q, cls)) return nullptr;
  MbNurbs* nurbs = new MbNurbs();
  if (!nurbs->CreateNURBS4(flat)) {
    delete nurbs;
    return nullptr;
  }
  const int k = nurbs->GetPointsCount() - 1;
  nurbs->SetLimitParam(0.0, std::floor(k * Math3D::deviateSag + 1.0));
  nurbs->RemoveAllKnots(Math3D::paramRegion, Math::FineEps);
  return nurbs;
}

int MbBezier3D::GetCount() const { return int(pointList.Count()); }

// ---------------------------------------------------------------------------------------------
// MbPolyCurve3D

MbCurve3D* MbBezier3D::TrimmBreak(double t1, double t2, int sense) const {
  // The kind of the result depends on the range: a copy for the whole curve, a Bezier curve when
  // both cuts fall on nodes, a NURBS otherwise, and a straight segment when the range is rejected.
  // The caller owns it.
  if (pointList.Count() < 6 || nSplines < 1) return nullptr;
  const bool reversed = sense < 1;
  MbCartPoint range = reversed ? MbCartPoint(t2, t1) : MbCartPoint(t1, t2);
  bool whole = true, seam = false;
  if (!Finite(t1) || !Finite(t2) || !CheckTrimmedRgn(0.0, GetTMax(), closed, range, whole, seam)) {
    double a = range.x, b = range.y;
    MbCartPoint3D pa, pb;
    PointOn(a, pa);
    PointOn(b, pb);
    return new MbLineSegment3D(pa, pb);
  }
  const double ta = range.x, tb = range.y;
  if (whole && std::fabs(ta) < Math3D::paramEpsilon) return reversed ? InverseDuplicate() : Duplicate();
  const double fa = std::floor(ta + Math3D::paramEpsilon), fb = std::floor(tb + Math3D::paramEpsilon);
  if (std::fabs(ta - fa) <= Math3D::paramEpsilon && std::fabs(tb - fb) <= Math3D::paramEpsilon) {
    const int count = int(pointList.Count());
    // Cuts on nodes keep the poles as they are. On a closed curve of 4 nodes, 3 to 1 through the
    // seam gives s = 10 and e = 4 + 12 = 16: seven poles, two pieces.
    const int s = 3 * int(fa) + 1;
    const int e = 3 * int(fb) + 1 + (seam ? count : 0);
    if (e - s < 1) return nullptr;
    SArray<MbCartPoint3D> polygon(0, 4);
    for (int i = s; i <= e; ++i) polygon.Add(Pole(i));
    MbBezier3D* r = new MbBezier3D();
    r->InitCtrlPoints(polygon);
    if (reversed) r->Inverse();
    return r;
  }
  MbNurbs3D* n = new MbNurbs3D();
  if (!Nurbs(*n, t1, t2, sense, false)) {
    delete n;
    return nullptr;
  }
  return n;
}

void MbBezier3D::Rebuild() {
  SetDerives();
  Refresh();
}

void MbBezier3D::SetClosed(bool c) {
  if (c == closed) return;
  // A closed curve needs three nodes: an open one must have 2 pieces before closing, and a closed
  // one 3 before opening.
  if ((!c && nSplines < 3) || (c && nSplines < 2)) return;
  nSplines += c ? 1 : -1;
  // The flag must change before the slopes are evaluated, since the rules take end nodes
  // differently on open and closed curves. Only the slopes near the two ends are evaluated again.
  closed = c;
  SetDerives(0);
  SetDerives(closed ? nSplines - 1 : nSplines);
  Refresh();
}

int MbBezier3D::GetNearPointIndex(const MbCartPoint3D& p) const { return GetNearPoleIndex(p); }

void MbBezier3D::AddPoint(const MbCartPoint3D& p) {
  for (int i = 0; i < 3; ++i) pointList.Add(p);
  SetNSplines();
  const int N = NodeCount();
  // On an open curve the slopes are renewed around the node before the new one, so the new end is
  // evaluated after its neighbour, whose control the end rule reads. On a longer closed curve the
  // new node is the centre and its neighbours wrap to node 0.
  const int k = (!closed || N <= 3) ? N - 2 : N - 1;
  if (k >= 0) SetDerives(k);
  Refresh();
}

void MbBezier3D::InsertPoint(int index, const MbCartPoint3D& p) {
  if (index < 0) index = 0;
  if (3 * index > int(pointList.Count()) - 1) {
    AddPoint(p);
    return;
  }
  // The three equal entries go in before the old node at this index, and an index past the last
  // node appends instead.
  for (int i = 0; i < 3; ++i) pointList.InsertInd(unsigned(3 * index), p);
  SetNSplines();
  SetDerives(index);
  Refresh();
}

void MbBezier3D::RemovePoint(int index) {
  if (pointList.Count() == 0) return;
  if (index >= 0 && 3 * index < int(pointList.Count()))
    for (int i = 0; i < 3 && unsigned(3 * index) < pointList.Count(); ++i)
      pointList.RemoveInd(unsigned(3 * index));
  SetNSplines();
  // Renews the slopes around the node that now has this index, or around the new last one.
  SetDerives(std::min(NodeCount() - 1, index));
  Refresh();
}

void MbBezier3D::RemovePoints() {
  pointList.Flush();
  SyncUppIndex();
  nSplines = 0;
  Refresh();
}

bool MbBezier3D::ChangePoint(int index, const MbCartPoint3D& p) {
  if (3 * index + 1 < 0 || 3 * index + 1 >= int(pointList.Count())) return false;
  // An unchanged node returns before Rebuild, so controls that were given directly survive.
  if (pointList[unsigned(3 * index + 1)] == p) return true;
  pointList[unsigned(3 * index + 1)] = p;
  Rebuild();
  return true;
}

void MbBezier3D::GetPoint(int index, MbCartPoint3D& p) const {
  const int i = 3 * index + 1;
  // An index out of range leaves p as it was.
  if (0 < i && i < int(pointList.Count()) - 1) p = pointList[unsigned(i)];
}

int MbBezier3D::GetPointsCount() const { return NodeCount(); }

void MbBezier3D::GetRuleInterval(int index, double& t1, double& t2) const {
  if (nSplines > 2) {
    t1 = index - 1.0;
    t2 = index + 1.0;
    if (closed) {
      // With 5 pieces, index 0 gives 4 to 1, an interval through the seam.
      if (t1 < 0.0) t1 += nSplines;
      if (t2 > nSplines) t2 -= nSplines;
    } else {
      t1 = std::clamp(t1, 0.0, double(nSplines));
      t2 = std::clamp(t2, 0.0, double(nSplines));
    }
    return;
  }
  t1 = 0.0;
  t2 = nSplines;
}

// ---------------------------------------------------------------------------------------------
// Stream

void MbBezier3D::Read(reader& in, MbBezier3D* obj) {
  // Remembers the errors present before, so that only a failure raised by this read counts.
  const uint32_t before = in.ErrorWord();
  MbPolyCurve3D::Read(in, obj);
  int32_t stored = 0;
  in >> stored;
  const bool failed = ((in.ErrorWord() & ~before) & ~tapeNoFailureMask) != 0;
  // The form is not in the record, so a read curve keeps its stored controls but follows the
  // three-point rule at the next edit.
  obj->form = 0;
  obj->nSplines = obj->CountSplines();
  // The piece count follows from the points; the stored one only serves as a check. On a mismatch
  // the curve is emptied completely, so nSplines never points past the poles.
  if (failed || obj->pointList.Count() % 3 != 0 || stored != obj->nSplines) {
    in.SetError(tapeBadObject);
    obj->pointList.Flush();
    obj->closed = false;
    obj->SyncUppIndex();
    obj->nSplines = 0;
    obj->Refresh();
  }
  for (MbVector3D& v : obj->lastValues) v.Init(0.0, 0.0, 0.0);
  obj->lastParam = kNoParam;
}

void MbBezier3D::Write(writer& out, const MbBezier3D* obj) {
  // The base part comes first and the count after it, in the order in which Read takes them.
  MbPolyCurve3D::Write(out, obj);
  out << obj->nSplines;
}

// ---------------------------------------------------------------------------------------------
// Helpers

const MbCartPoint3D& MbBezier3D::Pole(int64_t i) const {
  // Needs at least one pole, since it divides by the count. The wrapping is what lets the last
  // piece of a closed curve end on node 0.
  const int64_t n = int64_t(pointList.Count());
  i %= n;
  if (i < 0) i += n;
  return pointList[unsigned(i)];
}

MbCartPoint3D& MbBezier3D::NodePole(int k, int offset) {
  // every slope rule writes the poles through here
  EmptyLengthEvaluation();
  const int N = NodeCount();
  k = ((k % N) + N) % N;
  return pointList[unsigned(3 * k + offset)];
}

void MbBezier3D::EndRules(int k) {
  const int N = NodeCount();
  if (N < 2) return;
  const MbCartPoint3D P0 = NodePole(0, 1), P1 = NodePole(1, 1);
  if (nSplines == 1) {
    // A single piece stays on its chord: with nodes 0 and 3 the controls are 2 and 1, and the
    // middle of the range gives 1.5.
    NodePole(0, 2) = P0 + (P1 - P0) * (2.0 / 3.0);
    NodePole(1, 0) = P1 - (P1 - P0) * (2.0 / 3.0);
    return;
  }
  if (closed) return;
  if (k == 0) {
    // Puts the two controls of the end piece a third of the chord apart, which makes its third
    // derivative zero and the piece a parabola. With P0 = 0, P1 = 3 and the control before node 1
    // at 2, this gives 1.
    NodePole(0, 2) = NodePole(1, 0) - (P1 - P0) * (1.0 / 3.0);
  } else if (k == N - 1) {
    NodePole(N - 1, 0) = NodePole(N - 2, 2) + (NodePole(N - 1, 1) - NodePole(N - 2, 1)) * (1.0 / 3.0);
  }
}

bool MbBezier3D::PieceNurbs(MbNurbs3D& nurbs, double ta, double tb, bool seam) const {
  const int count = int(pointList.Count());
  const double n = nSplines;
  if (seam) tb += n;
  if (!(tb - ta >= Math3D::paramEpsilon)) return false;
  // the cubic of piece j (taken modulo the pieces) at local u: point and derivatives
  auto piece = [this, n](double j, double u, MbVector3D out[4]) {
    int jj = int(j - std::floor(j / n) * n);
    jj = std::clamp(jj, 0, nSplines - 1);
    Cubic(Pole(3 * jj + 1), Pole(3 * jj + 2), Pole(3 * jj + 3), Pole(3 * jj + 4), u, out);
  };
  // the nodes strictly inside (ta, tb), tiny end pieces merged into their neighbours
  const double first = std::floor(ta + Math3D::paramRegion) + 1.0;
  const double last = std::floor(tb - Math3D::paramRegion);
  SArray<MbCartPoint3D> pts(0, 4);
  SArray<double> kts(0, 4), w(0, 4);
  MbVector3D a[4], b[4];
  // The knots keep the curve's own parameters; through the seam they run on past nSplines.
  for (int i = 0; i < 4; ++i) kts.Add(ta);
  if (last < first) {
    // both ends in one piece
    const double j = std::floor(ta + Math3D::paramRegion);
    const double h = tb - ta;
    piece(j, ta - j, a);
    piece(j, tb - j, b);
    pts.Add(MbCartPoint3D(a[0].x, a[0].y, a[0].z));
    pts.Add(MbCartPoint3D(a[0].x, a[0].y, a[0].z) + a[1] * (h / 3.0));
    pts.Add(MbCartPoint3D(b[0].x, b[0].y, b[0].z) - b[1] * (h / 3.0));
    pts.Add(MbCartPoint3D(b[0].x, b[0].y, b[0].z));
  } else {
    // the first partial piece belongs to piece first - 1, the last to piece last
    const double h1 = first - ta, h2 = tb - last;
    piece(first - 1.0, ta - (first - 1.0), a);
    piece(last, tb - last, b);
    const MbCartPoint3D P0(a[0].x, a[0].y, a[0].z), P1(b[0].x, b[0].y, b[0].z);
    pts.Add(P0);
    pts.Add(P0 + a[1] * (h1 / 3.0));
    for (double u = first; u <= last; u += 1.0) {
      const int64_t node = int64_t(u);
      pts.Add(Pole(3 * node));
      pts.Add(Pole(3 * node + 1));
      pts.Add(Pole(3 * node + 2));
      for (int r = 0; r < 3; ++r) kts.Add(u);
    }
    pts.Add(P1 - b[1] * (h2 / 3.0));
    pts.Add(P1);
    // one de Casteljau step cuts the controls next to the partial pieces
    const unsigned np = pts.Count();
    // The whole control is shortened towards its node in proportion to the part that is kept: h1 =
    // 0.5 leaves it halfway.
    pts[2] = Lerp(pts[3], pts[2], h1);
    pts[np - 3] = Lerp(pts[np - 4], pts[np - 3], h2);
  }
  for (int i = 0; i < 4; ++i) kts.Add(tb);
  for (unsigned i = 0; i < pts.Count(); ++i) w.Add(1.0);
  (void)count;
  return nurbs.Init(4, false, pts, w, kts, ncf_Bezier);
}

void MbBezier3D::DropCache() const {
  EmptyLengthEvaluation();
  // A value outside the range can never equal a corrected t, so the next Vvalue computes afresh.
  lastParam = -Math3D::determinantMax;
  for (MbVector3D& v : lastValues) v.Init(0.0, 0.0, 0.0);
}

int32_t MbBezier3D::CountSplines() const {
  const int N = NodeCount();
  if (N - 1 <= 0) return 0;
  // Three closed nodes make 3 pieces, but two closed nodes still make only 1.
  return (closed && N - 1 > 1) ? N : N - 1;
}

TAPE_REGISTER(MbBezier3D);

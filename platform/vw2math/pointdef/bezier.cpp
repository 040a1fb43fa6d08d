/*
 * Builds, edits and evaluates a chain of cubic Bézier segments stored as one flat array of points.
 * Evaluation goes through Segment, which turns a curve parameter into four control points and a
 * local parameter u, and the point and derivative methods apply the cubic's formulas to these. The
 * editing methods change pointList and finish in Rebuild, which brings the dependent data up to
 * date; Inverse resets what it must by itself. The code relies on the point count being a multiple
 * of three, so InitCtrlPoints and Read refuse other counts. Conversion and trimming work through
 * NURBS curves.
 */
#include "platform/vw2math/pointdef/bezier.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/pointdef/detail/array_ops.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/nurbs.h"

MbBezier::MbBezier() = default;
MbBezier::MbBezier(TapeInit init) : MbPolyCurve(init) {}
MbBezier::MbBezier(const SArray<MbCartPoint>& nodes, bool cls) { Init(nodes, cls); }
MbBezier::MbBezier(const MbBezier& other) : MbPolyCurve(other) {}
MbBezier::~MbBezier() = default;

void MbBezier::Init(const SArray<MbCartPoint>& nodes, bool cls) {
  int n = int(nodes.Count());
  pointList.Flush();
  // With fewer than three nodes a request for a closed curve gives an open one.
  closed = cls && n >= 3;
  // d[i] is the tangent at node i per unit of parameter, the span of one segment.
  std::vector<MbVector> d(n);
  auto P = [&](int i) { return nodes[unsigned(i)]; };
  for (int i = 0; i < n; ++i) {
    if (closed)
      d[i] = (P((i + 1) % n) - P((i - 1 + n) % n)) * 0.5;
    else if (i > 0 && i < n - 1)
      d[i] = (P(i + 1) - P(i - 1)) * 0.5;
  }
  if (!closed && n >= 2) {
    if (n == 2) {
      d[0] = d[1] = P(1) - P(0);
    } else {
      // For nodes with x = 0, 1, 4 (x = t²) the middle tangent is 2, and the end formulas give 2·1
      // − 2 = 0 and 2·3 − 2 = 4, the exact derivatives 2t at t = 0 and 2.
      d[0] = (P(1) - P(0)) * 2.0 - d[1]; // the parabola through the first three nodes
      d[n - 1] = (P(n - 1) - P(n - 2)) * 2.0 - d[n - 2];
    }
  }
  for (int i = 0; i < n; ++i) {
    // A cubic segment starts with the derivative 3·(R − P), so a handle at a third of d gives the
    // derivative d on both sides of the node.
    pointList.Add(P(i) - d[i] / 3.0);
    pointList.Add(P(i));
    pointList.Add(P(i) + d[i] / 3.0);
  }
  Rebuild();
}

bool MbBezier::InitCtrlPoints(const SArray<MbCartPoint>& points, bool cls) {
  // An empty array passes this test and leaves a curve without nodes.
  if (points.Count() % 3 != 0) return false;
  detail::ArCopy(pointList, points);
  closed = cls;
  Rebuild();
  return true;
}

void MbBezier::Init(const MbBezier& other) { MbPolyCurve::operator=(other); }

int MbBezier::SegmentCount() const {
  int n = NodeCount();
  if (n < 2) return 0;
  // A closed curve of two nodes has two segments, one there and one back.
  return closed ? n : n - 1;
}

MbCurve2D* MbBezier::Duplicate() const { return new MbBezier(*this); }

bool MbBezier::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  return SamePoints(static_cast<const MbBezier&>(other));
}

bool MbBezier::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbBezier&>(other));
  metricLength = -100.0;
  return true;
}

void MbBezier::Inverse() {
  // reversing the whole array turns (L, P, R) of each node into (R, P, L) in reverse node order;
  // a closed curve is rotated back so that node 0 stays first
  std::reverse(pointList.begin(), pointList.end());
  int n = NodeCount();
  // For nodes 0, 1, 2 the reversal gives 2, 1, 0; rotating left by six points gives 0, 2, 1.
  if (closed && n > 1) std::rotate(pointList.begin(), pointList.begin() + 3 * (n - 1), pointList.end());
  // This method does not go through Rebuild, so the box and the kept projection nodes, whose
  // parameters ran the other way, are dropped here.
  rect.SetEmpty();
  DropProjection();
}

void MbBezier::Rebuild() {
  SyncUppIndex();
  Refresh();
}

bool MbBezier::IsDegenerate() const {
  if (SegmentCount() < 1) return true;
  // Handles count too: coinciding nodes with a handle elsewhere can still trace a loop.
  for (unsigned i = 1; i < pointList.Count(); ++i)
    if (pointList[i] != pointList[0]) return false;
  return true;
}

void MbBezier::PointOn(double& t, MbCartPoint& p) const {
  MbCartPoint b[4];
  double u;
  // Segment also writes the wrapped or clamped parameter back into the caller's t.
  if (!Segment(t, b, u)) {
    p = SafePoint(1);
    return;
  }
  double v = 1.0 - u;
  p = b[0] * (v * v * v) + b[1] * (3 * u * v * v) + b[2] * (3 * u * u * v) + b[3] * (u * u * u);
}

void MbBezier::FirstDer(double& t, MbVector& d) const {
  MbCartPoint b[4];
  double u;
  if (!Segment(t, b, u)) {
    d.Init(0, 0);
    return;
  }
  double v = 1.0 - u;
  // Each segment spans one unit of t, so the derivative by u is the derivative by t and needs no
  // scaling.
  d = (b[1] - b[0]) * (3 * v * v) + (b[2] - b[1]) * (6 * u * v) + (b[3] - b[2]) * (3 * u * u);
}

void MbBezier::SecondDer(double& t, MbVector& d) const {
  MbCartPoint b[4];
  double u;
  if (!Segment(t, b, u)) {
    d.Init(0, 0);
    return;
  }
  // a0 and a1 are the second differences of the control points; the second derivative runs
  // linearly from 6·a0 to 6·a1.
  MbVector a0 = b[2] - b[1] - (b[1] - b[0]), a1 = b[3] - b[2] - (b[2] - b[1]);
  d = a0 * (6 * (1 - u)) + a1 * (6 * u);
}

void MbBezier::ThirdDer(double& t, MbVector& d) const {
  MbCartPoint b[4];
  double u;
  if (!Segment(t, b, u)) {
    d.Init(0, 0);
    return;
  }
  // The third derivative of a cubic is constant, so u takes no part and the value can jump at a
  // node.
  d = (b[3] - b[0] + (b[1] - b[2]) * 3.0) * 6.0;
}

bool MbBezier::ChangePoint(int index, const MbCartPoint& p) {
  int n = int(pointList.Count());
  if (index < 0 || index >= n) return false;
  if (index % 3 == 1) {
    // A node's handles move with it, which keeps its tangents; a handle moved by itself leaves the
    // opposite one in place, so the curve may get a corner there.
    MbVector delta = p - pointList[unsigned(index)];
    pointList[unsigned(index - 1)] += delta;
    if (index + 1 < n) pointList[unsigned(index + 1)] += delta;
  }
  pointList[unsigned(index)] = p;
  Rebuild();
  return true;
}

bool MbBezier::ChangePole(int index, const MbCartPoint& p) {
  if (index < 0 || index >= NodeCount()) return false;
  return ChangePoint(3 * index + 1, p);
}

void MbBezier::InsertPoint(int index, const MbCartPoint& p) {
  int n = NodeCount();
  // a stray point beyond the node triples would shift every node: keep whole nodes only
  while (int(pointList.Count()) > 3 * n) detail::ArRemoveAt(pointList, int(pointList.Count()) - 1);
  index = std::clamp(index, 0, n);
  MbVector d; // the new node's tangent over one parameter unit
  if (n >= 1) {
    int prev = index - 1, next = index;
    if (closed && n >= 2) {
      prev = (prev + n) % n;
      next = next % n;
    }
    // A missing neighbour at an open end is replaced by p itself, so the chord then runs between p
    // and its one neighbour.
    MbCartPoint a = (prev >= 0 && prev < n) ? pointList[unsigned(3 * prev + 1)] : p;
    MbCartPoint b = (next >= 0 && next < n) ? pointList[unsigned(3 * next + 1)] : p;
    // The chord between two neighbours spans two parameter units and is halved, a chord to one
    // neighbour spans one. For neighbours (0, 0) and (6, 0) and p = (3, 1), d = (3, 0) and the
    // handles are (2, 1) and (4, 1).
    d = (prev >= 0 && prev < n && next >= 0 && next < n) ? (b - a) * 0.5 : (b - a);
  }
  // All three go in at the same index, each pushing the earlier ones up, so they are inserted in
  // reverse to end as left handle, node, right handle.
  detail::ArInsertAt(pointList, 3 * index, p + d / 3.0);
  detail::ArInsertAt(pointList, 3 * index, p);
  detail::ArInsertAt(pointList, 3 * index, p - d / 3.0);
  Rebuild();
}

void MbBezier::AddPoint(const MbCartPoint& p) { InsertPoint(NodeCount(), p); }

void MbBezier::RemovePoint(int index) {
  if (index < 0 || index >= NodeCount()) return;
  // The later points slide down after each removal, so the same index names the node's next point.
  for (int i = 0; i < 3; ++i) detail::ArRemoveAt(pointList, 3 * index);
  Rebuild();
}

bool MbBezier::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  int m = SegmentCount();
  info.period = closed ? double(m) : 0.0;
  for (int k = 0; k <= m; ++k) {
    // The seam of a closed curve is listed once, as 0: three segments give 0, 1, 2 with period 3,
    // while an open curve lists 0, 1, 2, 3.
    if (closed && k == m) break;
    info.Add(double(k), (!closed && (k == 0 || k == m)) ? 2 : 1);
  }
  return true;
}

bool MbBezier::Nurbs(MbNurbs& nurbs, bool) const { return nurbs.CreateNURBS4(*this); }

bool MbBezier::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  return detail::NurbsOfWhole(*this, nurbs, t1, t2, sense);
}

MbCurve2D* MbBezier::Trimmed(double t1, double t2, int sense) const {
  return detail::NurbsTrimmed(*this, t1, t2, sense);
}

void MbBezier::Read(reader& in, MbBezier* obj) {
  MbPolyCurve::Read(in, obj);
  // An incomplete triple would put handles in the place of nodes, so the points are discarded and
  // the stream is marked with an error.
  if (obj->pointList.Count() % 3 != 0) {
    in.SetError(tapeBadObject);
    obj->pointList.Flush();
    obj->SyncUppIndex();
  }
}
void MbBezier::Write(writer& out, const MbBezier* obj) { MbPolyCurve::Write(out, obj); }

bool MbBezier::Segment(double& t, MbCartPoint b[4], double& u) const {
  int m = SegmentCount();
  if (m < 1) return false;
  double tmax = m;
  // A parameter that is not a number names no segment: the start, as CorrectParameter takes it.
  if (!std::isfinite(t)) t = 0.0;
  // With three segments t = −0.5 wraps to 2.5 and t = 7 to 1. t = tmax itself is not wrapped, so
  // it stays the end of the last segment.
  if (closed && (t < 0.0 || t > tmax)) t -= std::floor(t / tmax) * tmax;
  t = std::clamp(t, 0.0, tmax);
  // A whole t inside the range belongs to the segment that starts there; the minimum keeps t =
  // tmax in the last one, with u = 1.
  int k = std::min(int(std::floor(t)), m - 1);
  u = t - k;
  int n = NodeCount();
  // The modulo takes effect on the closing segment of a closed curve, whose end is node 0.
  int k1 = (k + 1) % n;
  b[0] = pointList[unsigned(3 * k + 1)];
  b[1] = pointList[unsigned(3 * k + 2)];
  b[2] = pointList[unsigned(3 * k1)];
  b[3] = pointList[unsigned(3 * k1 + 1)];
  return true;
}

TAPE_REGISTER(MbBezier);

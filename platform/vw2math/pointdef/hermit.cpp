/*
 * Builds, edits, evaluates, converts and streams a piecewise cubic curve kept as alternating nodes
 * and derivatives. New points go through Init, which fills closed, pointList and paramList, then
 * runs CalculateTangents and Rebuild; edits by node index return to Init by way of Nodes and
 * Reform. Evaluation runs through Evaluate, which asks Locate for the segment and blends its two
 * nodes and two derivatives. From two nodes up the arrays must stay in step, n nodes with n
 * parameters when open and n + 1 when closed, because Locate refuses other counts. Code that
 * changes the counts directly finishes with Rebuild.
 */
#include "platform/vw2math/pointdef/hermit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/detail/array_ops.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/detail/nurbs_tolerances.h"
#include "platform/vw2math/pointdef/nurbs.h"

MbHermit::MbHermit() : segmentCount(0), paramList(0, 2), hasStartTangent(false), hasEndTangent(false) {}
MbHermit::MbHermit(TapeInit init)
    : MbPolyCurve(init), segmentCount(0), paramList(0, 2), hasStartTangent(false), hasEndTangent(false) {}
MbHermit::MbHermit(const SArray<MbCartPoint>& points, bool cls, const MbVector& t1, const MbVector& t2)
    : MbHermit() {
  Init(points, cls, t1, t2);
}
MbHermit::MbHermit(const SArray<MbCartPoint>& points, const SArray<double>& params, bool cls,
                   const MbVector& t1, const MbVector& t2)
    : MbHermit() {
  Init(points, params, cls, t1, t2);
}
MbHermit::MbHermit(const MbHermit& other)
    : MbPolyCurve(other), segmentCount(other.segmentCount), paramList(0, 2),
      hasStartTangent(other.hasStartTangent), hasEndTangent(other.hasEndTangent),
      startTangent(other.startTangent), endTangent(other.endTangent) {
  detail::ArCopy(paramList, other.paramList);
}
MbHermit::~MbHermit() = default;

// Sums the distances between neighbouring points and scales the sums to the segment count. Open
// points (0,0), (3,0), (3,1) give 0, 3, 4, mapped onto [0, 2] as 0, 1.5, 2. A closed curve has one
// more segment, whose far end i % n wraps to point 0. Below two points params stays empty.
void MbHermit::Init(const SArray<MbCartPoint>& points, bool cls, const MbVector& t1, const MbVector& t2) {
  int n = int(points.Count());
  SArray<double> params;
  if (n >= 2) {
    int segs = cls ? n : n - 1;
    params.Add(0.0);
    // The lower bound on each step keeps the parameters rising where two neighbouring points
    // coincide; a zero step would later be a division by zero in CalculateTangents and Evaluate.
    for (int i = 1; i <= segs; ++i)
      params.Add(
          params[unsigned(i - 1)] +
          std::max(points[unsigned(i % n)].DistanceToPoint(points[unsigned(i - 1)]), Math::paramRegion));
    ::SetLimitParam(params, 0.0, double(segs));
  }
  Init(points, params, cls, t1, t2);
}

// CalculateTangents reads closed, the node count, paramList and the end directions, so all of them
// are set before it runs. The tangent slots are added as zero points first and filled in by that
// call.
void MbHermit::Init(const SArray<MbCartPoint>& points, const SArray<double>& params, bool cls,
                    const MbVector& t1, const MbVector& t2) {
  int n = int(points.Count());
  bool countsFit = int(params.Count()) == n + (cls ? 1 : 0);
  for (unsigned i = 1; countsFit && i < params.Count(); ++i) countsFit = params[i] > params[i - 1];
  // The n >= 2 test matters: with one point the chord-length overload passes an empty params,
  // which fails the count check here again, and the two overloads would call each other without
  // end.
  if (!countsFit && n >= 2) {
    Init(points, cls, t1, t2);
    return;
  }
  closed = cls && n >= 2;
  pointList.Flush();
  for (int i = 0; i < n; ++i) {
    pointList.Add(points[unsigned(i)]);
    pointList.Add(MbCartPoint());
  }
  if (n >= 2)
    detail::ArCopy(paramList, params);
  else
    paramList.Flush();
  hasStartTangent = hasEndTangent = false;
  startTangent = endTangent = MbVector();
  // End directions have a meaning only where the curve has ends, so a closed curve leaves both
  // flags off and both vectors zero.
  if (!closed) {
    if (t1.Length() > Math::LengthEps) {
      startTangent = t1.Normalized();
      hasStartTangent = true;
    }
    if (t2.Length() > Math::LengthEps) {
      endTangent = t2.Normalized();
      hasEndTangent = true;
    }
  }
  CalculateTangents();
  Rebuild();
}

void MbHermit::Init(const MbHermit& other) {
  if (this == &other) return;
  MbPolyCurve::operator=(other);
  segmentCount = other.segmentCount;
  detail::ArCopy(paramList, other.paramList);
  hasStartTangent = other.hasStartTangent;
  hasEndTangent = other.hasEndTangent;
  startTangent = other.startTangent;
  endTangent = other.endTangent;
}

MbCartPoint MbHermit::Node(int i) const { return SafePoint(2 * i); }
// Out of range gives the zero vector. The stored value is the derivative by the curve parameter,
// not by a segment's local 0 to 1 position.
MbVector MbHermit::Tangent(int i) const {
  if (2 * i + 1 >= int(pointList.Count()) || i < 0) return MbVector();
  const MbCartPoint& p = pointList[unsigned(2 * i + 1)];
  return MbVector(p.x, p.y);
}

// Works on the copy tc, which Locate brings into the range, so a closed curve accepts a parameter
// from another turn. Near the end of its last segment the node replaced is node 0, through (k + 1)
// % n.
void MbHermit::InsertPoint(double t, const MbCartPoint& p) {
  int k;
  double t0, t1;
  double tc = t;
  if (!Locate(tc, k, t0, t1)) return;
  int n = NodeCount();
  if (std::fabs(t0 - tc) < Math::paramRegion) {
    pointList[unsigned(2 * k)] = p;
  } else if (std::fabs(t1 - tc) < Math::paramRegion) {
    pointList[unsigned(2 * ((k + 1) % n))] = p;
  } else {
    MbVector d;
    double tt = tc;
    // The derivative is taken before the arrays change. It is inserted first and p second at the
    // same index, which pushes the derivative behind its node: for k = 1 the node lands at 4 and
    // its tangent at 5. Neighbouring tangents need no rescaling, since Evaluate multiplies them by
    // the segment length itself.
    FirstDer(tt, d);
    detail::ArInsertAt(pointList, 2 * (k + 1), MbCartPoint(d.x, d.y));
    detail::ArInsertAt(pointList, 2 * (k + 1), p);
    detail::ArInsertAt(paramList, k + 1, tc);
  }
  Rebuild();
}

// Unlike the overload by parameter, this one recomputes the tangents and parameters of the whole
// curve, because it ends in Init.
void MbHermit::InsertPoint(int index, const MbCartPoint& p) {
  SArray<MbCartPoint> nodes = Nodes();
  detail::ArInsertAt(nodes, index, p);
  Reform(nodes, closed);
}

void MbHermit::AddPoint(const MbCartPoint& p) {
  SArray<MbCartPoint> nodes = Nodes();
  nodes.Add(p);
  Reform(nodes, closed);
}

void MbHermit::RemovePoint(int index) {
  if (index < 0 || index >= NodeCount()) return;
  SArray<MbCartPoint> nodes = Nodes();
  detail::ArRemoveAt(nodes, index);
  Reform(nodes, closed);
}

// Closing a curve of two or more nodes discards its end directions in Init, so opening it again
// gives natural ends, or a straight segment for two nodes.
void MbHermit::SetClosed(bool cls) {
  if (cls == closed) return;
  Reform(Nodes(), cls);
}

bool MbHermit::ChangePole(int index, const MbCartPoint& p) {
  if (index < 0 || index >= NodeCount()) return false;
  return ChangePoint(2 * index, p);
}

MbCurve2D* MbHermit::Duplicate() const { return new MbHermit(*this); }

bool MbHermit::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbHermit& o = static_cast<const MbHermit&>(other);
  return SamePoints(o) && detail::ArSameValues(paramList, o.paramList, Math::paramEpsilon);
}

bool MbHermit::SetEqual(const MbCurve2D& other) {
  if (other.IsA() != IsA()) return false;
  Init(static_cast<const MbHermit&>(other));
  return true;
}

void MbHermit::Transform(const MbMatrix& m) {
  // nodes as points, tangents as vectors (no shift)
  for (unsigned i = 0; i < pointList.Count(); ++i) {
    if (i % 2 == 0) {
      pointList[i].Transform(m);
    } else {
      MbVector v(pointList[i].x, pointList[i].y);
      v.Transform(m);
      pointList[i] = MbCartPoint(v.x, v.y);
    }
  }
  // The matrix may stretch the directions, so they are brought back to unit length;
  // CalculateTangents takes the speed from the chord and relies on that.
  if (hasStartTangent) {
    startTangent.Transform(m);
    startTangent.Normalize();
  }
  if (hasEndTangent) {
    endTangent.Transform(m);
    endTangent.Normalize();
  }
  Refresh();
}

// A shift leaves derivatives unchanged, so only the even entries move. The box is shifted along
// with them instead of being computed again.
void MbHermit::Move(const MbVector& v) {
  for (unsigned i = 0; i < pointList.Count(); i += 2) pointList[i].Move(v);
  if (!rect.IsEmpty()) rect.Move(v.x, v.y);
  DropProjection();
}

// Running the curve backwards reverses the node order and flips the sign of each derivative. Nodes
// and tangents are gathered in local vectors first, because pointList is emptied before it is
// refilled.
void MbHermit::Inverse() {
  int n = NodeCount(), m = int(paramList.Count()) - 1;
  if (n < 2 || m < 1) return;
  std::vector<MbCartPoint> nodes(n);
  std::vector<MbVector> tans(n);
  for (int i = 0; i < n; ++i) {
    nodes[i] = Node(i);
    tans[i] = -Tangent(i);
  }
  // A closed curve keeps node 0 as its start: nodes 0, 1, 2 become 0, 2, 1. An open one is
  // reversed completely.
  int from = closed ? 1 : 0;
  std::reverse(nodes.begin() + from, nodes.end());
  std::reverse(tans.begin() + from, tans.end());
  detail::ArReverseParams(paramList);
  pointList.Flush();
  for (int i = 0; i < n; ++i) {
    pointList.Add(nodes[i]);
    pointList.Add(MbCartPoint(tans[i].x, tans[i].y));
  }
  // The old end is the new start, and each direction now points against the travel, hence the swap
  // followed by the negation.
  std::swap(hasStartTangent, hasEndTangent);
  std::swap(startTangent, endTangent);
  startTangent = -startTangent;
  endTangent = -endTangent;
  rect.SetEmpty();
  DropProjection();
}

// Brings the derived counts in line with the arrays, for example four parameters give three
// segments. Existing tangents are kept, so this can follow an insertion without altering the
// shape.
void MbHermit::Rebuild() {
  if (pointList.Count() % 2 == 1) pointList.Add(MbCartPoint()); // a node without its tangent
  SyncUppIndex();
  segmentCount = std::max(0, int(paramList.Count()) - 1);
  Refresh();
}

bool MbHermit::IsDegenerate() const {
  int n = NodeCount();
  if (n < 2 || int(paramList.Count()) != n + (closed ? 1 : 0)) return true;
  for (int i = 1; i < n; ++i)
    if (Node(i) != Node(0)) return false;
  return true;
}

// In these four calls t is also an output: Locate wraps or clamps it, and the caller gets back the
// parameter that was evaluated.
void MbHermit::PointOn(double& t, MbCartPoint& p) const { Evaluate(t, &p, nullptr, nullptr, nullptr); }
void MbHermit::FirstDer(double& t, MbVector& d) const { Evaluate(t, nullptr, &d, nullptr, nullptr); }
void MbHermit::SecondDer(double& t, MbVector& d) const { Evaluate(t, nullptr, nullptr, &d, nullptr); }
void MbHermit::ThirdDer(double& t, MbVector& d) const { Evaluate(t, nullptr, nullptr, nullptr, &d); }

bool MbHermit::GetBreakInfo(MbBreakInfo& info) const {
  info.Flush();
  info.closed = closed;
  info.period = closed ? GetTMax() - GetTMin() : 0.0;
  for (unsigned i = 0; i < paramList.Count(); ++i) {
    // The closing parameter is the same joint as the first one a period later, so it is not listed
    // twice. Neighbouring segments share a tangent, which makes the second derivative the first
    // that can jump.
    if (closed && i + 1 == paramList.Count()) break;
    info.Add(paramList[i], 2);
  }
  return true;
}

bool MbHermit::Nurbs(MbNurbs& nurbs, bool) const {
  // Coinciding nodes do not stop the conversion; fewer than two nodes, or counts out of step, do.
  if (IsDegenerate() && NodeCount() < 2) return false;
  int n = NodeCount(), m = int(paramList.Count()) - 1;
  if (n < 2 || m < 1 || m != n - (closed ? 0 : 1)) return false;
  SArray<MbCartPoint> cp;
  SArray<double> w, k;
  for (int i = 0; i < 4; ++i) k.Add(paramList[0]);
  for (int s = 0; s < m; ++s) {
    // Each segment becomes a Bezier piece whose inner poles lie a third of the segment length
    // along the tangents: h = 1.5 and T0 = (2, 0) put the first at P0 + (1, 0). Neighbours share
    // their joint pole, so m segments give 3m + 1 poles and 3m + 5 knots, 7 and 11 for two
    // segments.
    double h = paramList[unsigned(s + 1)] - paramList[unsigned(s)];
    MbCartPoint P0 = Node(s), P1 = Node((s + 1) % n);
    MbVector T0 = Tangent(s), T1 = Tangent((s + 1) % n);
    if (s == 0) cp.Add(P0);
    cp.Add(P0 + T0 * (h / 3.0));
    cp.Add(P1 - T1 * (h / 3.0));
    cp.Add(P1);
    if (s + 1 < m) {
      k.Add(paramList[unsigned(s + 1)]);
      k.Add(paramList[unsigned(s + 1)]);
      k.Add(paramList[unsigned(s + 1)]);
    }
  }
  for (int i = 0; i < 4; ++i) k.Add(paramList[unsigned(m)]);
  for (unsigned i = 0; i < cp.Count(); ++i) w.Add(1.0);
  if (!nurbs.Init(4, false, cp, w, k, 0)) return false;
  // the joints are C1: one copy of each triple knot goes exactly
  nurbs.RemoveAllKnots(detail::kNurbsRemoveRel, detail::kNurbsRemoveAbs);
  if (closed) nurbs.UnClamped(true);
  return true;
}

bool MbHermit::Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool) const {
  return detail::NurbsOfPiece(*this, nurbs, t1, t2, sense);
}

MbCurve2D* MbHermit::Trimmed(double t1, double t2, int sense) const {
  int n = NodeCount();
  if (n < 2 || IsDegenerate()) return nullptr;
  double a = 0.0, b = 0.0;
  bool whole = false, seam = false;
  if (!TrimmedRange(t1, t2, sense, a, b, whole, seam)) return nullptr;
  if (whole && !seam) {
    MbCurve2D* c = Duplicate();
    if (sense <= 0) c->Inverse();
    return c;
  }
  double period = GetTMax() - GetTMin();
  // Carries the end past the seam so that the piece runs upwards: on a range [0, 3], a = 2.5 and b
  // = 0.5 become 2.5 and 3.5.
  if (closed && seam) b += period;
  MbHermit* piece = new MbHermit();
  auto add = [&](double t) {
    // Evaluate wraps its copy, say 3.5 to 0.5, while the unwrapped t is what goes into the piece's
    // parameters.
    double tt = t;
    MbCartPoint p;
    MbVector d;
    Evaluate(tt, &p, &d, nullptr, nullptr);
    piece->pointList.Add(p);
    piece->pointList.Add(MbCartPoint(d.x, d.y));
    piece->paramList.Add(t);
  };
  add(a);
  for (int rep = 0; rep < (closed ? 2 : 1); ++rep)
    for (unsigned i = 0; i < paramList.Count(); ++i) {
      double ti = paramList[i] + rep * period;
      if (ti > a + Math::paramRegion && ti < b - Math::paramRegion) add(ti);
    }
  add(b);
  // The piece is filled directly and finished with Rebuild. Init would replace the exact
  // derivatives with estimates from neighbouring nodes.
  piece->closed = false;
  piece->Rebuild();
  if (sense <= 0) piece->Inverse();
  return piece;
}

void MbHermit::Read(reader& in, MbHermit* obj) {
  // Reads in the order Write puts out: base part, segment count, parameters, two end directions.
  // The sum segs + 1 is formed in 64 bits so that the largest count cannot overflow.
  MbPolyCurve::Read(in, obj);
  int32_t segs = 0;
  in >> segs;
  detail::ArRead(in, obj->paramList, int64_t(segs) + 1);
  in >> obj->startTangent.x >> obj->startTangent.y >> obj->endTangent.x >> obj->endTangent.y;
  // The flags are not in the stream; a zero vector stands for a direction that was not given.
  obj->hasStartTangent = !obj->closed && obj->startTangent.Length() > Math::LengthEps;
  obj->hasEndTangent = !obj->closed && obj->endTangent.Length() > Math::LengthEps;
  int n = int(obj->pointList.Count()) / 2;
  bool ok = obj->pointList.Count() % 2 == 0 && int(obj->paramList.Count()) == n + (obj->closed ? 1 : 0) &&
            detail::AllStored(obj->paramList) &&
            (n == 0 || detail::FiniteRange(obj->GetTMin(), obj->GetTMax()));
  for (unsigned i = 1; ok && i < obj->paramList.Count(); ++i) ok = obj->paramList[i] > obj->paramList[i - 1];
  bool badTangents = !detail::Stored(obj->startTangent) || !detail::Stored(obj->endTangent);
  if (badTangents) {
    obj->startTangent = obj->endTangent = MbVector();
    obj->hasStartTangent = obj->hasEndTangent = false;
  }
  // A rejected record is emptied and marked on the stream, so the Rebuild below works on an empty
  // open curve.
  if ((!ok && (obj->pointList.Count() > 0 || obj->paramList.Count() > 0)) || badTangents) {
    in.SetError(tapeBadObject);
    obj->pointList.Flush();
    obj->paramList.Flush();
    obj->closed = false;
  }
  obj->Rebuild();
}

void MbHermit::Write(writer& out, const MbHermit* obj) {
  MbPolyCurve::Write(out, obj);
  // With no parameters this writes -1, which Read turns back into a count of zero.
  out << int32_t(int32_t(obj->paramList.Count()) - 1);
  for (double t : obj->paramList) out << t;
  MbVector s = obj->hasStartTangent ? obj->startTangent : MbVector();
  MbVector e = obj->hasEndTangent ? obj->endTangent : MbVector();
  out << s.x << s.y << e.x << e.y;
}

// Inner nodes, and all nodes of a closed curve, take the slope between their two neighbours. The
// ends of an open curve come afterwards because a natural end reads the tangent next to it.
void MbHermit::CalculateTangents() {
  int n = NodeCount();
  if (n < 2 || int(paramList.Count()) < n) return;
  auto P = [&](int i) { return pointList[unsigned(2 * i)]; };
  auto T = [&](int i) { return paramList[unsigned(i)]; };
  std::vector<MbVector> tan(n);
  for (int i = 0; i < n; ++i) {
    if (closed) {
      int ip = (i - 1 + n) % n, in = (i + 1) % n;
      // Node 0 has its predecessor across the seam, so the closing segment's length is laid out
      // before the start. With parameters 0, 1, 3, 6 for three nodes tp is -3 and tn is 1, giving
      // (P1 - P2) / 4.
      double tp = (i == 0) ? T(0) - (T(n) - T(n - 1)) : T(i - 1);
      double tn = T(i + 1);
      tan[i] = (P(in) - P(ip)) / (tn - tp);
    } else if (i > 0 && i < n - 1) {
      tan[i] = (P(i + 1) - P(i - 1)) / (T(i + 1) - T(i - 1));
    }
  }
  if (!closed) {
    double A0 = T(1) - T(0), A1 = T(n - 1) - T(n - 2);
    MbVector c0 = P(1) - P(0), c1 = P(n - 1) - P(n - 2);
    if (hasStartTangent) {
      // Only the line of the given direction counts: it is turned to go along the first chord. The
      // speed is chord over parameter length, so a chord of 3 over 1.5 gives a tangent of length
      // 2.
      MbVector d = startTangent;
      if (c0 * d < 0.0) d = -d;
      tan[0] = d * (c0.Length() / A0);
    } else if (n >= 3) {
      // Follows from setting the second derivative in Evaluate to zero at s = 0: 6 * c0 / A0 = 4 *
      // T0 + 2 * T1, solved for T0.
      tan[0] = c0 * (1.5 / A0) - tan[1] * 0.5; // natural end: zero second derivative
    } else {
      tan[0] = c0 / A0;
    }
    if (hasEndTangent) {
      MbVector d = endTangent;
      if (c1 * d < 0.0) d = -d;
      tan[n - 1] = d * (c1.Length() / A1);
    } else if (n >= 3) {
      tan[n - 1] = c1 * (1.5 / A1) - tan[n - 2] * 0.5;
    } else {
      tan[n - 1] = c1 / A1;
    }
  }
  for (int i = 0; i < n; ++i) pointList[unsigned(2 * i + 1)] = MbCartPoint(tan[i].x, tan[i].y);
}

// Returns a copy, which the editing methods need: Init empties pointList before it reads the
// points passed to it.
SArray<MbCartPoint> MbHermit::Nodes() const {
  SArray<MbCartPoint> nodes;
  for (int i = 0; i < NodeCount(); ++i) nodes.Add(Node(i));
  return nodes;
}

void MbHermit::Reform(const SArray<MbCartPoint>& nodes, bool cls) {
  MbVector s = hasStartTangent ? startTangent : MbVector();
  MbVector e = hasEndTangent ? endTangent : MbVector();
  Init(nodes, cls, s, e);
}

// Finds the segment k with its bounds t0 and t1, and corrects t on the way. On false, t and the
// outputs are untouched.
bool MbHermit::Locate(double& t, int& k, double& t0, double& t1) const {
  int n = NodeCount();
  int m = int(paramList.Count()) - 1;
  if (n < 2 || m < 1 || m != n - (closed ? 0 : 1)) return false;
  double a = GetTMin(), b = GetTMax();
  if (!std::isfinite(t)) t = a; // no segment of its own: the start, as CorrectParameter takes it
  // On [0, 3] a closed curve takes 3.5 to 0.5 and -0.5 to 2.5. A t equal to b is not wrapped; the
  // clamp below catches rounding.
  if (closed && (t < a || t > b)) t -= std::floor((t - a) / (b - a)) * (b - a);
  t = std::clamp(t, a, b);
  const double* p = paramList.GetAddr();
  // Takes the last parameter not above t, so a node belongs to the segment it starts: with 0, 1.5,
  // 2 the value 1.5 gives k = 1. At t = 2 the search runs off the end and the clamp returns the
  // last segment.
  k = std::clamp(int(std::upper_bound(p, p + m + 1, t) - p) - 1, 0, m - 1);
  t0 = p[k];
  t1 = p[k + 1];
  return true;
}

// Fills just the outputs whose pointers are not null.
void MbHermit::Evaluate(double& t, MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const {
  int k;
  double t0, t1;
  if (!Locate(t, k, t0, t1)) {
    EvaluateDegenerate(p, d1, d2, d3);
    return;
  }
  int n = NodeCount();
  MbVector P0(Node(k)), P1(Node((k + 1) % n)), T0 = Tangent(k), T1 = Tangent((k + 1) % n);
  // s is the position inside the segment, 0 to 1. Tangents are per unit of t, hence the factor h
  // in the point formula and the divisions by powers of h in the derivatives. At s = 0.5 the
  // weights are 0.5 and 0.5 for the nodes, h/8 and -h/8 for the tangents.
  double h = t1 - t0, s = (t - t0) / h;
  double s2 = s * s, s3 = s2 * s;
  if (p) {
    MbVector v = P0 * (2 * s3 - 3 * s2 + 1) + P1 * (-2 * s3 + 3 * s2) + T0 * (h * (s3 - 2 * s2 + s)) +
                 T1 * (h * (s3 - s2));
    p->Init(v.x, v.y);
  }
  if (d1)
    *d1 = (P0 * (6 * s2 - 6 * s) + P1 * (-6 * s2 + 6 * s)) / h + T0 * (3 * s2 - 4 * s + 1) +
          T1 * (3 * s2 - 2 * s);
  if (d2)
    *d2 = (P0 * (12 * s - 6) + P1 * (-12 * s + 6)) / (h * h) + (T0 * (6 * s - 4) + T1 * (6 * s - 2)) / h;
  if (d3) *d3 = (P0 * 12.0 - P1 * 12.0) / (h * h * h) + (T0 * 6.0 + T1 * 6.0) / (h * h);
}

TAPE_REGISTER(MbHermit);

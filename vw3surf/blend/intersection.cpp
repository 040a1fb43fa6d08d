/*
 * Builds and evaluates the curve in which two surfaces meet. Init turns a polyline into a guide
 * and two UV curves, puts all three on one chord parameter and then makes the evaluator. With an
 * evaluator, a query corrects t and goes through the pointer form of Cal, which extends a sliding
 * window of nodes by at most one node per call and blends the two nodes around t. The derivative
 * routines difference those blended points, so they first walk the window to where they work. The
 * window, nodeStep and the evaluator's results change even in const calls, and the window points
 * into nodePool, so it must be emptied before the pool is resized.
 */
#include "vw3surf/blend/intersection.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/surf_int.h"
#include "vw3surf/surface/surface.h"

namespace {

// Compares axis by axis, so the tolerance region is a box, not a sphere; a difference equal to
// absEpsilon already counts as distinct.
bool Coincide(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return std::fabs(a.x - b.x) < Math3D::absEpsilon && std::fabs(a.y - b.y) < Math3D::absEpsilon &&
         std::fabs(a.z - b.z) < Math3D::absEpsilon;
}

// Counts the new item before releasing the old one, so putting the same object into its own slot
// cannot drop its count to zero on the way. A null item just clears the slot.
template <class T>
void Hold(T*& slot, T* item) {
  if (item != nullptr) ++item->useCount;
  if (slot != nullptr) slot->Release();
  slot = item;
}

void Hold2D(MbCurve2D*& slot, MbCurve2D* item) {
  if (item != nullptr) item->AddRef();
  if (slot != nullptr) slot->Release();
  slot = item;
}

MbVector3D AsVector(const MbCartPoint3D& p) { return MbVector3D(p.x, p.y, p.z); }

// The pole state of an end point on one surface.
struct Pole {
  bool u = false;
  bool v = false;
  double pu = 0.0;
  double pv = 0.0;
  bool Any() const { return u || v; }
};

// An end description holds what its kind asks for.
bool EndValid(const MbCartPoint3D* end, int type, int kind) {
  // Kind 'T' must come with type 2 because Init then reads end[1] as well as end[0]; every other
  // kind needs only end[0].
  if (end == nullptr) return false;
  return kind == 'T' ? type == 2 : type == 1;
}

} // namespace

// nodeStep starts negative, which marks it as not yet computed; the first windowed evaluation
// finds the window empty and sets it. The pool stays empty until MakeEvaluator fills it.
MbIntersection::MbIntersection(TapeInit tag)
    : MbCurve3D(tag), tolerance(Math3D::lengthEpsilon), guide(nullptr), surface1(nullptr), surface2(nullptr),
      curve1(nullptr), curve2(nullptr), evaluator(nullptr), nodeStep(-Math3D::determinantMax),
      window(kPoolSize, 1, false), nodePool(0, 1) {}

MbIntersection::MbIntersection(MbSurface& s1, MbSurface& s2) : MbIntersection(TapeInit()) {
  Hold(surface1, &s1);
  Hold(surface2, &s2);
}

MbIntersection::MbIntersection(MbCurve3D& g, MbSurface& s1, MbSurface& s2, MbCurve2D& c1, MbCurve2D& c2)
    : MbIntersection(TapeInit()) {
  Hold(guide, &g);
  Hold(surface1, &s1);
  Hold(surface2, &s2);
  Hold2D(curve1, &c1);
  Hold2D(curve2, &c2);
  MakeEvaluator();
}

MbIntersection::MbIntersection(const MbIntersection& other) : MbIntersection(TapeInit()) {
  tolerance = other.tolerance;
  Hold(guide, other.guide);
  Hold(surface1, other.surface1);
  Hold(surface2, other.surface2);
  Hold2D(curve1, other.curve1);
  Hold2D(curve2, other.curve2);
  nodeStep = other.nodeStep;
  // Must come before the pool is copied: it sizes this object's own pool, and doing so empties the
  // window that is rebuilt below.
  MakeEvaluator();
  nodePool = other.nodePool;
  for (const PsHeptaVector* node : other.window) {
    // The other window points into the other pool, so each pointer is turned into an index and
    // applied to this pool. Sharing the pointers would leave them dangling once the other object
    // is gone.
    const ptrdiff_t i = node - other.nodePool.GetAddr();
    window.Add(&nodePool[static_cast<size_t>(i)]);
  }
}

MbIntersection::~MbIntersection() {
  // The evaluator was built over the surfaces and UV curves, so it goes before they are released.
  delete evaluator;
  // The nodes are elements of nodePool's array, not separate allocations, so the window must let
  // go of them without deleting.
  window.Flush(noDelete);
  if (guide != nullptr) guide->Release();
  if (surface1 != nullptr) surface1->Release();
  if (surface2 != nullptr) surface2->Release();
  if (curve1 != nullptr) curve1->Release();
  if (curve2 != nullptr) curve2->Release();
}

// Works on uncounted local objects until all projections have succeeded; a failure before that
// deletes them and leaves the held parts as they were. Once the new parts are held, a failing
// parametrization leaves the polylines in place without an evaluator.
bool MbIntersection::Init(MbCartPoint3D* points, int count, double, double, double paramStart,
                          double paramScale, MbCartPoint3D* startEnd, int startType, int startKind,
                          MbCartPoint3D* endEnd, int endType, int endKind) {
  if (points == nullptr || count < 2 || surface1 == nullptr || surface2 == nullptr) return false;
  MbPolyline3D* poly = new MbPolyline3D(points, count, false);
  const int n = static_cast<int>(poly->pointList.Count());
  if (n < 2) {
    delete poly;
    return false;
  }
  const bool closed = Coincide(poly->pointList[0], poly->pointList[static_cast<size_t>(n - 1)]);
  // The result is treated as a closed loop only if the polyline closes and both ends are plain 'H'
  // ends at the same point; a closed polyline with two different ends is merely cut.
  const bool seam = closed && startKind == 'H' && endKind == 'H' && startType == 1 && endType == 1 &&
                    startEnd != nullptr && endEnd != nullptr && Coincide(startEnd[0], endEnd[0]);
  const bool startT = startKind == 'T' && startType == 2 && startEnd != nullptr;
  const bool endT = endKind == 'T' && endType == 2 && endEnd != nullptr;
  // For a 'T' end the cut is made at the auxiliary point; the loop below then puts the wanted end
  // point into the first or last vertex.
  if (EndValid(startEnd, startType, startKind) && EndValid(endEnd, endType, endKind))
    CutGuidePolyline(startT ? startEnd[1] : startEnd[0], endT ? endEnd[1] : endEnd[0], poly, closed);

  MbSurface* surf[2] = {surface1, surface2};
  Pole startPole[2], endPole[2];
  for (int k = 0; k < 2; ++k) {
    if (startT)
      MbChartIntersection::FindPoleParams(*surf[k], startEnd[0], startPole[k].u, startPole[k].v,
                                          startPole[k].pu, startPole[k].pv);
    if (endT)
      MbChartIntersection::FindPoleParams(*surf[k], endEnd[0], endPole[k].u, endPole[k].v, endPole[k].pu,
                                          endPole[k].pv);
  }

  MbCurve2D* uv[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; ++k) {
    const size_t lastIndex = poly->pointList.Count() - 1;
    // At a pole the projection cannot fix both parameters, so for a surface with a pole there the
    // auxiliary point is projected instead of the end itself. The choice is made per surface,
    // which is why the vertex is set again on each pass.
    if (startT) poly->pointList[0] = startPole[k].Any() ? startEnd[1] : startEnd[0];
    if (endT) poly->pointList[lastIndex] = endPole[k].Any() ? endEnd[1] : endEnd[0];
    if (startT || endT) poly->Refresh();
    uv[k] = GuideImage(*surf[k], *poly);
    if (uv[k] == nullptr) {
      // On the second pass uv[0] holds the finished first image. Nobody has counted it yet, so it
      // is deleted directly rather than released.
      if (uv[0] != nullptr) delete uv[0];
      delete poly;
      return false;
    }
    if (seam)
      if (auto* line = dynamic_cast<MbPolyline*>(uv[k])) CloseUVPolyline(*line);
  }

  for (int k = 0; k < 2; ++k) {
    auto* line = dynamic_cast<MbPolyCurve*>(uv[k]);
    if (line == nullptr || line->pointList.Count() == 0) continue;
    MbCartPoint& first = line->pointList[0];
    MbCartPoint& lastPoint = line->pointList[line->pointList.Count() - 1];
    if (startT) {
      // Only the coordinate flagged by FindPoleParams is replaced with the pole's value; the other
      // keeps what the auxiliary point projected to, which is the direction in which the curve
      // reaches the pole.
      if (startPole[k].u) first.x = startPole[k].pu;
      if (startPole[k].v) first.y = startPole[k].pv;
    }
    if (endT) {
      if (endPole[k].u) lastPoint.x = endPole[k].pu;
      if (endPole[k].v) lastPoint.y = endPole[k].pv;
    }
    // The vertices were written directly into pointList, so the curve has to renew what it derives
    // from them.
    line->Rebuild();
  }

  poly->UnClamped(seam);
  // What was held before is released here (Hold releases the old part).
  delete evaluator;
  // The old evaluator goes before the Hold calls, because they may destroy the curves it was built
  // over. With it null, CreateParametrization makes none, and one is made below over the final
  // splines.
  evaluator = nullptr;
  EmptyWindow();
  Hold(guide, static_cast<MbCurve3D*>(poly));
  Hold2D(curve1, uv[0]);
  Hold2D(curve2, uv[1]);
  if (!CreateParametrization(paramStart, paramScale)) return false;
  MakeEvaluator();
  return evaluator != nullptr;
}

// Since vertex i lies at parameter i, the projections of a and b tell which vertices stay. With 6
// vertices, ta = 1.4 and tb = 3.6 give m = 2 and k = 3, so the result is a, p2, p3, b. The
// caller's pointer is changed to the new polyline; any earlier pointer to the old one is invalid
// afterwards.
void MbIntersection::CutGuidePolyline(const MbCartPoint3D& a, const MbCartPoint3D& b, MbPolyline3D*& poly,
                                      bool closed) {
  if (poly == nullptr) return;
  const int n = static_cast<int>(poly->pointList.Count());
  if (n < 2) return;
  const SArray<MbCartPoint3D>& p = poly->pointList;
  if (Coincide(a, p[0]) && Coincide(b, p[static_cast<size_t>(n - 1)])) return;
  double ta = 0.0, tb = 0.0;
  if (!poly->NearPointProjection(a, ta, false) || !poly->NearPointProjection(b, tb, false)) return;
  int m = ta > 0.0 ? static_cast<int>(std::trunc(ta)) + 1 : 1;
  int k = (tb > 0.0 && tb < n - 1) ? static_cast<int>(std::trunc(tb)) : n - 2;
  // On a closed polyline the piece may run across the start. With 6 vertices (p5 repeats p0), ta =
  // 3.4 and tb = 1.6, m is 4 and k becomes 1 + 5 = 6, so i = 4, 5, 6 picks p4, p0, p1.
  if (closed && tb < ta) k += n - 1;
  // A closed polyline wraps at n - 1 so that the repeated last vertex is not added next to the
  // first.
  const int wrap = closed ? n - 1 : n;
  if (wrap < 1) return;
  // A vertex that coincides with a is skipped; keeping it would start the cut with a segment of
  // practically zero length.
  const int first = Coincide(a, p[static_cast<size_t>(m % n)]) ? m + 1 : m;
  if (Coincide(b, p[static_cast<size_t>(k % n)])) --k;
  SArray<MbCartPoint3D> cut(0, 10);
  cut.Add(a);
  for (int i = first; i <= k; ++i) cut.Add(p[static_cast<size_t>(i % wrap)]);
  cut.Add(b);
  MbPolyline3D* made = new MbPolyline3D(cut.GetAddr(), static_cast<int>(cut.Count()), false);
  delete poly;
  poly = made;
}

void MbIntersection::CloseUVPolyline(MbPolyline& poly) {
  const unsigned n = poly.pointList.Count();
  if (n >= 2) {
    const MbCartPoint& a = poly.pointList[0];
    const MbCartPoint& b = poly.pointList[n - 1];
    if (std::fabs(a.x - b.x) < Math3D::constParamEpsilon &&
        std::fabs(a.y - b.y) < Math3D::constParamEpsilon) {
      // The repeated point is dropped because a closed curve supplies its closing segment itself:
      // 5 points become 4. CreateParametrization adds one back for a closed curve when it compares
      // counts.
      poly.pointList.SetCount(n - 1);
      poly.uppIndex = static_cast<int32_t>(poly.pointList.Count()) - 1;
      poly.closed = true;
      poly.Refresh();
      return;
    }
  }
  poly.pointList.Adjust();
}

// Works out one parameter per point, plus one for the closing point of a closed guide. Everything
// new is built and checked before a member is touched, so a false return leaves the object
// unchanged.
bool MbIntersection::CreateParametrization(double paramStart, double paramScale) {
  auto* poly = dynamic_cast<MbPolyline3D*>(guide);
  auto* uv1 = dynamic_cast<MbPolyCurve*>(curve1);
  auto* uv2 = dynamic_cast<MbPolyCurve*>(curve2);
  if (poly == nullptr || uv1 == nullptr || uv2 == nullptr || surface1 == nullptr || surface2 == nullptr)
    return false;
  const SArray<MbCartPoint3D>& p = poly->pointList;
  const unsigned n = p.Count();
  const bool closed = poly->IsClosed();
  // A closed guide of 4 points needs 5 parameters. A UV curve matches it either closed with 4
  // points or open with 5, the latter when its ends differ in the parameter plane although they
  // meet in space.
  const unsigned N = closed ? n + 1 : n;
  if (n < 2 || uv1->pointList.Count() + (uv1->IsClosed() ? 1u : 0u) != N ||
      uv2->pointList.Count() + (uv2->IsClosed() ? 1u : 0u) != N)
    return false;
  SArray<double> params(N, 1);
  params.Add(paramStart);
  params.Add(paramStart + paramScale * (p[1] - p[0]).Length());
  // k is the parameter length per unit of chord. It is carried from chord to chord, and ChordScale
  // updates it at each inner point from the chords on both sides and the tangent there.
  double k = paramScale;
  MbVector3D r = p[1] - p[0];
  for (unsigned g = 1; g + 1 < N; ++g) {
    MbVector3D du, dv;
    const MbCartPoint& a = uv1->pointList[g % uv1->pointList.Count()];
    const MbCartPoint& b = uv2->pointList[g % uv2->pointList.Count()];
    surface1->_DeriveU(a.x, a.y, du);
    surface1->_DeriveV(a.x, a.y, dv);
    const MbVector3D n1 = du | dv;
    surface2->_DeriveU(b.x, b.y, du);
    surface2->_DeriveV(b.x, b.y, dv);
    // The intersection runs along both surfaces, so its tangent is the cross product of their
    // normals. The order, surface 1 then surface 2, is the same in Cal.
    MbVector3D t = n1 | (du | dv);
    t.Normalize();
    const MbVector3D s = p[(g + 1) % n] - p[g];
    // A scale that is not positive would make the parameters stop or run backwards; the negated
    // test also rejects a NaN. With chords 2 and 3, paramStart 0 and k staying at 1, the
    // parameters are 0, 2, 5.
    if (!detail::ChordScale(r, s, t, k) || !(k > 0.0)) return false;
    params.Add(params[g] + k * s.Length());
    r = s;
  }
  MbCubicSpline3D* spline = new MbCubicSpline3D(p, params, closed);
  MbCubicSpline* spline1 = new MbCubicSpline();
  MbCubicSpline* spline2 = new MbCubicSpline();
  if (spline->paramList.Count() != N || !spline1->Init(uv1->pointList, params, uv1->IsClosed()) ||
      !spline2->Init(uv2->pointList, params, uv2->IsClosed())) {
    delete spline;
    delete spline1;
    delete spline2;
    return false;
  }
  // Cached nodes belong to the old parametrization, and their parameters would mean other points
  // on the new one.
  EmptyWindow();
  Hold(guide, static_cast<MbCurve3D*>(spline));
  Hold2D(curve1, spline1);
  Hold2D(curve2, spline2);
  // An evaluator is renewed only if there was one; Init arrives here without one and makes its own
  // afterwards.
  if (evaluator != nullptr) {
    delete evaluator;
    evaluator = nullptr;
    MakeEvaluator();
  }
  return true;
}

int MbIntersection::IsA() const { return gt_Intersection; }

MbCurve3D* MbIntersection::Duplicate() const { return new MbIntersection(*this); }

bool MbIntersection::IsSame(const GeometricItem&) const { return false; }

bool MbIntersection::SetEqual(const GeometricItem&) { return false; }

void MbIntersection::Transform(const MbMatrix3D&) { EmptyWindow(); }

void MbIntersection::Move(const MbVector3D&) { EmptyWindow(); }

void MbIntersection::Rotate(const MbAxis3D&, double) { EmptyWindow(); }

double MbIntersection::GetTMax() const { return guide != nullptr ? guide->GetTMax() : 0.0; }

double MbIntersection::GetTMin() const { return guide != nullptr ? guide->GetTMin() : 0.0; }

bool MbIntersection::IsClosed() const { return guide != nullptr && guide->IsClosed(); }

// The corrected parameter goes back to the caller through the reference.
void MbIntersection::PointOn(double& t, MbCartPoint3D& p) const {
  CorrectT(t);
  Cal(t, &p, nullptr, nullptr, nullptr);
}

// Without an evaluator the guide's own derivative is returned. With one, a range too short for the
// differences makes DerStep return 0, and the answer is a zero vector.
void MbIntersection::FirstDer(double& t, MbVector3D& d) const {
  CorrectT(t);
  if (evaluator == nullptr) {
    if (guide != nullptr) guide->FirstDer(t, d);
    return;
  }
  const double h = DerStep(t);
  if (h > 0.0)
    FirstDerH(t, h, d, 0);
  else
    d = MbVector3D(0.0, 0.0, 0.0);
}

void MbIntersection::SecondDer(double& t, MbVector3D& d) const {
  CorrectT(t);
  if (evaluator == nullptr) {
    if (guide != nullptr) guide->SecondDer(t, d);
    return;
  }
  const double h = DerStep(t);
  if (h > 0.0)
    SecondDerH(t, h, d, 0);
  else
    d = MbVector3D(0.0, 0.0, 0.0);
}

void MbIntersection::ThirdDer(double& t, MbVector3D& d) const {
  CorrectT(t);
  if (evaluator == nullptr) {
    if (guide != nullptr) guide->ThirdDer(t, d);
    return;
  }
  const double h = DerStep(t);
  if (h > 0.0)
    ThirdDerH(t, h, d, 0);
  else
    d = MbVector3D(0.0, 0.0, 0.0);
}

void MbIntersection::Inverse() {}

double MbIntersection::Step(double t, double sag) const {
  return guide != nullptr ? guide->Step(t, sag) : 0.0;
}

double MbIntersection::DeviationStep(double t, double angle) const {
  return guide != nullptr ? guide->DeviationStep(t, angle) : 0.0;
}

int MbIntersection::GetCount() const { return guide != nullptr ? guide->GetCount() : 0; }

void MbIntersection::ParmOnePointOn(double t, MbCartPoint& uv) const {
  CorrectT(t);
  Cal(t, nullptr, &uv, nullptr, nullptr);
}

void MbIntersection::ParmTwoPointOn(double t, MbCartPoint& uv) const {
  CorrectT(t);
  Cal(t, nullptr, nullptr, &uv, nullptr);
}

// The evaluator leaves its result in its own fields, so they are read before anything else calls
// it. The point is the mean of the two surface points, which splits any remaining gap between them
// evenly.
void MbIntersection::Cal(double t, PsHeptaVector& node) const {
  if (evaluator != nullptr && evaluator->PointOn(t)) {
    node.point = (evaluator->point1 + evaluator->point2) * 0.5;
    node.firstU = evaluator->uv1.x;
    node.firstV = evaluator->uv1.y;
    node.secondU = evaluator->uv2.x;
    node.secondV = evaluator->uv2.y;
    double u1 = evaluator->uv1.x, v1 = evaluator->uv1.y, u2 = evaluator->uv2.x, v2 = evaluator->uv2.y;
    MbVector3D n1, n2;
    surface1->Normal(u1, v1, n1);
    surface2->Normal(u2, v2, n2);
    node.tangent = n1 | n2;
    node.tangent.Normalize();
  } else {
    MbCartPoint a, b;
    GuideValues(t, &node.point, &a, &b, &node.tangent);
    node.firstU = a.x;
    node.firstV = a.y;
    node.secondU = b.x;
    node.secondV = b.y;
  }
  node.parameter = t;
}

// Cost depends on how t moves: inside the window a call only blends, up to one step outside it
// computes one new node, and further away it starts afresh with a single node at t and a new
// nodeStep. The caller corrects t beforehand.
void MbIntersection::Cal(double t, MbCartPoint3D* point, MbCartPoint* uv1, MbCartPoint* uv2,
                         MbVector3D* tangent) const {
  if (evaluator == nullptr || nodePool.Count() == 0) {
    GuideValues(t, point, uv1, uv2, tangent);
    return;
  }
  const double tol = tolerance;
  const double h0 = nodeStep;
  auto values = [&](const PsHeptaVector& a) {
    if (point != nullptr) *point = a.point;
    if (uv1 != nullptr) *uv1 = MbCartPoint(a.firstU, a.firstV);
    if (uv2 != nullptr) *uv2 = MbCartPoint(a.secondU, a.secondV);
    if (tangent != nullptr) *tangent = a.tangent;
  };
  const unsigned count = window.Count();
  // The comparisons are negated so that a NaN parameter also takes the restart branch instead of
  // reaching the interpolation.
  if (count == 0 || !(t >= window[0]->parameter - h0 - tol) ||
      !(t <= window[count - 1]->parameter + h0 + tol)) {
    EmptyWindow();
    nodeStep = CalDelta(t);
    PsHeptaVector* node = &nodePool[0];
    window.Add(node);
    Cal(t, *node);
    values(*node);
    return;
  }
  const PsHeptaVector& first = *window[0];
  const PsHeptaVector& last = *window[count - 1];
  if (std::fabs(t - first.parameter) < tol) return values(first);
  if (std::fabs(t - last.parameter) < tol) return values(last);
  unsigned i = 0;
  if (t < first.parameter) {
    const double at = std::max(first.parameter - nodeStep, GetTMin());
    // At the end of the range there is no room for another node, so the end node answers. The same
    // check keeps neighbouring nodes more than tol apart, so the division by span below is never
    // by zero.
    if (!(at < first.parameter - tol)) return values(first);
    PsHeptaVector* node = TakeNode(true);
    Cal(at, *node);
    window.InsertInd(0, node);
    i = 0;
  } else if (t > last.parameter) {
    const double at = std::min(last.parameter + nodeStep, GetTMax());
    if (!(at > last.parameter + tol)) return values(last);
    PsHeptaVector* node = TakeNode(false);
    Cal(at, *node);
    window.Add(node);
    i = window.Count() - 2;
  } else {
    while (i + 2 < window.Count() && !(t <= window[i + 1]->parameter)) ++i;
  }
  // DerStep and WalkTo call without outputs just to move the window; the work is done by now.
  if (point == nullptr && uv1 == nullptr && uv2 == nullptr && tangent == nullptr) return;
  const PsHeptaVector& a = *window[i];
  const PsHeptaVector& b = *window[i + 1];
  const double span = b.parameter - a.parameter;
  // Linear weights that add up to 1: for nodes at 1.0 and 1.5, t = 1.1 gives e = 0.8 and f = 0.2.
  const double e = (b.parameter - t) / span;
  const double f = (t - a.parameter) / span;
  if (point != nullptr) *point = a.point * e + b.point * f;
  if (uv1 != nullptr) *uv1 = MbCartPoint(a.firstU * e + b.firstU * f, a.firstV * e + b.firstV * f);
  if (uv2 != nullptr) *uv2 = MbCartPoint(a.secondU * e + b.secondU * f, a.secondV * e + b.secondV * f);
  // The blended tangent is not normalised again, so between nodes with different directions it is
  // slightly shorter than 1.
  if (tangent != nullptr) *tangent = a.tangent * e + b.tangent * f;
}

double MbIntersection::CalDelta(double t) const {
  // The factor 10/61 keeps six steps inside the range, as DerStep demands: a range of 0.00061
  // gives at most 0.0001, and 6h = 0.0006 still fits.
  const double c = std::min((GetTMax() - GetTMin()) * 10.0 / 61.0, 0.0005);
  double r = c;
  if (guide != nullptr && guide->IsA() == gt_CubicSpline3D) {
    const auto* spline = static_cast<const MbCubicSpline3D*>(guide);
    double tt = t, t1 = 0.0, t2 = 0.0;
    int i1 = 0, i2 = 0;
    const unsigned n = spline->pointList.Count();
    if (n > 0 && spline->CheckParam(tt, i1, i2, t1, t2)) {
      const double d =
          (spline->pointList[static_cast<size_t>(i2) % n] - spline->pointList[static_cast<size_t>(i1) % n])
              .Length();
      // Chooses the parameter step that covers a length of 0.001 along the chord of the current
      // span, if that is below c. A span of 1 with chord 10 gives 0.0001. The test is written as a
      // product so that a zero chord fails it and is never divided by.
      if (0.001 * (t2 - t1) < c * d) r = std::max(0.001 * (t2 - t1) / d, Math3D::constParamEpsilon);
    }
  } else if (guide != nullptr) {
    r = 0.3 * guide->Step(t, Math3D::absEpsilon);
  }
  double h = std::min(c, r);
  // A damaged guide (no range, a step that is not finite) still gets a spacing that moves.
  if (!(h > 0.0) || !std::isfinite(h)) h = c > 0.0 ? c : Math3D::constParamEpsilon;
  return h;
}

void MbIntersection::CorrectT(double& t) const {
  if (guide == nullptr || !std::isfinite(t)) return;
  const double tmin = GetTMin(), tmax = GetTMax();
  if (IsClosed()) {
    const double period = tmax - tmin;
    if (period > 0.0 && (t < tmin || t > tmax)) {
      // On a closed range [0, 10], t = 23 gives floor(2.3) = 2 and becomes 3, and t = -1 gives
      // floor(-0.1) = -1 and becomes 9. The two clamps catch rounding at the ends. A t equal to
      // tmax stays there and is not moved to tmin.
      t -= period * std::floor((t - tmin) / period);
      if (t > tmax) t = tmax;
      if (t < tmin) t = tmin;
    }
  } else {
    t = std::min(std::max(t, tmin), tmax);
  }
}

bool MbIntersection::InPool(const PsHeptaVector* node) const {
  return nodePool.Count() > 0 && node >= nodePool.begin() && node < nodePool.end();
}

void MbIntersection::Read(reader& in, MbIntersection* obj) {
  MbCurve3D::Read(in, obj);
  TapeBase* got[5];
  // All five pointers are taken from the stream before their classes are checked, so a wrong part
  // does not shift the reading of those after it.
  for (TapeBase*& g : got) g = in.readObjectPointer();
  MbCurve3D* g0 = in.As<MbCurve3D>(got[0]);
  MbSurface* s1 = in.As<MbSurface>(got[1]);
  MbSurface* s2 = in.As<MbSurface>(got[2]);
  MbCurve2D* c1 = in.As<MbCurve2D>(got[3]);
  MbCurve2D* c2 = in.As<MbCurve2D>(got[4]);
  const bool kept[5] = {g0 != nullptr, s1 != nullptr, s2 != nullptr, c1 != nullptr, c2 != nullptr};
  for (int i = 0; i < 5; ++i)
    if (!kept[i]) in.Discard(got[i]);
  delete obj->evaluator;
  obj->evaluator = nullptr;
  // The window has to be empty before the pool gives up its storage, since its pointers lead
  // there. MakeEvaluator fills the pool again if all parts came through.
  obj->EmptyWindow();
  obj->nodePool.SetMaxCount(0, true);
  Hold(obj->guide, g0);
  Hold(obj->surface1, s1);
  Hold(obj->surface2, s2);
  Hold2D(obj->curve1, c1);
  Hold2D(obj->curve2, c2);
  obj->tolerance = Math3D::lengthEpsilon;
  obj->MakeEvaluator();
  if (obj->evaluator == nullptr) in.SetError(tapeBadObject);
}

void MbIntersection::Write(writer& out, const MbIntersection* obj) {
  MbCurve3D::Write(out, obj);
  const TapeBase* parts[5] = {obj->guide, obj->surface1, obj->surface2, obj->curve1, obj->curve2};
  const bool shared[5] = {
      obj->guide != nullptr && obj->guide->GetUseCount() > 1,
      obj->surface1 != nullptr && obj->surface1->GetUseCount() > 1,
      obj->surface2 != nullptr && obj->surface2->GetUseCount() > 1,
      obj->curve1 != nullptr && obj->curve1->GetUseCount() > 1,
      obj->curve2 != nullptr && obj->curve2->GetUseCount() > 1,
  };
  // A missing part is still written as a null pointer, because Read expects five entries in this
  // order.
  for (int i = 0; i < 5; ++i) {
    if (parts[i] != nullptr) const_cast<TapeBase*>(parts[i])->SetFlag(shared[i] ? 1 : 0);
    out.writeObjectPointer(parts[i]);
  }
}

void MbIntersection::MakeEvaluator() {
  delete evaluator;
  evaluator = nullptr;
  if (guide == nullptr || surface1 == nullptr || surface2 == nullptr || curve1 == nullptr ||
      curve2 == nullptr)
    return;
  evaluator = new PsSurfInt(*surface1, *surface2, *curve1, *curve2, nullptr, nullptr);
  // Resizing can move the array, so the window is emptied first. A pool that already has its full
  // size is left alone together with the window over it.
  if (nodePool.Count() != kPoolSize) {
    EmptyWindow();
    nodePool.SetMaxCount(kPoolSize, true);
    nodePool.SetCount(kPoolSize);
  }
}

void MbIntersection::EmptyWindow() const { window.Flush(noDelete); }

// The returned node still holds old values and is in no window. The caller must fill it and insert
// it at the end named by atFront, or the window loses its increasing order.
PsHeptaVector* MbIntersection::TakeNode(bool atFront) const {
  if (window.Count() < nodePool.Count()) {
    for (PsHeptaVector& node : nodePool)
      if (!window.IsExist(&node)) return &node;
  }
  // Recycled from the far end.
  return atFront ? window.RemoveInd(window.Count() - 1, noDelete) : window.RemoveInd(0, noDelete);
}

void MbIntersection::GuideValues(double t, MbCartPoint3D* point, MbCartPoint* uv1, MbCartPoint* uv2,
                                 MbVector3D* tangent) const {
  if (guide == nullptr) return;
  if (point != nullptr) {
    // PointOn and Tangent take the parameter by reference and may change it, so each call gets a
    // fresh copy of t.
    double tt = t;
    guide->PointOn(tt, *point);
  }
  if (tangent != nullptr) {
    double tt = t;
    guide->Tangent(tt, *tangent);
  }
  if (uv1 != nullptr && curve1 != nullptr) {
    double tt = t;
    curve1->PointOn(tt, *uv1);
  }
  if (uv2 != nullptr && curve2 != nullptr) {
    double tt = t;
    curve2->PointOn(tt, *uv2);
  }
}

MbVector3D MbIntersection::PointAt(double t) const {
  MbCartPoint3D p;
  Cal(t, &p, nullptr, nullptr, nullptr);
  return AsVector(p);
}

// The evaluation must come first: before it nodeStep may still be the negative start value or
// belong to a distant part of the curve.
double MbIntersection::DerStep(double t) const {
  // The first evaluation sets the spacing of the nodes.
  Cal(t, nullptr, nullptr, nullptr, nullptr);
  const double h = nodeStep;
  // The end rules reach 5h inside the range: a range that short has no differences.
  if (!(h > 0.0) || !std::isfinite(h) || !(GetTMax() - GetTMin() > 6.0 * h)) return 0.0;
  return h;
}

// Each move is one node spacing, so the window grows node by node. A direct jump of 2h or 3h could
// restart it with shifted nodes and a new spacing, and differences would then mix points from two
// sets of nodes.
void MbIntersection::WalkTo(double from, double h, int steps) const {
  for (int i = 1; i <= steps; ++i) Cal(from + i * h, nullptr, nullptr, nullptr, nullptr);
}

namespace {
// Deeper than the end rules ever go with parameters that resolve h.
constexpr int kMaxDerDepth = 12;
} // namespace

MbVector3D MbIntersection::PlainDifference(double t, double h) const {
  // At an end one side is cut off and the difference becomes one-sided, so it is divided by the
  // true distance b - a, not by 2h.
  const double a = std::max(t - h, GetTMin()), b = std::min(t + h, GetTMax());
  if (!(b > a)) return MbVector3D(0.0, 0.0, 0.0);
  return (PointAt(b) - PointAt(a)) / (b - a);
}

void MbIntersection::FirstDerH(double t, double h, MbVector3D& d, int depth) const {
  const double tol = tolerance, tmin = GetTMin(), tmax = GetTMax();
  MbVector3D tangent;
  Cal(t, nullptr, nullptr, nullptr, &tangent);
  MbVector3D der;
  if (depth >= kMaxDerDepth) {
    der = PlainDifference(t, h);
  } else if (t - h < tmin - tol) {
    WalkTo(tmin, h, 2);
    const double t0 = tmin + 2.0 * h;
    MbVector3D d1, d2;
    FirstDerH(t0, h, d1, depth + 1);
    SecondDerH(t0, h, d2, depth + 1);
    der = d1 + d2 * (t - t0);
  } else if (t + h > tmax + tol) {
    WalkTo(tmax, -h, 2);
    const double t0 = tmax - 2.0 * h;
    MbVector3D d1, d2;
    FirstDerH(t0, h, d1, depth + 1);
    SecondDerH(t0, h, d2, depth + 1);
    der = d1 + d2 * (t - t0);
  } else {
    der = (PointAt(t + h) - PointAt(t - h)) / (2.0 * h);
  }
  // Keeps only the part along the tangent, so errors across the curve from differencing blended
  // points do not reach the result.
  d = tangent * (der * tangent);
}

void MbIntersection::SecondDerH(double t, double h, MbVector3D& d, int depth) const {
  const double tol = tolerance, tmin = GetTMin(), tmax = GetTMax();
  Cal(t, nullptr, nullptr, nullptr, nullptr);
  if (depth >= kMaxDerDepth) {
    d = MbVector3D(0.0, 0.0, 0.0);
    return;
  }
  // Near an end the work moves three steps inside. From tmin + 3h the third derivative needs
  // second ones at 2h and 4h, those need first ones at h, 3h and 5h, and these use points from
  // tmin up to 6h, hence the range DerStep requires.
  if (t - h < tmin - tol || t + h > tmax + tol) {
    const bool start = t - h < tmin - tol;
    WalkTo(start ? tmin : tmax, start ? h : -h, 3);
    const double t0 = start ? tmin + 3.0 * h : tmax - 3.0 * h;
    MbVector3D d2, d3;
    SecondDerH(t0, h, d2, depth + 1);
    ThirdDerH(t0, h, d3, depth + 1);
    d = d2 + d3 * (t - t0);
    return;
  }
  MbVector3D a, b;
  // Differences the projected first derivatives, not the points directly, so the projection on the
  // tangent carries over into the higher derivatives.
  FirstDerH(t + h, h, a, depth + 1);
  FirstDerH(t - h, h, b, depth + 1);
  d = (a - b) / (2.0 * h);
}

void MbIntersection::ThirdDerH(double t, double h, MbVector3D& d, int depth) const {
  const double tol = tolerance, tmin = GetTMin(), tmax = GetTMax();
  Cal(t, nullptr, nullptr, nullptr, nullptr);
  if (depth >= kMaxDerDepth) {
    d = MbVector3D(0.0, 0.0, 0.0);
    return;
  }
  if (t - h < tmin - tol || t + h > tmax + tol) {
    const bool start = t - h < tmin - tol;
    WalkTo(start ? tmin : tmax, start ? h : -h, 3);
    // No fourth derivative is available to extrapolate with, so near an end the third derivative
    // is taken as constant, with its value three steps inside.
    ThirdDerH(start ? tmin + 3.0 * h : tmax - 3.0 * h, h, d, depth + 1);
    return;
  }
  MbVector3D a, b;
  SecondDerH(t + h, h, a, depth + 1);
  SecondDerH(t - h, h, b, depth + 1);
  d = (a - b) / (2.0 * h);
}

// The flat results: piece conversion, flat groups, end snapping and the merge of a group.
#include "vw3topo/hidden/detach_flat.h"

#include <cmath>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/curve_recognition.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/detail/address_order.h"
#include "vw3topo/hidden/space_piece.h"
#include "vw3topo/hidden/view_projection.h"

namespace {

// The negative answer covers infinities as well as NaN, so a point still at its HUGE_VAL start
// value counts as not set.
bool Finite(const MbCartPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A side of the edge whose face is seen edge-on and lies on a plane.
bool EdgeOnPlane(const MbDetachSurface* s) {
  if (s == nullptr || !s->edgeOn || s->face == nullptr || s->face->GetSurface() == nullptr) return false;
  return s->face->GetSurface()->GetSurface().IsA() == gt_Plane;
}

// Groups by the address of their piece (whole words), for the lookup while they are made.
int CompareFlatPiece(const void* a, const void* b) {
  const MbDetachFlat* x = *static_cast<MbDetachFlat* const*>(a);
  const MbDetachFlat* y = *static_cast<MbDetachFlat* const*>(b);
  return detail::CompareAddress(x->piece, y->piece);
}

// Groups by the address of their piece's edge, then by the piece's tmin.
int CompareFlatEdge(const void* a, const void* b) {
  const MbDetachCurve* x = (*static_cast<MbDetachFlat* const*>(a))->piece;
  const MbDetachCurve* y = (*static_cast<MbDetachFlat* const*>(b))->piece;
  const int c = detail::CompareAddress(x->edge, y->edge);
  if (c != 0) return c;
  return x->tmin > y->tmin ? 1 : x->tmin < y->tmin ? -1 : 0;
}

// The group's curves run along its piece: a single closed curve turned by its tangent, otherwise
// the order and sense of the curves by which end lies at the piece's start.
void OrientGroup(MbDetachFlat& group) {
  PArray<MbCurve2D>& curves = group.curves;
  const unsigned n = curves.Count();
  if (n == 0) return;
  const MbDetachCurve& piece = *group.piece;
  // The two ends of a closed curve coincide, so the distance test below could not tell its
  // direction; the sign of the dot product of the two start tangents decides instead.
  if (n == 1 && curves[0]->IsClosed()) {
    double t = curves[0]->GetTMin();
    MbVector d;
    curves[0]->FirstDer(t, d);
    MbVector tangent;
    ProjectedCurveTangent(piece, piece.tmin, tangent);
    if (d * tangent < 0.0) curves[0]->Inverse();
    return;
  }
  double t0 = piece.tmin;
  MbCartPoint p;
  ProjectCurvePoint(piece, t0, p);
  const double toFirst = p.DistanceToPoint(curves[0]->GetLimitPoint(1));
  const double toLast = p.DistanceToPoint(curves[n - 1]->GetLimitPoint(2));
  // A tie, or a distance that is not a number, leaves the curves as they are.
  if (!(toLast < toFirst)) return;
  // Running the chain backwards takes both steps: A, B, C becomes C, B, A here, and the loop after
  // it inverts each curve so that neighbours still meet end to start.
  for (unsigned i = 0, j = n - 1; i < j; ++i, --j) {
    MbCurve2D* s = curves[i];
    curves[i] = curves[j];
    curves[j] = s;
  }
  for (MbCurve2D* c : curves) c->Inverse();
}

// One curve end that meets the vertex of the current run: begin picks the curve's first end,
// otherwise its last. The curve stays owned by its group.
struct Touch {
  MbCurve2D* curve;
  bool begin;
};

// Snaps the touching ends collected for one vertex to the projection of the run's first end.
void SnapRun(const PArraySort<MbDtchBinary>& ends, size_t from, size_t to, const SArray<Touch>& touches) {
  if (touches.Count() == 0 || from >= to) return;
  const MbDtchBinary& first = *ends[from];
  double t = first.begin ? first.curve->tmin : first.curve->tmax;
  // Starts infinite, so that if the projection sets no point, SnapCurveEnd refuses it and the ends
  // stay where they are.
  MbCartPoint p(HUGE_VAL, HUGE_VAL);
  if (first.curve->edge == nullptr || first.curve->edge->curve == nullptr) return;
  ProjectCurvePoint(*first.curve, t, p);
  for (const Touch& touch : touches) SnapCurveEnd(*touch.curve, p, touch.begin);
}

// Compares hidden against not hidden, so pieces in different states other than 1 count as alike.
bool SameVisibility(const MbDetachFlat& a, const MbDetachFlat& b) { return a.IsHidden() == b.IsHidden(); }

// Every end and parameter of the curve finite.
bool FiniteCurve(const MbCurve2D& c) {
  const double a = c.GetTMin(), b = c.GetTMax();
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  if (!Finite(c.GetLimitPoint(1)) || !Finite(c.GetLimitPoint(2))) return false;
  // These types are merged from their trims or limit points, so their trim parameters must be
  // finite too.
  if (c.IsA() == mt_Arc || c.IsA() == mt_EllipseArc || c.IsA() == mt_LineSeg) {
    const MbTrimmedCurve& tc = static_cast<const MbTrimmedCurve&>(c);
    if (!std::isfinite(tc.GetTrim1()) || !std::isfinite(tc.GetTrim2())) return false;
  }
  return true;
}

// For unit vectors this is the sine of the angle between them, which is why the callers compare it
// with an angle tolerance.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// One segment covering all the given ones, or null when a direction differs from the first.
// Opposite directions pass, since the absolute value is tested.
MbCurve2D* MergeSegments(const RPArray<MbCurve2D>& curves) {
  const MbLineSeg& first = static_cast<const MbLineSeg&>(*curves[0]);
  const MbDirection& e = first.GetLine().GetDirection();
  MbCartPoint a = first.GetLimitPoint(1), b = first.GetLimitPoint(2);
  for (unsigned i = 1; i < curves.Count(); ++i) {
    const MbDirection& d = static_cast<const MbLineSeg&>(*curves[i]).GetLine().GetDirection();
    if (std::fabs(Cross(d.ax, d.ay, e.ax, e.ay)) > Math3D::angleEpsilon) return nullptr;
  }
  for (unsigned i = 1; i < curves.Count(); ++i) {
    const MbCartPoint ends[2] = {curves[i]->GetLimitPoint(1), curves[i]->GetLimitPoint(2)};
    for (const MbCartPoint& q : ends) {
      // The product is positive when q lies beyond an end of a..b, and the nearer end then moves
      // to q. With a = 0 and b = 5 on a line, q = 8 gives 8 * 3 > 0 and b becomes 8, while q = 3
      // gives 3 * -2 < 0 and changes nothing.
      if ((q - a) * (q - b) > 0.0) {
        if (q.DistanceToPoint(b) > q.DistanceToPoint(a))
          a = q;
        else
          b = q;
      }
    }
  }
  return new MbLineSeg(a, b);
}

// Brings an angle into 0 to 2 pi, both ends included: 2 pi itself stays, so a turn from 0 to 2 pi
// keeps its span and is not folded to nothing.
double Normalized(double t) {
  // Bounded: one step is enough for the angles of one turn; a far value is brought in by fmod.
  if (t < 0.0 || t > Math::PI2) t = std::fmod(t, Math::PI2);
  // fmod keeps the sign of its argument, so a negative angle still needs one turn added: -pi/2
  // becomes 3 pi/2.
  if (t < 0.0) t += Math::PI2;
  return t;
}

// True when the trims ascend; merged arcs take their sense from this test on the first arc.
bool Forward(const MbTrimmedCurve& c) { return c.GetTrim2() > c.GetTrim1(); }

// The whole turn (a duplicate of basis) or the arc from s to e; ends normalised.
template <class Make>
MbCurve2D* ArcOrWhole(double s, double e, const MbCurve2D& basis, Make make) {
  // After normalising, a full turn shows up as a span of 2 pi or of 0: from 0 to 2 pi gives 2 pi,
  // while from pi/2 to 5 pi/2 gives 0. Both lead to the duplicate of the whole basis curve, so a
  // span within the tolerance of 0 is never made into a tiny arc.
  s = Normalized(s);
  e = Normalized(e);
  const double span = std::fabs(e - s);
  if (std::fabs(span - Math::PI2) >= Math3D::paramEpsilon && span >= Math3D::paramEpsilon) return make(s, e);
  return basis.Duplicate();
}

// Relies on the curves coming in order along the chain: the start is the first arc's, and the end
// is overwritten by each following arc, so the last one decides. A different centre or radius
// gives null, and MergeCurves then falls back to a spline.
MbCurve2D* MergeArcs(const RPArray<MbCurve2D>& curves) {
  const MbArc& first = static_cast<const MbArc&>(*curves[0]);
  const MbCircle& circle = first.GetCircle();
  const MbCartPoint& centre = circle.GetCentre();
  const bool forward = Forward(first);
  const double s = first.GetTrim1();
  double e = first.GetTrim2();
  for (unsigned i = 1; i < curves.Count(); ++i) {
    const MbArc& arc = static_cast<const MbArc&>(*curves[i]);
    const MbCartPoint& c = arc.GetCircle().GetCentre();
    // Written as a negated comparison so that a centre that is not a number is refused as well.
    if (!(std::fabs(c.x - centre.x) < Math::LengthEps && std::fabs(c.y - centre.y) < Math::LengthEps))
      return nullptr;
    if (!(std::fabs(arc.GetCircle().GetRadius() - circle.GetRadius()) <= Math3D::paramEpsilon))
      return nullptr;
    // An arc stored against the first one's sense has its far end at its first trim: after 0 to 1,
    // an arc stored as 2 to 1 gives e = 2.
    e = Forward(arc) == forward ? arc.GetTrim2() : arc.GetTrim1();
  }
  // The arc is laid on the first arc's circle itself, so that its angles keep their meaning.
  return ArcOrWhole(s, e, circle,
                    [&](double a, double b) { return new MbArc(circle, a, b, forward ? 1 : -1); });
}

bool Parallel(const MbDirection& a, const MbDirection& b) {
  return std::fabs(Cross(a.ax, a.ay, b.ax, b.ay)) <= Math3D::angleEpsilon;
}

double Dot(const MbDirection& a, const MbDirection& b) { return a.ax * b.ax + a.ay * b.ay; }

// Works as MergeArcs does, but each arc's angles must first be converted to the first ellipse's
// axes, because the same ellipse can be described by turned, reversed or mirrored axes.
MbCurve2D* MergeEllipseArcs(const RPArray<MbCurve2D>& curves) {
  const MbEllipseArc& first = static_cast<const MbEllipseArc&>(*curves[0]);
  const MbEllipse& ellipse = first.GetEllipse();
  const MbPlacement& place = ellipse.GetPlacement();
  const double a = ellipse.GetRadiusA(), b = ellipse.GetRadiusB();
  const bool forward = Forward(first);
  const double s = first.GetTrim1();
  double e = first.GetTrim2();
  for (unsigned i = 1; i < curves.Count(); ++i) {
    const MbEllipseArc& arc = static_cast<const MbEllipseArc&>(*curves[i]);
    const MbEllipse& el = arc.GetEllipse();
    const MbPlacement& p = el.GetPlacement();
    if (!(std::fabs(p.origin.x - place.origin.x) < Math::LengthEps &&
          std::fabs(p.origin.y - place.origin.y) < Math::LengthEps))
      return nullptr;
    const bool parallel = Parallel(p.axisX, place.axisX) && Parallel(p.axisY, place.axisY) &&
                          std::fabs(el.GetRadiusA() - a) <= Math3D::paramEpsilon &&
                          std::fabs(el.GetRadiusB() - b) <= Math3D::paramEpsilon;
    // Axes a quarter turn apart with the radii exchanged trace the same ellipse, so this case is
    // accepted too.
    const bool swapped = !parallel && Parallel(p.axisX, place.axisY) && Parallel(p.axisY, place.axisX) &&
                         std::fabs(el.GetRadiusA() - b) <= Math3D::paramEpsilon &&
                         std::fabs(el.GetRadiusB() - a) <= Math3D::paramEpsilon;
    if (!parallel && !swapped) return nullptr;
    double ts = arc.GetTrim1(), te = arc.GetTrim2();
    // With opposite handedness an angle changes sign. The trims also change places, so an
    // ascending range stays ascending: 0.2 to 1.0 becomes -1.0 to -0.2. This must come before the
    // shifts below, which count in the first ellipse's sense.
    if (p.left != place.left) {
      const double k = ts;
      ts = -te;
      te = -k;
    }
    if (parallel) {
      // An opposite X axis puts the zero angle on the other side, half a turn away.
      if (Dot(p.axisX, place.axisX) < 0.0) {
        ts += Math::PI;
        te += Math::PI;
      }
    } else {
      // If this arc's Y axis points along the first ellipse's X axis, its angle pi/2 is angle 0
      // there, hence the shift by -pi/2; if it points the other way, the shift is +pi/2.
      const double shift = Dot(p.axisY, place.axisX) > 0.0 ? -Math::PI / 2 : Math::PI / 2;
      ts += shift;
      te += shift;
    }
    // Takes the larger angle when the first arc ascends and the smaller when it descends. The
    // comparison has to use the angles before ArcOrWhole wraps them, as wrapping can swap their
    // order.
    e = (te > ts) == forward ? te : ts;
  }
  return ArcOrWhole(s, e, ellipse,
                    [&](double u, double v) { return new MbEllipseArc(ellipse, u, v, forward ? 1 : -1); });
}

// The first curve that converts becomes the result and later ones are joined to it. The result is
// null only when no curve converts; otherwise it is a new spline that the caller owns.
MbCurve2D* MergeNurbs(const RPArray<MbCurve2D>& curves) {
  MbNurbs* result = nullptr;
  for (MbCurve2D* c : curves) {
    if (result == nullptr) {
      MbNurbs* n = new MbNurbs();
      if (c->Nurbs(*n, false))
        result = n;
      else
        delete n;
      continue;
    }
    MbNurbs piece;
    if (c->Nurbs(piece, false)) result->AddCurve(piece, true);
  }
  return result;
}

} // namespace

bool MbDetachFlat::IsHidden() const { return piece != nullptr && piece->state == 1; }

// Hands the curves over with their ownership: the list is emptied without deleting, since target
// now holds the same pointers. The group itself stays in its list, empty.
void MbDetachFlat::MoveCurvesTo(PArray<MbCurve2D>& target) {
  for (MbCurve2D* c : curves) target.Add(c);
  curves.Flush(noDelete);
  curves.SetOwns(false);
}

// Appends the flat curves of the piece between t0 and t1 to target. There may be none, one or
// several, so callers must allow for an empty group; an edge without a space curve, such as a
// smooth seam, adds nothing.
void PieceToFlat(const MbDetachVisLines3D& engine, const MbDetachCurve& piece, double t0, double t1,
                 PArray<MbCurve2D>* target) {
  if (target == nullptr || piece.edge == nullptr || piece.edge->curve == nullptr) return;
  const MbDetachEdge& e = *piece.edge;
  const bool plusOn = EdgeOnPlane(e.plus), minusOn = EdgeOnPlane(e.minus);
  if ((e.plus != nullptr && e.plus->edgeOn) || (e.minus != nullptr && e.minus->edgeOn)) {
    // The plus face decides when both are edge-on.
    const bool plane = e.plus != nullptr && e.plus->edgeOn ? plusOn : minusOn;
    if (plane) {
      // A plane seen edge-on projects to a line, so the two projected ends are enough. If either
      // is not finite, nothing is added and the general way is not tried.
      MbCartPoint p0, p1;
      double a = t0, b = t1;
      ProjectCurvePoint(piece, a, p0);
      ProjectCurvePoint(piece, b, p1);
      if (Finite(p0) && Finite(p1)) target->Add(new MbLineSeg(p0, p1));
      return;
    }
  }
  MbCurve3D* space = nullptr;
  if (!SpacePiece(engine, piece, t0, t1, space)) return;
  // The use count is held across the conversion, and the Release after it frees the curve if
  // nothing else holds it.
  ++space->useCount;
  MbCurve2D* flat = GetFlatCurve(*space, engine.placement);
  space->Release();
  if (flat == nullptr) return;
  if (flat->IsA() == mt_Contour) {
    MbContour* contour = static_cast<MbContour*>(flat);
    // Segments are taken from the front until none remain, so target receives them singly and in
    // order; the empty contour is then deleted.
    while (contour->GetSegmentsCount() != 0) {
      MbCurve2D* segment = contour->DetachSegment(0);
      if (segment != nullptr) target->Add(segment);
    }
    delete contour;
    return;
  }
  target->Add(flat);
}

// Makes one group of flat curves per piece, pulls the curve ends meeting at a vertex onto one
// point, then joins the groups of consecutive pieces of an edge with equal visibility. Snapping
// comes first because the touches refer to curves by their place in their own groups.
void MakeFlatGroups(MbDetachVisLines3D& engine, PArraySort<MbDetachFlat>& groups) {
  MbDetachBody& body = engine.body;
  MakeCurveEnds(body.edgeCurves, engine.ends);
  // The run detection below needs the ends of one vertex next to each other.
  engine.ends.Sort(CompareEnds);
  const PArraySort<MbDtchBinary>& ends = engine.ends;
  SArray<Touch> touches(4, 4);
  size_t runStart = 0;
  for (size_t i = 0; i < ends.Count(); ++i) {
    const MbDtchBinary& end = *ends[i];
    if (i != runStart && ends[runStart]->GetVertex() != end.GetVertex()) {
      // Ends without a vertex are no meeting place: they keep their own points.
      if (ends[runStart]->GetVertex() != nullptr) SnapRun(ends, runStart, i, touches);
      touches.Flush();
      runStart = i;
    }
    // A temporary group on the same piece serves as the search key. Each piece comes up twice,
    // once per end: the first time its group is made, the second time it is found.
    MbDetachFlat probe(end.curve);
    const MbDetachFlat* key = &probe;
    size_t index = 0;
    MbDetachFlat* group = nullptr;
    if (groups.FindIndex(key, CompareFlatPiece, index) == 0) {
      group = groups[index];
    } else {
      group = new MbDetachFlat(end.curve);
      groups.AddSorted(group, CompareFlatPiece, index);
      PieceToFlat(engine, *end.curve, end.curve->tmin, end.curve->tmax, &group->curves);
      // Must precede the touches, which take the group's first curve as the piece's start and its
      // last as the finish.
      OrientGroup(*group);
    }
    const unsigned n = group->curves.Count();
    // With a single curve both ends of the piece touch the same curve, told apart by the flag.
    if (n != 0) touches.Add(Touch{end.begin ? group->curves[0] : group->curves[n - 1], end.begin});
  }
  // The loop closes a run only when the next one begins, so the last run is snapped here.
  if (ends.Count() != 0 && ends[runStart]->GetVertex() != nullptr)
    SnapRun(ends, runStart, ends.Count(), touches);

  // The lookup by piece address is finished, so the order can change: pieces of one edge now stand
  // together by rising tmin.
  groups.Sort(CompareFlatEdge);
  const unsigned count = groups.Count();
  unsigned firstOfEdge = 0;
  while (firstOfEdge < count) {
    const MbDetachEdge* edge = groups[firstOfEdge]->piece->edge;
    unsigned last = firstOfEdge;
    while (last + 1 < count && groups[last + 1]->piece->edge == edge) ++last;
    MbDetachFlat* head = groups[firstOfEdge];
    // The end of the previous piece, whether it was joined or not. Only an exactly equal tmin
    // continues it: visible pieces 0 to 2 and 2 to 5 are joined, a hidden piece 5 to 9 starts a
    // new head, and a piece starting after a gap does so too.
    double running = head->piece->tmax;
    for (unsigned k = firstOfEdge + 1; k <= last; ++k) {
      MbDetachFlat* g = groups[k];
      if (SameVisibility(*g, *head) && g->piece->tmin == running)
        g->MoveCurvesTo(head->curves);
      else
        head = g;
      running = g->piece->tmax;
    }
    MbDetachFlat* first = groups[firstOfEdge];
    const MbDetachVertex* closing = groups[last]->piece->finish;
    // On a closed edge the last run continues into the first through the common vertex. With 0 to
    // 2 visible, 2 to 5 hidden and 5 to 9 visible, the curves of the first go behind those of the
    // last, which keeps them in running order. When one run covers the whole edge, head is still
    // first and nothing moves.
    if (head != first && SameVisibility(*head, *first) && closing != nullptr &&
        closing == first->piece->start)
      first->MoveCurvesTo(head->curves);
    firstOfEdge = last + 1;
  }
}

// Moves one end of a spline or a line segment to p in place; curves of other types are left
// unchanged.
void SnapCurveEnd(MbCurve2D& curve, const MbCartPoint& p, bool begin) {
  if (!Finite(p)) return;
  if (curve.IsA() == mt_Nurbs) {
    MbNurbs& n = static_cast<MbNurbs&>(curve);
    const unsigned count = n.pointList.Count();
    if (count == 0) return;
    // Remembered before the knots are clamped, so that the periodic form can be restored at the
    // end.
    const bool periodic = n.IsPeriodic();
    // On a clamped spline the first and last control points are the curve's ends, so replacing one
    // moves that end. The count is read again afterwards, since the change of form may alter the
    // number of points.
    n.UnClamped(false);
    n.pointList[begin ? 0 : n.pointList.Count() - 1] = p;
    n.Rebuild();
    if (periodic) n.UnClamped(true);
    return;
  }
  if (curve.IsA() == mt_LineSeg) {
    MbLineSeg& seg = static_cast<MbLineSeg&>(curve);
    // Copied before the line is changed, because the limit points are derived from that line.
    const MbCartPoint keep = begin ? seg.GetLimitPoint(2) : seg.GetLimitPoint(1);
    const MbCartPoint from = begin ? p : keep;
    const MbCartPoint to = begin ? keep : p;
    const MbVector d = to - from;
    const double len = d.Length();
    seg.SetLine().SetOrigin(from);
    // A segment shrunk to almost nothing has no usable direction, so a fixed one is set. The
    // parameter then runs from 0 at the new origin to the new length.
    seg.SetLine().SetDirection(len > Math::FineEps ? MbDirection(d) : MbDirection(1.0, 0.0));
    seg.InitParam(0.0, len, 1, Math::paramEpsilon);
  }
}

// Returns a new curve for the whole list, or null for fewer than two curves, for a null or
// non-finite one, or when no merge succeeds. The curves should come in order along the chain, as
// MakeFlatGroups leaves them.
MbCurve2D* MergeCurves(const RPArray<MbCurve2D>& curves) {
  if (curves.Count() < 2) return nullptr;
  for (const MbCurve2D* c : curves)
    if (c == nullptr || !FiniteCurve(*c)) return nullptr;
  const int type = curves[0]->IsA();
  bool same = true;
  for (const MbCurve2D* c : curves) same = same && c->IsA() == type;
  MbCurve2D* result = nullptr;
  if (same) {
    if (type == mt_LineSeg)
      result = MergeSegments(curves);
    else if (type == mt_Arc)
      result = MergeArcs(curves);
    else if (type == mt_EllipseArc)
      result = MergeEllipseArcs(curves);
  }
  // Reached by mixed types, by types without a merge of their own, and by lines or arcs whose
  // carriers do not match.
  if (result == nullptr) result = MergeNurbs(curves);
  return result;
}

// Break points and the splitting of pieces at them, as a table of (break points with flags, the
// piece's own ends) against (ranges, vertices, states); cusp breaks near existing ones; the joining
// of adjacent pieces by the kind of the vertex between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/piece_split.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

// An outline edge of a box face (its space curve a segment from the origin to (1, 0, 0)) in a body.
struct Fixture {
  // Builds the scene in a fixed order: the matrix is set up with the solid, the detach surface
  // takes the matrix's address, and the edge takes both. The segment's points are plane
  // coordinates, so the defaults give a curve from (0, 0, 0) to (1, 0, 0) in space. The default
  // view direction (1, 1, 3) is oblique to that curve, so it is not seen end-on unless a test
  // passes another view.
  explicit Fixture(const MbCartPoint& p1 = MbCartPoint(0, 0), const MbCartPoint& p2 = MbCartPoint(1, 0),
                   const MbPlacement3D& view = MbPlacement3D(MbCartPoint3D(1, 2, 30), MbVector3D(1, 1, 3),
                                                             MbVector3D(1, -1, 0), false))
      : solid(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, testkit::BrepForm::Bare)), matrix(view, 0.0) {
    PArray<MbCurveEdge> edges(0, 1, false);
    solid->GetEdgesArray(edges);
    surface = std::make_unique<MbDetachSurface>(&matrix, edges[0]->GetFacePlus());
    MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
    // A hold taken by hand so that the plane outlasts the local outline curve built on it. The
    // Release after the block gives this hold back.
    ++plane->useCount;
    MbLineSegment* segment = new MbLineSegment(p1, p2);
    {
      // The block ends the outline's life before the plane is released. The detach edge lives on
      // and its curve is read later, so it must not depend on this local object.
      MbSurfaceCurve outline(*plane, *segment, true);
      edge = new MbDetachEdge(&matrix, outline, surface.get());
    }
    plane->Release();
    body.edges.Add(edge);
  }
  ~Fixture() { solid->Release(); }
  // A copy would release the same solid a second time, and its edge would still point to the
  // matrix of the fixture it was copied from.
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  // Another outline edge on the same detach surface, owned by the body.
  MbDetachEdge* AddOutline(const MbCartPoint& p1, const MbCartPoint& p2) {
    // Follows the constructor's steps: hold the plane, build the edge from a local outline, then
    // let the plane go. The returned pointer is borrowed, so callers must not delete it.
    MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
    ++plane->useCount;
    MbLineSegment* segment = new MbLineSegment(p1, p2);
    MbDetachEdge* e = nullptr;
    {
      MbSurfaceCurve outline(*plane, *segment, true);
      e = new MbDetachEdge(&matrix, outline, surface.get());
    }
    plane->Release();
    body.edges.Add(e);
    return e;
  }
  // The face's surface and the middle of its parameter domain.
  const MbSurface& FaceSurface() const { return *surface->face->GetSurface(); }

  MbSolid* solid;
  // The detach surface and the outline edges keep working with this object by address, so it has
  // to stay in place for as long as they are used.
  MbDetachMatrix matrix;
  std::unique_ptr<MbDetachSurface> surface;
  MbDetachBody body; // destroyed before the surface and the solid
  MbDetachEdge* edge;
};

// One row entry for a break point. The flag before speaks for the part that ends at t, the flag
// after for the part that begins there; a clear flag turns that part's state into 1.
struct Break {
  double t;
  bool before, after;
};
// One expected part. The bounds are compared for exact equality, so a split must hand on the break
// parameters as given and not recompute them.
struct Part {
  double tmin, tmax;
  int start, finish; // -1 none, 0.. the break points' vertices, 8 the piece's own start, 9 its finish
  int state;
};

} // namespace

// Each row cuts one piece over 0..1 with state 4. A part without a clear flag at its ends keeps 4,
// otherwise it gets 1. A break at an end of the piece makes no extra part; it lends its vertex to
// that end if the piece has none of its own.
TEST(SplitAtBreaks, PartsKeepTheStateOnlyWhereBothBreakPointsAllowIt) {
  const bool T = true, F = false;
  struct Case {
    const char* name;
    std::vector<Break> breaks;
    bool ownEnds;
    std::vector<Part> parts; // ascending by tmin
  };
  // Example: breaks at 0.3 (after clear) and 0.6 (both set) give 0..0.3, 0.3..0.6 and 0.6..1. The
  // middle part begins at the clear flag and gets state 1, the outer two keep 4. A break at the
  // finish is ignored for the last part when an inner break precedes it, but counts when it is the
  // sole break.
  const Case cases[] = {
      {"at the start, after clear", {{0.0, T, F}}, false, {{0.0, 1.0, 0, -1, 1}}},
      {"at the start", {{0.0, T, T}}, false, {{0.0, 1.0, 0, -1, 4}}},
      {"at the start, own ends kept", {{0.0, T, T}}, true, {{0.0, 1.0, 8, 9, 4}}},
      {"t1, tm, t2",
       {{0.0, T, T}, {0.5, T, T}, {1.0, T, T}},
       false,
       {{0.0, 0.5, 0, 1, 4}, {0.5, 1.0, 1, 2, 4}}},
      {"t1, tm, t2, own ends kept",
       {{0.0, T, T}, {0.5, T, T}, {1.0, T, T}},
       true,
       {{0.0, 0.5, 8, 1, 4}, {0.5, 1.0, 1, 9, 4}}},
      {"inner, left after clear",
       {{0.3, T, F}, {0.6, T, T}},
       false,
       {{0.0, 0.3, -1, 0, 4}, {0.3, 0.6, 0, 1, 1}, {0.6, 1.0, 1, -1, 4}}},
      {"inner, right before clear",
       {{0.3, T, T}, {0.6, F, T}},
       true,
       {{0.0, 0.3, 8, 0, 4}, {0.3, 0.6, 0, 1, 1}, {0.6, 1.0, 1, 9, 4}}},
      {"one inner, before clear", {{0.3, F, T}}, false, {{0.0, 0.3, -1, 0, 1}, {0.3, 1.0, 0, -1, 4}}},
      {"inner and finish, finish not consulted",
       {{0.5, T, T}, {1.0, F, F}},
       false,
       {{0.0, 0.5, -1, 0, 4}, {0.5, 1.0, 0, 1, 4}}},
      {"only at the finish, before clear", {{1.0, F, T}}, false, {{0.0, 1.0, -1, 0, 1}}},
      {"only at the finish", {{1.0, T, F}}, false, {{0.0, 1.0, -1, 0, 4}}},
      {"start and inner, inner before clear",
       {{0.0, T, T}, {0.5, F, T}},
       false,
       {{0.0, 0.5, 0, 1, 1}, {0.5, 1.0, 1, -1, 4}}},
  };
  for (const Case& c : cases) {
    Fixture f;
    MbDetachVertex* own[2] = {f.body.AddCrossingVertex(nullptr), f.body.AddCrossingVertex(nullptr)};
    std::vector<MbDetachVertex*> vs;
    MbDetachCurve* p =
        new MbDetachCurve(f.edge, 0.0, 1.0, c.ownEnds ? own[0] : nullptr, c.ownEnds ? own[1] : nullptr);
    // State, direction and box are given known values first, so that the checks below can tell
    // what the parts inherit (state, direction) from what is emptied (box).
    p->state = 4;
    p->forward = false;
    p->box.Add(0, 0);
    f.body.edgeCurves.Add(p);
    for (const Break& b : c.breaks) {
      // The vertices are collected in the order of the row's breaks, so that number k in an
      // expected part means the vertex of break k.
      vs.push_back(f.body.AddCrossingVertex(nullptr));
      p->breaks.Add(new MbBreakPoint(vs.back(), b.t, b.before, b.after));
    }
    // A hot rectangle for the whole range would no longer fit a shortened piece; it is put in so
    // that its removal can be checked.
    p->hotRects.Add(new MbHotRect(nullptr, false, detail::RangeBox(), 1.0));
    // The split works in place: p lives on as one of the parts, which is why it may be read
    // afterwards, and the other parts go into the list passed in.
    ASSERT_TRUE(f.body.SplitAtBreaks(*p, f.body.edgeCurves)) << c.name;
    EXPECT_TRUE(p->box.IsEmpty()) << c.name;
    // The order within the list is not part of what is tested. The parts all lie on one edge, so
    // sorting a copy by tmin is enough to match them with the row.
    std::vector<MbDetachCurve*> got(f.body.edgeCurves.begin(), f.body.edgeCurves.end());
    std::sort(got.begin(), got.end(),
              [](const MbDetachCurve* a, const MbDetachCurve* b) { return a->tmin < b->tmin; });
    ASSERT_EQ(got.size(), c.parts.size()) << c.name;
    // Turns a vertex number into a pointer: -1 gives null, 1 gives the second break's vertex, 9
    // gives own[1], the piece's own finish.
    auto vertex = [&](int k) -> MbDetachVertex* { return k < 0 ? nullptr : k >= 8 ? own[k - 8] : vs[k]; };
    for (size_t i = 0; i < got.size(); ++i) {
      const Part& e = c.parts[i];
      EXPECT_EQ(got[i]->tmin, e.tmin) << c.name << " part " << i;
      EXPECT_EQ(got[i]->tmax, e.tmax) << c.name << " part " << i;
      EXPECT_EQ(got[i]->start, vertex(e.start)) << c.name << " part " << i;
      EXPECT_EQ(got[i]->finish, vertex(e.finish)) << c.name << " part " << i;
      EXPECT_EQ(got[i]->state, e.state) << c.name << " part " << i;
      EXPECT_FALSE(got[i]->forward) << c.name << " part " << i;
      EXPECT_EQ(got[i]->edge, f.edge);
      EXPECT_EQ(got[i]->breaks.Count(), 0u) << c.name << " part " << i;
      EXPECT_EQ(got[i]->hotRects.Count(), 0u) << c.name << " part " << i;
      EXPECT_TRUE(got[i]->box.IsEmpty()) << c.name << " part " << i;
    }
  }
}

// Two refusals that return false. Without break points there is nothing to cut, and in a list that
// does not own its items the new parts would have no owner.
TEST(SplitAtBreaks, NothingWithoutBreakPointsOrIntoAListThatDoesNotOwn) {
  Fixture f;
  MbDetachCurve* p = new MbDetachCurve(f.edge, 0.0, 1.0, nullptr, nullptr);
  f.body.edgeCurves.Add(p);
  EXPECT_FALSE(f.body.SplitAtBreaks(*p, f.body.edgeCurves));
  p->breaks.Add(new MbBreakPoint(f.body.AddCrossingVertex(nullptr), 0.5, true, true));
  PArraySort<MbDetachCurve> borrowed(1, false);
  EXPECT_FALSE(f.body.SplitAtBreaks(*p, borrowed));
  // A refused split must leave no trace: the break point is still waiting, the list is still empty
  // and the piece still reaches 1.0.
  EXPECT_EQ(p->breaks.Count(), 1u);
  EXPECT_EQ(borrowed.Count(), 0u);
  EXPECT_EQ(p->tmax, 1.0);
}

// Covers the search for a break by parameter, the insertion that keeps the breaks ascending, and
// the merge that changes the flags of an existing break. The steps build on each other, so their
// order matters.
TEST(BreakPoints, LocatePutAndCuspBreaksKeepOnePointPerPlace) {
  Fixture f;
  MbDetachCurve* p = new MbDetachCurve(f.edge, 0.0, 1.0, nullptr, nullptr);
  f.body.edgeCurves.Add(p);
  const double r = Math3D::constParamRegion;
  int index = 0;
  // Started with values opposite to the expected ones, so that an output left unset by the call
  // would show up.
  bool found = true, nearStart = false, nearFinish = false;
  LocateBreakPoint(*p, 0.5, index, found, nearStart, nearFinish);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(found);
  PutBreakPoint(*p, index, nullptr, 0.5, true, true, false); // no vertex: nothing
  EXPECT_EQ(p->breaks.Count(), 0u);
  // The index is still -1 from the search in the empty list, and the insertion accepts it as the
  // place for the first break.
  PutBreakPoint(*p, index, f.body.AddCrossingVertex(nullptr), 0.5, true, true, false);
  f.body.AddCuspBreak(*p, 0.5 - 0.5 * r); // within the region below an existing break: nothing
  f.body.AddCuspBreak(*p, 0.5 * r);       // at the start: nothing
  f.body.AddCuspBreak(*p, 1.0 - 0.5 * r); // at the finish: nothing
  EXPECT_EQ(p->breaks.Count(), 1u);
  // One break goes below and one above the existing 0.5, so both directions of sorted insertion
  // are exercised: the list becomes 0.25, 0.5, 0.75.
  f.body.AddCuspBreak(*p, 0.25);
  f.body.AddCuspBreak(*p, 0.75);
  ASSERT_EQ(p->breaks.Count(), 3u);
  EXPECT_EQ(p->breaks[0]->t, 0.25);
  EXPECT_EQ(p->breaks[0]->vertex->kind, 4);
  EXPECT_TRUE(p->breaks[0]->flag0 && p->breaks[0]->flag1);
  EXPECT_EQ(p->breaks[2]->t, 0.75);
  struct Probe {
    double t;
    int index;
    bool found, nearStart, nearFinish;
  };
  // When a break is found, the index is its position; otherwise it is the place where a new one
  // belongs. 0.4 lies between 0.25 and 0.5 and gives 1, 0.9 lies past the last of three and gives
  // 3. The near flags report closeness to the piece's ends, here at a distance of 5 r.
  const Probe probes[] = {{0.5 + 0.5 * r, 1, true, false, false}, {0.4, 1, false, false, false},
                          {5 * r, 0, false, true, false},         {0.9, 3, false, false, false},
                          {1.0 - 5 * r, 3, false, false, true},   {0.25, 0, true, false, false}};
  for (const Probe& q : probes) {
    LocateBreakPoint(*p, q.t, index, found, nearStart, nearFinish);
    EXPECT_EQ(index, q.index) << q.t;
    EXPECT_EQ(found, q.found) << q.t;
    EXPECT_EQ(nearStart, q.nearStart) << q.t;
    EXPECT_EQ(nearFinish, q.nearFinish) << q.t;
  }
  // A merge needs no vertex, since the break already has one. The flags are combined as a logical
  // and: the first call clears flag0, and the second, with both set, cannot raise it again.
  PutBreakPoint(*p, 1, nullptr, 0.5, false, true, true); // merge: only flags fall
  PutBreakPoint(*p, 1, nullptr, 0.5, true, true, true);
  EXPECT_FALSE(p->breaks[1]->flag0);
  EXPECT_TRUE(p->breaks[1]->flag1);
  PutBreakPoint(*p, 7, nullptr, 0.5, false, false, true); // merge at no break point: nothing
  EXPECT_EQ(p->breaks.Count(), 3u);
}

TEST(MergePieces, JoinsAtCrossingsOnlyNeverAtTopologicalOrMissingVertices) {
  struct Case {
    int kind; // -1: no finish vertex
    double gap;
    int state0, state1;
    unsigned pieces;
  };
  const double e = Math3D::constParamEpsilon;
  // Kinds 2, 3 and 5 join, kinds 0, 1 and 4 do not. States must agree, yet 3 and 4 pass as a match
  // while 1 and 4 do not. The gap between the pieces may be half the parameter epsilon but not
  // twice it.
  const Case cases[] = {{2, 0.0, 3, 4, 1},     {3, 0.0, 1, 1, 1}, {2, 0.0, 1, 4, 2}, {0, 0.0, 3, 3, 2},
                        {1, 0.0, 3, 3, 2},     {4, 0.0, 3, 3, 2}, {5, 0.0, 3, 3, 1}, {5, 0.5 * e, 3, 3, 1},
                        {5, 2.0 * e, 3, 3, 2}, {-1, 0.0, 3, 3, 2}};
  for (const Case& c : cases) {
    Fixture f;
    MbDetachVertex* mid = f.body.AddCrossingVertex(nullptr);
    MbDetachVertex* end = f.body.AddCrossingVertex(nullptr);
    if (c.kind >= 0) mid->kind = c.kind;
    MbDetachCurve* b = new MbDetachCurve(f.edge, 0.5 + c.gap, 1.0, c.kind >= 0 ? mid : nullptr, end);
    MbDetachCurve* a = new MbDetachCurve(f.edge, 0.0, 0.5, nullptr, c.kind >= 0 ? mid : nullptr);
    a->state = c.state0;
    b->state = c.state1;
    f.body.edgeCurves.Add(b); // out of order: the merge sorts first
    f.body.edgeCurves.Add(a);
    f.body.MergePieces();
    ASSERT_EQ(f.body.edgeCurves.Count(), c.pieces) << c.kind << " " << c.gap;
    // The lower piece survives a join and takes over the upper one's tmax and finish. After a join
    // b is no longer in the list, so it must not be read from here on.
    EXPECT_EQ(f.body.edgeCurves[0], a);
    if (c.pieces == 1) {
      EXPECT_EQ(a->tmax, 1.0);
      EXPECT_EQ(a->finish, end);
    } else {
      EXPECT_EQ(a->tmax, 0.5);
    }
  }
}

// At an outline vertex (kind 5) two pieces are joined only where the curve is not seen end-on:
// its view derivative must leave the view direction by more than 1/10000 of its length in x or y.
// The segment runs along x; the views look along directions at the angle a to it.
TEST(MergePieces, AtAnOutlineVertexOnlyWhereTheCurveIsNotSeenEndOn) {
  struct Case {
    double angle;
    int kind;
    unsigned pieces;
  };
  // The sine of the angle is the share of the derivative across the view: 0.5e-4 is below the
  // limit of 1e-4 and keeps two pieces, 2e-4 is above it and joins them. Kinds 2 and 3 join even
  // at angle 0, so the limit does not apply to them, and kind 0 stays split.
  const Case cases[] = {{0.0, 5, 2}, {0.5e-4, 5, 2}, {2e-4, 5, 1}, {0.3, 5, 1},
                        {0.0, 2, 1}, {0.0, 3, 1},    {0.0, 0, 2}};
  for (const Case& c : cases) {
    const MbVector3D z(std::cos(c.angle), std::sin(c.angle), 0.0);
    // The third axis serves as the view's x direction because it is perpendicular to z at every
    // angle used here.
    const MbPlacement3D view(MbCartPoint3D(40 * z.x, 40 * z.y, 0), z, MbVector3D(0, 0, 1), false);
    Fixture f(MbCartPoint(0, 0), MbCartPoint(1, 0), view);
    MbDetachVertex* mid = f.body.AddCrossingVertex(nullptr);
    mid->kind = c.kind;
    MbDetachCurve* a = new MbDetachCurve(f.edge, 0.0, 0.5, nullptr, mid);
    MbDetachCurve* b = new MbDetachCurve(f.edge, 0.5, 1.0, mid, nullptr);
    // Equal states, so that a refused join can come from the vertex or the view alone.
    a->state = b->state = 3;
    f.body.edgeCurves.Add(a);
    f.body.edgeCurves.Add(b);
    double t = 0.5;
    MbVector3D v;
    // Checks the setup itself before the merge: in view coordinates the x and y components must
    // make up sin(angle) of the derivative's length.
    ViewCurveDerivative(*a, t, v);
    EXPECT_NEAR(std::hypot(v.x, v.y), std::sin(c.angle) * v.Length(), 1e-9) << "the truth of the view";
    f.body.MergePieces();
    EXPECT_EQ(f.body.edgeCurves.Count(), c.pieces) << c.angle << " " << c.kind;
  }
}

TEST(SplitOutlines, PartsOutsideTheirFaceAreDroppedAndPartsOnItsBorderKept) {
  // An outline whose 2D curve runs from one domain width before the face's lowest u to its highest
  // u: u(t) = umin - w + 2 w t. Cut at 0.25 and 0.75: the first part's middle lies outside, the
  // second's on the border (u = umin), the third's inside.
  MbSolid* probe = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, testkit::BrepForm::Bare);
  PArray<MbCurveEdge> edges(0, 1, false);
  probe->GetEdgesArray(edges);
  const MbSurface& s = *edges[0]->GetFacePlus()->GetSurface();
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmid = 0.5 * (s.GetVMin() + s.GetVMax());
  const double w = umax - umin;
  // s refers into the probe, so the domain numbers are copied before this release and s must not
  // be read below it. The fixture builds an equal box, and the assertion on umin confirms that its
  // face has the same domain.
  probe->Release();
  Fixture f(MbCartPoint(umin - w, vmid), MbCartPoint(umax, vmid));
  ASSERT_EQ(f.FaceSurface().GetUMin(), umin);
  // The list has to own its pieces, both for p, which has no other owner, and for the parts that
  // the split adds.
  f.body.outlineCurves.SetOwns(true);
  MbDetachCurve* p = new MbDetachCurve(f.edge, 0.0, 1.0, nullptr, nullptr);
  f.body.outlineCurves.Add(p);
  for (double t : {0.25, 0.75})
    p->breaks.Add(new MbBreakPoint(f.body.AddCrossingVertex(nullptr), t, true, true));
  f.body.SplitOutlines();
  std::vector<std::pair<double, double>> kept;
  for (const MbDetachCurve* c : f.body.outlineCurves) {
    EXPECT_EQ(c->state, 4);
    kept.emplace_back(c->tmin, c->tmax);
  }
  std::sort(kept.begin(), kept.end());
  // The middles lie at t = 0.125, 0.5 and 0.875, that is at u = umin - 0.75 w, umin and umin +
  // 0.75 w. The first is outside and its part goes; the middle on the border counts as inside.
  const std::vector<std::pair<double, double>> expected = {{0.25, 0.75}, {0.75, 1.0}};
  EXPECT_EQ(kept, expected);
  EXPECT_TRUE(f.body.edgeCurves.Count() == 0u);
}

TEST(MakeOutlineEnds, MissingEndsGetVerticesOfKindFiveAtTheCurvePoints) {
  Fixture f;
  f.body.outlineCurves.SetOwns(true);
  MbDetachVertex* own = f.body.AddCrossingVertex(nullptr);
  // a finishes where b starts, at 0.6, and has a start of its own. This shows that a given end is
  // left alone and that equal places do not share a vertex.
  MbDetachCurve* a = new MbDetachCurve(f.edge, 0.2, 0.6, own, nullptr);
  MbDetachCurve* b = new MbDetachCurve(f.edge, 0.6, 0.9, nullptr, nullptr);
  f.body.outlineCurves.Add(a);
  f.body.outlineCurves.Add(b);
  f.body.MakeOutlineEnds();
  EXPECT_EQ(a->start, own);
  struct End {
    MbDetachVertex* v;
    double t;
  };
  for (const End& e : {End{a->finish, 0.6}, End{b->start, 0.6}, End{b->finish, 0.9}}) {
    ASSERT_NE(e.v, nullptr);
    EXPECT_EQ(e.v->kind, 5);
    ASSERT_NE(e.v->vertex, nullptr);
    MbCartPoint3D q;
    double t = e.t;
    f.edge->curve->PointOn(t, q);
    EXPECT_NEAR((e.v->vertex->GetCartPoint() - q).Length(), 0.0, Math3D::lengthEpsilon);
  }
  EXPECT_NE(a->finish, b->start); // one vertex per end
  // The one made by the test plus three for the missing ends.
  EXPECT_EQ(f.body.vertices.Count(), 4u);
}

TEST(CrossOutlinePair, CrossingsInsideTheFaceBreakBothOutlinesOnce) {
  Fixture f;
  const MbSurface& s = f.FaceSurface();
  const double u0 = s.GetUMin(), u1 = s.GetUMax(), v0 = s.GetVMin(), v1 = s.GetVMax();
  const double um = 0.5 * (u0 + u1), vm = 0.5 * (v0 + v1), w = u1 - u0, h = v1 - v0;
  struct Case {
    MbCartPoint a1, a2, b1, b2;
    unsigned breaksA, breaksB;
  };
  // The points are in the face's parameters. In the first case the outlines meet at (um, vm),
  // halfway along each. In the second they also meet halfway, but at u1 + 2 w, beyond the domain.
  // An outline is not broken at its own end, so a crossing at a's start leaves a break on b alone.
  const Case cases[] = {
      {{u0, vm}, {u1, vm}, {um, v0}, {um, v1}, 1, 1},                             // across the middle
      {{u1 + w, vm}, {u1 + 3 * w, vm}, {u1 + 2 * w, v0}, {u1 + 2 * w, v1}, 0, 0}, // outside the face
      {{um, vm}, {u1, vm}, {um, v0}, {um, v1}, 0, 1},                             // at a's start: only b
      {{um, vm}, {u1, vm}, {um, vm}, {um, v1}, 0, 0},                             // at both starts: nothing
      {{u0, v0}, {u0 + 0.1 * w, v0 + 0.1 * h}, {um, v0}, {um, v1}, 0, 0},         // apart
  };
  for (const Case& c : cases) {
    // The outer fixture supplies just the domain numbers; each case works in a fresh body, so
    // breaks and vertices do not carry over.
    Fixture g;
    MbDetachEdge* ea = g.AddOutline(c.a1, c.a2);
    MbDetachEdge* eb = g.AddOutline(c.b1, c.b2);
    MbDetachCurve a(ea, 0.0, 1.0, nullptr, nullptr), b(eb, 0.0, 1.0, nullptr, nullptr);
    const unsigned vertices = g.body.vertices.Count();
    g.body.CrossOutlinePair(a, b);
    // With the outlines swapped, the crossing is already known at its place on both, so this call
    // must add neither a break nor a vertex.
    g.body.CrossOutlinePair(b, a); // recorded once
    ASSERT_EQ(a.breaks.Count(), c.breaksA) << c.a1.x << " " << c.a1.y;
    ASSERT_EQ(b.breaks.Count(), c.breaksB) << c.a1.x << " " << c.a1.y;
    // A crossing costs one vertex, whether one outline or both are broken there; with no break at
    // all, no vertex may be left behind in the body.
    EXPECT_EQ(g.body.vertices.Count() - vertices, (c.breaksA + c.breaksB) > 0 ? 1u : 0u);
    if (c.breaksA == 1 && c.breaksB == 1) {
      EXPECT_NEAR(a.breaks[0]->t, 0.5, 1e-9);
      EXPECT_NEAR(b.breaks[0]->t, 0.5, 1e-9);
      // Both breaks share the vertex itself, not two vertices at the same point, so the parts of
      // the two outlines stay connected there.
      EXPECT_EQ(a.breaks[0]->vertex, b.breaks[0]->vertex);
      EXPECT_EQ(a.breaks[0]->vertex->kind, 5);
      EXPECT_TRUE(a.breaks[0]->flag0 && a.breaks[0]->flag1);
    }
  }
}

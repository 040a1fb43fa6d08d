// The vestige forms where pieces are hidden by faces, on solids as a modeller leaves them: bounded
// faces, every edge on an intersection curve with its images on both faces.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/visibility_oracle.h"
#include "vw3topo/hidden/vestige.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/solid.h"
#include "vw3topo/topology/vertex.h"

namespace {

MbPlacement3D ViewFrom(const MbVector3D& z) {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
}

struct Lumped {
  MbSolid* solid;
  SArray<MbLump> lumps{1, 1};
  explicit Lumped(MbSolid* s) : solid(s) { lumps.Add(MbLump(nullptr, solid, MbMatrix3D(), 1.7, MbCube())); }
  ~Lumped() { solid->Release(); }
};

// The projected lengths of an edge's seen and hidden parts by the ray oracle: n samples, each
// change of the answer located by bisection.
struct Split {
  double visible = 0, hidden = 0;
};
Split OracleSplit(const MbSolid& solid, const MbCurve3D& c, const MbPlacement3D& place, int n = 96) {
  const testkit::OracleView view(place, 0.0);
  const double tol = 1e-6 * 100;
  auto at = [&](double t) {
    MbCartPoint3D p;
    c.PointOn(t, p);
    return p;
  };
  auto hidden = [&](double t) { return testkit::OracleIsHidden(solid, at(t), view, tol); };
  // The length in the view plane: the component across the view direction.
  auto len = [&](double a, double b) {
    double s = 0;
    const int m = 8;
    for (int i = 0; i < m; ++i) {
      MbVector3D d(at(a + (b - a) * i / m), at(a + (b - a) * (i + 1) / m));
      d = d - place.GetAxisZ() * (d * place.GetAxisZ());
      s += d.Length();
    }
    return s;
  };
  Split r;
  const double t0 = c.GetTMin(), t1 = c.GetTMax();
  double a = t0;
  bool ha = hidden(t0);
  for (int i = 1; i <= n; ++i) {
    const double b = t0 + (t1 - t0) * i / n;
    const bool hb = hidden(b);
    double split = b;
    if (hb != ha) {
      double lo = a, hi = b;
      for (int k = 0; k < 40; ++k) {
        const double m = 0.5 * (lo + hi);
        (hidden(m) == ha ? lo : hi) = m;
      }
      split = 0.5 * (lo + hi);
    }
    (ha ? r.hidden : r.visible) += len(a, split);
    (hb ? r.hidden : r.visible) += len(split, b);
    a = b;
    ha = hb;
  }
  return r;
}

double Length(const PArray<MbCurve2D>& list) {
  double s = 0;
  for (const MbCurve2D* c : list) s += c->GetMetricLength();
  return s;
}

// The edge vestiges of the holed box in a parallel view against the oracle, edge by edge: the
// seen and the hidden length of every edge, the edges partly seen, and the totals. Returns the
// count of edges partly seen.
unsigned ExpectVestigesAgreeWithTheOracle(const MbVector3D& dir) {
  MbVector3D z = dir;
  z.Normalize();
  const MbPlacement3D place = ViewFrom(z);
  Lumped holed(testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded)));
  PArray<MbVestige> vestiges(0, 16, true);
  DetachVisialLines(place, 0, holed.lumps, vestiges);
  std::map<const MbCurveEdge*, const MbVestige*> byEdge;
  for (const MbVestige* v : vestiges)
    if (v->begin != nullptr) byEdge[static_cast<const MbCurveEdge*>(v->item)] = v;
  PArray<MbCurveEdge> edges(0, 10, false);
  holed.solid->GetEdgesArray(edges);
  unsigned partly = 0, drawn = 0;
  Split truth, engine;
  for (const MbCurveEdge* e : edges) {
    const MbCurve3D* c = e->GetSpaceCurve();
    if (c == nullptr || (e->IsSeam() && e->IsSmooth())) continue;
    ++drawn;
    const Split o = OracleSplit(*holed.solid, *c, place);
    const double all = o.visible + o.hidden;
    truth.visible += o.visible;
    truth.hidden += o.hidden;
    const auto found = byEdge.find(e);
    if (found == byEdge.end()) {
      ADD_FAILURE() << "no vestige for an edge of projected length " << all;
      continue;
    }
    const MbVestige& v = *found->second;
    const double vis = Length(v.visiblePieces), hid = Length(v.hiddenPieces);
    engine.visible += vis;
    engine.hidden += hid;
    EXPECT_NEAR(vis, o.visible, 1e-3 * all + 1e-6);
    EXPECT_NEAR(hid, o.hidden, 1e-3 * all + 1e-6);
    const bool mixed = o.visible > 1e-3 * all && o.hidden > 1e-3 * all;
    EXPECT_EQ(v.visiblePieces.Count() != 0 && v.hiddenPieces.Count() != 0, mixed);
    if (!mixed) continue;
    ++partly;
    // The pieces make one closed curve, the circle's whole projection.
    EXPECT_NE(v.fullProjection, nullptr);
    if (v.fullProjection == nullptr) continue;
    EXPECT_EQ(v.GetFullProjection(), v.fullProjection);
    EXPECT_TRUE(v.fullProjection->IsClosed());
    EXPECT_NEAR(v.fullProjection->GetMetricLength(), all, 1e-3 * all);
  }
  EXPECT_EQ(drawn, byEdge.size());
  const double all = truth.visible + truth.hidden;
  EXPECT_NEAR(engine.visible, truth.visible, 1e-4 * all);
  EXPECT_NEAR(engine.hidden, truth.hidden, 1e-4 * all);
  return partly;
}

} // namespace

TEST(VestigeOcclusion, ABoxHidesOneCornerAndItsThreeEdges) {
  Lumped box(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bounded)));
  MbVEFVestiges vef;
  DetachVisialLines(ViewFrom(MbVector3D(1, 0.8, 0.6)), 0, box.lumps, vef);
  ASSERT_EQ(vef.vertices.Count(), 8u);
  unsigned hidden = 0;
  for (const MbVestigeVertex1* v : vef.vertices)
    if (!v->visible) {
      ++hidden;
      const MbCartPoint3D& p = static_cast<const MbVertex*>(v->item)->GetCartPoint();
      EXPECT_EQ(p.x + p.y + p.z, 0.0); // the corner at the origin, away from the eye
    }
  EXPECT_EQ(hidden, 1u);
  unsigned hiddenEdges = 0;
  for (const MbVestigeEdge* e : vef.edges)
    if (e->curve.hiddenPieces != nullptr && e->curve.hiddenPieces->Count() != 0) ++hiddenEdges;
  EXPECT_EQ(hiddenEdges, 3u);
}

// Nearly along the holes every bottom circle is partly seen through the opening above it: its
// vestige holds seen and hidden pieces and a full projection, the whole circle, and the lengths
// are the oracle's. From (1, 1, 1) no hole can be looked into (over the box's depth the view line
// runs 57 across holes 4 wide): every circle is wholly seen (top) or wholly hidden (bottom), as
// the oracle finds too, and no vestige is mixed.
TEST(VestigeOcclusion, AHoleCircleSeenInPartHasAFullProjection) {
  EXPECT_EQ(ExpectVestigesAgreeWithTheOracle(MbVector3D(0.031, -0.047, 1)), 60u);
  EXPECT_EQ(ExpectVestigesAgreeWithTheOracle(MbVector3D(1, 1, 1)), 0u);
}

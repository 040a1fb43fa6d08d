// Cutting and truncating edges of the box and the cylinder with intersection edges: the shell
// stays valid after every cut, the pieces meet at the cut point, the names carry the cut mark and
// the cylinder seam's two uses in one loop are placed right.
#include <gtest/gtest.h>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/validate_shell.h"
#include "vw3curve/base/math3d.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/name.h"
#include "vw3topo/topology/solid.h"

namespace {

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

void Edges(const SolidPtr& s, PArray<MbCurveEdge>& out) { s.p->GetShell()->GetEdgesArray(out); }

double Distance(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

TEST(EdgeCut, EveryPositionKeepsTheShellValid) {
  struct Case {
    bool cylinder;
    bool open;
    double w;
    bool endPart;
  };
  const Case cases[] = {{false, false, 0.5, true},
                        {false, false, 0.25, false},
                        {false, false, 0.9, true},
                        {true, false, 0.5, true},
                        {true, false, 0.3, false}};
  for (const Case& k : cases) {
    SolidPtr s(testkit::WithIntersectionEdges(
        k.open       ? testkit::MakeSquareSheet(MbCartPoint3D(0, 0, 0), 3, testkit::BrepForm::Bare)
        : k.cylinder ? testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 3, testkit::BrepForm::Bare)
                     : testkit::MakeBox(MbCartPoint3D(0, 0, 0), 3, 4, 5, testkit::BrepForm::Bare)));
    PArray<MbCurveEdge> edges(0, 8, false);
    Edges(s, edges);
    const testkit::ShellExpectation expect{k.open, -1};
    const testkit::ShellReport before = testkit::ValidateShell(*s.p->GetShell(), expect);
    ASSERT_TRUE(before.Passed()) << before.Text();
    unsigned cuts = 0;
    for (unsigned i = 0; i < edges.Count(); ++i) {
      MbCurveEdge& e = *edges[i];
      MbCartPoint3D b0, e0;
      e.GetBegPoint(b0);
      e.GetEndPoint(e0);
      const double t = e.GetParam(k.w);
      MbCartPoint3D x;
      e.GetCurve()->PointOn(*const_cast<double*>(&t), x);
      MbCurveEdge* n = e.CuttingEdge(t, k.endPart);
      ASSERT_NE(n, nullptr) << i << " case " << k.cylinder << k.open << " " << k.w;
      ++cuts;
      // The pieces meet at the cut; the ends stay where they were.
      MbCartPoint3D nb, ne, ob, oe;
      n->GetBegPoint(nb);
      n->GetEndPoint(ne);
      e.GetBegPoint(ob);
      e.GetEndPoint(oe);
      if (k.endPart) {
        EXPECT_LT(Distance(nb, x), Math3D::metricAccuracy);
        EXPECT_LT(Distance(ne, e0), Math3D::metricAccuracy);
        EXPECT_LT(Distance(ob, b0), Math3D::metricAccuracy);
        EXPECT_EQ(e.GetEndVertex(), n->GetBegVertex());
        EXPECT_EQ(n->GetBegVertex()->GetUseCount(), 2);
      } else {
        EXPECT_LT(Distance(ne, x), Math3D::metricAccuracy);
        EXPECT_LT(Distance(nb, b0), Math3D::metricAccuracy);
        EXPECT_LT(Distance(oe, e0), Math3D::metricAccuracy);
        EXPECT_EQ(e.GetBegVertex(), n->GetEndVertex());
        EXPECT_EQ(n->GetEndVertex()->GetUseCount(), 2);
      }
      EXPECT_EQ(n->GetFacePlus(), e.GetFacePlus());
      EXPECT_EQ(n->GetFaceMinus(), e.GetFaceMinus());
      EXPECT_EQ(n->GetName().Ids().GetTag() & 1, 1);
      EXPECT_EQ(e.GetName().Ids().GetTag() & 1, 1);
      EXPECT_TRUE(n->GetName().Ids() == e.GetName().Ids());
      const testkit::ShellReport r = testkit::ValidateShell(*s.p->GetShell(), expect);
      ASSERT_TRUE(r.Passed()) << i << "\n" << r.Text();
      EXPECT_EQ(r.edges, before.edges + cuts);
      EXPECT_EQ(r.vertices, before.vertices + cuts);
    }
    // A round trip keeps the cut shell and its names.
    uint32_t failure = 0;
    MbSolid* back = testkit::ReadSolid(testkit::SolidBytes(*s.p), failure);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(failure, 0u);
    EXPECT_TRUE(testkit::CompareWalks(*s.p->GetShell(), *back->GetShell()).empty());
    back->Release();
  }
}

TEST(EdgeCut, RefusedCutsAndTruncations) {
  SolidPtr s(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 3, 4, 5, testkit::BrepForm::Bare)));
  PArray<MbCurveEdge> edges(0, 8, false);
  Edges(s, edges);
  MbCurveEdge& e = *edges[0];
  // At an end of the curve nothing is cut.
  EXPECT_EQ(e.CuttingEdge(e.GetTBegVertex(), true), nullptr);
  const testkit::ShellReport r = testkit::ValidateShell(*s.p->GetShell());
  EXPECT_TRUE(r.Passed()) << r.Text();
  EXPECT_EQ(r.edges, 12u);
  // Truncating at the current begin changes nothing.
  MbVertex* b = e.GetBegVertex();
  double t = e.GetTBegVertex();
  e.TruncateEdge(t, true);
  EXPECT_EQ(e.GetBegVertex(), b);
  // Truncating inside moves the begin onto a new vertex at the cut.
  const double mid = e.GetParam(0.5);
  t = mid;
  MbCartPoint3D x;
  double tx = mid;
  e.GetCurve()->PointOn(tx, x);
  e.TruncateEdge(t, true);
  EXPECT_NE(e.GetBegVertex(), b);
  MbCartPoint3D nb;
  e.GetBegPoint(nb);
  EXPECT_LT(Distance(nb, x), Math3D::metricAccuracy);
  EXPECT_NEAR(t, e.GetTBegVertex(), Math3D::paramEpsilon);
}

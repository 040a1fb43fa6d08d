// The exact pair dispatch: the kind map, the cells of the pair table, which handler the dispatcher
// runs with which arguments and where its curves land (a recording handler in every cell), the
// status, and the contact curves of a chamfer taken when no handler answers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intersect/cylinder_handlers.h"
#include "vw3surf/intersect/pair_table.h"
#include "vw3surf/intersect/plane_handlers.h"
#include "vw3surf/intersect/plane_swept_handlers.h"
#include "vw3surf/intersect/revolution_handlers.h"
#include "vw3surf/swept/chamfer_surface.h"
#include "vw3surf/tests/intersect/pair_test_support.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

using pairtest::At;
using pairtest::CurveAt;
using pairtest::Held;

// A surface that reports the type code it is given (a paraboloid underneath), u, v in [0, 3].
class KindSurface : public TestParaboloid {
public:
  explicit KindSurface(int code) : TestParaboloid(1, 1, 0, 0, 3, 0, 3), code_(code) {}
  int IsA() const override { return code_; }

private:
  int code_;
};

const int kKinds[] = {gt_Plane,           gt_ConeSurface,      gt_CylinderSurface,   gt_SphereSurface,
                      gt_TorusSurface,    gt_ExtrusionSurface, gt_RevolutionSurface, gt_EvolutionSurface,
                      gt_ExactionSurface, gt_RuledSurface,     gt_SectorSurface,     gt_LoftedSurface,
                      gt_ChamferSurface,  gt_FilletSurface};
const int kUnindexed[] = {gt_ExpansionSurface,
                          gt_SplineSurface,
                          gt_OffsetSurface,
                          gt_NurbsBlend,
                          gt_CurveBoundedSurface,
                          gt_BlendedEdge,
                          gt_BlendBound,
                          0,
                          -1,
                          12,
                          1000};

// What the recording handler saw, and what it does.
struct Record {
  int calls = 0;
  const MbSurface* s1 = nullptr;
  const MbSurface* s2 = nullptr;
  bool sense1 = false, sense2 = false;
  PArray<MbCurve2D>* c1 = nullptr;
  PArray<MbCurve2D>* c2 = nullptr;
  int orientation = 0;
  bool answer = true;
  bool append = false;    // a segment at x = 1 to curves1 and at x = 2 to curves2
  bool polyline2 = false; // curves2's segment a polyline instead
};
Record record;

bool Recorder(const MbSurface& s1, bool sense1, PArray<MbCurve2D>& c1, const MbSurface& s2, bool sense2,
              PArray<MbCurve2D>& c2, int orientation) {
  ++record.calls;
  record.s1 = &s1;
  record.s2 = &s2;
  record.sense1 = sense1;
  record.sense2 = sense2;
  record.c1 = &c1;
  record.c2 = &c2;
  record.orientation = orientation;
  if (record.append) {
    c1.Add(new MbLineSegment(MbCartPoint(1, 0.5), MbCartPoint(1, 2.5)));
    if (record.polyline2) {
      SArray<MbCartPoint> points;
      points.Add(MbCartPoint(2, 0.5));
      points.Add(MbCartPoint(2, 2.5));
      c2.Add(new MbPolyline(points, false));
    } else {
      c2.Add(new MbLineSegment(MbCartPoint(2, 0.5), MbCartPoint(2, 2.5)));
    }
  }
  return record.answer;
}

// The recorder in every cell of the upper triangle while alive.
struct RecorderEverywhere {
  RecorderEverywhere() {
    for (int i = 0; i < elementaryPairKinds; ++i)
      for (int j = i; j < elementaryPairKinds; ++j) detail::OverrideElementaryPair(i, j, Recorder);
    record = Record();
  }
  ~RecorderEverywhere() {
    for (int i = 0; i < elementaryPairKinds; ++i)
      for (int j = i; j < elementaryPairKinds; ++j) detail::OverrideElementaryPair(i, j, nullptr);
  }
};

struct Lists {
  PArray<MbCurve2D> c1, c2;
};

TEST(ElementaryPairIndex, MapsFourteenKindsAndRefusesTheRest) {
  for (int i = 0; i < elementaryPairKinds; ++i) {
    int index = -7;
    EXPECT_TRUE(ElementaryPairIndex(kKinds[i], index)) << kKinds[i];
    EXPECT_EQ(index, i);
  }
  for (int code : kUnindexed) {
    int index = -7;
    EXPECT_FALSE(ElementaryPairIndex(code, index)) << code;
    EXPECT_EQ(index, 15);
  }
}

TEST(ElementaryPairTable, HoldsTheClosedFormHandlersOfTheirCells) {
  struct Cell {
    int row, column;
    ElementaryPairHandler handler;
  } filled[] = {
      {0, 0, PlanePlaneIntersection},       {0, 1, PlaneConeIntersection},
      {0, 2, PlaneCylinderIntersection},    {0, 3, PlaneSphereIntersection},
      {0, 4, PlaneTorusIntersection},       {1, 1, ConeConeIntersection},
      {1, 2, ConeCylinderIntersection},     {1, 3, ConeSphereIntersection},
      {1, 4, ConeTorusIntersection},        {3, 3, SphereSphereIntersection},
      {3, 4, SphereTorusIntersection},      {4, 4, TorusTorusIntersection},
      {2, 2, CylinderCylinderIntersection}, {2, 3, CylinderSphereIntersection},
      {2, 4, CylinderTorusIntersection},    {0, 5, PlaneExtrusionIntersection},
      {0, 6, PlaneRevolutionIntersection},  {0, 7, PlaneEvolutionIntersection},
      {0, 8, PlaneExactionIntersection},    {0, 9, PlaneRuledIntersection},
      {0, 11, PlaneLoftedIntersection},     {0, 12, PlaneChamferIntersection},
      {0, 13, PlaneFilletIntersection},
  };
  int count = 0;
  for (int i = 0; i < elementaryPairKinds; ++i)
    for (int j = 0; j < elementaryPairKinds; ++j) {
      ElementaryPairHandler expected = nullptr;
      for (const Cell& c : filled)
        if (c.row == i && c.column == j) expected = c.handler;
      if (ElementaryPairTable(i, j) != nullptr) ++count;
      EXPECT_EQ(ElementaryPairTable(i, j), expected) << i << " " << j;
    }
  EXPECT_EQ(count, 23); // the plane row but its sector cell
  EXPECT_EQ(ElementaryPairTable(-1, 0), nullptr);
  EXPECT_EQ(ElementaryPairTable(0, 14), nullptr);
  EXPECT_EQ(ElementaryPairTable(2, 1), nullptr); // the lower triangle is never read
}

TEST(ElementarySurfacesIntersection, EveryPairOfKindsRunsItsCellInTableOrder) {
  RecorderEverywhere hook;
  std::vector<std::unique_ptr<Held>> surfaces;
  std::vector<int> codes(std::begin(kKinds), std::end(kKinds));
  codes.insert(codes.end(), {gt_SplineSurface, gt_OffsetSurface, gt_CurveBoundedSurface});
  for (int code : codes) surfaces.emplace_back(new Held(new KindSurface(code)));
  for (size_t a = 0; a < codes.size(); ++a)
    for (size_t b = 0; b < codes.size(); ++b) {
      record = Record();
      record.append = true;
      Lists l;
      int status = 7;
      const bool result =
          ElementarySurfacesIntersection(**surfaces[a], **surfaces[b], true, false, -3, l.c1, l.c2, status);
      int ia = 15, ib = 15;
      const bool indexed = ElementaryPairIndex(codes[a], ia) && ElementaryPairIndex(codes[b], ib);
      if (!indexed) {
        EXPECT_FALSE(result) << codes[a] << " " << codes[b];
        EXPECT_EQ(status, -1);
        EXPECT_EQ(record.calls, 0);
        EXPECT_EQ(l.c1.Count() + l.c2.Count(), 0u);
        continue;
      }
      ASSERT_TRUE(result) << codes[a] << " " << codes[b];
      EXPECT_EQ(status, 0);
      ASSERT_EQ(record.calls, 1);
      const bool swapped = ia > ib;
      EXPECT_EQ(record.s1, swapped ? &**surfaces[b] : &**surfaces[a]);
      EXPECT_EQ(record.c1, swapped ? &l.c2 : &l.c1);
      EXPECT_EQ(record.sense1, !swapped);
      EXPECT_EQ(record.sense2, swapped);
      EXPECT_EQ(record.orientation, -3);
      // The handler's first list is the lower index's surface's.
      ASSERT_EQ(l.c1.Count(), 1u);
      ASSERT_EQ(l.c2.Count(), 1u);
      EXPECT_DOUBLE_EQ(CurveAt(*l.c1[0], 0.5).x, swapped ? 2.0 : 1.0);
      EXPECT_DOUBLE_EQ(CurveAt(*l.c2[0], 0.5).x, swapped ? 1.0 : 2.0);
    }
}

TEST(ElementarySurfacesIntersection, CurveBoundedSurfaceIsLookedUpByItsBasisAndHandedOnItself) {
  RecorderEverywhere hook;
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held bounded(new MbCurveBoundedSurface(*cyl, 0.0, 3.0, 0.0, 1.0));
  Held sphere(new MbSphereSurface(MbPlacement3D(), 2.0));
  for (bool sphereFirst : {false, true}) {
    record = Record();
    Lists l;
    int status = 7;
    ASSERT_TRUE(sphereFirst
                    ? ElementarySurfacesIntersection(*sphere, *bounded, true, true, 1, l.c1, l.c2, status)
                    : ElementarySurfacesIntersection(*bounded, *sphere, true, true, 1, l.c1, l.c2, status));
    EXPECT_EQ(record.s1, &*bounded); // cylinder 2 before sphere 3
    EXPECT_EQ(record.c1, sphereFirst ? &l.c2 : &l.c1);
    EXPECT_EQ(status, 0); // true with empty lists
  }
}

TEST(ElementarySurfacesIntersection, StatusFollowsThePolylineOfEitherList) {
  RecorderEverywhere hook;
  Held a(new KindSurface(gt_ExtrusionSurface)), b(new KindSurface(gt_RuledSurface));
  struct Case {
    bool answer, append, polyline2;
    bool result;
    int status;
  } cases[] = {{true, false, false, true, 0},
               {true, true, false, true, 0},
               {true, true, true, true, 1},
               {false, true, false, false, -1}};
  for (const Case& c : cases) {
    record = Record();
    record.answer = c.answer;
    record.append = c.append;
    record.polyline2 = c.polyline2;
    Lists l;
    int status = 7;
    EXPECT_EQ(ElementarySurfacesIntersection(*a, *b, true, true, 1, l.c1, l.c2, status), c.result);
    EXPECT_EQ(status, c.status);
    // A declining handler's appends stay for the caller.
    EXPECT_EQ(l.c1.Count(), c.append ? 1u : 0u);
  }
}

TEST(ElementarySurfacesIntersection, UnlistedPairsAnswerNothing) {
  // The sector row has no handler yet: false, -1, nothing appended.
  Held sector(new KindSurface(gt_SectorSurface)), plane(new MbPlane(MbPlacement3D()));
  const std::pair<const MbSurface*, const MbSurface*> pairs[] = {{&*sector, &*plane}, {&*plane, &*sector}};
  for (const auto& p : pairs) {
    Lists l;
    int status = 7;
    EXPECT_FALSE(ElementarySurfacesIntersection(*p.first, *p.second, true, true, 1, l.c1, l.c2, status));
    EXPECT_EQ(status, -1);
    EXPECT_EQ(l.c1.Count() + l.c2.Count(), 0u);
  }
}

TEST(ElementarySurfacesIntersection, ConeAndCylinderAreSwappedIntoTheirCell) {
  // Coaxial: the cone of radius 1 at v = 0 widening by 45 degrees meets the cylinder of radius 2 on
  // the circle z = 1; the cone's segment goes to the cone's list whichever comes first.
  Held cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 3.0));
  Held cone(new MbConeSurface(MbPlacement3D(), 1.0, M_PI / 4, 3.0));
  for (bool coneFirst : {false, true}) {
    Lists l;
    int status = 7;
    const MbSurface& s1 = coneFirst ? *cone : *cyl;
    const MbSurface& s2 = coneFirst ? *cyl : *cone;
    ASSERT_TRUE(ElementarySurfacesIntersection(s1, s2, true, true, 1, l.c1, l.c2, status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(l.c1.Count(), 1u);
    pairtest::ExpectSameSpaceCurves(s1, l.c1, s2, l.c2, Math3D::metricRegion);
  }
}

TEST(SmoothBoundIntersection, ChamferMeetsThePlaneOfItsContactCurve) {
  // The corner chamfer's first contact curve lies on the top plane z = 0: a plane of its own,
  // coplanar with it, gets that curve; the chamfer its border v = vmin. The plane and chamfer
  // handler leaves a contact curve's own plane alone, so the dispatcher falls back on the contact
  // curves.
  Held chamfer(blend::CornerChamfer());
  Held floor(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  for (bool chamferFirst : {true, false}) {
    Lists l;
    int status = 7;
    const MbSurface& s1 = chamferFirst ? *chamfer : *floor;
    const MbSurface& s2 = chamferFirst ? *floor : *chamfer;
    ASSERT_TRUE(ElementarySurfacesIntersection(s1, s2, true, true, 1, l.c1, l.c2, status));
    EXPECT_EQ(status, 0);
    PArray<MbCurve2D>& onChamfer = chamferFirst ? l.c1 : l.c2;
    PArray<MbCurve2D>& onFloor = chamferFirst ? l.c2 : l.c1;
    ASSERT_EQ(onChamfer.Count(), 1u);
    ASSERT_EQ(onFloor.Count(), 1u);
    for (double f : {0.0, 0.3, 1.0}) {
      const MbCartPoint3D p = At(*chamfer, CurveAt(*onChamfer[0], f));
      EXPECT_NEAR(CurveAt(*onChamfer[0], f).y, chamfer->GetVMin(), 1e-12);
      EXPECT_LE((p - At(*floor, CurveAt(*onFloor[0], f))).Length(), Math3D::metricRegion);
    }
  }
  // A plane that carries neither contact curve: nothing.
  Held high(new MbPlane(MbCartPoint3D(0, 0, 5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Lists l;
  int status = 7;
  EXPECT_FALSE(
      SmoothBoundIntersection(static_cast<const MbSmoothSurface&>(*chamfer), *high, l.c1, l.c2, status));
  EXPECT_EQ(status, 7);
  EXPECT_EQ(l.c1.Count() + l.c2.Count(), 0u);
}

} // namespace

// The surface interface: its slots in their order, the type codes, the cached box, the tolerance
// functions, the parameter matrix, the trivial defaults, the comparisons and the slots that answer
// "nothing found" until their algorithms arrive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "testkit/expect_surface.h"
#include "testkit/test_curve3d.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/surface/mesh_surface.h"
#include "vw3surf/surface/surface.h"

namespace {

using testkit::ExpectPoint;
using testkit::ExpectVector;

// ---- the slots ----------------------------------------------------------------------------------

// The vtable slot of a virtual member, read from its member pointer as the Itanium C++ ABI of this
// compiler lays it out: 1 + the byte offset of the slot.
template <class F>
std::ptrdiff_t VirtualSlot(F f) {
  // Under this ABI a pointer to a member function holds two words: the function part, then the
  // adjustment of this. Copying it into words below is valid only while that size holds, so
  // another ABI stops the build here.
  static_assert(sizeof(F) == 2 * sizeof(std::uintptr_t), "an Itanium member pointer");
  std::uintptr_t words[2];
  std::memcpy(words, &f, sizeof words);
  // The low bit marks a virtual member: slot offsets are multiples of the pointer size, so 1 +
  // offset leaves remainder 1. EXPECT is used because an ASSERT returns without a value and cannot
  // stand in a function that returns one.
  EXPECT_EQ(words[0] % sizeof(void*), 1u) << "not a virtual member";
  // With 8-byte pointers a first word of 17 gives (17 - 1) / 8 = slot 2, the one expected for
  // dummy.
  return static_cast<std::ptrdiff_t>((words[0] - 1) / sizeof(void*));
}

// One row of the order check: the name serves only the failure message, while the row's place in
// the list decides which slot is expected.
struct Slot {
  const char* name;
  std::ptrdiff_t slot;
};

using Correcting = void (MbSurface::*)(double&, double&, MbVector3D&) const;
using Extending = void (MbSurface::*)(double, double, MbVector3D&) const;

// The virtual operations in the order the interface fixes, the destructor (which the ABI gives
// the first two slots) left out.
std::vector<Slot> DeclaredSlots() {
  // The order of the rows is the expectation itself: row i must sit in slot i + 2, so a new
  // virtual operation needs its row at the place of its declaration. Overloaded names need a cast
  // to pick one overload, and their labels carry a suffix to tell the failures apart.
  return {
      {"dummy", VirtualSlot(&MbSurface::dummy)},
      {"IsA", VirtualSlot(&MbSurface::IsA)},
      {"Duplicate", VirtualSlot(&MbSurface::Duplicate)},
      {"IsSame", VirtualSlot(&MbSurface::IsSame)},
      {"IsEqual", VirtualSlot(&MbSurface::IsEqual)},
      {"SetEqual", VirtualSlot(&MbSurface::SetEqual)},
      {"Transform", VirtualSlot(&MbSurface::Transform)},
      {"Move", VirtualSlot(&MbSurface::Move)},
      {"Rotate", VirtualSlot(&MbSurface::Rotate)},
      {"DistanceToPoint", VirtualSlot(&MbSurface::DistanceToPoint)},
      {"CalculateMesh", VirtualSlot(&MbSurface::CalculateMesh)},
      {"CalculateHideMesh", VirtualSlot(&MbSurface::CalculateHideMesh)},
      {"AddYourGabaritTo", VirtualSlot(&MbSurface::AddYourGabaritTo)},
      {"Refresh", VirtualSlot(&MbSurface::Refresh)},
      {"Scale", VirtualSlot(&MbSurface::Scale)},
      {"GetUMin", VirtualSlot(&MbSurface::GetUMin)},
      {"GetVMin", VirtualSlot(&MbSurface::GetVMin)},
      {"GetUMax", VirtualSlot(&MbSurface::GetUMax)},
      {"GetVMax", VirtualSlot(&MbSurface::GetVMax)},
      {"IsUClosed", VirtualSlot(&MbSurface::IsUClosed)},
      {"IsVClosed", VirtualSlot(&MbSurface::IsVClosed)},
      {"IsUTouch", VirtualSlot(&MbSurface::IsUTouch)},
      {"IsVTouch", VirtualSlot(&MbSurface::IsVTouch)},
      {"GetUPeriod", VirtualSlot(&MbSurface::GetUPeriod)},
      {"GetVPeriod", VirtualSlot(&MbSurface::GetVPeriod)},
      {"PointOn", VirtualSlot(static_cast<void (MbSurface::*)(double&, double&, MbCartPoint3D&) const>(
                      &MbSurface::PointOn))},
      {"DeriveU", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveU))},
      {"DeriveV", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveV))},
      {"DeriveUU", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveUU))},
      {"DeriveVV", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveVV))},
      {"DeriveUV", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveUV))},
      {"DeriveUUU", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveUUU))},
      {"DeriveUUV", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveUUV))},
      {"DeriveUVV", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveUVV))},
      {"DeriveVVV", VirtualSlot(static_cast<Correcting>(&MbSurface::DeriveVVV))},
      {"TangentU", VirtualSlot(static_cast<Correcting>(&MbSurface::TangentU))},
      {"TangentV", VirtualSlot(static_cast<Correcting>(&MbSurface::TangentV))},
      {"Normal", VirtualSlot(static_cast<Correcting>(&MbSurface::Normal))},
      {"NormalU", VirtualSlot(static_cast<Correcting>(&MbSurface::NormalU))},
      {"NormalV", VirtualSlot(static_cast<Correcting>(&MbSurface::NormalV))},
      {"_PointOn", VirtualSlot(&MbSurface::_PointOn)},
      {"_DeriveU", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveU))},
      {"_DeriveV", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveV))},
      {"_DeriveUU", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveUU))},
      {"_DeriveVV", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveVV))},
      {"_DeriveUV", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveUV))},
      {"_DeriveUUU", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveUUU))},
      {"_DeriveUUV", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveUUV))},
      {"_DeriveUVV", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveUVV))},
      {"_DeriveVVV", VirtualSlot(static_cast<Extending>(&MbSurface::_DeriveVVV))},
      {"_TangentU", VirtualSlot(static_cast<Extending>(&MbSurface::_TangentU))},
      {"_TangentV", VirtualSlot(static_cast<Extending>(&MbSurface::_TangentV))},
      {"_Normal", VirtualSlot(static_cast<Extending>(&MbSurface::_Normal))},
      {"_NormalU", VirtualSlot(static_cast<Extending>(&MbSurface::_NormalU))},
      {"_NormalV", VirtualSlot(static_cast<Extending>(&MbSurface::_NormalV))},
      {"_NormalD", VirtualSlot(&MbSurface::_NormalD)},
      {"GetLimitPoint(point)",
       VirtualSlot(static_cast<void (MbSurface::*)(int, MbCartPoint3D&) const>(&MbSurface::GetLimitPoint))},
      {"GetLimitPoint(parameters)",
       VirtualSlot(static_cast<void (MbSurface::*)(int, MbCartPoint&) const>(&MbSurface::GetLimitPoint))},
      {"GetUCount", VirtualSlot(&MbSurface::GetUCount)},
      {"GetVCount", VirtualSlot(&MbSurface::GetVCount)},
      {"StepU", VirtualSlot(&MbSurface::StepU)},
      {"StepV", VirtualSlot(&MbSurface::StepV)},
      {"DeviationStepU", VirtualSlot(&MbSurface::DeviationStepU)},
      {"DeviationStepV", VirtualSlot(&MbSurface::DeviationStepV)},
      {"GetBreakInfoU", VirtualSlot(&MbSurface::GetBreakInfoU)},
      {"GetBreakInfoV", VirtualSlot(&MbSurface::GetBreakInfoV)},
      {"CurvatureU", VirtualSlot(&MbSurface::CurvatureU)},
      {"CurvatureV", VirtualSlot(&MbSurface::CurvatureV)},
      {"IsSameBase", VirtualSlot(&MbSurface::IsSameBase)},
      {"IsPlanar", VirtualSlot(&MbSurface::IsPlanar)},
      {"GetRadius", VirtualSlot(&MbSurface::GetRadius)},
      {"GetFilletRadius", VirtualSlot(&MbSurface::GetFilletRadius)},
      {"GetFilletDirection", VirtualSlot(&MbSurface::GetFilletDirection)},
      {"GetCylinderAxis", VirtualSlot(&MbSurface::GetCylinderAxis)},
      {"AddCarriers", VirtualSlot(&MbSurface::AddCarriers)},
      {"ChangeCarrier", VirtualSlot(&MbSurface::ChangeCarrier)},
      {"ChangeCarrierBorne", VirtualSlot(&MbSurface::ChangeCarrierBorne)},
      {"GetSurface", VirtualSlot(&MbSurface::GetSurface)},
      {"GetBasisSurface", VirtualSlot(&MbSurface::GetBasisSurface)},
      {"Nurbs(region)",
       VirtualSlot(static_cast<MbSplineSurface* (MbSurface::*)(double, double, double, double, bool)>(
           &MbSurface::Nurbs))},
      {"Nurbs(whole)", VirtualSlot(static_cast<MbSplineSurface* (MbSurface::*)(bool)>(&MbSurface::Nurbs))},
      {"Offset", VirtualSlot(&MbSurface::Offset)},
      {"CurveU", VirtualSlot(&MbSurface::CurveU)},
      {"CurveV", VirtualSlot(&MbSurface::CurveV)},
      {"PointRelative", VirtualSlot(&MbSurface::PointRelative)},
      {"PointClassification", VirtualSlot(&MbSurface::PointClassification)},
      {"DistanceToBorder", VirtualSlot(&MbSurface::DistanceToBorder)},
      {"CurveClassification", VirtualSlot(&MbSurface::CurveClassification)},
      {"PointProjectionNewton", VirtualSlot(&MbSurface::PointProjectionNewton)},
      {"PointProjection", VirtualSlot(&MbSurface::PointProjection)},
      {"NearPointProjection", VirtualSlot(&MbSurface::NearPointProjection)},
      {"DirectPointProjectionNewton", VirtualSlot(&MbSurface::DirectPointProjectionNewton)},
      {"DirectPointProjection", VirtualSlot(&MbSurface::DirectPointProjection)},
      {"NearDirectPointProjection", VirtualSlot(&MbSurface::NearDirectPointProjection)},
      {"CurveIntersectNewton", VirtualSlot(&MbSurface::CurveIntersectNewton)},
      {"CurveTangentNewton", VirtualSlot(&MbSurface::CurveTangentNewton)},
      {"CurveIntersection", VirtualSlot(&MbSurface::CurveIntersection)},
      {"SurfaceIntersectNewton", VirtualSlot(&MbSurface::SurfaceIntersectNewton)},
      {"SurfaceTangentNewton", VirtualSlot(&MbSurface::SurfaceTangentNewton)},
      {"InitIntersection", VirtualSlot(&MbSurface::InitIntersection)},
      {"SurfaceIntersection", VirtualSlot(&MbSurface::SurfaceIntersection)},
      {"NextIntersection", VirtualSlot(&MbSurface::NextIntersection)},
      {"IsSimilarToSurface", VirtualSlot(&MbSurface::IsSimilarToSurface)},
      {"GetMatrixToSurface", VirtualSlot(&MbSurface::GetMatrixToSurface)},
      {"Salient", VirtualSlot(&MbSurface::Salient)},
      {"DistanceToCurve", VirtualSlot(&MbSurface::DistanceToCurve)},
      {"DistanceToSurface", VirtualSlot(&MbSurface::DistanceToSurface)},
      {"NearestPoints(curve)",
       VirtualSlot(
           static_cast<int (MbSurface::*)(MbCurve3D&, double&, double&, double&, bool, bool, double&)>(
               &MbSurface::NearestPoints))},
      {"NearestPoints(surface)",
       VirtualSlot(static_cast<int (MbSurface::*)(MbSurface&, double&, double&, double&, double&, bool, bool,
                                                  double&)>(&MbSurface::NearestPoints))},
      {"CreateNormalPlacements", VirtualSlot(&MbSurface::CreateNormalPlacements)},
      {"CreateTangentPlacements", VirtualSlot(&MbSurface::CreateTangentPlacements)},
      {"GetPoleUMin", VirtualSlot(&MbSurface::GetPoleUMin)},
      {"GetPoleUMax", VirtualSlot(&MbSurface::GetPoleUMax)},
      {"GetPoleVMin", VirtualSlot(&MbSurface::GetPoleVMin)},
      {"GetPoleVMax", VirtualSlot(&MbSurface::GetPoleVMax)},
      {"IsPole", VirtualSlot(&MbSurface::IsPole)},
      {"GetTesselation", VirtualSlot(&MbSurface::GetTesselation)},
      {"CalculateGrid", VirtualSlot(&MbSurface::CalculateGrid)},
      {"GetAreaVolume", VirtualSlot(&MbSurface::GetAreaVolume)},
      {"CalculateGabarit", VirtualSlot(&MbSurface::CalculateGabarit)},
      {"MakeContour", VirtualSlot(&MbSurface::MakeContour)},
      {"MakeSegment", VirtualSlot(&MbSurface::MakeSegment)},
      {"GetOut", VirtualSlot(&MbSurface::GetOut)},
      {"GetPrj", VirtualSlot(&MbSurface::GetPrj)},
      {"SetLimit", VirtualSlot(&MbSurface::SetLimit)},
      {"IncludePoint", VirtualSlot(&MbSurface::IncludePoint)},
      {"GetParamDelta", VirtualSlot(&MbSurface::GetParamDelta)},
      {"GetParamPrice", VirtualSlot(&MbSurface::GetParamPrice)},
      {"GetUParamToUnit",
       VirtualSlot(static_cast<double (MbSurface::*)() const>(&MbSurface::GetUParamToUnit))},
      {"GetVParamToUnit",
       VirtualSlot(static_cast<double (MbSurface::*)() const>(&MbSurface::GetVParamToUnit))},
  };
}

// Callers built against the interface reach virtual members by slot number, so inserting, removing
// or reordering one moves all that follow. The test compares the slots the compiler assigned with
// the listed order.
TEST(SurfaceInterface, VirtualOperationsInTheirOrder) {
  const std::vector<Slot> slots = DeclaredSlots();
  // 131 operations with the destructor, which takes the slots 0 and 1.
  ASSERT_EQ(slots.size() + 1, 131u);
  // Row 0 is expected in slot 2 and the last of the 130 rows in slot 131. After an insertion in
  // the middle the first failing name shows where the order broke, since the rows behind it shift
  // as well.
  for (size_t i = 0; i < slots.size(); ++i)
    EXPECT_EQ(slots[i].slot, static_cast<std::ptrdiff_t>(i) + 2) << slots[i].name;
}

// The expected codes are written as plain numbers on purpose: a check against the enumerators
// alone would still pass after the enumeration was renumbered.
TEST(SurfaceInterface, TypeCodesOfTheSurfaceClasses) {
  struct Code {
    const char* name;
    int code, expected;
  };
  // The codes have gaps, so an enumerator added without an explicit value can shift its
  // neighbours; each row catches that for its own class.
  const Code codes[] = {
      {"MbPlane", gt_Plane, 46},
      {"MbConeSurface", gt_ConeSurface, 47},
      {"MbCylinderSurface", gt_CylinderSurface, 48},
      {"MbSphereSurface", gt_SphereSurface, 49},
      {"MbTorusSurface", gt_TorusSurface, 50},
      {"MbExtrusionSurface", gt_ExtrusionSurface, 56},
      {"MbRevolutionSurface", gt_RevolutionSurface, 57},
      {"MbEvolutionSurface", gt_EvolutionSurface, 58},
      {"MbExactionSurface", gt_ExactionSurface, 59},
      {"MbExpansionSurface", gt_ExpansionSurface, 60},
      {"MbRuledSurface", gt_RuledSurface, 61},
      {"MbSectorSurface", gt_SectorSurface, 62},
      {"MbSplineSurface", gt_SplineSurface, 66},
      {"MbOffsetSurface", gt_OffsetSurface, 69},
      {"MbLoftedSurface", gt_LoftedSurface, 75},
      {"MbChamferSurface", gt_ChamferSurface, 77},
      {"MbFilletSurface", gt_FilletSurface, 78},
      {"MbNurbsBlend", gt_NurbsBlend, 84},
      {"MbCurveBoundedSurface", gt_CurveBoundedSurface, 86},
      {"MbBlendedEdge", gt_BlendedEdge, 88},
      {"MbBlendBound", gt_BlendBound, 89},
  };
  for (const Code& c : codes) {
    EXPECT_EQ(c.code, c.expected) << c.name;
    // Both ends of the range belong to it. A code outside would fail here even if it matched its
    // expected number.
    EXPECT_TRUE(c.code >= gt_SurfaceMin && c.code <= gt_SurfaceMax) << c.name;
  }
  // The kind queries have to exclude each other: a surface answers yes as a surface and no as a
  // space curve.
  TestParaboloid s(1.0, 1.0, 0.0, -1.0, 1.0, -1.0, 1.0);
  EXPECT_TRUE(s.IsASurface());
  EXPECT_FALSE(s.IsACurve3D());
}

// ---- the cached box -------------------------------------------------------------------------------

// A paraboloid whose box is the box of a 9 x 9 grid of its points, counting the calculations.
class CountingParaboloid : public TestParaboloid {
public:
  // The shape is z = 0.5 u^2 - 0.25 v^2 + 0.3 u v over u in [-1, 1] and v in [-1, 2], open in both
  // directions.
  CountingParaboloid() : TestParaboloid(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0) {}
  // Replaces the default calculation with one whose calls can be counted. It writes only to the
  // box it is given and does not touch the gabarit member by name, so filling the cache remains
  // the business of the caller.
  void CalculateGabarit(MbCube& box) override {
    ++calls;
    // The old content is dropped first, so the result depends on the surface alone and not on what
    // the box held before.
    box.SetEmpty();
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        // Both ends are included: u advances by 2 / 8 = 0.25 and v by 3 / 8 = 0.375, which gives
        // 81 points. They are named variables because the parameters of the evaluators are
        // non-const references.
        double u = GetUMin() + (GetUMax() - GetUMin()) * i / 8,
               v = GetVMin() + (GetVMax() - GetVMin()) * j / 8;
        box.IncludePoint(PointOn(u, v));
      }
  }
  // Counts direct calls as well as those made through AddYourGabaritTo. A test that calls Computed
  // has to read the counter before it or reset it afterwards.
  int calls = 0;
};

// Asks for the box directly, past AddYourGabaritTo, to get a reference value for the cached one.
// On a CountingParaboloid this raises the call counter by one.
MbCube Computed(MbSurface& s) {
  MbCube box;
  s.CalculateGabarit(box);
  return box;
}

// The tolerance is 0: both boxes are meant to be copies of one result or to come from the same
// arithmetic, so even a rounding difference counts as a failure.
void ExpectSameCube(const MbCube& a, const MbCube& b) {
  ExpectPoint(a.pmin, b.pmin, 0.0);
  ExpectPoint(a.pmax, b.pmax, 0.0);
}

TEST(SurfaceBox, FilledOnceReusedAndEmptiedByRefresh) {
  CountingParaboloid s;
  EXPECT_TRUE(s.gabarit.IsEmpty());
  MbCube box;
  // The first query finds the cache empty and has to calculate. The box passed in starts empty
  // too, so growing it yields exactly the cached box.
  s.AddYourGabaritTo(box);
  EXPECT_EQ(s.calls, 1);
  ExpectSameCube(box, s.gabarit);
  const MbCube expected = Computed(s);
  // Computed has just raised the counter, so it goes back to 0 and the next query can be judged
  // alone.
  s.calls = 0;
  ExpectSameCube(box, expected);

  MbCube again;
  s.AddYourGabaritTo(again);
  // Zero calls together with the right box proves that the answer came from the cache; the box
  // alone could have been calculated again.
  EXPECT_EQ(s.calls, 0) << "the cache is reused";
  ExpectSameCube(again, expected);

  // Refresh only empties the cache. The new calculation waits for the next query, which is why the
  // emptiness is checked before the third box is asked for.
  s.Refresh();
  EXPECT_TRUE(s.gabarit.IsEmpty());
  MbCube third;
  s.AddYourGabaritTo(third);
  EXPECT_EQ(s.calls, 1) << "computed again after Refresh";
  ExpectSameCube(third, expected);
}

TEST(SurfaceBox, MoveShiftsTheFilledCacheWithoutANewCalculation) {
  CountingParaboloid s;
  MbCube box;
  s.AddYourGabaritTo(box);
  const MbVector3D d(1.5, -2.0, 0.25);
  // The cache is filled at this point, so Move has to carry the box along with the geometry; a box
  // left behind would be handed out as the box of the moved surface.
  s.Move(d);
  MbCube moved;
  s.AddYourGabaritTo(moved);
  // The one call is that of the first query. This has to be checked before Computed below, which
  // would make it 2.
  EXPECT_EQ(s.calls, 1);
  // A tolerance is needed here: shifting the finished corners and taking extremes of shifted
  // points may round differently.
  ExpectPoint(moved.pmin, box.pmin + d, Math3D::lengthEpsilon);
  ExpectPoint(moved.pmax, box.pmax + d, Math3D::lengthEpsilon);
  // And it is the box of the moved surface.
  MbCube fresh = Computed(s);
  ExpectPoint(moved.pmin, fresh.pmin, Math3D::lengthEpsilon);
  ExpectPoint(moved.pmax, fresh.pmax, Math3D::lengthEpsilon);

  // With no box calculated yet there is nothing to shift, and Move must not turn the empty state
  // into something that passes for a filled cache.
  CountingParaboloid empty;
  empty.Move(d);
  EXPECT_TRUE(empty.gabarit.IsEmpty()) << "an empty cache stays empty";
}

TEST(SurfaceBox, GrowsTheBoxGivenAndLeavesALargerOneAlone) {
  CountingParaboloid s;
  MbCube cache;
  s.AddYourGabaritTo(cache);
  // One unit wider than the cache on every side, so the union with the surface's box is this box
  // itself and must come back bit for bit.
  MbCube larger(cache.pmin - MbVector3D(1, 1, 1), cache.pmax + MbVector3D(1, 1, 1));
  const MbCube before = larger;
  s.AddYourGabaritTo(larger);
  ExpectSameCube(larger, before);

  // A box off to one side grows to the union.
  MbCube side(MbCartPoint3D(10, 10, 10), MbCartPoint3D(11, 11, 11));
  s.AddYourGabaritTo(side);
  // The lower corner comes from the surface and the upper one from the given box, because no
  // coordinate of the surface reaches 10. Replacing the box instead of uniting it would fail on
  // the upper corner.
  ExpectPoint(side.pmin, cache.pmin, 0.0);
  ExpectPoint(side.pmax, MbCartPoint3D(11, 11, 11), 0.0);
}

TEST(SurfaceBox, TheDefaultBoxFillsTheCache) {
  // The default CalculateGabarit fills the cache; the box passed in grows to the union.
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  // Partly overlaps the surface's box, so some sides of the union come from each of the two.
  MbCube box(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  s.AddYourGabaritTo(box);
  // Later lines read the corners of the cache, which mean nothing while it is empty; hence ASSERT
  // and not EXPECT.
  ASSERT_FALSE(s.gabarit.IsEmpty());
  const MbCube expected = Computed(s);
  ExpectSameCube(s.gabarit, expected);
  ExpectPoint(box.pmin, expected.pmin, 0.0);
  // The upper corner mixes both sources: x ends at 1 in both, y = 2 comes from the surface's v
  // range, and z = 1 from the given box, since the surface rises only to about 0.59.
  ExpectPoint(box.pmax, MbCartPoint3D(1, 2, 1), 0.0);
}

TEST(SurfaceBox, CopiesTakeTheCacheOver) {
  CountingParaboloid s;
  MbCube box;
  s.AddYourGabaritTo(box);
  MbSurface* copy = s.Duplicate();
  testkit::ExpectSameGabarit(*copy, s);
  // A copy starts with no holders, whatever the count of its source, so the test may delete it
  // directly.
  EXPECT_EQ(copy->GetUseCount(), 0);
  delete copy;
  // SetEqual changes the geometry: the cache goes.
  TestParaboloid other(1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 1.0);
  // The argument is a plain TestParaboloid while s is of a derived class, and it is accepted. The
  // cached box belongs to the former shape and would be wrong for the range 0 to 1 taken over
  // here.
  ASSERT_TRUE(s.SetEqual(other));
  EXPECT_TRUE(s.gabarit.IsEmpty());
}

// ---- tolerances ---------------------------------------------------------------------------------

// Whole-surface factors before and after the box: 1 with the cache empty, span / half diagonal
// with it filled, a quarter of that in a closed direction.
TEST(SurfaceTolerances, FollowTheStateOfTheCache) {
  // Holds a pointer, not a copy, because the loop fills and empties the cache of the surfaces
  // declared below.
  struct Case {
    const char* name;
    MbSurface* s;
  };
  TestParaboloid paraboloid(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  TestTube tube(2.0, 0.5, 0.1, -1.0, 1.0);
  TestConeCap cap(1.5, 1, 0.0, 2.0 * detail::kPi, 1.0, true);
  for (const Case& c : {Case{"paraboloid", &paraboloid}, Case{"tube", &tube}, Case{"cone cap", &cap}}) {
    MbSurface& s = *c.s;
    // Exact comparison is right here: with no box the factor is the constant 1, not a quotient,
    // and the tolerances below equal the metric ones unchanged.
    EXPECT_EQ(s.GetUParamToUnit(), 1.0) << c.name;
    EXPECT_EQ(s.GetVParamToUnit(), 1.0) << c.name;
    EXPECT_EQ(s.GetUEpsilon(), Math3D::metricEpsilon) << c.name;
    EXPECT_EQ(s.GetVEpsilon(), Math3D::metricEpsilon) << c.name;
    EXPECT_EQ(s.GetURegion(), Math3D::metricRegion) << c.name;
    EXPECT_EQ(s.GetVRegion(), Math3D::metricRegion) << c.name;

    // A box written into the cache as a bounded surface would write it.
    s.gabarit = MbCube(MbCartPoint3D(-1, -2, 0), MbCartPoint3D(2, 2, 12));
    const double h = 6.5; // half of |(3, 4, 12)|
    const double su = s.GetUMax() - s.GetUMin(), sv = s.GetVMax() - s.GetVMin();
    // For the paraboloid the factors are 2 / 6.5, about 0.308, in u and 3 / 6.5, about 0.462, in
    // v. The tube is closed in u, so there it is 2 pi / 26, about 0.242.
    const double fu = s.IsUClosed() ? su / (4.0 * h) : su / h, fv = s.IsVClosed() ? sv / (4.0 * h) : sv / h;
    EXPECT_DOUBLE_EQ(s.GetUParamToUnit(), fu) << c.name;
    EXPECT_DOUBLE_EQ(s.GetVParamToUnit(), fv) << c.name;
    EXPECT_DOUBLE_EQ(s.GetUEpsilon(), fu * Math3D::metricEpsilon) << c.name;
    EXPECT_DOUBLE_EQ(s.GetVRegion(), fv * Math3D::metricRegion) << c.name;

    // A box no larger than the metric region counts as none.
    s.gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(Math3D::metricRegion, 0, 0));
    // Without this rule the division by half the tiny diagonal would give the paraboloid a factor
    // of 4 / metricRegion in u, and the parameter tolerances would grow past all use.
    EXPECT_EQ(s.GetUParamToUnit(), 1.0) << c.name;
    s.Refresh();
  }
}

TEST(SurfaceTolerances, LocalFactorsFromTheDerivatives) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  // Here u + 0.3 v = 0.76 and -0.5 v + 0.3 u = -0.48, so the derivative lengths are about 1.256
  // and 1.109 and the factors about 0.796 and 0.902.
  const double u = 0.4, v = 1.2;
  // Pu = (1, 0, u + 0.3 v), Pv = (0, 1, -0.5 v + 0.3 u).
  const double lu = std::sqrt(1.0 + std::pow(u + 0.3 * v, 2)),
               lv = std::sqrt(1.0 + std::pow(-0.5 * v + 0.3 * u, 2));
  // The local factor is the parameter step that moves the point by one unit of length, to first
  // order: the inverse of the derivative's length. It needs no box, so the empty cache plays no
  // part.
  EXPECT_DOUBLE_EQ(s.GetUParamToUnit(u, v), 1.0 / lu);
  EXPECT_DOUBLE_EQ(s.GetVParamToUnit(u, v), 1.0 / lv);
  EXPECT_DOUBLE_EQ(s.GetUEpsilon(u, v), Math3D::metricEpsilon / lu);
  EXPECT_DOUBLE_EQ(s.GetVEpsilon(u, v), Math3D::metricEpsilon / lv);
  EXPECT_DOUBLE_EQ(s.GetURegion(u, v), Math3D::metricRegion / lu);
  EXPECT_DOUBLE_EQ(s.GetVRegion(u, v), Math3D::metricRegion / lv);
  // Out of the range the correcting derivative is taken at the corrected point.
  EXPECT_DOUBLE_EQ(s.GetUParamToUnit(5.0, v), s.GetUParamToUnit(1.0, v));

  // At the apex Pu vanishes: factor 1.
  TestConeCap cap(1.5, 1, 0.0, 2.0 * detail::kPi, 1.0, true);
  // At v = 0 the whole u line shrinks to one point, so the inverse length would be infinite. The
  // fallback keeps the local tolerances finite and equal to the metric ones.
  EXPECT_EQ(cap.GetUParamToUnit(1.0, 0.0), 1.0);
  EXPECT_EQ(cap.GetURegion(1.0, 0.0), Math3D::metricRegion);
}

TEST(SurfaceTolerances, ParamDeltaAndPrice) {
  struct Case {
    double su, sv, delta, price;
  };
  // The expected delta is a tenth of the longer span, whichever direction that is. The price is
  // 0.0005 of the longer span but at least 0.005: a span of 300 gives 0.15, a span of 10 just
  // meets the floor, and a span of 2 would give 0.001 and is raised to it.
  const Case cases[] = {
      {2.0, 1.0, 0.2, 0.005},   {10.0, 4.0, 1.0, 0.005},  {4.0, 10.0, 1.0, 0.005},
      {100.0, 3.0, 10.0, 0.05}, {3.0, 300.0, 30.0, 0.15}, {0.1, 0.1, 0.01, 0.005},
  };
  for (const Case& c : cases) {
    // Both ranges begin at 0, so the upper limits are the spans themselves; the zero coefficients
    // make the surface flat.
    TestParaboloid s(0.0, 0.0, 0.0, 0.0, c.su, 0.0, c.sv);
    EXPECT_DOUBLE_EQ(s.GetParamDelta(), c.delta) << c.su << " x " << c.sv;
    EXPECT_DOUBLE_EQ(s.GetParamPrice(), c.price) << c.su << " x " << c.sv;
  }
}

TEST(SurfacePeriods, OnlyClosedDirectionsHaveOne) {
  // The u range of 200 is far longer than a full turn: a long span alone must not be taken for a
  // period.
  TestParaboloid open(0.5, -0.25, 0.3, -100.0, 100.0, -1.0, 2.0);
  EXPECT_EQ(open.GetUPeriod(), 0.0);
  EXPECT_EQ(open.GetVPeriod(), 0.0);
  EXPECT_FALSE(open.IsUTouch());
  EXPECT_FALSE(open.IsVTouch());
  TestTube tube(2.0, 0.5, 0.1, -1.0, 1.0);
  // The period equals the full u span of the tube, while its open v direction reports 0.
  EXPECT_DOUBLE_EQ(tube.GetUPeriod(), 2.0 * detail::kPi);
  EXPECT_EQ(tube.GetVPeriod(), 0.0);
  EXPECT_TRUE(tube.IsUTouch());
  EXPECT_FALSE(tube.IsVTouch());
}

// ---- the parameter matrix -------------------------------------------------------------------------

bool IsIdentity(const MbMatrix& m) {
  // A default matrix serves as the reference. The comparison is exact, and a NaN element differs
  // from everything, so such a matrix is never reported as the identity.
  MbMatrix one;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m.el[i][j] != one.el[i][j]) return false;
  return true;
}

TEST(SurfaceMatrix, MapsTheRectangleOntoTheTarget) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, 3.0, 5.0);
  EXPECT_TRUE(IsIdentity(s.GetMatrix(-1.0, 1.0, 3.0, 5.0)));

  // Twice the u span from 0: x doubled and moved by -2 umin.
  MbMatrix m = s.GetMatrix(0.0, 4.0, 3.0, 5.0);
  // The scale is (4 - 0) / (1 - (-1)) = 2 and the shift 0 - 2 * (-1) = 2. The shift stands in row
  // 2, since points are multiplied as rows.
  EXPECT_DOUBLE_EQ(m.el[0][0], 2.0);
  EXPECT_DOUBLE_EQ(m.el[2][0], 2.0);
  // The v target equals the rectangle's own range, so this direction has to stay exactly 1 and 0,
  // not merely close to it.
  EXPECT_EQ(m.el[1][1], 1.0);
  EXPECT_EQ(m.el[2][1], 0.0);
  testkit::ExpectPoint(m.Apply(MbCartPoint(-1.0, 4.0)), 0.0, 4.0);
  testkit::ExpectPoint(m.Apply(MbCartPoint(1.0, 4.0)), 4.0, 4.0);

  // Both directions.
  m = s.GetMatrix(10.0, 11.0, -2.0, 2.0);
  testkit::ExpectPoint(m.Apply(MbCartPoint(-1.0, 3.0)), 10.0, -2.0);
  testkit::ExpectPoint(m.Apply(MbCartPoint(1.0, 5.0)), 11.0, 2.0);
}

TEST(SurfaceMatrix, KeepsTheIdentityWhereNothingIsToMap) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, 3.0, 5.0);
  // No box has been calculated, so the factor is 1 and this is the plain metric region. The
  // offsets of half of it below lie inside the tolerance.
  const double ru = s.GetURegion();
  // Ends within the region of the rectangle's.
  EXPECT_TRUE(IsIdentity(s.GetMatrix(-1.0 + 0.5 * ru, 1.0 - 0.5 * ru, 3.0, 5.0)));
  // A target not longer than the region.
  EXPECT_TRUE(IsIdentity(s.GetMatrix(7.0, 7.0 + 0.5 * ru, 3.0, 5.0)));
  // A rectangle of no span in u cannot be mapped: that direction stays the identity (no division
  // by zero), the other one maps.
  TestParaboloid flat(0.5, -0.25, 0.3, 2.0, 2.0, 3.0, 5.0);
  // The v direction goes from [3, 5] to [0, 4]: scale 2 and shift 0 - 2 * 3 = -6. It must be
  // mapped even though u cannot be.
  MbMatrix m = flat.GetMatrix(0.0, 4.0, 0.0, 4.0);
  EXPECT_EQ(m.el[0][0], 1.0);
  EXPECT_EQ(m.el[2][0], 0.0);
  EXPECT_DOUBLE_EQ(m.el[1][1], 2.0);
  EXPECT_DOUBLE_EQ(m.el[2][1], -6.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(m.el[i][j]));
}

// ---- the defaults of the interface ----------------------------------------------------------------

TEST(SurfaceScale, TransformsAndLeavesTheParameterFactorsAlone) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  double u = 0.4, v = 1.2;
  const MbCartPoint3D before = s.PointOn(u, v);
  // Marker values that no scaling would produce, so that a write to either factor shows.
  double ru = -7.0, rv = -9.0;
  // False goes with the untouched factors: the shape changes in space while the parameters keep
  // their meaning, so the same (u, v) still names the same point of the surface.
  EXPECT_FALSE(s.Scale(2.0, 3.0, 4.0, ru, rv));
  EXPECT_EQ(ru, -7.0);
  EXPECT_EQ(rv, -9.0);
  // The point (0.4, 1.2, -0.136) has to go to (0.8, 3.6, -0.544). Three different factors are used
  // so that mixed-up axes would show.
  ExpectPoint(s.PointOn(u, v), 2.0 * before.x, 3.0 * before.y, 4.0 * before.z, Math3D::lengthEpsilon);
  EXPECT_EQ(s.GetUMin(), -1.0);
  EXPECT_EQ(s.GetVMax(), 2.0);
}

TEST(SurfaceDefaults, TrivialAnswers) {
  TestTube s(2.0, 0.5, 0.1, -1.0, 1.0);
  EXPECT_FALSE(s.IsPlanar());
  EXPECT_EQ(s.GetRadius(), 0.0);
  EXPECT_EQ(s.GetFilletRadius(), 0.0);
  EXPECT_EQ(s.GetFilletDirection(), 0);
  EXPECT_FALSE(s.Salient());
  // Starts with an origin other than zero, so the check after the call can tell an axis left alone
  // from one that was reset.
  MbAxis3D axis(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 0));
  EXPECT_FALSE(s.GetCylinderAxis(axis));
  ExpectPoint(axis.GetOrigin(), 1, 2, 3);
  for (bool pole : {s.GetPoleUMin(), s.GetPoleUMax(), s.GetPoleVMin(), s.GetPoleVMax(), s.IsPole(0.0, -1.0)})
    EXPECT_FALSE(pole);
  // Addresses are compared: a surface that stands for no other one returns itself, not an equal
  // copy.
  EXPECT_EQ(&s.GetSurface(), &s);
  EXPECT_EQ(&s.GetBasisSurface(), &s);

  PArray<MbSurface> carriers(0, 1, false);
  s.AddCarriers(carriers);
  EXPECT_EQ(carriers.Count(), 0u);
  TestTube other(3.0, 0.0, 0.0, 0.0, 1.0);
  // A plain surface rests on no other one, so there is nothing to exchange. The comparison with a
  // newly built tube of the same numbers shows that the shape did not change.
  s.ChangeCarrier(other, other);
  EXPECT_TRUE(s.IsSame(TestTube(2.0, 0.5, 0.1, -1.0, 1.0)));
  MbMatrix m;
  // Makes the matrix differ from the identity, so that a reset by the refusing call would be
  // noticed.
  m.el[2][0] = 5.0;
  EXPECT_FALSE(s.ChangeCarrierBorne(other, other, m));
  EXPECT_EQ(m.el[2][0], 5.0);

  SArray<MbPlacement3D> placements;
  EXPECT_FALSE(s.CreateNormalPlacements(MbVector3D(0, 0, 1), 0.5, placements));
  EXPECT_FALSE(s.CreateTangentPlacements(MbVector3D(0, 0, 1), placements));
  EXPECT_EQ(placements.Count(), 0u);

  // Unlike the axis and the matrix above, these results are written even though the answer is
  // false: area, volume and vector must come back as zeros, which the starting values make
  // visible.
  double area = 3.0, volume = 4.0;
  MbVector3D vector(1, 2, 3);
  EXPECT_FALSE(s.GetAreaVolume(area, volume, vector));
  EXPECT_EQ(area, 0.0);
  EXPECT_EQ(volume, 0.0);
  ExpectVector(vector, 0, 0, 0, 0.0);

  // SetLimit and IncludePoint change nothing, the cache included.
  s.gabarit = MbCube(MbCartPoint3D(-3, -3, -1), MbCartPoint3D(3, 3, 1));
  // Would cut the v range at 0.5 if it had an effect, and the call after it would stretch the
  // ranges to 10. The limits read below must still be -1 and 1, and the filled box must survive.
  s.SetLimit(0.0, 0.0, 1.0, 0.5);
  s.IncludePoint(10.0, 10.0);
  EXPECT_EQ(s.GetVMin(), -1.0);
  EXPECT_EQ(s.GetVMax(), 1.0);
  EXPECT_FALSE(s.gabarit.IsEmpty());
}

// A surface that stands for another one (as a bounded surface stands for its basis).
class Standing : public TestParaboloid {
public:
  // Keeps a reference to the basis and neither copies nor owns it, so the basis has to outlive
  // this object. Its own geometry is a flat unit patch, unlike the surfaces it stands for here, so
  // a comparison that forgets GetSurface gives the wrong answer.
  explicit Standing(const MbSurface& basis)
      : TestParaboloid(0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0), basis_(basis) {}
  const MbSurface& GetSurface() const override { return basis_; }

private:
  const MbSurface& basis_;
};

TEST(SurfaceComparison, SameBaseSimilarAndTheMatrixToAnother) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  TestParaboloid same(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  TestParaboloid different(0.5, -0.25, 0.4, -1.0, 1.0, -1.0, 2.0);
  TestTube tube(2.0, 0.5, 0.1, -1.0, 1.0);
  EXPECT_TRUE(s.IsSameBase(same));
  EXPECT_FALSE(s.IsSameBase(different));

  // IsEqual asks the kind only.
  EXPECT_TRUE(s.IsEqual(different));
  EXPECT_FALSE(s.IsEqual(tube));

  Standing onSame(same), onDifferent(different), onSelf(s);
  // The argument has to be replaced by what its GetSurface returns before the shapes are compared;
  // the patch itself resembles none of them.
  EXPECT_TRUE(s.IsSimilarToSurface(onSame));
  EXPECT_FALSE(s.IsSimilarToSurface(onDifferent));

  struct Case {
    const char* name;
    // A reference keeps the dynamic type and the address of the surface. The address matters for
    // the row that compares s with itself.
    const MbSurface& other;
    bool expected;
  };
  const Case cases[] = {
      {"itself", s, true},
      {"standing on it", onSelf, true},
      {"standing on an equal", onSame, true},
      {"an equal one", same, true},
      {"standing on another", onDifferent, false},
      {"another kind", tube, false},
  };
  for (const Case& c : cases) {
    MbMatrix m;
    // Leaves the matrix neither identity nor empty: on success the method must overwrite this
    // element, on failure it must leave it alone. A default matrix could not show the first.
    m.el[0][1] = 0.5;
    EXPECT_EQ(s.GetMatrixToSurface(c.other, m), c.expected) << c.name;
    if (c.expected)
      EXPECT_TRUE(IsIdentity(m)) << c.name;
    else
      EXPECT_EQ(m.el[0][1], 0.5) << c.name << ": matrix untouched";
  }
}

// ---- break information ------------------------------------------------------------------------------

// A mesh-kind surface: a flat unit patch, so that the class can be made.
class MeshPatch : public MbMeshSurface {
public:
  // Reuses an existing test code, as the patch has none of its own; the break information test
  // does not check the kind.
  int IsA() const override { return tc_Paraboloid; }
  MeshPatch* Duplicate() const override { return new MeshPatch(*this); }
  // A patch carries no data of its own shape, so any two of them are the same and the type check
  // is enough.
  bool IsSame(const GeometricItem& other) const override {
    return dynamic_cast<const MeshPatch*>(&other) != nullptr;
  }
  bool SetEqual(const GeometricItem&) override { return false; }
  // The patch is fixed in space: this and the two overrides below do nothing, so it suits only
  // tests that do not move it.
  void Transform(const MbMatrix3D&) override {}
  void Move(const MbVector3D&) override {}
  void Rotate(const MbAxis3D&, double) override {}
  double GetUMin() const override { return 0.0; }
  double GetVMin() const override { return 0.0; }
  double GetUMax() const override { return 1.0; }
  double GetVMax() const override { return 1.0; }
  bool IsUClosed() const override { return false; }
  bool IsVClosed() const override { return false; }
  // The parameters are references so that an implementation can correct them into the range; this
  // one leaves them as they are and extends the plane beyond the unit square.
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override { p.Init(u, v, 0.0); }
  // The derivatives follow from the point (u, v, 0): constant first ones along x and y, and zero
  // for all higher orders.
  void DeriveU(double&, double&, MbVector3D& d) const override { d.Init(1, 0, 0); }
  void DeriveV(double&, double&, MbVector3D& d) const override { d.Init(0, 1, 0); }
  void DeriveUU(double&, double&, MbVector3D& d) const override { d.Init(0, 0, 0); }
  void DeriveVV(double&, double&, MbVector3D& d) const override { d.Init(0, 0, 0); }
  void DeriveUV(double&, double&, MbVector3D& d) const override { d.Init(0, 0, 0); }
  void DeriveUUU(double&, double&, MbVector3D& d) const override { d.Init(0, 0, 0); }
  void DeriveUUV(double&, double&, MbVector3D& d) const override { d.Init(0, 0, 0); }
  void DeriveUVV(double&, double&, MbVector3D& d) const override { d.Init(0, 0, 0); }
  void DeriveVVV(double&, double&, MbVector3D& d) const override { d.Init(0, 0, 0); }
};

TEST(SurfaceBreakInfo, NoneByDefaultAndNoneForMeshSurfaces) {
  TestTube tube(2.0, 0.5, 0.1, -1.0, 1.0);
  MeshPatch mesh;
  // Called through base pointers, so each surface answers with the override that its own class
  // ends up with.
  const MbSurface* surfaces[] = {&tube, &mesh};
  for (const MbSurface* s : surfaces) {
    for (bool u : {true, false}) {
      // A fresh record for each call, filled beforehand with an entry, a closed flag and a period.
      // On an empty one, a method that clears its argument before answering false would go
      // unnoticed.
      MbBreakInfo info;
      info.Add(0.25, 2);
      info.closed = true;
      info.period = 3.0;
      EXPECT_FALSE(u ? s->GetBreakInfoU(info) : s->GetBreakInfoV(info));
      // The entry is read by index below, so the test stops here if it is gone.
      ASSERT_EQ(info.Count(), 1u);
      EXPECT_EQ(info.Param(0), 0.25);
      EXPECT_EQ(info.Kind(0), 2);
      EXPECT_TRUE(info.closed);
      EXPECT_EQ(info.period, 3.0);
    }
  }
}

// ---- the slots whose algorithms are still to come ---------------------------------------------------
// Rows leave this test as the algorithms arrive.

TEST(SurfacePending, AnswerNothingFound) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  TestTube other(2.0, 0.5, 0.1, -1.0, 1.0);
  TestStraight3D line(MbCartPoint3D(0, 0, -1), MbVector3D(0, 0, 1), 0.0, 2.0);
  const MbCartPoint3D p(0.2, 0.3, 4.0);
  double u = 0.25, v = 0.75, t = 0.5, u2 = 0.125, v2 = 0.375;
  auto untouched = [&]() {
    EXPECT_EQ(u, 0.25);
    EXPECT_EQ(v, 0.75);
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(u2, 0.125);
    EXPECT_EQ(v2, 0.375);
  };

  SArray<MbCartPoint> points;

  SArray<MbCartPoint> list2;
  // The first four numbers are the whole rectangle of the paraboloid, u from -1 to 1 and v from -1
  // to 2. The last four are a part of the tube: u from 0 to 1 out of the full turn, and its whole
  // v range from -1 to 1.
  double r[8] = {-1.0, 1.0, -1.0, 2.0, 0.0, 1.0, -1.0, 1.0};
  SArray<MbCartPoint3D> grid, lows, highs;
  SArray<MbVector3D> dus, dvs;
  SArray<double> us, vs;
  // The grid arrays are passed empty. Both result lists are empty as well, so any point added by
  // the call shows in the counts below.
  s.SurfaceIntersection(other, 0, grid, dus, dvs, us, vs, lows, highs, r[0], r[1], r[2], r[3], false, false,
                        r[4], r[5], r[6], r[7], true, false, 0.1, 0.1, 0.0, 0.0, 0.1, 0.1, 0, 4, points,
                        list2);
  EXPECT_EQ(points.Count(), 0u);
  EXPECT_EQ(list2.Count(), 0u);
  untouched();
}

} // namespace

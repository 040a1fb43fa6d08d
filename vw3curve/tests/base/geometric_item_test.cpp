// The root geometric class: use counts, type code ranges, defaults, empty record.
#include <gtest/gtest.h>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/mesh.h"

namespace {

// A geometric object of any type code that counts its deletions and mesh requests.
class Probe : public GeometricItem {
public:
  // A null counter means that nobody watches the deletion. A counter that is given must outlive
  // the probe, since the destructor writes to it.
  explicit Probe(int code, int* deleted = nullptr) : code_(code), deleted_(deleted) {}
  explicit Probe(TapeInit tag) : GeometricItem(tag), code_(gt_Line3D), deleted_(nullptr) {}
  ~Probe() override {
    // The destructor does the counting, so a probe on the stack or a copy that shares the pointer
    // would count as well.
    if (deleted_ != nullptr) ++*deleted_;
  }
  int IsA() const override { return code_; }
  // The implicit copy constructor copies code_ and the deleted_ pointer, so a duplicate reports to
  // the same counter as its source. The caller gets an object of its own from new.
  GeometricItem* Duplicate() const override { return new Probe(*this); }
  // Identity only, stricter than IsEqual: two probes of one code are equal but not the same.
  bool IsSame(const GeometricItem& other) const override { return &other == this; }
  // Copies nothing; it only reports whether the kinds agree.
  bool SetEqual(const GeometricItem& other) override { return IsEqual(other); }
  void Transform(const MbMatrix3D&) override {}
  void Move(const MbVector3D&) override {}
  void Rotate(const MbAxis3D&, double) override {}
  double DistanceToPoint(const MbCartPoint3D&) const override { return 0.0; }
  // Leaves two traces, the sag received and the item type in the mesh, by which a test can tell
  // that a request reached this override with its arguments intact.
  void CalculateMesh(double sag, MbMesh& mesh) override {
    lastSag = sag;
    mesh.itemType = mit_Curve3D;
  }
  void AddYourGabaritTo(MbCube&) override {}

  double lastSag = 0.0;

private:
  int code_;
  int* deleted_;
};

} // namespace

// Release lowers the count, returns the new value and deletes the object once that value is below
// one. The object must not be touched after a return of 0 or less, so the checks then read the
// outside counter.
TEST(GeometricItem, ReleaseDeletesBelowOne) {
  int deleted = 0;
  Probe* p = new Probe(gt_Line3D, &deleted);
  EXPECT_EQ(p->useCount, 0);
  // The count is set directly to stand for two holders: the releases then give 1 and 0.
  p->useCount = 2;
  EXPECT_EQ(p->Release(), 1); // kept
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(p->Release(), 0); // deleted
  EXPECT_EQ(deleted, 1);

  Probe* q = new Probe(gt_Line3D, &deleted);
  // From 0 the count falls to -1, which is also below one, so an object that was never held can be
  // freed with a single Release.
  EXPECT_EQ(q->Release(), -1); // nobody raised it: gone at once
  EXPECT_EQ(deleted, 2);
}

TEST(GeometricItem, CopiesStartAtUseCountZeroWithoutTheStreamFlag) {
  Probe held(gt_LineSegment3D);
  // This probe lives on the stack, so its count is only a number to be copied or not; releasing it
  // down to zero would delete an object that new did not create.
  held.useCount = 5;
  held.SetFlag(1);
  GeometricItem* dup = held.Duplicate();
  EXPECT_EQ(dup->useCount, 0);
  EXPECT_EQ(dup->GetFlag(), 0);
  // A duplicate starts at 0, so this one call frees it.
  EXPECT_EQ(dup->Release(), -1);
  Probe assigned(gt_LineSegment3D);
  assigned.useCount = 3;
  // The count tells how many holders this object has, and assigning a value does not change them:
  // it stays 3 and does not become 5.
  assigned = held;
  EXPECT_EQ(assigned.useCount, 3);
  EXPECT_EQ(Probe(gt_Line3D, nullptr).GetFlag(), 0);
  GeometricItem* fromTape = new Probe(TapeInit());
  EXPECT_EQ(fromTape->useCount, 0);
  // Deletes the object, as its count was still 0.
  fromTape->Release();
}

// The bounds as the system states them, in numbers: 7..42 curves, 43..90 surfaces, 91..121
// construction steps, 122 the solid.
TEST(GeometricItem, TypeCodeRanges) {
  struct Case {
    int code;
    bool curve, surface, creator, solid;
  } cases[] = {
      {6, false, false, false, false},  {7, true, false, false, false},   {42, true, false, false, false},
      {43, false, true, false, false},  {90, false, true, false, false},  {91, false, false, true, false},
      {121, false, false, true, false}, {122, false, false, false, true}, {123, false, false, false, false},
  };
  // The codes sit on both sides of each border (6 and 7, 42 and 43, 90 and 91, 121 and 122, 122
  // and 123), so a bound that is off by one fails in at least one row. All four questions are
  // asked for each code, which also shows that the families do not overlap.
  for (const Case& c : cases) {
    Probe p(c.code);
    EXPECT_EQ(p.IsACurve3D(), c.curve) << c.code;
    EXPECT_EQ(p.IsASurface(), c.surface) << c.code;
    EXPECT_EQ(p.IsACreator(), c.creator) << c.code;
    EXPECT_EQ(p.IsASolid(), c.solid) << c.code;
  }
}

// Every code of the table as the system fixes it: dispatch and factories switch on the numbers,
// so a renumbered name is a fault even where the build still passes.
TEST(GeometricItem, TypeCodesOfTheKernel) {
  struct Case {
    GeomType name;
    int code;
  } cases[] = {
      {gt_Line3D, 9},
      {gt_LineSegment3D, 10},
      {gt_Circle3D, 12},
      {gt_Ellipse3D, 13},
      {gt_Arc3D, 16},
      {gt_ConeSpiral, 17},
      {gt_CurveSpiral, 18},
      {gt_Nurbs3D, 22},
      {gt_Bezier3D, 23},
      {gt_Hermit3D, 24},
      {gt_Polyline3D, 25},
      {gt_CubicSpline3D, 26},
      {gt_CubicSpline4D, 27},
      {gt_PlaneCurve, 28},
      {gt_TrimmedCurve3D, 30},
      {gt_ReparamCurve3D, 31},
      {gt_Contour3D, 32},
      {gt_ContourOnSurface, 33},
      {gt_ContourOnPlane, 34},
      {gt_SurfaceCurve, 36},
      {gt_SurfaceIntersectionCurve, 37},
      {gt_Intersection, 40},
      {gt_ChartIntersection, 41},
      {gt_Plane, 46},
      {gt_ConeSurface, 47},
      {gt_CylinderSurface, 48},
      {gt_SphereSurface, 49},
      {gt_TorusSurface, 50},
      {gt_ExtrusionSurface, 56},
      {gt_RevolutionSurface, 57},
      {gt_EvolutionSurface, 58},
      {gt_ExactionSurface, 59},
      {gt_ExpansionSurface, 60},
      {gt_RuledSurface, 61},
      {gt_SectorSurface, 62},
      {gt_SplineSurface, 66},
      {gt_OffsetSurface, 69},
      {gt_LoftedSurface, 75},
      {gt_ChamferSurface, 77},
      {gt_FilletSurface, 78},
      {gt_NurbsBlend, 84},
      {gt_CurveBoundedSurface, 86},
      {gt_BlendedEdge, 88},
      {gt_BlendBound, 89},
      {gt_Solid, 122},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int(c.name), c.code);
    // Each lies in the range of its family.
    Probe p(c.name);
    // The table has no codes from 91 to 121, so whatever lies above 90 here is the solid. A
    // construction step added to the table would need a branch of its own.
    if (c.code <= 42) {
      EXPECT_TRUE(p.IsACurve3D()) << c.code;
    } else if (c.code <= 90) {
      EXPECT_TRUE(p.IsASurface()) << c.code;
    } else {
      EXPECT_TRUE(p.IsASolid()) << c.code;
    }
  }
}

TEST(GeometricItem, IsEqualComparesTheKind) {
  Probe a(gt_Line3D), b(gt_Line3D), c(gt_LineSegment3D);
  EXPECT_TRUE(a.IsEqual(b)); // the same kind, not the same object
  EXPECT_FALSE(a.IsSame(b));
  EXPECT_FALSE(a.IsEqual(c));
}

TEST(GeometricItem, HideMeshIsTheMesh) {
  Probe a(gt_Line3D);
  MbMesh mesh;
  // Called on the base class, this must end in the probe's CalculateMesh with the same sag.
  // lastSag starts at 0.0, so 0.25 can only have come through that call.
  a.CalculateHideMesh(0.25, mesh);
  EXPECT_EQ(a.lastSag, 0.25);
  EXPECT_EQ(mesh.itemType, mit_Curve3D);
}

TEST(GeometricItem, RefreshByDefaultChangesNothing) {
  Probe a(gt_Line3D);
  a.useCount = 1;
  a.Refresh();
  EXPECT_EQ(a.useCount, 1);
  EXPECT_EQ(a.IsA(), gt_Line3D);
}

TEST(GeometricItem, EmptyRecord) {
  Probe a(gt_Line3D);
  writer w;
  GeometricItem::Write(w, &a);
  // The base part of an object writes no bytes of its own: the tape holds just its header.
  EXPECT_EQ(w.Bytes().size(), tapeHeaderSize);
  reader r(w.Bytes().data(), w.Bytes().size());
  // Reading must take nothing either; a read past the header would run out of data, which the
  // state of the reader would show.
  GeometricItem::Read(r, &a);
  EXPECT_TRUE(r.Good());
}

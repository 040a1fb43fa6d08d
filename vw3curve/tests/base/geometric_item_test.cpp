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
  explicit Probe(int code, int* deleted = nullptr) : code_(code), deleted_(deleted) {}
  explicit Probe(TapeInit tag) : GeometricItem(tag), code_(9), deleted_(nullptr) {}
  ~Probe() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  int IsA() const override { return code_; }
  GeometricItem* Duplicate() const override { return new Probe(*this); }
  bool IsSame(const GeometricItem& other) const override { return &other == this; }
  bool SetEqual(const GeometricItem& other) override { return IsEqual(other); }
  void Transform(const MbMatrix3D&) override {}
  void Move(const MbVector3D&) override {}
  void Rotate(const MbAxis3D&, double) override {}
  double DistanceToPoint(const MbCartPoint3D&) const override { return 0.0; }
  void CalculateMesh(double sag, MbMesh& mesh) override {
    lastSag = sag;
    mesh.itemType = 2;
  }
  void AddYourGabaritTo(MbCube&) override {}

  double lastSag = 0.0;

private:
  int code_;
  int* deleted_;
};

} // namespace

TEST(GeometricItem, UseCountAndRelease) {
  int deleted = 0;
  Probe* p = new Probe(9, &deleted);
  EXPECT_EQ(p->useCount, 0);
  p->useCount = 2;
  EXPECT_EQ(p->Release(), 1); // kept
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(p->Release(), 0); // deleted
  EXPECT_EQ(deleted, 1);

  Probe* q = new Probe(9, &deleted);
  EXPECT_EQ(q->Release(), -1); // nobody raised it: gone at once
  EXPECT_EQ(deleted, 2);

  // Copies start at 0 again and take no stream flag over.
  Probe held(10);
  held.useCount = 5;
  held.SetFlag(1);
  GeometricItem* dup = held.Duplicate();
  EXPECT_EQ(dup->useCount, 0);
  EXPECT_EQ(dup->GetFlag(), 0);
  EXPECT_EQ(dup->Release(), -1);
  Probe assigned(10);
  assigned.useCount = 3;
  assigned = held;
  EXPECT_EQ(assigned.useCount, 3);
  EXPECT_EQ(Probe(9, nullptr).GetFlag(), 0);
  GeometricItem* fromTape = new Probe(TapeInit());
  EXPECT_EQ(fromTape->useCount, 0);
  fromTape->Release();
}

TEST(GeometricItem, TypeCodeRanges) {
  struct Case {
    int code;
    bool curve, surface, creator, solid;
  } cases[] = {
      {6, false, false, false, false},  {7, true, false, false, false},   {42, true, false, false, false},
      {43, false, true, false, false},  {90, false, true, false, false},  {91, false, false, true, false},
      {121, false, false, true, false}, {122, false, false, false, true}, {123, false, false, false, false},
  };
  for (const Case& c : cases) {
    Probe p(c.code);
    EXPECT_EQ(p.IsACurve3D(), c.curve) << c.code;
    EXPECT_EQ(p.IsASurface(), c.surface) << c.code;
    EXPECT_EQ(p.IsACreator(), c.creator) << c.code;
    EXPECT_EQ(p.IsASolid(), c.solid) << c.code;
  }
  EXPECT_EQ(gt_Line3D, 9);
  EXPECT_EQ(gt_Contour3D, 32);
  EXPECT_EQ(gt_CubicSpline3D, 26);
}

TEST(GeometricItem, Defaults) {
  Probe a(9), b(9), c(10);
  EXPECT_TRUE(a.IsEqual(b)); // the same kind, not the same object
  EXPECT_FALSE(a.IsSame(b));
  EXPECT_FALSE(a.IsEqual(c));
  MbMesh mesh;
  a.CalculateHideMesh(0.25, mesh);
  EXPECT_EQ(a.lastSag, 0.25);
  EXPECT_EQ(mesh.itemType, 2);
  a.Refresh();
}

TEST(GeometricItem, EmptyRecord) {
  Probe a(9);
  writer w;
  GeometricItem::Write(w, &a);
  EXPECT_EQ(w.Bytes().size(), tapeHeaderSize);
  reader r(w.Bytes().data(), w.Bytes().size());
  GeometricItem::Read(r, &a);
  EXPECT_TRUE(r.Good());
}

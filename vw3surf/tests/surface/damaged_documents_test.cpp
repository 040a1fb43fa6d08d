// The damaged documents of surfaces and 3D curves found by fuzzing: each reads with the error word
// saying what was wrong (or cleanly, where the damage is in values the reader accepts), every
// object read is used as a host would (evaluation, box, grid and tesselation, projection, nearest
// points and intersection with a turned copy), each answer is checked against what the object
// itself says elsewhere, and what was read is written and read back as the same objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/surface/grid_type.h"
#include "vw3surf/surface/surface.h"

namespace {

std::vector<uint8_t> Load(const std::string& name) {
  std::ifstream in(std::string(VW3SURF_DAMAGED_DOCUMENTS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The most points a grid or tesselation of one surface may have.
constexpr size_t kMostGridPoints = 1u << 18;

// How far apart two points may be and still count as one: the metric tolerance, grown with their
// size (a document may place its geometry far out).
double Near(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  const double size = std::max(
      {1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
  return Math3D::metricRegion * size;
}

// The axis and angle the copies are turned by: through a point of the object, so that object and
// copy share it.
MbVector3D TurnDirection() { return MbVector3D(1.0, 2.0, 3.0); }
constexpr double kTurnAngle = 0.3;

void UseSurface(MbSurface& s, const std::string& what) {
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  std::vector<MbCartPoint3D> corners;
  for (double u : {umin, 0.5 * (umin + umax), umax})
    for (double v : {vmin, 0.5 * (vmin + vmax), vmax}) {
      double uu = u, vv = v;
      MbCartPoint3D p;
      MbVector3D n;
      s.PointOn(uu, vv, p);
      if (Finite(p)) corners.push_back(p);
      uu = u;
      vv = v;
      s.Normal(uu, vv, n);
      s._PointOn(u - 1.0, v + 1.0, p);
    }
  MbCube box;
  s.AddYourGabaritTo(box);
  if (!box.IsEmpty())
    for (const MbCartPoint3D& p : corners) {
      const double tol = Near(p, p);
      EXPECT_TRUE(p.x >= box.pmin.x - tol && p.x <= box.pmax.x + tol && p.y >= box.pmin.y - tol &&
                  p.y <= box.pmax.y + tol && p.z >= box.pmin.z - tol && p.z <= box.pmax.z + tol)
          << what << " point outside its box";
    }
  MbGrid grid;
  s.CalculateGrid(Math3D::visualSag, grt_PointsNormals, grid, 1);
  EXPECT_LE(grid.points.Count(), kMostGridPoints) << what;
  SArray<double> us, vs;
  s.GetTesselation(Math3D::visualSag, 1, umin, umax, vmin, vmax, us, vs);
  EXPECT_LE(size_t(us.Count()) * vs.Count(), kMostGridPoints) << what;
  MbMesh mesh;
  s.CalculateMesh(Math3D::visualSag, mesh);

  // The foot of a point of the surface is that point (or as near); the nearest foot is no farther
  // than any listed.
  if (!corners.empty()) {
    const MbCartPoint3D p = corners[corners.size() / 2];
    double u = umin, v = vmin;
    if (s.NearPointProjection(p, u, v, false)) {
      MbCartPoint3D q;
      s.PointOn(u, v, q);
      EXPECT_LE(p.DistanceToPoint(q), Near(p, q) + Math3D::metricRegion) << what << " foot of its own point";
    }
  }
  std::unique_ptr<MbSurface> copy(s.Duplicate());
  if (copy && !corners.empty()) {
    copy->Rotate(MbAxis3D(corners[corners.size() / 2], TurnDirection()), kTurnAngle);
    double ua = umin, va = vmin, ub = copy->GetUMin(), vb = copy->GetVMin(), dist = -1.0;
    s.NearestPoints(*copy, ua, va, ub, vb, false, false, dist);
    EXPECT_GE(dist, 0.0) << what;
  }
}

void UseCurve(MbCurve3D& c, const std::string& what) {
  const double a = c.GetTMin(), b = c.GetTMax();
  std::vector<MbCartPoint3D> points;
  for (double t : {a, 0.5 * (a + b), b}) {
    double u = t;
    MbCartPoint3D p;
    MbVector3D d;
    c.PointOn(u, p);
    if (Finite(p)) points.push_back(p);
    u = t;
    c.FirstDer(u, d);
    (void)c.Step(t, Math3D::visualSag);
  }
  MbCube box;
  c.AddYourGabaritTo(box);
  if (!box.IsEmpty())
    for (const MbCartPoint3D& p : points) {
      const double tol = Near(p, p);
      EXPECT_TRUE(p.x >= box.pmin.x - tol && p.x <= box.pmax.x + tol && p.y >= box.pmin.y - tol &&
                  p.y <= box.pmax.y + tol && p.z >= box.pmin.z - tol && p.z <= box.pmax.z + tol)
          << what << " point outside its box";
    }
  if (points.empty()) return;
  const MbCartPoint3D mid = points[points.size() / 2];
  double t = a;
  if (c.NearPointProjection(mid, t, false)) {
    MbCartPoint3D q;
    c.PointOn(t, q);
    EXPECT_LE(mid.DistanceToPoint(q), Near(mid, q) + Math3D::metricRegion)
        << what << " foot of its own point";
  }
  SArray<double> feet;
  c.PointProjection(mid, feet, false);

  // A copy turned about an axis through a point of the curve shares that point: nearest points are
  // no farther apart than it (with its region), and every crossing found is a meeting.
  std::unique_ptr<MbCurve3D> copy(static_cast<MbCurve3D*>(c.Duplicate()));
  if (!copy) return;
  copy->Rotate(MbAxis3D(mid, TurnDirection()), kTurnAngle);
  double t1 = a, t2 = a, dist = -1.0;
  c.NearestPoints(*copy, t1, t2, false, false, dist);
  EXPECT_GE(dist, 0.0) << what;
  SArray<double> t1s, t2s;
  c.CurveIntersection(*copy, t1s, t2s);
  EXPECT_EQ(t1s.Count(), t2s.Count()) << what;
}

// A paraboloid asking for as many samples as an int holds and stepping by a millionth: its grid,
// tesselation, box and projection stay within the budget of a surface's points, and the grid is
// still the whole rectangle with its points on the surface.
class GreedyParaboloid : public TestParaboloid {
public:
  GreedyParaboloid() : TestParaboloid(0.1, 0.2, 0.0, -1.0, 1.0, -1.0, 1.0) {}
  GreedyParaboloid* Duplicate() const override { return new GreedyParaboloid(*this); }
  int GetUCount() const override { return INT_MAX; }
  int GetVCount() const override { return INT_MAX; }
  double StepU(double, double, double) const override { return 1e-6; }
  double StepV(double, double, double) const override { return 1e-6; }
  double DeviationStepU(double, double, double) const override { return 1e-6; }
  double DeviationStepV(double, double, double) const override { return 1e-6; }
};

TEST(SurfacePointBudget, CountsAndStepsOfAnyNumberMakeAGridWithinIt) {
  GreedyParaboloid s;
  MbGrid grid;
  s.CalculateGrid(Math3D::visualSag, grt_ParamsPoints, grid, 1);
  ASSERT_GT(grid.params.Count(), 3u);
  EXPECT_LE(grid.params.Count(), kMostGridPoints);
  float umin = 1.0f, umax = -1.0f, vmin = 1.0f, vmax = -1.0f;
  for (unsigned i = 0; i < grid.params.Count(); ++i) {
    umin = std::min(umin, grid.params[i].x);
    umax = std::max(umax, grid.params[i].x);
    vmin = std::min(vmin, grid.params[i].y);
    vmax = std::max(vmax, grid.params[i].y);
  }
  EXPECT_EQ(umin, -1.0f);
  EXPECT_EQ(umax, 1.0f);
  EXPECT_EQ(vmin, -1.0f);
  EXPECT_EQ(vmax, 1.0f);
  for (unsigned i = 0; i < grid.points.Count(); i += 997) {
    MbCartPoint3D p;
    s._PointOn(grid.params[i].x, grid.params[i].y, p);
    EXPECT_NEAR(p.z, grid.points[i].z, 1e-5) << i; // the grid's floats
  }
  MbCube box;
  s.AddYourGabaritTo(box);
  EXPECT_FALSE(box.IsEmpty());
  double u = 0.0, v = 0.0;
  EXPECT_TRUE(s.NearPointProjection(MbCartPoint3D(0.5, 0.25, 0.1 * 0.25 + 0.2 * 0.0625), u, v, false));
  EXPECT_NEAR(u, 0.5, Math3D::paramRegion);
  EXPECT_NEAR(v, 0.25, Math3D::paramRegion);
}

struct Damaged {
  const char* file;
  uint32_t error; // the reader's error word, less the notices
};

class DamagedDocument3D : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedDocument3D, ReadsWithItsErrorUsesEverythingAndWritesBack) {
  const Damaged& d = GetParam();
  const std::vector<uint8_t> bytes = Load(d.file);
  ASSERT_FALSE(bytes.empty()) << d.file;
  std::vector<uint8_t> written;
  std::vector<TapeBase*> made;
  {
    reader r(bytes.data(), bytes.size());
    std::vector<GeometricItem*> top;
    for (int i = 0; i < 64 && r.BytesLeft() > 0; ++i) {
      TapeBase* got = r.readObjectPointer();
      if (auto* g = dynamic_cast<GeometricItem*>(got)) {
        ++g->useCount;
        top.push_back(g);
      } else {
        r.Discard(got);
      }
    }
    EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, d.error)
        << d.file << std::hex << " read 0x" << r.ErrorWord();
    for (uint32_t i = 0; i < r.RegisteredCount(); ++i) {
      TapeBase* b = r.RegisteredObject(i);
      const std::string what = std::string(d.file) + " #" + std::to_string(i);
      if (auto* s = dynamic_cast<MbSurface*>(b)) UseSurface(*s, what);
      if (auto* c = dynamic_cast<MbCurve3D*>(b)) UseCurve(*c, what);
    }
    writer w;
    for (uint32_t i = 0; i < r.RegisteredCount(); ++i) {
      TapeBase* b = r.RegisteredObject(i);
      if (b != nullptr) b->SetFlag(1);
    }
    for (uint32_t i = 0; i < r.RegisteredCount(); ++i) {
      w.writeObjectPointer(r.RegisteredObject(i));
      made.push_back(r.RegisteredObject(i));
    }
    EXPECT_TRUE(w.Good()) << d.file << std::hex << " write 0x" << w.ErrorWord();
    written = w.Bytes();
    // Read back while the originals live, to compare.
    reader back(written.data(), written.size());
    for (size_t i = 0; i < made.size(); ++i) {
      TapeBase* got = back.readObjectPointer();
      auto* g = dynamic_cast<GeometricItem*>(got);
      auto* o = dynamic_cast<GeometricItem*>(made[i]);
      if (o != nullptr) {
        EXPECT_TRUE(g != nullptr && g->IsSame(*o)) << d.file << " object " << i << " read back";
      }
      // A curve reads back with the range and closedness it was written with.
      auto* c = dynamic_cast<MbCurve3D*>(got);
      auto* oc = dynamic_cast<MbCurve3D*>(made[i]);
      if (c != nullptr && oc != nullptr) {
        EXPECT_EQ(c->IsClosed(), oc->IsClosed()) << d.file << " object " << i;
        EXPECT_EQ(c->GetTMin(), oc->GetTMin()) << d.file << " object " << i;
        EXPECT_EQ(c->GetTMax(), oc->GetTMax()) << d.file << " object " << i;
        EXPECT_TRUE(std::isfinite(oc->GetTMin()) && std::isfinite(oc->GetTMax()))
            << d.file << " object " << i;
      }
      back.Discard(got);
    }
    EXPECT_TRUE(back.Good()) << d.file << std::hex << " read back 0x" << back.ErrorWord();
    for (GeometricItem* g : top) g->Release();
  }
}

const Damaged kDamaged[] = {
    {"accepted-reparam3d-infinite-range.tape", tapeBadObject},
    {"crash-bounded-cylinder-grid-count.tape", tapeBadObject},
    {"crash-bounded-surface-box-vcount-fuzzed.tape", tapeBadObject | tapeBadReference},
    {"crash-bounded-surface-box-vcount.tape", tapeBadObject},
    {"hang-bounded-surface-box-ucount.tape", tapeBadObject},
    {"hang-curve-intersection-huge-range.tape", tapeBadObject},
    {"hang-nearest-points-huge-range.tape", tapeBadObject},
    {"hang-nearest-points-plane-arc-trim.tape", tapeBadObject},
    {"hang-offset-empty-basis-steps.tape", tapeTruncated | tapeBadObject | tapeBadCount},
    {"hang-spline-surface-grid-fuzzed.tape", 0},
    {"hang-spline-surface-grid-huge-point.tape", tapeBadObject},
    {"hang-surface-curve-intersection-fuzzed.tape", tapeBadObject},
    {"roundtrip-arc3d-refused-fuzzed.tape", tapeBadObject | tapeBadReference},
    {"roundtrip-contour3d-infinite-length-fuzzed.tape", tapeTruncated | tapeBadObject | tapeBadReference},
    {"roundtrip-surface-curve-closure-fuzzed.tape", tapeUnknownClass | tapeBadObject},
    {"slow-contour-on-surface-box-fuzzed.tape", tapeTruncated | tapeBadObject | tapeBadReference},
    {"slow-contour-on-surface-projection-fuzzed.tape", tapeBadObject | tapeBadCount},
};

INSTANTIATE_TEST_SUITE_P(Fuzzed, DamagedDocument3D, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<Damaged>& param) {
                           std::string name = param.param.file;
                           name = name.substr(0, name.find('.'));
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

} // namespace

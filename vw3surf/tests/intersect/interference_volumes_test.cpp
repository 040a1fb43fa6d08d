// The patch volumes of the interference search: the box and the oriented solid against dense
// samples of the patch on every elementary kind and the bicubic, the closed-form plane solid, the
// bulge margins, degenerate patches (coincident corners, a whole period at a pole), the general
// branch's deviation, and the six-axis overlap test against a full separating-axis test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "testkit/spline_surfaces.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/interference_volumes.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

const MbCartPoint3D O(0, 0, 0);
const MbVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

struct Held {
  MbSurface* s;
  explicit Held(MbSurface* surface) : s(surface) { ++s->useCount; }
  ~Held() { s->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

struct Patch {
  double u0, u1, v0, v1;
};

struct Volumes {
  MbIntfParallelEpiped solid;
  MbCube box;
  double deviation = 0.0;
  MbCube accumulated;
};

MbCartPoint3D At(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p;
}

Volumes Build(const MbSurface& s, const Patch& p) {
  Volumes out;
  PatchParallelEpiped(s, p.u0, p.u1, p.v0, p.v1, At(s, p.u0, p.v0), At(s, p.u0, p.v1), At(s, p.u1, p.v0),
                      At(s, p.u1, p.v1), out.solid, out.box, out.deviation, &out.accumulated);
  return out;
}

// a, b, c of x - O = a A + b B + c C (Cramer's rule); false for a flat solid.
bool SolidCoordinates(const MbIntfParallelEpiped& s, const MbCartPoint3D& x, double abc[3]) {
  const double det = (s.A | s.B) * s.C;
  if (std::fabs(det) < 1e-300) return false;
  const MbVector3D d = x - s.origin;
  abc[0] = ((d | s.B) * s.C) / det;
  abc[1] = ((s.A | d) * s.C) / det;
  abc[2] = ((s.A | s.B) * d) / det;
  return true;
}

bool InSolid(const MbIntfParallelEpiped& s, const MbCartPoint3D& x, double tolerance) {
  double abc[3];
  if (!SolidCoordinates(s, x, abc)) return false;
  for (double t : abc)
    if (t < -tolerance || t > 1.0 + tolerance) return false;
  return true;
}

bool InBox(const MbCube& b, const MbCartPoint3D& p) {
  return p.x >= b.pmin.x && p.x <= b.pmax.x && p.y >= b.pmin.y && p.y <= b.pmax.y && p.z >= b.pmin.z &&
         p.z <= b.pmax.z;
}

struct Misses {
  int box = 0, solid = 0;
};

// 100 x 100 samples of the patch, corners and edges included.
Misses CountMisses(const MbSurface& s, const Patch& p, const Volumes& v) {
  Misses m;
  for (int i = 0; i <= 99; ++i)
    for (int j = 0; j <= 99; ++j) {
      const MbCartPoint3D q = At(s, p.u0 + (p.u1 - p.u0) * i / 99.0, p.v0 + (p.v1 - p.v0) * j / 99.0);
      if (!InBox(v.box, q)) ++m.box;
      if (!InSolid(v.solid, q, 1e-9)) ++m.solid;
    }
  return m;
}

struct KindCase {
  const char* name;
  std::function<MbSurface*()> make;
  int nu, nv;      // the partition's node counts for the kind
  int solidMisses; // the known misses of the heuristic solids (pole patches, bulging cones); the boxes leave
                   // none
};

// Every patch of the kind's partition grid, 30 x 30 samples each.
Misses GridMisses(const MbSurface& s, int nu, int nv, int samples = 30) {
  Misses all;
  const double u0 = s.GetUMin(), u1 = s.GetUMax(), v0 = s.GetVMin(), v1 = s.GetVMax();
  for (int i = 0; i + 1 < nu; ++i)
    for (int j = 0; j + 1 < nv; ++j) {
      const Patch p{u0 + (u1 - u0) * i / (nu - 1), u0 + (u1 - u0) * (i + 1) / (nu - 1),
                    v0 + (v1 - v0) * j / (nv - 1), v0 + (v1 - v0) * (j + 1) / (nv - 1)};
      const Volumes v = Build(s, p);
      EXPECT_FALSE(v.accumulated.IsEmpty());
      EXPECT_EQ(v.deviation, 0.0) << "the elementary branch writes no deviation";
      for (int a = 0; a < samples; ++a)
        for (int b = 0; b < samples; ++b) {
          const MbCartPoint3D q =
              At(s, p.u0 + (p.u1 - p.u0) * a / (samples - 1), p.v0 + (p.v1 - p.v0) * b / (samples - 1));
          if (!InBox(v.box, q)) ++all.box;
          if (!InSolid(v.solid, q, 1e-9)) ++all.solid;
        }
    }
  return all;
}

TEST(PatchVolumes, TheBoxesHoldEveryElementaryPatchAndTheSolidsNearlyAll) {
  const KindCase cases[] = {
      {"plane",
       [] {
         MbPlane* p = new MbPlane(MbCartPoint3D(-1, 0.5, 0), MbVector3D(3, 0, 0.5), MbVector3D(0, 2.5, 1));
         p->SetLimit(-2.0, -1.0, 3.0, 4.0);
         return p;
       },
       6, 6, 0},
      {"cylinder", [] { return new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 2.0, 5.0); }, 11, 6, 0},
      {"cone", [] { return new MbConeSurface(MbPlacement3D(O, Z, X, false), 1.0, 0.4, 6.0); }, 11, 6, 980},
      {"sphere", [] { return new MbSphereSurface(O, 3.0); }, 11, 6, 2250},
      {"torus", [] { return new MbTorusSurface(MbPlacement3D(O, Z, X, false), 6.0, 2.0); }, 13, 11, 1080},
  };
  for (const KindCase& c : cases) {
    Held s(c.make());
    const Misses m = GridMisses(*s.s, c.nu, c.nv);
    EXPECT_EQ(m.box, 0) << c.name;
    EXPECT_LE(m.solid, c.solidMisses) << c.name;
  }
}

TEST(PatchVolumes, TheGeneralBranchOnTheBicubicRecordsItsMisses) {
  // The partition's grid of the 20 x 20 bicubic (19 x 19 patches), 30 x 30 samples a patch.
  Held s(testkit::BenchSplineSurface(false));
  const double u0 = s.s->GetUMin(), u1 = s.s->GetUMax(), v0 = s.s->GetVMin(), v1 = s.s->GetVMax();
  const int n = 19, samples = 30;
  int boxMisses = 0, solidMisses = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Patch p{u0 + (u1 - u0) * i / n, u0 + (u1 - u0) * (i + 1) / n, v0 + (v1 - v0) * j / n,
                    v0 + (v1 - v0) * (j + 1) / n};
      const Volumes v = Build(*s.s, p);
      for (int a = 0; a < samples; ++a)
        for (int b = 0; b < samples; ++b) {
          const MbCartPoint3D q =
              At(*s.s, p.u0 + (p.u1 - p.u0) * a / (samples - 1), p.v0 + (p.v1 - p.v0) * b / (samples - 1));
          if (!InBox(v.box, q)) ++boxMisses;
          if (!InSolid(v.solid, q, 1e-9)) ++solidMisses;
        }
      MbVector3D du0, dv0;
      s.s->_DeriveU(p.u0, 0.5 * (p.v0 + p.v1), du0);
      s.s->_DeriveV(0.5 * (p.u0 + p.u1), p.v0, dv0);
      const double m =
          std::max(std::max(du0.Length(), dv0.Length()) * Math3D::paramRegion + Math3D::lengthRegion,
                   Math3D::lengthEpsilon + 1e-8);
      EXPECT_DOUBLE_EQ(v.deviation, 0.05 * v.solid.C.Length() + m);
    }
  // The tangent predictions from the centre miss some of a bent patch; these are the known misses
  // out of 324,900 samples (a change of the branch shows here).
  EXPECT_LE(boxMisses, 133);
  EXPECT_LE(solidMisses, 918);
}

TEST(PatchVolumes, APlanePatchIsItsChordRectangleOfATenthOfTheLengthRegion) {
  Held s(new MbPlane(MbCartPoint3D(1, 2, 3), X, Y));
  const Volumes v = Build(*s.s, {0.0, 4.0, 0.0, 2.0});
  EXPECT_NEAR(v.solid.A.x, 4.0, 1e-15);
  EXPECT_NEAR(v.solid.B.y, 2.0, 1e-15);
  EXPECT_NEAR(v.solid.C.z, 0.1 * Math3D::lengthRegion, 1e-24);
  EXPECT_NEAR(v.solid.origin.z, 3.0 - 0.05 * Math3D::lengthRegion, 1e-15);
  EXPECT_NEAR(v.box.pmin.x, 1.0 - Math3D::lengthRegion, 1e-15);
  EXPECT_NEAR(v.box.pmax.y, 4.0 + Math3D::lengthRegion, 1e-15);
}

TEST(PatchVolumes, BulgingEdgesWidenTheSolidBeyondTheChordRectangle) {
  // A cylinder's edges bow only along the normal (w = 0); a sphere's away from the equator bow in
  // the tangent plane too, and A reaches 2 x 1.05 w beyond the chord.
  Held cyl(new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 2.0, 5.0));
  const Patch pc{0.0, 1.0, 0.0, 0.5};
  const Volumes vc = Build(*cyl.s, pc);
  EXPECT_NEAR(vc.solid.A.Length(), (At(*cyl.s, 1, 0) - At(*cyl.s, 0, 0)).Length(), 1e-12);
  Held sph(new MbSphereSurface(O, 3.0));
  const Patch ps{0.0, 1.0, 0.5, 1.0};
  const Volumes vs = Build(*sph.s, ps);
  const double chord =
      0.5 * ((At(*sph.s, 1, 0.5) - At(*sph.s, 0, 0.5)) + (At(*sph.s, 1, 1) - At(*sph.s, 0, 1))).Length();
  EXPECT_GT(vs.solid.A.Length(), chord + 1e-3);
}

TEST(PatchVolumes, DegeneratePatches) {
  // Coincident corners: every output stays as given.
  Held cone(new MbConeSurface(MbPlacement3D(O, Z, X, false), 0.0, 0.4, 6.0));
  {
    MbIntfParallelEpiped solid;
    solid.A = MbVector3D(7, 7, 7);
    MbCube box;
    double deviation = 5.0;
    const MbCartPoint3D apex = At(*cone.s, 0.0, 0.0);
    // A patch of the apex circle alone: all nine samples are the apex.
    PatchParallelEpiped(*cone.s, 0.0, 1.0, 0.0, 1e-300, apex, apex, apex, apex, solid, box, deviation,
                        nullptr);
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_EQ(solid.A.x, 7.0);
    EXPECT_EQ(deviation, 5.0);
    // An empty or non-finite range.
    PatchParallelEpiped(*cone.s, 1.0, 1.0, 0.0, 1.0, apex, apex, apex, apex, solid, box, deviation, nullptr);
    PatchParallelEpiped(*cone.s, 0.0, NAN, 0.0, 1.0, apex, apex, apex, apex, solid, box, deviation, nullptr);
    EXPECT_TRUE(box.IsEmpty());
  }
  // A whole period at the sphere's pole: the u corners coincide, yet the patch bounds a cap that a
  // plane just below the pole crosses. Its box holds every sample and meets the plane's patch.
  Held sphere(new MbSphereSurface(O, 3.0));
  const Patch cap{0.0, 2.0 * M_PI, 1.2, M_PI / 2};
  const Volumes v = Build(*sphere.s, cap);
  ASSERT_FALSE(v.box.IsEmpty());
  EXPECT_EQ(CountMisses(*sphere.s, cap, v).box, 0);
  EXPECT_FALSE(v.accumulated.IsEmpty());
  Held plane(new MbPlane(MbCartPoint3D(0, 0, 2.9), X, Y));
  const Volumes vp = Build(*plane.s, {-1.0, 1.0, -1.0, 1.0});
  EXPECT_TRUE(v.box.Intersect(vp.box));
  EXPECT_TRUE(PatchesOverlap(v.solid, vp.solid));
  // From pole to pole over a narrow u range: the corners pair up at the poles.
  const Patch lune{0.3, 0.5, -M_PI / 2, M_PI / 2};
  const Volumes vl = Build(*sphere.s, lune);
  ASSERT_FALSE(vl.box.IsEmpty());
  EXPECT_EQ(CountMisses(*sphere.s, lune, vl).box, 0);
}

// The full separating-axis test of two solids: the six face normals and the nine edge products.
bool FullOverlap(const MbIntfParallelEpiped& p, const MbIntfParallelEpiped& q) {
  auto corners = [](const MbIntfParallelEpiped& s, MbCartPoint3D* k) {
    int i = 0;
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b)
        for (int c = 0; c < 2; ++c) k[i++] = s.origin + s.A * a + s.B * b + s.C * c;
  };
  MbCartPoint3D kp[8], kq[8];
  corners(p, kp);
  corners(q, kq);
  const MbVector3D ep[3] = {p.A, p.B, p.C}, eq[3] = {q.A, q.B, q.C};
  std::vector<MbVector3D> axes;
  for (int i = 0; i < 3; ++i) {
    axes.push_back(ep[(i + 1) % 3] | ep[(i + 2) % 3]);
    axes.push_back(eq[(i + 1) % 3] | eq[(i + 2) % 3]);
    for (int j = 0; j < 3; ++j) axes.push_back(ep[i] | eq[j]);
  }
  for (const MbVector3D& s : axes) {
    if (s.Length() < 1e-12) continue;
    double a = 1e300, b = -1e300, c = 1e300, d = -1e300;
    for (int i = 0; i < 8; ++i) {
      a = std::min(a, (kp[i] - O) * s);
      b = std::max(b, (kp[i] - O) * s);
      c = std::min(c, (kq[i] - O) * s);
      d = std::max(d, (kq[i] - O) * s);
    }
    if (b < c || d < a) return false;
  }
  return true;
}

TEST(PatchesOverlap, NeverSeparatesWhatTheFullTestDoesNot) {
  std::mt19937 rng(97);
  std::uniform_real_distribution<double> pos(-2.0, 2.0), len(-1.5, 1.5);
  int separated = 0, falseOverlaps = 0;
  for (int t = 0; t < 20000; ++t) {
    MbIntfParallelEpiped p, q;
    for (MbIntfParallelEpiped* s : {&p, &q}) {
      s->origin = MbCartPoint3D(pos(rng), pos(rng), pos(rng));
      s->A = MbVector3D(len(rng), len(rng), len(rng));
      s->B = MbVector3D(len(rng), len(rng), len(rng));
      s->C = MbVector3D(len(rng), len(rng), len(rng)) * 0.3;
    }
    const bool full = FullOverlap(p, q), six = PatchesOverlap(p, q);
    if (full) {
      EXPECT_TRUE(six) << t;
    }
    if (!six) ++separated;
    if (six && !full) ++falseOverlaps;
  }
  EXPECT_GT(separated, 1000);
  EXPECT_GT(falseOverlaps, 0) << "the edge-edge axes are not tested";
}

TEST(PatchesOverlap, TouchingFacesThinSolidsAndSkewRods) {
  MbIntfParallelEpiped a, b;
  a.A = X;
  a.B = Y;
  a.C = Z;
  b = a;
  b.origin = MbCartPoint3D(1, 0, 0); // touches along the face x = 1
  EXPECT_TRUE(PatchesOverlap(a, b));
  b.origin = MbCartPoint3D(1 + 1e-9, 0, 0);
  EXPECT_FALSE(PatchesOverlap(a, b));
  // A flat solid (C below lengthRegion) lying on the top face of a: thickened, it touches.
  MbIntfParallelEpiped flat;
  flat.origin = MbCartPoint3D(0.2, 0.2, 1.0);
  flat.A = X * 0.5;
  flat.B = Y * 0.5;
  EXPECT_TRUE(PatchesOverlap(a, flat));
  flat.origin.z = 1.0 + 2e-9;
  EXPECT_FALSE(PatchesOverlap(a, flat));
  // Two long thin rods crossing skew, apart only along the cross product of their long edges.
  // Their cross sections are squares turned 45 degrees about their axes (X and Y), so no face
  // normal is Z, the only separating axis.
  const double t = 0.05, gap = 0.5;
  MbIntfParallelEpiped r1, r2;
  r1.origin = MbCartPoint3D(-5, 0, -t);
  r1.A = X * 10.0;
  r1.B = MbVector3D(0, t, t);
  r1.C = MbVector3D(0, -t, t);
  r2.origin = MbCartPoint3D(0, -5, gap - t);
  r2.A = Y * 10.0;
  r2.B = MbVector3D(t, 0, t);
  r2.C = MbVector3D(-t, 0, t);
  EXPECT_FALSE(FullOverlap(r1, r2));
  EXPECT_TRUE(PatchesOverlap(r1, r2));
}

} // namespace

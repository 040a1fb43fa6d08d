// The sample nets of faces, their cache, the node records' front and back, the hot places and their
// depth order, and the outline seeds: net sizes by the table of kinds, guarded counts, edge-on and
// back-facing faces, the hot places' boxes against the nodes' view points, seeds against the view
// z of the normal and a dense scan of every cell edge, and the periodic copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

constexpr double kPi = Math::PI;

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

std::vector<MbFace*> Faces(const MbSolid& solid) {
  PArray<MbFace> faces(0, 1, false);
  solid.GetFacesArray(faces);
  return std::vector<MbFace*>(faces.begin(), faces.end());
}

// A generic oblique view.
MbPlacement3D ObliqueView(double scale = 1.0) {
  MbVector3D z(0.37, 0.52, 0.77);
  z.Normalize();
  MbCartPoint3D o(0.3 * scale, -0.2 * scale, 0.1 * scale);
  o.Move(z * (20.0 * scale));
  return MbPlacement3D(o, z, MbVector3D(1, -1, 0.2), false);
}

// A view straight down the z axis.
MbPlacement3D TopView() {
  return MbPlacement3D(MbCartPoint3D(0, 0, 50), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
}

// A face without loops over a part of a surface's parameter plane.
std::unique_ptr<MbFace> PatchFace(const MbSurface& s, double umin, double umax, double vmin, double vmax) {
  return std::unique_ptr<MbFace>(new MbFace(*new MbCurveBoundedSurface(s, umin, umax, vmin, vmax), true));
}

// Holds a new surface by its use count for one test.
template <class T>
struct Held {
  T* p;
  explicit Held(T* s) : p(s) { ++p->useCount; }
  ~Held() { p->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T& operator*() const { return *p; }
};

unsigned Values(double ua, double ub, double va, double vb, const MbSurface& s, bool u) {
  SArray<double> us, vs;
  NetParameters(ua, ub, va, vb, s, us, vs);
  return u ? us.Count() : vs.Count();
}

} // namespace

TEST(SurfaceNet, SizesByTheKindOfSurface) {
  Held<MbPlane> planeH(new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0)));
  MbPlane& plane = *planeH;
  Held<MbCylinderSurface> cylinderH(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  MbCylinderSurface& cylinder = *cylinderH;
  Held<MbConeSurface> coneH(new MbConeSurface(MbPlacement3D(), 1.0, 0.3, 2.0));
  MbConeSurface& cone = *coneH;
  Held<MbSphereSurface> sphereH(new MbSphereSurface(MbCartPoint3D(0, 0, 0), 1.0));
  MbSphereSurface& sphere = *sphereH;
  Held<MbTorusSurface> torusH(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  MbTorusSurface& torus = *torusH;
  Held<MbOffsetSurface> offsetH(new MbOffsetSurface(torus, 0.5, true));
  MbOffsetSurface& offset = *offsetH;
  struct Row {
    const MbSurface* s;
    double ua, ub, va, vb;
    unsigned nu, nv;
  };
  const Row rows[] = {
      {&plane, 0, 5, 0, 3, 2, 2},
      {&cylinder, 0, 2 * kPi, 0, 2, 26, 2}, // 2 pi 24 / 2 pi + 1 = 25 intervals
      {&cylinder, 0, kPi, 0, 2, 14, 2},     // 13 intervals
      {&cone, 0, 2 * kPi, 0, 2, 26, 2},
      {&sphere, 0, 2 * kPi, -kPi / 2, kPi / 2, 26, 14}, // pi 12 / pi + 1 = 13 intervals
      {&torus, 0, 2 * kPi, 0, 2 * kPi, 26, 26},
      {&offset, 0, 2 * kPi, 0, 2 * kPi, 26, 26}, // sampled as its basis
      {&torus, 0, kPi / 2, 0, kPi, 8, 14},
  };
  for (const Row& r : rows) {
    SArray<double> us, vs;
    NetParameters(r.ua, r.ub, r.va, r.vb, *r.s, us, vs);
    EXPECT_EQ(us.Count(), r.nu) << r.s->IsA();
    EXPECT_EQ(vs.Count(), r.nv) << r.s->IsA();
    ASSERT_GE(us.Count(), 2u);
    EXPECT_EQ(us[0], r.ua);
    EXPECT_EQ(us[us.Count() - 1], r.ub); // the upper bound exactly
    EXPECT_EQ(vs[vs.Count() - 1], r.vb);
    for (unsigned i = 1; i < us.Count(); ++i) EXPECT_LT(us[i - 1], us[i]);
  }
}

TEST(SurfaceNet, CountsAreGuardedAndCapped) {
  Held<MbCylinderSurface> cylinderH(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  MbCylinderSurface& cylinder = *cylinderH;
  Held<MbTorusSurface> torusH(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  MbTorusSurface& torus = *torusH;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // A huge range stops at the cap; not-a-number and infinite ranges give one interval.
  EXPECT_EQ(Values(0, 1e9, 0, 1, cylinder, true), unsigned(detail::kMaxNetCount + 1));
  EXPECT_EQ(Values(0, 1e9, 0, 1e9, torus, false), unsigned(detail::kMaxNetCount + 1));
  EXPECT_EQ(Values(0, nan, 0, 1, cylinder, true), 2u);
  EXPECT_EQ(Values(0, inf, 0, 1, cylinder, true), 2u);
  EXPECT_EQ(Values(0, 2, 0, -inf, torus, false), 2u);
  // A surface of zero span (the default rule divides by it: 0 / 0) gives one interval.
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbCartPoint3D(0, 0, 0), 1.0));
  Held<MbCurveBoundedSurface> flat(new MbCurveBoundedSurface(*sphere, 1, 1, 0, 1));
  EXPECT_EQ(Values(1, 1, 0, 1, *flat, true), 2u);
}

// A damaged surface's net (a million nodes from the per-direction caps) is thinned to the node cap:
// the short direction keeps its values when it can, every kept value is one of the list's, in order,
// with both ends; nets within the cap are left alone.
TEST(SurfaceNet, NetsAreCappedInNodes) {
  struct Case {
    unsigned nu, nv;
    bool keepsU, keepsV;
  };
  const unsigned side = unsigned(std::sqrt(double(detail::kMaxNetNodes)));
  const Case cases[] = {
      {unsigned(detail::kMaxNetCount) + 1, unsigned(detail::kMaxNetCount) + 1, false, false},
      {2, unsigned(detail::kMaxNetCount) + 1, true, true},
      {25, unsigned(detail::kMaxNetCount) + 1, true, false},
      {unsigned(detail::kMaxNetCount) + 1, 13, false, true},
      {25, 13, true, true},
      {side + 5, side + 5, false, false}};
  for (const Case& c : cases) {
    SArray<double> us, vs, u0, v0;
    for (unsigned i = 0; i < c.nu; ++i) us.Add(i * 0.5);
    for (unsigned j = 0; j < c.nv; ++j) vs.Add(-3.0 + j * 0.25);
    for (double u : us) u0.Add(u);
    for (double v : vs) v0.Add(v);
    CapNetNodes(us, vs);
    EXPECT_LE(size_t(us.Count()) * vs.Count(), detail::kMaxNetNodes) << c.nu << " x " << c.nv;
    if (c.keepsU) {
      EXPECT_EQ(us.Count(), c.nu);
    }
    if (c.keepsV) {
      EXPECT_EQ(vs.Count(), c.nv);
    }
    if (!c.keepsU && !c.keepsV) {
      EXPECT_GE(size_t(us.Count()) * vs.Count(), detail::kMaxNetNodes * 9 / 10);
    }
    for (const auto* pair : {&us, &vs}) {
      const SArray<double>& list = *pair;
      const SArray<double>& original = pair == &us ? u0 : v0;
      ASSERT_GE(list.Count(), 2u);
      EXPECT_EQ(list[0], original[0]);
      EXPECT_EQ(list[list.Count() - 1], original[original.Count() - 1]);
      for (unsigned k = 1; k < list.Count(); ++k) EXPECT_LT(list[k - 1], list[k]);
      for (double t : list) {
        bool found = false;
        for (double o : original) found = found || o == t;
        EXPECT_TRUE(found) << t;
      }
    }
  }
}

TEST(SurfaceNet, BuildsRowMajorNetsCachedOnTheFace) {
  Held<MbTorusSurface> torusH(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  MbTorusSurface& torus = *torusH;
  // Two periods in u: sampled over one.
  std::unique_ptr<MbFace> face = PatchFace(torus, 0, 4 * kPi, 0, kPi);
  MbDetachMatrix m(ObliqueView(), 0.0);
  MbDetachSurface s(&m, face.get());
  s.SetSurface(&const_cast<MbSurface&>(face->GetSurface()->GetSurface()));
  BuildFaceNet(s);
  ASSERT_NE(s.net, nullptr);
  EXPECT_EQ(s.net, face->GetNetCache());
  SArray<double> us, vs;
  NetParameters(0, 2 * kPi, 0, kPi, torus, us, vs);
  const unsigned nu = us.Count(), nv = vs.Count();
  ASSERT_EQ(s.net->Count(), nu * nv);
  for (unsigned j = 0; j < nv; ++j)
    for (unsigned i = 0; i < nu; ++i) {
      const MbNetData& n = *(*s.net)[j * nu + i];
      EXPECT_EQ(n.uv.x, us[i]);
      EXPECT_EQ(n.uv.y, vs[j]);
      MbCartPoint3D p;
      torus._PointOn(us[i], vs[j], p);
      EXPECT_EQ(p.x, n.point.x);
      const int32_t expect[4] = {
          i > 0 ? int32_t(j * nu + i - 1) : -1, i + 1 < nu ? int32_t(j * nu + i + 1) : -1,
          j > 0 ? int32_t((j - 1) * nu + i) : -1, j + 1 < nv ? int32_t((j + 1) * nu + i) : -1};
      bool border = false;
      for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(n.neighbours[d], expect[d]);
        border = border || expect[d] < 0;
      }
      EXPECT_EQ(n.boundary, border ? 1 : 0);
      EXPECT_EQ(n.interior, border ? 0 : 1);
    }
  // A second surface of the face reuses the net; a changed face gets a fresh one equal to it.
  MbDetachSurface again(&m, face.get());
  again.SetSurface(s.surface);
  BuildFaceNet(again);
  EXPECT_EQ(again.net, s.net);
  std::vector<MbCartPoint3D> before;
  for (const MbNetData* n : *s.net) before.push_back(n->point);
  face->SetChanged();
  EXPECT_EQ(face->GetNetCache(), nullptr);
  MbDetachSurface fresh(&m, face.get());
  fresh.SetSurface(s.surface);
  BuildFaceNet(fresh);
  ASSERT_EQ(fresh.net->Count(), before.size());
  for (unsigned k = 0; k < before.size(); ++k) {
    EXPECT_EQ((*fresh.net)[k]->point.x, before[k].x);
    EXPECT_EQ((*fresh.net)[k]->point.z, before[k].z);
  }
}

TEST(SurfaceNet, PlaneNetsAreTheirCornersAndBoxFacesAreFrontBackOrEdgeOn) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, testkit::BrepForm::Bounded));
  MbDetachMatrix m(TopView(), 0.0);
  MbDetachBody body;
  PArray<MbFace> faces(0, 1, false);
  box.p->GetFacesArray(faces);
  body.AddFaces(&m, faces);
  PrepareAllSurfaces(body, true);
  // bottom, top, front, back, left, right: seen from above the top faces the viewer, the bottom
  // turns away, the four sides are edge-on.
  const bool edgeOn[6] = {false, false, true, true, true, true};
  const unsigned hot[6] = {0, 4, 0, 0, 0, 0};
  for (unsigned k = 0; k < 6; ++k) {
    const MbDetachSurface& s = *body.surfaces[k];
    ASSERT_NE(s.net, nullptr);
    EXPECT_EQ(s.net->Count(), 4u);
    for (const MbNetData* n : *s.net) EXPECT_EQ(n->boundary, 1);
    EXPECT_EQ(s.edgeOn, edgeOn[k]) << k;
    EXPECT_EQ(s.hotPlaces.Count(), hot[k]) << k;
    EXPECT_EQ(s.seeds.Count(), 0u);
  }
  // The corner hot places of the top (2 by 3) hold their node, both neighbours and the node moved
  // back by the edges to them: together the face widened by itself on every side.
  const MbDetachSurface& top = *body.surfaces[1];
  EXPECT_NEAR(top.box[0], -2.0, 4 * Math3D::lengthEpsilon);
  EXPECT_NEAR(top.box[1], 4.0, 4 * Math3D::lengthEpsilon);
  EXPECT_NEAR(top.box[2], -3.0, 4 * Math3D::lengthEpsilon);
  EXPECT_NEAR(top.box[3], 6.0, 4 * Math3D::lengthEpsilon);
  EXPECT_NEAR(top.box[4], 4.0 - 50.0, 4 * Math3D::lengthEpsilon);
  EXPECT_NEAR(top.box[5], 4.0 - 50.0, 4 * Math3D::lengthEpsilon);
  OrderSurfacesByDepth(body);
  ASSERT_EQ(body.depthOrder.Count(), 1u);
  EXPECT_EQ(body.depthOrder[0], &top);
}

TEST(SurfaceNet, HotPlacesHoldTheirNodesAndNeighboursNearestFirst) {
  Held<MbSphereSurface> sphereH(new MbSphereSurface(MbCartPoint3D(0.2, -0.1, 0.3), 2.0));
  MbSphereSurface& sphere = *sphereH;
  std::unique_ptr<MbFace> face = PatchFace(sphere, 0, 2 * kPi, -kPi / 2, kPi / 2);
  for (double d : {0.0, 30.0}) {
    face->SetChanged();
    const MbPlacement3D place = ObliqueView();
    MbDetachMatrix m(place, d);
    MbDetachSurface s(&m, face.get());
    PrepareSurface(s, true);
    ASSERT_GT(s.hotPlaces.Count(), 10u);
    EXPECT_FALSE(s.edgeOn);
    for (unsigned k = 0; k < s.hotPlaces.Count(); ++k) {
      const MbHotPlace& h = *s.hotPlaces[k];
      if (k > 0) {
        EXPECT_GE(s.hotPlaces[k - 1]->box[5], h.box[5]);
      }
      EXPECT_GE(h.box[1] - h.box[0], Math3D::lengthRegion);
      // The node's own point: projected x, y inside; its depth (before any perspective map) inside.
      MbCartPoint3D v = h.node->point;
      v.Transform(m.matrix);
      const double depth = v.z;
      MbCartPoint3D p = v;
      if (m.central) p.Perspective(d);
      EXPECT_LE(h.box[0], p.x);
      EXPECT_GE(h.box[1], p.x);
      EXPECT_LE(h.box[2], p.y);
      EXPECT_GE(h.box[3], p.y);
      if (!m.central) {
        EXPECT_LE(h.box[4], depth);
        EXPECT_GE(h.box[5], depth);
      } else {
        // Depths grow towards the eye as they do in the parallel view.
        EXPECT_LE(h.box[4], -p.z);
        EXPECT_GE(h.box[5], -p.z);
      }
      for (int i = 0; i < 6; i += 2) {
        EXPECT_LE(s.box[i], h.box[i]);
        EXPECT_GE(s.box[i + 1], h.box[i + 1]);
      }
    }
  }
}

TEST(SurfaceNet, NonFiniteNodesLeaveTheSurfaceEdgeOn) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, testkit::BrepForm::Bare));
  MbFace* top = Faces(*box.p)[1];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int which : {0, 1}) {
    MbDetachMatrix m(TopView(), 0.0);
    MbDetachSurface probe(&m, top);
    PrepareSurface(probe, true);
    ASSERT_EQ(probe.hotPlaces.Count(), 4u); // the sound face has its hot places
    MbNetData* node = (*top->GetNetCache())[2];
    if (which == 0) {
      node->point.x = nan;
    } else {
      node->normal.z = nan;
    }
    MbDetachSurface s(&m, top);
    PrepareSurface(s, true);
    EXPECT_TRUE(s.edgeOn);
    EXPECT_EQ(s.hotPlaces.Count(), 0u);
    EXPECT_EQ(s.seeds.Count(), 0u);
    EXPECT_FALSE(s.hasOutlines);
    top->SetChanged();
  }
}

namespace {

// Seeds lie on NormalZ = 0 within what the solver's step tolerance leaves; every sign change of z
// along a net cell edge, found by a dense scan and bisection, has a seed beside it.
void CheckSeeds(const MbDetachSurface& s) {
  ASSERT_TRUE(s.hasOutlines);
  ASSERT_GT(s.seeds.Count(), 0u);
  for (const MbCartPoint* p : s.seeds)
    EXPECT_LT(std::fabs(SurfaceNormalZ(s, p->x, p->y)), 100 * Math3D::constParamEpsilon);
  const MbSurface& fs = *s.face->GetSurface();
  const MbSurface& basis = fs.GetSurface();
  auto whole = [](bool closed, double lo, double hi, double period) {
    return closed && hi - lo >= period - Math3D::constParamRegion ? period : 0.0;
  };
  const double pu = whole(basis.IsUClosed(), fs.GetUMin(), fs.GetUMax(), basis.GetUMax() - basis.GetUMin());
  const double pv = whole(basis.IsVClosed(), fs.GetVMin(), fs.GetVMax(), basis.GetVMax() - basis.GetVMin());
  unsigned changes = 0;
  for (const MbNetData* n : *s.net)
    for (int d : {1, 3}) {
      if (n->neighbours[d] < 0) continue;
      const MbCartPoint a = n->uv, b = (*s.net)[n->neighbours[d]]->uv;
      const int steps = 200;
      auto at = [&](double t) { return MbCartPoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); };
      auto z = [&](double t) {
        const MbCartPoint q = at(t);
        return SurfaceNormalZ(s, q.x, q.y);
      };
      for (int k = 0; k < steps; ++k) {
        double t0 = double(k) / steps, t1 = double(k + 1) / steps;
        double z0 = z(t0), z1 = z(t1);
        if ((z0 > 0) == (z1 > 0)) continue;
        for (int it = 0; it < 60; ++it) {
          const double tm = 0.5 * (t0 + t1), zm = z(tm);
          if ((zm > 0) == (z0 > 0)) {
            t0 = tm;
            z0 = zm;
          } else {
            t1 = tm;
          }
        }
        ++changes;
        const MbCartPoint root = at(t0);
        double best = 1e300;
        // A root on the closing column (row) of a whole period has its seed on the first.
        for (const MbCartPoint* p : s.seeds)
          for (double su : {0.0, -pu})
            for (double sv : {0.0, -pv})
              best = std::fmin(best, std::hypot(p->x - su - root.x, p->y - sv - root.y));
        EXPECT_LT(best, 1e-5) << root.x << " " << root.y;
      }
    }
  EXPECT_GT(changes, 0u);
}

} // namespace

TEST(SurfaceNet, SeedsOfASphereAndATorusLieOnTheOutline) {
  Held<MbSphereSurface> sphereH(new MbSphereSurface(MbCartPoint3D(0.2, -0.1, 0.3), 2.0));
  MbSphereSurface& sphere = *sphereH;
  Held<MbTorusSurface> torusH(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  MbTorusSurface& torus = *torusH;
  const MbSurface* surfaces[] = {&sphere, &torus};
  for (const MbSurface* surface : surfaces)
    for (double d : {0.0, 30.0}) {
      std::unique_ptr<MbFace> face =
          PatchFace(*surface, surface->GetUMin(), surface->GetUMax(), surface->GetVMin(), surface->GetVMax());
      MbDetachMatrix m(ObliqueView(), d);
      MbDetachSurface s(&m, face.get());
      PrepareSurface(s, true);
      CheckSeeds(s);
    }
}

// Seeds on a part of a torus whose outline ends on its bounds, where the solves meet the upper
// bounds of u and v (and difference there backwards), in parallel and central views.
TEST(SurfaceNet, SeedsOfAPatchReachItsBounds) {
  Held<MbTorusSurface> torusH(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  for (double d : {0.0, 30.0}) {
    std::unique_ptr<MbFace> face = PatchFace(*torusH, 0.3, 4.0, 0.5, 5.0);
    MbDetachMatrix m(ObliqueView(), d);
    MbDetachSurface s(&m, face.get());
    PrepareSurface(s, true);
    CheckSeeds(s);
    for (const MbCartPoint* p : s.seeds) {
      EXPECT_TRUE(p->x >= 0.3 && p->x <= 4.0 && p->y >= 0.5 && p->y <= 5.0) << p->x << " " << p->y;
      // The traces take them as they stand, without a solve of their own.
      EXPECT_LE(std::fabs(SurfaceNormalZ(s, p->x, p->y)), Math3D::angleEpsilon);
    }
  }
}

TEST(SurfaceNet, SeedsRepeatPeriodByPeriod) {
  Held<MbTorusSurface> torusH(new MbTorusSurface(MbPlacement3D(), 3.0, 1.0));
  MbTorusSurface& torus = *torusH;
  MbDetachMatrix m(ObliqueView(), 0.0);
  std::unique_ptr<MbFace> one = PatchFace(torus, 0, 2 * kPi, 0, 2 * kPi);
  std::unique_ptr<MbFace> two = PatchFace(torus, 0, 4 * kPi, 0, 2 * kPi);
  MbDetachSurface a(&m, one.get()), b(&m, two.get());
  PrepareSurface(a, false);
  PrepareSurface(b, false);
  ASSERT_GT(a.seeds.Count(), 0u);
  // One period gives no copies; two periods give every seed again at every period that the face
  // still reaches (twice for a seed at u = 0).
  unsigned expected = a.seeds.Count();
  for (const MbCartPoint* p : a.seeds) {
    const int copies = int(std::floor((4 * kPi - p->x) / (2 * kPi)));
    expected += copies;
    for (int i = 1; i <= copies; ++i) {
      bool found = false;
      // The solves of the longer face take their difference step from its longer range.
      for (const MbCartPoint* q : b.seeds)
        found = found || std::hypot(q->x - (p->x + i * (2 * kPi)), q->y - p->y) < 1e-6;
      EXPECT_TRUE(found) << p->x << " " << p->y << " " << i;
    }
  }
  EXPECT_EQ(b.seeds.Count(), expected);
  for (unsigned k = 0; k < a.seeds.Count(); ++k) EXPECT_NEAR(b.seeds[k]->x, a.seeds[k]->x, 1e-6);
}

TEST(SurfaceNet, NodesOnTheOutlineAreSeedsThemselves) {
  // The front half of a cylinder seen along x, its ends u = -pi / 2 and pi / 2 on the outline: the
  // end nodes are seeds themselves and no cell edge changes sign. The face lies on an offset of
  // zero, which has no exact outlines, so the net is searched.
  Held<MbCylinderSurface> cylinderH(new MbCylinderSurface(MbPlacement3D(), 1.0, 2.0));
  MbCylinderSurface& cylinder = *cylinderH;
  Held<MbOffsetSurface> offsetH(new MbOffsetSurface(cylinder, 0.0, true));
  MbOffsetSurface& offset = *offsetH;
  std::unique_ptr<MbFace> face = PatchFace(offset, -kPi / 2, kPi / 2, 0, 2);
  MbDetachMatrix m(MbPlacement3D(MbCartPoint3D(50, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false),
                   0.0);
  MbDetachSurface s(&m, face.get());
  PrepareSurface(s, false);
  ASSERT_EQ(s.outlines.Count(), 0u);
  ASSERT_TRUE(s.hasOutlines);
  ASSERT_EQ(s.seeds.Count(), 4u);
  for (const MbCartPoint* p : s.seeds) {
    EXPECT_EQ(std::fabs(p->x), kPi / 2);
    EXPECT_TRUE(p->y == 0.0 || p->y == 2.0);
  }
}

TEST(SurfaceNet, AMovedSolidIsSampledAfresh) {
  SolidPtr moved(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1.5, 3, testkit::BrepForm::Bare));
  const MbVector3D shift(0.5, -1.0, 2.0);
  std::vector<MbCartPoint3D> first;
  {
    MbDetachMatrix m(ObliqueView(), 0.0);
    MbDetachSurface s(&m, Faces(*moved.p)[0]);
    PrepareSurface(s, true);
    for (const MbNetData* n : *s.net) first.push_back(n->point);
  }
  moved.p->Move(shift);
  MbFace* side = Faces(*moved.p)[0];
  MbDetachMatrix m(ObliqueView(), 0.0);
  MbDetachSurface s(&m, side);
  PrepareSurface(s, true);
  // A fresh solid built where the moved one now stands gives the same net.
  SolidPtr fresh(testkit::MakeCylinder(MbCartPoint3D(0.5, -1.0, 2.0), 1.5, 3, testkit::BrepForm::Bare));
  MbDetachSurface f(&m, Faces(*fresh.p)[0]);
  PrepareSurface(f, true);
  ASSERT_EQ(s.net->Count(), f.net->Count());
  ASSERT_EQ(s.net->Count(), first.size());
  for (unsigned k = 0; k < first.size(); ++k) {
    const MbCartPoint3D& p = (*s.net)[k]->point;
    EXPECT_NEAR(p.x, first[k].x + shift.x, Math3D::metricPrecision);
    EXPECT_NEAR(p.z, first[k].z + shift.z, Math3D::metricPrecision);
    EXPECT_NEAR(p.x, (*f.net)[k]->point.x, Math3D::metricPrecision);
    EXPECT_NEAR(p.y, (*f.net)[k]->point.y, Math3D::metricPrecision);
  }
  EXPECT_EQ(s.hotPlaces.Count(), f.hotPlaces.Count());
}

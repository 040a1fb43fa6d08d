// Silhouette tracing of one face against a brute-force scan of the view function: one polyline per
// silhouette however the net seeds it (along and across the seams of closed surfaces too), outlines
// along the domain bounds, parallel and central views, the 150-point cut of a backward trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/detach_matrix.h"
#include "vw3topo/hidden/outline_trace.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/visial_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/loop.h"
#include "vw3topo/topology/oriented_edge.h"
#include "vw3topo/topology/solid.h"
#include "vw3topo/topology/vertex.h"

namespace {

constexpr double kPi = 3.141592653589793;

// One face on a surface in one view: its detach body prepared, its seeds ready to trace.
struct OneFace {
  OneFace(MbSurface* surface, const MbPlacement3D& view, double distance)
      : face(new MbFace(*surface, true)), matrix(view, distance) {
    RPArray<MbFace> faces(0, 1);
    faces.Add(face.get());
    body.AddFaces(&matrix, faces);
    PrepareAllSurfaces(body, false);
  }
  MbDetachSurface& Surface() { return *body.surfaces[0]; }
  const MbSurface& FaceSurface() const { return *face->GetSurface(); }
  std::unique_ptr<MbFace> face;
  MbDetachMatrix matrix;
  MbDetachBody body;
};

// The view from eye (the placement's origin, which a central view looks from) towards target.
MbPlacement3D View(const MbCartPoint3D& eye, const MbCartPoint3D& target) {
  MbVector3D z = eye - target;
  z.Normalize();
  MbVector3D x = MbVector3D(0, 0, 1) | z;
  if (x.Length() < 1e-6) x = MbVector3D(1, 0, 0);
  return MbPlacement3D(eye, z, x, false);
}

// The unit normal Su x Sv by central differences of the surface's points.
MbVector3D DiffNormal(const MbSurface& s, double u, double v) {
  const double h = 1e-6;
  MbCartPoint3D a, b, c, d;
  s._PointOn(u + h, v, a);
  s._PointOn(u - h, v, b);
  s._PointOn(u, v + h, c);
  s._PointOn(u, v - h, d);
  MbVector3D n = ((a - b) / (2 * h)) | ((c - d) / (2 * h));
  n.Normalize();
  return n;
}

// The view function whose zeros are the silhouette, as the cosine between the normal and the line
// of sight: N . dir in a parallel view, N . (P - eye) / |P - eye| in a central one.
struct Sight {
  const MbSurface* surface;
  MbVector3D dir; // towards the eye, parallel views
  MbCartPoint3D eye;
  bool central;
  double operator()(double u, double v) const {
    const MbVector3D n = DiffNormal(*surface, u, v);
    if (!central) return n * dir;
    MbCartPoint3D p;
    surface->_PointOn(u, v, p);
    MbVector3D w = p - eye;
    w.Normalize();
    return n * w;
  }
};

double SegmentDistance(const MbCartPoint3D& q, const MbCartPoint3D& a, const MbCartPoint3D& b) {
  const MbVector3D ab = b - a, aq = q - a;
  const double l2 = ab * ab;
  double t = l2 > 0.0 ? (aq * ab) / l2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  return q.DistanceToPoint(a + ab * t);
}

struct Traced {
  std::vector<std::vector<MbCartPoint>> lines; // parameters
  std::vector<std::vector<MbCartPoint3D>> points;
};

Traced Trace(OneFace& f, double sag) {
  PArraySort<SArray<MbCartPoint>> out(2, true);
  TraceOutlines(f.Surface(), sag, out);
  Traced t;
  const MbSurface& s = f.FaceSurface();
  for (unsigned k = 0; k < out.Count(); ++k) {
    t.lines.emplace_back();
    t.points.emplace_back();
    for (unsigned i = 0; i < out[k]->Count(); ++i) {
      const MbCartPoint& uv = (*out[k])[i];
      MbCartPoint3D p;
      s._PointOn(uv.x, uv.y, p);
      t.lines.back().push_back(uv);
      t.points.back().push_back(p);
    }
  }
  return t;
}

// Every trace point a root of the view function inside the face's domain; every sign change of the
// view function along the cell edges of a dense grid (over the seams of a face of a whole period
// too) within two cells of a chord of a traced polyline; no polyline running along another.
void CheckAgainstScan(const OneFace& f, const Sight& sight, const Traced& t, bool inside,
                      const std::string& what) {
  const MbSurface& fs = f.FaceSurface();
  const double u0 = fs.GetUMin(), u1 = fs.GetUMax(), v0 = fs.GetVMin(), v1 = fs.GetVMax();
  for (const auto& line : t.lines)
    for (const MbCartPoint& uv : line) {
      EXPECT_NEAR(sight(uv.x, uv.y), 0.0, 1e-5) << what << " " << uv.x << " " << uv.y;
      EXPECT_TRUE(uv.x >= u0 - Math3D::constParamEpsilon && uv.x <= u1 + Math3D::constParamEpsilon &&
                  uv.y >= v0 - Math3D::constParamEpsilon && uv.y <= v1 + Math3D::constParamEpsilon)
          << what;
    }
  const MbSurface& basis = fs.GetSurface();
  const bool wrapU = basis.IsUClosed() && u1 - u0 >= basis.GetUMax() - basis.GetUMin() - 1e-9;
  const bool wrapV = basis.IsVClosed() && v1 - v0 >= basis.GetVMax() - basis.GetVMin() - 1e-9;
  const int n = 160;
  // Grid lines off the special parameters (seams, bounds, the silhouettes of these views).
  auto U = [&](int i) { return u0 + (u1 - u0) * (wrapU ? (i + 0.37) / n : (i + 0.37) / (n + 0.74)); };
  auto V = [&](int j) { return v0 + (v1 - v0) * (wrapV ? (j + 0.37) / n : (j + 0.37) / (n + 0.74)); };
  unsigned changes = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int d = 0; d < 2; ++d) {
        const int i2 = d == 0 ? i + 1 : i, j2 = d == 0 ? j : j + 1;
        if ((i2 == n && !wrapU) || (j2 == n && !wrapV)) continue;
        const double ua = U(i), va = V(j), ub = U(i2), vb = V(j2);
        double z0 = sight(ua, va);
        if ((z0 > 0) == (sight(ub, vb) > 0)) continue;
        double t0 = 0.0, t1 = 1.0;
        for (int it = 0; it < 50; ++it) {
          const double tm = 0.5 * (t0 + t1), zm = sight(ua + (ub - ua) * tm, va + (vb - va) * tm);
          if ((zm > 0) == (z0 > 0)) {
            t0 = tm;
            z0 = zm;
          } else {
            t1 = tm;
          }
        }
        ++changes;
        MbCartPoint3D q, a, b;
        basis._PointOn(ua + (ub - ua) * t0, va + (vb - va) * t0, q);
        basis._PointOn(ua, va, a);
        basis._PointOn(ub, vb, b);
        double best = 1e300;
        for (const auto& pts : t.points)
          for (size_t k = 0; k < pts.size(); ++k)
            best = std::min(best, SegmentDistance(q, pts[k], pts[k + 1 < pts.size() ? k + 1 : k]));
        EXPECT_LT(best, 2 * a.DistanceToPoint(b)) << what << " " << ua << " " << va;
      }
  // An outline along the bounds only has no sign change inside.
  if (inside) {
    EXPECT_GT(changes, 0u) << what;
  }
  // Two polylines share at most their ends: one traced twice would share all its points.
  for (size_t a = 0; a < t.points.size(); ++a)
    for (size_t b = 0; b < t.points.size(); ++b) {
      if (a == b || t.points[b].size() < 2) continue;
      unsigned shared = 0;
      for (const MbCartPoint3D& p : t.points[a]) {
        double best = 1e300;
        for (size_t k = 0; k + 1 < t.points[b].size(); ++k)
          best = std::min(best, SegmentDistance(p, t.points[b][k], t.points[b][k + 1]));
        if (best < 1e-6) ++shared;
      }
      EXPECT_LE(shared, 2u) << what << " polylines " << a << " and " << b;
    }
}

struct Case {
  const char* name;
  std::function<MbSurface*()> surface;
  MbCartPoint3D eye;  // central: the eye; parallel: a point on the side of the viewer
  double distance;    // 0 for a parallel view
  int count;          // polylines expected, or -1
  int alongU, alongV; // polylines expected at constant u, at constant v (-1: not checked)
  bool inside = true; // the silhouette crosses the inside of the face
};

MbSurface* Sphere() { return new MbSphereSurface(MbCartPoint3D(0, 0, 0), 2.0); }
MbSurface* Torus() { return new MbTorusSurface(MbPlacement3D(), 3.0, 1.0); }

// Polylines at constant u (v) to within the solver's tolerance.
int Constant(const Traced& t, bool u) {
  int n = 0;
  for (const auto& line : t.lines) {
    bool same = line.size() > 1;
    for (const MbCartPoint& p : line)
      same = same && std::fabs((u ? p.x - line[0].x : p.y - line[0].y)) < 1e-6;
    n += same ? 1 : 0;
  }
  return n;
}

TEST(OutlineTrace, EachSilhouetteOnceAgainstADenseScan) {
  const Case cases[] = {
      // Its silhouette the meridians u = pi and the seam u = 0 = 2 pi: each once.
      {"sphere from the side", Sphere, MbCartPoint3D(0, -50, 0), 0, 2, 2, 0},
      // The outer equator on the v seam and the inner one: each once.
      {"torus from above", Torus, MbCartPoint3D(0, 0, 50), 0, 2, 0, 2},
      // The equator along the face's lowest v.
      {"upper hemisphere from above",
       [] { return new MbCurveBoundedSurface(*Sphere(), 0, 2 * kPi, 0, 0.5 * kPi); }, MbCartPoint3D(0, 0, 50),
       0, 1, 0, 1, false},
      // Along both u bounds of the half sphere facing the viewer.
      {"half sphere from the side",
       [] { return new MbCurveBoundedSurface(*Sphere(), 0, kPi, -0.5 * kPi, 0.5 * kPi); },
       MbCartPoint3D(0, 50, 0), 0, 2, 2, 0, false},
      // A great circle crossing the seam obliquely: one polyline from seam to seam.
      {"sphere oblique", Sphere, MbCartPoint3D(30, 30, 30), 0, 1, 0, 0},
      {"torus oblique", Torus, MbCartPoint3D(9, -15, 24), 0, -1, -1, -1},
      // Seen from near by, the silhouette is a small circle off the seam: one closed loop.
      {"sphere central from the side", Sphere, MbCartPoint3D(0, -20, 0), 20, 1, 0, 0},
      {"sphere central oblique", Sphere, MbCartPoint3D(6, 5, 4), 8.8, 1, -1, -1},
      {"torus central oblique", Torus, MbCartPoint3D(6, -8, 10), 14, -1, -1, -1},
      {"torus central from above", Torus, MbCartPoint3D(0, 0, 12), 12, 2, 0, 2},
  };
  for (const Case& c : cases) {
    OneFace f(c.surface(), View(c.eye, MbCartPoint3D(0, 0, 0)), c.distance);
    ASSERT_EQ(f.matrix.central, c.distance != 0) << c.name;
    const Traced t = Trace(f, Math3D::deviateSag);
    EXPECT_EQ(f.Surface().seeds.Count(), 0u) << c.name;
    if (c.count >= 0) {
      EXPECT_EQ(int(t.lines.size()), c.count) << c.name;
    }
    if (c.alongU >= 0) {
      EXPECT_EQ(Constant(t, true), c.alongU) << c.name;
    }
    if (c.alongV >= 0) {
      EXPECT_EQ(Constant(t, false), c.alongV) << c.name;
    }
    MbVector3D dir = c.eye - MbCartPoint3D(0, 0, 0);
    dir.Normalize();
    const Sight sight{&f.FaceSurface(), dir, c.eye, c.distance != 0};
    CheckAgainstScan(f, sight, t, c.inside, c.name);
  }
}

} // namespace

namespace {

// The equator of the upper hemisphere, along its lowest v, seeded next to the bound that the
// forward trace heads for: the forward trace stops at that bound after one point, and the backward
// trace, too long for a fine sag, is cut after 150 points (the 151st ends it) short of the other
// bound.
TEST(OutlineTrace, BackwardTracesAreCutAfter150Points) {
  OneFace f(new MbCurveBoundedSurface(*Sphere(), 0, 2 * kPi, 0, 0.5 * kPi),
            View(MbCartPoint3D(0, 0, 50), MbCartPoint3D(0, 0, 0)), 0);
  MbDetachSurface& s = f.Surface();
  MbIntersectNormalZ record(s);
  double a = 0.0, b = 0.0;
  NormalZGradient(record, MbCartPoint(kPi, 0), a, b);
  ASSERT_GT(std::fabs(b), 0.0);
  // The forward direction (-b, a) runs along +u when b < 0.
  const double near = 1e-3;
  const MbCartPoint seed(b < 0 ? 2 * kPi - near : near, 0.0);
  s.seeds.Flush(doDelete);
  s.seeds.Add(new MbCartPoint(seed));
  PArraySort<SArray<MbCartPoint>> out(2, true);
  ASSERT_TRUE(TraceOutlines(s, 0.004, out));
  ASSERT_EQ(out.Count(), 1u);
  const SArray<MbCartPoint>& line = *out[0];
  ASSERT_EQ(line.Count(), 151u + 1u + 1u) << "151 backward points, the seed, one forward point";
  EXPECT_EQ(line[151].x, seed.x);
  EXPECT_NEAR(line[152].x, b < 0 ? 2 * kPi : 0.0, Math3D::constParamEpsilon) << "forward ends on the bound";
  EXPECT_GT(std::fabs(line[0].x - (b < 0 ? 0.0 : 2 * kPi)), 0.1) << "cut short of the other bound";
  for (unsigned i = 0; i < line.Count(); ++i) EXPECT_NEAR(line[i].y, 0.0, Math3D::constParamEpsilon) << i;
  for (unsigned i = 1; i < line.Count(); ++i)
    EXPECT_GT((line[i].x - line[i - 1].x) * (b < 0 ? 1 : -1), 0.0) << i;
}

} // namespace

namespace {

MbCurveEdge* LineEdge(MbSurface& s, const MbCartPoint& a, const MbCartPoint& b, MbVertex& va, MbVertex& vb) {
  return new MbCurveEdge(va, vb, *new MbSurfaceCurve(s, MbLineSegment(a, b), false), true);
}

// The side of a square tube of side a and height h over the square's corner at the origin, one face
// on the extrusion of the closed square: its seam runs up the corner at the origin, where the sides
// meet at a right angle. The bottom and top squares close on the seam's vertices; the seam's edge
// is on an intersection curve of the surface with itself.
MbSolid* SquareTube(double a, double h) {
  SArray<MbCartPoint> square(4, 1);
  square.Add(MbCartPoint(0, 0));
  square.Add(MbCartPoint(a, 0));
  square.Add(MbCartPoint(a, a));
  square.Add(MbCartPoint(0, a));
  auto* base = new MbPlaneCurve(MbPlacement3D(), MbPolyline(square, true), false);
  auto* side = new MbExtrusionSurface(*base, MbVector3D(0, 0, h), true);
  const double u0 = side->GetUMin(), u1 = side->GetUMax(), v0 = side->GetVMin(), v1 = side->GetVMax();
  auto* low = new MbVertex(MbCartPoint3D(0, 0, 0));
  auto* high = new MbVertex(MbCartPoint3D(0, 0, h));
  MbCurveEdge* seam = LineEdge(*side, MbCartPoint(u0, v0), MbCartPoint(u0, v1), *low, *high);
  MbCurveEdge* bottom = LineEdge(*side, MbCartPoint(u0, v0), MbCartPoint(u1, v0), *low, *low);
  MbCurveEdge* top = LineEdge(*side, MbCartPoint(u0, v1), MbCartPoint(u1, v1), *high, *high);
  auto* loop = new MbLoop();
  loop->AddEdge(*new MbOrientedEdge(*bottom, true));
  loop->AddEdge(*new MbOrientedEdge(*seam, true));
  loop->AddEdge(*new MbOrientedEdge(*top, false));
  loop->AddEdge(*new MbOrientedEdge(*seam, false));
  auto* solid = new MbSolid(new MbFaceShell(*new MbFace(*loop, *side, true)), nullptr);
  ++solid->useCount;
  return testkit::WithIntersectionEdges(solid);
}

// A seam where its face is not smooth is drawn with the ordinary lines, where a smooth seam (the
// cylinder's) is left out.
TEST(OutlineTraceVisialLines, ANonSmoothSeamIsDrawn) {
  const double a = 1.0, h = 2.0;
  MbSolid* tube = SquareTube(a, h);
  PArray<MbCurveEdge> edges(0, 4, false);
  tube->GetEdgesArray(edges);
  const MbCurveEdge* seam = nullptr;
  for (MbCurveEdge* e : edges)
    if (e->IsSeam()) seam = e;
  ASSERT_NE(seam, nullptr);
  ASSERT_FALSE(seam->IsSmooth()) << "the sides meet at a right angle";
  const MbPlacement3D view = View(MbCartPoint3D(5, -7, 3), MbCartPoint3D(0, 0, 0));
  PArray<MbPolygon3D> lines, smooth;
  CalculateVisialLines(*tube, view, 0, 0.01, lines, smooth);
  EXPECT_EQ(smooth.Count(), 0u);
  unsigned seams = 0;
  for (const MbPolygon3D* p : lines) {
    bool onSeam = p->Count() >= 2;
    for (unsigned i = 0; i < p->Count(); ++i)
      onSeam = onSeam && std::hypot((*p)[i].x, (*p)[i].y) < 1e-6 && (*p)[i].z > -1e-6 && (*p)[i].z < h + 1e-6;
    if (!onSeam) continue;
    ++seams;
    EXPECT_NEAR(std::fabs((*p)[p->Count() - 1].z - (*p)[0].z), h, 1e-6) << "the whole seam";
  }
  EXPECT_EQ(seams, 1u);

  MbSolid* cylinder = testkit::WithIntersectionEdges(
      testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, h, testkit::BrepForm::Bare));
  CalculateVisialLines(*cylinder, view, 0, 0.01, lines, smooth);
  EXPECT_EQ(lines.Count() + smooth.Count(), 4u) << "two outlines and two circles";
  for (const MbPolygon3D* p : lines)
    for (unsigned i = 0; i < p->Count(); ++i) {
      // Only the two outlines and the two circles: no line at the seam (u = 0, on +x).
      const MbFloatPoint3D& q = (*p)[i];
      if (std::fabs(q.z) > 1e-6 && std::fabs(q.z - h) > 1e-6) {
        EXPECT_GT(std::fabs(q.x - 1) + std::fabs(q.y), 1e-3);
      }
    }
  cylinder->Release();
  tube->Release();
}

} // namespace

namespace {

// Seeds that the array does not own are taken and absorbed without being deleted.
TEST(OutlineTrace, SeedsNotOwnedAreLeftToTheirOwner) {
  OneFace f(Sphere(), View(MbCartPoint3D(30, 30, 30), MbCartPoint3D(0, 0, 0)), 0);
  MbDetachSurface& s = f.Surface();
  ASSERT_GT(s.seeds.Count(), 3u);
  std::vector<MbCartPoint> held;
  for (const MbCartPoint* p : s.seeds) held.push_back(*p);
  s.seeds.Flush(doDelete);
  s.seeds.SetOwns(false);
  for (MbCartPoint& p : held) s.seeds.Add(&p);
  const std::vector<MbCartPoint> before = held;
  PArraySort<SArray<MbCartPoint>> out(2, true);
  EXPECT_TRUE(TraceOutlines(s, Math3D::deviateSag, out));
  EXPECT_EQ(out.Count(), 1u) << "the other seeds absorbed";
  EXPECT_EQ(s.seeds.Count(), 0u);
  s.seeds.SetOwns(true);
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i], before[i]);
}

} // namespace

namespace {

// A sphere whose deviation steps are not finite.
class EndlessStepSphere : public MbSphereSurface {
public:
  using MbSphereSurface::MbSphereSurface;
  double DeviationStepU(double, double, double) const override { return HUGE_VAL; }
  double DeviationStepV(double, double, double) const override { return HUGE_VAL; }
};

// A seed whose steps are not finite is dropped: no polyline from a step of no length, no seed of
// another silhouette absorbed by a box without bounds.
TEST(OutlineTrace, StepsThatAreNotFiniteDropTheSeed) {
  OneFace f(new EndlessStepSphere(MbCartPoint3D(0, 0, 0), 2.0),
            View(MbCartPoint3D(30, 30, 30), MbCartPoint3D(0, 0, 0)), 0);
  MbDetachSurface& s = f.Surface();
  ASSERT_GT(s.seeds.Count(), 1u);
  PArraySort<SArray<MbCartPoint>> out(2, true);
  EXPECT_FALSE(TraceOutlines(s, Math3D::deviateSag, out));
  EXPECT_EQ(out.Count(), 0u);
  EXPECT_EQ(s.seeds.Count(), 0u);
}

} // namespace

namespace {

// Through the entry points, the sphere seen from the side has its outline once: two meridians,
// pole to pole, as curves and as polygons.
TEST(OutlineTraceVisialLines, SphereFromTheSideHasTwoMeridians) {
  MbSolid* sphere = testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 2.0, testkit::BrepForm::Bare);
  const MbPlacement3D view = View(MbCartPoint3D(0, -50, 0), MbCartPoint3D(0, 0, 0));
  PArray<MbCurve3D> curves(0, 4, true);
  CalculateOutCurves(*sphere, view, 0, curves);
  EXPECT_EQ(curves.Count(), 2u);
  PArray<MbPolygon3D> outs;
  CalculateOuts(*sphere, view, 0, 0.01, outs);
  ASSERT_EQ(outs.Count(), 2u);
  double xs[2];
  for (unsigned k = 0; k < 2; ++k) {
    const MbPolygon3D& p = *outs[k];
    for (unsigned i = 0; i < p.Count(); ++i) EXPECT_NEAR(p[i].y, 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(p[p.Count() - 1].z - p[0].z), 4.0, 1e-6) << "pole to pole";
    xs[k] = p[p.Count() / 2].x;
  }
  EXPECT_LT(xs[0] * xs[1], 0.0) << "one on each side";
  sphere->Release();
}

} // namespace

// End-to-end visibility of the hidden-line engine against a ray oracle: a point of an edge or an
// outline is hidden exactly when the ray from it towards the eye passes through the inside of a
// solid. The solids here are boxes with upright cylindrical holes and upright cylinders, whose
// insides the oracle knows in closed form; the brute force samples every drawable edge and every
// outline (the outlines of the cylinders in closed form) and locates each change of visibility
// by bisection.
//
// A piece is classified by the view normals of its two faces along it, which come from the edge's
// images in the faces' parameter planes; the side of a silhouette that its solid covers follows
// from them, and so do the parts of a piece behind it that stay open at a crossing. The images come
// from an intersection curve of the faces' surfaces as a modeller leaves an edge
// (WithIntersectionEdges), or from the surface curve of one face a host builds an edge on (the bare
// and bounded forms): the cases run on each form the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/lumps.h"
#include "vw3curve/base/math3d.h"
#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/solid.h"

namespace {

// The view from the direction dir (towards the eye); central with the eye at target + dir·distance
// when distance is not 0.
struct View {
  MbVector3D dir;
  MbCartPoint3D eye;
  double distance;
  MbPlacement3D Placement() const {
    MbVector3D x = MbVector3D(0, 0, 1) | dir;
    return MbPlacement3D(distance != 0 ? eye : MbCartPoint3D(0, 0, 0), dir, x, false);
  }
};
View Parallel(const MbVector3D& d) {
  MbVector3D u = d;
  u.Normalize();
  return View{u, MbCartPoint3D(0, 0, 0), 0.0};
}
View Central(const MbVector3D& d, const MbCartPoint3D& target, double distance) {
  MbVector3D u = d;
  u.Normalize();
  return View{u, target + u * distance, distance};
}

// An axis-aligned box with upright holes (centre, radius), or, with solidCylinder, the upright
// cylinder of the first hole's centre and radius between the box's z bounds.
struct OracleSolid {
  MbCartPoint3D lo, hi;
  std::vector<std::pair<MbCartPoint, double>> holes;
  bool solidCylinder = false;
};

// The parameters s where the line q + s·d lies inside the upright circle (c, r): (a, b), or empty.
bool CircleInterval(const MbCartPoint3D& q, const MbVector3D& d, const MbCartPoint& c, double r, double& a,
                    double& b) {
  const double px = q.x - c.x, py = q.y - c.y;
  const double A = d.x * d.x + d.y * d.y, B = 2 * (px * d.x + py * d.y), C = px * px + py * py - r * r;
  if (A < 1e-300) {
    if (C < 0) {
      a = -1e300;
      b = 1e300;
      return true;
    }
    return false;
  }
  const double D = B * B - 4 * A * C;
  if (D <= 0) return false;
  a = (-B - std::sqrt(D)) / (2 * A);
  b = (-B + std::sqrt(D)) / (2 * A);
  return true;
}

// The length of the part of s in (from, to) where q + s·d lies inside the solid, its planes moved
// inwards by eps. Circles are taken as they are: a ray that grazes one has a chord of the order of
// the square root of a shift, which would move the silhouettes visibly.
double InsideLength(const OracleSolid& o, const MbCartPoint3D& q, const MbVector3D& d, double from, double to,
                    double eps) {
  double s0 = from, s1 = to;
  const double qs[3] = {q.x, q.y, q.z}, ds[3] = {d.x, d.y, d.z};
  const double lo[3] = {o.lo.x + eps, o.lo.y + eps, o.lo.z + eps},
               hi[3] = {o.hi.x - eps, o.hi.y - eps, o.hi.z - eps};
  for (int k = o.solidCylinder ? 2 : 0; k < 3; ++k) {
    if (std::fabs(ds[k]) < 1e-300) {
      if (qs[k] <= lo[k] || qs[k] >= hi[k]) return 0;
      continue;
    }
    double a = (lo[k] - qs[k]) / ds[k], b = (hi[k] - qs[k]) / ds[k];
    if (a > b) std::swap(a, b);
    s0 = std::max(s0, a);
    s1 = std::min(s1, b);
  }
  if (!(s1 > s0)) return 0;
  if (o.solidCylinder) {
    double a, b;
    if (!CircleInterval(q, d, o.holes[0].first, o.holes[0].second, a, b)) return 0;
    return std::max(0.0, std::min(s1, b) - std::max(s0, a));
  }
  std::vector<std::pair<double, double>> cut;
  for (const auto& h : o.holes) {
    double a, b;
    if (CircleInterval(q, d, h.first, h.second, a, b)) cut.push_back({std::max(a, s0), std::min(b, s1)});
  }
  std::sort(cut.begin(), cut.end());
  double inside = 0, at = s0;
  for (const auto& c : cut) {
    if (c.second <= at) continue;
    if (c.first > at) inside += c.first - at;
    at = std::max(at, c.second);
  }
  if (s1 > at) inside += s1 - at;
  return inside;
}

bool Hidden(const std::vector<OracleSolid>& solids, const View& view, const MbCartPoint3D& p, double scale) {
  MbVector3D d =
      view.distance != 0 ? MbVector3D(view.eye.x - p.x, view.eye.y - p.y, view.eye.z - p.z) : view.dir;
  const double to = view.distance != 0 ? 1.0 : 1e6 * scale;
  const double eps = 1e-7 * scale;
  for (const OracleSolid& o : solids)
    if (InsideLength(o, p, d, 1e-7, to, eps) > 1e-6 * scale / (view.distance != 0 ? d.Length() : 1.0))
      return true;
  return false;
}

// Visible and hidden lengths of a parametric curve: n samples, each change of visibility located
// by bisection.
void Lengths(const std::function<MbCartPoint3D(double)>& at, double t0, double t1,
             const std::vector<OracleSolid>& solids, const View& view, double scale, double& visible,
             double& hidden, int n = 200) {
  auto h = [&](double t) { return Hidden(solids, view, at(t), scale); };
  auto len = [&](double a, double b) {
    double s = 0;
    const int m = 8;
    for (int i = 0; i < m; ++i) s += at(a + (b - a) * (i + 1) / m).DistanceToPoint(at(a + (b - a) * i / m));
    return s;
  };
  double a = t0;
  bool ha = h(t0);
  for (int i = 1; i <= n; ++i) {
    const double b = t0 + (t1 - t0) * i / n;
    const bool hb = h(b);
    double split = b;
    if (hb != ha) {
      double lo = a, hi = b;
      for (int k = 0; k < 50; ++k) {
        const double m = 0.5 * (lo + hi);
        (h(m) == ha ? lo : hi) = m;
      }
      split = 0.5 * (lo + hi);
    }
    (ha ? hidden : visible) += len(a, split);
    (hb ? hidden : visible) += len(split, b);
    a = b;
    ha = hb;
  }
}

// The brute-force totals of every drawable edge of the solids (placed by their matrices) and of the
// outlines of their upright cylinders (holes and solid cylinders alike) of radius r between z0, z1.
struct Totals {
  double visible = 0, hidden = 0;
};
Totals BruteForce(const std::vector<std::pair<const MbSolid*, MbMatrix3D>>& placed,
                  const std::vector<OracleSolid>& solids, const View& view, double scale) {
  Totals t;
  for (const auto& sp : placed) {
    PArray<MbCurveEdge> edges(0, 10, false);
    sp.first->GetEdgesArray(edges);
    for (const MbCurveEdge* e : edges) {
      if (e == nullptr || e->IsPole() || (e->IsSeam() && e->IsSmooth())) continue;
      const MbCurve3D* c = e->GetSpaceCurve();
      if (c == nullptr) continue;
      const MbMatrix3D m = sp.second;
      Lengths(
          [c, m](double s) {
            MbCartPoint3D p;
            c->PointOn(s, p);
            p.Transform(m);
            return p;
          },
          c->GetTMin(), c->GetTMax(), solids, view, scale, t.visible, t.hidden);
    }
  }
  for (const OracleSolid& o : solids) {
    for (const auto& hole : o.holes) {
      const MbCartPoint c = hole.first;
      const double r = hole.second;
      std::vector<double> angles;
      if (view.distance == 0) {
        const double a = std::atan2(view.dir.y, view.dir.x);
        angles = {a + M_PI / 2, a - M_PI / 2};
      } else {
        const double ex = view.eye.x - c.x, ey = view.eye.y - c.y, e = std::hypot(ex, ey);
        const double a = std::atan2(ey, ex), w = std::acos(r / e);
        angles = {a + w, a - w};
      }
      for (double a : angles) {
        const MbCartPoint3D base(c.x + r * std::cos(a), c.y + r * std::sin(a), 0);
        Lengths([&](double z) { return MbCartPoint3D(base.x, base.y, z); }, o.lo.z, o.hi.z, solids, view,
                scale, t.visible, t.hidden);
      }
    }
  }
  return t;
}

double PolygonLength(const MbPolygon3D& p) {
  double s = 0;
  for (unsigned i = 1; i < p.Count(); ++i) s += p[i].GetCartPoint().DistanceToPoint(p[i - 1].GetCartPoint());
  return s;
}

// The length of the polygons' segments whose middles the oracle puts on the other side.
double Disagreeing(const PArray<MbPolygon3D>& list, bool hidden, const std::vector<OracleSolid>& solids,
                   const View& view, double scale) {
  double s = 0;
  for (const MbPolygon3D* p : list) {
    for (unsigned i = 1; i < p->Count(); ++i) {
      const MbCartPoint3D a = (*p)[i - 1].GetCartPoint(), b = (*p)[i].GetCartPoint();
      const MbCartPoint3D m((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
      if (Hidden(solids, view, m, scale) != hidden) s += a.DistanceToPoint(b);
    }
  }
  return s;
}

double Total(const PArray<MbPolygon3D>& list) {
  double s = 0;
  for (const MbPolygon3D* p : list) s += PolygonLength(*p);
  return s;
}

// Runs CalculateHiddenLines on the solid and checks totals and samples against the oracle.
void ExpectAgreement(MbSolid& solid, const std::vector<OracleSolid>& oracle, const View& view, double scale,
                     double sag) {
  PArray<MbPolygon3D> v(0, 10, true), h(0, 10, true), sv(0, 10, true), sh(0, 10, true);
  CalculateHiddenLines(solid, view.Placement(), view.distance, sag, v, h, sv, sh);
  const Totals truth = BruteForce({{&solid, MbMatrix3D()}}, oracle, view, scale);
  const double all = truth.visible + truth.hidden;
  EXPECT_NEAR(Total(v) + Total(sv), truth.visible, 1e-3 * all);
  EXPECT_NEAR(Total(h) + Total(sh), truth.hidden, 1e-3 * all);
  EXPECT_LT(Disagreeing(v, false, oracle, view, scale), 2e-3 * all);
  EXPECT_LT(Disagreeing(h, true, oracle, view, scale), 2e-3 * all);
}

std::vector<OracleSolid> HoledBoxOracle() {
  OracleSolid o{MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 60, 40), {}};
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 10; ++i) o.holes.push_back({MbCartPoint(5 + 10 * i, 5 + 10 * j), 2.0});
  return {o};
}

// The fixture as a modeller leaves it: every edge on an intersection curve of its faces' surfaces.
MbSolid* Modelled(MbSolid* solid) { return testkit::WithIntersectionEdges(solid); }

// The forms a solid reaches the engine in: as a modeller leaves it, and as a host building it face by
// face leaves it, each edge on a surface curve of one of its faces (on bounded and on bare faces).
enum class Form { Modelled, Bounded, Bare };
constexpr Form kForms[] = {Form::Modelled, Form::Bounded, Form::Bare};

const char* Name(Form f) {
  return f == Form::Modelled ? "modelled" : f == Form::Bounded ? "bounded" : "bare";
}

// make(form) builds the fixture in the brep form; modelled, its edges then go onto intersection curves.
template <class Make>
MbSolid* Build(Form f, Make make) {
  if (f == Form::Modelled) return Modelled(make(testkit::BrepForm::Bounded));
  return make(f == Form::Bare ? testkit::BrepForm::Bare : testkit::BrepForm::Bounded);
}

} // namespace

TEST(EngineVisibility, BoxInAnObliqueParallelViewHidesTheThreeFarEdges) {
  for (double scale : {1.0, 1000.0}) {
    const double lx = 1 * scale, ly = 2 * scale, lz = 3 * scale;
    MbSolid* solid = testkit::MakeBox(MbCartPoint3D(0, 0, 0), lx, ly, lz, testkit::BrepForm::Bare);
    {
      MbDetachVisLines3D engine;
      CalculateSolid(engine, Parallel(MbVector3D(1, 0.8, 0.6)).Placement(), 0, *solid, true, true);
      PArray<MbCurve3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
      engine.GetCurves(&v, &h, &sv, &sh);
      std::vector<double> hidden;
      double visible = 0;
      for (const MbCurve3D* c : h) hidden.push_back(c->CalculateLength(c->GetTMin(), c->GetTMax()));
      for (const MbCurve3D* c : v) visible += c->CalculateLength(c->GetTMin(), c->GetTMax());
      std::sort(hidden.begin(), hidden.end());
      ASSERT_EQ(hidden.size(), 3u) << scale;
      EXPECT_NEAR(hidden[0], lx, 1e-9 * scale);
      EXPECT_NEAR(hidden[1], ly, 1e-9 * scale);
      EXPECT_NEAR(hidden[2], lz, 1e-9 * scale);
      EXPECT_EQ(v.Count(), 9u);
      EXPECT_NEAR(visible, 3 * (lx + ly + lz), 1e-9 * scale);
    }
    solid->Release();
  }
}

TEST(EngineVisibility, BoxInACentralView) {
  for (double scale : {1.0, 1000.0}) {
    MbSolid* solid =
        testkit::MakeBox(MbCartPoint3D(0, 0, 0), scale, 2 * scale, 3 * scale, testkit::BrepForm::Bare);
    const View view =
        Central(MbVector3D(1, 0.8, 0.6), MbCartPoint3D(0.5 * scale, scale, 1.5 * scale), 20 * scale);
    OracleSolid box{MbCartPoint3D(0, 0, 0), MbCartPoint3D(scale, 2 * scale, 3 * scale), {}};
    ExpectAgreement(*solid, {box}, view, scale, 0.001 * scale);
    PArray<MbPolygon3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
    CalculateHiddenLines(*solid, view.Placement(), view.distance, 0.001, v, h, sv, sh);
    EXPECT_NEAR(Total(h), 6 * scale, 1e-6 * scale);
    solid->Release();
  }
}

// The side normal of a silhouette piece points into the outline of its solid, the side that the
// solid covers: the crossings keep open the part of a piece behind that runs out from under it.
TEST(EngineVisibility, SilhouettesTurnTheirSideNormalsIntoTheirSolid) {
  for (Form form : kForms)
    for (const View& view : {Parallel(MbVector3D(1, 0.8, 0.6)),
                             Central(MbVector3D(1, 0.8, 0.6), MbCartPoint3D(0.5, 1, 1.5), 20)}) {
      MbSolid* solid = Build(
          form, [](testkit::BrepForm b) { return testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 2, 3, b); });
      std::vector<std::pair<MbCartPoint, MbVector>> sides;
      MbCartPoint centre(0, 0);
      {
        // The engine lets go of the solid before the solid is released.
        MbDetachVisLines3D engine;
        CalculateSolid(engine, view.Placement(), view.distance, *solid, true, true);
        for (const MbDetachCurve* c : engine.body.edgeCurves) {
          if (c->state != 5) continue;
          double t = 0.5 * (c->tmin + c->tmax);
          MbCartPoint m;
          ProjectCurvePoint(*c, t, m);
          MbVector n;
          ProjectedCurveNormal(*c, t, n);
          sides.push_back({m, n});
          centre = MbCartPoint(centre.x + m.x, centre.y + m.y);
        }
      }
      solid->Release();
      ASSERT_EQ(sides.size(), 6u) << Name(form) << " " << view.distance;
      centre = MbCartPoint(centre.x / 6, centre.y / 6);
      for (const auto& side : sides) {
        const double into =
            (centre.x - side.first.x) * side.second.x + (centre.y - side.first.y) * side.second.y;
        EXPECT_GT(into, 0.1) << Name(form) << " " << view.distance << " at " << side.first.x << ", "
                             << side.first.y;
      }
    }
}

TEST(EngineVisibility, BoxPartlyBehindAnother) {
  for (const View& view :
       {Parallel(MbVector3D(1, 0.3, 0.45)), Central(MbVector3D(1, 0.3, 0.45), MbCartPoint3D(0, 0, 0), 30)})
    for (Form form : kForms) {
      SCOPED_TRACE(Name(form));
      SArray<MbLump> lumps(2, 1);
      MbMatrix3D behind;
      behind.Move(-2.5, 0.4, 0.3);
      // The modelled form changes the edges' curves in place: the lumps still hold the solid.
      MbSolid* solid = Build(form, [&](testkit::BrepForm b) {
        return testkit::MakeTwoLumps(2, MbMatrix3D(), behind, b, lumps);
      });
      PArray<MbPolygon3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
      CalculateHiddenLines(lumps, view.Placement(), view.distance, 0.001, v, h, sv, sh);
      const std::vector<OracleSolid> oracle = {
          {MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 2), {}},
          {MbCartPoint3D(-2.5, 0.4, 0.3), MbCartPoint3D(-0.5, 2.4, 2.3), {}}};
      const Totals truth = BruteForce({{solid, MbMatrix3D()}, {solid, behind}}, oracle, view, 1.0);
      const double all = truth.visible + truth.hidden;
      EXPECT_NEAR(Total(v), truth.visible, 1e-6 * all);
      EXPECT_NEAR(Total(h), truth.hidden, 1e-6 * all);
      EXPECT_LT(Disagreeing(v, false, oracle, view, 1.0), 1e-3 * all);
      EXPECT_LT(Disagreeing(h, true, oracle, view, 1.0), 1e-3 * all);
      solid->Release();
    }
}

TEST(EngineVisibility, CylinderFromTheSide) {
  const double r = 1, height = 3;
  // The two generators, the top circle and the front half of the bottom circle are visible; the
  // back half of the bottom circle is hidden. The seam (at u = 0, on the side facing the eye) is
  // drawn on the bare form; as a modeller leaves it, it is a smooth seam and is not drawn.
  for (Form form : kForms) {
    const bool modelled = form == Form::Modelled;
    SCOPED_TRACE(Name(form));
    MbSolid* solid = Build(form, [&](testkit::BrepForm b) {
      return testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), r, height, b);
    });
    const View view = Parallel(MbVector3D(1, 0.2, 0.3));
    PArray<MbPolygon3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
    CalculateHiddenLines(*solid, view.Placement(), 0, 0.0005, v, h, sv, sh);
    OracleSolid cylinder{
        MbCartPoint3D(-r, -r, 0), MbCartPoint3D(r, r, height), {{MbCartPoint(0, 0), r}}, true};
    const Totals truth = BruteForce({{solid, MbMatrix3D()}}, {cylinder}, view, 1.0);
    EXPECT_NEAR(truth.visible, (modelled ? 2 : 3) * height + 3 * M_PI * r, 1e-4) << modelled;
    EXPECT_NEAR(truth.hidden, M_PI * r, 1e-4) << modelled;
    EXPECT_NEAR(Total(v) + Total(sv), truth.visible, 1e-3 * (truth.visible + truth.hidden)) << modelled;
    EXPECT_NEAR(Total(h) + Total(sh), truth.hidden, 1e-3 * (truth.visible + truth.hidden)) << modelled;
    solid->Release();
  }
}

TEST(EngineVisibility, HoledBoxTotalsAgreeWithBruteForce) {
  MbSolid* solid = Modelled(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
  const std::vector<OracleSolid> oracle = HoledBoxOracle();
  for (const MbVector3D& dir : {MbVector3D(1, 1, 1), MbVector3D(-0.7, 0.4, 1), MbVector3D(0.3, -1, 0.8)})
    ExpectAgreement(*solid, oracle, Parallel(dir), 100.0, 0.01);
  ExpectAgreement(*solid, oracle, Central(MbVector3D(1, 1, 1), MbCartPoint3D(50, 30, 20), 400), 100.0, 0.01);
  solid->Release();
}

// The holed box nearly along its holes, where the bottom circles and the walls are partly seen
// through the openings (from above, from below, with the holes' seams towards the eye, and with
// the projected bottom circles through the top circles' seams, where a crossing's parameter must
// stay on the piece it splits), on
// every form of its faces: bare planes hold the holes only in their loops, and a seam that is no
// smooth edge is drawn. The same tolerances as the modelled form above.
TEST(EngineVisibility, HoledBoxAlongItsHolesOnEveryFormOfItsFaces) {
  struct Case {
    const char* name;
    testkit::BrepForm form;
    bool modelled;
  };
  const Case cases[] = {{"bare", testkit::BrepForm::Bare, false},
                        {"bare, intersection edges", testkit::BrepForm::Bare, true},
                        {"bounded", testkit::BrepForm::Bounded, false},
                        {"bounded, intersection edges", testkit::BrepForm::Bounded, true}};
  const std::vector<OracleSolid> oracle = HoledBoxOracle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbSolid* solid = testkit::MakeHoledBox(c.form);
    if (c.modelled) solid = Modelled(solid);
    for (const MbVector3D& dir : {MbVector3D(0.031, -0.047, 1), MbVector3D(-0.04, 0.03, 1),
                                  MbVector3D(0.03, 0.02, -1), MbVector3D(0.05, 0.05, 1)}) {
      SCOPED_TRACE(testing::Message() << "view " << dir.x << " " << dir.y << " " << dir.z);
      ExpectAgreement(*solid, oracle, Parallel(dir), 100.0, 0.01);
    }
    solid->Release();
  }
}

// The pieces of every edge of the holed box cover its curve once, each running forward, also where
// the projected bottom circles meet the top circles at their seams, on a solid drawn in another
// view before (its curves then keep what that calculation cached) and on a fresh one.
TEST(EngineVisibility, ThePiecesOfAClosedEdgeCoverItOnceAcrossItsSeam) {
  for (bool drawnBefore : {false, true}) {
    SCOPED_TRACE(drawnBefore);
    MbSolid* solid = Modelled(testkit::MakeHoledBox(testkit::BrepForm::Bounded));
    if (drawnBefore) {
      MbDetachVisLines3D first;
      CalculateSolid(first, Parallel(MbVector3D(1, 1, 1)).Placement(), 0, *solid, true, true);
    }
    {
      MbDetachVisLines3D engine;
      CalculateSolid(engine, Parallel(MbVector3D(0.05, 0.05, 1)).Placement(), 0, *solid, true, true);
      std::vector<std::pair<const MbDetachEdge*, double>> covered;
      for (const MbDetachCurve* c : engine.body.edgeCurves) {
        EXPECT_LT(c->tmin, c->tmax);
        if (c->edge->outline || c->edge->curve == nullptr) continue;
        auto at =
            std::find_if(covered.begin(), covered.end(), [c](const auto& e) { return e.first == c->edge; });
        if (at == covered.end()) at = covered.insert(covered.end(), {c->edge, 0.0});
        at->second += c->tmax - c->tmin;
      }
      unsigned closed = 0;
      for (const auto& e : covered) {
        const MbCurve3D& curve = *e.first->curve;
        EXPECT_NEAR(e.second, curve.GetTMax() - curve.GetTMin(), 1e-9);
        if (curve.IsClosed()) ++closed;
      }
      EXPECT_EQ(closed, 120u);
    }
    solid->Release();
  }
}

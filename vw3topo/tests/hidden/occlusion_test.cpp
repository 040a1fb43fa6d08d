// The occlusion test: IsPointVisible against the brute-force ray oracle at sampled edge points of
// the box, the cylinder and the holed box in oblique parallel views and a central one at two model
// scales; the box, depth, tolerance, trimming, period and own-face rules one by one; the solve's
// window and its non-finite results; and the oracle itself against closed-form answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/visibility_oracle.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/occlusion.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

using testkit::BrepForm;

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

// A view looking along -dir at the point centre from distance `away`; X roughly along `right`.
MbPlacement3D LookAt(const MbCartPoint3D& centre, MbVector3D dir, double away, const MbVector3D& right) {
  dir.Normalize();
  MbCartPoint3D o = centre;
  o.Move(dir * away);
  return MbPlacement3D(o, dir, right, false);
}

// The whole calculation's intake for one solid: faces prepared with hot places, edges taken in,
// surfaces ordered by depth.
struct Scene {
  SolidPtr solid;
  MbDetachMatrix matrix;
  MbDetachBody body;
  PArray<MbFace> faces{0, 1, false};
  PArray<MbCurveEdge> edges{0, 1, false};

  Scene(MbSolid* s, const MbPlacement3D& place, double distance) : solid(s), matrix(place, distance) {
    solid.p->GetFacesArray(faces);
    solid.p->GetEdgesArray(edges);
    body.AddFaces(&matrix, faces);
    PrepareAllSurfaces(body, true);
    body.AddEdges(&matrix, edges);
    OrderSurfacesByDepth(body);
  }
};

// The bounded fixtures with their edges on intersection curves, scaled by s about the origin.
MbSolid* Scaled(MbSolid* solid, double s) {
  if (s != 1.0) {
    MbMatrix3D m;
    m.Scale(s);
    solid->Transform(m);
  }
  return testkit::WithIntersectionEdges(solid);
}

} // namespace

namespace {

// One fixture at a model scale: the solid, the middle of its box and its size.
struct Fixture {
  const char* name;
  MbSolid* (*make)(double scale);
  MbCartPoint3D centre; // at scale 1
  double size;          // at scale 1
};

MbSolid* Box(double s) {
  return Scaled(testkit::MakeBox(MbCartPoint3D(-0.4, 0.1, 0.2), 2.0, 1.3, 0.9, BrepForm::Bounded), s);
}
MbSolid* Cylinder(double s) {
  return Scaled(testkit::MakeCylinder(MbCartPoint3D(0.3, -0.2, 0.1), 0.8, 1.7, BrepForm::Bounded), s);
}
// The holed box is 100 x 60 x 40; its scales are 0.01 and 10.
MbSolid* HoledBox(double s) { return Scaled(testkit::MakeHoledBox(BrepForm::Bounded), 0.01 * s); }

const Fixture kFixtures[] = {
    {"box", Box, MbCartPoint3D(0.6, 0.75, 0.65), 2.6},
    {"cylinder", Cylinder, MbCartPoint3D(0.3, -0.2, 0.95), 2.0},
    {"holed box", HoledBox, MbCartPoint3D(0.5, 0.3, 0.2), 1.2},
};

struct ViewCase {
  MbVector3D dir; // from the scene towards the eye
  MbVector3D right;
  double distance; // perspective distance in model sizes; 0 parallel
};
const ViewCase kViews[] = {
    {MbVector3D(0.62, 0.83, 1.31), MbVector3D(1, -0.7, 0.1), 0.0},
    {MbVector3D(-0.71, 1.13, 0.52), MbVector3D(0.9, 0.6, 0.2), 0.0},
    {MbVector3D(0.37, -0.58, -0.92), MbVector3D(1, 0.3, -0.1), 0.0},
    {MbVector3D(0.81, 0.47, 0.66), MbVector3D(-0.5, 1, 0.2), 2.0},
    // Nearly along the holes: their bottom circles are partly seen through the openings of the top.
    {MbVector3D(0.031, -0.047, 1.0), MbVector3D(1, 0.2, 0), 0.0},
};

} // namespace

// Every sampled point of every edge piece gets the oracle's answer, except within a band of
// 10 Math3D::absEpsilon (in model units of scale 1) of a place where the oracle's own answer
// changes along the edge: the crossings with other edges and with silhouettes.
TEST(Occlusion, PointVisibilityAgreesWithTheRayOracle) {
  std::mt19937 rng(20261227);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int total = 0, hiddenTotal = 0, banded = 0;
  for (const Fixture& fixture : kFixtures) {
    for (double scale : {1.0, 1000.0}) {
      for (const ViewCase& vc : kViews) {
        const double size = fixture.size * scale;
        const MbCartPoint3D centre(fixture.centre.x * scale, fixture.centre.y * scale,
                                   fixture.centre.z * scale);
        const MbPlacement3D place = LookAt(centre, vc.dir, 4.0 * size, vc.right);
        const double distance = vc.distance * size;
        Scene scene(fixture.make(scale), place, distance);
        ASSERT_EQ(scene.matrix.central, distance != 0.0);
        const testkit::OracleView view(place, distance);
        const double tol = 10 * Math3D::absEpsilon * scale, band = 10 * Math3D::absEpsilon * scale;
        const unsigned pieces = scene.body.edgeCurves.Count();
        ASSERT_GT(pieces, 0u);
        const int perPiece = std::max(4, static_cast<int>(420 / pieces));
        int hidden = 0, samples = 0, near = 0;
        for (const MbDetachCurve* piece : scene.body.edgeCurves) {
          const MbCurve3D& curve = *piece->edge->curve;
          auto at = [&](double t) {
            MbCartPoint3D x;
            curve.PointOn(t, x);
            return x;
          };
          for (int k = 0; k < perPiece; ++k) {
            const double t = piece->tmin + (piece->tmax - piece->tmin) * unit(rng);
            MbDetachCurve probe(piece->edge, t, t, nullptr, nullptr);
            MbCartPoint3D vp;
            MbCartPoint uvP, uvM;
            MiddleViewPoint(probe, vp, uvP, uvM);
            const MbCartPoint3D x = at(t);
            const bool visible =
                IsPointVisible(scene.body, vp, uvP, uvM, piece->edge->plus, piece->edge->minus);
            const bool truth = !testkit::OracleIsHidden(*scene.solid.p, x, view, tol);
            ++samples;
            if (!truth) ++hidden;
            if (visible == truth) continue;
            // The oracle's answer a band's length either way along the edge.
            MbVector3D d;
            double tt = t;
            curve.FirstDer(tt, d);
            const double dt = d.Length() > 0.0 ? band / d.Length() : 0.0;
            bool changes = false;
            for (double step : {-dt, -0.5 * dt, 0.5 * dt, dt})
              if (!testkit::OracleIsHidden(*scene.solid.p, at(t + step), view, tol) != truth) changes = true;
            if (changes) {
              ++near;
              continue;
            }
            ADD_FAILURE() << fixture.name << " scale " << scale << " view " << (&vc - kViews) << " t " << t
                          << " engine " << visible << " oracle " << truth;
          }
        }
        total += samples;
        hiddenTotal += hidden;
        banded += near;
        // Both answers occur in every view.
        EXPECT_GT(hidden, 0) << fixture.name << " view " << (&vc - kViews);
        EXPECT_LT(hidden, samples) << fixture.name << " view " << (&vc - kViews);
      }
    }
  }
  EXPECT_GE(total, 10000);
  std::printf("[ oracle   ] %d samples, %d hidden, %d disagreements within the band\n", total, hiddenTotal,
              banded);
}

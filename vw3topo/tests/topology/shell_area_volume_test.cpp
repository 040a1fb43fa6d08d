// The area and volume of shells against closed forms (cube, inside-out cube, cylinder, sphere, the
// holed box) at two sags, the error falling with the sag, the empty shell, the default sag bounded
// by the grid's cap, and the meshes of shells, solids and steps.
#include <gtest/gtest.h>

#include <cmath>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/test_creator.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3topo/tests/topology/shells.h"
#include "vw3topo/topology/shell_area_volume.h"

using testkit::BrepForm;
using topotest::Held;
using topotest::kForms;

namespace {

struct Measured {
  double area = 0.0, volume = 0.0;
};

// The fixture with its edges on intersection curves, whose images give the loop polygons.
MbSolid* Edged(MbSolid* solid) { return testkit::WithIntersectionEdges(solid); }

Measured Measure(const MbFaceShell& shell, double sag) {
  Measured m;
  CalculateShellAreaVolume(shell, sag, m.area, m.volume);
  return m;
}

} // namespace

// Planar faces integrate exactly: the cube of edge 2 has area 24 and volume 8, turned inside out
// -8, wherever it stands.
TEST(ShellAreaVolume, CubeOfEdgeTwoAndInsideOut) {
  const struct {
    const char* name;
    MbSolid* (*make)(BrepForm);
    double volume;
  } cases[] = {
      {"cube", [](BrepForm f) { return Edged(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, f)); }, 8.0},
      {"placed cube",
       [](BrepForm f) { return Edged(testkit::MakeBox(MbCartPoint3D(-7, 3, 11), 2, 2, 2, f)); }, 8.0},
      {"inside out",
       [](BrepForm f) { return Edged(testkit::MakeInsideOutBox(MbCartPoint3D(0, 0, 0), 2, f)); }, -8.0},
      {"inside out, placed",
       [](BrepForm f) { return Edged(testkit::MakeInsideOutBox(MbCartPoint3D(5, -4, 2), 2, f)); }, -8.0},
  };
  for (const auto& k : cases)
    for (BrepForm form : kForms) {
      Held held(k.make(form));
      const Measured m = Measure(held.shell(), 0.01);
      EXPECT_NEAR(m.area, 24.0, 1e-9) << k.name << " " << topotest::FormName(form);
      EXPECT_NEAR(m.volume, k.volume, 1e-9) << k.name << " " << topotest::FormName(form);
      EXPECT_NEAR(held.solid->CalculateVolume(0.01), k.volume, 1e-9) << k.name;
    }
}

// Curved faces: the closed forms. A curved face of the bare form grids its surface's whole
// rectangle, which the rules integrate to rounding; a planar face grids the region its loop
// polygons bound, and a disk's polygon is a regular polygon of the circle in the parameter plane
// (of 200 sides at these sags), whose share of the error, (2 pi / 200)^2 / 6 of the disk's area,
// bounds the cylinder's and the holed box's. The error never rises as the sag falls.
TEST(ShellAreaVolume, ClosedFormsWithinTheBoundaryPolygonsError) {
  const double pi = M_PI;
  // The relative area a disk loses, with a tenth more for the polygon's cleaning.
  const double polygon = 1.1 * (2 * pi / 200) * (2 * pi / 200) / 6;
  const struct {
    const char* name;
    MbSolid* (*make)();
    double area, volume, areaTol, volumeTol;
  } cases[] = {
      {"cylinder",
       [] { return Edged(testkit::MakeCylinder(MbCartPoint3D(1, -2, 3), 4, 10, BrepForm::Bare)); },
       2 * pi * 4 * (4 + 10), pi * 16 * 10, 2 * pi * 16 * polygon, pi * 16 * 10 * polygon},
      {"sphere", [] { return Edged(testkit::MakeSphere(MbCartPoint3D(2, 1, -3), 3, BrepForm::Bare)); },
       4 * pi * 9, 4 * pi * 27 / 3, 1e-5, 1e-5},
      // 120 disks of radius 2 lost from the bottom and the top; 60 holes of height 40 gained.
      {"holed box", [] { return Edged(testkit::MakeHoledBox(BrepForm::Bare)); }, 24800 + 9120 * pi,
       240000 - 9600 * pi, 120 * 4 * pi * polygon, 60 * 4 * pi * 40 * polygon},
  };
  for (const auto& k : cases) {
    Held held(k.make());
    double last = HUGE_VAL;
    for (double sag : {0.01, 0.001}) {
      const Measured m = Measure(held.shell(), sag);
      EXPECT_NEAR(m.area, k.area, k.areaTol) << k.name << " sag " << sag;
      EXPECT_NEAR(m.volume, k.volume, k.volumeTol) << k.name << " sag " << sag;
      // The polygons take no area from the solid: the areas are too large, the volumes too small.
      const double error = std::fabs(m.area - k.area) + std::fabs(m.volume - k.volume);
      EXPECT_LE(error, last + 1e-9 * (k.area + k.volume)) << k.name << " sag " << sag;
      last = error;
    }
  }
}

// A pole, where the derivative along u vanishes, adds no area: the sphere's own grid reaches both
// poles, and its area is the closed form's.
TEST(ShellAreaVolume, PolesAddNoArea) {
  Held held(Edged(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 1, BrepForm::Bare)));
  const Measured m = Measure(held.shell(), 0.05);
  EXPECT_TRUE(std::isfinite(m.area));
  EXPECT_NEAR(m.area, 4 * M_PI, 1e-5);
  EXPECT_NEAR(m.volume, 4 * M_PI / 3, 1e-5);
}

// The sag 0 asks the grid for its default, an angle far finer than any model needs on curved
// faces: the lattice cap of the surfaces bounds the work, and the answer is still the closed
// form's.
TEST(ShellAreaVolume, DefaultSagIsBoundedByTheGridsCap) {
  Held held(Edged(testkit::MakeHoledBox(BrepForm::Bare)));
  const double volume = held.solid->CalculateVolume(0.0);
  EXPECT_NEAR(volume, 240000 - 9600 * M_PI, 2.0);
  Held sphere(Edged(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 3, BrepForm::Bare)));
  EXPECT_NEAR(sphere.solid->CalculateVolume(0.0), 36 * M_PI, 1e-5);
  const Measured m = Measure(sphere.shell(), std::nan(""));
  EXPECT_NEAR(m.area, 36 * M_PI, 1e-5);
}

TEST(ShellAreaVolume, EmptyShellGivesZerosAndAMarkedMesh) {
  MbFaceShell empty;
  double area = 5.0, volume = 5.0;
  CalculateShellAreaVolume(empty, 0.01, area, volume);
  EXPECT_EQ(area, 0.0);
  EXPECT_EQ(volume, 0.0);
  MbMesh mesh;
  const int owner = 0;
  CalculateShellMesh(reinterpret_cast<const GeometricItem*>(&owner), empty, 0.01, mesh);
  EXPECT_EQ(mesh.PolygonsCount(), 0u);
  EXPECT_EQ(mesh.item, &owner);
  EXPECT_EQ(mesh.itemType, mit_Solid);
  MbSolid solid(new MbFaceShell(), nullptr);
  EXPECT_EQ(solid.CalculateVolume(0.01), 0.0);
}

// The solid's and the step's meshes are their shell's surface meshes appended to what the mesh
// held, marked as theirs; without a shell the mesh is left as it was.
TEST(ShellAreaVolume, SolidAndStepMeshesAreTheShells) {
  Held held(Edged(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 5, BrepForm::Bare)));
  MbMesh expected;
  for (unsigned i = 0; i < held.shell().GetFacesCount(); ++i)
    held.shell().GetSurface(static_cast<int>(i))->CalculateMesh(0.01, expected);
  ASSERT_GT(expected.PolygonsCount(), 0u);

  MbMesh mesh;
  mesh.AddPolygon(); // what the mesh held stays
  held.solid->CalculateMesh(0.01, mesh);
  EXPECT_EQ(mesh.PolygonsCount(), expected.PolygonsCount() + 1);
  EXPECT_EQ(mesh.item, held.solid);
  EXPECT_EQ(mesh.itemType, mit_Solid);

  testkit::TestCreator step(nullptr, &held.shell());
  MbMesh stepMesh;
  step.CalculateMesh(0.01, stepMesh);
  EXPECT_EQ(stepMesh.PolygonsCount(), expected.PolygonsCount());
  EXPECT_EQ(stepMesh.item, &step);
  EXPECT_NEAR(step.CalculateVolume(0.001), M_PI * 4 * 5, 0.05);

  testkit::TestCreator bare(nullptr, nullptr);
  MbMesh untouched;
  bare.CalculateMesh(0.01, untouched);
  MbSolid none(nullptr, nullptr);
  none.CalculateMesh(0.01, untouched);
  EXPECT_EQ(untouched.PolygonsCount(), 0u);
  EXPECT_EQ(untouched.item, nullptr);
}

// The hidden mesh has one polygon per edge but the seam: the cylinder's two circles.
TEST(ShellAreaVolume, HiddenMeshSkipsTheSeam) {
  for (BrepForm form : kForms) {
    Held held(Edged(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 5, form)));
    MbMesh mesh;
    held.solid->CalculateHideMesh(0.01, mesh);
    ASSERT_EQ(mesh.PolygonsCount(), 2u) << topotest::FormName(form);
    for (unsigned i = 0; i < 2; ++i) {
      const MbPolygon3D& polygon = *mesh.GetPolygon(i);
      ASSERT_GT(polygon.Count(), 2u);
      const MbCartPoint3D p = polygon[0].GetCartPoint();
      EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, Math3D::metricAccuracy);
    }
  }
}

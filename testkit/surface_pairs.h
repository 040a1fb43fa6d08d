#pragma once
// The fixture kit of surface pairs shared by the intersection tests and benchmarks, each with what
// is known of it without the code under test: the closed-form signed distance of a point to each
// elementary surface, points of the intersection curve (closed forms, else bisection of the
// signed distance along the first surface's parameter lines) and, for touching pairs, the touch
// point.
//
// The pairs (s1 first):
//   plane x plane: z = 0 and the plane through the origin along Y and (1, 0, 1); the Y axis.
//   plane x cylinder: the cylinder r = 2 along Z (z from -5 to 5) cut by the plane through the
//     origin with normal (0, sin 30, cos 30); an ellipse.
//   cylinders 5 x 4: r = 5 along Z and r = 4 along X, both through the origin, z (x) from -20 to
//     20; two closed loops (the first benchmark pair).
//   cylinders 4 x 4: the same with equal radii; the curves x = +-z meet at the branch points
//     (0, +-4, 0).
//   sphere x plane: the sphere r = 3 at the origin (poles on Z) and the plane x = 0 through both
//     poles; a great circle.
//   spheres outside: r = 2 at the origin and r = 1 at (3, 0, 0) touch at (2, 0, 0).
//   spheres inside: r = 3 at the origin and r = 1 at (2, 0, 0) touch at (3, 0, 0).
//   torus x plane: R = 6, r = 2 on Z and the plane z = 1; circles of radius 6 +- sqrt 3.
//   cones: apex at the origin and at (2, 0, 0), axis Z, half angle 30 degrees, height 6; the
//     hyperbola x = 1, y^2 = z^2 / 3 - 1.
//   spline x plane: BenchSplineSurface (not rational) and the plane z = 0.2 (origin (0, 0, 0.2),
//     range [-1, 11]^2; the third benchmark pair).
//   near-tangent cylinders: r = 2 along Z at the origin and at (3.999, 0, 0); two lines
//     0.089 apart.
//   seam cut: the cylinder r = 2 along Z (z from -5 to 5) and the plane through the origin with
//     normal (sin 20, 0, cos 20); the ellipse crosses the seam u = 0.
//   sphere x torus: r = 5 at the origin, and R = 6, r = 2 on Z centred at (3, 0, 0); they also
//     touch at (-5, 0, 0) (the second benchmark pair).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vw3curve/base/cart_point3d.h"
#include "vw3surf/surface/surface.h"

namespace testkit {

struct SurfacePair {
  enum Kind { crossing, touching };
  std::string name;
  Kind kind = crossing;
  MbSurface* s1 = nullptr; // held (use count raised) and released by the destructor
  MbSurface* s2 = nullptr;
  // Signed distance of a point to each surface; empty for a free-form surface.
  std::function<double(const MbCartPoint3D&)> signed1, signed2;
  // Points of the intersection curve (or the touch point of a touching pair).
  std::vector<MbCartPoint3D> curve;

  SurfacePair() = default;
  SurfacePair(const SurfacePair&) = delete;
  SurfacePair& operator=(const SurfacePair&) = delete;
  ~SurfacePair();
  // Both surfaces taken (use count raised).
  void Hold(MbSurface* a, MbSurface* b);
};

// The whole kit, in the order above.
std::vector<std::unique_ptr<SurfacePair>> SurfacePairKit();
// One pair by name; null when the kit has none of that name.
std::unique_ptr<SurfacePair> MakeSurfacePair(const std::string& name);

// Distance of p to s by the closed form when given, else the nearest of the nodes of a 12 x 12
// lattice and of the feet NearPointProjection finds from each of them.
double DistanceToSurface(const MbSurface& s, const std::function<double(const MbCartPoint3D&)>& sdist,
                         const MbCartPoint3D& p);

} // namespace testkit

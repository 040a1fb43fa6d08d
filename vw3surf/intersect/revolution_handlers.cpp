/*
 * Sorts pairs of cones, cylinders, spheres and tori by relative position and passes each
 * recognised position to a routine that builds the curves. Each handler first checks the kinds,
 * since the placement helpers cast on the strength of that check, and then tests the axes. Coaxial
 * pairs go to RevolutionPairIntersection, while a sphere beside a cone or torus has a further
 * chance in CentredSphereIntersection. The two torus handlers with a contact stage run it before
 * the axis test, and its true ends the call. No state is kept between calls.
 */
#include "vw3surf/intersect/revolution_handlers.h"

#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/elementary_surface.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/elementary_pairs.h"
#include "vw3surf/intersect/rim_circles.h"
#include "vw3surf/surface/surface.h"

namespace {

// Both bases of the kinds given, with usable radii and finite placements.
bool Kinds(const MbSurface& surface1, int kind1, const MbSurface& surface2, int kind2) {
  const MbSurface& b1 = surface1.GetSurface();
  const MbSurface& b2 = surface2.GetSurface();
  // Kind and radius are judged on the bases, while the handlers pass on the arguments themselves,
  // whose own parameter ranges limit the result.
  return b1.IsA() == kind1 && b2.IsA() == kind2 && detail::UsableRevolution(b1) &&
         detail::UsableRevolution(b2);
}

// Call after Kinds has accepted the surface: the cast is unchecked and holds just for an
// elementary base. The reference points into that base and lives no longer than it does.
const MbPlacement3D& PlacementOf(const MbSurface& s) {
  return static_cast<const MbElementarySurface&>(s.GetSurface()).GetPlacement();
}

// Compares whole lines, origin included, so parallel axes set side by side do not pass.
bool SameAxisLine(const MbSurface& surface1, const MbSurface& surface2) {
  const MbPlacement3D& p1 = PlacementOf(surface1);
  const MbPlacement3D& p2 = PlacementOf(surface2);
  return MbAxis3D(p1.GetOrigin(), p1.GetAxisZ()).Colinear(MbAxis3D(p2.GetOrigin(), p2.GetAxisZ()));
}

} // namespace

bool ConeConeIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                          const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                          int orientation) {
  if (!Kinds(surface1, gt_ConeSurface, surface2, gt_ConeSurface)) return false;
  const MbPlacement3D& p1 = PlacementOf(surface1);
  const MbPlacement3D& p2 = PlacementOf(surface2);
  // Parallel axes alone are not enough. With both Z axes (0,0,1) and origins (0,0,0) and (5,0,0),
  // the difference (5,0,0) is not along Z, so the pair is refused.
  const bool coaxial = p1.IsUnit() && p2.IsUnit() && p1.GetAxisZ().Colinear(p2.GetAxisZ()) &&
                       (p2.GetOrigin() - p1.GetOrigin()).Colinear(p1.GetAxisZ());
  if (!coaxial) return false;
  return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
}

bool ConeCylinderIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                              const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                              int orientation) {
  if (!Kinds(surface1, gt_ConeSurface, surface2, gt_CylinderSurface)) return false;
  if (!SameAxisLine(surface1, surface2)) return false;
  return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
}

bool ConeSphereIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                            int orientation) {
  if (!Kinds(surface1, gt_ConeSurface, surface2, gt_SphereSurface)) return false;
  // Must come first: CentredSphereIntersection needs the sphere's Z axis square to the cone's and
  // would refuse a coaxial pair.
  if (SameAxisLine(surface1, surface2))
    return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  // The sphere has to be the first argument here, so surface, sense and list are swapped together;
  // the sphere's curves still land in curves2.
  return CentredSphereIntersection(surface2, sense2, curves2, surface1, sense1, curves1, orientation);
}

bool ConeTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                           const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                           int orientation) {
  if (!Kinds(surface1, gt_ConeSurface, surface2, gt_TorusSurface)) return false;
  if (!SameAxisLine(surface1, surface2)) return false;
  return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
}

bool SphereSphereIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                              const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                              int orientation) {
  if (!Kinds(surface1, gt_SphereSurface, surface2, gt_SphereSurface)) return false;
  // Centres (0,0,0) and (0,0,3) with both Z axes (1,0,0) give two distinct parallel lines, hence
  // false, although a line joins the centres.
  if (!SameAxisLine(surface1, surface2)) return false;
  return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
}

bool SphereTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                             const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                             int orientation) {
  if (!Kinds(surface1, gt_SphereSurface, surface2, gt_TorusSurface)) return false;
  // Closure is asked of the arguments, not the bases. SphereTorusContact answers true with nothing
  // for two full turns, which would end the call before the tests below.
  if (!(surface1.IsUClosed() && surface2.IsUClosed())) {
    const auto& sphere = static_cast<const MbSphereSurface&>(surface1.GetSurface());
    const auto& torus = static_cast<const MbTorusSurface&>(surface2.GetSurface());
    // A true may come with no curves, when the contact circle lies on neither argument's u bound.
    // A false comes before anything is appended, so the later stages start with untouched lists.
    if (SphereTorusContact(sphere, surface1.GetUMin(), surface1.GetUMax(), sense1, curves1, torus,
                           surface2.GetUMin(), surface2.GetUMax(), sense2, curves2, orientation))
      return true;
  }
  if (SameAxisLine(surface1, surface2))
    return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  return CentredSphereIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
}

bool TorusTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                            int orientation) {
  if (!Kinds(surface1, gt_TorusSurface, surface2, gt_TorusSurface)) return false;
  // Takes coplanar tori of equal minor radius before the axis test. Two coaxial ones with major
  // radii 10 and 10 have origin gap 0 = |10 - 10| and are answered here; with 10 and 6 the gap 0
  // matches neither 16 nor 4, so they go on to the parallels.
  if (detail::CommonMinorCircles(surface1, sense1, curves1, surface2, sense2, curves2, orientation))
    return true;
  if (!SameAxisLine(surface1, surface2)) return false;
  return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
}

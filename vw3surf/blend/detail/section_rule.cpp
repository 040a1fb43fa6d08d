/*
 * Builds a section's two directions, its angle and their derivatives from two unit contact
 * directions. Directions far enough from parallel span the section plane themselves; the others
 * take it from the spine tangent, or an arbitrary one if that fails too.
 */
#include "vw3surf/blend/detail/section_rule.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/mb_math.h"

namespace detail {

namespace {

// A unit vector orthogonal to e: e crossed with the world axis along its smallest coordinate.
MbVector3D AnyOrthogonal(const MbVector3D& e) {
  const double ax = std::fabs(e.x), ay = std::fabs(e.y), az = std::fabs(e.z);
  MbVector3D axis(0.0, 0.0, 1.0);
  if (ax <= ay && ax <= az)
    axis = MbVector3D(1.0, 0.0, 0.0);
  else if (ay <= az)
    axis = MbVector3D(0.0, 1.0, 0.0);
  MbVector3D m = e | axis;
  const double len = m.Length();
  return len > 0.0 ? m / len : MbVector3D(1.0, 0.0, 0.0);
}

} // namespace

void SectionFromContacts(const MbVector3D& e1, const MbVector3D& e1Der, const MbVector3D& e2,
                         const MbVector3D& e2Der, const MbVector3D& tangent, const MbVector3D& tangentDer,
                         bool rising, BlendFunHeptaVector& section) {
  section.dirA = e1;
  section.dirADer = e1Der;
  // Rounding can push the product of unit vectors slightly past 1, where acos would give NaN.
  const double c = std::max(-1.0, std::min(1.0, e1 * e2));
  const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
  if (s >= Math3D::constDoubleRegion) {
    section.angle = std::acos(c);
    section.angleDer = -(e1Der * e2 + e1 * e2Der) / s;
    section.dirB = (e2 - e1 * c) / s;
    // Follows from C' = -S angle' and S' = C angle', the e1 terms merging through S^2 + C^2 = 1.
    section.dirBDer = (e2Der - e1Der * c + (e1 - e2 * c) * (section.angleDer / s)) / s;
    return;
  }
  // No plane of its own: the arc is taken across the spine.
  const bool opposite = c < 0.0;
  const MbVector3D m = e1 | tangent;
  const double len = m.Length();
  // The length of m scales with the tangent's, so the second test is relative and measures only
  // the angle to e1.
  if (len > Math3D::determinantMin && len > Math3D::constDoubleRegion * tangent.Length()) {
    const MbVector3D md = (e1Der | tangent) + (e1 | tangentDer);
    section.dirB = m / len;
    section.dirBDer = md / len - m * ((m * md) / (len * len * len));
  } else {
    section.dirB = AnyOrthogonal(e1);
    section.dirBDer = MbVector3D();
  }
  section.angle = opposite ? Math::PI : 0.0;
  // Near coincidence the angle is about |e2 - e1|, near opposition about pi - |e2 + e1|, hence the
  // minus sign.
  const double rate =
      opposite ? -std::fabs((e2Der + e1Der) * section.dirB) : std::fabs((e2Der - e1Der) * section.dirB);
  section.angleDer = rising ? rate : -rate;
}

} // namespace detail

/*
 * Moves a frame between the stream and an MbPlacement. Reading tests all four numbers before
 * Normalize, so infinities and NaN never reach it, and Init then rebuilds Y.
 */
#include "platform/vw2math/analytic/detail/frame_record.h"

#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw3doc/tape.h"

namespace detail {

bool ReadFrame(reader& in, MbPlacement& place) {
  MbCartPoint origin;
  MbDirection axis;
  bool left = false;
  in >> origin >> axis >> left;
  if (!Finite(origin.x, origin.y, axis.ax, axis.ay) || !axis.Normalize()) {
    place = MbPlacement();
    return false;
  }
  place.Init(origin, axis, left);
  return true;
}

void WriteFrame(writer& out, const MbPlacement& place) { out << place.origin << place.axisX << place.left; }

} // namespace detail

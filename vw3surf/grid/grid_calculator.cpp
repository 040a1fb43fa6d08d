// The grid calculator protocol: loop acceptance, the reservation estimate and the final trim.
#include "vw3surf/grid/grid_calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vw3surf/grid/curve_grid_calculator.h"
#include "vw3surf/grid/planar_grid_calculator.h"

// Collects boundary loops for a grid and prepares the arrays they fill. Add checks a loop, lets
// Reserve make room and hands it to the concrete calculator's JustAdd; CalculateGrid then sizes
// the triangles and runs JustCalculateGrid. The stages share pointsAdded: while it is zero the
// next loop is treated as the first and CalculateGrid does nothing, so loops must be added before
// computing.
MbGridCalculator::MbGridCalculator(const MbSurface& s, MbeGridType t, MbGrid& g, bool sense,
                                   unsigned int loops)
    : surface(s), type(t), grid(g), flags(sense ? 1 : 0), loopCount(loops), pointsAdded(0), reserved(0),
      firstSize(0), laterSum(0), laterCount(0) {}

MbGridCalculator::~MbGridCalculator() {}

void MbGridCalculator::Reserve(unsigned int n) {
  uint32_t k = 0;
  if (reserved == 0) {
    k = n;
    firstSize = n;
  } else {
    laterSum += n;
    ++laterCount;
    // The loops seen so far count even when the face announced fewer.
    const uint64_t loops = std::max<uint64_t>(loopCount, uint64_t(laterCount) + 1);
    // With 4 loops expected, a first loop of 100 points and a second of 10, the estimate is 3 * 10
    // + 100 = 130, so 30 more are reserved. A third loop of 10 gives 130 again and reserves
    // nothing.
    const uint64_t estimate = (loops - 1) * (laterSum / laterCount) + firstSize;
    if (estimate > std::numeric_limits<uint32_t>::max() || estimate <= reserved) {
      k = 0;
    } else {
      k = static_cast<uint32_t>(estimate) - reserved;
      if (reserved > pointsAdded) {
        const uint32_t room = reserved - pointsAdded;
        // The average rounds down, so the estimate can fall short of the loop at hand. Continuing
        // that case, a fourth loop of 15 gives 3 * 11 + 100 = 133 and k = 3, but only 10 places
        // are free; k becomes 5 and reserved 135, exactly the points needed.
        if (uint64_t(n) > uint64_t(k) + room) k = n - room;
      }
    }
  }
  reserved += k;
  if (k == 0) return;
  switch (type) {
  case grt_PointsNormals:
    grid.points.ReserveLarge(k);
    grid.points.SetDelta(1);
    break;
  case grt_Params:
    grid.params.ReserveLarge(k);
    grid.params.SetDelta(1);
    break;
  case grt_ParamsPoints:
    grid.params.ReserveLarge(k);
    grid.params.SetDelta(1);
    grid.points.ReserveLarge(k);
    grid.points.SetDelta(1);
    break;
  }
}

bool MbGridCalculator::Add(const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space) {
  const unsigned n = uv.Count();
  if (pointsAdded == 0 && n < 3) return false;
  // A coordinate that is not finite is damage: every turn test through it would read straight.
  if (!detail::FiniteLoop(uv)) return false;
  const bool withSpace = space != nullptr && space->Count() == n;
  if (pointsAdded == 0) {
    // Bit 1 is set or cleared afresh, because an earlier first loop that JustAdd refused may have
    // left it set.
    flags = static_cast<uint8_t>(withSpace ? (flags | 2) : (flags & ~2));
  } else if (withSpace != HasSpacePoints()) {
    return false;
  }
  // Virtual, so a calculator's own reservation runs too, before JustAdd writes the loop's
  // vertices.
  Reserve(n);
  const bool taken = JustAdd(uv, HasSpacePoints() ? space : nullptr);
  if (taken) pointsAdded += n;
  return taken;
}

void MbGridCalculator::CalculateGrid() {
  if (pointsAdded == 0) return;
  // Doubled in 64 bits, then clamped, so a large point count cannot wrap to a small reservation.
  const uint64_t twice = uint64_t(pointsAdded) * 2;
  grid.triangles.ReserveLarge(
      static_cast<unsigned>(std::min<uint64_t>(twice, std::numeric_limits<uint32_t>::max())));
  const uint16_t quarter = static_cast<uint16_t>(pointsAdded / 4);
  if (quarter > grid.triangles.Delta()) grid.triangles.SetDelta(quarter);
  JustCalculateGrid();
  if (type == grt_PointsNormals) detail::TrimGrid(grid);
}

namespace detail {

// An empty loop passes, so callers must check the point count themselves.
bool FiniteLoop(const SArray<MbCartPoint>& uv) {
  for (const MbCartPoint& p : uv)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

void TrimGrid(MbGrid& grid) {
  grid.params.Adjust();
  grid.points.Adjust();
  grid.normals.Adjust();
  grid.triangles.Adjust();
  grid.quadrangles.Adjust();
}

} // namespace detail

MbGridCalculator* CreateGridCalculator(bool planar, const MbSurface& surface, double sag, MbeGridType type,
                                       MbGrid& grid, bool sense, unsigned int loops) {
  if (planar) return new MbPlanarGridCalculator(surface, type, grid, sense, loops);
  return new MbCurveGridCalculator(surface, sag, type, grid, sense, loops);
}

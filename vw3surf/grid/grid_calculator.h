#pragma once
// MbGridCalculator: the protocol by which a face's boundary loops become a triangle grid. The
// caller creates a calculator for the face's surface (CreateGridCalculator), offers the loops one
// by one (Add: the outer loop first, then the holes), computes once (CalculateGrid) and deletes
// the calculator. The calculator fills the caller's MbGrid and owns neither the surface nor the
// grid. Grid calculations keep process-wide work data: one runs at a time, and the calls of two
// calculators do not interleave.

#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/grid.h"
#include "vw3surf/surface/grid_type.h"

class MbSurface;

class MbGridCalculator {
protected:
  const MbSurface& surface;
  MbeGridType type;
  MbGrid& grid;
  // Bit 0: the sense (the face normal agrees with the surface normal; when clear every normal
  // written is negated and the output winds the other way). Bit 1: the loops carry space points
  // (fixed by the first accepted loop).
  uint8_t flags;
  uint32_t loopCount;   // the loops expected (the face's loop count)
  uint32_t pointsAdded; // UV points of the accepted loops
  // The reservation estimate: points reserved so far, the first loop's size, the sum and the
  // number of the later loops.
  uint32_t reserved;
  uint32_t firstSize;
  uint32_t laterSum;
  uint32_t laterCount;

public:
  // Empty: nothing added, bit 1 clear. Used by the concrete calculators only.
  MbGridCalculator(const MbSurface& surface, MbeGridType type, MbGrid& grid, bool sense, unsigned int loops);
  MbGridCalculator(const MbGridCalculator&) = delete;
  MbGridCalculator& operator=(const MbGridCalculator&) = delete;
  virtual ~MbGridCalculator();

  // Room in the grid for the loop of n points about to be added. The first call reserves n; a
  // later one reserves up to the estimate (first loop + average later loop × (L − 1)), L the
  // larger of the expected loops and the loops seen, so that a face with more loops than it
  // announced (or none announced) never wraps the estimate around; an estimate beyond 32 bits
  // reserves nothing more. Room is made by the arrays' ReserveLarge rule, each reserved array's
  // delta set to 1 (proportional growth). Calculators extend it and call this one first.
  virtual void Reserve(unsigned int n);

  // Offers one boundary loop: uv in order (the closing side implied), space the matching space
  // points or null; a space array of another length counts as absent. False, nothing stored and
  // nothing counted, for a first loop of fewer than 3 points (the next loop is again the first),
  // for a loop holding a UV coordinate that is not finite, and for a loop whose space points
  // (given or absent) disagree with the first accepted loop's. Otherwise Reserve(n), then the
  // calculator's JustAdd, whose result is returned (the points count when it is true).
  bool Add(const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space);

  // Grids the accepted loops; nothing at all without one. Makes room for twice as many triangles
  // as points added and raises the triangles' delta to a quarter of the points (16 bits) when
  // larger; for grid type 0 trims all five arrays to their counts afterwards.
  void CalculateGrid();

  bool GetSense() const { return (flags & 1) != 0; }
  bool HasSpacePoints() const { return (flags & 2) != 0; }
  unsigned int PointsAdded() const { return pointsAdded; }
  unsigned int PointsReserved() const { return reserved; }

protected:
  // Takes one loop (space null when the loops carry none); true when it was taken.
  virtual bool JustAdd(const SArray<MbCartPoint>& uv, const SArray<MbFloatPoint3D>* space) = 0;
  // Computes the grid from what JustAdd took.
  virtual void JustCalculateGrid() = 0;
};

// A new calculator for the surface, owned by the caller (deleted through the base). With planar
// set, an MbPlanarGridCalculator (the sag unused); nothing about planarity is tested, the caller
// decides. Otherwise an MbCurveGridCalculator for the sag.
namespace detail {

// Whether every coordinate of the loop is finite.
bool FiniteLoop(const SArray<MbCartPoint>& uv);
// All five arrays of the grid trimmed to their counts.
void TrimGrid(MbGrid& grid);

} // namespace detail

MbGridCalculator* CreateGridCalculator(bool planar, const MbSurface& surface, double sag, MbeGridType type,
                                       MbGrid& grid, bool sense, unsigned int loops);

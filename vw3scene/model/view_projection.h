// How a 3D document is looked at: the view placement, the size and depth of the visible volume,
// the zoom, the perspective and the render mode; and the standard orientations.
//
// Stream form, field after field: orientation (int32), placement (its own record), half size,
// depth, zoom, perspective distance factor (doubles), perspective (bool), mode (uint32). A
// non-finite double, or a placement that is no frame (unit axes at right angles within
// Math3D::metricAccuracy, the origin's coordinates within Math3D::lengthMax), is damage
// (tapeBadObject), and the record is then left as it was; an orientation or mode out of range is
// kept as stored.
#pragma once

#include <cstdint>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/placement3d.h"

// Render modes.
enum : uint32_t {
  renderWireFrame = 0,
  renderBackgroundFaces = 1, // edges over faces filled in the background colour
  renderHiddenLines = 2,
  renderShaded = 3,
};

class ViewProjection {
public:
  // Orientation 1 with its placement, half size 50, depth 50, zoom 1, distance factor 3, no
  // perspective, wire frame.
  ViewProjection();
  ViewProjection(const ViewProjection&) = default;
  ViewProjection& operator=(const ViewProjection&) = default;

  // What the hidden-line functions are given. Without perspective: the placement and distance 0.
  // With it: distance = distance factor * half size, and the placement with its origin moved along
  // its axis Z by distance + depth.
  void GetPspPlace(MbPlacement3D& place, double& distance) const;

  // The standard orientation the placement was set from (1 to 7); -1 once the view was changed.
  int32_t orientation;
  MbPlacement3D placement;
  double halfSize;       // half the shorter side of the visible region at zoom 1
  double depth;          // half the depth of the visible volume
  double zoom;           // divides the half size
  double distanceFactor; // the eye stands at distanceFactor * halfSize + depth before the origin
  bool perspective;
  uint32_t mode;
};

writer& operator<<(writer& out, const ViewProjection& vp);
reader& operator>>(reader& in, ViewProjection& vp);

// Sets the axes of `place` to the standard orientation n (1 to 7), its origin kept; true. Any other
// n leaves it unchanged: false.
bool MakeStandartOrts(int n, MbPlacement3D& place);

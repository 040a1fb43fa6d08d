#pragma once
// The region that a face's loops bound in the parameter plane of its surface, for the faces whose
// surface does not bound them itself: a face on a plane or on another untrimmed surface knows its
// holes only through its loops, while the surface's border is the surface's whole rectangle. The
// occlusion's inside test asks it besides the surface's border, so that a point seen through a hole
// of such a face is not taken as covered by it.

#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/rect.h"

class MbContour;
class MbFace;

namespace detail {

class LoopRegion {
public:
  // The closed contour of every loop on the support of the face's surface (MbLoop::MakeContour, the
  // region on the left of each): an outer contour where the area is positive, a hole where it is
  // negative. Not usable, holding nothing, when the face's surface is a curve-bounded one (its
  // border is the face's), when the face has no surface or no loops, and when some loop gives no
  // contour, one with a gap wider than Math3D::paramAccuracy between consecutive segments (the
  // last and the first included), or one without area: such loops bound no region to test by.
  explicit LoopRegion(const MbFace& face);
  LoopRegion(const LoopRegion&) = delete;
  LoopRegion& operator=(const LoopRegion&) = delete;
  // Releases the contours.
  ~LoopRegion();

  bool IsUsable() const { return !contours.empty(); }
  // True when uv, or uv moved by a whole period where the support is closed, lies inside or on an
  // outer contour (within the support's larger parameter region of it: MbContour::IsPointInside)
  // and strictly inside no hole; true for every point when the region is not usable, false for a
  // point that is not finite.
  bool Contains(const MbCartPoint& uv) const;

private:
  struct Contour {
    MbContour* contour; // held
    MbRect rect;
    bool hole;
  };
  // The test of one image of the point.
  bool ContainsImage(const MbCartPoint& uv) const;

  std::vector<Contour> contours;
  double tolerance = 0.0; // the support's larger parameter region
  double periodU = 0.0;   // the support's periods where it is closed, else 0
  double periodV = 0.0;
};

} // namespace detail

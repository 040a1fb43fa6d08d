#pragma once
// Occlusion of a view point by the faces of a detach body. All coordinates are view coordinates:
// x and y the projected position, z the depth (before any perspective map), growing towards the
// eye. Only the surfaces of the body's depthOrder (those with hot places, nearest first) can hide or
// cover a point; a surface answers through the first of its hot places whose Newton solve of the
// face point under the view point converges. Boxes include their bounds.

#include <cstdint>
#include <vector>

#include "core/numeric/walk.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/hot_place.h"

namespace detail {
// The most period shifts IsParamInFace tries in one direction, whatever the face's range.
constexpr int32_t kMaxPeriodShifts = 100;
// The most face-point solves (SolveFacePoint) the tests of one index make, over all its points: a
// walk's interval cap. Only a damaged body, whose surfaces each hold hundreds of hot places over every
// point, needs more; its later tests find no face point and see the point as visible (uncovered).
constexpr int64_t kMaxFacePointSolves = kMaxWalkIntervals;
// What each surface of the body adds to that count, so that large bodies keep their tests.
constexpr int64_t kFacePointSolvesPerSurface = 2000;
} // namespace detail

// The problem record of one face-point solve, on the stack for that solve: the surface and the
// target view point (neither owned), the search window and the face surface's range (lowest u,
// highest u, lowest v, highest v; empty as 1e300, -1e300), the view point of the current parameters,
// under a central projection the same point before the perspective map, and the view derivatives
// along u and v.
class MbIntersectorTest {
public:
  const MbDetachSurface* surface;
  const MbCartPoint3D* target;
  double window[4];
  double range[4];
  MbCartPoint3D point;
  MbCartPoint3D view;
  MbVector3D derU, derV;

  // Empty window and range, the points at the origin, zero derivatives.
  MbIntersectorTest(const MbDetachSurface* s, const MbCartPoint3D* target);
};

// True when no face of the body's depth order hides the point. Surfaces are walked nearest first
// until one lies wholly behind the point (its largest depth at most the point's). The plus and minus
// surfaces are the piece's own faces (the same one twice for an outline): an own face hides only
// when it has outlines, and never through a face point within Math3D::constParamRegion of the
// piece's own parameters on it (plusUV, minusUV, read only then). A face point hides when it is
// nearer than the point by Math3D::absEpsilon or more and lies inside its face (IsParamInFace).
bool IsPointVisible(const MbDetachBody& body, const MbCartPoint3D& viewPoint, const MbCartPoint& plusUV,
                    const MbCartPoint& minusUV, const MbDetachSurface* plus, const MbDetachSurface* minus);
// True when no face covers the point's view position (x, y); the depth, own faces and outlines play
// no part.
bool IsPointUncovered(const MbDetachBody& body, const MbCartPoint3D& viewPoint);

// A grid over the view-plane boxes of a body's depth order, so that a test visits only the
// surfaces whose boxes can hold the point, in depth order: the answers are those of the free
// functions above, point for point. Built over depthOrder as it stands; the body must keep its
// depth order, the surfaces' boxes and hot places unchanged while the index is used, and outlive
// it. A point with a coordinate that is not a number, and every point of a depth order whose
// largest depths rise somewhere, are answered by the full walk. The tests of one index share
// detail::kMaxFacePointSolves face-point solves; once they are spent no face hides or covers a point.
class MbOcclusionIndex {
public:
  explicit MbOcclusionIndex(const MbDetachBody& body);

  bool IsPointVisible(const MbCartPoint3D& viewPoint, const MbCartPoint& plusUV, const MbCartPoint& minusUV,
                      const MbDetachSurface* plus, const MbDetachSurface* minus) const;
  bool IsPointUncovered(const MbCartPoint3D& viewPoint) const;

  // How many surfaces a test at (x, y) may visit.
  size_t CandidateCount(double x, double y) const;
  // The grid's columns and rows (at least 1 each).
  uint32_t Columns() const { return nx; }
  uint32_t Rows() const { return ny; }
  // Face-point solves still to spend.
  int64_t SolvesLeft() const { return solvesLeft; }

private:
  // The surfaces whose boxes may hold (x, y), in depth order; null for the whole depth order.
  const std::vector<const MbDetachSurface*>* Candidates(double x, double y) const;
  uint32_t Cell(double t, double t0, double step, uint32_t n) const;

  const MbDetachBody& body;
  double x0, y0, dx, dy;
  uint32_t nx, ny;
  bool ordered; // the depth order's largest depths never rise (none is NaN)
  std::vector<std::vector<const MbDetachSurface*>> cells; // row after row
  mutable int64_t solvesLeft;                             // of detail::kMaxFacePointSolves
};

// The parameters of the surface point that projects onto the view point's (x, y): a Newton solve on
// the surface's matrix solver (16 iterations, derivatives fresh in the first 10) from the hot place's
// node, kept in the search window. True when it converged to finite parameters with a finite
// residual, the surface giving a finite point at the result; uv is written only then.
bool SolveFacePoint(const MbCartPoint3D& viewPoint, const MbDetachSurface& surface, const MbHotPlace& hot,
                    MbCartPoint& uv);
// The window: seed -/+ the surface's uStep in u and vStep in v, each end clamped into the record's
// range.
void SetSearchWindow(MbIntersectorTest& test, const MbCartPoint& seed);
// The solver's problem: the unknowns clamped into the window (and written back), the residuals the
// projected point's x and y minus the target's, the Jacobian rows the view derivatives' (x, y).
void FacePointFunc(MbIntersector& solver);
// True when uv, shifted by whole periods of the evaluation surface where it is closed, lies inside
// the face (DistanceToBorder of the face's surface at least 0 and, where that surface does not
// bound the face, as a plane holding the face's holes only in its loops, inside the loops:
// MbDetachSurface::GetLoopRegion). Shifts k run from the lowest that
// can reach the face's range (tried even when it passes the highest) upwards, v outer and u inner;
// a period that is not positive and finite, or face bounds that are not finite, give the unshifted
// candidate only, and at most min(face range in periods + 1, detail::kMaxPeriodShifts) shifts are
// tried per direction. False for parameters that are not finite and without a face surface.
bool IsParamInFace(const MbDetachSurface& surface, const MbCartPoint& uv);

// Base of the analytic surfaces written in a local coordinate system: placement, parameter
// limits, the transformations that only move the placement, an even spacing of parameter lines
// and the placement's part of every record.
#pragma once

#include "vw3curve/base/placement3d.h"
#include "vw3surf/surface/surface.h"

template <class T>
class SArray;

// Shape letter of an elementary surface (each class caches its own and settles it in its const
// CheckType, which may renormalise nearly unit axes and recompute Z without moving a point):
//   '?' not computed yet;
//   'N' the axes the formula uses orthogonal and of the lengths it assumes (within
//       Math3D::constDoubleRegion): the only letter for which closed-form paths elsewhere are taken;
//   'R' as 'N' but a length (or section ratio) off by at least constDoubleRegion and below 0.01;
//   'O' as 'R' with a deviation of 0.01 or more;
//   'C', 'I', 'E' the same three with an oblique axis Z (surfaces of revolution only);
//   'A' anything else: an axis not longer than Math3D::determinantMin, or X not orthogonal to Y
//       within constDoubleRegion scaled by the axis lengths.
// Constructors (but the copy), Transform, Rotate, Scale, Init from new geometry and Read reset the
// letter to '?'; Move keeps it.
//
// The meaning of u and v belongs to each class; the base stores the numbers. Abstract: no type
// code, not registered with the stream.
class MbElementarySurface : public MbSurface {
public:
  // AddTesselation never spaces more than this many intervals.
  static constexpr int kMaxTesselationIntervals = 1000000;

  ~MbElementarySurface() override;

  // The placement transformed; box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // The origin moved; a filled box moved by the same vector, an empty one stays empty.
  void Move(const MbVector3D& shift) override;
  // The placement rotated; box emptied.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The placement scaled per coordinate, a filled box with it; false with ru and rv untouched
  // (the parameters keep their meaning).
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;

  const MbPlacement3D& GetPlacement() const { return position; }

  // Appends n + 1 evenly spaced values from min(a, b) to max(a, b), n = trunc(|b - a| / step + 0.5)
  // but at least 1 and at most kMaxTesselationIntervals. A step that is not a positive finite
  // number, or a span that is not finite, gives the two ends (n = 1).
  void AddTesselation(double step, double a, double b, SArray<double>& list) const;

  // The surface's part, then the placement (origin, X, Y, Z; the flag recomputed on reading). The
  // limits are each class's own. A placement with a coordinate that is not finite reads as the
  // default placement and sets tapeBadObject.
  static void Read(reader& in, MbElementarySurface* obj);
  static void Write(writer& out, const MbElementarySurface* obj);

protected:
  // Default placement, limits 0, box empty.
  MbElementarySurface();
  // The surface part (box included), the placement and the limits.
  MbElementarySurface(const MbElementarySurface& other);
  MbElementarySurface& operator=(const MbElementarySurface& other) = default;
  // Placement MbPlacement3D(origin, a, b, false) (Z from a, X from b); limits 0.
  MbElementarySurface(const MbCartPoint3D& origin, const MbVector3D& a, const MbVector3D& b);
  // Placement MbPlacement3D(p0, p1, p2, false): origin p0, X towards p1, through p2; limits 0.
  MbElementarySurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // The placement copied; limits 0.
  explicit MbElementarySurface(const MbPlacement3D& placement);
  // Default placement and limits 0, for a reader to fill.
  explicit MbElementarySurface(TapeInit tag);

  // Copies the placement, the limits and the cached box of other.
  void Init_(const MbElementarySurface& other);

  MbPlacement3D position;
  double umin;
  double vmin;
  double umax;
  double vmax;
};

// Intersection points of two surfaces found from one curve in each surface's parameter plane, and
// the chart builder that marches along a guide space curve to a chain of exact intersection points.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

class MbCurve2D;
class MbCurve3D;
class MbMatrix;
class MbSurface;

// The evaluator of a point common to both surfaces next to parameter t of the UV curves. It keeps
// references only (nothing counted, nothing owned); the matrices, when given, take the UV curves'
// coordinates to the surfaces' parameters (null: identity).
class PsSurfInt {
public:
  const MbSurface* surface1;
  const MbSurface* surface2;
  const MbCurve2D* curve1;
  const MbCurve2D* curve2;
  const MbMatrix* matrix1;
  const MbMatrix* matrix2;

  // The state of the last PointOn.
  mutable MbCartPoint uv1;
  mutable MbCartPoint uv2;
  mutable MbVector tangent1;
  mutable MbVector across1;
  mutable MbCartPoint3D point1;
  mutable MbCartPoint3D point2;
  mutable MbVector3D derU1;
  mutable MbVector3D derV1;
  mutable MbVector3D derU2;
  mutable MbVector3D derV2;
  // Work fields: the difference, the column across curve 1, the determinant and its tolerance,
  // the last correction and the number of passes the last PointOn ran (0 when it stopped before
  // the first).
  mutable MbVector3D difference;
  mutable MbVector3D across3D;
  mutable double determinant;
  mutable double detTolerance;
  mutable double correction[4];
  mutable int passCount;

  // Stores the references; every point, vector and number zero.
  PsSurfInt(const MbSurface& s1, const MbSurface& s2, const MbCurve2D& c1, const MbCurve2D& c2,
            const MbMatrix* m1, const MbMatrix* m2);

  // Newton from the UV curves' points at t: surface 1 moves only across its UV curve, surface 2
  // freely; one matrix for at most 5 passes. True when every correction is below
  // Math3D::constParamEpsilon and every coordinate of the difference of the surface points before
  // it below Math3D::absEpsilon; uv1, uv2, point1 and point2 then hold the result (the caller takes
  // the mid-point). False for a singular system, a correction beyond Math3D::lengthMax, a value
  // that is not finite, or no convergence; the fields then hold the last iterate.
  bool PointOn(double t) const;
};

// Marches along the guide by its deviation steps for angle, refining each point on both surfaces in
// the plane normal to the guide (one retry 0.3 of the way back), and appends the chain of points
// with chord parameters scaled to follow the tangents. startTouch and endTouch say whether the
// surfaces touch at the guide's ends (the touching points in startPoint and endPoint; the march
// then starts or ends slightly inside). maxDistance is 1.0001 times the largest chord deviation
// from the guide, maxAngle the largest turn between neighbouring tangents. True on success; false
// with points and params emptied when a point cannot be refined, fewer than two points result, the
// chord scale turns negative or cannot be formed (a chord perpendicular to its tangent), a step is
// 0, negative or not finite, or the march passes 10^6 points. The touch results and the maxima keep
// what was computed.
bool CreateParasolidChart(const MbSurface& s1, const MbSurface& s2, const MbMatrix* m1, const MbMatrix* m2,
                          const MbCurve3D& guide, const MbCurve2D& c1, const MbCurve2D& c2, double angle,
                          SArray<MbCartPoint3D>& points, SArray<double>& params, double& maxDistance,
                          double& maxAngle, bool& startTouch, MbCartPoint3D& startPoint, bool& endTouch,
                          MbCartPoint3D& endPoint);

namespace detail {

// A correction larger than the period in absolute value, reduced by whole periods towards zero
// (period <= 0: unchanged).
double ReduceByPeriods(double delta, double period);

// The chord scale step of the chain builders: k * ((R.T)/|R|) / ((S.T)/|S|). False, k unchanged,
// when a chord has no length, the denominator is zero or a value is not finite.
bool ChordScale(const MbVector3D& r, const MbVector3D& s, const MbVector3D& t, double& k);

} // namespace detail

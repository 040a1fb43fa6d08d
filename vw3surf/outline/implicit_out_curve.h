// The outline of one surface in one view as an implicit curve f(u, v) = 0 with a 2D curve that
// approximates it: exact outline points for the hidden-line tracing of kinds whose GetOut answers
// false.
#pragma once

class MbCartPoint;
class MbCartPoint3D;
class MbCurve2D;
class MbMatrix3D;
class MbSurface;

// f is the view z of Su x Sv in a parallel view and (Su x Sv) . P in perspective (Su, Sv and the
// point P in view coordinates; the eye at their origin). A fillet surface (type code 78) takes its
// u-derivatives by the differences of view_normal.h, any other surface its own. A plain record:
// it owns nothing and the objects it points to must outlive it; its operations keep no state.
class MbImplicitOutCurve {
public:
  const MbMatrix3D* matrix;
  bool perspective;
  double distance; // kept with the view; no operation here reads it
  const MbSurface* surface;
  const MbCurve2D* curve; // the approximation, in the surface's parameter plane

  MbImplicitOutCurve(const MbSurface& surface, const MbCurve2D& curve, const MbMatrix3D& matrix,
                     bool perspective, double distance);

  // f at uv (uv not changed).
  void NormalZ(MbCartPoint& uv, double& f) const;
  // f and its derivatives by u and v at uv.
  void NormalZUV(MbCartPoint& uv, double& f, double& fu, double& fv) const;
  // Corrects the approximation's point at t (t is not changed) onto f = 0 by at most 8 Newton
  // steps across the approximation, the slope taken once at the start; uv receives the point.
  // 2: the point is a node of the approximation (IsNodePoint(t, eps)), uv that point; 1: converged
  // (both components of the last step below eps); 0: no convergence (8 steps, a step above
  // Math3D::deltaMax, or |f| not at least Math3D::lengthEpsilon below the starting residual), uv
  // the last iterate; -1: f has no slope across the approximation; -2: no usable direction (for
  // both, uv the approximation's point). A zero tangent of the approximation is replaced by the
  // level line's (-fv / fu, 1), or by (1, 0) when |fu| < Math3D::lengthEpsilon.
  int NewtonIter(double& t, MbCartPoint& uv, double eps) const;
  // NewtonIter(t, uv, Math3D::constParamEpsilon); when it answers 1 or 2, point := the surface's
  // _PointOn(uv) and true; otherwise point untouched and false.
  bool ExPointOn(double& t, MbCartPoint3D& point, MbCartPoint& uv) const;
};

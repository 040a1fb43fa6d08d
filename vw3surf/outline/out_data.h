// The request record of the outline operation MbSurface::GetOut.
#pragma once

#include <cstdint>

template <class T>
class PArray;
template <class T>
class RPArray;
class MbMatrix3D;
class MbPlaneHot;
class MbSurfaceCurve;

// What the hidden-line code asks of a surface: its outline (silhouette) curves inside a parameter
// window, for one view. The caller owns the record and everything it points to. In view
// coordinates (after matrix) a parallel view looks along z; a perspective view has its eye at the
// origin and images (x, y, z) at (d x / (-z), d y / (-z)), d being the eye distance.
//
// An outline curve is where the surface turns away from the viewer: in a parallel view the view z
// of Su x Sv vanishes, in a perspective view Su x Sv is perpendicular to the ray from the eye.
//
// The hidden-line code's names for the fields: central-projection flag = perspective, perspective
// distance = distance, face-orientation byte = sense, hot planes = hotPlaces; the field it sets to
// 0 before the call is hotKind.
class MbOutData {
public:
  // The parameter window (the face surface's limits); evaluation is clamped into it.
  double umin = 0.0;
  double umax = 0.0;
  double vmin = 0.0;
  double vmax = 0.0;
  // Model to view coordinates: points by MbCartPoint3D::Transform, vectors by
  // MbVector3D::Transform. Null asks for nothing: the closed-form kinds answer true, no curve.
  const MbMatrix3D* matrix = nullptr;
  // Perspective view (the hidden-line code's central-projection flag).
  bool perspective = false;
  // Eye distance (its perspective distance): the d of MbVector3D::PspDerivative and PspNormal.
  double distance = 0.0;
  // Orientation of the face on the surface (its face-orientation byte); not read by GetOut.
  bool sense = true;
  // Hot-place kind: set to 0 by the caller and read by it afterwards; no GetOut writes it.
  uint8_t hotKind = 0;
  // Hot places (its hot planes): the caller's list; no GetOut touches it.
  PArray<MbPlaneHot>* hotPlaces = nullptr;
  // The result: curves are appended, never removed; each is a new MbSurfaceCurve (use count 0)
  // that the caller owns. Null when no curves are wanted.
  RPArray<MbSurfaceCurve>* curves = nullptr;
};

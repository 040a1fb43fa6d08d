#pragma once
// The view projection of the hidden-line calculation: points, derivatives and normals of detach
// surfaces and detach curves carried into view space by their solid's MbDetachMatrix and, for a
// central projection, through the perspective map (MbCartPoint3D::Perspective and
// MbVector3D::PspDerivative, PspDerivative2 of the view point before the map).
//
// Surface functions use the detach surface's evaluation surface and matrix and need the surface
// (set by the net step); curve functions use the piece's detach edge, its space curve and matrix,
// and leave their outputs unchanged (zero results) when the edge has no space curve. Curve
// parameters passed by reference are corrected into the curve's range as PointOn corrects them.
//
// The view normal of a surface, a fillet's u-derivative and the exact outline point are those of
// the surfaces' outline code (vw3surf/outline: NormalZ, Normal, _FilletDeriveU, ExPointOn).
//
// The functions keep no scratch values between calls. A calculation still writes the solver cells
// of its detach matrices and the evaluation caches of the surfaces and curves it reads, so no two
// hidden-line calculations may run at once.

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/detach_edge.h"
#include "vw3topo/hidden/detach_surface.h"

// _PointOn(u, v) in view space: parallel, the view point (x, y the projected position, z its depth);
// central, the view point mapped by Perspective. view, when given, receives the view point before
// the map.
void ProjectSurfacePoint(const MbDetachSurface& s, double u, double v, MbCartPoint3D& p,
                         MbCartPoint3D* view = nullptr);
// The u- (v-) derivative in view space: parallel, the vector times the matrix; central, its
// perspective derivative at the view point (the given one, or _PointOn(u, v) in view space).
// A fillet surface takes its u-derivative by _FilletDeriveU.
void ProjectSurfaceDerivativeU(const MbDetachSurface& s, double u, double v, MbVector3D& d,
                               const MbCartPoint3D* view = nullptr);
void ProjectSurfaceDerivativeV(const MbDetachSurface& s, double u, double v, MbVector3D& d,
                               const MbCartPoint3D* view = nullptr);
// The view z component of the face normal by the face's sense (NormalZ).
double SurfaceNormalZ(const MbDetachSurface& s, double u, double v);
// The face normal in view space by the face's sense (Normal).
void SurfaceViewNormal(const MbDetachSurface& s, double u, double v, MbVector3D& n);
// The view depth of the surface point, before any perspective map.
double SurfaceDepth(const MbDetachSurface& s, double u, double v);

// The projected curve point; view, when given, receives the view point before the perspective map.
void ProjectCurvePoint(const MbDetachCurve& c, double& t, MbCartPoint& p, MbCartPoint3D* view = nullptr);
// The first derivative in view space (central: its perspective derivative at the view point, the
// given one or the curve point's); transformed, when given, receives it before the perspective map.
void ViewCurveDerivative(const MbDetachCurve& c, double& t, MbVector3D& d,
                         const MbCartPoint3D* view = nullptr, MbVector3D* transformed = nullptr);
// The x and y of ViewCurveDerivative.
void ProjectCurveDerivative(const MbDetachCurve& c, double& t, MbVector& d,
                            const MbCartPoint3D* view = nullptr, MbVector3D* transformed = nullptr);
// The projected second derivative; central at the view point as above, with the first derivative in
// view space before the map (the given one, or the curve's transformed).
void ProjectCurveSecondDerivative(const MbDetachCurve& c, double& t, MbVector& d,
                                  const MbCartPoint3D* view = nullptr, const MbVector3D* firstDer = nullptr);
// The view depth of the curve point, before any perspective map.
double CurveDepth(const MbDetachCurve& c, double& t);

// The unit projected tangent at t. Where the projected derivative is shorter than
// Math3D::lengthEpsilon it is taken again at t + step (step 1/10000 of the curve's parameter range),
// at t - step when t + step passes the piece's tmax, and at the piece's middle when both leave the
// piece; still that short, the result is zero.
void ProjectedCurveTangent(const MbDetachCurve& c, double t, MbVector& tangent);
// The projected normal: the tangent (copied to tangent when given), reversed for a piece that is not
// forward, turned a quarter turn counter-clockwise.
void ProjectedCurveNormal(const MbDetachCurve& c, double t, MbVector& normal, MbVector* tangent = nullptr);

// The unit direction into the plus (minus) face in its parameter plane at t: the side's 2D curve's
// unit tangent, oriented by the edge's sense and the face's sense, turned a quarter turn
// counter-clockwise. Zero without the side's 2D curve or detach surface.
void InwardDirection(const MbDetachEdge& e, double t, MbVector& dir, bool plus);
// Turns a unit parameter direction at uv into a step within the surface's deviation steps su, sv
// (Math3D::deviateSag): along v only (|du| < Math3D::angleEpsilon) dv times sv; along u only du times
// su; otherwise the direction times min(su / |du|, sv / |dv|), which keeps it and both bounds.
void ScaleParamStep(const MbSurface& s, const MbCartPoint& uv, MbVector& step);
// The view normal of the plus (minus) face at the edge's point t, one parameter step inside the face
// when inside is set. An edge without a minus 2D curve (an outline) always uses its plus side. Zero
// without the side's 2D curve, detach surface or evaluation surface.
void FaceNormalAtCurve(const MbDetachEdge& e, double t, MbVector3D& n, bool plus, bool inside);
// The unit projection (x, y) of FaceNormalAtCurve on the edge line (no inside step); zero stays zero.
void ProjectedFaceNormal(const MbDetachCurve& c, double t, MbVector& n, bool plus);

// The view point at the middle of the piece, its z the depth before any perspective map. Where a side
// surface has outlines the point is taken on the surface at the 2D curve's point (for an outline
// the exact outline point when the outline code gives one, except for cones and cylinders under a
// parallel projection or of kind 'N' or 'O', and extrusions under a parallel one); uvPlus and uvMinus
// receive the parameters used on either side, and are left alone otherwise. p is unchanged for a
// piece of an edge without a space curve whose sides have no outlines.
void MiddleViewPoint(const MbDetachCurve& c, MbCartPoint3D& p, MbCartPoint& uvPlus, MbCartPoint& uvMinus);

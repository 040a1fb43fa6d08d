// The form curve carried along a spine: the one evaluation of the evolution and exaction surfaces,
// their end corrections, the spline grid and the parameter lines they share.
#pragma once

#include "core/containers/sarray.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

class MbCurve3D;
class MbPlaneCurve;
class MbSpine;
class reader;
class writer;
class MbSurface;
class MbSplineSurface;

namespace detail {

// The end corrections of the exaction surface: with D = vmax - vmin, l0 = (vmax - v) / D and
// l1 = (v - vmin) / D,
//   A(x, v) = x + l0 (x . t0) c0 + l1 (x . t1) c1,   A'(x) = (-(x . t0) c0 + (x . t1) c1) / D,
// each term only while its switch is on. Both switches off: A(x, v) = x and A'(x) = 0 (the
// evolution surface). v is not clamped: the corrections extrapolate linearly.
struct EndCorrection {
  MbVector3D tangent0, tangent1;
  MbVector3D correction0, correction1;
  bool use0 = false, use1 = false;

  bool Any() const { return use0 || use1; }
  MbVector3D Apply(const MbVector3D& x, double v, double vmin, double vmax) const;
  MbVector3D Derive(const MbVector3D& x, double vmin, double vmax) const;
  // Switches and corrections from the angles and the cut normals (t0, t1 made unit when their
  // switch is on), T0 the spine's start tangent: a switch is on when |angle| > pi 1e-8 and
  // T0 . t is not exactly 0; then c = -T0 / (T0 . t).
  void Prepare(const MbVector3D& startTangent, double angle0, double angle1);
};

// Which derivative of P(u, v) = S(v) + A(C(u) - O, v) . M(v).
enum CarriedKind : int {
  ckPoint,
  ckU,
  ckUU,
  ckUUU,
  ckV,
  ckVV,
  ckUV,
  ckUUV,
  ckUVV,
  ckVVV,
};

// The derivative `kind` (the point as a vector for ckPoint), C the form curve, S and M the
// spine's curve and matrices, O origin, A the corrections (null: none). The correcting forms
// (correct true) compute the frame first (v corrected by the spine curve), then the form curve
// (u corrected), then the spine curve, and give u and v back; the extending forms correct
// nothing. ckVVV is S'''(v) alone (no frame term, u untouched). The spine's frame cache is
// filled for v.
MbVector3D CarriedDerive(int kind, MbSpine& spine, const MbCurve3D& form, const MbCartPoint3D& origin,
                         const EndCorrection* ends, double vmin, double vmax, double& u, double& v,
                         bool correct);

// O: the spine curve's start point (atSpine) or the form curve's weight centre, less shift.
MbCartPoint3D CarriedOrigin(MbCurve3D& form, const MbSpine& spine, bool atSpine, const MbVector3D& shift);

// The spline form over [ua, ub] x [va, vb] of a carried surface: the form curve's NURBS
// (extended, unclamped, given [ua, ub]) in u, its control points carried to the v values the
// iso-curves of `isoUs` ask for (each an MbSurfaceCurve on s from (u, va) to (u, vb), merged by
// CreateStepParams) and interpolated there by CreateNURBS4 column by column, the form's weights
// kept. With interpolation true the iso u values are taken at every eighth interpolation
// parameter of the form NURBS and the last; otherwise at ua + i (ub - ua) / 4, i < 4. s is held
// (its count raised by one and lowered again without deleting) while its iso-curves live. New
// surface (use count 0) or null.
MbSplineSurface* CarriedNurbs(MbSurface& s, MbSpine& spine, const MbCurve3D& form,
                              const MbCartPoint3D& origin, const EndCorrection* ends, double umin,
                              double umax, bool uclosed, double vmin, double vmax, bool vclosed, double ua,
                              double ub, double va, double vb, bool flag, bool interpolation);

// The u interpolation parameter indices Nurbs builds iso-curves at for `count` parameters:
// 0, 8, 16, ... and finally last (count - 1, or count - 2 when closed), each once.
void CarriedIsoIndices(int count, bool closed, SArray<int>& indices);

// The grid lines of GetTesselation: va, then v + StepV (DeviationStepV when kind > 0) at u = ua
// until vb (the last two intervals equal); the same in u at v = va. Appended.
void CarriedTesselation(const MbSurface& s, double sag, int kind, double ua, double ub, double va, double vb,
                        SArray<double>& us, SArray<double>& vs);

// The spine held by one use count: the reader's stand-in (a spine on the stand-in curve), or a
// duplicate of a spine.
MbSpine* HoldStandInSpine();
MbSpine* HoldSpineCopy(const MbSpine& spine);
// Reads the spine object pointer of a record: a spine replaces the one in slot (its count raised
// first, the old one released); anything else leaves the slot, sets tapeBadObject and gives the
// object back to the reader (Discard).
void ReadSpine(reader& in, MbSpine*& slot);
// Writes the spine as an object pointer, shared (written once) when it has several holders.
void WriteSpine(writer& out, MbSpine* spine);

// The planar offset profile: for a plane form curve whose normal is parallel to the spine curve's
// start derivative, a new plane curve on the same placement holding the one piece of its 2D
// offset at the distance d toward the side of the spine's start (scaled by the placement's x
// axis); null otherwise (not plane, oblique, no piece or several).
MbPlaneCurve* PlaneOffsetProfile(const MbCurve3D& form, const MbSpine& spine, double d);

} // namespace detail

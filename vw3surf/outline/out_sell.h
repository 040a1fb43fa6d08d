// The silhouette equation of a surface in a view, as a Newton cell, and the generator searches of
// the cylinder, cone and extrusion outlines built on it.
#pragma once

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/math_cell.h"

template <class T>
class SArray;
class MbConeSurface;
class MbMatrix3D;
class MbOutData;
class MbSurface;
class MbSurfaceCurve;

// Newton cell on the silhouette function f = Su'.x Sv'.y - Su'.y Sv'.x, Su' and Sv' the first
// derivatives in view coordinates, in perspective those of the projected image (the Jacobian of
// the picture of the surface). x[0] is the parameter solved for; in the one-variable mode x[1]
// holds the fixed one. f[0] is the value, df[0][0] (and df[1][0] with two variables) its
// derivatives. Each use makes its own cell; data and surface must outlive it.
class MbOutSell : public MbMathCell {
public:
  bool oneVariable = true; // solve for one parameter, the other held
  bool variableU = true;   // in the one-variable mode u is solved for (else v)
  const MbOutData* data;
  const MbSurface* surface;
  MbCartPoint3D P; // the point in view coordinates (perspective only)
  MbVector3D Su, Sv, Suu, Suv, Svv;

  // One variable, u solved for; the cell's defaults; every vector zero.
  MbOutSell(const MbSurface& s, const MbOutData& d);

  // f at x: u and v clamped into the data's window (and written back into x), the derivatives
  // taken in view coordinates and, in perspective, turned by the Psp operations; with recompute
  // also the derivative of f by the variable (both, fu and fv, in the two-variable mode).
  void Function() override;
  // One variable: deltaOk := |f'| > Math3D::determinantMin and |f| < Math3D::determinantMax, then
  // dx[0] := f / f' and det := f'. Two: the minimum-norm step (f fu, f fv) / (fu^2 + fv^2), 1 /
  // (fu^2 + fv^2) kept in det from the last fresh derivatives.
  void NewtonDelta() override;
};

// A generator parameter that was not found holds Math3D::determinantMax.

// The parallel view of a cylinder with axes X, Y, Z: the roots of J cos u + L sin u = 0, J = view
// z of Y x Z, L = view z of Z x X. False (view along the axis) when both count as zero; else u1 in
// [umin, umin + pi) and u2 = u1 + pi, true. False leaves u1 and u2 as they were.
bool CylinderOutGenerators(const MbVector3D& X, const MbVector3D& Y, const MbVector3D& Z,
                           const MbMatrix3D& matrix, double umin, double& u1, double& u2);

// The generators of a cone in the data's view: the closed forms of the parallel view (J cos u +
// L sin u = K) and of the perspective view of a round cone ('N'), else OutGeneratorsNewton on the
// v line where the cone is wider. Parallel view: u1 (and u2 unless the two roots coincide within
// Math3D::paramRegion, then absent) moved by whole turns into [umin, umin + 2 pi); a cone of zero
// K takes the cylinder's rule (u1 in [umin, umin + pi), u2 = u1 + pi). True when the search ran
// (in the numeric case u1, u2 or both may be absent); false, u1 and u2 as they were, when there
// is no generator (view along the axis, into the opening, an eye inside). The matrix must be
// given and finite (detail::OutRequestUsable).
bool ConeOutGenerators(const MbConeSurface& cone, const MbOutData& data, double& u1, double& u2);

// The roots of a cos u + b sin u = c moved by whole turns into [umin, umin + 2 pi) and ascending;
// eps is the zero test of a, b and of |b| - |c|. False, u1 and u2 untouched, when there is no root
// (a and b both zero, or a^2 + b^2 - c^2 not above eps^2). A double root is given twice.
bool CosSinRoots(double a, double b, double c, double eps, double umin, double& u1, double& u2);

// The first two generator parameters, more than Math3D::paramRegion apart, on the line v found by
// Newton starts every pi / 10 from umin to umax (at most (umax - umin) / (pi / 10) + 2 starts).
// Always true; u1, u2 or both may be absent.
bool OutGeneratorsNewton(const MbSurface& surface, const MbOutData& data, double v, double& u1, double& u2);

// Every root of the silhouette function on the line v, walking u from umin to umax by the surface's
// DeviationStepU(pi / 10), shortened before the breaks of GetBreakInfoU (kinds 0 to 2) and never
// below Math3D::deltaMin: each sign change bracketed by a Newton step from an end starts the cell.
// Roots are inserted into roots ascending, none within Math3D::paramRegion of one held (what roots
// held on entry takes part). A window or step that is not finite ends the walk.
void ScanOutParamsU(const MbSurface& surface, const MbOutData& data, double v, SArray<double>& roots);

namespace detail {

// Appends to data.curves the generator at u, then at u + 2 pi, ... while u < umax, at most
// kMaxOutRepeats curves; nothing for an absent (Math3D::determinantMax) or non-finite u.
void AddOutGenerators(const MbSurface& surface, const MbOutData& data, double u);
// A new MbSurfaceCurve on surface over a new segment from (u, vmin) to (u, vmax), taken over.
MbSurfaceCurve* NewOutGenerator(const MbSurface& surface, const MbOutData& data, double u);
// Inserts u into the ascending roots unless one lies within Math3D::paramRegion of it (nor a
// value that is not finite).
void InsertOutRoot(SArray<double>& roots, double u);
// Whether the view matrix is given and it, the window and (in perspective) the eye distance are
// finite.
bool OutRequestUsable(const MbOutData& data);

// The repetitions of one generator family by 2 pi that one GetOut appends at most.
constexpr int kMaxOutRepeats = 1000;

} // namespace detail

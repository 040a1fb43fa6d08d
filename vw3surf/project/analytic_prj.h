#pragma once
// The closed-form projectors of the plane, cylinder, cone, sphere and torus. Each Project is
// independent of the one before; the caller keeps consecutive answers next to each other with
// CorrectPeriod. The plane, cylinder and cone projectors work on copies made at construction; the
// sphere and torus projectors read their surface at every call, so the surface must outlive them
// and a change of it shows in the next answer. None uses an offset distance, and none changes
// after construction.
//
// On the axis of a cylinder, cone, sphere or torus Project answers false with
// u = Math3D::determinantMax and a valid v.

#include "vw3curve/base/placement3d.h"
#include "vw3surf/surface/projector.h"

class MbSphereSurface;
class MbTorusSurface;

// P(u, v) = O + u X + v Y with the axes as stored (any length, any angle).
class AnPlanePrj : public AnBasePrj {
public:
  // orthogonal when |X . Y| < Math3D::constDoubleRegion; an oblique pair whose Gram determinant
  // a b - c^2 (a = X . X, b = Y . Y, c = X . Y) is not above (a b + c^2) 2^-52 is degenerate.
  explicit AnPlanePrj(const MbPlacement3D& placement);
  // true always. Orthogonal axes: u = (d . X) / a, v = (d . Y) / b (0 for an axis not longer than
  // Math3D::determinantMin), d = P - O; oblique axes: the solution of the Gram system; a degenerate
  // oblique pair leaves uv as given.
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // X x Y made unit (zero stays zero); the point is not used; true.
  bool Normal(const MbCartPoint3D& point, MbVector3D& normal) override;
  // Nothing: the plane has no period.
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;
  bool IsOrthogonal() const override;

private:
  MbPlacement3D place;
  bool orthogonal;
  double invDet; // 1 / (a b - c^2) of an oblique pair, -1 when degenerate
  double a, b, c;
};

// P(u, v) = O + r (cos u X + sin u Y) + h v Z.
class AnCylinderPrj : public AnBasePrj {
public:
  // A copy of the placement with Z made unit; the axial scale 1 / (h |Z|) (0 for a height or Z of
  // no length) and the sign of the radius.
  AnCylinderPrj(const MbPlacement3D& placement, double height, double radius);
  // v = (d . Z) s; u the angle of (d . X, d . Y), of its opposite for a negative radius; false with
  // u = Math3D::determinantMax on the axis.
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // The radial unit vector, oriented as the surface's normal; false on the axis.
  bool Normal(const MbCartPoint3D& point, MbVector3D& normal) override;
  // u moved by whole turns next to previous.u.
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;
  bool IsOrthogonal() const override;

private:
  MbPlacement3D place;
  double scale;
  bool sign;
};

// P(u, v) = O + rho(v) (cos u X + sin u Y) + h v Z, rho(v) = r + g v.
class AnConePrj : public AnBasePrj {
public:
  // A copy of the placement with X and Y divided by e = |X| and Z made unit; the axial scale
  // 1 / (h |Z|), the radius r e and growth g e; cylinder-like when |g| < Math3D::lengthEpsilonByTwo;
  // sign = (rho(vMiddle) > 0); both decided on the values as passed.
  AnConePrj(const MbPlacement3D& placement, double height, double radius, double growth, double vMiddle);
  // v the foot of the perpendicular from the point on the generatrix line in the point's meridian
  // half-plane (the nappe of the point's own axial position; the middle one's when that is the
  // apex); u as the cylinder's, by the sign of that nappe. false with u = Math3D::determinantMax on
  // the axis.
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // The unit normal of the generatrix line in the meridian plane, oriented as the surface's normal
  // (by the middle of the range); false on the axis.
  bool Normal(const MbCartPoint3D& point, MbVector3D& normal) override;
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;
  bool IsOrthogonal() const override;

private:
  MbPlacement3D place;
  double scale;
  double radius;
  double growth;
  bool cylinderLike;
  bool sign;
  double footFactor; // k / ((1 + k) g e), k = (g e s)^2; 0 when cylinder-like
};

// The sphere as it stands at each call (not owned; it must outlive the projector).
class AnSpherePrj : public AnBasePrj {
public:
  // Settles the sphere's CheckType (which folds its axis lengths into the radius), then keeps
  // |O.x| + |O.y| + |O.z| and the sign of the radius.
  explicit AnSpherePrj(const MbSphereSurface& sphere);
  // v the latitude and u the longitude of the point about the sphere's current placement (of the
  // antipode for a negative radius); false at a pole, with u = Math3D::determinantMax and
  // v = +-pi/2.
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // The surface's unit normal at the point's direction; false at the centre.
  bool Normal(const MbCartPoint3D& point, MbVector3D& normal) override;
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;
  bool IsOrthogonal() const override;

private:
  const MbSphereSurface* sphere;
  double originNorm;
  bool sign;
};

// The torus as it stands at each call (not owned; it must outlive the projector).
class AnTorusPrj : public AnBasePrj {
public:
  // Settles the torus's CheckType, then keeps |O.x| + |O.y| + |O.z|.
  explicit AnTorusPrj(const MbTorusSurface& torus);
  // v the angle around the tube in (-pi, pi], u the angle around the axis; false on the axis, with
  // u = Math3D::determinantMax and v set.
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // The surface's unit normal; false on the axis or on the tube's centre circle.
  bool Normal(const MbCartPoint3D& point, MbVector3D& normal) override;
  // u and v moved by whole turns next to previous.
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;
  bool IsOrthogonal() const override;

private:
  const MbTorusSurface* torus;
  double originNorm;
};

// New projectors on the heap (the caller's, deleted through the virtual destructor); null when the
// allocation fails.
AnBasePrj* CreatePlanePrj(const MbPlacement3D& placement);
AnBasePrj* CreateCylinderPrj(const MbPlacement3D& placement, double height, double radius);
AnBasePrj* CreateConePrj(const MbPlacement3D& placement, double height, double radius, double growth,
                         double vMiddle);
AnBasePrj* CreateSpherePrj(const MbSphereSurface& sphere);
AnBasePrj* CreateTorusPrj(const MbTorusSurface& torus);

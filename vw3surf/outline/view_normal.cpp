// View normals and the fillet's difference derivatives.
#include "vw3surf/outline/view_normal.h"

#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/surface.h"

namespace {

// The fixed difference step, and its reciprocal for the central differences (spacing 2 step).
constexpr double kStep = 1e-6;
// Tied to kStep: 1 / (2 * 1e-6) = 500000, so the two must change together.
constexpr double kInverse = 500000.0;

MbVector3D Difference(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return MbVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

// One extending evaluation of the surface by value.
template <class T>
T Evaluated(const MbSurface& s, void (MbSurface::*eval)(double, double, T&) const, double u, double v) {
  T r;
  (s.*eval)(u, v, r);
  return r;
}

MbCartPoint3D PointAt(const MbSurface& s, double u, double v) {
  return Evaluated(s, &MbSurface::_PointOn, u, v);
}
MbVector3D DeriveVAt(const MbSurface& s, double u, double v) {
  return Evaluated(s, &MbSurface::_DeriveV, u, v);
}
MbVector3D DeriveVVAt(const MbSurface& s, double u, double v) {
  return Evaluated(s, &MbSurface::_DeriveVV, u, v);
}

// The oriented normal before the view: the difference normal for a fillet.
MbVector3D ModelNormal(const MbSurface& s, double u, double v) {
  MbVector3D n;
  // The surface kind alone picks the branch, so both view functions below use the same normal for
  // a fillet.
  if (s.IsA() == gt_FilletSurface)
    _FilletNormal(s, u, v, n);
  else
    s._Normal(u, v, n);
  return n;
}

} // namespace

double NormalZ(double u, double v, const MbSurface& surface, const MbMatrix3D& matrix, double distance,
               bool perspective, bool sense) {
  MbVector3D n = ModelNormal(surface, u, v);
  double z;
  if (perspective) {
    MbCartPoint3D p = PointAt(surface, u, v);
    // The point must be in view coordinates before PspNormal, as the normal is.
    p.Transform(matrix);
    n.Transform(matrix);
    n.PspNormal(distance, p);
    z = n.z;
  } else {
    // Only the view z is wanted, so one matrix column replaces the full transform. The translation
    // El(3, 2) stays out because a normal is a direction.
    z = n.x * matrix.El(0, 2) + n.y * matrix.El(1, 2) + n.z * matrix.El(2, 2);
  }
  return sense ? z : -z;
}

void Normal(double u, double v, const MbSurface& surface, const MbMatrix3D& matrix, double distance,
            bool perspective, bool sense, MbVector3D& normal) {
  MbVector3D n = ModelNormal(surface, u, v);
  if (!sense) n = -n;
  n.Transform(matrix);
  if (perspective) {
    MbCartPoint3D p = PointAt(surface, u, v);
    p.Transform(matrix);
    n.PspNormal(distance, p);
  }
  normal = n;
}

// Central difference over 2 kStep: for a coordinate u * u at u = 1 it gives 4e-6 * 500000 = 2. The
// samples lie kStep to either side, so at a window's edge one falls outside it.
void _FilletDeriveU(const MbSurface& surface, double u, double v, MbVector3D& der) {
  der = Difference(PointAt(surface, u + kStep, v), PointAt(surface, u - kStep, v)) * kInverse;
}

// Samples are 2 kStep apart, so kInverse fits both the inner differences and the outer one. The
// result is (c - 2b + a) * 2.5e11, a factor that also scales the rounding of the points; a smaller
// step would raise it.
void _FilletDeriveUU(const MbSurface& surface, double u, double v, MbVector3D& der) {
  const double h = 2.0 * kStep;
  const MbCartPoint3D a = PointAt(surface, u - h, v), b = PointAt(surface, u, v),
                      c = PointAt(surface, u + h, v);
  der = (Difference(c, b) * kInverse - Difference(b, a) * kInverse) * kInverse;
}

// Differences the surface's own v-derivative, so only the u direction is approximated.
void _FilletDeriveUV(const MbSurface& surface, double u, double v, MbVector3D& der) {
  der = (DeriveVAt(surface, u + kStep, v) - DeriveVAt(surface, u - kStep, v)) * kInverse;
}

void _FilletNormal(const MbSurface& surface, double u, double v, MbVector3D& normal) {
  MbVector3D du;
  _FilletDeriveU(surface, u, v, du);
  normal = du | DeriveVAt(surface, u, v);
  const double length = normal.Length();
  // Where the u-difference and the v-derivative are parallel or one vanishes, the exact zero
  // vector is left as it is instead of being divided by zero; callers then receive a zero normal.
  if (length != 0.0) normal *= 1.0 / length;
}

// Four points at -3, -1, 1 and 3 steps keep the spacing at 2 kStep and stay symmetric about u. The
// nested differences amount to (p3 - 3 p2 + 3 p1 - p0) * kInverse cubed.
void _FilletDeriveUUU(const MbSurface& surface, double u, double v, MbVector3D& der) {
  const MbCartPoint3D p0 = PointAt(surface, u - 3.0 * kStep, v), p1 = PointAt(surface, u - kStep, v);
  const MbCartPoint3D p2 = PointAt(surface, u + kStep, v), p3 = PointAt(surface, u + 3.0 * kStep, v);
  const MbVector3D d1 = Difference(p1, p0) * kInverse, d2 = Difference(p2, p1) * kInverse;
  const MbVector3D d3 = Difference(p3, p2) * kInverse;
  der = ((d3 - d2) * kInverse - (d2 - d1) * kInverse) * kInverse;
}

void _FilletDeriveUVV(const MbSurface& surface, double u, double v, MbVector3D& der) {
  der = (DeriveVVAt(surface, u + kStep, v) - DeriveVVAt(surface, u - kStep, v)) * kInverse;
}

// The scheme of _FilletDeriveUU applied to the v-derivative in place of the point, so v itself is
// never differenced.
void _FilletDeriveUUV(const MbSurface& surface, double u, double v, MbVector3D& der) {
  const double h = 2.0 * kStep;
  const MbVector3D a = DeriveVAt(surface, u - h, v), b = DeriveVAt(surface, u, v),
                   c = DeriveVAt(surface, u + h, v);
  der = ((c - b) * kInverse - (b - a) * kInverse) * kInverse;
}

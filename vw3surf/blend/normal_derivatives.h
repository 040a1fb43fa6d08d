// The derivatives of a surface's unit normal, as the section solvers and the intersection point
// refinement take them.
#pragma once

class MbSurface;
class MbVector3D;

// Nu and Nv of N = n / |n| at (u, v), given n = Su x Sv, inv = 1 / |n| and the first derivatives
// Su, Sv (all on the extending forms):
// * cones, cylinders, spheres and tori of the normal shape (CheckType 'N') and blended edges:
//   the surface's own _NormalU and _NormalV;
// * other cylinders and extrusions: nu = Suu x Sv, Nu = nu inv - n (n . nu) inv^3, Nv zero;
// * every other surface: nu = Suu x Sv + Su x Suv, nv = Suv x Sv + Su x Svv,
//   Nu = nu inv - n (n . nu) inv^3, Nv = nv inv - n (n . nv) inv^3.
void NormalDerivatives(const MbSurface& surface, double u, double v, const MbVector3D& n, double inv,
                       const MbVector3D& su, const MbVector3D& sv, MbVector3D& nu, MbVector3D& nv);

// Surface normals as seen in a view, and the difference derivatives that stand in for a fillet
// surface's own (type code 78) wherever outlines and hidden lines need u-derivatives.
#pragma once

class MbMatrix3D;
class MbSurface;
class MbVector3D;

// The oriented unit normal's view z at (u, v): the normal is _FilletNormal for a fillet surface,
// the surface's _Normal otherwise. Parallel view: the z of the normal transformed by matrix. In
// perspective: point and normal transformed, the normal turned by MbVector3D::PspNormal(distance,
// point) and its z taken (unturned when the point's |z| < 1e-10). Negated when sense is false.
// Reentrant: it keeps no state.
double NormalZ(double u, double v, const MbSurface& surface, const MbMatrix3D& matrix, double distance,
               bool perspective, bool sense);

// The normal of NormalZ, negated when sense is false, transformed by matrix and in perspective
// turned by PspNormal(distance, point in view coordinates); written to normal. Reentrant.
void Normal(double u, double v, const MbSurface& surface, const MbMatrix3D& matrix, double distance,
            bool perspective, bool sense, MbVector3D& normal);

// Differences of the surface's _PointOn, _DeriveV and _DeriveVV along u at fixed v, with the fixed
// step 1e-6 (central differences multiplied by 500000, h = 2e-6 for the second ones). Each writes
// der; none reads the surface's own u-derivatives.
// (P(u + 1e-6) - P(u - 1e-6)) 500000.
void _FilletDeriveU(const MbSurface& surface, double u, double v, MbVector3D& der);
// ((P(u + h) - P(u)) 500000 - (P(u) - P(u - h)) 500000) 500000, h = 2e-6.
void _FilletDeriveUU(const MbSurface& surface, double u, double v, MbVector3D& der);
// (Sv(u + 1e-6) - Sv(u - 1e-6)) 500000.
void _FilletDeriveUV(const MbSurface& surface, double u, double v, MbVector3D& der);
// _FilletDeriveU x _DeriveV, unit unless its length is exactly 0 (then zero, unnormalised).
void _FilletNormal(const MbSurface& surface, double u, double v, MbVector3D& normal);
// Three levels of neighbour differences of P at u - 3e-6, u - 1e-6, u + 1e-6, u + 3e-6, each
// multiplied by 500000.
void _FilletDeriveUUU(const MbSurface& surface, double u, double v, MbVector3D& der);
// (Svv(u + 1e-6) - Svv(u - 1e-6)) 500000.
void _FilletDeriveUVV(const MbSurface& surface, double u, double v, MbVector3D& der);
// _FilletDeriveUU's rule on Sv.
void _FilletDeriveUUV(const MbSurface& surface, double u, double v, MbVector3D& der);

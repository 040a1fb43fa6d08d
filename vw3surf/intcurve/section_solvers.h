#pragma once
// The sections of a band that replaces the edge where two surfaces meet: a contact point P1 on the
// first surface, a contact point P2 on the second and a centre on the normal of each at its contact
// point (Q1 = P1 + o1 N1 = Q2 = P2 + o2 N2). Free functions without state, offered to hosts; the
// foundations shared by the section solvers come first.
//
// The offsets o1, o2 come from the two signed values r1, r2 a caller gives: as they stand (the
// offset form: the centre at |r1| from surface 1 and |r2| from surface 2), or through
// EdgeDistancesToOffsets (the distance form: for two planes the contact on the first at |r2| from
// their line, the contact on the second at |r1|).

class MbCartPoint3D;
class MbSurface;
class MbVector3D;

// The point, first derivatives, unit normal, the unit normal's derivatives along u and v and the
// second derivatives of s at (u, v), all by the extending forms (no correction, also beyond the
// range). The normal's derivatives follow the Weingarten equations; where su x sv is not longer than
// Math3D::lengthEpsilon (a pole) the surface's own _Normal, _NormalU and _NormalV stand; where the
// first fundamental form is singular but one tangent is not, the derivatives along that tangent
// alone; else zero.
void SurfaceDerivativesAt(const MbSurface& s, double u, double v, MbCartPoint3D& p, MbVector3D& su,
                          MbVector3D& sv, MbVector3D& n, MbVector3D& nu, MbVector3D& nv, MbVector3D& suu,
                          MbVector3D& svv, MbVector3D& suv);

// The offsets (o1, o2) along the unit normals n1, n2 that put the contacts of a band at the signed
// distances c and d from the edge: with phi the angle between the normals (of n1 and -n2 unless
// c d > 0), (c, d) unchanged within pi 1e-8 of a right angle; else phi clamped into
// [4 pi 1e-7, pi - 4 pi 1e-7] and o1 = c / sin phi + copysign(|d|, c) / tan phi,
// o2 = d / sin phi + copysign(|c|, d) / tan phi (a zero distance adds nothing to the other: finite
// offsets for every finite input).
void EdgeDistancesToOffsets(const MbVector3D& n1, const MbVector3D& n2, double c, double d, double& o1,
                            double& o2);

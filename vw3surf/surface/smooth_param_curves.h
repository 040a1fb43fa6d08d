// Two smooth parameter curves through corresponding UV points of two surfaces, sharing one
// parametrisation: pair k of the lists lies at the same parameter on both curves.
#pragma once

template <class T>
class SArray;
class MbCartPoint;
class MbCurve2D;
class MbSurface;

// c1 and c2 := null, then new curves (count 0, the caller's) through a on s1 and b on s2 over
// [0, n - 1], n the count of pairs given. Pairs whose midpoint (halfway between the two surface
// points) adds no length to the chain of midpoints (within Math3D::paramEpsilon) are removed from
// both lists, the pair before the last instead of the last; the kept pairs take the midpoint chain
// lengths, rescaled onto [0, n - 1], as their parameters. A list whose points all coincide gives a
// straight segment of no length; a list of at least four kept points whose ends coincide (within
// Math3D::paramRegion) gives a closed spline and loses its last point; any other list the
// interpolating cubic spline. When every midpoint coincides with the first, each list gives the
// segment between its two remaining points over [0, 1]. Lists of different counts, or of fewer than
// two pairs, give two nulls and stay as they are; a spline that cannot be built gives null.
void CreateSmoothParamCurves(const MbSurface& s1, SArray<MbCartPoint>& a, MbCurve2D*& c1, const MbSurface& s2,
                             SArray<MbCartPoint>& b, MbCurve2D*& c2);

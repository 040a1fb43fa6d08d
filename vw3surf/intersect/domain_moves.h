// Paired parameter-plane curves brought into a surface's parameter rectangle: the curves of one
// surface are moved and copied by whole periods and cut at the rectangle's borders, and their
// partners (the same pieces in the other surface's parameter plane) are cut at the same curve
// parameters, so that the k-th curves of both lists stay one piece of intersection.
#pragma once

#include "core/containers/parray.h"
#include "core/containers/sarray.h"

class MbCurve2D;
class MbSurface;

// Brings curves (in surface's parameter plane) into surface's own rectangle, doing the same to
// partners[k] as to curves[k]; lists of different lengths are left as they are.
// * Periods, for a curve-bounded surface only, with the periods of its basis (none when not above
//   Math3D::paramRegion), u then v: a curve wholly beyond a border (by Math3D::paramRegion) is
//   moved in by whole periods; a curve overhanging a border gets copies one, two, ... periods
//   over while they still reach into the rectangle, each appended with a duplicate of its
//   partner (not moved). A curve whose box is not finite is left as it is.
// * Cuts, for every surface whose GetSurface() is not a plane, u then v: a curve reaching more than
//   Math3D::paramDeltaMin beyond a border is cut at its crossings with it into pieces (crossings
//   within Math3D::paramRegion of each other give no piece between them; touching the borders only
//   at both ends is no cut), each appended with the partner's piece over the same parameters; the
//   original pair is removed and released. Pieces outside the rectangle stay.
// Every pass walks the curves from the last index of the count at its start down to 0.
void MoveCurvesInto(const MbSurface& surface, PArray<MbCurve2D>& curves, PArray<MbCurve2D>& partners);

// The cut parameters of one curve over [tmin, tmax] made into pieces: false for an empty array;
// otherwise sorted ascending (equal values keep their order), tmin put in front and tmax at the
// end unless within Math3D::paramRegion of the first and last value, and every inner value doubled,
// so that the consecutive pairs (0, 1), (2, 3), ... are the pieces; true.
bool PairCutParameters(SArray<double>& params, double tmin, double tmax);

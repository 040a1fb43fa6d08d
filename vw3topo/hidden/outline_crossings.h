#pragma once
// The crossings of outlines in the parameter planes of their faces: the cusps of an outline's
// projection and the orders that bring the outlines and the edge ends of one face together. The
// crossing and splitting steps themselves are members of MbDetachBody (detach_body.h).

#include "core/containers/sarray.h"
#include "vw3topo/hidden/detach_curve.h"

// Appends to out the parameters in [tmin, tmax] of the outline piece where its projection turns
// back: the samples of its detach edge (made when it has none, MbDetachCurve::MakeHotCurves) over
// the piece's window, from FirstSampleIndex up to but not including LastSampleIndex, where the
// cross product of the projected plus-face normal (ProjectedFaceNormal) and the projected tangent
// changes sign or falls below Math3D::angleEpsilon in magnitude (each such later sample's parameter;
// the first sample only sets the sign). Nothing without samples or when the first one lies at or
// after tmax.
void FindOutlineCusps(MbDetachCurve& piece, SArray<double>& out);

// Ends (items MbDtchBinary pointers) ordered by their side surface (the edge's plus at a start end,
// its minus at a finish end), by address; 0 for the same surface.
int CompareEndSurface(const void* a, const void* b);
// Pieces (items MbDetachCurve pointers) ordered by the plus detach surface of their edges, by
// address; 0 for the same surface.
int CompareOutlineSurface(const void* a, const void* b);

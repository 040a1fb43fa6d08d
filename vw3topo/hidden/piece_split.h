#pragma once
// Break points of pieces and the splitting of pieces at them; the joining of adjacent pieces.
//
// Two parameters are at the same break place when they differ by less than
// Math3D::constParamRegion; a parameter is near a piece's start (finish) when it differs from its
// tmin (tmax) by less than ten times that. A break point's flag0 ("before") says the part that ends
// there may keep the piece's state, flag1 ("after") that the part starting there may.

#include "vw3topo/hidden/detach_curve.h"

// The test for PArraySort::FindPlace over break points: 2 at the same place as the break point,
// otherwise 1 when t is below its parameter and 0 when above.
int CompareBreakParam(const double* t, const MbBreakPoint* bp);

// index -1 (found false) when the piece has no break point; otherwise the position of the first
// break point at or after t, or at its place (the count when all lie before t), and found true
// when that one is at t's place. nearStart and nearFinish always tell whether t is near the ends.
void LocateBreakPoint(const MbDetachCurve& piece, double t, int& index, bool& found, bool& nearStart,
                      bool& nearFinish);

// merge: the break point at index keeps its place and loses its before (after) flag when before
// (after) is false; nothing when index names none. Otherwise, with a vertex, a new break point
// (t, before, after, vertex) goes before position index (index -1 or beyond the count appends);
// a null vertex without merge does nothing.
void PutBreakPoint(MbDetachCurve& piece, int index, MbDetachVertex* vertex, double t, bool before, bool after,
                   bool merge);

// An outline piece's state by its middle: when its edge has a plus 2D curve and a plus detach
// surface with a face, the curve's point at (tmin + tmax) / 2 classified by the face's surface; 4
// inside or on the border (a classification of 0 or more), else 1, also 1 when a part is missing.
// Returns the inside flag.
bool ClassifyOutlinePiece(MbDetachCurve& piece);

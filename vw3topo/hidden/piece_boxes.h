#pragma once
// The projected samples and boxes of pieces in the view plane: the samples of a detach edge's space
// curve (shared by all pieces of the edge and of its copies, ascending by parameter), the hot boxes
// of one piece from the window of samples over its range, the box of a piece, and the orders by box.
//
// A piece is straight when its edge's space curve is a segment (gt_LineSegment3D) and its view is
// parallel: its edge then has one sample (at parameter 0) and each piece one box.

#include "core/containers/sarray.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/hot_rect.h"

// The piece's edge curve is a segment and its view parallel.
bool IsStraightPiece(const MbDetachCurve& piece);

// Sample parameters of the piece's space curve over its whole range, appended: GetTMin, then
// t + DeviationStep(t, angle) while below GetTMax - 0.005, then GetTMax, with the bounds of
// detail::SampleWalk (curve_sampling.h). Room for about 25 per unit of range is reserved, never
// more than kMaxCurveSamples; the storage is trimmed to the count. Nothing without a space curve.
// The walks of all pieces of one solid draw from its matrix's sampleWalks (one walk's cap in all):
// once it is spent, a piece gets its two ends.
void SampleParams(const MbDetachCurve& piece, SArray<double>& out, double angle);

// The test for PArraySort::FindPlace over samples: 2 when t equals the sample's parameter, 1 when
// t is below it, 0 when above.
int CompareSampleParam(const double* t, const MbHotCurve* s);

// One below the position of the first sample at or after the piece's tmin (the count when all lie
// before it), not below 0; 0 without samples.
int FirstSampleIndex(const MbDetachCurve& piece);
// The position of the first sample at or after the piece's tmax; the count when all lie before it
// or there are none.
int LastSampleIndex(const MbDetachCurve& piece);

// Pieces ordered by the lowest x of their boxes: 1 when the first's is greater than or equal to the
// second's, -1 otherwise (never 0; PArraySort::Sort orders by it safely).
int CompareBoxLow(const void* a, const void* b);

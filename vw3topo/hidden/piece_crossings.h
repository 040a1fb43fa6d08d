#pragma once
// The crossings of projected pieces in the view plane and their recording as break points: the
// crossing of one pair (a closed form for two straight pieces of a parallel view, otherwise a sweep
// over the two pieces' hot boxes with a Newton solve per overlapping pair, run on the solver of the
// first piece's detach matrix), the problem functions of those solves and the depth and side rules
// by which a crossing cuts the piece that lies behind.
//
// The two preparation steps of the occlusion passes are members of MbDetachBody (detach_body.h):
// CrossFirstPassPieces crosses the pieces in state 4 among themselves, CrossSecondPassPieces the
// pieces found visible (state 5) over the second-pass candidates (states 2 and 3). Neither may run
// concurrently with another hidden-line calculation: the sweep keeps one work list for the module.

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/intersector.h"
#include "vw3topo/hidden/crossing_budget.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/hot_rect.h"

// The problem record of the solves for one pair of pieces (A, B): the pieces, the parameter window
// each may not leave (empty at first: lowest 1e300, highest -1e300), which parameter a
// one-variable solve moves (foot mode true: A's), and the last evaluation: projected points, view
// points before any perspective map, projected and view tangents, projected second derivatives
// and the residual A - B.
struct MbIntersectCurveDirection {
  MbDetachCurve* a;
  MbDetachCurve* b;
  double aLow = 1e300, aHigh = -1e300;
  double bLow = 1e300, bHigh = -1e300;
  bool footMode = true;
  MbCartPoint pointA, pointB;
  MbCartPoint3D viewA, viewB;
  MbVector tangentA, tangentB;
  MbVector3D viewTangentA, viewTangentB;
  MbVector curvatureA, curvatureB;
  double residualX = 0.0, residualY = 0.0;

  MbIntersectCurveDirection(MbDetachCurve& pa, MbDetachCurve& pb) : a(&pa), b(&pb) {}
};

// Finds and records every crossing of a and b: CrossStraightPieces when it applies, otherwise
// IntersectPieces and AddCrossing of each result in order. With a budget the pair takes one from
// it first and IntersectPieces draws from it; nothing is done once it is spent.
void CrossPieces(MbDetachBody& body, MbDetachCurve& a, MbDetachCurve& b, MbCrossingBudget* budget = nullptr);
// The closed form for two pieces on segments in parallel views (false, nothing done, otherwise):
// the lines through the samples of the pieces' hot boxes are cut; parallel lines (the determinant
// not above max((|Da.x| + |Da.y|)(|Db.x| + |Db.y|) 2^-52, Math3D::determinantMin)), a numerator of
// Math3D::determinantMax or more, or a crossing outside either piece's range widened by
// Math3D::constParamRegion record nothing; any other crossing is recorded by AddCrossing.
bool CrossStraightPieces(MbDetachBody& body, MbDetachCurve& a, MbDetachCurve& b);
// Appends the parameters of every crossing of a and b found from their overlapping hot boxes, on a
// to ta and on b to tb, pairwise, each within its piece's range widened by
// Math3D::constParamRegion (on a closed edge curve a result a whole period off is moved into it;
// one outside even so is dropped); a result within Math3D::constParamRegion of an earlier one in
// either parameter is dropped. Makes the pieces' hot boxes (their edges' samples must exist); uses
// the solver of a's detach matrix. With a budget every box pair the sweep meets takes one from it;
// once it is spent the sweep ends, keeping the crossings found so far (nothing at all when it is
// spent at the call).
void IntersectPieces(MbDetachCurve& a, SArray<double>& ta, MbDetachCurve& b, SArray<double>& tb,
                     MbCrossingBudget* budget = nullptr);
// The start of a solve from two hot boxes: the linear step from their samples (SampleNewtonStep)
// taken when it stays within both half spans; the samples themselves when the step stays within
// three half spans; failure otherwise or when the step is singular. On success the solver of a's
// detach matrix holds the start in x[0] (on a) and x[1] (on b).
bool StartFromSamples(MbDetachCurve& a, const MbHotRect& ra, MbDetachCurve& b, const MbHotRect& rb);
// One linear step from two samples on a's solver (its step and determinant are left there): okA
// and okB tell whether the step is shorter than ha and hb; both false, and the solver marked
// degenerate, when the determinant is exactly 0.
void SampleNewtonStep(MbDetachCurve& a, const MbHotCurve& sa, double ha, bool& okA, const MbHotCurve& sb,
                      double hb, bool& okB);
// Records one crossing at ta on a and tb on b as break points (LocateBreakPoint, PutBreakPoint of
// piece_split.h). The depth tolerance is 0.001 times the sum of the widths and heights of both
// boxes, at least 0.001; a crossing within it, or one near the front piece's ends, keeps all flags
// and gives a vertex of kind 3, otherwise the back piece loses the flag of the side that the front
// piece covers (by its projected normal against Math3D::angleRegion) and the vertex gets kind 2. A
// tangential crossing is not recorded. When a is visible (state 5) only b gets a break point.
// Nothing unless a is visible when both pieces have a break point there already or both
// parameters lie near their pieces' ends.
void AddCrossing(MbDetachBody& body, MbDetachCurve& a, double ta, MbDetachCurve& b, double tb);

// Problem functions of the solves; the solver's data is an MbIntersectCurveDirection.
// x[0] on A and x[1] on B, each brought into its window; f = A - B with the columns A' and -B'.
void CrossFunc(MbIntersector& s);
// One variable: in foot mode x[0] on A, f = (A - B)·A' with B kept from the last evaluation;
// otherwise x[0] on B, f = (A - B)·B' with A kept.
void FootFunc(MbIntersector& s);
// Closest approach: f = ((A - B)·A', (A - B)·B') with its exact Jacobian.
void NearestFunc(MbIntersector& s);
// Converged when both steps are below Math3D::constParamEpsilon and both residuals of the last
// evaluation below Math3D::absEpsilon; otherwise the derivative flag is kept as the solver's
// default test keeps it.
void CrossOut(MbIntersector& s);

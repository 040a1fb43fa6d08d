#pragma once
// Classification of the pieces of edges and outlines by the view normals of their two faces at the
// piece's middle: a state of 1 (hidden), 2 (second-pass candidate) or 4 (first-pass candidate) and
// the piece's orientation, or the piece is to be dropped.
//
// A face is seen edge-on at a point when the view z of its normal is at most Math3D::angleEpsilon
// in magnitude, turned to the viewer when it is positive; the side normal of a piece is its
// ProjectedCurveNormal (view_projection.h). "Hot" below means the detach surface has hot places.

#include "vw3topo/hidden/detach_curve.h"

// The piece of an edge beside an edge-on face, or in state 0 or 4 (open): ClassifySeamPiece when the
// edge has one detach surface on both sides (an outline or a seam), else ClassifyByNormals; any
// other piece, and one whose edge lacks a side, is left alone. A smooth edge whose piece is left in
// state 4 and kept loses its smooth flag. True when the piece is to be dropped.
bool ClassifyPiece(MbDetachCurve& piece);

// With nP and nM the plus and minus view normals (FaceNormalAtCurve) at the middle parameter, taken
// again a step inside the faces when they cancel within Math3D::angleEpsilon, and aP, aM whether
// the faces are not seen edge-on there:
// - forward (when aP or aM) the edge's orientation exactly when (aP and nP.z > 0) or (not aP and
//   nM.z < 0);
// - neither edge-on: 2 both turned to the viewer, 1 both away, else 1 when the sum of the normals
//   points along the side normal beyond Math3D::angleEpsilon, 4 otherwise;
// - one edge-on face E (normal n, k the side normal's product with it, f the other turned to the
//   viewer): |k| < Math3D::angleEpsilon 4; f and k < 0: 4 when E is edge-on, has outlines or is not
//   hot, else 2; f and k >= 0: 2 when E is hot, else 1, dropped when E is edge-on; not f and k > 0:
//   1; not f and k <= 0: 4 when E is hot, else 1, dropped when E is edge-on;
// - both edge-on: forward the orientation, negated when d, the side normal's product with nP, is
//   not negative; |d| < Math3D::angleEpsilon 4; d < 0 dropped when P is edge-on, else 1 when P is
//   not hot, else 4 when M has outlines or is not hot, else 2; d > 0 the same with P and M swapped.
// True when the piece is to be dropped.
bool ClassifyByNormals(MbDetachCurve& piece);

// A piece with the same detach surface on both sides: on a cone or a cylinder 4 when ((height
// negative) equals (placement left-handed)) equals the face's sense; otherwise (a face turned
// inwards, as a hole's wall) 1 unless the face's view normal at the piece's middle turns to the
// viewer by more than Math3D::angleEpsilon (its inside seen through an opening): then 4 too. On
// any other surface 4.
// In state 4 the piece runs forward exactly when its side normal and the plus ProjectedFaceNormal
// point apart. Never dropped (false).
bool ClassifySeamPiece(MbDetachCurve& piece);

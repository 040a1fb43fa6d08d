#pragma once
// MbDetachVisLines3D: the hidden-line engine. It holds the view (placement, view matrix,
// perspective distance), the solids to be drawn (one solid, or the solids of lumps with their
// placement matrices and owner tags) and the detach body, runs the calculation and hands out the
// visible and hidden pieces as new 3D curves. MbCurve3DSolid: a result curve with the owner tag of
// its lump.
//
// Visibility states of a piece: 0 new, 1 hidden, 2 open for the second pass, 3 visible, 4 open for
// the first pass, 5 visible after the first pass, 7 excluded (an inner loop edge of a face seen
// edge-on). Calculate(true, ...) leaves pieces in 1, 3 or 5; Calculate(false, ...) puts every piece
// in 3. Pieces in 1 are returned as hidden, in 3 and 5 as visible, others not at all.
//
// Input solids are held by one extra use count per occurrence from SetSolid or SetLumps until the
// next input or the destructor; letting go lowers the count without deleting, so that a solid the
// caller does not count (on the stack, or only referred to by a lump) survives the engine. The
// lump array given to SetLumps must outlive the engine: the engine points at its matrices.
//
// Calling order: construct; SetPlacement, SetDistance, SetSolid or SetLumps; Calculate; GetCurves or
// GetSolidCurves; destruct. Not reentrant, and no two engines may run at the same time (the
// crossing sweep and the faces' net caches are shared).

#include "core/containers/parray.h"
#include "core/containers/rparray.h"
#include "core/containers/sarray.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/detach_matrix.h"
#include "vw3topo/hidden/lump.h"
#include "vw3topo/hidden/parray_sort.h"

class IfComponent;
class MbOcclusionIndex;
class MbSolid;
class MbVestigeVertex;

class MbCurve3DSolid {
public:
  IfComponent* tag; // the lump's owner tag, never dereferenced
  MbCurve3D* curve; // counted

  // The curve's use count is raised (a null curve is kept as null).
  MbCurve3DSolid(IfComponent* t, MbCurve3D* c) : tag(t), curve(c) {
    if (curve != nullptr) ++curve->useCount;
  }
  MbCurve3DSolid(const MbCurve3DSolid&) = delete;
  MbCurve3DSolid& operator=(const MbCurve3DSolid&) = delete;
  // Releases the curve.
  ~MbCurve3DSolid() {
    if (curve != nullptr) curve->Release();
  }
};

class MbDetachVisLines3D {
public:
  MbPlacement3D placement;
  MbMatrix3D viewMatrix;            // placement.GetMatrixInto(): world into view coordinates
  double distance;                  // perspective distance
  bool central;                     // Math3D::lengthEpsilon < |distance| < Math3D::lengthMax
  PArray<MbSolid>* solids;          // not owning; each solid held by a raised use count
  PArray<MbMatrix3D>* lumpMatrices; // lump input: each solid's lump matrix (in the lump array)
  RPArray<IfComponent>* lumpTags;   // lump input: each solid's owner tag
  PArray<MbDetachMatrix>* matrices; // owning: one per solid, in the order of solids
  bool ownsSolids;                  // the three input lists are the engine's
  MbDetachBody body;
  PArraySort<MbDtchBinary> ends; // owning, delta 1: the ends of the pieces, for the flat results

  // Default view, distance 0, parallel, no input, empty body and ends.
  MbDetachVisLines3D();
  MbDetachVisLines3D(const MbDetachVisLines3D&) = delete;
  MbDetachVisLines3D& operator=(const MbDetachVisLines3D&) = delete;
  // ResetSolids, then the ends and the body.
  ~MbDetachVisLines3D();

  // The view; either drops the detach matrices (they are made again by the next TakeSolids).
  void SetPlacement(const MbPlacement3D& place);
  void SetDistance(double d);
  // The input: one solid, or the solids of the lumps in array order with their matrices and tags (a
  // solid placed by several lumps is held once per lump). Both let go of the previous input first.
  void SetSolid(MbSolid& solid);
  void SetLumps(const SArray<MbLump>& lumps);

  // The calculation: intake, outlines, outline crossings, classification; with smooth false the
  // pieces of smooth edges are deleted; with hidden true the two occlusion passes with their
  // crossings, otherwise every piece visible (state 3); then the scratch data is freed.
  void Calculate(bool hidden, bool smooth);
  // Appends a new 3D curve for every returned piece to the list of its kind (visible, hidden,
  // smooth visible, smooth hidden), in the order of the merged pieces; a null list gets nothing and
  // no curve is made for it. Pieces whose edge has no space curve, or whose curve cannot be cut,
  // are left out. The caller owns the curves.
  void GetCurves(RPArray<MbCurve3D>* visible, RPArray<MbCurve3D>* hidden, RPArray<MbCurve3D>* smoothVisible,
                 RPArray<MbCurve3D>* smoothHidden);
  // The same, each curve in a new MbCurve3DSolid with its lump's owner tag (null after SetSolid).
  void GetSolidCurves(RPArray<MbCurve3DSolid>* visible, RPArray<MbCurve3DSolid>* hidden,
                      RPArray<MbCurve3DSolid>* smoothVisible, RPArray<MbCurve3DSolid>* smoothHidden);

  // The intake: detach matrices (when there are none), the faces of every solid as detach surfaces
  // prepared with their hot places, and, with withEdges, the edges of every solid.
  void TakeSolids(bool withEdges);
  // The outlines of every detach surface taken into the body: exact ones, then traced ones; the
  // surface's seeds and outline curves emptied.
  void MakeOutlines();
  // One occlusion test at the middle of a piece in state 4 (first pass) or 2 (second pass): visible
  // gives 5 or 3, hidden 1 (its hot boxes and break points dropped). Other pieces are left alone.
  void TestPiece(MbDetachCurve& piece, bool firstPass);

private:
  // During the occlusion passes of Calculate, the grid over the depth order that TestPiece asks
  // (the same answers as the full walk, fewer surfaces visited); null otherwise, when TestPiece
  // walks the depth order itself.
  const MbOcclusionIndex* occlusion = nullptr;

  void ResetSolids();
  void CaptureSolids();
  void DropMatrices();
  void FirstPass();
  void SecondPass();
  template <class Curve>
  void CollectCurves(RPArray<Curve>* visible, RPArray<Curve>* hidden, RPArray<Curve>* smoothVisible,
                     RPArray<Curve>* smoothHidden);
};

// SetPlacement, SetDistance, SetSolid (SetLumps) and Calculate, in this order.
void CalculateSolid(MbDetachVisLines3D& engine, const MbPlacement3D& place, double distance, MbSolid& solid,
                    bool hidden, bool smooth);
void CalculateLumps(MbDetachVisLines3D& engine, const MbPlacement3D& place, double distance,
                    const SArray<MbLump>& lumps, bool hidden, bool smooth);

// The order of piece ends (items are MbDtchBinary pointers, a and b their addresses) by the address
// of the vertex at each end: 1, -1, or 0 for the same vertex (also for two ends without one).
int CompareEnds(const void* a, const void* b);
// True when the end has a vertex and, in the list sorted by CompareEnds, some end at that vertex
// belongs to a piece that is not hidden (state other than 1).
bool IsEndVertexVisible(const PArraySort<MbDtchBinary>& ends, const MbDtchBinary& end);
// True when the vertex is not null and, in the list sorted by CompareEnds, some end at it belongs to
// a piece that is not hidden.
bool IsDetachVertexVisible(const PArraySort<MbDtchBinary>& ends, const MbDetachVertex* vertex);
// The vestige vertex record's visible flag := IsEndVertexVisible(ends, end).
void SetVertexVisibility(const PArraySort<MbDtchBinary>& ends, const MbDtchBinary& end,
                         MbVestigeVertex& record);
// The same for the ends at the detach vertex (not visible when it is null).
void SetVertexVisibility(const PArraySort<MbDtchBinary>& ends, const MbDetachVertex* vertex,
                         MbVestigeVertex& record);

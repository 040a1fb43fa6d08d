#pragma once
// The lines of a view of solids without occlusion: every outline (silhouette) and every drawable
// edge (CalculateVisialLines), or the outlines alone (CalculateOuts), as polygons. Each comes for
// one solid, for lumps (solids placed by a matrix) with plain polygons, and for lumps with polygons
// tagged by the component of their lump.
//
// The parameters: the solid or the lumps; the view placement; the perspective distance (a central
// projection when Math3D::lengthEpsilon < |distance| < Math3D::lengthMax, a parallel one
// otherwise); the sag handed to every curve's CalculatePolygon; then the output lists.
//
// Every output is emptied first: an owning list deletes its items, a non-owning one only resets
// its count (its old items stay the caller's); the capacity is kept. New polygons are appended and
// belong to the list when it owns its items, to the caller otherwise. A view placement with a
// non-finite component, or a non-finite distance or sag, leaves the outputs empty. A lump is
// handled in its own frame and its polygons are carried back by its matrix, in lump order; a lump
// whose matrix cannot be inverted is looked at with the view placement unchanged.

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3topo/hidden/lump.h"
#include "vw3topo/hidden/parray_sort.h"
#include "vw3topo/hidden/polygon3d_solid.h"

class MbCurve3DSolid;
class MbFace;
class MbSolid;

// Outlines and ordinary edges into lines, smooth edges into smooth.
void CalculateVisialLines(MbSolid& solid, const MbPlacement3D& place, double distance, double sag,
                          PArray<MbPolygon3D>& lines, PArray<MbPolygon3D>& smooth);
void CalculateVisialLines(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance,
                          double sag, PArray<MbPolygon3D>& lines, PArray<MbPolygon3D>& smooth);
void CalculateVisialLines(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance,
                          double sag, PArray<MbPolygon3DSolid>& lines, PArray<MbPolygon3DSolid>& smooth);

// The outlines alone.
void CalculateOuts(MbSolid& solid, const MbPlacement3D& place, double distance, double sag,
                   PArray<MbPolygon3D>& outs);
void CalculateOuts(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance, double sag,
                   PArray<MbPolygon3D>& outs);
void CalculateOuts(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance, double sag,
                   PArray<MbPolygon3DSolid>& outs);

// The pieces, open to the tests and to the hidden-line engine.

// Sets the list's growth delta to the solid's face count and appends its faces from index 0
// upwards, skipping null faces and faces without a surface (read from a damaged document).
void CollectFaces(const MbSolid& solid, PArraySort<MbFace>& faces);
// Appends the outline curves of one solid in the view (new curves, owned by curves' owner): first
// those the surfaces give in closed form (planes give none), then the traced ones of the remaining
// faces, through a detach body built only when faces remain.
void CalculateOutCurves(const MbSolid& solid, const MbPlacement3D& place, double distance,
                        PArray<MbCurve3D>& curves);
// Outlines first, then copies of the edge curves in the reverse order of GetEdgesArray: pole edges,
// smooth seams and edges without a space curve skipped, smooth edges into smooth, the others into
// lines.
void CalculateVisialCurves(const MbPlacement3D& place, double distance, const MbSolid& solid,
                           PArray<MbCurve3D>& lines, PArray<MbCurve3D>& smooth);
// One polygon per curve in list order, kept when it has more than one point and they are not all
// at one place (a curve of zero length gives none); then the curves are
// emptied by their owning flag and their storage given back. The polygons of one call share one
// walk budget of detail::kMaxWalkIntervals intervals (or the caller's, shared with its other calls),
// which each curve grows by its allowance (detail::PolygonAllowance): once it is spent a curve gets its two
// ends and its allowance, so no count of curves multiplies the walk, and many ordinary curves keep
// their polygons.
void CurvesToPolygons(PArray<MbCurve3D>& curves, double sag, PArray<MbPolygon3D>& polygons);
void CurvesToPolygons(PArray<MbCurve3D>& curves, double sag, PArray<MbPolygon3D>& polygons,
                      detail::WalkBudget& budget);
// The same for tagged curves: each kept polygon in a new MbPolygon3DSolid with its curve's tag;
// emptying the list deletes the tagged curves, which release their curves.
void SolidCurvesToPolygons(PArray<MbCurve3DSolid>& curves, double sag, PArray<MbPolygon3DSolid>& polygons);
void SolidCurvesToPolygons(PArray<MbCurve3DSolid>& curves, double sag, PArray<MbPolygon3DSolid>& polygons,
                           detail::WalkBudget& budget);

namespace detail {
// The intervals each curve adds to the walk budget of a call of CurvesToPolygons.
constexpr int kPolygonIntervalsPerCurve = 256;
// The least a trimmed piece adds: a piece adds the share of kPolygonIntervalsPerCurve that its trims
// take of its basis's range, so the visible and hidden pieces of one curve (an outline cut at many
// cusps) together bring about one curve's allowance, not one each.
constexpr int kPolygonIntervalsPerPiece = 16;
// What a curve adds to the walk budget of its call: kPolygonIntervalsPerCurve, or for a trimmed curve
// over part of its basis that share of it, at least kPolygonIntervalsPerPiece.
int PolygonAllowance(MbCurve3D& c);
// Every component of the placement, the distance and the sag finite: a view that can be calculated.
bool IsCalculableView(const MbPlacement3D& place, double distance, double sag);
} // namespace detail

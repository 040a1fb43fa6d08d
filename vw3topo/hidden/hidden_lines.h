#pragma once
// The visible and hidden lines of a view of solids as polygons, with occlusion by the faces of all
// solids given, sorted into visible, hidden, smooth visible and smooth hidden lines (a line is
// smooth when it comes from a smooth edge). One form for a solid, one for lumps (solids placed by a
// matrix) with plain polygons, one for lumps with polygons tagged by the component of their lump.
// All lumps go into one calculation, so the solids of different lumps hide one another; their
// polygons are in the common frame of the lumps.
//
// The parameters: the solid or the lumps; the view placement; the perspective distance (a central
// projection when Math3D::lengthEpsilon < |distance| < Math3D::lengthMax, a parallel one
// otherwise); the sag handed to every curve's CalculatePolygon; then the four output lists.
//
// Every output is emptied first: an owning list deletes its items, a non-owning one only resets
// its count (its old items stay the caller's); the capacity is kept. New polygons are appended and
// belong to the list when it owns its items, to the caller otherwise. A view placement with a
// non-finite component, or a non-finite distance or sag, leaves the outputs empty. The solids are
// not changed and keep their use counts; only their faces' net caches are filled. The order of the
// polygons within one list follows the engine's pieces, grouped by edge and parameter.

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3topo/hidden/lump.h"
#include "vw3topo/hidden/polygon3d_solid.h"

class MbSolid;

void CalculateHiddenLines(MbSolid& solid, const MbPlacement3D& place, double distance, double sag,
                          PArray<MbPolygon3D>& visible, PArray<MbPolygon3D>& hidden,
                          PArray<MbPolygon3D>& smoothVisible, PArray<MbPolygon3D>& smoothHidden);
void CalculateHiddenLines(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance,
                          double sag, PArray<MbPolygon3D>& visible, PArray<MbPolygon3D>& hidden,
                          PArray<MbPolygon3D>& smoothVisible, PArray<MbPolygon3D>& smoothHidden);
void CalculateHiddenLines(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance,
                          double sag, PArray<MbPolygon3DSolid>& visible, PArray<MbPolygon3DSolid>& hidden,
                          PArray<MbPolygon3DSolid>& smoothVisible, PArray<MbPolygon3DSolid>& smoothHidden);

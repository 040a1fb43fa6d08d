// The polygons of one object.
#pragma once

#include <cstdint>

#include "core/containers/parray.h"
#include "vw3curve/base/polygon3d.h"

// Kinds of the object a mesh was computed from (itemType).
enum MeshItemType : int32_t {
  mit_Curve3D = 2,   // a 3D curve
  mit_Contour3D = 3, // a 3D contour, one polygon per segment
  mit_Surface = 4,
  mit_Face = 5,
  mit_Solid = 6,      // a solid or a construction step
  mit_Curve2D = 15,   // a 2D curve on a placement
  mit_Contour2D = 16, // a 2D contour on a placement, one polygon per segment
};

// The mesh owns its polygons (the array's own flag is off: the mesh deletes them).
class MbMesh {
public:
  const void* item; // the object the mesh was computed from; not owned, not counted
  int32_t itemType; // MeshItemType
  PArray<MbPolygon3D> polygons;

  // item null, itemType 0, no polygons.
  MbMesh();
  // Copies item and itemType and a duplicate of every polygon, in order.
  MbMesh(const MbMesh& other);
  ~MbMesh();
  MbMesh& operator=(const MbMesh& other) = delete;

  MbMesh* Duplicate() const;
  // A new empty polygon appended to polygons, owned by the mesh, for the caller to fill.
  MbPolygon3D* AddPolygon();
  // Deletes the polygons last to first, empties the array and releases its storage; item and
  // itemType stay.
  void Flush();
  void Transform(const MbMatrix3D& m);
  void Move(const MbVector3D& v);
  void Rotate(const MbAxis3D& axis, double angle);
  // Flushes dst, then dst takes item, itemType and a duplicate of each polygon, in order.
  void Copy(MbMesh& dst) const;

  unsigned PolygonsCount() const { return polygons.Count(); }
  MbPolygon3D* GetPolygon(unsigned i) const { return polygons[i]; }
};

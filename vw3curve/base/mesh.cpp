/*
 * Manages a set of polygons that the mesh owns and passes moves, rotations and transforms on to
 * each of them. Copies duplicate the polygons, so two meshes share none, but the item pointer is
 * shared.
 */
#include "vw3curve/base/mesh.h"

namespace {
constexpr uint16_t kMeshDelta = 25;
} // namespace

MbMesh::MbMesh() : item(nullptr), itemType(0), polygons(0, kMeshDelta, false) {}

MbMesh::MbMesh(const MbMesh& other)
    : item(other.item), itemType(other.itemType), polygons(0, kMeshDelta, false) {
  // The count is known, so room is requested once before the duplicates are added.
  polygons.Reserve(other.polygons.Count());
  for (unsigned i = 0; i < other.polygons.Count(); ++i) polygons.Add(other.polygons[i]->Duplicate());
}

MbMesh::~MbMesh() { Flush(); }

MbMesh* MbMesh::Duplicate() const { return new MbMesh(*this); }

MbPolygon3D* MbMesh::AddPolygon() {
  MbPolygon3D* p = new MbPolygon3D();
  polygons.Add(p);
  return p;
}

void MbMesh::Flush() {
  // The array's own flag is off: the mesh deletes its polygons itself, last to first.
  for (unsigned i = polygons.Count(); i-- > 0;) {
    MbPolygon3D* p = polygons[i];
    // The slot is cleared before the delete, so the array does not hold a dangling pointer.
    polygons[i] = nullptr;
    delete p;
  }
  // The polygons are already gone; only the null slots are dropped here.
  polygons.Flush(noDelete);
  polygons.SetMaxCount(0, false);
}

void MbMesh::Transform(const MbMatrix3D& m) {
  for (unsigned i = 0; i < polygons.Count(); ++i) polygons[i]->Transform(m);
}

void MbMesh::Move(const MbVector3D& v) {
  for (unsigned i = 0; i < polygons.Count(); ++i) polygons[i]->Move(v);
}

void MbMesh::Rotate(const MbAxis3D& axis, double angle) {
  for (unsigned i = 0; i < polygons.Count(); ++i) polygons[i]->Rotate(axis, angle);
}

void MbMesh::Copy(MbMesh& dst) const {
  if (&dst == this) return; // copying a mesh onto itself would delete what it copies
  dst.Flush();
  dst.item = item;
  dst.itemType = itemType;
  for (unsigned i = 0; i < polygons.Count(); ++i) dst.polygons.Add(polygons[i]->Duplicate());
}

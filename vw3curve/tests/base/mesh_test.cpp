// Meshes: the polygons of one object.
#include <gtest/gtest.h>

#include "vw3curve/base/mesh.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/base/vector3d.h"

// AddPolygon returns the very pointer it stores, so the caller fills the polygon through it but
// must not delete it.
TEST(Mesh, StartsEmptyAndOwnsWhatItAdds) {
  MbMesh mesh;
  EXPECT_EQ(mesh.item, nullptr);
  EXPECT_EQ(mesh.itemType, 0);
  EXPECT_EQ(mesh.polygons.Count(), 0u);
  MbPolygon3D* a = mesh.AddPolygon();
  a->Add(MbFloatPoint3D(1.0, 2.0, 3.0));
  mesh.AddPolygon()->Add(MbFloatPoint3D(4.0, 5.0, 6.0));
  EXPECT_EQ(mesh.polygons.Count(), 2u);
  EXPECT_EQ(mesh.polygons[0], a);
}

// A copy duplicates the polygons but shares item, which is only an address: here it points to a
// local int, so no mesh may delete it.
TEST(Mesh, CopyHoldsDuplicatesOfThePolygons) {
  MbMesh mesh;
  int dummy = 0;
  mesh.item = &dummy;
  mesh.itemType = mit_Curve3D;
  mesh.AddPolygon()->Add(MbFloatPoint3D(1.0, 2.0, 3.0));
  mesh.AddPolygon()->Add(MbFloatPoint3D(4.0, 5.0, 6.0));
  MbMesh copy(mesh);
  EXPECT_EQ(copy.item, &dummy);
  EXPECT_EQ(copy.polygons.Count(), 2u);
  EXPECT_NE(copy.polygons[0], mesh.polygons[0]);
  EXPECT_FLOAT_EQ((*copy.polygons[1])[0].y, 5.0f);
  // Duplicate hands over a new mesh that the caller must delete.
  MbMesh* dup = copy.Duplicate();
  EXPECT_EQ(dup->polygons.Count(), 2u);
  delete dup;
  copy.Copy(copy); // onto itself: nothing lost
  EXPECT_EQ(copy.polygons.Count(), 2u);
}

// Copy writes from the mesh it is called on into its argument. The three old polygons are
// replaced, not added to, so 2 remain and not 5.
TEST(Mesh, CopyOntoAnotherDeletesWhatItHad) {
  MbMesh mesh;
  int dummy = 0;
  mesh.item = &dummy;
  mesh.itemType = mit_Curve3D;
  mesh.AddPolygon()->Add(MbFloatPoint3D(1.0, 2.0, 3.0));
  mesh.AddPolygon()->Add(MbFloatPoint3D(4.0, 5.0, 6.0));
  MbMesh other;
  other.AddPolygon();
  other.AddPolygon();
  other.AddPolygon();
  mesh.Copy(other);
  EXPECT_EQ(other.polygons.Count(), 2u);
  EXPECT_EQ(other.itemType, mit_Curve3D);
  EXPECT_EQ(other.item, &dummy);
}

// If the two meshes shared polygons, moving one would also change the other's x from 1 to 2.
TEST(Mesh, MoveMovesItsOwnPolygonsOnly) {
  MbMesh mesh;
  int dummy = 0;
  mesh.item = &dummy;
  mesh.itemType = mit_Curve3D;
  mesh.AddPolygon()->Add(MbFloatPoint3D(1.0, 2.0, 3.0));
  mesh.AddPolygon()->Add(MbFloatPoint3D(4.0, 5.0, 6.0));
  MbMesh other;
  mesh.Copy(other);
  MbVector3D v(1, 0, 0);
  other.Move(v);
  EXPECT_FLOAT_EQ((*other.polygons[0])[0].x, 2.0f);
  EXPECT_FLOAT_EQ((*mesh.polygons[0])[0].x, 1.0f);
}

// Flush gives back the array's storage as well, hence the check of Capacity besides Count.
TEST(Mesh, FlushReleasesThePolygonsAndKeepsItemAndType) {
  MbMesh mesh;
  int dummy = 0;
  mesh.item = &dummy;
  mesh.itemType = mit_Curve3D;
  mesh.AddPolygon()->Add(MbFloatPoint3D(1.0, 2.0, 3.0));
  mesh.AddPolygon()->Add(MbFloatPoint3D(4.0, 5.0, 6.0));
  mesh.Flush();
  EXPECT_EQ(mesh.polygons.Count(), 0u);
  EXPECT_EQ(mesh.polygons.Capacity(), 0u);
  EXPECT_EQ(mesh.item, &dummy);
  EXPECT_EQ(mesh.itemType, mit_Curve3D);
}

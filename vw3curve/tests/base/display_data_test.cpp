// Display data: triangles, quadrangles, polygons, meshes, grids and the loop preparation.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

#include "platform/vw2math/base/rect.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/check_poly.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"

namespace {

// Checks the display containers from the bottom up: index elements, polygons, meshes that own
// polygons, grids that hold points, normals and elements together, and the loop helpers. Elements
// store only indices, so their queries need the point array passed in and refuse indices outside
// it. Output arguments are preset to odd values such as 7 or 9 to show that a failed call leaves
// them alone. Stored coordinates are floats, hence the wider tolerances after rotations.
const double kPi = 3.141592653589793;

// Shared layouts: grids and their elements cross library boundaries as they are.
static_assert(sizeof(MbTriangle) == 12 && sizeof(MbQuadrangle) == 16, "");
// Bytewise copies of the elements are valid only while they stay trivially copyable.
static_assert(std::is_trivially_copyable<MbTriangle>::value && std::is_trivially_copyable<MbQuadrangle>::value, "");

// Builds a polygon from the points exactly as listed. It does not close the outline, so a caller
// that needs a closed one repeats the first point at the end.
MbPolygon3D Polygon(std::initializer_list<MbCartPoint3D> pts) {
  MbPolygon3D p;
  for (const MbCartPoint3D& q : pts) p.Add(MbFloatPoint3D(q));
  return p;
}

SArray<MbFloatPoint3D> Points(std::initializer_list<MbCartPoint3D> pts) {
  SArray<MbFloatPoint3D> a;
  for (const MbCartPoint3D& q : pts) a.Add(MbFloatPoint3D(q));
  return a;
}

SArray<MbCartPoint> Loop(std::initializer_list<MbCartPoint> pts) {
  SArray<MbCartPoint> a;
  for (const MbCartPoint& q : pts) a.Add(q);
  return a;
}

} // namespace

TEST(DisplayData, TriangleAndQuadrangleOrientation) {
  // A false last argument stores the indices backwards, which turns the element to face the other
  // way.
  MbTriangle t(1, 2, 3, false);
  EXPECT_EQ(t.j0, 3u);
  EXPECT_EQ(t.j1, 2u);
  EXPECT_EQ(t.j2, 1u);
  MbTriangle f(1, 2, 3, true);
  EXPECT_EQ(f.j0, 1u);
  EXPECT_EQ(f.j2, 3u);
  MbQuadrangle q(1, 2, 3, 4, false);
  EXPECT_EQ(q.j0, 4u);
  EXPECT_EQ(q.j1, 3u);
  EXPECT_EQ(q.j2, 2u);
  EXPECT_EQ(q.j3, 1u);
}

TEST(DisplayData, ElementsAgainstRectangles) {
  const SArray<MbFloatPoint3D> pts = Points({{0, 0, 5}, {2, 0, 5}, {0, 1, 5}, {2, 1, 5}});
  MbTriangle t(0, 1, 2, true);
  EXPECT_TRUE(t.IntersectRect(MbRect(1, 0.5, 3, 3), pts));
  // (2, 1) is not on the triangle, whose long side runs from (2, 0) to (0, 1), but it is a corner
  // of the triangle's bounding rectangle. The test compares rectangles, not exact shapes.
  EXPECT_TRUE(t.IntersectRect(MbRect(2, 1, 3, 3), pts)); // touching counts
  EXPECT_FALSE(t.IntersectRect(MbRect(2.1, 0, 3, 3), pts));
  EXPECT_FALSE(t.IntersectRect(MbRect(0, 1.1, 3, 3), pts));
  EXPECT_FALSE(MbTriangle(0, 1, 9, true).IntersectRect(MbRect(0, 0, 3, 3), pts));
  MbRect r(7, 7, 8, 8);
  MbTriangle(0, 1, 9, true).GetGabRect(r, pts);
  EXPECT_EQ(r.left, 7); // bad index: unchanged
  // The rectangle is replaced, not enlarged: right becomes 2 although it was 8 before.
  t.GetGabRect(r, pts);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 2);
  EXPECT_EQ(r.top, 1);

  // The corners go round the outline, (0, 0), (2, 0), (2, 1), (0, 1), so point 3 comes before
  // point 2.
  MbQuadrangle q(0, 1, 3, 2, true);
  EXPECT_TRUE(q.IntersectRect(MbRect(1.5, 0.9, 3, 3), pts));
  const SArray<MbFloatPoint3D> three = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The indices 0, 1, 2, 0 all exist here; it is the count of three points that makes the call
  // fail.
  EXPECT_FALSE(MbQuadrangle(0, 1, 2, 0, true).IntersectRect(MbRect(0, 0, 1, 1), three)); // needs 4 points
  MbRect g(5, 5, 6, 6);
  MbQuadrangle(0, 1, 2, 0, true).GetGabRect(g, three);
  EXPECT_EQ(g.left, 5);
}

TEST(DisplayData, PolygonIsPlanar) {
  MbPlacement3D place(MbCartPoint3D(9, 9, 9));
  // The last point is taken as the closing one, so an open triangle has too few points, while the
  // same triangle with its first point repeated passes.
  EXPECT_FALSE(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).IsPlanar(place)); // the third point is the last
  EXPECT_EQ(place.origin.x, 9); // written only on success
  EXPECT_TRUE(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}).IsPlanar(place));
  EXPECT_NEAR(place.axisZ.z, 1, 1e-15);
  EXPECT_NEAR(place.axisX.x, 1, 1e-15);
  EXPECT_EQ(place.origin.x, 0);
  // (0, 0, 1) lies off the plane z = 0 set by the first three points.
  EXPECT_FALSE(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}).IsPlanar(place));
  // Repeated leading points and collinear ones are skipped while looking for the plane.
  EXPECT_TRUE(Polygon({{1, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {3, 1, 3}, {1, 1, 3}, {1, 1, 1}}).IsPlanar(place));
  // The points lie in the plane y = 1. Only the size of the normal's Y is checked, so either
  // facing is accepted.
  EXPECT_NEAR(std::fabs(place.axisZ.y), 1, 1e-15);
  EXPECT_FALSE(Polygon({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}).IsPlanar(place));
  EXPECT_FALSE(MbPolygon3D().IsPlanar(place));
}

TEST(DisplayData, PlanePolygon) {
  // A local type can be passed only to a template, so GetPlanePolygon writes to whatever offers
  // AddPoint(x, y).
  struct Flat {
    std::vector<MbCartPoint> pts;
    void AddPoint(double x, double y) { pts.push_back(MbCartPoint(x, y)); }
  } flat;
  flat.AddPoint(-1, -1); // not emptied first
  MbPlacement3D place;
  const MbPolygon3D square = Polygon({{1, 1, 2}, {3, 1, 2}, {3, 1, 4}, {1, 1, 4}, {1, 1, 2}});
  EXPECT_TRUE(square.GetPlanePolygon(place, flat));
  // One point was there before and five are added, the closing one included. The first vertex
  // becomes the local origin, and the side of 2 appears as x = 2.
  ASSERT_EQ(flat.pts.size(), 6u);
  EXPECT_EQ(flat.pts[1].x, 0);
  EXPECT_NEAR(flat.pts[2].x, 2, 1e-15); // along X = (1, 0, 0)
  EXPECT_NEAR(std::fabs(flat.pts[3].y), 2, 1e-15);
  EXPECT_NEAR(std::fabs(flat.pts[4].y), 2, 1e-15);
  EXPECT_NEAR(flat.pts[4].x, 0, 1e-15);
  EXPECT_FALSE(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).GetPlanePolygon(place, flat));
  EXPECT_EQ(flat.pts.size(), 6u);
}

TEST(DisplayData, PolygonCopyAndMotion) {
  MbPolygon3D p = Polygon({{1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(MbPolygon3D().Delta(), 25);
  p.SetDelta(7);
  p.Reserve(10);
  // The copy takes over capacity and growth step as well as the points, and the caller must delete
  // it.
  MbPolygon3D* d = p.Duplicate();
  EXPECT_EQ(d->Count(), 2u);
  EXPECT_EQ(d->Capacity(), p.Capacity());
  EXPECT_EQ(d->Delta(), 7);
  d->Move(MbVector3D(0.5, 0, 1));
  EXPECT_FLOAT_EQ((*d)[1].x, 2.5f);
  EXPECT_FLOAT_EQ((*d)[1].z, 1.0f);
  // After the move the first point is (1.5, 0, 1), and a quarter turn about Z takes it to (0, 1.5,
  // 1).
  d->Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), kPi / 2);
  EXPECT_NEAR((*d)[0].y, 1.5f, 1e-6f);
  MbMatrix3D m;
  m.Move(1, 2, 3);
  d->Transform(m);
  EXPECT_NEAR((*d)[0].z, 4.0f, 1e-6f);
  EXPECT_EQ(p[1].x, 2.0f); // the source is untouched
  delete d;
}

TEST(DisplayData, MeshOwnsItsPolygons) {
  MbMesh mesh;
  EXPECT_EQ(mesh.item, nullptr);
  EXPECT_EQ(mesh.itemType, 0);
  int dummy = 0;
  // The mesh only carries this pointer and does not own it: it points to a local variable here,
  // and the copy below holds the same address. Polygons, in contrast, are copied one by one.
  mesh.item = &dummy;
  mesh.itemType = 2;
  MbPolygon3D* a = mesh.AddPolygon();
  a->Add(MbFloatPoint3D(1.0, 2.0, 3.0));
  mesh.AddPolygon()->Add(MbFloatPoint3D(4.0, 5.0, 6.0));
  EXPECT_EQ(mesh.polygons.Count(), 2u);

  MbMesh copy(mesh);
  EXPECT_EQ(copy.item, &dummy);
  EXPECT_EQ(copy.polygons.Count(), 2u);
  EXPECT_NE(copy.polygons[0], mesh.polygons[0]);
  EXPECT_FLOAT_EQ((*copy.polygons[1])[0].y, 5.0f);

  MbMesh other;
  other.AddPolygon();
  other.AddPolygon();
  other.AddPolygon();
  // The copy goes from the object into the argument, so the three polygons of other give way to
  // the two of mesh.
  mesh.Copy(other); // deletes what other had first
  EXPECT_EQ(other.polygons.Count(), 2u);
  EXPECT_EQ(other.itemType, 2);

  MbVector3D v(1, 0, 0);
  other.Move(v);
  EXPECT_FLOAT_EQ((*other.polygons[0])[0].x, 2.0f);
  EXPECT_FLOAT_EQ((*mesh.polygons[0])[0].x, 1.0f);

  mesh.Flush(); // polygons gone, storage released, item and itemType kept
  EXPECT_EQ(mesh.polygons.Count(), 0u);
  EXPECT_EQ(mesh.polygons.Capacity(), 0u);
  EXPECT_EQ(mesh.item, &dummy);
  EXPECT_EQ(mesh.itemType, 2);
  MbMesh* dup = copy.Duplicate();
  EXPECT_EQ(dup->polygons.Count(), 2u);
  delete dup;
  // Since a target is emptied before it is filled, copying onto itself would destroy the source if
  // it were not handled apart.
  copy.Copy(copy); // onto itself: nothing lost
  EXPECT_EQ(copy.polygons.Count(), 2u);
}

namespace {
// Gives eight points and params but a single normal, one triangle whose index 9 is out of range,
// and two good quadrangles. The getters can so be tried on good and bad elements of one grid.
MbGrid SquareGrid() {
  MbGrid g;
  for (int i = 0; i < 8; ++i) {
    g.params.Add(MbFloatPoint(i * 0.5, -i * 0.25));
    g.points.Add(MbFloatPoint3D(i, 2.0 * i, 1.0));
  }
  g.normals.Add(MbFloatPoint3D(0.0, 0.0, 1.0));
  g.triangles.Add(MbTriangle(9, 9, 9, true));
  g.quadrangles.Add(MbQuadrangle(0, 1, 2, 3, true));
  g.quadrangles.Add(MbQuadrangle(4, 5, 6, 7, true));
  return g;
}
} // namespace

TEST(DisplayData, GridConstructionAndQuadrangles) {
  MbGrid g;
  EXPECT_EQ(g.params.Delta(), 50);
  EXPECT_EQ(g.points.Delta(), 50);
  EXPECT_EQ(g.normals.Delta(), 50);
  EXPECT_EQ(g.triangles.Delta(), 50);
  EXPECT_EQ(g.quadrangles.Delta(), 50);

  MbGrid s = SquareGrid();
  s.ConvertQuadranglesToTriangles();
  EXPECT_EQ(s.quadrangles.Count(), 0u);
  EXPECT_GT(s.quadrangles.Capacity(), 0u); // storage kept
  // The triangle already present stays first and two are added per quadrangle, 1 + 2 * 2 = 5. Each
  // quadrangle (0, 1, 2, 3) is cut along the diagonal from 1 to 3, and both halves keep its
  // direction.
  ASSERT_EQ(s.triangles.Count(), 5u);
  const uint32_t want[4][3] = {{0, 1, 3}, {3, 1, 2}, {4, 5, 7}, {7, 5, 6}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.triangles[i + 1].j0, want[i][0]);
    EXPECT_EQ(s.triangles[i + 1].j1, want[i][1]);
    EXPECT_EQ(s.triangles[i + 1].j2, want[i][2]);
  }
}

TEST(DisplayData, GridGetters) {
  MbGrid g = SquareGrid();
  MbCartPoint a(7, 7), b(7, 7), c(7, 7), d(7, 7);
  EXPECT_FALSE(g.GetTriangleParams(0, a, b, c)); // indices beyond the arrays
  EXPECT_FALSE(g.GetTriangleParams(-1, a, b, c));
  EXPECT_FALSE(g.GetTriangleParams(1, a, b, c));
  EXPECT_EQ(a.x, 7);
  EXPECT_TRUE(g.GetQuadrangleParams(1, a, b, c, d));
  EXPECT_EQ(a.x, 2.0);
  EXPECT_EQ(d.y, -1.75);
  EXPECT_FALSE(g.GetQuadrangleParams(2, a, b, c, d));
  g.triangles[0] = MbTriangle(5, 6, 8, true); // 8 equals the count of params
  EXPECT_FALSE(g.GetTriangleParams(0, a, b, c));
  // Params 5 would have given 2.5. The old 2.0 shows that the indices are all checked before the
  // first output is written.
  EXPECT_EQ(a.x, 2.0);

  g.triangles[0] = MbTriangle(5, 6, 7, true);
  MbCartPoint3D p, q, r;
  EXPECT_TRUE(g.GetTrianglePoints(0, p, q, r));
  EXPECT_EQ(r.y, 14.0);
  MbFloatPoint3D fp, fq, fr, fs;
  EXPECT_TRUE(g.GetTrianglePoints(0, fp, fq, fr));
  EXPECT_EQ(fq.x, 6.0f);
  EXPECT_TRUE(g.GetQuadranglePoints(0, fp, fq, fr, fs));
  EXPECT_EQ(fs.x, 3.0f);
  MbCartPoint3D s;
  EXPECT_TRUE(g.GetQuadranglePoints(1, p, q, r, s));
  EXPECT_EQ(s.x, 7.0);
  // The corners 5, 6 and 7 have points but no normals of their own. Once there are eight normals,
  // the same call succeeds and GetSingleNormal fails instead.
  EXPECT_FALSE(g.GetTriangleNormals(0, fp, fq, fr)); // one normal only
  EXPECT_FALSE(g.GetQuadrangleNormals(0, fp, fq, fr, fs));

  MbFloatPoint3D n;
  EXPECT_TRUE(g.GetSingleNormal(n)); // 1 normal, 8 points
  EXPECT_EQ(n.z, 1.0f);
  for (int i = 1; i < 8; ++i) g.normals.Add(MbFloatPoint3D(0.0, 0.0, 1.0));
  EXPECT_FALSE(g.GetSingleNormal(n));
  EXPECT_TRUE(g.GetTriangleNormals(0, fp, fq, fr));
  MbGrid empty;
  EXPECT_FALSE(empty.GetSingleNormal(n));
}

TEST(DisplayData, GridBoundsAndMotion) {
  MbGrid empty;
  MbRect r(0, 0, 1, 1);
  empty.AddRect(r);
  // Even an empty grid widens the rectangle by lengthEpsilon on its sides; AddCube does the same
  // to the box.
  EXPECT_EQ(r.left, -Math3D::lengthEpsilon);
  EXPECT_EQ(r.top, 1 + Math3D::lengthEpsilon);
  MbCube box(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  empty.AddCube(box);
  EXPECT_EQ(box.pmax.z, 1 + Math3D::lengthEpsilon);

  MbGrid g = SquareGrid();
  MbRect pr;
  g.AddRect(pr);
  EXPECT_NEAR(pr.right, 3.5, 1e-9);
  EXPECT_NEAR(pr.bottom, -1.75, 1e-9);
  MbCube c;
  g.AddCube(c);
  EXPECT_NEAR(c.pmax.y, 14, 1e-9);

  MbMatrix3D m;
  m.Rotate(2, kPi / 2);
  m.Move(0, 0, 5);
  g.Transform(m); // points with the offset, normals without
  // Point 1 starts at (1, 2, 1); the quarter turn gives (-2, 1, 1), and the move then raises z to
  // 6.
  EXPECT_NEAR(g.points[1].x, -2.0f, 1e-6f);
  EXPECT_NEAR(g.points[1].z, 6.0f, 1e-6f);
  EXPECT_NEAR(g.normals[0].z, 1.0f, 1e-6f);
  EXPECT_EQ(g.params[1].x, 0.5f); // untouched
  g.Move(MbVector3D(1, 0, 0));
  EXPECT_NEAR(g.points[1].x, -1.0f, 1e-6f);
  EXPECT_NEAR(g.normals[0].x, 0.0f, 1e-6f);
  // A half turn about X negates z, so 6 becomes -6, and the normal turns over with the points.
  g.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), kPi);
  EXPECT_NEAR(g.normals[0].z, -1.0f, 1e-6f);
  EXPECT_NEAR(g.points[1].z, -6.0f, 1e-5f);

  MbGrid h = SquareGrid();
  MbGridiron iron;
  // The gridiron keeps pointers to grids that live on the stack here, so it must not delete them,
  // and moving it moves the grids themselves: z of h goes from 1 to 2.
  iron.Add(&g);
  iron.Add(&h);
  iron.Move(MbVector3D(0, 0, 1));
  EXPECT_NEAR(h.points[0].z, 2.0f, 1e-6f);
}

TEST(DisplayData, CheckPolyCollapsesRepeats) {
  SArray<MbCartPoint> loop = Loop({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}});
  SArray<MbFloatPoint3D> pts = Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  CheckPoly(loop, &pts, 1e-6);
  ASSERT_EQ(loop.Count(), 3u);
  EXPECT_EQ(loop[1].x, 1);
  EXPECT_EQ(loop[2].y, 1);
  ASSERT_EQ(pts.Count(), 3u);
  EXPECT_EQ(pts[0].x, 1.0f); // the later of the repeated pair survives
  EXPECT_EQ(pts[2].x, 3.0f);

  SArray<MbCartPoint> run = Loop({{0, 0}, {1, 0}, {1, 1e-7}, {1, 0}, {2, 2}});
  SArray<MbFloatPoint3D> other = Points({{0, 0, 0}}); // another count: left alone
  CheckPoly(run, &other, 1e-6);
  // 1e-7 is below the tolerance of 1e-6, so the three points near (1, 0) become one.
  ASSERT_EQ(run.Count(), 3u);
  EXPECT_EQ(run[1].y, 0);
  EXPECT_EQ(other.Count(), 1u);

  SArray<MbCartPoint> two = Loop({{0, 0}, {0, 0}});
  CheckPoly(two, nullptr, 1e-6);
  EXPECT_EQ(two.Count(), 2u); // never reduced below two
  SArray<MbCartPoint> three = Loop({{0, 0}, {0, 0}, {0, 0}});
  CheckPoly(three, nullptr, 1e-6);
  // Three equal points could shrink to one, but the collapse stops at two.
  EXPECT_EQ(three.Count(), 2u);
}

TEST(DisplayData, InvertPoly) {
  SArray<MbCartPoint> loop = Loop({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  SArray<MbFloatPoint3D> same = Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  InvertPoly(loop, &same);
  EXPECT_EQ(loop[0].x, 4);
  // With an odd count the middle point keeps its place.
  EXPECT_EQ(loop[2].x, 2);
  EXPECT_EQ(loop[4].x, 0);
  EXPECT_EQ(same[0].x, 4.0f);
  SArray<MbFloatPoint3D> shorter = Points({{0, 0, 0}, {1, 0, 0}});
  InvertPoly(loop, &shorter); // another count: only poly
  EXPECT_EQ(loop[0].x, 0);
  EXPECT_EQ(shorter[0].x, 0.0f);
  InvertPoly(loop, nullptr);
  EXPECT_EQ(loop[0].x, 4);
}

// Grids of display data and the gridiron that holds several.
#include <gtest/gtest.h>

#include "platform/vw2math/base/rect.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"

namespace {

const double kPi = 3.141592653589793;

} // namespace

namespace {
// Eight params and eight points but one normal, so tests can reach both the shared normal and the
// case of too few. Point i is (i, 2i, 1) and param i is (i / 2, -i / 4), values that float holds
// exactly, so most lookups can be compared without a tolerance.
MbGrid SquareGrid() {
  MbGrid g;
  for (int i = 0; i < 8; ++i) {
    g.params.Add(MbFloatPoint(i * 0.5, -i * 0.25));
    g.points.Add(MbFloatPoint3D(i, 2.0 * i, 1.0));
  }
  g.normals.Add(MbFloatPoint3D(0.0, 0.0, 1.0));
  // Index 9 lies beyond the eight entries, so lookups through this triangle must fail until a test
  // replaces it.
  g.triangles.Add(MbTriangle(9, 9, 9, true));
  g.quadrangles.Add(MbQuadrangle(0, 1, 2, 3, true));
  g.quadrangles.Add(MbQuadrangle(4, 5, 6, 7, true));
  return g;
}
} // namespace

TEST(Grid, ArraysGrowByFifty) {
  MbGrid g;
  EXPECT_EQ(g.params.Delta(), 50);
  EXPECT_EQ(g.points.Delta(), 50);
  EXPECT_EQ(g.normals.Delta(), 50);
  EXPECT_EQ(g.triangles.Delta(), 50);
  EXPECT_EQ(g.quadrangles.Delta(), 50);
}

TEST(Grid, QuadranglesBecomeTwoTrianglesEach) {
  MbGrid s = SquareGrid();
  s.ConvertQuadranglesToTriangles();
  EXPECT_EQ(s.quadrangles.Count(), 0u);
  EXPECT_GT(s.quadrangles.Capacity(), 0u); // storage kept
  // One triangle was there before and two quadrangles give two each: 1 + 2 * 2 = 5.
  ASSERT_EQ(s.triangles.Count(), 5u);
  // Each quadrangle is cut along the diagonal from its second to its fourth corner: (0, 1, 2, 3)
  // gives (0, 1, 3) and (3, 1, 2), which keeps the direction of travel.
  const uint32_t want[4][3] = {{0, 1, 3}, {3, 1, 2}, {4, 5, 7}, {7, 5, 6}};
  for (int i = 0; i < 4; ++i) {
    // The offset of one skips the old triangle, as new ones are appended behind it.
    EXPECT_EQ(s.triangles[i + 1].j0, want[i][0]);
    EXPECT_EQ(s.triangles[i + 1].j1, want[i][1]);
    EXPECT_EQ(s.triangles[i + 1].j2, want[i][2]);
  }
}

TEST(Grid, ParamsOfAnElementOnlyForIndicesInRange) {
  MbGrid g = SquareGrid();
  MbCartPoint a(7, 7), b(7, 7), c(7, 7), d(7, 7);
  EXPECT_FALSE(g.GetTriangleParams(0, a, b, c)); // indices beyond the arrays
  EXPECT_FALSE(g.GetTriangleParams(-1, a, b, c));
  EXPECT_FALSE(g.GetTriangleParams(1, a, b, c));
  // Refused calls write nothing, so the marker 7 is still there.
  EXPECT_EQ(a.x, 7);
  // Quadrangle 1 has corners 4 to 7: param 4 gives x = 2.0 and param 7 gives y = -1.75.
  EXPECT_TRUE(g.GetQuadrangleParams(1, a, b, c, d));
  EXPECT_EQ(a.x, 2.0);
  EXPECT_EQ(d.y, -1.75);
  EXPECT_FALSE(g.GetQuadrangleParams(2, a, b, c, d));
  g.triangles[0] = MbTriangle(5, 6, 8, true); // 8 equals the count of params
  EXPECT_FALSE(g.GetTriangleParams(0, a, b, c));
  // Still the value from the successful quadrangle call, although index 5 itself was valid: all
  // indices are checked before any output is written.
  EXPECT_EQ(a.x, 2.0);
}

TEST(Grid, PointsAndNormalsOfAnElement) {
  MbGrid g = SquareGrid();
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
  // Normals are looked up by the same indices as points, and 5, 6 and 7 lie beyond the single
  // entry.
  EXPECT_FALSE(g.GetTriangleNormals(0, fp, fq, fr)); // one normal only
  EXPECT_FALSE(g.GetQuadrangleNormals(0, fp, fq, fr, fs));
}

TEST(Grid, SingleNormalWhenOneServesEveryPoint) {
  MbGrid g = SquareGrid();
  g.triangles[0] = MbTriangle(5, 6, 7, true);
  MbFloatPoint3D fp, fq, fr;
  MbFloatPoint3D n;
  EXPECT_TRUE(g.GetSingleNormal(n)); // 1 normal, 8 points
  EXPECT_EQ(n.z, 1.0f);
  for (int i = 1; i < 8; ++i) g.normals.Add(MbFloatPoint3D(0.0, 0.0, 1.0));
  // All eight normals are equal, yet the answer is now no: the counts decide, not the values.
  EXPECT_FALSE(g.GetSingleNormal(n));
  EXPECT_TRUE(g.GetTriangleNormals(0, fp, fq, fr));
  MbGrid empty;
  EXPECT_FALSE(empty.GetSingleNormal(n));
}

TEST(Grid, EmptyGridWidensABoxByLengthEpsilon) {
  MbGrid empty;
  MbRect r(0, 0, 1, 1);
  // With no params to add, the box still grows by the epsilon on its sides.
  empty.AddRect(r);
  EXPECT_EQ(r.left, -Math3D::lengthEpsilon);
  EXPECT_EQ(r.top, 1 + Math3D::lengthEpsilon);
  MbCube box(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  empty.AddCube(box);
  EXPECT_EQ(box.pmax.z, 1 + Math3D::lengthEpsilon);
}

TEST(Grid, BoxesHoldParamsAndPoints) {
  MbGrid g = SquareGrid();
  MbRect pr;
  g.AddRect(pr);
  EXPECT_NEAR(pr.right, 3.5, 1e-9);
  EXPECT_NEAR(pr.bottom, -1.75, 1e-9);
  MbCube c;
  g.AddCube(c);
  EXPECT_NEAR(c.pmax.y, 14, 1e-9);
}

TEST(Grid, MotionsMovePointsAndTurnNormals) {
  MbGrid g = SquareGrid();
  MbMatrix3D m;
  // The turn comes first, then the shift: point 1 goes from (1, 2, 1) to (-2, 1, 1) and on to (-2,
  // 1, 6).
  m.Rotate(2, kPi / 2);
  m.Move(0, 0, 5);
  g.Transform(m); // points with the offset, normals without
  EXPECT_NEAR(g.points[1].x, -2.0f, 1e-6f);
  EXPECT_NEAR(g.points[1].z, 6.0f, 1e-6f);
  EXPECT_NEAR(g.normals[0].z, 1.0f, 1e-6f);
  EXPECT_EQ(g.params[1].x, 0.5f); // untouched
  g.Move(MbVector3D(1, 0, 0));
  EXPECT_NEAR(g.points[1].x, -1.0f, 1e-6f);
  EXPECT_NEAR(g.normals[0].x, 0.0f, 1e-6f);
  // The half turn about the x axis flips z, so 6 becomes -6 and the normal points down.
  g.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), kPi);
  EXPECT_NEAR(g.normals[0].z, -1.0f, 1e-6f);
  EXPECT_NEAR(g.points[1].z, -6.0f, 1e-5f);
}

TEST(Gridiron, MovesEveryGrid) {
  MbGrid g = SquareGrid();
  MbGrid h = SquareGrid();
  MbGridiron iron;
  iron.Add(&g);
  iron.Add(&h);
  iron.Move(MbVector3D(0, 0, 1));
  // The gridiron works on the grids it was given by pointer, not on copies: h itself goes from z =
  // 1 to 2.
  EXPECT_NEAR(h.points[0].z, 2.0f, 1e-6f);
}

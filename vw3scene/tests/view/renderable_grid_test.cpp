/*
 * Checks which OpenGL calls a grid makes when it renders, using the recording call table in place
 * of a picture. Grid builds points and normals whose y coordinate tells their index, Render runs
 * while a Recording is installed, and the log is then compared by name, order and argument. The
 * number of normals decides the path: one normal makes the grid planar, while several are sent
 * point by point.
 */
#include "vw3scene/view/renderable_grid.h"

#include <gtest/gtest.h>

#include "vw3scene/tests/view/target.h"

namespace {

using viewtest::Log;
using viewtest::Recording;
using Names = std::vector<std::string>;

// Point i has y = 2i and normal i has y = i, so a logged y tells which index was used: a vertex
// with y 2 is point 1.
RenderableGrid Grid(int pointCount, int normalCount) {
  RenderableGrid g;
  for (int i = 0; i < pointCount; ++i) g.points.Add(MbFloatPoint3D(float(i), float(2 * i), 0.0f));
  for (int i = 0; i < normalCount; ++i) g.normals.Add(MbFloatPoint3D(0.0f, float(i), 1.0f));
  return g;
}

TEST(RenderableGrid, PlanarGridSetsItsNormalOnce) {
  RenderableGrid g = Grid(4, 1);
  g.triangles.Add(MbTriangle(0, 1, 2, true));
  g.triangles.Add(MbTriangle(1, 2, 3, true));
  Recording r;
  g.Render();
  EXPECT_EQ(Recording::Names(), (Names{"Normal3f", "Begin", "Vertex3f", "Vertex3f", "Vertex3f", "Vertex3f",
                                       "Vertex3f", "Vertex3f", "End"}));
  EXPECT_EQ(Log()[1].args[0], GL_TRIANGLES);
  EXPECT_EQ(Log()[5].args[1], 2.0) << "second triangle starts at point 1";
  EXPECT_EQ(g.planar, 1);
}

TEST(RenderableGrid, CurvedGridSetsANormalBeforeEachPoint) {
  RenderableGrid g = Grid(4, 4);
  g.quadrangles.Add(MbQuadrangle(0, 1, 2, 3, true));
  Recording r;
  g.Render();
  EXPECT_EQ(Recording::Names(), (Names{"Begin", "Normal3f", "Vertex3f", "Normal3f", "Vertex3f", "Normal3f",
                                       "Vertex3f", "Normal3f", "Vertex3f", "End"}));
  EXPECT_EQ(Log()[0].args[0], GL_QUADS);
  EXPECT_EQ(Log()[7].args[1], 3.0) << "the normal of point 3";
  EXPECT_EQ(g.planar, 0);
}

TEST(RenderableGrid, PrimitivesWithIndicesOutsideAreSkipped) {
  struct Case {
    int points, normals;
    // With one normal, just the points limit the indices. In a curved grid an index must fit both
    // arrays: index 3 is valid among 4 points but not among 3 normals.
    MbTriangle bad;
  } cases[] = {
      {3, 1, MbTriangle(0, 1, 3, true)}, // past the points
      {3, 3, MbTriangle(0, 1, 7, true)}, // past the points of a curved grid
      {4, 3, MbTriangle(0, 1, 3, true)}, // past the normals of a curved grid
      {3, 0, MbTriangle(0, 1, 2, true)}, // a curved grid without normals
  };
  for (const Case& c : cases) {
    RenderableGrid g = Grid(c.points, c.normals);
    g.triangles.Add(c.bad);
    Recording r;
    g.Render();
    // Counts vertices instead of expecting an empty log, so a Begin and End pair around nothing is
    // accepted.
    int vertices = 0;
    for (const auto& call : Log()) vertices += call.name == "Vertex3f" ? 1 : 0;
    EXPECT_EQ(vertices, 0) << c.points << " " << c.normals;
  }
}

TEST(RenderableGrid, NothingWithoutPrimitives) {
  RenderableGrid g = Grid(3, 1);
  Recording r;
  g.Render();
  EXPECT_TRUE(Log().empty());
}

} // namespace

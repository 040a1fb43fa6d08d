// The box grid index: grid sizes by count, queries equal to a brute-force scan on seeded boxes,
// the occupancy rejection, appended results, exclusion flags, flat bounds, growing cell lists and
// empty or far query boxes (no conversion out of range).
#include <gtest/gtest.h>

#include <random>

#include "core/containers/sarray.h"
#include "vw3curve/base/cube.h"
#include "vw3surf/intersect/box_grid.h"

namespace {

MbCube Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return MbCube(MbCartPoint3D(x0, y0, z0), MbCartPoint3D(x1, y1, z1));
}

TEST(BoxGrid, GridSizesByCountAndCellCounts) {
  const int cases[][2] = {{0, 8},    {50, 8},     {51, 16},     {200, 16},     {201, 32},    {500, 32},
                          {501, 64}, {10000, 64}, {10001, 128}, {100000, 128}, {100001, 256}};
  for (const auto& c : cases) EXPECT_EQ(GridSizeByCount(c[0]), c[1]) << c[0];
  for (int n : {16, 32, 64, 128, 256}) {
    GridIndexArray g(n);
    EXPECT_EQ(g.GetCellCount(), n);
    EXPECT_EQ(g.GetWordCount(), n * n * n / 32);
  }
  for (int n : {12, 0, -16, 512}) EXPECT_EQ(GridIndexArray(n).GetCellCount(), 8) << n;
  EXPECT_EQ(GridIndexArray(8).GetWordCount(), 16);
}

TEST(BoxGrid, QueriesEqualABruteForceScan) {
  std::mt19937 rng(115);
  std::uniform_real_distribution<double> pos(-100.0, 100.0), size(0.0, 3.0);
  for (int count : {40, 300, 10000}) {
    SArray<MbCube> boxes;
    MbCube bounds;
    for (int i = 0; i < count; ++i) {
      const double x = pos(rng), y = pos(rng), z = pos(rng);
      boxes.Add(Box(x, y, z, x + size(rng), y + size(rng), z + size(rng)));
      bounds.IncludeCube(boxes[boxes.Count() - 1]);
    }
    MbSortedCubeSet set(boxes, bounds);
    EXPECT_EQ(set.GetCellCount(), GridSizeByCount(count));
    int hits = 0;
    for (int q = 0; q < 300; ++q) {
      const double x = pos(rng), y = pos(rng), z = pos(rng), s = 3.0 * size(rng);
      const MbCube query = Box(x, y, z, x + s, y + s, z + s);
      SArray<int> result;
      const bool any = set.GetIntersected(query, result);
      SArray<int> brute;
      for (unsigned i = 0; i < boxes.Count(); ++i)
        if (boxes[i].Intersect(query)) brute.Add(int(i));
      ASSERT_EQ(result.Count(), brute.Count()) << count << " " << q;
      for (unsigned i = 0; i < brute.Count(); ++i) EXPECT_EQ(result[i], brute[i]);
      EXPECT_EQ(any, brute.Count() != 0);
      hits += int(brute.Count());
    }
    EXPECT_GT(hits, 0) << count;
  }
}

TEST(BoxGrid, RejectionAppendingExclusionAndFlatBounds) {
  SArray<MbCube> boxes;
  boxes.Add(Box(0, 0, 0, 1, 1, 1));
  boxes.Add(Box(7, 7, 7, 8, 8, 8));
  const MbCube bounds = Box(0, 0, 0, 8, 8, 8);
  MbSortedCubeSet set(boxes, bounds);
  // A query in the occupied cell of box 0 that meets no box.
  SArray<int> result;
  EXPECT_FALSE(set.GetIntersected(Box(0.6 + 0.5, 0.1, 0.1, 1.9, 0.2, 0.2), result) && result.Count() == 0);
  EXPECT_EQ(result.Count(), 0u);
  // Results are appended after earlier ones.
  result.Add(42);
  EXPECT_TRUE(set.GetIntersected(Box(7.5, 7.5, 7.5, 9, 9, 9), result));
  ASSERT_EQ(result.Count(), 2u);
  EXPECT_EQ(result[0], 42);
  EXPECT_EQ(result[1], 1);
  // An excluded box marks no cell, but the scan behind an occupied cell still finds it.
  const int excluded[2] = {0, 1};
  MbSortedCubeSet partial(boxes, bounds, excluded);
  SArray<int> r2;
  EXPECT_FALSE(partial.GetIntersected(Box(7.5, 7.5, 7.5, 9, 9, 9), r2));
  SArray<MbCube> three(boxes);
  three.Add(Box(7.2, 7.2, 7.2, 7.4, 7.4, 7.4));
  const int excludedFirst[3] = {0, 1, 0};
  MbSortedCubeSet mixed(three, bounds, excludedFirst);
  EXPECT_TRUE(mixed.GetIntersected(Box(7.0, 7.0, 7.0, 7.5, 7.5, 7.5), r2));
  ASSERT_EQ(r2.Count(), 2u);
  EXPECT_EQ(r2[0], 1);
  EXPECT_EQ(r2[1], 2);
  // Flat bounds: every box lies in cell 0 along z.
  SArray<MbCube> flat;
  for (int i = 0; i < 5; ++i) flat.Add(Box(i, 0, 2, i + 0.5, 1, 2));
  MbSortedCubeSet flatSet(flat, Box(0, 0, 2, 5, 1, 2));
  for (int i = 0; i < 5; ++i) {
    int z0, z1;
    flatSet.CellRange(flat[i], 2, z0, z1);
    EXPECT_EQ(z0, 0);
    EXPECT_EQ(z1, 0);
  }
  SArray<int> r3;
  EXPECT_TRUE(flatSet.GetIntersected(Box(2.1, 0.5, 2, 2.2, 0.6, 2), r3));
  ASSERT_EQ(r3.Count(), 1u);
  EXPECT_EQ(r3[0], 2);
}

TEST(BoxGrid, EmptyAndFarQueriesAndGrowingLists) {
  SArray<MbCube> boxes;
  for (int i = 0; i < 40; ++i) boxes.Add(Box(0, 0, 0, 0.1, 0.1, 0.1)); // 40 boxes in cell 0
  boxes.Add(Box(1e300, -1e300, 0, 1e300, 1e300, 1));                   // clamped into the border cells
  MbSortedCubeSet set(boxes, Box(0, 0, 0, 1, 1, 1));
  const std::vector<int>& list = set.GetGrid().GetList(0, 0);
  EXPECT_EQ(list.size(), 40u); // the far box lands in x cell 7 only
  EXPECT_GE(list.capacity(), 64u);
  SArray<int> result;
  EXPECT_FALSE(set.GetIntersected(MbCube(), result)); // the canonical empty box
  EXPECT_EQ(result.Count(), 0u);
  // A box of NaN corners is not empty, and MbCube::Intersect separates it from nothing: the scan
  // answers every box, as for any other query.
  EXPECT_TRUE(set.GetIntersected(Box(NAN, NAN, NAN, NAN, NAN, NAN), result));
  EXPECT_EQ(result.Count(), 41u);
  result.Flush();
  EXPECT_TRUE(set.GetIntersected(Box(-1e308, -1e308, -1e308, 1e308, 1e308, 1e308), result));
  EXPECT_EQ(result.Count(), 41u);
}

} // namespace

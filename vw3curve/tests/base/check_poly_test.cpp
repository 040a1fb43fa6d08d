// Preparation of the loops of a plane polygon: repeats collapsed, direction reversed.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/check_poly.h"
#include "vw3curve/base/float_point3d.h"

namespace {

// Checks CheckPoly and InvertPoly, which edit a loop of 2D points in place and keep an optional
// array of 3D points in step with it. That array follows only when its count equals the loop's;
// otherwise it stays as it was, and null is accepted. The 3D points are numbered along X, so the
// survivors and their order can be read from x.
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

TEST(CheckPoly, CollapsesRepeats) {
  // The first two points merge and the last one goes because it repeats the first, so the 3D
  // points 1, 2 and 3 remain.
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
  ASSERT_EQ(run.Count(), 3u);
  // The middle point of the run has y = 1e-7, so an exact 0 shows that it is not the one kept.
  EXPECT_EQ(run[1].y, 0);
  EXPECT_EQ(other.Count(), 1u);

  SArray<MbCartPoint> two = Loop({{0, 0}, {0, 0}});
  CheckPoly(two, nullptr, 1e-6);
  EXPECT_EQ(two.Count(), 2u); // never reduced below two
  SArray<MbCartPoint> three = Loop({{0, 0}, {0, 0}, {0, 0}});
  CheckPoly(three, nullptr, 1e-6);
  EXPECT_EQ(three.Count(), 2u);
}

TEST(InvertPoly, ReversesTheLoopAndPointsOfTheSameCount) {
  SArray<MbCartPoint> loop = Loop({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  SArray<MbFloatPoint3D> same = Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  InvertPoly(loop, &same);
  EXPECT_EQ(loop[0].x, 4);
  EXPECT_EQ(loop[2].x, 2);
  EXPECT_EQ(loop[4].x, 0);
  EXPECT_EQ(same[0].x, 4.0f);
  SArray<MbFloatPoint3D> shorter = Points({{0, 0, 0}, {1, 0, 0}});
  // The loop was already reversed once, so this second call restores its first order.
  InvertPoly(loop, &shorter); // another count: only poly
  EXPECT_EQ(loop[0].x, 0);
  EXPECT_EQ(shorter[0].x, 0.0f);
  InvertPoly(loop, nullptr);
  EXPECT_EQ(loop[0].x, 4);
}

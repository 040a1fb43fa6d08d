/*
 * Tests a pair of functions over library objects: IsEqual tells whether two objects have matching
 * structure, not matching values, and SetEqual copies the second object's values into the first.
 * The cases cover plain curves, contours, curves over a basis and objects that hold another
 * object. Where SetEqual refuses, several tests also check that the target kept its old values. A
 * true IsEqual does not promise that SetEqual succeeds, since some kinds match but cannot be
 * copied.
 */
#include "vw3curve/curve2d/curve2d_equality.h"

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "testkit/sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A kind-2 object holding one curve, and a kind-3 object; no class of the 2D library has them.
class Holder : public MatObj, public detail::MatObjHolder {
public:
  explicit Holder(MbCurve2D* c, int tag) : curve(c), mark(tag) {}
  int IsA() const override { return 2; }
  MatObj* GetHeldObject() const override { return curve.get(); }
  // Copies the mark alone; the held curve is reached through GetHeldObject. The cast needs the
  // other object to be a Holder too.
  void CopyOwnData(const MatObjHolder& other) override { mark = static_cast<const Holder&>(other).mark; }
  std::unique_ptr<MbCurve2D> curve;
  int mark;
};

// Has a kind number but no held object, which gives the functions nothing to compare or copy by.
class Opaque : public MatObj {
public:
  int IsA() const override { return 3; }
};

// Builds n unit segments end to end along the height y, from (0, y) to (n, y). The caller owns the
// contour.
MbContour* Segments(int n, double y) {
  auto* c = new MbContour();
  for (int i = 0; i < n; ++i) c->AddSegment(new MbLineSegment(MbCartPoint(i, y), MbCartPoint(i + 1, y)));
  return c;
}

TEST(IsEqualSetEqual, CirclesOfDifferentRadius) {
  MbCircle a(MbCartPoint(0, 0), 1.0), b(MbCartPoint(2, 3), 5.0);
  // Equal here means the same kind: radii 1 and 5 and different centres still match.
  EXPECT_TRUE(IsEqual(&a, &b));
  EXPECT_TRUE(SetEqual(&a, &b));
  EXPECT_EQ(a.GetRadius(), 5.0);
  EXPECT_EQ(a.GetCentre().x, 2.0);
  EXPECT_EQ(a.GetCentre().y, 3.0);
}

TEST(IsEqualSetEqual, Contours) {
  std::unique_ptr<MbContour> three(Segments(3, 0)), four(Segments(4, 1));
  EXPECT_FALSE(IsEqual(three.get(), four.get()));
  EXPECT_FALSE(SetEqual(three.get(), four.get()));
  // The refused copy must not have begun: the first segment would otherwise lie at y = 1.
  EXPECT_EQ(static_cast<MbLineSegment*>(three->GetSegment(0))->GetPoint1().y, 0.0);

  std::unique_ptr<MbContour> a(Segments(2, 0)), b(Segments(2, 7));
  // Remembered to show that SetEqual writes into the existing segments, so pointers to them stay
  // valid.
  MbCurve2D* first = a->GetSegment(0);
  EXPECT_TRUE(IsEqual(a.get(), b.get()));
  EXPECT_TRUE(SetEqual(a.get(), b.get()));
  EXPECT_EQ(a->GetSegment(0), first); // copied in place
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(static_cast<MbLineSegment*>(a->GetSegment(i))->GetPoint1().y, 7.0);
    EXPECT_EQ(static_cast<MbLineSegment*>(a->GetSegment(i))->GetPoint2().x, double(i + 1));
  }
}

TEST(IsEqualSetEqual, BasesMustMatch) {
  // The reparametrised curves hold their new bases by use counts.
  MbReparamCurve overCircle(*new MbCircle(MbCartPoint(0, 0), 1.0), 0.0, 1.0);
  MbReparamCurve overEllipse(*new MbEllipse(2.0, 1.0, MbCartPoint(0, 0), 0.0), 0.0, 1.0);
  // The range end is noted because a refused copy must leave the curve's own data alone as well as
  // its basis.
  double before = overCircle.GetTMax();
  EXPECT_FALSE(IsEqual(&overCircle, &overEllipse));
  EXPECT_FALSE(SetEqual(&overCircle, &overEllipse));
  EXPECT_EQ(overCircle.GetTMax(), before);
  MbReparamCurve overOther(*new MbCircle(MbCartPoint(1, 1), 3.0), 0.0, 2.0);
  // Ranges 0 to 1 and 0 to 2 differ, yet both bases are circles, and that is what has to match.
  EXPECT_TRUE(IsEqual(&overCircle, &overOther));
  EXPECT_TRUE(SetEqual(&overCircle, &overOther));
  // The copy goes down to the basis, whose radius changes from 1 to 3.
  EXPECT_EQ(overCircle.GetBasisCurve().GetRadius(), 3.0);
}

TEST(IsEqualSetEqual, KindsThatCannotCopy) {
  MbCubicSpline s1, s2;
  // Matching kinds that offer no copying: IsEqual accepts the pair and SetEqual reports failure.
  EXPECT_TRUE(IsEqual(&s1, &s2));
  EXPECT_FALSE(SetEqual(&s1, &s2));
  MbPointCurve p1(MbCartPoint(0, 0), 0, 1, false), p2(MbCartPoint(1, 1), 0, 1, false);
  EXPECT_TRUE(IsEqual(&p1, &p2));
  EXPECT_FALSE(SetEqual(&p1, &p2));
  // The failed call left p1 at the origin; a partial copy would have made x equal to 1.
  EXPECT_EQ(p1.GetLimitPoint(1).x, 0.0);
  MbCircle c;
  // Null on either side gives false instead of a crash.
  EXPECT_FALSE(IsEqual(nullptr, &c));
  EXPECT_FALSE(IsEqual(&c, nullptr));
  EXPECT_FALSE(SetEqual(nullptr, &c));
  EXPECT_FALSE(SetEqual(&c, nullptr));
  EXPECT_FALSE(IsEqual(&c, &p1));
}

TEST(IsEqualSetEqual, HoldersAndOpaqueKinds) {
  Holder a(new MbCircle(MbCartPoint(0, 0), 1.0), 1), b(new MbCircle(MbCartPoint(0, 0), 4.0), 2);
  Holder other(new MbEllipse(), 3);
  EXPECT_TRUE(IsEqual(&a, &b));
  EXPECT_FALSE(IsEqual(&a, &other));
  EXPECT_FALSE(SetEqual(&a, &other));
  // The held circle and ellipse differ in kind, so the mark must not have been copied either: the
  // held objects have to be checked before any own data is written.
  EXPECT_EQ(a.mark, 1);
  EXPECT_TRUE(SetEqual(&a, &b));
  // Both parts arrive: the holder's own mark and, through the held circle, the radius 4.
  EXPECT_EQ(a.mark, 2);
  EXPECT_EQ(a.curve->GetRadius(), 4.0);
  Opaque x, y;
  // Sharing kind 3 is not enough, since such objects offer no way to look inside.
  EXPECT_FALSE(IsEqual(&x, &y));
  EXPECT_FALSE(SetEqual(&x, &y));
}

} // namespace

namespace {

TEST(IsEqualSetEqual, CopiesTakeTheShapeOfTheGiver) {
  struct Case {
    std::unique_ptr<MbCurve2D> a, b;
  };
  // Each pair has one kind but different values. The polylines even differ in vertex count and
  // closedness, which is no obstacle for them although a differing segment count is for contours.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<MbLine>(MbCartPoint(0, 0), MbCartPoint(1, 0)),
                   std::make_unique<MbLine>(MbCartPoint(1, 2), MbCartPoint(3, 5))});
  cases.push_back({std::make_unique<MbEllipse>(1.0, 0.5, MbCartPoint(0, 0), 0.0),
                   std::make_unique<MbEllipse>(3.0, 2.0, MbCartPoint(1, 1), 0.7)});
  cases.push_back({std::make_unique<MbPolyline>(testkit::MakePolyline({{0, 0}, {1, 0}}, false)),
                   std::make_unique<MbPolyline>(testkit::MakePolyline({{0, 1}, {2, 3}, {4, 1}}, true))});
  cases.push_back({std::make_unique<MbLineSegment>(MbCartPoint(0, 0), MbCartPoint(1, 0)),
                   std::make_unique<MbLineSegment>(MbCartPoint(-1, 4), MbCartPoint(2, 2))});
  cases.push_back({std::make_unique<MbArc>(MbCartPoint(0, 0), 1.0, 0.0, 1.0, 1),
                   std::make_unique<MbArc>(MbCartPoint(2, 1), 3.0, 0.5, 2.5, -1)});
  for (Case& c : cases) {
    // Names the kind in a failure message, as all pairs run through the same checks.
    SCOPED_TRACE(c.a->IsA());
    ASSERT_TRUE(IsEqual(c.a.get(), c.b.get()));
    ASSERT_TRUE(SetEqual(c.a.get(), c.b.get()));
    // Compared exactly, because the ends of the range should be copied values and not recomputed
    // ones.
    EXPECT_EQ(c.a->GetTMin(), c.b->GetTMin());
    EXPECT_EQ(c.a->GetTMax(), c.b->GetTMax());
    // The cap at 10 keeps the samples within a modest stretch when the range is very long, as for
    // a line.
    EXPECT_LT(testkit::MaxDistance(*c.a, *c.b, c.b->GetTMin(), std::min(c.b->GetTMax(), 10.0)),
              Math::LengthEps);
  }
}

} // namespace

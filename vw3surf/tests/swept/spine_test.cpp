// The spine: its default direction, its frame and matrices against finite differences and the
// rigid-motion identities, the cache, the changes of its curves, Scale and the comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "testkit/expect3d.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/plane_curves.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/contour_on_plane.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/swept/spine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A spine held by one count for the test's scope.
struct HeldSpine {
  // Dereferences at once, so it must be given a spine, not null. A new spine starts with a count
  // of 0, so this makes it 1, and the Release in the destructor brings it back to 0 and deletes
  // the spine.
  explicit HeldSpine(MbSpine* s) : obj(s) { ++obj->useCount; }
  ~HeldSpine() { obj->Release(); }
  MbSpine* operator->() const { return obj; }
  MbSpine& operator*() const { return *obj; }
  MbSpine* obj;
};

// A curve or surface held by one count for the test's scope.
template <class C>
struct HeldCurve {
  // Works for a curve or surface fresh from new, whose count is still 0. While this holder lives,
  // a spine that takes and later releases the object cannot bring its count to 0, so the test may
  // go on reading it.
  explicit HeldCurve(C* c) : obj(c) { ++obj->useCount; }
  ~HeldCurve() { obj->Release(); }
  C* operator->() const { return obj; }
  C& operator*() const { return *obj; }
  C* obj;
};

// Uses the extending form of the point evaluation and takes t by value. A parameter past the end,
// such as 12 on the helix over [0, 10], is therefore evaluated as it stands and the caller's t
// does not change.
MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// Transform changes its object in place, so the work is done on a copy and the expression can be
// nested: Apply(Apply(x, a), b) takes x through a first and b second.
MbCartPoint3D Apply(const MbCartPoint3D& p, const MbMatrix3D& m) {
  MbCartPoint3D q = p;
  q.Transform(m);
  return q;
}

// A vector is turned but not shifted. RigidChangesCommuteWithTheMotion relies on it: with its pure
// shift matrix the tangent and normal have to come out unchanged.
MbVector3D Apply(const MbVector3D& v, const MbMatrix3D& m) {
  MbVector3D w = v;
  w.Transform(m);
  return w;
}

// The plane NURBS: a cubic through seven poles in z = 0, over [0, 1].
MbNurbs3D* PlaneNurbs() {
  SArray<MbCartPoint3D> pts;
  const double xy[7][2] = {{0, 0}, {1, 2}, {3, 3}, {4, 1}, {6, 0}, {7, 2}, {9, 3}};
  for (const auto& p : xy) pts.Add(MbCartPoint3D(p[0], p[1], 0.0));
  MbNurbs3D* n = new MbNurbs3D(4, pts, false);
  n->SetLimitParam(0.0, 1.0);
  return n;
}

// A contour of a segment, a quarter arc and a segment, tangent at the joints, in z = 0.
MbContour3D* SegmentArcContour() {
  PArray<MbCurve3D> list(3, 1, false); // the contour holds them
  list.Add(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0)));
  // The placement takes origin, Z axis and X axis. With X = (0, -1, 0) the arc of radius 1 about
  // (2, 1, 0) starts at (2, 0, 0) heading along +x. Y is Z x X = (1, 0, 0), so a quarter turn ends
  // at (3, 1, 0) heading along +y. These are the ends and directions of the two segments; moving
  // one piece means moving the others.
  MbPlacement3D pl(MbCartPoint3D(2, 1, 0), MbVector3D(0, 0, 1), MbVector3D(0, -1, 0), false);
  list.Add(new MbArc3D(pl, 1.0, kPi / 2));
  list.Add(new MbLineSegment3D(MbCartPoint3D(3, 1, 0), MbCartPoint3D(3, 4, 0)));
  return new MbContour3D(list, true);
}

// ---- the default direction --------------------------------------------------------------------

TEST(SpineDirection, CirclesAndPlaneCurvesTakeTheirPlacementAxis) {
  const MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(1, 1, 1), MbVector3D(1, -1, 0), false);
  std::vector<MbCurve3D*> curves = {new MbCircle3D(pl, 2.0), new MbArc3D(pl, 2.0, 1.0),
                                    testkit::PlaneCircle(pl, 1.5), testkit::PlaneNurbsArc(pl, 1.0)};
  curves.push_back(new MbTrimmedCurve3D(*curves[0], 0.5, 2.0, 1, false));
  HeldCurve<MbPlane> plane(new MbPlane(pl));
  curves.push_back(new MbContourOnPlane(*plane, 1));
  const MbVector3D z = MbVector3D(1, 1, 1) / std::sqrt(3.0);
  for (MbCurve3D* c : curves) {
    SCOPED_TRACE(c->IsA());
    // The last flag makes the spine hold the given curve itself, so releasing the spine also frees
    // the curve made with new above. With false the spine works on a copy, which is why other
    // tests can pass temporaries and locals.
    HeldSpine s(new MbSpine(*c, false, true));
    testkit::ExpectVector(s->GetDirection(), z, 1e-14);
    EXPECT_NEAR(s->GetDirection().Length(), 1.0, 1e-15);
  }
}

// The grid's first candidate is at latitude -pi/2: perpendicular to an x segment, and no later
// candidate is strictly better; for a z segment the first candidate of latitude 0 wins; a curve
// without a tangent sample takes the first candidate.
TEST(SpineDirection, GridCandidatesOfStraightAndDegenerateCurves) {
  struct Case {
    MbCartPoint3D a, b;
    MbVector3D expected;
  };
  // For the z segment (0, 0, -1) lies along the tangent, the worst choice, so the search goes on
  // to (-1, 0, 0), whose product with the tangent is 0. The third case has equal end points, hence
  // no tangent to compare with, and keeps the first candidate.
  const Case cases[] = {
      {MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 0, 0), MbVector3D(0, 0, -1)},
      {MbCartPoint3D(1, 1, 0), MbCartPoint3D(1, 1, 4), MbVector3D(-1, 0, 0)},
      {MbCartPoint3D(2, 2, 2), MbCartPoint3D(2, 2, 2), MbVector3D(0, 0, -1)},
  };
  for (const Case& c : cases) {
    HeldSpine s(new MbSpine(MbLineSegment3D(c.a, c.b), false, false));
    testkit::ExpectVector(s->GetDirection(), c.expected, 1e-15);
  }
}

// A step that is zero, negative or no number ends the samples' walk (it used to run forever).
TEST(SpineDirection, AStepThatDoesNotMoveEndsTheSamples) {
  // NaN has its own case because ordered comparisons with it are false, so a test for step <= 0
  // alone would let it through. HUGE_VAL does move, but past the end of the range in one step.
  for (double step : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(step);
    HeldSpine s(new MbSpine(BadStepStraight3D(step), false, false));
    testkit::ExpectVector(s->GetDirection(), 0, 0, -1, 1e-15);
  }
}

// The direction of a contour is perpendicular to every segment of a plane contour.
TEST(SpineDirection, APlaneContourGetsItsNormal) {
  HeldSpine s(new MbSpine(*SegmentArcContour(), false, true));
  // Both (0, 0, 1) and (0, 0, -1) are perpendicular to a contour in z = 0, so the sign is left
  // open.
  EXPECT_NEAR(std::fabs(s->GetDirection().z), 1.0, 1e-12);
  EXPECT_EQ(s->GetSegmentsCount(), 3);
}

// ---- the frame against finite differences -------------------------------------------------------

struct FrameCase {
  const char* name;
  // Gives a fresh curve with a count of 0 at each call, so a test can hand it to a spine that
  // holds it. The lambdas in FrameCases cast their result because a lambda converts to this
  // pointer type when its return type is exactly MbCurve3D*.
  MbCurve3D* (*make)();
  // Parameters inside the curve's range, further than the difference step from its ends. For the
  // contour they must also stay off the joints: the curvature jumps there between 0 on a segment
  // and 1 on the arc, and a difference taken across the jump would not match M''.
  std::vector<double> ts;
};

std::vector<FrameCase> FrameCases() {
  return {
      {"test helix",
       [] { return static_cast<MbCurve3D*>(new TestHelix3D(2.0, 0.5, 0.0, 10.0)); },
       {0.3, 2.0, 5.5, 9.1}},
      {"helix nurbs", [] { return static_cast<MbCurve3D*>(HelixNurbs3D(false)); }, {0.013, 0.21, 0.5, 0.87}},
      {"plane nurbs", [] { return static_cast<MbCurve3D*>(PlaneNurbs()); }, {0.1, 0.37, 0.62, 0.9}},
      {"contour", [] { return static_cast<MbCurve3D*>(SegmentArcContour()); }, {0.4, 1.3, 2.5, 3.4}},
  };
}

// M' and M'' against central differences of M, with V fixed; the block of M orthonormal and
// right-handed; the rest of the matrices as stated.
TEST(SpineFrame, MatrixDerivativesMatchFiniteDifferences) {
  for (const FrameCase& fc : FrameCases()) {
    SCOPED_TRACE(fc.name);
    HeldSpine s(new MbSpine(*fc.make(), false, true));
    // A compromise for the second difference: its truncation error goes with h * h = 1e-8, while
    // rounding of about 1e-16 is divided by h * h and also gives about 1e-8. A much smaller step
    // would let the rounding take over.
    const double h = 1e-4;
    for (double t : fc.ts) {
      SCOPED_TRACE(t);
      // The spine keeps the matrices of its last parameter, so the two outer ones are copied
      // before the next calculation replaces them. The middle parameter comes last, and m, d1, d2
      // and the frame read further down all belong to t.
      s->_CalculateMatrix(t + h);
      const MbMatrix3D mp = s->GetMatrix();
      s->_CalculateMatrix(t - h);
      const MbMatrix3D mm = s->GetMatrix();
      s->_CalculateMatrix(t);
      const MbMatrix3D& m = s->GetMatrix();
      const MbMatrix3D& d1 = s->GetMatrixDer();
      const MbMatrix3D& d2 = s->GetMatrixDer2();
      double scale1 = 1.0, scale2 = 1.0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          scale1 = std::max(scale1, std::fabs(d1.El(i, j)));
          scale2 = std::max(scale2, std::fabs(d2.El(i, j)));
        }
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          // The tolerance is absolute while the entries of M'' stay below 1 and grows with the
          // largest of them beyond that, since a strongly curved spine makes the differences less
          // exact.
          EXPECT_NEAR(d1.El(i, j), (mp.El(i, j) - mm.El(i, j)) / (2 * h), 1e-6 * scale2) << i << j;
          EXPECT_NEAR(d2.El(i, j), (mp.El(i, j) - 2 * m.El(i, j) + mm.El(i, j)) / (h * h), 1e-4 * scale2)
              << i << j;
          // The product of rows i and j: 1 for a row with itself and 0 for two different rows,
          // which makes the 3x3 block orthonormal.
          double dot = 0.0;
          for (int k = 0; k < 3; ++k) dot += m.El(i, k) * m.El(j, k);
          EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12);
        }
      const MbVector3D r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
      // The triple product of the rows is +1 for a rotation and would be -1 for a mirrored frame,
      // which the row products above cannot tell apart.
      EXPECT_NEAR((r0 | r1) * r2, 1.0, 1e-12);
      // The fourth row of M is (0, 0, 0, 1), so M turns without shifting; the shift comes in with
      // TransformMatrix. M' and M'' carry a 1 in the corner too, unlike those of a
      // translation-only spine, which are zero throughout.
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.El(i, 3), i == 3 ? 1.0 : 0.0);
        EXPECT_EQ(m.El(3, i), i == 3 ? 1.0 : 0.0);
        EXPECT_EQ(d1.El(i, 3), i == 3 ? 1.0 : 0.0);
        EXPECT_EQ(d2.El(3, i), i == 3 ? 1.0 : 0.0);
      }
      // The frame itself is orthonormal, T along the curve.
      EXPECT_NEAR(s->GetTangent().Length(), 1.0, 1e-12);
      EXPECT_NEAR(s->GetNormal() * s->GetTangent(), 0.0, 1e-12);
      EXPECT_NEAR(s->GetBinormal() * s->GetNormal(), 0.0, 1e-12);
      MbVector3D d;
      s->GetCurve()._FirstDer(t, d);
      testkit::ExpectVector(s->GetTangent(), d / d.Length(), 1e-12);
    }
  }
}

TEST(SpineFrame, TangentDerivetiveIsTheDerivativeOfTheUnitVector) {
  // The spine is here just to call the method on. TangentDerivetive gets its result from the three
  // vectors passed in and overwrites them with the unit vector and its first and second
  // derivatives.
  HeldSpine s(new MbSpine(MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), false, false));
  // w(t) = (1 + t^2, sin 3t, t^3 - 2), and its derivatives.
  auto w = [](double t) { return MbVector3D(1 + t * t, std::sin(3 * t), t * t * t - 2); };
  auto w1 = [](double t) { return MbVector3D(2 * t, 3 * std::cos(3 * t), 3 * t * t); };
  auto w2 = [](double t) { return MbVector3D(2, -9 * std::sin(3 * t), 6 * t); };
  // The first component of w is 1 + t * t, at least 1, so the length divided by here cannot be
  // zero.
  auto unit = [&](double t) { return w(t) / w(t).Length(); };
  const double h = 1e-4;
  for (double t : {-1.3, -0.2, 0.0, 0.7, 1.9}) {
    MbVector3D u = w(t), u1 = w1(t), u2 = w2(t);
    s->TangentDerivetive(u, u1, u2);
    testkit::ExpectVector(u, unit(t), 1e-15);
    testkit::ExpectVector(u1, (unit(t + h) - unit(t - h)) / (2 * h), 1e-7);
    // Looser than the first derivative's tolerance because rounding is divided here by h * h =
    // 1e-8 instead of 2 * h.
    testkit::ExpectVector(u2, (unit(t + h) - unit(t) * 2.0 + unit(t - h)) / (h * h), 1e-5);
  }
  // A length of exactly lengthEpsilon still counts as zero. The derivatives start nonzero to show
  // that all three vectors are cleared, not just the first one.
  MbVector3D z(Math3D::lengthEpsilon, 0, 0), z1(1, 2, 3), z2(4, 5, 6);
  s->TangentDerivetive(z, z1, z2);
  testkit::ExpectVector(z, 0, 0, 0, 0.0);
  testkit::ExpectVector(z1, 0, 0, 0, 0.0);
  testkit::ExpectVector(z2, 0, 0, 0, 0.0);
}

// ---- the motion ------------------------------------------------------------------------------

TEST(SpineMotion, TransformMatrixIsTheRigidMotionFromTheStart) {
  for (const FrameCase& fc : FrameCases()) {
    SCOPED_TRACE(fc.name);
    HeldSpine s(new MbSpine(*fc.make(), false, true));
    const double t0 = s->GetCurve().GetTMin();
    MbMatrix3D m;
    // At the start parameter the motion has to be the identity, which fixes the reference
    // position: TransformMatrix(t) carries things from the start of the spine to t.
    s->TransformMatrix(t0, m);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.El(i, j), i == j ? 1.0 : 0.0, 1e-12) << i << j;
    for (double t : fc.ts) {
      // This call also brings the spine's frame to t; GetTangent, GetNormal and GetBinormal below
      // read that frame without another calculation. The GetStart values stay those of the start.
      s->TransformMatrix(t, m);
      testkit::ExpectPoint(Apply(At(s->GetCurve(), t0), m), At(s->GetCurve(), t), 1e-12);
      // The start frame goes onto the frame at t.
      testkit::ExpectVector(Apply(s->GetStartTangent(), m), s->GetTangent(), 1e-12);
      testkit::ExpectVector(Apply(s->GetStartNormal(), m), s->GetNormal(), 1e-12);
      testkit::ExpectVector(Apply(s->GetStartBinormal(), m), s->GetBinormal(), 1e-12);
      MbVector3D v;
      double tt = t;
      s->MoveVector(tt, v);
      testkit::ExpectVector(v, MbVector3D(At(s->GetCurve(), t0), At(s->GetCurve(), t)), 1e-12);
    }
  }
}

TEST(SpineMotion, ATranslationOnlySpineOnlyTranslates) {
  HeldSpine s(new MbSpine(TestHelix3D(2.0, 0.5, 0.0, 10.0), true, false));
  EXPECT_TRUE(s->IsFixedFrame());
  for (double t : {0.0, 1.0, 4.5, 10.0, 12.0}) {
    // CalculateMatrix writes the corrected parameter back, so it gets a copy. For t = 12 on the
    // range [0, 10] the copy becomes 10, while TransformMatrix below still gets 12 and has to give
    // the shift to the extended point at 12.
    double tt = t;
    s->CalculateMatrix(tt);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(s->GetMatrix().El(i, j), i == j ? 1.0 : 0.0);
        EXPECT_EQ(s->GetMatrixDer().El(i, j), 0.0);
        EXPECT_EQ(s->GetMatrixDer2().El(i, j), 0.0);
      }
    MbMatrix3D m;
    s->TransformMatrix(t, m);
    const MbVector3D shift(At(s->GetCurve(), 0.0), At(s->GetCurve(), t));
    const MbCartPoint3D x(3, -1, 7);
    testkit::ExpectPoint(Apply(x, m), x + shift, 1e-12);
  }
}

// Transforming the spine rigidly and then evaluating equals evaluating and then transforming.
TEST(SpineMotion, RigidChangesCommuteWithTheMotion) {
  MbMatrix3D rigid;
  rigid.Transform(MbVector3D(1, -2, 0.5), MbAxis3D(MbCartPoint3D(1, 0, 2), MbVector3D(1, 2, 2)), 0.7);
  const MbAxis3D axis(MbCartPoint3D(0, 1, 0), MbVector3D(0.3, 0.1, 1));
  MbMatrix3D rotation; // about the axis's own line
  // The steps act in the order written. The axis point (0, 1, 0) goes to the origin, stays there
  // under the rotation and returns to (0, 1, 0), as a point on the axis must. Without the two
  // moves the matrix would turn about a parallel line through the origin and not match the spine's
  // own Rotate.
  rotation.Move(MbVector3D(0, -1, 0));
  rotation.Rotate(axis, 1.1);
  rotation.Move(MbVector3D(0, 1, 0));
  for (const FrameCase& fc : FrameCases()) {
    SCOPED_TRACE(fc.name);
    HeldSpine a(new MbSpine(*fc.make(), false, true));
    // Duplicates have curves of their own, so each change reaches one spine and a stays as the
    // unchanged reference.
    HeldSpine b(a->Duplicate());
    HeldSpine c(a->Duplicate());
    HeldSpine d(a->Duplicate());
    b->Transform(rigid);
    c->Rotate(axis, 1.1);
    d->Move(MbVector3D(1, 2, 3));
    MbMatrix3D shift;
    shift.Move(MbVector3D(1, 2, 3));
    const MbCartPoint3D x(0.5, -2, 1.5);
    for (double t : fc.ts) {
      MbMatrix3D ma, mb;
      a->TransformMatrix(t, ma);
      const MbVector3D ta = a->GetTangent(), na = a->GetNormal();
      const MbMatrix3D d1 = a->GetMatrixDer();
      struct Changed {
        MbSpine* s;
        const MbMatrix3D* by;
      } changed[] = {{b.obj, &rigid}, {c.obj, &rotation}, {d.obj, &shift}};
      for (const Changed& ch : changed) {
        ch.s->TransformMatrix(t, mb);
        // Points are rows multiplied from the left, so with Q the change and M the old motion this
        // is x Q M_new = x M Q, or M_new = Q^-1 M Q. Swapping the two inner matrices on either
        // side would compare different motions.
        testkit::ExpectPoint(Apply(Apply(x, *ch.by), mb), Apply(Apply(x, ma), *ch.by), 1e-10);
        testkit::ExpectVector(ch.s->GetTangent(), Apply(ta, *ch.by), 1e-12);
        testkit::ExpectVector(ch.s->GetNormal(), Apply(na, *ch.by), 1e-12);
        // Directions turn the same way through M': (v Q) M'_new = (v M') Q.
        const MbVector3D v(0.2, 0.9, -0.4);
        MbMatrix3D d1new = ch.s->GetMatrixDer();
        testkit::ExpectVector(Apply(Apply(v, *ch.by), d1new), Apply(Apply(v, d1), *ch.by), 1e-10);
      }
    }
  }
}

// No tangent: T and B (S' x V) are zero and N is V itself, so M is N0 (x) N alone; nothing hangs.
TEST(SpineMotion, AZeroLengthSpineGivesAZeroFrame) {
  HeldSpine s(new MbSpine(MbLineSegment3D(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 1)), false, false));
  testkit::ExpectVector(s->GetStartTangent(), 0, 0, 0, 0.0);
  testkit::ExpectVector(s->GetStartBinormal(), 0, 0, 0, 0.0);
  testkit::ExpectVector(s->GetStartNormal(), s->GetDirection(), 0.0);
  double t = 0.5;
  s->CalculateMatrix(t);
  testkit::ExpectVector(s->GetTangent(), 0, 0, 0, 0.0);
  testkit::ExpectVector(s->GetBinormal(), 0, 0, 0, 0.0);
  testkit::ExpectVector(s->GetNormal(), s->GetDirection(), 0.0);
  const MbVector3D& v = s->GetDirection();
  // N0 and N are both V here, so entry (i, j) is V[i] * V[j]. For a V of (0, 0, -1) that leaves a
  // single 1 at (2, 2): the block is a projection onto V, not a rotation, and cannot be inverted.
  const double a[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(s->GetMatrix().El(i, j), a[i] * a[j]);
      EXPECT_EQ(s->GetMatrixDer().El(i, j), 0.0);
      EXPECT_EQ(s->GetMatrixDer2().El(i, j), 0.0);
    }
  EXPECT_EQ(s->GetMatrix().El(3, 3), 1.0);
}

// A direction along the tangent leaves N and B zero; nothing is put in their place.
TEST(SpineMotion, ADirectionAlongTheTangentGivesZeroNormals) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 3));
  // The guide runs along the same line as the spine: at the start the difference is (0, 0, 5), at
  // 0.5 it is (0, 0, 7) - (0, 0, 1.5) = (0, 0, 5.5). V is (0, 0, 1) in both places, equal to T, so
  // the product S' x V vanishes.
  MbLineSegment3D along(MbCartPoint3D(0, 0, 5), MbCartPoint3D(0, 0, 9));
  HeldSpine s(new MbSpine(seg, false, along, false, false));
  testkit::ExpectVector(s->GetDirection(), 0, 0, 1, 1e-15);
  s->_CalculateMatrix(0.5);
  testkit::ExpectVector(s->GetTangent(), 0, 0, 1, 1e-15);
  testkit::ExpectVector(s->GetNormal(), 0, 0, 0, 0.0);
  testkit::ExpectVector(s->GetBinormal(), 0, 0, 0, 0.0);
}

TEST(SpineMotion, GetPlacementLeavesTheCache) {
  HeldSpine s(new MbSpine(TestHelix3D(2.0, 0.5, 0.0, 10.0), false, false));
  double t = 3.0;
  s->CalculateMatrix(t);
  const uint64_t frames = s->GetFrameCount();
  // Builds the frame at 5 for the placement alone. The cached parameter must still be 3 afterwards
  // and the frame counter unchanged, so a caller between two uses of the matrices is not
  // disturbed.
  const MbPlacement3D pl = s->GetPlacement(5.0);
  EXPECT_EQ(s->GetCachedParam(), 3.0);
  EXPECT_EQ(s->GetFrameCount(), frames);
  testkit::ExpectPoint(pl.GetOrigin(), At(s->GetCurve(), 5.0), 1e-14);
  MbVector3D d;
  s->GetCurve()._FirstDer(5.0, d);
  testkit::ExpectVector(pl.GetAxisZ(), d / d.Length(), 1e-14);
  EXPECT_NEAR(pl.GetAxisX() * pl.GetAxisZ(), 0.0, 1e-14);
  // X is perpendicular to the tangent and points to the side of V; a placement with X reversed
  // would pass the checks above but fail here.
  EXPECT_GT(pl.GetAxisX() * s->GetDirection(), 0.0);
}

// ---- the cache -------------------------------------------------------------------------------

TEST(SpineCache, OneFrameForOneParameterAndANewOneAfterEveryChange) {
  MbLineSegment3D other(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 1, 0));
  HeldSpine s(new MbSpine(TestHelix3D(2.0, 0.5, 0.0, 10.0), false, false));
  double t = 2.5;
  s->CalculateMatrix(t);
  // The counter goes up when a frame is really calculated. The next two calls ask for the same
  // parameter, one through each form, and must both be served from the cache.
  const uint64_t once = s->GetFrameCount();
  s->CalculateMatrix(t);
  s->_CalculateMatrix(t);
  EXPECT_EQ(s->GetFrameCount(), once);
  // Taken before the changes, so that SetEqual later finds a spine with the same kind of curve.
  HeldSpine copy(s->Duplicate());
  MbMatrix3D m;
  m.Move(1, 0, 0);
  double k = 1.0;
  // Held by the test as well, because the spine takes these two objects by pointer or reference
  // and releases them when it goes.
  HeldCurve<MbCurve3D> newCurve(new TestHelix3D(1.0, 0.2, 0.0, 6.0));
  HeldCurve<MbCurve3D> dc(new MbLineSegment3D(MbCartPoint3D(5, 0, 0), MbCartPoint3D(5, 0, 10)));
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"Move", [&] { s->Move(MbVector3D(1, 2, 3)); }},
      {"Transform", [&] { s->Transform(m); }},
      {"Rotate", [&] { s->Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), 0.3); }},
      {"Scale", [&] { s->Scale(2, 2, 2, k); }},
      {"Inverse", [&] { s->Inverse(); }},
      {"SetEqual", [&] { EXPECT_TRUE(s->SetEqual(*copy)); }},
      {"ChangeDirectionCurve", [&] { s->ChangeDirectionCurve(dc.obj); }},
      {"ChangeCurve", [&] { s->ChangeCurve(*newCurve); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.first);
    // Set again before each calculation, since CalculateMatrix may have written a corrected value
    // into it.
    t = 2.5;
    s->CalculateMatrix(t);
    const uint64_t before = s->GetFrameCount();
    change.second();
    // The mark of an empty cache, a value far outside the parameters used. A change that left the
    // old parameter here would let the next call return matrices of the old curve.
    EXPECT_EQ(s->GetCachedParam(), -1e300);
    t = 2.5;
    s->CalculateMatrix(t);
    // Exactly one more: the change itself adds nothing to the counter, and the calculation after
    // it cannot reuse the old frame.
    EXPECT_EQ(s->GetFrameCount(), before + 1);
  }
}

TEST(SpineCache, TheCorrectedParameterIsGivenBack) {
  HeldSpine s(new MbSpine(TestHelix3D(2.0, 0.5, 0.0, 10.0), false, false));
  double t = 12.0;
  // The helix ends at 10, so the closed form brings 12 back to 10 and stores the frame under 10.
  // The extending form below must then make a new frame for 12 instead of finding the first one.
  s->CalculateMatrix(t);
  EXPECT_EQ(t, 10.0);
  EXPECT_EQ(s->GetCachedParam(), 10.0);
  s->_CalculateMatrix(12.0);
  EXPECT_EQ(s->GetCachedParam(), 12.0);
}

// ---- the direction curve -----------------------------------------------------------------------

TEST(SpineDirectionCurve, ResetTakesTheDirectionFromTheCurves) {
  MbLineSegment3D spine(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
  MbLineSegment3D guide(MbCartPoint3D(0, 3, 4), MbCartPoint3D(10, 0, 5));
  HeldSpine s(new MbSpine(spine, false, guide, false, false));
  // V is the unit vector from the spine to the guide at the same parameter. At the start that is
  // (0, 3, 4) / 5; at 1 it is (10, 0, 5) - (10, 0, 0) = (0, 0, 5). Calculating a frame replaces V,
  // and Reset takes it back to the start value.
  testkit::ExpectVector(s->GetDirection(), 0, 0.6, 0.8, 1e-15);
  s->_CalculateMatrix(1.0);
  testkit::ExpectVector(s->GetDirection(), MbVector3D(0, 0, 5) / 5.0, 1e-15);
  s->Reset();
  testkit::ExpectVector(s->GetDirection(), 0, 0.6, 0.8, 1e-15);
  // The frame's normal follows the guide where V is not constant; T stays along the spine.
  s->_CalculateMatrix(0.5);
  // Halfway the guide is at (5, 1.5, 4.5) and the spine at (5, 0, 0). The difference is already
  // perpendicular to the spine, so N is simply its unit vector.
  testkit::ExpectVector(s->GetNormal(), MbVector3D(0, 1.5, 4.5) / MbVector3D(0, 1.5, 4.5).Length(), 1e-14);
  // Without it, the last direction stays.
  const MbVector3D last = s->GetDirection();
  s->ChangeDirectionCurve(nullptr);
  EXPECT_EQ(s->GetDirectionCurve(), nullptr);
  testkit::ExpectVector(s->GetDirection(), last, 1e-15);
  s->_CalculateMatrix(0.9);
  testkit::ExpectVector(s->GetDirection(), last, 1e-15);
}

// The direction is taken where the frame is: at the parameter the spine curve corrected, not
// on the extensions of the two curves beyond it.
TEST(SpineDirectionCurve, TheDirectionFollowsTheCorrectedParameter) {
  MbLineSegment3D spine(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
  MbLineSegment3D guide(MbCartPoint3D(0, 1, 0), MbCartPoint3D(10, 0, 1));
  HeldSpine s(new MbSpine(spine, false, guide, false, false));
  double t = 2.0;
  s->CalculateMatrix(t);
  EXPECT_EQ(t, 1.0);
  // At the corrected parameter 1 the difference is (10, 0, 1) - (10, 0, 0) = (0, 0, 1). Taken at 2
  // it would be (20, -1, 2) - (20, 0, 0) = (0, -1, 2), the value the extending form gives below.
  testkit::ExpectVector(s->GetDirection(), 0, 0, 1, 1e-15);
  testkit::ExpectVector(s->GetNormal(), 0, 0, 1, 1e-15);
  s->_CalculateMatrix(2.0); // the extending form keeps its parameter
  testkit::ExpectVector(s->GetDirection(), MbVector3D(0, -1, 2) / std::sqrt(5.0), 1e-15);
}

TEST(SpineDirectionCurve, HeldCurvesAreCountedAndReleased) {
  HeldCurve<MbCurve3D> spine(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0)));
  HeldCurve<MbCurve3D> guide(new MbLineSegment3D(MbCartPoint3D(0, 3, 4), MbCartPoint3D(10, 0, 5)));
  {
    // With a direction curve the flags stand in another order: the one after each curve says
    // whether that curve is held itself. In the form without a guide, the first flag is the fixed
    // frame and the second the holding. Each curve now has two counts, the test's and the spine's.
    HeldSpine s(new MbSpine(*spine, true, *guide, true, false));
    EXPECT_EQ(spine->GetUseCount(), 2);
    EXPECT_EQ(guide->GetUseCount(), 2);
    HeldSpine copy(s->Duplicate());
    EXPECT_NE(&copy->GetCurve(), spine.obj);
    EXPECT_NE(copy->GetDirectionCurve(), guide.obj);
    EXPECT_EQ(spine->GetUseCount(), 2);
    // Passing the curve already held must neither add a count nor drop one.
    s->ChangeCurve(*spine); // the held one: only Reset
    EXPECT_EQ(spine->GetUseCount(), 2);
  }
  EXPECT_EQ(spine->GetUseCount(), 1);
  EXPECT_EQ(guide->GetUseCount(), 1);
}

TEST(SpineUseCount, ReleaseDeletesBelowOne) {
  MbSpine* s = new MbSpine(MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), false, false);
  EXPECT_EQ(s->useCount, 0);
  s->useCount += 2;
  // Release returns the count that is left. After the second call returns 0 the spine is gone and
  // s must not be used.
  EXPECT_EQ(s->Release(), 1);
  EXPECT_EQ(s->Release(), 0); // deleted: the address checker sees a leak otherwise
}

// ---- Scale -------------------------------------------------------------------------------------

// A NURBS whose own Scale reports a rescaled parameter with the factor 3.
class RescalingNurbs : public MbNurbs3D {
public:
  using MbNurbs3D::MbNurbs3D;
  // Scales the poles as usual, then overwrites the factor with 3 and returns true, so the spine
  // has to combine a factor reported by its curve with the one from its own rule.
  bool Scale(double sx, double sy, double sz, double& factor) override {
    MbNurbs3D::Scale(sx, sy, sz, factor);
    factor = 3.0;
    return true;
  }
};

TEST(SpineScale, TheParameterLengthFollowsTheRule) {
  struct Case {
    const char* name;
    double tmin, tmax;
    bool rescaled;
    double factor; // 0.5 stands for untouched
    double range;
  };
  // A range shorter than 1 is stretched to 1 and the factor is 1 / range: 1 / 0.5 = 2 and 1 / 0.25
  // = 4. A range of zero or below paramRegion is left alone, which avoids dividing by it; Scale
  // then returns false and does not write the factor.
  const Case cases[] = {
      {"unit range", 0.0, 1.0, false, 0.5, 1.0},
      {"half range", 0.0, 0.5, true, 2.0, 1.0},
      {"shifted short range", 1.0, 1.25, true, 4.0, 1.0},
      {"no range", 2.0, 2.0, false, 0.5, 0.0},
      {"a range below the region", 2.0, 2.0 + Math3D::paramRegion / 2, false, 0.5, Math3D::paramRegion / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldSpine s(new MbSpine(TestStraight3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 2, 0), c.tmin, c.tmax),
                            false, false));
    double k = 0.5;
    EXPECT_EQ(s->Scale(2, 2, 2, k), c.rescaled);
    EXPECT_EQ(k, c.factor);
    EXPECT_NEAR(s->GetCurve().GetTMax() - s->GetCurve().GetTMin(), c.range, 1e-15);
    // Scale renews the start frame as well; a division by an empty range would show up here as an
    // infinity or NaN.
    EXPECT_TRUE(std::isfinite(s->GetStartTangent().x));
  }
}

TEST(SpineScale, ASplineSpineGetsItsPointCount) {
  SArray<MbCartPoint3D> pts;
  for (int i = 0; i < 7; ++i) pts.Add(MbCartPoint3D(i, (i * i) % 3, 0.5 * i));
  {
    MbNurbs3D* n = new MbNurbs3D(4, pts, false);
    n->SetLimitParam(0.0, 1.0);
    HeldSpine s(new MbSpine(*n, false, true));
    double k = 0.5;
    EXPECT_TRUE(s->Scale(1, 1, 1, k));
    // Seven poles stretch the range [0, 1] to [0, 7], so the factor is 7 even though the size
    // factors are all 1.
    EXPECT_EQ(k, 7.0);
    EXPECT_EQ(s->GetCurve().GetTMin(), 0.0);
    EXPECT_EQ(s->GetCurve().GetTMax(), 7.0);
  }
  {
    RescalingNurbs* n = new RescalingNurbs(4, pts, false);
    n->SetLimitParam(0.0, 1.0);
    HeldSpine s(new MbSpine(*n, false, true));
    MbLineSegment3D guide(MbCartPoint3D(0, 5, 0), MbCartPoint3D(6, 5, 3));
    // The spine holds the pointer it is given and later releases it, so it gets a copy from the
    // heap and not the local guide.
    s->ChangeDirectionCurve(guide.Duplicate());
    double k = 0.5;
    EXPECT_TRUE(s->Scale(2, 2, 2, k));
    // The curve's own factor 3 times the 7 of the point count.
    EXPECT_EQ(k, 21.0);
    EXPECT_EQ(s->GetCurve().GetTMax(), 7.0);
    // The direction curve takes the same range.
    EXPECT_NEAR(s->GetDirectionCurve()->GetTMin(), 0.0, 1e-15);
    EXPECT_NEAR(s->GetDirectionCurve()->GetTMax(), 7.0, 1e-15);
    // The guide's end (6, 5, 3) doubled is (12, 10, 6), and it now lies at 7 instead of 1. Were
    // the guide left on [0, 1], V would pair points of the two curves that do not belong together.
    testkit::ExpectPoint(At(*s->GetDirectionCurve(), 7.0), MbCartPoint3D(12, 10, 6), 1e-12);
  }
}

// ---- comparison ----------------------------------------------------------------------------------

TEST(SpineCompare, SameEqualAndSetEqual) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 1, 0));
  MbLineSegment3D guide(MbCartPoint3D(0, 0, 1), MbCartPoint3D(4, 1, 1));
  HeldSpine turning(new MbSpine(seg, false, false));
  HeldSpine fixed(new MbSpine(seg, true, false));
  HeldSpine guided(new MbSpine(seg, false, guide, false, false));
  // IsSame leaves the fixed-frame flag out, so a turning and a fixed spine on the same curve count
  // as the same. A guide on just one side makes them differ, whichever side asks.
  EXPECT_TRUE(turning->IsSame(*fixed));
  EXPECT_TRUE(fixed->IsSame(*turning));
  EXPECT_FALSE(turning->IsSame(*guided));
  EXPECT_FALSE(guided->IsSame(*turning));
  HeldSpine guidedCopy(guided->Duplicate());
  EXPECT_TRUE(guided->IsSame(*guidedCopy));
  // IsEqual is the weaker question, whether SetEqual could work. The kind of the spine curve
  // decides, and a missing guide does not matter.
  EXPECT_TRUE(turning->IsEqual(*guided));
  // SetEqual takes the other's guide, vector and flag.
  EXPECT_TRUE(turning->SetEqual(*guided));
  ASSERT_NE(turning->GetDirectionCurve(), nullptr);
  // The guide is copied, not shared, so a later change to one spine does not reach the other.
  EXPECT_NE(turning->GetDirectionCurve(), guided->GetDirectionCurve());
  EXPECT_TRUE(turning->IsSame(*guided));
  // Taking over a spine without a guide also drops the guide received just before, and the fixed
  // flag comes along.
  EXPECT_TRUE(turning->SetEqual(*fixed));
  EXPECT_EQ(turning->GetDirectionCurve(), nullptr);
  EXPECT_TRUE(turning->IsFixedFrame());
  // Another kind of curve cannot be taken.
  HeldSpine helix(new MbSpine(TestHelix3D(1, 1, 0, 3), false, false));
  EXPECT_FALSE(helix->IsEqual(*fixed));
  EXPECT_FALSE(helix->SetEqual(*fixed));
  EXPECT_FALSE(helix->IsSame(*fixed));
}

} // namespace

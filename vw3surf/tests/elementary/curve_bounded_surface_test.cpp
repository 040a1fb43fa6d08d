// The bounded surface: its limits from the contours, forwarding to the basis, contour editing,
// carriers, the record and damaged records, and the classification of points and curves against
// its region, checked against closed forms and brute force.
#include "vw3surf/elementary/curve_bounded_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_area.h"
#include "vw3surf/elementary/contour_on_plane.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/detail/surface_curve_boundary.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/tests/elementary/bounded_region_fixture.h"

namespace {

using namespace bounded_fixture;

constexpr double kPi = 3.14159265358979323846;

// A bounded surface on a new plane of the default placement with the loops as contours.
MbCurveBoundedSurface* OnPlane(const std::vector<Loop>& loops) {
  // The array is built with false so that it does not delete the contours it lists: they are made
  // with new by Polygon and handed to the surface below. EvaluatesAsTheBasis relies on the same
  // flag, as there a unique_ptr owns the contour.
  PArray<MbContour> contours(0, 1, false);
  for (const Loop& l : loops) contours.Add(Polygon(l));
  MbPlane* plane = new MbPlane();
  // Holds the plane for the length of this function. The callers go on using s->GetSurface() after
  // the return, when this hold is gone, so by then the surface must keep the plane alive by its
  // own reference.
  Held<MbPlane> hold(plane);
  // With true the surface takes the given contours themselves, which is why nobody deletes them
  // here. With false it makes copies, as EvaluatesAsTheBasis checks by comparing addresses.
  MbCurveBoundedSurface* s = new MbCurveBoundedSurface(*plane, contours, true);
  return s;
}

// A paraboloid answering another type code or sample count, for the rules that switch on them.
class CodedParaboloid : public TestParaboloid {
public:
  // A ucount of 0 or less means that the paraboloid's own count is answered. The fillet test
  // passes 0 because only the type code matters there, and the sample count test passes 48 to have
  // a known number to scale.
  CodedParaboloid(int code, int ucount, double umin, double umax, double vmin, double vmax)
      : TestParaboloid(0.1, 0.2, 0.0, umin, umax, vmin, vmax), code_(code), ucount_(ucount) {}
  int IsA() const override { return code_; }
  // Copies through the copy constructor, so a duplicate still answers the same code and count.
  // Code that switches on IsA() would otherwise treat a copied basis differently from the first
  // one.
  CodedParaboloid* Duplicate() const override { return new CodedParaboloid(*this); }
  int GetUCount() const override { return ucount_ > 0 ? ucount_ : TestParaboloid::GetUCount(); }

private:
  int code_, ucount_;
};

// ---- truth for the classification: closed forms over the polygons ----------------------------

double SegmentDistance(const MbCartPoint& p, const MbCartPoint& a, const MbCartPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // t is where the foot of the perpendicular falls along a to b, 0 at a and 1 at b. For the side
  // (0,0)-(10,0) and p = (5,-1) it is 50/100 = 0.5, which gives the distance 1.
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  // Clamping moves a foot beyond the side to the nearer end: p = (13,4) against (0,0)-(10,0) has t
  // = 1.3, taken as 1, and the distance is hypot(3,4) = 5. If a equals b, t is NaN, min(1.0, NaN)
  // returns 1.0, and the distance to the single point comes out.
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The distance is unsigned and taken over the sides of all loops, so a hole's border counts as
// much as the outer one. The index (i + 1) % size adds the side from the last vertex back to the
// first.
double BorderDistance(const std::vector<Loop>& loops, const MbCartPoint& p) {
  double d = 1e300;
  for (const Loop& l : loops)
    for (size_t i = 0; i < l.size(); ++i) d = std::min(d, SegmentDistance(p, l[i], l[(i + 1) % l.size()]));
  return d;
}

// Even-odd rule over all loops.
bool Inside(const std::vector<Loop>& loops, const MbCartPoint& p) {
  // Each side crossed by the ray from p towards greater x flips the answer, so the direction of a
  // loop does not matter. With the outer square 0..10 and a hole 3..6 by 3..5, the point (4,4)
  // crosses x = 6 and x = 10, flips twice and is outside. The test y > p.y on both ends counts a
  // shared vertex once and skips horizontal sides, which also keeps the division from meeting a
  // zero.
  bool in = false;
  for (const Loop& l : loops)
    for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
      if ((l[i].y > p.y) != (l[j].y > p.y) &&
          p.x < (l[j].x - l[i].x) * (p.y - l[i].y) / (l[j].y - l[i].y) + l[i].x)
        in = !in;
  return in;
}

// ---- limits -------------------------------------------------------------------------------

TEST(CurveBoundedSurface, LimitsFromOneContourWidenThePlane) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 2, 1, true)}));
  EXPECT_EQ(s->GetUMin(), 0.0);
  EXPECT_EQ(s->GetVMin(), 0.0);
  EXPECT_EQ(s->GetUMax(), 2.0);
  EXPECT_EQ(s->GetVMax(), 1.0);
  const MbSurface& plane = s->GetSurface();
  EXPECT_EQ(plane.IsA(), gt_Plane);
  // The plane is tested with inequalities because it only has to contain the region. Its own
  // default range may already be the wider one, while the bounded surface's limits above must
  // equal the contour's exactly.
  EXPECT_LE(plane.GetUMin(), 0.0);
  EXPECT_GE(plane.GetUMax(), 2.0);
  EXPECT_LE(plane.GetVMin(), 0.0);
  EXPECT_GE(plane.GetVMax(), 1.0);
  // On a plane the contours made here are contours on a plane.
  EXPECT_EQ(s->GetCurve(0)->IsA(), gt_ContourOnPlane);
  EXPECT_TRUE(s->GetCurve(0)->IsClosed());
}

TEST(CurveBoundedSurface, LimitsSnapOntoTheCylinderSeam) {
  MbPlacement3D place;
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(place, 1.0, 1.0));
  // The cases below are built from 2.0 * kPi and later compared exactly, so the cylinder's upper u
  // limit must be that very double.
  ASSERT_EQ(cyl->GetUMax(), 2.0 * kPi);
  struct Case {
    double u0, u1;
    // Whether the region reaches both ends of the full turn. The second case ends at the seam but
    // begins at 0.5, so it does not touch; the third begins 1e-9 after 0, near enough to be
    // snapped onto it.
    bool touch;
  } cases[] = {{0.0, 2.0 * kPi - 1e-9, true}, {0.5, 2.0 * kPi - 1e-9, false}, {1e-9, 2.0 * kPi, true}};
  for (const Case& k : cases) {
    PArray<MbContour> contours(0, 1, false);
    contours.Add(Polygon(Rect(k.u0, 0.2, k.u1, 0.6, true)));
    Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*cyl, contours, true));
    // The contour stops 1e-9 short of the seam in two of the cases, yet the limit must be exactly
    // 2 pi. With radius 1 that gap is 1e-9 in length as well. Touching does not make the region
    // closed, so IsUClosed stays false in all three.
    EXPECT_EQ(s->GetUMax(), 2.0 * kPi);
    EXPECT_EQ(s->IsUTouch(), k.touch) << k.u0;
    EXPECT_FALSE(s->IsUClosed());
    EXPECT_FALSE(s->IsVTouch());
  }
  // Only the cylinder's v range grows to hold the region.
  PArray<MbContour> tall(0, 1, false);
  // The contour runs from -0.5 to 2 in v, where the cylinder has 0 to 1, so v must grow at both
  // ends. Its u range of 0.5 to 1 lies well inside the turn, and the u limits must stay at 0 and 2
  // pi.
  tall.Add(Polygon(Rect(0.5, -0.5, 1.0, 2.0, true)));
  Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*cyl, tall, true));
  EXPECT_EQ(cyl->GetVMin(), -0.5);
  EXPECT_EQ(cyl->GetVMax(), 2.0);
  EXPECT_EQ(cyl->GetUMin(), 0.0);
  EXPECT_EQ(cyl->GetUMax(), 2.0 * kPi);
}

// A cylinder of short X and Y and a long Z: a contour 1e-9 below v = 0 lies 2e-3 below its end
// section, far beyond the metric region, and widens the limits whether or not the first evaluation
// has folded the axis lengths into the radius and height yet.
TEST(CurveBoundedSurface, CylinderLimitsKeepThroughTheFold) {
  for (const bool settled : {false, true}) {
    SCOPED_TRACE(settled);
    MbPlacement3D place;
    place.axisX = MbVector3D(1e-4, 0, 0);
    place.axisY = MbVector3D(0, 1e-4, 0);
    place.axisZ = MbVector3D(0, 0, 1e6);
    Held<MbCylinderSurface> cyl(new MbCylinderSurface(place, 1.0, 2.0));
    // Read before CheckType is called, so that in the settled run these values come from the
    // unfolded axes and the comparison below shows that folding leaves both regions unchanged.
    const double vRegion = cyl->GetVRegion(), uRegion = cyl->GetURegion();
    if (settled) {
      // The call itself folds the axis lengths in, so it has to come before the height is read:
      // 2.0 times the Z length 1e6 gives 2e6.
      ASSERT_EQ(cyl->CheckType(), 'N');
      ASSERT_EQ(cyl->GetHeight(), 2e6);
    }
    EXPECT_EQ(cyl->GetVRegion(), vRegion);
    EXPECT_EQ(cyl->GetURegion(), uRegion);
    // One unit of v spans the whole height of 2e6, so a metric length becomes a parameter length
    // when divided by 2e6. The tolerance is relative because the value itself is tiny.
    EXPECT_NEAR(vRegion, Math3D::metricRegion / 2e6, 1e-12 * vRegion);
    PArray<MbContour> contours(0, 1, false);
    contours.Add(Polygon(Rect(0.5, -1e-9, 1.0, 0.6, true)));
    Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*cyl, contours, true));
    EXPECT_EQ(s->GetVMin(), -1e-9);
    EXPECT_EQ(cyl->GetVMin(), -1e-9);
    EXPECT_EQ(cyl->GetVMax(), 1.0);
  }
}

// For a basis answering the fillet code the limits are cut back to the basis: the contour spans v
// from -0.2 to 1.3, and 0 to 1 remains. A plane or a cylinder would be widened instead. The u
// limits 0.2 and 0.8 already lie inside and are kept.
TEST(CurveBoundedSurface, FilletLimitsClippedToTheBasis) {
  Held<CodedParaboloid> fillet(new CodedParaboloid(gt_FilletSurface, 0, 0.0, 1.0, 0.0, 1.0));
  PArray<MbContour> contours(0, 1, false);
  contours.Add(Polygon(Rect(0.2, -0.2, 0.8, 1.3, true)));
  Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*fillet, contours, true));
  EXPECT_EQ(s->GetVMin(), 0.0);
  EXPECT_EQ(s->GetVMax(), 1.0);
  EXPECT_EQ(s->GetUMin(), 0.2);
  EXPECT_EQ(s->GetUMax(), 0.8);
}

TEST(CurveBoundedSurface, LimitsAsGivenAndAsSet) {
  Held<MbPlane> plane(new MbPlane());
  // The constructor takes its numbers as umin, umax, vmin, vmax and does not sort them, so a
  // reversed u range stays reversed.
  MbCurveBoundedSurface s(*plane, 2.0, 0.0, 0.0, 1.0);
  EXPECT_EQ(s.GetUMin(), 2.0);
  EXPECT_EQ(s.GetUMax(), 0.0);
  // SetLimit has another argument order than the constructor: the first corner's u and v, then the
  // second corner's u and v. Here the corners are (2,0) and (0,1), and u is sorted into 0 to 2.
  s.SetLimit(2, 0, 0, 1);
  EXPECT_EQ(s.GetUMin(), 0.0);
  EXPECT_EQ(s.GetUMax(), 2.0);
  EXPECT_EQ(s.GetVMin(), 0.0);
  EXPECT_EQ(s.GetVMax(), 1.0);
  EXPECT_GE(plane->GetUMax(), 2.0);
  // A point inside keeps the box; one outside widens the limits and empties it.
  MbCube box;
  // This call fills the surface's stored box. Without it the box would be empty from the start,
  // and the checks below could not tell a kept box from one that was dropped.
  s.AddYourGabaritTo(box);
  ASSERT_FALSE(s.gabarit.IsEmpty());
  s.IncludePoint(1.0, 0.5);
  EXPECT_FALSE(s.gabarit.IsEmpty());
  s.IncludePoint(3.0, 0.5);
  EXPECT_TRUE(s.gabarit.IsEmpty());
  EXPECT_EQ(s.GetUMax(), 3.0);
  EXPECT_GE(plane->GetUMax(), 3.0);
}

TEST(CurveBoundedSurface, NoContoursTakeTheBasisLimits) {
  Held<TestParaboloid> basis(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 2.0, -3.0, 4.0));
  MbCurveBoundedSurface s(*basis);
  EXPECT_EQ(s.GetUMin(), -1.0);
  EXPECT_EQ(s.GetUMax(), 2.0);
  EXPECT_EQ(s.GetVMin(), -3.0);
  EXPECT_EQ(s.GetVMax(), 4.0);
  EXPECT_EQ(&s.GetSurface(), basis.obj);
  // The basis of a bounded surface given as the surface is its basis.
  MbCurveBoundedSurface t(s);
  // Built on the given basis itself, so the addresses agree, while the plain copy t gets a basis
  // of its own. That is why t is compared with s by IsSame and IsEqual, which look at the
  // contents.
  MbCurveBoundedSurface u(s, *basis);
  EXPECT_EQ(&u.GetSurface(), basis.obj);
  EXPECT_NE(&t.GetSurface(), basis.obj);
  EXPECT_TRUE(t.IsSame(s));
  EXPECT_TRUE(t.IsEqual(s));
}

// ---- forwarding ---------------------------------------------------------------------------

TEST(CurveBoundedSurface, EvaluatesAsTheBasis) {
  Held<TestParaboloid> basis(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 2.0, -3.0, 4.0));
  std::unique_ptr<MbContour> original(Polygon(Rect(-0.5, -1.0, 1.0, 2.0, true)));
  PArray<MbContour> contours(0, 1, false);
  contours.Add(original.get());
  Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*basis, contours, false));
  EXPECT_NE(&s->GetCurve(0)->GetContour(), original.get());
  std::mt19937 rng(52);
  // The samples run past the region, which is -0.5 to 1 in u and -1 to 2 in v, and in u also past
  // the lower limit -1 of the basis. Many of them therefore make the correcting calls below move
  // the parameters.
  std::uniform_real_distribution<double> ru(-2.0, 2.0), rv(-3.0, 3.0);
  for (int i = 0; i < 50; ++i) {
    const double u = ru(rng), v = rv(rng);
    MbCartPoint3D p, q;
    s->_PointOn(u, v, p);
    basis->_PointOn(u, v, q);
    // The tolerance is 0.0 because the values are forwarded: both calls must do the same
    // arithmetic at the same parameters and agree to the last bit.
    testkit::ExpectPoint(p, q, 0.0);
    MbVector3D a, b;
    s->_DeriveUV(u, v, a);
    basis->_DeriveUV(u, v, b);
    testkit::ExpectVector(a, b, 0.0);
    s->_Normal(u, v, a);
    basis->_Normal(u, v, b);
    testkit::ExpectVector(a, b, 0.0);
    // The correcting forms clamp into the region, never into the basis's wider range.
    double cu = u, cv = v;
    // PointOn takes its parameters by reference and writes the clamped values back. For u = 1.7
    // the caller finds cu = 1.0, the region's limit, although the basis itself would have allowed
    // up to 2.0.
    s->PointOn(cu, cv, p);
    EXPECT_EQ(cu, std::max(-0.5, std::min(1.0, u)));
    EXPECT_EQ(cv, std::max(-1.0, std::min(2.0, v)));
    basis->_PointOn(cu, cv, q);
    testkit::ExpectPoint(p, q, 0.0);
    // PointOn has already moved cu and cv into the region, so they are set back; otherwise DeriveU
    // would be given nothing to clamp.
    cu = u, cv = v;
    s->DeriveU(cu, cv, a);
    basis->_DeriveU(cu, cv, b);
    testkit::ExpectVector(a, b, 0.0);
  }
  EXPECT_EQ(s->CurvatureU(0.1, 0.2), basis->CurvatureU(0.1, 0.2));
  // Comparisons with other surfaces are the basis's.
  EXPECT_TRUE(s->IsSimilarToSurface(*basis));
  MbMatrix m;
  // A wrong shift is put in first, so that reading 0 afterwards proves the call wrote the matrix
  // and did not merely leave it alone. Element (2, 0) is the shift in u.
  m.SetEl(2, 0, 9.0);
  EXPECT_TRUE(s->GetMatrixToSurface(*basis, m));
  EXPECT_EQ(m(2, 0), 0.0);
  Held<TestParaboloid> stranger(new TestParaboloid(0.7, 0.2, 0.5, -1.0, 2.0, -3.0, 4.0));
  EXPECT_FALSE(s->IsSimilarToSurface(*stranger));
  EXPECT_FALSE(s->IsSameBase(*stranger));
  EXPECT_TRUE(s->IsSameBase(*basis));
  EXPECT_EQ(s->GetUParamToUnit(), basis->GetUParamToUnit());
  EXPECT_EQ(s->IsPlanar(), basis->IsPlanar());
}

TEST(CurveBoundedSurface, BreakInfoOfTheBasisTrimmed) {
  MbPlacement3D place;
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(place, 1.0, 1.0));
  MbCurveBoundedSurface part(*cyl, 0.5, 2.0, 0.0, 1.0);
  MbBreakInfo info;
  // A piece from 0.5 to 2.0 of the turn is not closed, and the period is cleared with it: a caller
  // that found closed false beside a period of 2 pi could still wrap parameters that have no
  // meaning in the piece. Only the region covering the whole turn keeps both.
  ASSERT_TRUE(part.GetBreakInfoU(info));
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
  MbCurveBoundedSurface whole(*cyl, 0.0, 2.0 * kPi, 0.0, 1.0);
  MbBreakInfo full;
  ASSERT_TRUE(whole.GetBreakInfoU(full));
  EXPECT_TRUE(full.closed);
  EXPECT_EQ(full.period, 2.0 * kPi);
  MbBreakInfo v;
  EXPECT_TRUE(whole.GetBreakInfoV(v));
  EXPECT_FALSE(v.closed);
  // A spline basis gives no information, and info stays as it was.
  Held<MbSplineSurface> spline(new MbSplineSurface());
  MbCurveBoundedSurface onSpline(*spline, 0.0, 1.0, 0.0, 1.0);
  MbBreakInfo kept;
  // One break and an odd period are placed beforehand so that any write by the refusing calls
  // would show in the count or in the period.
  kept.Add(0.25, 1);
  kept.period = 7.0;
  EXPECT_FALSE(onSpline.GetBreakInfoU(kept));
  EXPECT_FALSE(onSpline.GetBreakInfoV(kept));
  EXPECT_EQ(kept.Count(), 1u);
  EXPECT_EQ(kept.period, 7.0);
}

TEST(CurveBoundedSurface, SampleCounts) {
  Held<MbPlane> plane(new MbPlane());
  // The sides du and dv of the region and the counts expected for them on a plane. The longer side
  // gets more samples: 0.5 by 3 gives 5 and 40, and 10 by 1 gives 40 and 5. A region of no extent
  // has no ratio of sides and must answer like a square, 10 and 10.
  struct Case {
    double du, dv;
    int u, v;
  } cases[] = {
      {3.5, 1.0, 30, 10}, {0.5, 3.0, 5, 40}, {1.0, 1.0, 10, 10}, {10.0, 1.0, 40, 5}, {0.0, 0.0, 10, 10}};
  for (const Case& k : cases) {
    MbCurveBoundedSurface s(*plane, 0.0, k.du, 0.0, k.dv);
    EXPECT_EQ(s.GetUCount(), k.u) << k.du << " x " << k.dv;
    EXPECT_EQ(s.GetVCount(), k.v) << k.du << " x " << k.dv;
  }
  Held<CodedParaboloid> basis(new CodedParaboloid(tc_Paraboloid, 48, 0.0, 8.0, 0.0, 1.0));
  MbCurveBoundedSurface s(*basis, 0.0, 2.0, 0.0, 1.0);
  // The basis has 48 samples over a u range of 8, so a region 2 wide has a share of 48 * 2 / 8 =
  // 12, and 13 is expected.
  EXPECT_EQ(s.GetUCount(), 13);
  MbCurveBoundedSurface tiny(*basis, 0.0, 0.01, 0.0, 1.0);
  // The share for a width of 0.01 is only 0.06, so this checks the floor of 4 that keeps a narrow
  // strip from being left with too few samples.
  EXPECT_EQ(tiny.GetUCount(), 4);
}

// ---- editing ------------------------------------------------------------------------------

TEST(CurveBoundedSurface, NormalizesOrientation) {
  // Both loops run clockwise and the hole stands first, so both rules are at work: the outer
  // contour must come first and turn positive, and the hole must follow and be negative. The areas
  // are 3 * 1 = 3 and 5 * 2 = 10.
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(1, 0.5, 4, 1.5, false), Rect(0, 0, 5, 2, false)}));
  MbContourOnSurface* hole = s->GetCurve(0);
  MbContourOnSurface* outer = s->GetCurve(1);
  // Remembered to show that the hole, which already has the right sign, is left untouched: after
  // the call it must still begin with the same segment object.
  const MbCurve2D* holeFirst = hole->GetSegment(0);
  EXPECT_NEAR(AreaSign(hole->GetContour(), Math3D::deviateSag, false), -3.0, 1e-12);
  EXPECT_NEAR(AreaSign(outer->GetContour(), Math3D::deviateSag, false), -10.0, 1e-12);
  s->NormalizeCurvesOrientation();
  ASSERT_EQ(s->GetCurve(0), outer);
  ASSERT_EQ(s->GetCurve(1), hole);
  EXPECT_NEAR(AreaSign(outer->GetContour(), Math3D::deviateSag, false), 10.0, 1e-12);
  EXPECT_NEAR(AreaSign(hole->GetContour(), Math3D::deviateSag, false), -3.0, 1e-12);
  EXPECT_EQ(hole->GetSegment(0), holeFirst);
  // A contour of area 0 is never reversed, wherever it stands.
  Held<MbCurveBoundedSurface> z(OnPlane({Rect(0, 0, 5, 2, true), {{1, 1}, {2, 1}}}));
  const MbCurve2D* flatFirst = z->GetCurve(1)->GetSegment(0);
  z->NormalizeCurvesOrientation();
  EXPECT_EQ(z->GetCurve(1)->GetSegment(0), flatFirst);
  testkit::ExpectPoint(testkit::At(*z->GetCurve(1)->GetSegment(0), 0.0), 1.0, 1.0);
}

TEST(CurveBoundedSurface, ChangeSurfaceRefusesTheCurrentBasis) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 2, 1, true)}));
  const MbSurface* basis = &s->GetSurface();
  EXPECT_FALSE(s->ChangeSurface(const_cast<MbSurface&>(*basis)));
  // A bounded surface on the same basis. Given as the new surface it stands for its own basis,
  // which is the current one, so it has to be refused just like the basis itself.
  MbCurveBoundedSurface other(*basis, 0.0, 1.0, 0.0, 1.0);
  EXPECT_FALSE(s->ChangeSurface(other));
  EXPECT_EQ(&s->GetSurface(), basis);
  EXPECT_EQ(&s->GetCurve(0)->GetSurface(), basis);
  // Another plane takes the contours with it.
  Held<MbPlane> next(new MbPlane());
  EXPECT_TRUE(s->ChangeSurface(*next));
  EXPECT_EQ(&s->GetSurface(), next.obj);
  // The contours carry their own reference to the surface they lie on, so both must be moved
  // together. A contour left on the old plane would be evaluated on a surface that its owner no
  // longer uses.
  EXPECT_EQ(&s->GetCurve(0)->GetSurface(), next.obj);
  EXPECT_EQ(s->GetUMax(), 2.0);
}

TEST(CurveBoundedSurface, EditsContours) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 4, 4, true)}));
  Held<MbCurveBoundedSurface> other(OnPlane({Rect(0, 0, 1, 1, true)}));
  // A foreign contour is not deleted.
  s->DeleteContour(other->GetCurve(0));
  s->DeleteContour(nullptr);
  EXPECT_EQ(s->GetCurvesCount(), 1);
  // A hole added, then the outer rectangle of the limits inserted first.
  MbContour* hole = Polygon(Rect(1, 1, 2, 2, false));
  // The contour itself is taken, not a copy, as the address check shows, so the test does not
  // delete hole afterwards.
  s->AddContour(*hole);
  EXPECT_EQ(s->GetCurvesCount(), 2);
  EXPECT_EQ(&s->GetCurve(1)->GetContour(), hole);
  // The limits must be set before AddOuterContour, which builds its rectangle from them: corners
  // (-1,-1) and (5,5), around the square 0 to 4.
  s->SetLimit(-1, -1, 5, 5);
  s->AddOuterContour();
  EXPECT_EQ(s->GetCurvesCount(), 3);
  EXPECT_EQ(s->GetSegmentsCount(0), 4);
  // Three contours have the indices 0 to 2, so 3 is one past the end and -1 is before the
  // beginning; both answer -1 and not a count of 0.
  EXPECT_EQ(s->GetSegmentsCount(3), -1);
  EXPECT_EQ(s->GetSegmentsCount(-1), -1);
  EXPECT_LE(s->GetUMin(), -1.0);
  // ChangeContour refuses what it must and takes contour i itself.
  EXPECT_FALSE(s->ChangeContour(0, nullptr));
  EXPECT_FALSE(s->ChangeContour(5, s->GetCurve(0)));
  MbContourOnSurface* mine = s->GetCurve(1);
  EXPECT_TRUE(s->ChangeContour(1, mine));
  EXPECT_EQ(s->GetCurve(1), mine);
  Held<TestParaboloid> elsewhere(new TestParaboloid(0.1, 0.1, 0.0, 0, 1, 0, 1));
  MbContourOnSurface foreign(*elsewhere, 1);
  // This contour lies on another surface than the basis, and the contours of one bounded surface
  // must all lie on its basis, so it is refused although the index is good.
  EXPECT_FALSE(s->ChangeContour(1, &foreign));
  // ReplaceCurve moves one contour first, the others keeping their order.
  MbContourOnSurface* c0 = s->GetCurve(0);
  MbContourOnSurface* c2 = s->GetCurve(2);
  // The order goes from c0, mine, c2 to c2, c0, mine: the last one moves to the front and the
  // others shift back by one. Swapping places 0 and 2 would give c2, mine, c0 instead.
  s->ReplaceCurve(2);
  EXPECT_EQ(s->GetCurve(0), c2);
  EXPECT_EQ(s->GetCurve(1), c0);
  EXPECT_EQ(s->GetCurve(2), mine);
  // Index 7 is beyond the three contours and nothing is moved. The count of 2 after the deletion
  // below confirms that just c0 has gone.
  s->ReplaceCurve(7);
  s->DeleteContour(c0);
  EXPECT_EQ(s->GetCurvesCount(), 2);
}

TEST(CurveBoundedSurface, ChangeCurve2DRefusesNullAndTheSameSegment) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 4, 4, true)}));
  MbContourOnSurface* c = s->GetCurve(0);
  MbCurve2D* second = const_cast<MbCurve2D*>(c->GetSegment(1));
  EXPECT_FALSE(s->ChangeCurve2D(*second, nullptr));
  EXPECT_FALSE(s->ChangeCurve2D(*second, second));
  ASSERT_EQ(c->GetSegmentsCount(), 4);
  EXPECT_EQ(c->GetSegment(1), second);
  MbLineSegment absent(MbCartPoint(9, 9), MbCartPoint(8, 8));
  MbLineSegment* spare = new MbLineSegment(MbCartPoint(4, 0), MbCartPoint(4, 4));
  EXPECT_FALSE(s->ChangeCurve2D(absent, spare));
  // A refused call does not take over the new curve, so the caller still owns spare and has to
  // delete it. After a successful call the contour owns the curve, and neu below is not deleted.
  delete spare;
  // A curve the same as the segment replaces it at its index.
  MbLineSegment* neu = new MbLineSegment(MbCartPoint(4, 0), MbCartPoint(4, 4));
  const MbLineSegment copy(MbCartPoint(4, 0), MbCartPoint(4, 4));
  // The segment to be replaced is found by its shape, since copy is a separate object equal to the
  // side from (4,0) to (4,4). Finding it by address alone would refuse this call.
  EXPECT_TRUE(s->ChangeCurve2D(const_cast<MbLineSegment&>(copy), neu));
  EXPECT_EQ(c->GetSegment(1), neu);
  EXPECT_EQ(c->GetSegmentsCount(), 4);
  MbCartPoint3D p;
  // The contour's parameter runs one unit for each segment here, so 1.5 is the middle of segment
  // 1, the point (4,2). This shows that the contour evaluates through the new curve.
  double t = 1.5;
  c->PointOn(t, p);
  testkit::ExpectPoint(p, MbCartPoint3D(4, 2, 0), 1e-12);
}

TEST(CurveBoundedSurface, CarrierBorneMovesTheLimitsWithTheContours) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 1, 1, true)}));
  MbSurface& old = const_cast<MbSurface&>(s->GetSurface());
  Held<MbPlane> next(new MbPlane());
  MbMatrix shift;
  // Element (2, 0) shifts u by 5, so the square from 0 to 1 moves to 5 to 6. The limits have to
  // follow the contours, or a point such as (5.5, 0.5) would be rejected by limits that still end
  // at 1.
  shift.SetEl(2, 0, 5.0);
  EXPECT_TRUE(s->ChangeCarrierBorne(old, *next, shift));
  EXPECT_EQ(&s->GetSurface(), next.obj);
  EXPECT_EQ(s->GetUMin(), 5.0);
  EXPECT_EQ(s->GetUMax(), 6.0);
  EXPECT_EQ(s->PointClassification(MbCartPoint(5.5, 0.5)), 1);
  EXPECT_EQ(s->PointClassification(MbCartPoint(0.5, 0.5)), -1);
  // Neither carrier leads to this basis, and the basis has none inside: refused.
  Held<MbPlane> stranger(new MbPlane());
  EXPECT_FALSE(s->ChangeCarrierBorne(*stranger, *stranger, shift));
  EXPECT_EQ(&s->GetSurface(), next.obj);
}

TEST(CurveBoundedSurface, CopiesAndNewBases) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 5, 5, true)}));
  // The limits are made smaller than the contour, 1 to 2 against 0 to 5, so that the checks below
  // can tell which of the two, or the basis's own range, a result was taken from.
  s->SetLimit(1, 1, 2, 2);
  // The spline surface is the basis's, not cut to the region.
  std::unique_ptr<MbSplineSurface> nurbs(s->Nurbs(false));
  ASSERT_NE(nurbs, nullptr);
  EXPECT_NEAR(nurbs->GetUMax() - nurbs->GetUMin(), s->GetSurface().GetUMax() - s->GetSurface().GetUMin(),
              1e-12);
  // The offset holds the region on the basis's offset.
  std::unique_ptr<MbSurface> offset(s->Offset(1.5, false));
  ASSERT_NE(offset, nullptr);
  ASSERT_EQ(offset->IsA(), gt_CurveBoundedSurface);
  EXPECT_EQ(offset->GetUMin(), 1.0);
  EXPECT_EQ(offset->GetVMax(), 2.0);
  MbCartPoint3D p;
  double u = 1.5, v = 1.5;
  offset->PointOn(u, v, p);
  // The sign is left out because it depends on which way the plane's normal points; only the
  // distance 1.5 from the plane z = 0 matters here.
  EXPECT_NEAR(std::fabs(p.z), 1.5, 1e-12);
  EXPECT_TRUE(s->IsSameBase(s->GetSurface()));
  EXPECT_FALSE(offset->IsSameBase(*s.obj));
  // A private copy of the basis keeps the region.
  const MbSurface* shared = &s->GetSurface();
  // Keeps the old basis alive. NewBasisSurface makes the bounded surface let go of it, and without
  // this hold shared could point to a deleted object in the comparisons below.
  Held<MbSurface> keep(const_cast<MbSurface*>(shared));
  s->NewBasisSurface();
  EXPECT_NE(&s->GetSurface(), shared);
  EXPECT_TRUE(s->GetSurface().IsSame(*shared));
  EXPECT_EQ(&s->GetCurve(0)->GetSurface(), &s->GetSurface());
  // The limits set by hand, 1 to 2, are gone: taking a new basis computes them again from the
  // contour, which reaches 5.
  EXPECT_EQ(s->GetUMax(), 5.0);
  // The copy is put on exactly the surface given, without duplicating it, and its contours are
  // copied along with it.
  std::unique_ptr<MbCurveBoundedSurface> moved(s->DuplicateSurface(const_cast<MbSurface&>(*shared)));
  EXPECT_EQ(&moved->GetSurface(), shared);
  EXPECT_EQ(moved->GetCurvesCount(), 1);
  EXPECT_TRUE(moved->GetCurve(0)->IsCurveEqual(*s->GetCurve(0)));
  // SetEqual copies the limits of an equal one and refuses another.
  std::unique_ptr<MbCurveBoundedSurface> twin(s->Duplicate());
  // Gives the twin other limits than s, so that the 5 read after SetEqual must have come from s.
  twin->SetLimit(0, 0, 1, 1);
  EXPECT_TRUE(twin->SetEqual(*s.obj));
  EXPECT_EQ(twin->GetUMax(), 5.0);
  // Two contours against one: the makeup differs, so both calls refuse, and the limits must remain
  // as they were, with no partial copy left behind.
  Held<MbCurveBoundedSurface> other(OnPlane({Rect(0, 0, 1, 1, true), Rect(0.2, 0.2, 0.4, 0.4, false)}));
  EXPECT_FALSE(twin->SetEqual(*other.obj));
  EXPECT_FALSE(twin->SetCurveEqual(*other.obj));
  EXPECT_EQ(twin->GetUMax(), 5.0);
  // SetCurveEqual takes the other's contour shapes and limits, on its own basis.
  Held<MbCurveBoundedSurface> square(OnPlane({Rect(0, 0, 3, 3, true)}));
  // Holds although the squares measure 5 and 3, so the comparison looks at how the contours are
  // made up and not at their size. SetCurveEqual needs this agreement, since it copies shape by
  // shape.
  ASSERT_TRUE(twin->IsCurveEqual(*square.obj));
  EXPECT_TRUE(twin->SetCurveEqual(*square.obj));
  EXPECT_EQ(twin->GetUMax(), 3.0);
  // The point lies inside the former square of 5 and outside the new one of 3, so it shows that
  // the contour itself has changed and not just the limits.
  EXPECT_EQ(twin->PointClassification(MbCartPoint(4, 4)), -1);
  EXPECT_NE(&twin->GetSurface(), &square->GetSurface());
}

TEST(CurveBoundedSurface, TransformsItsSharedBasis) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 1, 1, true)}));
  MbCube box;
  // The stored box has to be filled before the move; an empty one would leave nothing to compare.
  s->AddYourGabaritTo(box);
  const MbCube before = s->gabarit;
  s->Move(MbVector3D(0, 0, 3));
  EXPECT_NEAR(s->gabarit.pmin.z, before.pmin.z + 3.0, 1e-12);
  MbCartPoint3D p;
  double u = 0.5, v = 0.5;
  // The plane itself has moved, not a private copy, so whatever else shares this basis would move
  // with it. NewBasisSurface is the way to part from it first.
  s->GetSurface().PointOn(u, v, p);
  EXPECT_NEAR(p.z, 3.0, 1e-12);
  MbMatrix3D m;
  // Move could carry the stored box along by the same vector, but a general transform empties it.
  s->Transform(m);
  EXPECT_TRUE(s->gabarit.IsEmpty());
  // Scale(su, sv) scales the region, not the basis.
  s->Scale(2.0, 3.0);
  EXPECT_EQ(s->GetUMax(), 2.0);
  EXPECT_EQ(s->GetVMax(), 3.0);
  EXPECT_EQ(s->PointClassification(MbCartPoint(1.9, 2.9)), 1);
  // A zero factor would flatten the region, so the whole call is without effect. Had the v factor
  // still been applied, the limit would now be 9 and not 3.
  s->Scale(0.0, 3.0);
  EXPECT_EQ(s->GetVMax(), 3.0);
}

// ---- the surface curve's boundary segment -------------------------------------------------

TEST(CurveBoundedSurface, BoundarySegmentsForTheSurfaceCurve) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 4, 4, true), Rect(1, 1, 2, 2, false)}));
  struct Case {
    // The first two are the indices asked for, the last two the places expected. Indices count
    // from 1 and wrap in both directions: j = 6 on four sides gives (6 - 1) mod 4 = 1, j = 0 gives
    // 3 and j = -4 gives -5 mod 4 = 3. In the same way i = 3 on two contours gives 0, and i = 0
    // gives 1.
    int i, j, contour, segment;
  } cases[] = {{1, 1, 0, 0}, {1, 2, 0, 1},   {1, 6, 0, 1}, {2, 4, 1, 3},
               {3, 0, 0, 3}, {-1, -4, 0, 3}, {0, 1, 1, 0}};
  for (const Case& k : cases) {
    std::unique_ptr<MbCurve2D> seg(detail::NewBoundarySegment(*s, k.i, k.j));
    ASSERT_NE(seg, nullptr);
    const MbCurve2D* want = s->GetCurve(k.contour)->GetSegment(k.segment);
    // The caller receives a copy that it owns, of the same shape as the segment. Were it the
    // contour's own segment, the unique_ptr would delete it out of the contour.
    EXPECT_NE(seg.get(), want);
    EXPECT_TRUE(seg->IsSame(*want)) << k.i << ", " << k.j;
  }
  // The surface curve takes its segment from here.
  MbSurfaceCurve sc(*s, 2, 3, mt_LineSegment);
  EXPECT_TRUE(sc.GetCurve().IsSame(*s->GetCurve(1)->GetSegment(2)));
  // The curve is put on the basis and not on the bounded surface that was passed in.
  EXPECT_EQ(&sc.GetSurface(), &s->GetSurface());
  Held<MbPlane> plane(new MbPlane());
  MbCurveBoundedSurface empty(*plane, 0.0, 1.0, 0.0, 1.0);
  // Without contours there is no side to choose, and wrapping an index over a count of 0 would
  // divide by zero, so null is returned. A plane that is not a bounded surface answers null as
  // well.
  EXPECT_EQ(detail::NewBoundarySegment(empty, 1, 1), nullptr);
  EXPECT_EQ(detail::NewBoundarySegment(*plane, 1, 1), nullptr);
}

// ---- the record ---------------------------------------------------------------------------

TEST(CurveBoundedSurface, RecordKeepsContourOrderAndLimits) {
  // The hole is put first on purpose. A reader that sorted the contours would change their order,
  // and the comparison of each contour by its index would show it.
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(1, 1, 2, 2, false), Rect(0, 0, 4, 4, true)}));
  // None of these equals a limit of the contours, 0 or 4, so limits computed again after reading,
  // in place of those in the record, would be noticed.
  s->SetLimit(-0.25, -0.5, 4.75, 4.125);
  writer w;
  w.writeObjectPointer(s.obj);
  // The reader works on the writer's bytes, so w has to outlive r. The same holds for bytes in the
  // tests further down.
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  EXPECT_TRUE(r.Good()) << r.ErrorWord();
  auto* back = dynamic_cast<MbCurveBoundedSurface*>(got.get());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetCurvesCount(), 2);
  EXPECT_TRUE(back->IsSame(*s.obj));
  EXPECT_TRUE(back->IsEqual(*s.obj));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(back->GetCurve(i)->IsEqual(*s->GetCurve(i))) << i;
  EXPECT_EQ(back->GetUMin(), -0.25);
  EXPECT_EQ(back->GetVMin(), -0.5);
  EXPECT_EQ(back->GetUMax(), 4.75);
  EXPECT_EQ(back->GetVMax(), 4.125);
  // The contours lie on the basis read with them.
  EXPECT_EQ(&back->GetCurve(1)->GetSurface(), &back->GetSurface());
  EXPECT_EQ(back->PointClassification(MbCartPoint(1.5, 1.5)), -1);
  EXPECT_EQ(back->PointClassification(MbCartPoint(3.0, 3.0)), 1);
  const MbContourOnSurface* outer = back->GetCurve(1);
  back->NormalizeCurvesOrientation();
  EXPECT_EQ(back->GetCurve(0), outer);
}

// The bytes of a crafted record: the surface's box, the basis, the count, the contours, the limits.
std::vector<uint8_t> Crafted(const TapeBase* basis, int32_t n, const std::vector<const TapeBase*>& contours,
                             bool limits = true) {
  writer w;
  w.BeginRecord("MbCurveBoundedSurface");
  for (int i = 0; i < 6; ++i) w << 0.0;
  w.writeObjectPointer(basis);
  // The count is written apart from the list, so a record can announce more or fewer contours than
  // follow it, down to a negative number.
  w << n;
  for (const TapeBase* c : contours) w.writeObjectPointer(c);
  // The order in the record is umin, umax, vmin, vmax, like the bounded surface's constructor and
  // unlike SetLimit.
  if (limits) w << 0.0 << 1.0 << 0.0 << 1.0;
  w.EndRecord();
  return w.Bytes();
}

// Whatever was read, it answers every query without a fault.
void UseBounded(MbCurveBoundedSurface& s) {
  // The results are discarded on purpose, since a damaged record has no right answers to compare
  // with. The calls cover evaluation, classification, pairs, counts and the box, then the
  // reordering of the contours, and finally a copy made from the state all this has left.
  MbCartPoint3D p;
  double u = 0.5, v = 0.5;
  s.PointOn(u, v, p);
  MbVector3D n;
  s.Normal(u, v, n);
  double eps = 0.0;
  s.DistanceToBorder(MbCartPoint(0.5, 0.5), eps);
  s.PointClassification(MbCartPoint(0.25, 0.75));
  MbLineSegment line(MbCartPoint(-1, 0.5), MbCartPoint(2, 0.5));
  SArray<double> t;
  SArray<MbVector> shifts;
  s.CurveClassification(line, t, shifts);
  SArray<MbCartPoint> pairs;
  s.GetUPairs(0.5, pairs);
  s.GetUCount();
  s.NormalizeCurvesOrientation();
  MbCube box;
  s.AddYourGabaritTo(box);
  std::unique_ptr<MbCurveBoundedSurface> d(s.Duplicate());
  d->IsEqual(s);
}

TEST(CurveBoundedSurface, RecordRefusesWhatWouldNotHold) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> good(OnPlane({Rect(0, 0, 1, 1, true)}));
  MbContour* loose = Polygon(Rect(0, 0, 1, 1, true));
  // The records only point to this contour and no surface takes it over, so the test holds a
  // reference of its own until the Release at the end.
  loose->AddRef();
  const MbContourOnSurface* contour = good->GetCurve(0);
  const struct {
    const char* what;
    const TapeBase* basis;
    int32_t n;
    std::vector<const TapeBase*> contours;
    // The error bits expected after reading, or 0 where the record must read as good. The field
    // below is the number of contours that must survive.
    uint32_t bits;
    int kept;
  } cases[] = {
      {"no basis", nullptr, 1, {contour}, tapeBadObject, 1},
      {"a 2D contour for the basis", loose, 1, {contour}, tapeBadObject, 1},
      {"a 2D contour for a contour", plane.obj, 2, {loose, contour}, tapeBadObject, 1},
      {"a plane for a contour", plane.obj, 1, {plane.obj}, tapeBadObject, 0},
      {"a null contour", plane.obj, 2, {nullptr, contour}, 0, 1},
      {"a negative count", plane.obj, -3, {}, tapeBadObject, 0},
      {"a count beyond the bytes", plane.obj, 1000000000, {contour}, tapeBadCount, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<uint8_t> bytes = Crafted(k.basis, k.n, k.contours);
    reader r(bytes.data(), bytes.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbCurveBoundedSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    if (k.bits != 0)
      EXPECT_NE(r.ErrorWord() & k.bits, 0u) << r.ErrorWord();
    else
      EXPECT_TRUE(r.Good()) << r.ErrorWord();
    EXPECT_EQ(s->GetCurvesCount(), k.kept);
    EXPECT_NE(s->GetSurface().IsA(), gt_CurveBoundedSurface);
    // A basis refused leaves an empty spline surface in its place.
    if (k.basis != plane.obj) {
      EXPECT_EQ(s->GetSurface().IsA(), gt_SplineSurface);
    }
    UseBounded(*s);
  }
  // Read into a bounded surface that holds a basis, a record without one leaves it there.
  {
    Held<MbCurveBoundedSurface> into(OnPlane({Rect(0, 0, 1, 1, true)}));
    const MbSurface* basis = &into->GetSurface();
    const std::vector<uint8_t> bytes = Crafted(nullptr, 0, {});
    reader r(bytes.data(), bytes.size());
    // readObject fills an object that already exists, whereas readObjectPointer makes a new one.
    // Here a basis is already present, so no empty spline surface has to stand in for the missing
    // one.
    r.readObject(into.obj);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(&into->GetSurface(), basis);
    UseBounded(*into.obj);
  }
  // A bounded surface given as the basis: its own basis is taken.
  {
    const std::vector<uint8_t> bytes = Crafted(good.obj, 0, {});
    reader r(bytes.data(), bytes.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbCurveBoundedSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSurface().IsA(), gt_Plane);
    UseBounded(*s);
  }
  // Limits that are not finite are refused.
  {
    writer w;
    w.BeginRecord("MbCurveBoundedSurface");
    for (int i = 0; i < 6; ++i) w << 0.0;
    w.writeObjectPointer(plane.obj);
    w << int32_t(0);
    // The NaN stands in the place of umax, the limit tested for being finite below. A NaN limit
    // would make every comparison with it false and so pass through the range tests.
    w << 0.0 << std::nan("") << 0.0 << 1.0;
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbCurveBoundedSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_TRUE(std::isfinite(s->GetUMax()));
  }
  // Every cut of a good record reads without a fault.
  writer w;
  w.writeObjectPointer(good.obj);
  // Cuts the record after each possible number of bytes, from none to all but the last. Short cuts
  // may give no object at all; dynamic_cast turns that null into null and the step is skipped.
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (auto* s = dynamic_cast<MbCurveBoundedSurface*>(got.get())) UseBounded(*s);
  }
  loose->Release();
}

// ---- classification -----------------------------------------------------------------------

TEST(CurveBoundedSurface, SquareDistances) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 10, 10, true)}));
  // The larger of the two parameter regions is the distance within which a point counts as lying
  // on the border. DistanceToBorder hands the same value back through eps.
  const double tol = std::max(s->GetURegion(), s->GetVRegion());
  double eps = 0.0;
  EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(5, 5), eps), 5.0, 1e-12);
  EXPECT_EQ(s->PointClassification(MbCartPoint(5, 5)), 1);
  EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(5, -1), eps), -1.0, 1e-12);
  EXPECT_EQ(s->PointClassification(MbCartPoint(5, -1)), -1);
  // Half the tolerance above the top side: outside by the numbers but within reach of the border,
  // so the distance becomes exactly 0 and both classifications answer 0.
  EXPECT_EQ(s->DistanceToBorder(MbCartPoint(5, 10 + 0.5 * tol), eps), 0.0);
  EXPECT_EQ(s->PointClassification(MbCartPoint(5, 10 + 0.5 * tol)), 0);
  EXPECT_EQ(s->PairsPointClassification(MbCartPoint(5, 10 + 0.5 * tol)), 0);
  // Near outside: by the candidate rule; far outside: always negative.
  EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(5, -0.004), eps), -0.004, 1e-12);
  EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(5, -0.006), eps), -0.006, 1e-12);
  EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(5, 0.004), eps), 0.004, 1e-12);
}

TEST(CurveBoundedSurface, NonFinitePointIsOutside) {
  // Every comparison with a NaN is false, so the limit tests let such a point through and no
  // segment measures it; it must not come out inside with the untouched best distance +1e300.
  const double nan = std::nan(""), inf = HUGE_VAL;
  Held<MbCurveBoundedSurface> square(OnPlane({Rect(0, 0, 10, 10, true)}));
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> bare(new MbCurveBoundedSurface(*plane, 0.0, 10.0, 0.0, 10.0));
  for (const MbCurveBoundedSurface* s : {square.obj, bare.obj}) {
    SCOPED_TRACE(s->GetCurvesCount() > 0 ? "contours" : "limits only");
    for (const MbCartPoint& p : {MbCartPoint(nan, 5), MbCartPoint(5, nan), MbCartPoint(nan, nan),
                                 MbCartPoint(inf, 5), MbCartPoint(5, -inf)}) {
      EXPECT_EQ(s->PointClassification(p), -1) << p.x << " " << p.y;
      EXPECT_EQ(s->PairsPointClassification(p), -1);
      double eps = 0.0;
      EXPECT_EQ(s->DistanceToBorder(p, eps), -1e300);
      // eps is set even when the point is turned away early, so a caller may rely on it whatever
      // the answer is.
      EXPECT_EQ(eps, std::max(s->GetURegion(), s->GetVRegion()));
    }
    EXPECT_EQ(s->PointClassification(MbCartPoint(5, 5)), 1);
  }
  // The plane itself (the rectangle form of every surface) agrees.
  double eps = 0.0;
  EXPECT_EQ(plane->PointClassification(MbCartPoint(nan, 0.5)), -1);
  EXPECT_EQ(plane->DistanceToBorder(MbCartPoint(0.5, nan), eps), -1e300);
}

TEST(CurveBoundedSurface, FarPointStaysOutsideWhenAHoleTies) {
  // The hole shares the bottom side: below it, its candidate ties with the outer one on the other
  // side. Far below (beyond 0.005) the answer is negative whichever contour comes first; nearer,
  // the rays decide.
  const Loop outer = Rect(0, 0, 10, 10, true), hole = Rect(2, 0, 4, 2, false);
  for (bool holeFirst : {false, true}) {
    SCOPED_TRACE(holeFirst ? "hole first" : "outer first");
    Held<MbCurveBoundedSurface> s(
        OnPlane(holeFirst ? std::vector<Loop>{hole, outer} : std::vector<Loop>{outer, hole}));
    double eps = 0.0;
    // From the outer contour the point is 0.006 on the wrong side, and from the hole it is 0.006
    // on the allowed side. The distances are equal, so the size alone cannot decide the sign.
    EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(3, -0.006), eps), -0.006, 1e-12);
    EXPECT_EQ(s->PointClassification(MbCartPoint(3, -0.006)), -1);
    EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(3, -0.004), eps), -0.004, 1e-12);
    EXPECT_EQ(s->PointClassification(MbCartPoint(3, -0.004)), -1);
  }
}

// Outside the corner the nearest point is the vertex, at d * sqrt(2); inside it is the foot on
// either side, at d. In both cases two sides tie, and outside they must still agree on a negative
// sign. The offsets 0.001 and 0.003 give distances of about 0.0014 and 0.0042, below the change of
// rule at 0.005, and the others lie above it.
TEST(CurveBoundedSurface, ConvexCornerBisector) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 10, 10, true)}));
  double eps = 0.0;
  for (double d : {0.001, 0.003, 0.1, 0.5}) {
    EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(10 + d, 10 + d), eps), -d * std::sqrt(2.0), 1e-12) << d;
    EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(10 - d, 10 - d), eps), d, 1e-12) << d;
    EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(-d, -d), eps), -d * std::sqrt(2.0), 1e-12) << d;
  }
}

TEST(CurveBoundedSurface, HoleTouchingTheOuterContourInBothOrders) {
  const Loop outer = Rect(0, 0, 10, 10, true), hole = Rect(2, 0, 4, 2, false);
  for (bool holeFirst : {false, true}) {
    SCOPED_TRACE(holeFirst ? "hole first" : "outer first");
    Held<MbCurveBoundedSurface> s(
        OnPlane(holeFirst ? std::vector<Loop>{hole, outer} : std::vector<Loop>{outer, hole}));
    double eps = 0.0;
    // Just above the side that both contours share the point is already in the hole, so it is
    // negative there, while (5, 0.003) beside the hole is positive. On the shared side itself the
    // answer is 0, whichever contour comes first.
    EXPECT_LT(s->DistanceToBorder(MbCartPoint(3, 0.003), eps), 0.0);
    EXPECT_EQ(s->PointClassification(MbCartPoint(3, 0.003)), -1);
    EXPECT_GT(s->DistanceToBorder(MbCartPoint(5, 0.003), eps), 0.0);
    EXPECT_EQ(s->DistanceToBorder(MbCartPoint(3, 0.0), eps), 0.0);
    EXPECT_EQ(s->PointClassification(MbCartPoint(3, 0.0)), 0);
  }
}

// Signs and distances against the closed forms on seeded random points.
TEST(CurveBoundedSurface, ClassificationAgreesWithBruteForce) {
  const struct {
    const char* name;
    std::vector<Loop> loops;
  } regions[] = {
      {"square", {Rect(0, 0, 10, 10, true)}},
      {"L-shape", {{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}}},
      {"square with a hole", {Rect(0, 0, 10, 10, true), Rect(3, 3, 6, 5, false)}},
      {"hole touching the border", {Rect(0, 0, 10, 10, true), Rect(2, 0, 4, 2, false)}},
      {"triangle and a triangular hole", {{{0, 0}, {8, 1}, {3, 7}}, {{3, 2}, {3.5, 4}, {5, 2.5}}}},
  };
  // The fixed seed repeats the same points in each run, so a failure can be reproduced.
  std::mt19937 rng(5252);
  std::uniform_real_distribution<double> coord(-1.5, 11.5), near(-0.02, 0.02);
  for (const auto& region : regions) {
    SCOPED_TRACE(region.name);
    Held<MbCurveBoundedSurface> s(OnPlane(region.loops));
    const double tol = std::max(s->GetURegion(), s->GetVRegion());
    int checked = 0;
    for (int i = 0; i < 1500; ++i) {
      MbCartPoint p(coord(rng), coord(rng));
      // Every third point is placed within 0.02 of a border in each direction, because points
      // spread evenly over the square would rarely fall where the rules change. An even i starts
      // from a vertex, where two sides tie, and an odd i from somewhere along a side.
      if (i % 3 == 0) {
        // Near a border: a vertex or a point on a side, moved a little.
        const Loop& l = region.loops[static_cast<size_t>(i) % region.loops.size()];
        const MbCartPoint& a = l[static_cast<size_t>(i / 3) % l.size()];
        const MbCartPoint& b = l[(static_cast<size_t>(i / 3) + 1) % l.size()];
        const double f = (i % 2 == 0) ? 0.0 : std::uniform_real_distribution<double>(0, 1)(rng);
        p = MbCartPoint(a.x + f * (b.x - a.x) + near(rng), a.y + f * (b.y - a.y) + near(rng));
      }
      const double truth = BorderDistance(region.loops, p);
      double eps = 0.0;
      const double d = s->DistanceToBorder(p, eps);
      const int c = s->PointClassification(p);
      if (truth < tol) {
        EXPECT_EQ(c, 0) << p.x << ", " << p.y;
        continue;
      }
      // Between the tolerance and 1e-6 the point is too close to the border for the sign to be
      // judged fairly, so it is left out. Below the tolerance the answer must be 0, as checked
      // above.
      if (truth < 1e-6) continue;
      ++checked;
      const bool in = Inside(region.loops, p);
      EXPECT_NEAR(std::fabs(d), truth, 1e-9) << p.x << ", " << p.y;
      EXPECT_EQ(d > 0.0, in) << p.x << ", " << p.y << " d " << d;
      EXPECT_EQ(c, in ? 1 : -1) << p.x << ", " << p.y;
    }
    // Guards against passing with hardly anything compared: of the 1500 points more than 1000 must
    // have reached the checks on sign and distance.
    EXPECT_GT(checked, 1000);
  }
}

// A contour that is not marked closed has no inside: its distance is unsigned on both sides.
TEST(CurveBoundedSurface, OpenContourCountsByItsUnsignedDistance) {
  Held<MbPlane> plane(new MbPlane());
  MbCurveBoundedSurface s(*plane, 0.0, 10.0, 0.0, 10.0);
  MbContour* open = new MbContour();
  open->AddSegment(new MbLineSegment(MbCartPoint(1, 5), MbCartPoint(9, 5)));
  open->AddSegment(new MbLineSegment(MbCartPoint(9, 5), MbCartPoint(9, 8)));
  MbContourOnSurface* c = new MbContourOnSurface(*plane, *open, true);
  // Adding a curve does not compute the limits, so the contour stays open and the constructor's
  // limits 0 to 10 remain in force until CalculateUVLimits is called below.
  s.AddCurve(*c);
  ASSERT_FALSE(c->IsClosed());
  double eps = 0.0;
  EXPECT_NEAR(s.DistanceToBorder(MbCartPoint(5, 6), eps), 1.0, 1e-12);
  EXPECT_NEAR(s.DistanceToBorder(MbCartPoint(5, 4), eps), 1.0, 1e-12);
  // The nearest point is the corner (9,5), and for the next point it is the start (1,5). Points
  // off the ends of the open line measure to its end points and are positive as well.
  EXPECT_NEAR(s.DistanceToBorder(MbCartPoint(10, 5), eps), 1.0, 1e-12);
  EXPECT_NEAR(s.DistanceToBorder(MbCartPoint(0, 5), eps), 1.0, 1e-12);
  EXPECT_EQ(s.PointClassification(MbCartPoint(5, 5)), 0);
  EXPECT_EQ(s.PointClassification(MbCartPoint(5, 4)), 1);
  // Once the limits are computed it is marked closed and has an inside.
  s.CalculateUVLimits();
  EXPECT_TRUE(c->IsClosed());
  // The limits now come from the contour alone, which spans 1 to 9 in u and 5 to 8 in v, and they
  // replace the 0 to 10 given to the constructor.
  EXPECT_EQ(s.GetUMin(), 1.0);
  EXPECT_EQ(s.GetVMax(), 8.0);
}

TEST(CurveBoundedSurface, CurveClassificationAgainstTheSquare) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 10, 10, true)}));
  const struct {
    const char* what;
    MbCartPoint a, b;
    // The parameters expected on the line, which runs from 0 to 1: border crossings, and ends that
    // lie inside. From -5 to 5 the border u = 0 is met at 5/10 = 0.5, and the end inside adds 1.0.
    // From -5 to 15 the crossings are at 5/20 = 0.25 and 15/20 = 0.75, and no end is added.
    std::vector<double> params;
  } cases[] = {
      {"crossing", {-5, 5}, {5, 5}, {0.5, 1.0}},
      {"inside", {2, 5}, {8, 5}, {0.0, 1.0}},
      {"through", {-5, 5}, {15, 5}, {0.25, 0.75}},
      {"outside", {-5, 5}, {-1, 5}, {}},
      {"from the border inwards", {0, 5}, {5, 5}, {0.0, 1.0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MbLineSegment line(k.a, k.b);
    SArray<double> t;
    SArray<MbVector> shifts;
    // The arrays already hold an entry, because results must be appended after what the caller
    // has. The returned number is the whole length, the old entry included, and the two arrays
    // stay equally long.
    t.Add(42.0);
    shifts.Add(MbVector(1.0, 1.0));
    const int n = s->CurveClassification(line, t, shifts);
    ASSERT_EQ(n, static_cast<int>(t.Count()));
    ASSERT_EQ(t.Count(), 1 + k.params.size());
    EXPECT_EQ(t[0], 42.0);
    for (size_t i = 0; i < k.params.size(); ++i) EXPECT_NEAR(t[i + 1], k.params[i], 1e-9) << i;
    ASSERT_EQ(shifts.Count(), t.Count());
    EXPECT_EQ(shifts[0].x, 1.0);
    for (unsigned i = 1; i < shifts.Count(); ++i) EXPECT_EQ(shifts[i].x == 0.0 && shifts[i].y == 0.0, true);
  }
  // From the border outwards: the start is not added as an inside end.
  MbLineSegment out(MbCartPoint(0, 5), MbCartPoint(-5, 5));
  SArray<double> t;
  SArray<MbVector> shifts;
  s->CurveClassification(out, t, shifts);
  // The far end at u = -5 has the parameter 1 and lies outside, so it must not appear. The start
  // on the border may be reported once or not at all.
  for (double x : t) EXPECT_NE(x, 1.0);
  EXPECT_LE(t.Count(), 1u);
}

TEST(CurveBoundedSurface, PairsWithoutContours) {
  Held<MbPlane> plane(new MbPlane());
  MbCurveBoundedSurface s(*plane, -1.0, 3.0, -2.0, 7.0);
  SArray<MbCartPoint> pairs;
  pairs.Add(MbCartPoint(9, 9));
  // The result counts the whole array and not just the new points: the entry already there plus
  // two ends gives 3, and the call below adds two more to make 5. Without contours the ends are
  // those of the limits.
  EXPECT_EQ(s.GetUPairs(5.0, pairs), 3);
  testkit::ExpectPoint(pairs[1], -1.0, 5.0);
  testkit::ExpectPoint(pairs[2], 3.0, 5.0);
  EXPECT_EQ(s.GetVPairs(0.5, pairs), 5);
  testkit::ExpectPoint(pairs[3], 0.5, -2.0);
  testkit::ExpectPoint(pairs[4], 0.5, 7.0);
}

// The pairs of an iso-line, checked against the classification of points along it.
TEST(CurveBoundedSurface, PairsAlongIsoLines) {
  Held<MbCurveBoundedSurface> s(
      OnPlane({Rect(0, 0, 10, 10, true), Rect(3, 3, 6, 5, false), Rect(7, 1, 8, 9, false)}));
  for (double v : {0.5, 2.0, 4.0, 6.5}) {
    SCOPED_TRACE(v);
    SArray<MbCartPoint> pairs;
    const int n = s->GetUPairs(v, pairs);
    ASSERT_EQ(n, static_cast<int>(pairs.Count()));
    // Each entry into the region is matched by an exit, so the number is even. At v = 4 the line
    // meets 0, 3, 6, 7, 8 and 10.
    ASSERT_EQ(n % 2, 0);
    for (int i = 0; i + 1 < n; ++i) {
      EXPECT_EQ(pairs[i].y, v);
      EXPECT_LE(pairs[i].x, pairs[i + 1].x);
      const MbCartPoint mid(0.5 * (pairs[i].x + pairs[i + 1].x), v);
      // The points come in rising order, so the gaps alternate: from an even index to the next the
      // line is inside, and from an odd index it runs through a hole. At v = 4 that makes 0 to 3
      // inside and 3 to 6 in the first hole.
      EXPECT_EQ(s->PointClassification(mid), i % 2 == 0 ? 1 : -1) << mid.x;
    }
    EXPECT_EQ(s->PointClassification(pairs[0]), 0);
  }
  SArray<MbCartPoint> vpairs;
  // Along u = 7.5 the line meets v = 0, 1, 9 and 10; the middle two are the ends of the narrow
  // hole.
  EXPECT_EQ(s->GetVPairs(7.5, vpairs), 4);
  testkit::ExpectPoint(vpairs[1], 7.5, 1.0);
  testkit::ExpectPoint(vpairs[2], 7.5, 9.0);
}

// A band across the seam of a closed basis: the region's parameters run past the basis's range.
TEST(CurveBoundedSurface, BandAcrossTheSeam) {
  Held<TestTube> tube(new TestTube(1.0, 0.0, 0.0, 0.0, 1.0));
  PArray<MbContour> contours(0, 1, false);
  contours.Add(Polygon(Rect(5.5, 0.2, 2.0 * kPi + 0.5, 0.8, true)));
  Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*tube, contours, true));
  EXPECT_EQ(s->GetUMin(), 5.5);
  // The upper limit stays beyond 2 pi, about 6.78. Folding it back to 0.5 would put the end before
  // the start at 5.5.
  EXPECT_EQ(s->GetUMax(), 2.0 * kPi + 0.5);
  EXPECT_FALSE(s->IsUTouch());
  EXPECT_EQ(s->PointClassification(MbCartPoint(6.5, 0.5)), 1);
  EXPECT_EQ(s->PointClassification(MbCartPoint(3.0, 0.5)), -1);
  EXPECT_EQ(s->PointClassification(MbCartPoint(6.5, 0.9)), -1);
  // Past the seam the point is the tube's at the same angle.
  MbCartPoint3D p, q;
  double u = 2.0 * kPi + 0.25, v = 0.5;
  s->PointOn(u, v, p);
  // The parameter is past the basis's turn but inside the region, so it must come back unchanged.
  // The clamp uses the region's limits.
  EXPECT_EQ(u, 2.0 * kPi + 0.25);
  tube->_PointOn(0.25, 0.5, q);
  testkit::ExpectPoint(p, q, 1e-12);
  double eps = 0.0;
  // The right side is about 0.283 away and the nearest sides in v are 0.3 away, so the right side
  // decides.
  EXPECT_NEAR(s->DistanceToBorder(MbCartPoint(6.5, 0.5), eps), 2.0 * kPi + 0.5 - 6.5, 1e-12);
}

// A point whose foot falls inside the region is measured straight to the surface, here 3 above the
// plane. Outside the region the border is nearest: for (5,5) it is the corner (2,1), and the steps
// 3 and 4 give the distance 5.
TEST(CurveBoundedSurface, DistanceToPointInsideAndOutside) {
  Held<MbCurveBoundedSurface> s(OnPlane({Rect(0, 0, 2, 1, true)}));
  EXPECT_NEAR(s->DistanceToPoint(MbCartPoint3D(1.0, 0.5, 3.0)), 3.0, 1e-9);
  // Beyond the region: the nearest contour.
  EXPECT_NEAR(s->DistanceToPoint(MbCartPoint3D(5.0, 0.5, 0.0)), 3.0, 1e-6);
  EXPECT_NEAR(s->DistanceToPoint(MbCartPoint3D(5.0, 5.0, 0.0)), 5.0, 1e-6);
}

} // namespace

namespace {

// Iso-lines run over the region's range unless a range is given, and lie on the basis.
TEST(CurveBoundedSurface, IsoLinesOverTheRegionsRange) {
  MbPlacement3D place;
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(place, 1.0, 1.0));
  PArray<MbContour> contours(0, 1, false);
  contours.Add(Polygon(Rect(0.5, 0.2, 2.0, 0.6, true)));
  Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*cyl, contours, true));
  ASSERT_NEAR(s->GetUMin(), 0.5, 1e-12);
  ASSERT_NEAR(s->GetUMax(), 2.0, 1e-12);
  struct Case {
    bool alongU;
    double at;
    bool ranged;
    double a, b; // the expected range
  } cases[] = {{true, 0.4, false, 0.5, 2.0},
               {true, 0.4, true, 1.0, 1.5},
               {false, 1.0, false, 0.2, 0.6},
               {false, 1.0, true, 0.3, 0.35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.alongU << " " << c.ranged);
    // The point is used as an interval, x for its start and y for its end, because CurveU and
    // CurveV take a range in this form. A null range means the limits of the region.
    MbCartPoint range(c.a, c.b);
    std::unique_ptr<MbCurve3D> iso(c.alongU ? s->CurveU(c.at, c.ranged ? &range : nullptr)
                                            : s->CurveV(c.at, c.ranged ? &range : nullptr));
    ASSERT_NE(iso, nullptr);
    for (int i = 0; i <= 4; ++i) {
      const double f = i / 4.0;
      double t = iso->GetTMin() + f * (iso->GetTMax() - iso->GetTMin());
      MbCartPoint3D p, q;
      iso->PointOn(t, p);
      // Maps the fraction f of the curve onto the expected range, so that f = 0 and f = 1 give its
      // two ends in the cylinder's parameter.
      const double w = c.a + f * (c.b - c.a);
      double u = c.alongU ? w : c.at, v = c.alongU ? c.at : w;
      cyl->PointOn(u, v, q);
      // Only the ends are compared point by point. Between them the iso-line may run at another
      // speed than the cylinder's parameter, so the inner points are only required to lie on the
      // cylinder and, for a line along u, at the right height.
      if (i == 0 || i == 4) {
        EXPECT_NEAR(p.DistanceToPoint(q), 0.0, Math3D::metricRegion) << i;
      }
      // Every point on the cylinder of radius 1 about z, at the iso-line's height or angle.
      EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-6) << i;
      if (c.alongU) {
        EXPECT_NEAR(p.z, c.at, 1e-9) << i;
      }
    }
  }
}

} // namespace

// Curve images on planes, cylinders, cones, spheres and tori: the closed forms against the curves
// they image (dense samples mapped back onto the curve), their kinds, seams and poles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/tests/project/curve_image_check.h"

namespace {

using testimage::Image;
using testimage::ImageGap;
using testimage::RunsTheCurvesWay;

const double kPi = Math::PI2 / 2.0;
// Largest 3D gap allowed between a curve and the image mapped back onto the surface. The great
// circle through the poles is the one case here held to a looser 1e-6.
const double kExact = 1e-7;

MbPlacement3D Tilted(bool left) {
  return MbPlacement3D(MbCartPoint3D(1.5, -2.0, 0.75), MbVector3D(0.3, -0.4, 1.0), MbVector3D(1.0, 0.5, 0.2),
                       left);
}

// A curve owned by the test through its use count.
struct Held {
  // Takes one use on a freshly made curve and gives it back in the destructor, so a failed ASSERT,
  // which returns from the test early, still releases the curve.
  explicit Held(MbCurve3D* c) : curve(c) { curve->useCount++; }
  ~Held() { curve->Release(); }
  // A copy would release the same curve twice against a single increment, so copying is disabled.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  MbCurve3D* curve;
};

// One row of the plane test. The curve is built by a function of the placement, not stored, so the
// same row yields a curve lying in the plane for both the left and the right frame.
struct ImageCase {
  std::string name;
  std::function<MbCurve3D*(const MbPlacement3D&)> make;
  int kind;   // the image's IsA, or -1 for any
  double tol; // largest gap of the image from the curve
};

// Runs the surface's own GetPrj on the curve and hands the result to an Image. A refused
// projection must leave no result behind and comes back as an empty Image, so callers assert on
// null before they dereference. The checks are EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value. The exactness flag is written on both paths.
Image Project(const MbSurface& s, MbCurve3D& c, bool& exactResult) {
  MbProjCrv record(&c);
  const bool ok = s.GetPrj(record);
  EXPECT_EQ(record.curve, &c); // put back
  exactResult = record.exactResult;
  if (!ok) {
    EXPECT_EQ(record.result, nullptr);
    return Image();
  }
  return Image(record.result);
}

TEST(CurveImagePlane, ClosedFormsOnPlacements) {
  // Each builder maps plane coordinates through PointOn, so its curve lies in the plane by
  // construction and any gap found later comes from the image.
  const std::vector<ImageCase> cases = {
      {"segment",
       [](const MbPlacement3D& p) {
         MbCartPoint3D a, b;
         p.PointOn(0.5, -1.0, a);
         p.PointOn(2.0, 3.0, b);
         return new MbLineSegment3D(a, b);
       },
       mt_LineSegment, kExact},
      {"circle",
       [](const MbPlacement3D& p) {
         // Only the origin is moved, so the circle keeps the axes of the plane and the image
         // differs from it by a shift to (0.25, 0.5).
         MbPlacement3D c(p);
         p.PointOn(0.25, 0.5, c.origin);
         return new MbCircle3D(c, 1.5);
       },
       mt_Ellipse, kExact},
      {"negative circle",
       [](const MbPlacement3D& p) {
         MbPlacement3D c(p);
         p.PointOn(0.25, 0.5, c.origin);
         // The sign of the radius must not change the kind of the image. Position and direction
         // are still checked against the curve itself, so losing the sign on the way would have to
         // get past both.
         return new MbCircle3D(c, -1.5);
       },
       mt_Ellipse, kExact},
      {"ellipse",
       [](const MbPlacement3D& p) {
         MbPlacement3D c(p);
         p.PointOn(-0.25, 0.5, c.origin);
         return new MbEllipse3D(c, 2.0, 0.75);
       },
       mt_Ellipse, kExact},
      {"arc",
       [](const MbPlacement3D& p) {
         MbPlacement3D c(p);
         p.PointOn(1.0, 0.0, c.origin);
         // Unlike the full circles above, a partial one is expected as mt_EllipseArc.
         return new MbArc3D(c, 1.25, 2.0);
       },
       mt_EllipseArc, kExact},
      {"nurbs",
       [](const MbPlacement3D& p) {
         SArray<MbCartPoint3D> pts(0, 4);
         const double uv[][2] = {{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}};
         for (const auto& q : uv) {
           MbCartPoint3D x;
           p.PointOn(q[0], q[1], x);
           pts.Add(x);
         }
         return new MbNurbs3D(4, pts, false);
       },
       mt_Nurbs, kExact},
      {"polyline",
       [](const MbPlacement3D& p) {
         MbCartPoint3D pts[3];
         p.PointOn(0, 0, pts[0]);
         p.PointOn(1, 2, pts[1]);
         p.PointOn(3, 1, pts[2]);
         return new MbPolyline3D(pts, 3, true);
       },
       mt_Polyline, kExact},
      {"trimmed circle",
       [](const MbPlacement3D& p) {
         // The direction argument is -1 here, while the other trimmed curves in these tests use 1
         // with rising bounds, so this row exercises the direction check as well as the position.
         return new MbTrimmedCurve3D(*new MbCircle3D(p, 2.0), 0.5, 2.5, -1, true);
       },
       mt_TrimmedCurve, kExact},
      {"reparametrised segment",
       [](const MbPlacement3D& p) {
         MbCartPoint3D a, b;
         p.PointOn(0, 1, a);
         p.PointOn(2, -1, b);
         // The parameter range 3 to 7 is unrelated to the segment's own. The kind is left open
         // with -1, so this row checks position, direction and exactness only.
         return new MbReparamCurve3D(*new MbLineSegment3D(a, b), 3.0, 7.0);
       },
       -1, kExact},
      {"plane curve of another placement",
       [](const MbPlacement3D& p) {
         // The same plane, its placement turned and moved within it.
         MbPlacement3D q(p);
         // Moving the origin within the plane and turning about the normal changes the 2D
         // coordinates but not the plane. The segment starts at (0, 0) in q, which is (1, 1) in
         // the plane under test, so copying its 2D points unchanged would give a wrong image.
         p.PointOn(1.0, 1.0, q.origin);
         q.Rotate(MbAxis3D(q.origin, q.axisZ), 0.7);
         return new MbPlaneCurve(q, MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 1)), false);
       },
       mt_LineSegment, kExact},
  };
  for (bool left : {false, true}) {
    const MbPlacement3D place = Tilted(left);
    MbPlane plane(place);
    // The limits leave room around all the cases, whose defining points have coordinates no larger
    // than 4.
    plane.SetLimit(-10, -10, 10, 10);
    for (const ImageCase& c : cases) {
      // Built from the same placement as the plane, then owned for one pass of the loop.
      Held curve(c.make(place));
      bool exact = false;
      Image image = Project(plane, *curve.curve, exact);
      ASSERT_NE(image, nullptr) << c.name;
      if (c.kind >= 0) {
        EXPECT_EQ(image->IsA(), c.kind) << c.name;
      }
      EXPECT_LT(ImageGap(plane, *curve.curve, *image), c.tol) << c.name << " left " << left;
      // A reversed image covers the same points as the right one, so direction is tested
      // separately from the gap.
      EXPECT_TRUE(RunsTheCurvesWay(plane, *curve.curve, *image, c.tol)) << c.name << " left " << left;
      EXPECT_TRUE(exact);
    }
  }
}

// Builds the contour a-b-c open and then with the closing segment c-a. The image must agree with
// the contour on being closed, and must have one segment for each segment of the contour: 2 when
// open, 3 when closed.
TEST(CurveImagePlane, ContourCopiesClosedFlag) {
  const MbPlacement3D place = Tilted(false);
  MbPlane plane(place);
  MbCartPoint3D a, b, c;
  place.PointOn(0, 0, a);
  place.PointOn(2, 0, b);
  place.PointOn(1, 2, c);
  for (bool closed : {false, true}) {
    MbContour3D* contour = new MbContour3D();
    contour->AddSegment(*new MbLineSegment3D(a, b), true);
    contour->AddSegment(*new MbLineSegment3D(b, c), true);
    if (closed) contour->AddSegment(*new MbLineSegment3D(c, a), true);
    Held held(contour);
    bool exact = false;
    Image image = Project(plane, *contour, exact);
    ASSERT_NE(image, nullptr);
    // The kind is asserted before the static_cast to MbContour below, which does no check of its
    // own.
    ASSERT_EQ(image->IsA(), mt_Contour);
    EXPECT_EQ(image->IsClosed(), contour->IsClosed());
    EXPECT_EQ(static_cast<const MbContour&>(*image).GetSegmentsCount(), closed ? 3u : 2u);
    EXPECT_LT(ImageGap(plane, *contour, *image), kExact);
  }
}

TEST(CurveImageCylinder, ParallelsGeneratorsAndSections) {
  const double r = 2.0, h = 3.0;
  for (bool left : {false, true}) {
    const MbPlacement3D place = Tilted(left);
    MbCylinderSurface cylinder(place, r, h);
    // With unit axes, a factor such as z * 1.2 is a true distance along the axis.
    MbVector3D z = place.axisZ;
    z.Normalize();
    MbVector3D x = place.axisX;
    x.Normalize();
    // A full parallel, both ways round: a segment of length 2 pi in u by its sense.
    for (bool inverse : {false, true}) {
      // The circle's frame is right-handed even when the cylinder's is left-handed, so the sign of
      // du depends on both left and inverse. That is why only its size is compared below.
      MbPlacement3D cp(place.origin + z * 1.2, z, x, false);
      Held circle(new MbCircle3D(cp, r));
      if (inverse) circle.curve->Inverse();
      bool exact = false;
      Image image = Project(cylinder, *circle.curve, exact);
      ASSERT_NE(image, nullptr);
      ASSERT_EQ(image->IsA(), mt_LineSegment);
      const MbLineSegment& s = static_cast<const MbLineSegment&>(*image);
      const double du = s.GetPoint2().x - s.GetPoint1().x;
      // Both ends of the segment are the same point in space, yet their u must differ by a whole
      // turn. Bringing both into one period would collapse the image to a point.
      EXPECT_NEAR(std::fabs(du), Math::PI2, 1e-9);
      EXPECT_NEAR(s.GetPoint2().y, s.GetPoint1().y, 1e-12);
      EXPECT_LT(ImageGap(cylinder, *circle.curve, *image), kExact) << left << inverse;
      EXPECT_TRUE(RunsTheCurvesWay(cylinder, *circle.curve, *image, kExact));
      // the sense: the image runs with the curve
      MbCartPoint m;
      // The curve and its image may have different parameter ranges, so each is evaluated at the
      // middle of its own range and the two points are compared in space.
      image->_PointOn(0.5 * (image->GetTMin() + image->GetTMax()), m);
      MbCartPoint3D onSurface, onCurve;
      cylinder._PointOn(m.x, m.y, onSurface);
      circle.curve->_PointOn(0.5 * (circle.curve->GetTMin() + circle.curve->GetTMax()), onCurve);
      EXPECT_LT(onSurface.DistanceToPoint(onCurve), kExact);
    }
    // A generator segment.
    {
      MbCartPoint3D a, b;
      // Both ends share u = 1.0, so the image is a segment along v from 0.1 to 0.9, which is 0.8 *
      // 3 = 2.4 of height.
      cylinder._PointOn(1.0, 0.1, a);
      cylinder._PointOn(1.0, 0.9, b);
      Held segment(new MbLineSegment3D(a, b));
      bool exact = false;
      Image image = Project(cylinder, *segment.curve, exact);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->IsA(), mt_LineSegment);
      EXPECT_LT(ImageGap(cylinder, *segment.curve, *image), kExact);
    }
    // A plane section through the axis: a cosine wave, against u with axis X (-1, 0).
    for (bool inverse : {false, true}) {
      const double a = 0.6;
      const MbVector3D y = z | x;
      // The major axis leans down from X by a. With half-length r / cos a, its shadow on X is
      // exactly r, and the minor half-axis along y is r too, so every point of the ellipse lies on
      // the cylinder.
      const MbVector3D major = x * std::cos(a) - z * std::sin(a);
      MbPlacement3D ep(place.origin + z * 1.5, major | y, major, false);
      Held ellipse(new MbEllipse3D(ep, r / std::cos(a), r));
      if (inverse) ellipse.curve->Inverse();
      bool exact = false;
      Image image = Project(cylinder, *ellipse.curve, exact);
      ASSERT_NE(image, nullptr);
      ASSERT_EQ(image->IsA(), mt_Cosinusoid) << left << inverse;
      EXPECT_LT(ImageGap(cylinder, *ellipse.curve, *image), kExact) << left << inverse;
      EXPECT_TRUE(RunsTheCurvesWay(cylinder, *ellipse.curve, *image, kExact)) << left << inverse;
      const MbCosinusoid& wave = static_cast<const MbCosinusoid&>(*image);
      // The end of the major axis is r * tan a = 2 * 0.684 = 1.368 away from the centre in height,
      // and v counts height in units of h, giving an amplitude of about 0.456. The sign may go
      // either way with the direction of the wave's axis, so the absolute value is used.
      EXPECT_NEAR(std::fabs(wave.GetAmplitude()), r * std::tan(a) / h, 1e-12);
      // The centre is at height 1.5 of 3, hence v = 0.5. With the amplitude above, the wave stays
      // between about 0.044 and 0.956, inside the cylinder.
      EXPECT_NEAR(wave.GetLevel(), 0.5, 1e-12);
    }
  }
}

TEST(CurveImageCylinder, EllipticSectionRunningAgainstUHasReversedAxis) {
  MbCylinderSurface cylinder(MbPlacement3D(), 1.0, 1.0);
  const double a = 0.5;
  const MbVector3D major(std::cos(a), 0.0, -std::sin(a));
  MbPlacement3D ep(MbCartPoint3D(0, 0, 0.5), major | MbVector3D(0, 1, 0), major, false);
  // The ellipse's Y is -y there, so it runs against u.
  Held ellipse(new MbEllipse3D(ep, 1.0 / std::cos(a), 1.0));
  bool exact = false;
  Image image = Project(cylinder, *ellipse.curve, exact);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->IsA(), mt_Cosinusoid);
  const MbCosinusoid& wave = static_cast<const MbCosinusoid&>(*image);
  MbVector3D d;
  ellipse.curve->_FirstDer(0.0, d);
  MbVector3D su;
  cylinder._DeriveU(0.0, 0.5, su);
  // The expected direction is computed, not assumed: a negative dot product of the surface's u
  // derivative and the curve's tangent means the curve runs against u, and then the wave's axis X
  // must point to negative x. On a cylinder the u derivative does not depend on v, so taking it at
  // v = 0.5 is enough.
  EXPECT_EQ(wave.GetPlacement().axisX.ax < 0.0, su * d < 0.0);
  EXPECT_LT(ImageGap(cylinder, *ellipse.curve, *image), kExact);
}

TEST(CurveImageCylinder, PolylinesByVerticesTrimmedByPoints) {
  MbCylinderSurface cylinder(MbPlacement3D(), 1.0, 2.0);
  MbCartPoint3D pts[4];
  // The u values pass pi on the way to 4.0, so the image has to go on upwards and not wrap to a
  // negative angle.
  const double uv[][2] = {{0.2, 0.1}, {1.0, 0.4}, {2.5, 0.2}, {4.0, 0.9}};
  for (int i = 0; i < 4; ++i) cylinder._PointOn(uv[i][0], uv[i][1], pts[i]);
  Held polyline(new MbPolyline3D(pts, 4, false));
  bool exact = false;
  Image image = Project(cylinder, *polyline.curve, exact);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->IsA(), mt_Polyline);
  for (int i = 0; i < 4; ++i) {
    MbCartPoint p;
    // An integer parameter i of a polyline is its vertex i, which lets each image vertex be
    // compared with the parameters that made it.
    image->_PointOn(i, p);
    EXPECT_NEAR(p.x, uv[i][0], 1e-12);
    EXPECT_NEAR(p.y, uv[i][1], 1e-12);
  }
  // Through a trimmed curve the polyline is sampled, not taken vertex by vertex.
  Held trimmed(new MbTrimmedCurve3D(*polyline.curve, 0.5, 2.5, 1, true));
  // Only the kind is checked. The chords between vertices run inside the cylinder, so the polyline
  // itself is not on the surface.
  Image sampled = Project(cylinder, *trimmed.curve, exact);
  ASSERT_NE(sampled, nullptr);
  EXPECT_NE(sampled->IsA(), mt_Polyline);
}

TEST(CurveImageCylinder, EllipticCylinderTakesNumericRoute) {
  MbPlacement3D place;
  // The end points come from the stretched surface's own evaluation, so the segment is still one
  // of its generators. No kind is demanded, only that the image lies on the curve.
  place.axisY = place.axisY * 1.5; // X and Y of different lengths
  MbCylinderSurface cylinder(place, 1.0, 2.0);
  MbCartPoint3D a, b;
  cylinder._PointOn(0.3, 0.2, a);
  cylinder._PointOn(0.3, 0.8, b);
  Held segment(new MbLineSegment3D(a, b));
  bool exact = false;
  Image image = Project(cylinder, *segment.curve, exact);
  ASSERT_NE(image, nullptr);
  EXPECT_LT(ImageGap(cylinder, *segment.curve, *image), kExact);
}

TEST(CurveImageCone, ApexGeneratorTakesOtherEndsU) {
  const double angle = kPi / 6, h = 2.0;
  MbConeSurface cone(MbPlacement3D(), 0.0, angle, h);
  MbCartPoint3D apex, b;
  // With a base radius of 0, every u at v = 0 gives this same point, so the 1.1 used here cannot
  // be read back from it. The image has to borrow u from the end at v = 0.8, otherwise it would
  // slant across the cone.
  cone._PointOn(1.1, 0.0, apex);
  cone._PointOn(1.1, 0.8, b);
  Held segment(new MbLineSegment3D(apex, b));
  bool exact = false;
  Image image = Project(cone, *segment.curve, exact);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->IsA(), mt_LineSegment);
  const MbLineSegment& s = static_cast<const MbLineSegment&>(*image);
  EXPECT_NEAR(s.GetPoint1().x, 1.1, 1e-9);
  EXPECT_NEAR(s.GetPoint2().x, 1.1, 1e-9);
  EXPECT_NEAR(s.GetPoint1().y, 0.0, 1e-9);
  EXPECT_LT(ImageGap(cone, *segment.curve, *image), kExact);
  // a parallel
  MbCartPoint3D c;
  cone._PointOn(0.0, 0.5, c);
  // The radius and height are measured from a point of the cone, so the test does not repeat the
  // cone's formula.
  Held circle(new MbCircle3D(MbPlacement3D(MbCartPoint3D(0, 0, c.z)), std::hypot(c.x, c.y)));
  Image parallel = Project(cone, *circle.curve, exact);
  ASSERT_NE(parallel, nullptr);
  EXPECT_EQ(parallel->IsA(), mt_LineSegment);
  EXPECT_LT(ImageGap(cone, *circle.curve, *parallel), kExact);
}

TEST(CurveImageSphere, ParallelsAndMeridians) {
  const double R = 2.0;
  for (bool left : {false, true}) {
    const MbPlacement3D place = Tilted(left);
    MbSphereSurface sphere(place, R);
    MbVector3D z = place.axisZ, x = place.axisX;
    z.Normalize();
    x.Normalize();
    const double lat = 0.4;
    // A parallel at latitude 0.4 has its centre at height 2 * sin 0.4 = 0.779 and a radius of 2 *
    // cos 0.4 = 1.842.
    Held parallel(new MbCircle3D(MbPlacement3D(place.origin + z * (R * std::sin(lat)), z, x, false),
                                 R * std::cos(lat)));
    bool exact = false;
    Image image = Project(sphere, *parallel.curve, exact);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->IsA(), mt_LineSegment);
    EXPECT_LT(ImageGap(sphere, *parallel.curve, *image), kExact);
    EXPECT_TRUE(RunsTheCurvesWay(sphere, *parallel.curve, *image, kExact));
    // A meridian arc short of the poles: constant u.
    MbPlacement3D mp(place.origin, z | x, x, false);
    // The bounds of 1.2 either way stay short of the poles at pi / 2 = 1.571, so u is constant
    // along the whole arc and one segment is enough.
    Held meridian(new MbTrimmedCurve3D(*new MbCircle3D(mp, R), -1.2, 1.2, 1, true));
    Image m = Project(sphere, *meridian.curve, exact);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->IsA(), mt_LineSegment);
    const MbLineSegment& s = static_cast<const MbLineSegment&>(*m);
    EXPECT_NEAR(s.GetPoint1().x, s.GetPoint2().x, 1e-12);
    EXPECT_LT(ImageGap(sphere, *meridian.curve, *m), kExact);
    EXPECT_TRUE(RunsTheCurvesWay(sphere, *meridian.curve, *m, kExact));
  }
}

TEST(CurveImageSphere, GreatCircleThroughBothPolesIsSplitAndJoined) {
  const double R = 1.5;
  for (bool left : {false, true}) {
    const MbPlacement3D place = Tilted(left);
    MbSphereSurface sphere(place, R);
    MbVector3D z = place.axisZ, x = place.axisX;
    z.Normalize();
    x.Normalize();
    // In the plane of the axis and X, starting off the poles.
    MbPlacement3D cp(place.origin, x | z, x, false);
    // Turning by 0.3 puts the start of the circle off both the equator and the poles, so both
    // poles fall inside the parameter range and not at its ends.
    cp.Rotate(MbAxis3D(place.origin, x | z), 0.3);
    Held circle(new MbCircle3D(cp, R));
    bool exact = false;
    Image image = Project(sphere, *circle.curve, exact);
    ASSERT_NE(image, nullptr);
    // At each pole u jumps by half a turn while the point in space moves on smoothly. One joined
    // curve must still come out, not separate pieces.
    EXPECT_EQ(image->IsA(), mt_Nurbs);
    EXPECT_LT(ImageGap(sphere, *circle.curve, *image), 1e-6) << left;
    EXPECT_TRUE(RunsTheCurvesWay(sphere, *circle.curve, *image, 1e-6)) << left;
    // The only use left must be the one taken by Held: splitting the curve may not leave an extra
    // reference on it.
    EXPECT_EQ(circle.curve->useCount, 1);
  }
}

TEST(CurveImageTorus, ParallelsAndMeridianCircles) {
  const double R = 3.0, r = 1.0;
  for (bool left : {false, true}) {
    const MbPlacement3D place = Tilted(left);
    MbTorusSurface torus(place, R, r);
    MbVector3D z = place.axisZ, x = place.axisX;
    z.Normalize();
    x.Normalize();
    const double v = 0.7;
    // At v = 0.7 the parallel lies at height sin 0.7 = 0.644 with radius 3 + cos 0.7 = 3.765.
    Held parallel(new MbCircle3D(MbPlacement3D(place.origin + z * (r * std::sin(v)), z, x, false),
                                 R + r * std::cos(v)));
    bool exact = false;
    Image image = Project(torus, *parallel.curve, exact);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->IsA(), mt_LineSegment);
    EXPECT_LT(ImageGap(torus, *parallel.curve, *image), kExact);
    // The tube's cross-section at u = 0 both ways: v spans a whole turn.
    for (bool inverse : {false, true}) {
      // The tube's circle is centred at distance R from the axis and starts at its outermost
      // point, at distance R + r = 4.
      Held meridian(new MbCircle3D(MbPlacement3D(place.origin + x * R, x | z, x, false), r));
      if (inverse) meridian.curve->Inverse();
      Image m = Project(torus, *meridian.curve, exact);
      ASSERT_NE(m, nullptr);
      ASSERT_EQ(m->IsA(), mt_LineSegment);
      const MbLineSegment& s = static_cast<const MbLineSegment&>(*m);
      // As with the parallel of the cylinder, a closed circle must keep a full turn between its
      // ends, here in v. Either sign is accepted, since the curve is run both ways.
      EXPECT_NEAR(std::fabs(s.GetPoint2().y - s.GetPoint1().y), Math::PI2, 1e-9);
      EXPECT_LT(ImageGap(torus, *meridian.curve, *m), kExact) << left << inverse;
      EXPECT_TRUE(RunsTheCurvesWay(torus, *meridian.curve, *m, kExact)) << left << inverse;
    }
  }
}

} // namespace

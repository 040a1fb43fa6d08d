// The evolution surface: evaluation against finite differences and closed forms, the origin rules,
// a translation-only spine, correction beyond the range, the iso-curve of the spine motion, the
// circular pipe, the factories, scaling, the planar offset, the spline form and the grid lines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/containers/sarray.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/plane_curves.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/detail/carried_form.h"
#include "vw3surf/tests/swept/evolution_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using swept::Held;
using swept::SpineHold;
using testkit::At;

// The last argument asks for the extending form, so a v outside the range is evaluated where it
// stands and not pulled back. Taking u and v by value lets the tests pass literals.
MbVector3D D(const MbSurface& s, int k, double u, double v) {
  return testkit::detail::SurfaceDerivativeOf(s, k, u, v, true);
}

// ---- evaluation ------------------------------------------------------------------------------

TEST(EvolutionSurface, DerivativesAgreeWithFiniteDifferences) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> pipe(swept::PipeAlong(*spine, 1.0));
  Held<MbEvolutionSurface> arc(swept::ArcAlong(*spine));
  // The same checks run on two profiles, the closed circle and the open arc, because their origins
  // differ: the pipe's lies on the spine start, the arc's does not.
  for (MbEvolutionSurface* s : {pipe.obj, arc.obj}) {
    // Samples are placed at 10 and 55 percent of the profile's own range, so one loop serves both
    // surfaces. For a range of 0 to 2 pi they are about 0.63 and 3.46, clear of the seam.
    const double us[] = {s->GetUMin() + 0.1 * (s->GetUMax() - s->GetUMin()),
                         s->GetUMin() + 0.55 * (s->GetUMax() - s->GetUMin())};
    for (double u : us)
      for (double v : {0.05, 0.37, 0.81}) {
        // Inside the range the extending and the correcting forms have to give the same
        // derivatives, so each point is checked with the flag both ways.
        swept::ExpectCarriedDerivatives(*s, u, v, true, 1e-5, 1e-5);
        swept::ExpectCarriedDerivatives(*s, u, v, false, 1e-5, 1e-5);
        testkit::ExpectNormalDerivatives(*s, u, v, 1e-5, 1e-6);
      }
    // Beyond the range the extending forms go on with the same formula.
    swept::ExpectCarriedDerivatives(*s, us[0], 1.02, true, 1e-5, 1e-5);
    testkit::ExpectFormsAgree(*s);
  }
}

// The expected value holds no term from the third derivative of the turning frame, which is why it
// may not vary with u. The zero tolerance demands the curve's own result, passed on unchanged.
TEST(EvolutionSurface, DeriveVVVIsTheSpineCurvesThirdDerivativeWhateverU) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> s(swept::ArcAlong(*spine));
  for (double v : {0.1, 0.6}) {
    MbVector3D s3;
    spine->GetCurve()._ThirdDer(v, s3);
    for (double u : {0.0, 0.3, 1.0}) {
      testkit::ExpectVector(D(*s, testkit::detail::sdVVV, u, v), s3, 0.0);
      // Copies go into the call because the correcting functions can write back into their
      // parameters, as PointOn does with v further down. The loop variables must keep their values
      // for the next pass.
      double a = u, b = v;
      MbVector3D d;
      s->DeriveVVV(a, b, d);
      testkit::ExpectVector(d, s3, 0.0);
    }
  }
}

// A pipe along a circle is a torus; along a straight segment a cylinder.
TEST(EvolutionSurface, PipesEqualTheTorusAndTheCylinder) {
  // The tube radius is smaller than the ring radius, so the distance from the axis runs from 3.75
  // to 6.25. It never reaches zero, and the divisions by rho below are well defined.
  const double R = 5.0, r = 1.25;
  MbCircle3D* circle = new MbCircle3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), R);
  SpineHold ring(new MbSpine(*circle, false, true));
  Held<MbEvolutionSurface> torus(swept::PipeAlong(*ring, r));
  MbLineSegment3D* line = new MbLineSegment3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(1, 2, 9));
  SpineHold straight(new MbSpine(*line, false, true));
  Held<MbEvolutionSurface> cylinder(swept::PipeAlong(*straight, r));
  // Nine steps each way include both ends of both ranges, so the seams of the torus and the end
  // circles of the cylinder are tested along with the inside.
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const double fu = i / 8.0, fv = j / 8.0;
      {
        const double u = torus->GetUMin() + fu * (torus->GetUMax() - torus->GetUMin());
        const double v = torus->GetVMin() + fv * (torus->GetVMax() - torus->GetVMin());
        const MbCartPoint3D p = At(*torus, u, v);
        const double rho = std::hypot(p.x, p.y);
        // This is the implicit equation of the torus: in the half plane through the axis, the
        // point lies on a circle of radius r about (R, 0). At (6.25, 0, 0) rho is 6.25 and
        // hypot(1.25, 0) gives 1.25.
        EXPECT_NEAR(std::hypot(rho - R, p.z), r, 1e-12);
        // The normal points along the tube's radius.
        MbVector3D n;
        torus->_Normal(u, v, n);
        // R * p.x / rho and R * p.y / rho give the nearest point of the ring's centre circle, so
        // the difference runs from the tube's centre to the surface point.
        MbVector3D radial(p.x - R * p.x / rho, p.y - R * p.y / rho, p.z);
        radial /= radial.Length();
        // The absolute value accepts a normal pointing into the tube or out of it; the test fixes
        // the line of the normal, not its side.
        EXPECT_NEAR(std::fabs(n * radial), 1.0, 1e-12);
      }
      {
        const double u = cylinder->GetUMin() + fu * (cylinder->GetUMax() - cylinder->GetUMin());
        const double v = cylinder->GetVMin() + fv * (cylinder->GetVMax() - cylinder->GetVMin());
        const MbCartPoint3D p = At(*cylinder, u, v);
        EXPECT_NEAR(std::hypot(p.x - 1.0, p.y - 2.0), r, 1e-12);
        // The segment climbs from z = 3 to z = 9, and the height must grow in proportion to v:
        // halfway along it is 3 + 6 * 0.5 = 6. The section circle therefore stays level.
        EXPECT_NEAR(p.z, 3.0 + 6.0 * fv, 1e-12);
      }
    }
  EXPECT_TRUE(torus->IsUClosed());
  EXPECT_TRUE(torus->IsVClosed());
}

// The origin O is the point of the profile's space that rides on the spine. One flag chooses
// between the spine's start and the profile's weight centre, and the shift w is applied in both
// cases.
TEST(EvolutionSurface, TheStartEdgeFollowsTheOriginRule) {
  SpineHold spine(swept::HelixSpine());
  const MbPlacement3D place = swept::StartPlacement(*spine);
  const MbVector3D w(0.3, -0.2, 0.1);
  for (bool atSpine : {true, false}) {
    SCOPED_TRACE(atSpine);
    MbPlaneCurve* arc = testkit::PlaneNurbsArc(place, 2.0);
    Held<MbEvolutionSurface> s(new MbEvolutionSurface(*arc, *spine, atSpine, w, true));
    MbCartPoint3D centre;
    arc->CalculateWeightCentre(centre);
    const MbCartPoint3D start = spine->GetCurve().GetLimitPoint(1);
    // The shift is subtracted from the origin. Points are placed relative to O, so moving O by -w
    // moves the whole surface by +w.
    testkit::ExpectPoint(s->GetOrigin(), (atSpine ? start : centre) - w, 1e-15);
    for (double u : {0.0, 0.4, 1.0}) {
      MbCartPoint3D c;
      arc->_PointOn(u, c);
      // Spine start: the form shifted by w; weight centre: that centre at S(vmin) + w.
      const MbCartPoint3D expect = atSpine ? c + w : c + (start - centre) + w;
      // At the start the frame has not turned, so the point is S0 + C(u) - O, with S0 the spine
      // start. O = S0 - w gives C + w; O = centre - w gives C + (S0 - centre) + w.
      testkit::ExpectPoint(At(*s, u, 0.0), expect, 1e-12);
    }
  }
}

TEST(EvolutionSurface, ATranslationOnlySpineMovesTheFormWithoutTurningIt) {
  MbNurbs3D* helix = HelixNurbs3D(false);
  // The second constructor argument, true here and false for the other spines built in these
  // tests, makes the spine carry the profile without turning it.
  SpineHold spine(new MbSpine(*helix, true, true));
  Held<MbEvolutionSurface> s(swept::ArcAlong(*spine));
  for (double v : {0.2, 0.7}) {
    MbCartPoint3D sv;
    helix->_PointOn(v, sv);
    MbVector3D s1;
    helix->_FirstDer(v, s1);
    for (double u : {0.1, 0.8}) {
      MbCartPoint3D c;
      s->GetCurve()._PointOn(u, c);
      // No matrix appears in the expected point: the offset of C(u) from the origin is added to
      // S(v) just as it is at the start.
      testkit::ExpectPoint(At(*s, u, v), sv + (c - s->GetOrigin()), 1e-12);
      // With a frame that does not turn, v enters through S(v) alone. The first derivative is thus
      // the spine's at every u, and the mixed derivatives below must be exactly zero, not merely
      // small.
      testkit::ExpectVector(D(*s, testkit::detail::sdV, u, v), s1, 1e-12);
      testkit::ExpectVector(D(*s, testkit::detail::sdUV, u, v), MbVector3D(), 0.0);
      testkit::ExpectVector(D(*s, testkit::detail::sdUVV, u, v), MbVector3D(), 0.0);
    }
  }
}

TEST(EvolutionSurface, BeyondVmaxTheCorrectingFormClampsAndTheExtendingOneExtends) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> s(swept::PipeAlong(*spine, 1.0));
  // The range of v ends at 1.0, so 1.2 lies beyond it. PointOn takes its parameters by reference
  // and writes the corrected value back, which the next check reads from v.
  double u = 1.0, v = 1.2;
  MbCartPoint3D p;
  s->PointOn(u, v, p);
  EXPECT_EQ(v, 1.0);
  testkit::ExpectPoint(p, At(*s, 1.0, 1.0), 1e-12);
  // At does not clamp, so this is the point on the extended surface at the same nominal
  // parameters.
  const MbCartPoint3D ext = At(*s, 1.0, 1.2);
  MbCartPoint3D sv;
  spine->GetCurve()._PointOn(1.2, sv);
  EXPECT_NEAR(ext.DistanceToPoint(sv), 1.0, 1e-9); // still on the tube about the extended spine
  // Clamping would put both points in one place. The distance of more than one tube radius shows
  // that the extending form really moved on along the spine.
  EXPECT_GT(ext.DistanceToPoint(p), 1.0);
}

// Points along u at one v compute the frame once.
TEST(EvolutionSurface, PointsAlongUAtOneVComputeTheFrameOnce) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> s(swept::PipeAlong(*spine, 1.0));
  // The counter has to be read from the surface's own spine, since that is the one its evaluations
  // drive.
  const MbSpine& own = s->GetSpine();
  // The count is compared as a difference, so frames computed before the loop do not matter.
  const uint64_t before = own.GetFrameCount();
  for (int i = 0; i < 100; ++i) {
    // Both parameters are set afresh on each pass because the calls take them by reference. u goes
    // up to 99 * 0.06 = 5.94, which stays below 2 pi.
    double u = i * 0.06, v = 0.4;
    MbCartPoint3D p;
    s->PointOn(u, v, p);
    MbVector3D d;
    s->DeriveU(u, v, d);
    s->DeriveV(u, v, d);
  }
  // The loop makes 300 evaluations at one v. The first computes the frame and the rest,
  // derivatives included, must find it stored for that v; a second computation would mean that the
  // stored frame was dropped or not recognised.
  EXPECT_EQ(own.GetFrameCount() - before, 1u);
}

// ---- the spine motion ------------------------------------------------------------------------

TEST(EvolutionSurface, CurveUIsTheFormCarriedByTheSpineMotion) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> arc(swept::ArcAlong(*spine));
  Held<MbEvolutionSurface> pipe(swept::PipeAlong(*spine, 1.0));
  for (MbEvolutionSurface* s : {arc.obj, pipe.obj}) {
    const double v = 0.45;
    // The iso-curve is a new object that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<MbCurve3D> iso(s->CurveU(v, nullptr));
    ASSERT_NE(iso, nullptr);
    const MbSurface& cs = *s;
    MbMatrix3D m;
    static_cast<const MbEvolutionSurface&>(cs).TransformMatrix(v, m); // callable on a const surface
    MbCartPoint3D start = spine->GetCurve().GetLimitPoint(1);
    // The motion takes C to S(v) + (C - S0) . M, whereas the surface has S(v) + (C - O) . M. The
    // two differ by (S0 - O) . M, so this gap is turned by the frame at v before it is added.
    MbVector3D gap = start - s->GetOrigin();
    gap.Transform(m);
    for (double f : {0.0, 0.3, 1.0}) {
      const double u = s->GetUMin() + f * (s->GetUMax() - s->GetUMin());
      MbCartPoint3D q;
      // The fraction f is mapped onto the curve's own range separately from the surface's u range,
      // so the check does not need the two ranges to agree.
      iso->_PointOn(iso->GetTMin() + f * (iso->GetTMax() - iso->GetTMin()), q);
      // The iso-curve of PointOn differs by (S(vmin) - O) . M(v): zero for the pipe.
      testkit::ExpectPoint(q + gap, At(*s, u, v), 1e-9);
    }
    // The pipe has its origin on the spine start, so its gap vanishes. The arc must show a real
    // gap, otherwise adding it above would prove nothing.
    if (s == pipe.obj)
      EXPECT_LT(gap.Length(), 1e-15);
    else
      EXPECT_GT(gap.Length(), 0.1);
  }
}

// ---- the circular pipe, factories ------------------------------------------------------------

TEST(EvolutionSurface, TheCircularPipeHasItsRadiusAndTurnsWithTheDirectionCurve) {
  MbLineSegment3D spineCurve(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 6));
  // Seen along the spine, this line swings from the x axis to the y axis, a quarter turn. At v =
  // 0.5 it passes through (0.5, 0.5), so the zero direction of the circle points at 45 degrees
  // there.
  MbLineSegment3D direction(MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 6));
  for (double radius : {1.5, -1.5}) {
    SCOPED_TRACE(radius);
    Held<MbEvolutionSurface> s(
        new MbEvolutionSurface(radius, 0.0, 2 * kPi, 0.0, 1.0, spineCurve, direction, false, false));
    EXPECT_TRUE(s->IsUClosed());
    EXPECT_FALSE(s->IsVClosed());
    EXPECT_EQ(s->GetUMax(), 2 * kPi);
    EXPECT_TRUE(s->IsOriginAtSpine());
    // u = 0 points toward the direction curve at every v, at the radius's size.
    for (double v : {0.0, 0.5, 1.0}) {
      const MbCartPoint3D p = At(*s, 0.0, v);
      MbCartPoint3D d;
      direction._PointOn(v, d);
      // The spine point at v has the same height as the direction point, so dropping z leaves the
      // vector from the one to the other, perpendicular to the spine.
      MbVector3D toward(d.x, d.y, 0.0);
      toward /= toward.Length();
      testkit::ExpectPoint(p, MbCartPoint3D(0, 0, 6 * v) + toward * 1.5, 1e-9);
      // The negative radius runs the circle the other way (left-handed placement).
      const MbCartPoint3D q = At(*s, kPi / 2, v);
      // The operator | is the cross product and * between vectors the dot product. For toward =
      // (1, 0, 0), side is (0, -1, 0), so a circle running from x to y gives -1.5 after a quarter
      // turn, and one running the other way gives +1.5.
      const MbVector3D side = toward | MbVector3D(0, 0, 1);
      EXPECT_NEAR((q - MbCartPoint3D(0, 0, 6 * v)) * side, radius > 0 ? -1.5 : 1.5, 1e-9);
    }
  }
  // A part of the circle and of the spine.
  Held<MbEvolutionSurface> part(
      new MbEvolutionSurface(1.0, 0.5, 2.0, 0.25, 0.75, spineCurve, direction, false, false));
  EXPECT_FALSE(part->IsUClosed());
  // A part keeps the parameters of the full spine; its range is 0.25 to 0.75 and is not stretched
  // to 0 to 1.
  EXPECT_EQ(part->GetVMin(), 0.25);
  // At v = 0.25 the direction line is at (0.75, 0.25, 1.5) and the spine at (0, 0, 1.5). Their
  // difference, normalised, is the circle's zero direction, and y completes the right-handed frame
  // for the cosine and sine below.
  MbVector3D x(0.75, 0.25, 0.0);
  x /= x.Length();
  const MbVector3D y = MbVector3D(0, 0, 1) | x;
  testkit::ExpectPoint(At(*part, 0.5, 0.25), MbCartPoint3D(0, 0, 1.5) + x * std::cos(0.5) + y * std::sin(0.5),
                       1e-12);
}

TEST(EvolutionSurface, FactoriesBuildNewSurfacesOfCountZero) {
  SpineHold spine(swept::HelixSpine());
  MbCircle3D circle(swept::StartPlacement(*spine), 1.0);
  MbLineSegment3D direction(MbCartPoint3D(0, 0, 50), MbCartPoint3D(0, 0, 60));
  // The factories return surfaces that nobody holds yet. The unique_ptr can delete them because
  // their count is still zero; a caller who shares one by count must not do this as well.
  std::unique_ptr<MbEvolutionSurface> a(CreateEvolutionSurface(circle, *spine, true, MbVector3D(), false));
  std::unique_ptr<MbEvolutionSurface> b(
      CreateEvolutionSurface(circle, spine->GetCurve(), true, MbVector3D(), false, false));
  std::unique_ptr<MbEvolutionSurface> c(
      CreatePipeSurface(circle, spine->GetCurve(), direction, true, MbVector3D(), false, false, false));
  for (MbEvolutionSurface* s : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(s->GetUseCount(), 0);
    EXPECT_EQ(s->IsA(), 58);
    // A count of one means that the surface is the sole holder of its spine, also when it was
    // built from a spine that the test itself still holds.
    EXPECT_EQ(s->GetSpine().useCount, 1);
    // With a zero shift and the origin at the spine start, the profile is left where it was drawn,
    // so the first corner of the surface is the circle's first point.
    testkit::ExpectPoint(At(*s, 0.0, 0.0), circle.GetLimitPoint(1), 1e-12);
  }
  EXPECT_NE(c->GetSpine().GetDirectionCurve(), nullptr);
  // Building from a spine and building from its bare curve must give the same surface, as a and b
  // otherwise have equal arguments.
  EXPECT_TRUE(a->IsSame(*b));
}

// ---- comparisons ------------------------------------------------------------------------------

TEST(EvolutionSurface, ComparisonsLookAtTheCurvesTheSpineAndTheOriginRule) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> s(swept::ArcAlong(*spine));
  std::unique_ptr<MbEvolutionSurface> copy(s->Duplicate());
  EXPECT_TRUE(copy->IsSame(*s));
  EXPECT_TRUE(copy->IsEqual(*s));
  EXPECT_NE(&copy->GetSpine(), &s->GetSpine()); // a spine of its own
  // The profile, spine and shift are those of s; the origin flag is the one thing that differs, so
  // the next check isolates it.
  Held<MbEvolutionSurface> other(new MbEvolutionSurface(s->GetCurve(), *spine, true, s->GetShift(), false));
  EXPECT_FALSE(other->IsSame(*s)); // another origin rule
  // IsEqual is looser than IsSame: another origin rule passes, another kind of profile, as with
  // the pipe below, does not. In the cases here its answer agrees with whether SetEqual succeeds.
  EXPECT_TRUE(other->IsEqual(*s));
  EXPECT_TRUE(other->SetEqual(*s));
  EXPECT_TRUE(other->IsSame(*s));
  // SetEqual has to take over the origin rule too. The zero tolerance demands the same numbers,
  // not just a nearby point.
  testkit::ExpectPoint(At(*other, 0.3, 0.6), At(*s, 0.3, 0.6), 0.0);
  Held<MbEvolutionSurface> pipe(swept::PipeAlong(*spine, 1.0));
  EXPECT_FALSE(pipe->IsEqual(*s));
  EXPECT_FALSE(pipe->SetEqual(*s));
}

// ---- changes of shape ------------------------------------------------------------------------

TEST(EvolutionSurface, TransformMoveAndRotateCarryEverything) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> s(swept::ArcAlong(*spine));
  MbMatrix3D m;
  m.Scale(1.5);
  // Points are row vectors here, so the translation sits in the fourth row: the matrix enlarges by
  // 1.5 and then moves by (2, 0, -1).
  m.El(3, 0) = 2.0;
  m.El(3, 2) = -1.0;
  const MbAxis3D axis(MbCartPoint3D(1, 0, 0), MbVector3D(0, 1, 1));
  // Each case pairs a change of the surface with the same change of a single point. The point
  // functions take their argument by value and so can alter it freely.
  struct Case {
    const char* name;
    std::function<void(MbSurface&)> change;
    std::function<MbCartPoint3D(MbCartPoint3D)> point;
  } cases[] = {
      {"move", [](MbSurface& x) { x.Move(MbVector3D(1, 2, 3)); },
       [](MbCartPoint3D p) { return p + MbVector3D(1, 2, 3); }},
      {"rotate", [&](MbSurface& x) { x.Rotate(axis, 0.7); },
       [&](MbCartPoint3D p) {
         p.Rotate(axis, 0.7);
         return p;
       }},
      {"transform", [&](MbSurface& x) { x.Transform(m); },
       [&](MbCartPoint3D p) {
         p.Transform(m);
         return p;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new copy, so the changes do not pile up and s stays the reference.
    std::unique_ptr<MbEvolutionSurface> copy(s->Duplicate());
    c.change(*copy);
    // The same u and v are used on both sides: these three changes must keep the parametrization
    // as well as the shape.
    for (double u : {0.1, 0.7})
      for (double v : {0.0, 0.3, 0.9}) testkit::ExpectPoint(At(*copy, u, v), c.point(At(*s, u, v)), 1e-9);
  }
}

TEST(EvolutionSurface, ScaleRescalesBothParametersAndTheShape) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> s(swept::ArcAlong(*spine));
  std::unique_ptr<MbEvolutionSurface> copy(s->Duplicate());
  double ru = 0.0, rv = 0.0;
  // The return value reports that the parameters were rescaled, and the two factors come back
  // through ru and rv.
  EXPECT_TRUE(copy->Scale(2.0, 2.0, 2.0, ru, rv));
  // The NURBS arc and the NURBS spine rescale by their control points over their ranges.
  EXPECT_GT(ru, 0.0);
  EXPECT_GT(rv, 0.0);
  EXPECT_NEAR(copy->GetUMax(), s->GetUMax() * ru, 1e-12);
  EXPECT_NEAR(copy->GetVMax(), s->GetVMax() * rv, 1e-12);
  for (double fu : {0.2, 0.6})
    for (double fv : {0.1, 0.5}) {
      const MbCartPoint3D p = At(*s, fu, fv);
      // A point keeps its place on the surface but is found at the multiplied parameters: if ru
      // were 2, the point from u = 0.2 would now be at 0.4. Using the old parameters would compare
      // different points.
      testkit::ExpectPoint(At(*copy, fu * ru, fv * rv), MbCartPoint3D(2 * p.x, 2 * p.y, 2 * p.z), 1e-9);
    }
}

// ---- the planar offset ------------------------------------------------------------------------

TEST(EvolutionSurface, APlaneProfilePerpendicularToTheSpineOffsetsIntoAnEvolutionSurface) {
  SpineHold spine(swept::HelixSpine());
  const MbPlacement3D start = swept::StartPlacement(*spine);
  Held<MbEvolutionSurface> tube(
      new MbEvolutionSurface(*testkit::PlaneCircle(start, 1.0), *spine, true, MbVector3D(), true));
  for (double d : {0.25, -0.25}) {
    std::unique_ptr<MbSurface> off(tube->Offset(d, false));
    // The offset stays an evolution surface because a circle square to the spine offsets within
    // its own plane: radius 1.0 becomes 1.25 or 0.75 and the spine is unchanged.
    ASSERT_EQ(off->IsA(), 58);
    for (double u : {0.3, 2.0})
      for (double v : {0.0, 0.5, 1.0}) {
        MbCartPoint3D sv;
        spine->GetCurve()._PointOn(v, sv);
        EXPECT_NEAR(At(*off, u, v).DistanceToPoint(sv), 1.0 + d, 1e-9);
        // Toward the surface's normal for a positive distance.
        MbVector3D n;
        tube->_Normal(u, v, n);
        MbCartPoint3D q;
        double uu = u, vv = v;
        // The offset's parameters need not match the tube's, so the expected point is projected
        // onto it, starting from the old u and v. A surface on the wrong side would miss by about
        // 0.5, far above the tolerance.
        off->NearPointProjection(At(*tube, u, v) + n * d, uu, vv, false);
        off->_PointOn(uu, vv, q);
        EXPECT_NEAR(q.DistanceToPoint(At(*tube, u, v) + n * d), 0.0, 1e-7);
      }
  }
  // Oblique to the spine's start: the generic offset.
  MbPlacement3D oblique(start.origin, start.axisZ + start.axisX * 0.5, start.axisX, false);
  Held<MbEvolutionSurface> slanted(
      new MbEvolutionSurface(*testkit::PlaneCircle(oblique, 1.0), *spine, true, MbVector3D(), true));
  std::unique_ptr<MbSurface> generic(slanted->Offset(0.25, false));
  EXPECT_EQ(generic->IsA(), gt_OffsetSurface);
}

// The offset of an open profile carried by its weight centre keeps the surface's origin: the new
// profile's own centre lies elsewhere, and taking it would move the surface off the distance.
TEST(EvolutionSurface, TheOffsetOfAnOpenProfileLiesAtTheDistance) {
  MbLineSegment3D* line = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 5));
  SpineHold spine(new MbSpine(*line, false, true));
  Held<MbEvolutionSurface> s(swept::ArcAlong(*spine));
  // The half cylinder's axis: the arc centre carried.
  const MbCartPoint3D axisPoint =
      swept::StartPlacement(*spine).origin + (spine->GetCurve().GetLimitPoint(1) - s->GetOrigin());
  for (double d : {0.5, -0.5}) {
    std::unique_ptr<MbSurface> off(s->Offset(d, false));
    ASSERT_EQ(off->IsA(), 58);
    EXPECT_EQ(static_cast<MbEvolutionSurface&>(*off).GetOrigin(), s->GetOrigin());
    for (double u : {0.0, 0.3, 0.8})
      for (double v : {0.0, 0.6}) {
        const MbCartPoint3D p = At(*off, u, v);
        const double rho = std::hypot(p.x - axisPoint.x, p.y - axisPoint.y);
        // The half cylinder has radius 2, so the offset must lie at 2.5 or 1.5 from the axis. The
        // absolute value leaves open which sign goes outward.
        EXPECT_NEAR(std::fabs(rho - 2.0), std::fabs(d), 1e-9);
      }
  }
}

// ---- the spline form -------------------------------------------------------------------------

TEST(EvolutionSurface, IsoCurvesAreTakenAtEveryEighthInterpolationParameterAndTheLast) {
  struct Case {
    int count;
    bool closed;
    std::vector<int> indices;
  } cases[] = {
      {17, false, {0, 8, 16}}, {18, false, {0, 8, 16, 17}}, {18, true, {0, 8, 16}}, {2, false, {0, 1}},
      {1, false, {0}},
  };
  for (const Case& c : cases) {
    SArray<int> got;
    detail::CarriedIsoIndices(c.count, c.closed, got);
    // The count is asserted first, since the loop below uses it to index the expected list.
    ASSERT_EQ(got.Count(), c.indices.size()) << c.count;
    for (unsigned i = 0; i < got.Count(); ++i) EXPECT_EQ(got[i], c.indices[i]);
  }
}

TEST(EvolutionSurface, NurbsPassesThroughItsGridAndFollowsTheSurfaceBetween) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> pipe(swept::PipeAlong(*spine, 1.0));
  Held<MbEvolutionSurface> arc(swept::ArcAlong(*spine));
  for (MbEvolutionSurface* s : {pipe.obj, arc.obj}) {
    SCOPED_TRACE(s == pipe.obj ? "pipe" : "arc");
    const int before = s->GetUseCount();
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr);
    // The conversion may hold the surface for a time, but it must give back what it took.
    EXPECT_EQ(s->GetUseCount(), before);
    MbNurbs3D form;
    // The pipe's circle is parametrized by angle and its rational form is not, so the comparison
    // below needs the converted profile and not the circle itself.
    ASSERT_TRUE(s->GetCurve().Nurbs(form, s->GetUMin(), s->GetUMax(), 1, false));
    form.UnClamped(false);
    // The profile's control points run along the columns of the spline's net, one column for each.
    EXPECT_EQ(n->GetWeights().ColumnCount(), form.pointList.Count());
    MbCube box;
    s->AddYourGabaritTo(box);
    const double size = box.GetDiagonal();
    for (int i = 0; i <= 6; ++i)
      for (double fv : {0.0, 0.13, 0.5, 0.77, 1.0}) {
        const double u = s->GetUMin() + i / 6.0 * (s->GetUMax() - s->GetUMin());
        const double v = s->GetVMin() + fv * (s->GetVMax() - s->GetVMin());
        // At both ends an iso-curve is interpolated, so the spline must meet the surface almost
        // exactly. In between it is an approximation, and its tolerance grows with the diagonal of
        // the box.
        const double tol = (fv == 0.0 || fv == 1.0) ? 1e-10 : Math3D::approxEpsilon * size;
        // The spline's u is the form NURBS's: S(v) + (N(u) - O) . M(v).
        MbCartPoint3D expect;
        form._PointOn(u, expect);
        MbMatrix3D m;
        s->TransformMatrix(v, m);
        expect.Transform(m);
        MbVector3D gap = spine->GetCurve().GetLimitPoint(1) - s->GetOrigin();
        gap.Transform(m);
        testkit::ExpectPoint(At(*n, u, v), expect + gap, tol);
      }
  }
}

// A surface nobody holds converts and stays alive, unheld, for its caller (LeakSanitizer sees a
// count left raised).
TEST(EvolutionSurface, ConvertingASurfaceOfCountZeroLeavesItsCountAtZero) {
  SpineHold spine(swept::HelixSpine());
  // The surface is deliberately left without a holder. If the conversion took a hold and released
  // it in the ordinary way, the count would return to zero and the surface would be deleted under
  // its caller.
  MbEvolutionSurface* s = swept::ArcAlong(*spine);
  ASSERT_EQ(s->GetUseCount(), 0);
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  EXPECT_NE(n, nullptr);
  EXPECT_EQ(s->GetUseCount(), 0);
  delete s;
}

// ---- grid lines ------------------------------------------------------------------------------

TEST(EvolutionSurface, GridLinesEndWithTwoEqualIntervals) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> s(swept::PipeAlong(*spine, 1.0));
  for (int kind : {0, 1}) {
    SArray<double> us, vs;
    us.Add(-7.0); // appended to, not emptied
    // The kind decides what the number means to the surface: a sag for kind 0, a deviation for
    // kind 1. The loop below picks the matching step function by the same test.
    const double sag = kind > 0 ? 0.2 : 0.05;
    s->GetTesselation(sag, kind, 0.0, 2 * kPi, 0.0, 1.0, us, vs);
    EXPECT_EQ(us[0], -7.0);
    // The checks below read vs[m - 3], and m is unsigned, so fewer than three values must stop the
    // test here.
    ASSERT_GE(vs.Count(), 3u);
    EXPECT_EQ(vs[0], 0.0);
    EXPECT_EQ(vs[vs.Count() - 1], 1.0);
    const unsigned m = vs.Count();
    EXPECT_NEAR(vs[m - 1] - vs[m - 2], vs[m - 2] - vs[m - 3], 1e-15);
    // The inner values are the spine curve's steps.
    for (unsigned j = 1; j + 2 < m; ++j) {
      const double step = kind > 0 ? s->DeviationStepV(0.0, vs[j - 1], sag) : s->StepV(0.0, vs[j - 1], sag);
      EXPECT_NEAR(vs[j] - vs[j - 1], step, 1e-12);
    }
    // Index 0 still holds the -7.0 put in beforehand, so the first line in u is at index 1.
    EXPECT_EQ(us[1], 0.0);
    EXPECT_EQ(us[us.Count() - 1], 2 * kPi);
  }
  // Reversed ranges are taken in order.
  SArray<double> us, vs;
  // Both ranges are given from high to low, yet the lines must still come out from low to high.
  // These arrays start empty, so the first line is at index 0.
  s->GetTesselation(0.05, 0, 2 * kPi, 0.0, 1.0, 0.0, us, vs);
  EXPECT_EQ(vs[0], 0.0);
  EXPECT_EQ(us[0], 0.0);
}

} // namespace

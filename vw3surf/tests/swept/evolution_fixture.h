#pragma once
// The spines, profiles and carried surfaces the tests of the evolution and exaction surfaces share.

#include <gtest/gtest.h>

#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/plane_curves.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/swept/evolution_surface.h"
#include "vw3surf/swept/exaction_surface.h"
#include "vw3surf/swept/spine.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace swept {

// A spine held by one count for a scope.
struct SpineHold {
  explicit SpineHold(MbSpine* s) : obj(s) { ++obj->useCount; }
  ~SpineHold() { obj->Release(); }
  SpineHold(const SpineHold&) = delete;
  SpineHold& operator=(const SpineHold&) = delete;
  MbSpine* operator->() const { return obj; }
  MbSpine& operator*() const { return *obj; }
  MbSpine* obj;
};

// A new spine (count 0) on the ten-turn helix (HelixNurbs3D, over [0, 1]), turning frame.
inline MbSpine* HelixSpine() { return new MbSpine(*HelixNurbs3D(false), false, true); }

// The spine's start frame: origin S(tmin), z the start tangent, x the start normal.
inline MbPlacement3D StartPlacement(const MbSpine& spine) {
  const MbCurve3D& c = spine.GetCurve();
  return MbPlacement3D(c.GetLimitPoint(1), spine.GetStartTangent(), spine.GetStartNormal(), false);
}

// The pipe of radius r along the spine: the circle about the start tangent at the start point,
// originAtSpine true, no shift. New (count 0).
inline MbEvolutionSurface* PipeAlong(const MbSpine& spine, double r) {
  MbCircle3D* circle = new MbCircle3D(StartPlacement(spine), r);
  return new MbEvolutionSurface(*circle, spine, true, MbVector3D(), true);
}

// The open half circle of radius 2 (a plane NURBS) in the plane perpendicular to the spine's
// start, carried with its weight centre at the start point plus (0.3, -0.2, 0.1). New.
inline MbEvolutionSurface* ArcAlong(const MbSpine& spine) {
  MbPlaneCurve* arc = testkit::PlaneNurbsArc(StartPlacement(spine), 2.0);
  return new MbEvolutionSurface(*arc, spine, false, MbVector3D(0.3, -0.2, 0.1), true);
}

// The start and end cut normals of the exaction fixtures: tilted from the spine's start and end
// tangents.
inline MbVector3D StartCut(const MbSpine& spine) {
  return spine.GetStartTangent() + spine.GetStartNormal() * 0.3;
}
inline MbVector3D EndCut(MbSpine& spine) {
  double t = spine.GetCurve().GetTMax();
  spine.CalculateMatrix(t);
  return spine.GetTangent() + spine.GetBinormal() * 0.25 - spine.GetNormal() * 0.1;
}

// The pipe of radius r cut at both ends by StartCut and EndCut. New.
inline MbExactionSurface* CutPipeAlong(MbSpine& spine, double r, double angle0 = 0.5, double angle1 = 0.5) {
  MbCircle3D* circle = new MbCircle3D(StartPlacement(spine), r);
  return new MbExactionSurface(*circle, spine, true, MbVector3D(), StartCut(spine), EndCut(spine), angle0,
                               angle1, true);
}

// Every derivative but Pvvv (the spine curve's third derivative alone, by design) against central
// differences of the form one order below.
inline void ExpectCarriedDerivatives(const MbSurface& s, double u, double v, bool extending, double tol,
                                     double h) {
  using namespace testkit::detail;
  for (const SurfaceRelation& r : kSurfaceRelations) {
    if (r.k == sdVVV) continue;
    const MbVector3D exact = SurfaceDerivativeOf(s, r.k, u, v, extending);
    const double du = r.byU ? h : 0.0, dv = r.byU ? 0.0 : h;
    const MbVector3D fd = (SurfaceDerivativeOf(s, r.of, u + du, v + dv, extending) -
                           SurfaceDerivativeOf(s, r.of, u - du, v - dv, extending)) /
                          (2.0 * h);
    ExpectNearVector(exact, fd, tol,
                     Where(extending ? "extending" : "correcting", u, v) + ": " + SurfaceDerivativeName(r.k));
  }
}

} // namespace swept

/*
 * Carries points, derivatives and normals of surfaces and edge curves into view space in two
 * stages: the solid's matrix first, then, for a central projection, the perspective map or its
 * derivative. The curve functions build on one another: the normal comes from the tangent, the
 * tangent from the projected derivative, and that from the view-space derivative. Face normals go
 * from a side's 2D curve to surface parameters, with an optional step inward, and then to the view
 * normal. A caller may hand in a view point it already has to save an evaluation, but it must
 * belong to the same parameters and be taken before the perspective map.
 */
#include "vw3topo/hidden/view_projection.h"

#include <algorithm>
#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/outline/implicit_out_curve.h"
#include "vw3surf/outline/view_normal.h"

namespace {

// The point or vector in view space; central points then go through the perspective map.
void ToViewPoint(const MbDetachMatrix& m, MbCartPoint3D& p, MbCartPoint3D* view) {
  p.Transform(m.matrix);
  // Copied between the two steps, because the perspective derivatives need the point as it was
  // before the map.
  if (view != nullptr) *view = p;
  if (m.central) p.Perspective(m.distance);
}

// The view point of a surface point: the given one, else _PointOn(u, v) transformed.
MbCartPoint3D SurfaceViewPoint(const MbDetachSurface& s, double u, double v, const MbCartPoint3D* view) {
  if (view != nullptr) return *view;
  MbCartPoint3D p;
  s.surface->_PointOn(u, v, p);
  p.Transform(s.matrix->matrix);
  return p;
}

// Expects d in the solid's own space and changes it in place. Under a parallel projection the
// matrix is enough, so view is not read and no surface point is evaluated.
void ProjectSurfaceVector(const MbDetachSurface& s, double u, double v, MbVector3D& d,
                          const MbCartPoint3D* view) {
  d.Transform(s.matrix->matrix);
  if (s.matrix->central) d.PspDerivative(s.matrix->distance, SurfaceViewPoint(s, u, v, view));
}

// Needs a space curve; the callers test for it first. When view is given, t is neither read nor
// corrected.
MbCartPoint3D CurveViewPoint(const MbDetachCurve& c, double& t, const MbCartPoint3D* view) {
  if (view != nullptr) return *view;
  MbCartPoint3D p;
  c.edge->curve->PointOn(t, p);
  p.Transform(c.edge->matrix->matrix);
  return p;
}

double Hypot(const MbVector& v) { return std::hypot(v.x, v.y); }

// The side's 2D curve and detach surface; either may be null.
const MbCurve2D* SideCurve(const MbDetachEdge& e, bool plus) {
  if (e.curves2D == nullptr) return nullptr;
  return plus ? e.curves2D->plusCurve : e.curves2D->minusCurve;
}

} // namespace

void ProjectSurfacePoint(const MbDetachSurface& s, double u, double v, MbCartPoint3D& p,
                         MbCartPoint3D* view) {
  s.surface->_PointOn(u, v, p);
  ToViewPoint(*s.matrix, p, view);
}

void ProjectSurfaceDerivativeU(const MbDetachSurface& s, double u, double v, MbVector3D& d,
                               const MbCartPoint3D* view) {
  if (s.surface->IsA() == gt_FilletSurface)
    _FilletDeriveU(*s.surface, u, v, d);
  else
    s.surface->_DeriveU(u, v, d);
  ProjectSurfaceVector(s, u, v, d, view);
}

void ProjectSurfaceDerivativeV(const MbDetachSurface& s, double u, double v, MbVector3D& d,
                               const MbCartPoint3D* view) {
  s.surface->_DeriveV(u, v, d);
  ProjectSurfaceVector(s, u, v, d, view);
}

double SurfaceNormalZ(const MbDetachSurface& s, double u, double v) {
  const MbDetachMatrix& m = *s.matrix;
  return NormalZ(u, v, *s.surface, m.matrix, m.distance, m.central, s.face->IsSameSense());
}

void SurfaceViewNormal(const MbDetachSurface& s, double u, double v, MbVector3D& n) {
  const MbDetachMatrix& m = *s.matrix;
  Normal(u, v, *s.surface, m.matrix, m.distance, m.central, s.face->IsSameSense(), n);
}

double SurfaceDepth(const MbDetachSurface& s, double u, double v) {
  MbCartPoint3D p;
  s.surface->_PointOn(u, v, p);
  p.Transform(s.matrix->matrix);
  return p.z;
}

void ProjectCurvePoint(const MbDetachCurve& c, double& t, MbCartPoint& p, MbCartPoint3D* view) {
  if (c.edge->curve == nullptr) return;
  MbCartPoint3D q;
  c.edge->curve->PointOn(t, q);
  ToViewPoint(*c.edge->matrix, q, view);
  p = MbCartPoint(q.x, q.y);
}

void ViewCurveDerivative(const MbDetachCurve& c, double& t, MbVector3D& d, const MbCartPoint3D* view,
                         MbVector3D* transformed) {
  if (c.edge->curve == nullptr) return;
  const MbDetachMatrix& m = *c.edge->matrix;
  // FirstDer may correct t, so the view point is evaluated from a copy of the parameter as it was
  // passed in.
  double tt = t;
  c.edge->curve->FirstDer(t, d);
  d.Transform(m.matrix);
  if (transformed != nullptr) *transformed = d;
  if (m.central) d.PspDerivative(m.distance, CurveViewPoint(c, tt, view));
}

void ProjectCurveDerivative(const MbDetachCurve& c, double& t, MbVector& d, const MbCartPoint3D* view,
                            MbVector3D* transformed) {
  // Tested here as well because ViewCurveDerivative returns without writing w when there is no
  // curve, and d would then be overwritten.
  if (c.edge->curve == nullptr) return;
  MbVector3D w;
  ViewCurveDerivative(c, t, w, view, transformed);
  d = MbVector(w.x, w.y);
}

void ProjectCurveSecondDerivative(const MbDetachCurve& c, double& t, MbVector& d, const MbCartPoint3D* view,
                                  const MbVector3D* firstDer) {
  if (c.edge->curve == nullptr) return;
  const MbDetachMatrix& m = *c.edge->matrix;
  double tt = t;
  MbVector3D w;
  c.edge->curve->SecondDer(t, w);
  w.Transform(m.matrix);
  // The perspective map is not linear, so its second derivative also depends on the first. That
  // one must have gone through the matrix only; a derivative already mapped would be mapped twice.
  if (m.central) {
    MbVector3D d1;
    if (firstDer != nullptr) {
      d1 = *firstDer;
    } else {
      double t1 = tt;
      c.edge->curve->FirstDer(t1, d1);
      d1.Transform(m.matrix);
    }
    w.PspDerivative2(m.distance, CurveViewPoint(c, tt, view), d1);
  }
  d = MbVector(w.x, w.y);
}

double CurveDepth(const MbDetachCurve& c, double& t) {
  if (c.edge->curve == nullptr) return 0.0;
  MbCartPoint3D p;
  c.edge->curve->PointOn(t, p);
  p.Transform(c.edge->matrix->matrix);
  return p.z;
}

void ProjectedCurveTangent(const MbDetachCurve& c, double t, MbVector& tangent) {
  tangent = MbVector(0.0, 0.0);
  const MbCurve3D* curve = c.edge->curve;
  if (curve == nullptr) return;
  MbVector d;
  double tt = t;
  ProjectCurveDerivative(c, tt, d);
  double len = Hypot(d);
  if (len < Math3D::lengthEpsilon) {
    // The step comes from the whole curve's range, so it can be longer than the piece. With a
    // range of 0 to 100 the step is 0.01; on a piece from 2 to 2.005 with t = 2.002, 2.012 is too
    // high and 1.992 too low, so 2.0025 is used.
    const double step = (curve->GetTMax() - curve->GetTMin()) * 0.0001;
    double r = t + step;
    if (r > c.tmax) r = t - step;
    // A piece shorter than two steps: its middle is the one parameter inside it that differs from t
    // wherever t stands.
    if (r < c.tmin) r = 0.5 * (c.tmin + c.tmax);
    ProjectCurveDerivative(c, r, d);
    len = Hypot(d);
    if (len < Math3D::lengthEpsilon) return;
  }
  tangent = MbVector(d.x / len, d.y / len);
}

void ProjectedCurveNormal(const MbDetachCurve& c, double t, MbVector& normal, MbVector* tangent) {
  MbVector tau;
  ProjectedCurveTangent(c, t, tau);
  // Handed out before the reversal: the caller's tangent follows the curve's parameter, and only
  // the normal depends on forward. A tangent (1, 0) gives the normal (0, 1) on a forward piece and
  // (0, -1) otherwise.
  if (tangent != nullptr) *tangent = tau;
  if (!c.forward) tau = MbVector(-tau.x, -tau.y);
  normal = MbVector(-tau.y, tau.x);
}

void InwardDirection(const MbDetachEdge& e, double t, MbVector& dir, bool plus) {
  dir = MbVector(0.0, 0.0);
  const MbCurve2D* curve = SideCurve(e, plus);
  const MbDetachSurface* side = plus ? e.plus : e.minus;
  if (curve == nullptr || side == nullptr) return;
  MbVector d;
  double tt = t;
  curve->FirstDer(tt, d);
  const double len = Hypot(d);
  // A zero derivative is not divided and ends as a zero direction.
  if (len != 0.0) d = MbVector(d.x / len, d.y / len);
  const bool o = e.orientation != e.matrix->mirrored;
  const bool faceSense = side->face->IsSameSense();
  // The two sides use opposite tests, so with equal face senses and equal tangents they point
  // opposite ways. With orientation true, mirrored false and face sense true, a tangent (1, 0)
  // gives (0, 1) for plus and (0, -1) for minus.
  const bool negate = plus ? o != faceSense : o == faceSense;
  if (negate) d = MbVector(-d.x, -d.y);
  dir = MbVector(-d.y, d.x);
}

void ScaleParamStep(const MbSurface& s, const MbCartPoint& uv, MbVector& step) {
  const double su = s.DeviationStepU(uv.x, uv.y, Math3D::deviateSag);
  const double sv = s.DeviationStepV(uv.x, uv.y, Math3D::deviateSag);
  const double au = std::fabs(step.x), av = std::fabs(step.y);
  // The two near-zero tests come before the divisions below. A zero step takes this branch and
  // stays zero.
  if (au < Math3D::angleEpsilon) {
    step.y *= sv;
  } else if (av < Math3D::angleEpsilon) {
    step.x *= su;
  } else {
    // The smaller ratio satisfies both bounds. For a step (0.6, 0.8) with su = 0.3 and sv = 0.2
    // the ratios are 0.5 and 0.25, giving (0.15, 0.2).
    const double k = std::min(su / au, sv / av);
    step = MbVector(step.x * k, step.y * k);
  }
}

void FaceNormalAtCurve(const MbDetachEdge& e, double t, MbVector3D& n, bool plus, bool inside) {
  n = MbVector3D(0.0, 0.0, 0.0);
  if (!plus && SideCurve(e, false) == nullptr) plus = true;
  const MbCurve2D* curve = SideCurve(e, plus);
  const MbDetachSurface* side = plus ? e.plus : e.minus;
  if (curve == nullptr || side == nullptr || side->surface == nullptr) return;
  MbCartPoint uv;
  double tt = t;
  curve->PointOn(tt, uv);
  if (inside) {
    MbVector dir;
    // Receives plus after the switch above, so the direction belongs to the same curve and surface
    // as uv. If it is zero, the normal is taken on the edge itself.
    InwardDirection(e, t, dir, plus);
    ScaleParamStep(*side->surface, uv, dir);
    uv = MbCartPoint(uv.x + dir.x, uv.y + dir.y);
  }
  SurfaceViewNormal(*side, uv.x, uv.y, n);
}

void ProjectedFaceNormal(const MbDetachCurve& c, double t, MbVector& n, bool plus) {
  MbVector3D w;
  FaceNormalAtCurve(*c.edge, t, w, plus, false);
  n = MbVector(w.x, w.y);
  const double len = Hypot(n);
  // A normal pointing straight along the view has no x or y, so it gives zero rather than a
  // direction.
  if (len != 0.0) n = MbVector(n.x / len, n.y / len);
}

namespace {

bool HasOutlines(const MbDetachSurface* s) { return s != nullptr && s->hasOutlines && s->surface != nullptr; }

// Whether the outline's middle point is to be sought by the exact outline solver.
bool SeeksExactPoint(const MbSurface& s, bool central) {
  // A false result is no failure: the caller then takes the surface point under the 2D curve.
  switch (s.IsA()) {
  case gt_ConeSurface: {
    const char kind = static_cast<const MbConeSurface&>(s).CheckType();
    return central && kind != 'N' && kind != 'O';
  }
  case gt_CylinderSurface: {
    const char kind = static_cast<const MbCylinderSurface&>(s).CheckType();
    return central && kind != 'N' && kind != 'O';
  }
  case gt_ExtrusionSurface:
    return central;
  default:
    return true;
  }
}

} // namespace

void MiddleViewPoint(const MbDetachCurve& c, MbCartPoint3D& p, MbCartPoint& uvPlus, MbCartPoint& uvMinus) {
  const MbDetachEdge& e = *c.edge;
  const MbDetachMatrix& m = *e.matrix;
  double t = 0.5 * (c.tmin + c.tmax);
  const bool plusOut = HasOutlines(e.plus), minusOut = HasOutlines(e.minus);
  const MbCurve2D* plusCurve = SideCurve(e, true);
  const MbCurve2D* minusCurve = SideCurve(e, false);
  // Set once p holds a point from a surface; while it is false, the space curve supplies p.
  bool onSurface = false;
  if (!e.outline) {
    if (plusOut && plusCurve != nullptr) {
      double tt = t;
      plusCurve->PointOn(tt, uvPlus);
    }
    if (minusOut && minusCurve != nullptr) {
      double tt = t;
      minusCurve->PointOn(tt, uvMinus);
    }
    // Both sides' parameters are filled before p is chosen. The plus surface comes first, and the
    // minus surface is used only when the plus side has no outlines.
    if (plusOut && plusCurve != nullptr) {
      e.plus->surface->_PointOn(uvPlus.x, uvPlus.y, p);
      onSurface = true;
    } else if (!plusOut && minusOut && minusCurve != nullptr) {
      e.minus->surface->_PointOn(uvMinus.x, uvMinus.y, p);
      onSurface = true;
    }
  } else if (plusOut && plusCurve != nullptr) {
    const MbSurface& s = *e.plus->surface;
    double tt = t;
    if (SeeksExactPoint(s, m.central))
      onSurface = MbImplicitOutCurve(s, *plusCurve, m.matrix, m.central, m.distance).ExPointOn(tt, p, uvPlus);
    if (!onSurface) {
      // Restarts from the middle, so the fallback does not depend on what the solver did to tt.
      tt = t;
      plusCurve->PointOn(tt, uvPlus);
      s._PointOn(uvPlus.x, uvPlus.y, p);
      onSurface = true;
    }
  }
  if (!onSurface) {
    // Leaves before the transform, which would otherwise move a value the caller had left in p.
    if (e.curve == nullptr) return;
    e.curve->PointOn(t, p);
  }
  p.Transform(m.matrix);
  if (m.central) {
    // Put back after the map, so p ends with mapped x and y but the depth from before it.
    const double depth = p.z;
    p.Perspective(m.distance);
    p.z = depth;
  }
}

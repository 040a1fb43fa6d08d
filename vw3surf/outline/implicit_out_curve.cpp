// Exact outline points: Newton across the approximating 2D curve on the silhouette function.
#include "vw3surf/outline/implicit_out_curve.h"

#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/outline/view_normal.h"
#include "vw3surf/surface/surface.h"

namespace {

// The derivatives of one evaluation in view coordinates.
struct Frame {
  MbVector3D su, sv, suu, suv, svv;
  MbCartPoint3D p;
};

// Fills only what the caller needs: the second derivatives stay unset when second is false, and p
// stays unset without perspective. For a fillet surface the partials involving u come from the
// _FilletDerive functions, while the pure v partials still come from the surface itself.
void Evaluate(const MbImplicitOutCurve& c, double u, double v, bool second, Frame& fr) {
  const MbSurface& s = *c.surface;
  const MbMatrix3D& m = *c.matrix;
  const bool fillet = s.IsA() == gt_FilletSurface;
  s._DeriveV(u, v, fr.sv);
  if (fillet)
    _FilletDeriveU(s, u, v, fr.su);
  else
    s._DeriveU(u, v, fr.su);
  fr.su.Transform(m);
  fr.sv.Transform(m);
  if (second) {
    s._DeriveVV(u, v, fr.svv);
    if (fillet) {
      _FilletDeriveUU(s, u, v, fr.suu);
      _FilletDeriveUV(s, u, v, fr.suv);
    } else {
      s._DeriveUU(u, v, fr.suu);
      s._DeriveUV(u, v, fr.suv);
    }
    fr.svv.Transform(m);
    fr.suu.Transform(m);
    fr.suv.Transform(m);
  }
  if (c.perspective) {
    s._PointOn(u, v, fr.p);
    fr.p.Transform(m);
  }
}

MbVector3D AsVector(const MbCartPoint3D& p) { return MbVector3D(p.x, p.y, p.z); }

// The 8 corrections of NewtonIter.
constexpr int kOutCorrections = 8;

} // namespace

// Only the addresses are kept, so the surface, the curve and the matrix must outlive this object.
MbImplicitOutCurve::MbImplicitOutCurve(const MbSurface& s, const MbCurve2D& c, const MbMatrix3D& m, bool psp,
                                       double d)
    : matrix(&m), perspective(psp), distance(d), surface(&s), curve(&c) {}

// The value is zero where the transformed normal Su x Sv has no z component or, in perspective,
// where it is perpendicular to the vector from the view origin to the point.
void MbImplicitOutCurve::NormalZ(MbCartPoint& uv, double& f) const {
  Frame fr;
  Evaluate(*this, uv.x, uv.y, false, fr);
  if (perspective)
    f = (fr.su | fr.sv) * AsVector(fr.p);
  else
    f = fr.su.x * fr.sv.y - fr.su.y * fr.sv.x;
}

void MbImplicitOutCurve::NormalZUV(MbCartPoint& uv, double& f, double& fu, double& fv) const {
  Frame fr;
  Evaluate(*this, uv.x, uv.y, true, fr);
  const MbVector3D &Su = fr.su, &Sv = fr.sv, &Suu = fr.suu, &Suv = fr.suv, &Svv = fr.svv;
  if (perspective) {
    // N * P is a triple product, so its derivatives follow the product rule, with Su and Sv as the
    // derivatives of P.
    const MbVector3D P = AsVector(fr.p), N = Su | Sv;
    f = N * P;
    fu = ((Suu | Sv) + (Su | Suv)) * P + N * Su;
    fv = ((Suv | Sv) + (Su | Svv)) * P + N * Sv;
  } else {
    f = Su.x * Sv.y - Su.y * Sv.x;
    fu = Suu.x * Sv.y + Su.x * Suv.y - Suu.y * Sv.x - Su.y * Suv.x;
    fv = Suv.x * Sv.y + Su.x * Svv.y - Suv.y * Sv.x - Su.y * Svv.x;
  }
}

// The slope across the curve is taken once at the start, so later corrections need only NormalZ.
// Returns 2 at a node point, with uv left on the curve, 1 when converged, 0 when the corrections
// fail, -1 for a vanishing slope and -2 without a usable tangent; t is not changed.
int MbImplicitOutCurve::NewtonIter(double& t, MbCartPoint& uv, double eps) const {
  double tt = t;
  curve->PointOn(tt, uv);
  if (curve->IsNodePoint(t, eps)) return 2;
  double fs, fu, fv;
  NormalZUV(uv, fs, fu, fv);
  tt = t;
  MbVector tau;
  curve->FirstDer(tt, tau);
  if (tau.Length() < Math3D::determinantMin) {
    // the tangent of the level line of f, or the u direction (corrections along v)
    if (std::fabs(fu) >= Math3D::lengthEpsilon)
      tau.Init(-fv / fu, 1.0);
    else
      tau.Init(1.0, 0.0);
    if (!(tau.Length() > Math3D::determinantMin)) return -2;
  }
  const double length = tau.Length();
  if (!(length > Math3D::determinantMin)) return -2;
  tau.Init(tau.x / length, tau.y / length);
  const MbVector n(-tau.y, tau.x);
  // With tangent (1, 0) the normal is (0, 1), so d = fv and only v is corrected.
  const double d = fu * n.x + fv * n.y;
  if (!(std::fabs(d) > Math3D::determinantMin)) return -1;
  double f = fs;
  for (int k = 1;; ++k) {
    const double s = f / d;
    // The negated comparison also rejects a NaN step, before uv is moved.
    if (!(std::fabs(s) <= Math3D::deltaMax)) return 0;
    uv.x -= s * n.x;
    uv.y -= s * n.y;
    if (std::fabs(s * n.x) < eps && std::fabs(s * n.y) < eps) return 1;
    if (k >= kOutCorrections) return 0;
    NormalZ(uv, f);
    // The residual is compared with the starting one, not with the previous one, so it may grow
    // between corrections as long as it stays below fs.
    if (!(std::fabs(fs) - std::fabs(f) >= Math3D::lengthEpsilon)) return 0;
  }
}

// A node point counts as success; on failure point is untouched, but uv may have been changed.
bool MbImplicitOutCurve::ExPointOn(double& t, MbCartPoint3D& point, MbCartPoint& uv) const {
  if (NewtonIter(t, uv, Math3D::constParamEpsilon) <= 0) return false;
  surface->_PointOn(uv.x, uv.y, point);
  return true;
}

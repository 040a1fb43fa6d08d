// The spline surface's sample counts and parameter steps: the two-way knot-span march of the NURBS
// curves (the per-span rules SurStep and SurDeviationStep) run along one parameter direction of the
// surface at the other parameter fixed.
#include <algorithm>
#include <cmath>

#include "core/nurbs/evaluation.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/detail/sur_march.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/spline_surface_data.h"

namespace {

// The length bound of the sag steps: the relative change of the first derivative along one step.
constexpr double kSagStepLength = 0.39;

// One parameter direction of the surface as the two-way march sees a curve: the derivatives along
// it at the other parameter fixed, its knots, and the one-sided derivatives at a knot taken
// Math3D::lengthEpsilon inside the span just finished.
class DirectionView {
public:
  using Vec = MbVector3D;
  DirectionView(const MbSplineSurface& s, bool u, double other)
      : s_(s), u_(u), other_(other), knots_(u ? s.GetUKnots() : s.GetVKnots()),
        order_(u ? s.GetUDegree() : s.GetVDegree()), span_(order_ - 1) {}

  void Derivs(double& t, Vec* d1, Vec* d2, Vec* d3) const {
    double a = u_ ? t : other_, b = u_ ? other_ : t;
    if (d1 != nullptr) u_ ? s_.DeriveU(a, b, *d1) : s_.DeriveV(a, b, *d1);
    if (d2 != nullptr) u_ ? s_.DeriveUU(a, b, *d2) : s_.DeriveVV(a, b, *d2);
    if (d3 != nullptr) u_ ? s_.DeriveUUU(a, b, *d3) : s_.DeriveVVV(a, b, *d3);
    if (d1 == nullptr && d2 == nullptr && d3 == nullptr) {
      MbCartPoint3D p;
      s_.PointOn(a, b, p);
    }
    t = u_ ? a : b;
    int span = 0;
    MbSplineSurface::FindKnotSpan(t, knots_, span, order_ - 1, int(knots_.Count()) - order_);
    span_ = span;
  }
  Vec KnotDer(int span, double knot, int der) const {
    const bool end = span + 1 < int(knots_.Count()) && knot == knots_[unsigned(span + 1)];
    double t = end ? knot - Math3D::lengthEpsilon : knot + Math3D::lengthEpsilon;
    Vec d1, d2, d3;
    Derivs(t, der == 1 ? &d1 : nullptr, der == 2 ? &d2 : nullptr, der == 3 ? &d3 : nullptr);
    return der == 1 ? d1 : (der == 2 ? d2 : d3);
  }
  int LastSpan() const { return span_; }
  const SArray<double>& Knots() const { return knots_; }
  int Degree() const { return order_ - 1; }
  int Count() const { return int(knots_.Count()) - order_; }
  double Range() const { return u_ ? s_.GetUMax() - s_.GetUMin() : s_.GetVMax() - s_.GetVMin(); }
  bool Closed() const { return u_ ? s_.IsUClosed() : s_.IsVClosed(); }
  static double CrossLength(const Vec& a, const Vec& b) { return (a | b).Length(); }

private:
  const MbSplineSurface& s_;
  bool u_;
  double other_;
  const SArray<double>& knots_;
  int order_;
  mutable int span_;
};

detail::MarchLimits Limits() {
  return detail::MarchLimits{Math3D::lengthEpsilon, Math3D::paramEpsilon, false};
}

// How far t lies beyond [tmin, tmax] in an open direction: 0 within the range, in a closed
// direction, and for a t that is not finite.
double BeyondRange(double t, double tmin, double tmax, bool closed) {
  if (closed || !std::isfinite(t)) return 0.0;
  return t < tmin ? tmin - t : (t > tmax ? t - tmax : 0.0);
}

} // namespace

double MbSplineSurface::StepU(double u, double v, double sag) const {
  _CheckParam(u, v);
  MoveOffPole(true, u, v);
  return StepD(true, u, v, sag, true, kSagStepLength) + StraightRun(true, u);
}

double MbSplineSurface::StepV(double u, double v, double sag) const {
  _CheckParam(u, v);
  MoveOffPole(false, u, v);
  return StepD(false, u, v, sag, true, kSagStepLength) + StraightRun(false, v);
}

double MbSplineSurface::DeviationStepU(double u, double v, double angle) const {
  _CheckParam(u, v);
  MoveOffPole(true, u, v);
  double step = 0.0;
  if (!NetDeviationStep(true, u, v, angle, step)) step = DeviationStepD(true, u, v, angle);
  return step + StraightRun(true, u);
}

double MbSplineSurface::DeviationStepV(double u, double v, double angle) const {
  _CheckParam(u, v);
  MoveOffPole(false, u, v);
  double step = 0.0;
  if (!NetDeviationStep(false, u, v, angle, step)) step = DeviationStepD(false, u, v, angle);
  return step + StraightRun(false, v);
}

double MbSplineSurface::StraightRun(bool uDirection, double t) const {
  // The steps the two-sided recursion takes from both ends of a net interval keep their own
  // measure, so that a step near a border sums as it always did.
  if (uDegree <= 0 || netStepDepth > 0) return 0.0;
  const double beyond = uDirection ? BeyondRange(t, GetUMin(), GetUMax(), uClosed)
                                   : BeyondRange(t, GetVMin(), GetVMax(), vClosed);
  return 0.5 * beyond;
}

double MbSplineSurface::StepD(bool uDirection, double u, double v, double sag, bool useLength,
                              double length) const {
  if (uDegree <= 0) return kEmptySurfaceStep;
  if (!std::isfinite(sag) || !std::isfinite(length)) return Math3D::paramEpsilon;
  sag = std::fmax(sag, SagFloor());
  CorrectUParam(u);
  CorrectVParam(v);
  const DirectionView view(*this, uDirection, uDirection ? v : u);
  return detail::NurbsSagMarch(view, uDirection ? u : v, sag, useLength, length, true, Limits());
}

double MbSplineSurface::DeviationStepD(bool uDirection, double u, double v, double angle) const {
  if (uDegree <= 0) return kEmptySurfaceStep;
  if (!std::isfinite(angle)) return Math3D::paramEpsilon;
  CorrectUParam(u);
  CorrectVParam(v);
  const DirectionView view(*this, uDirection, uDirection ? v : u);
  return detail::NurbsDeviationMarch(view, uDirection ? u : v, angle, true, Limits());
}

double MbSplineSurface::SagFloor() const {
  if (uDegree <= 0) return 0.0;
  MbSplineSurfaceData& d = Data();
  if (d.sagFloor < 0.0) {
    double size = 0.0;
    for (unsigned i = 0; i < points.RowCount(); ++i)
      for (unsigned j = 0; j < points.ColumnCount(); ++j) {
        const MbCartPoint3D& p = points[i][j];
        size = std::fmax(size, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
      }
    d.sagFloor = kMinRelativeSag * size;
  }
  return d.sagFloor;
}

void MbSplineSurface::FindKnotSpan(double t, const SArray<double>& knots, int& span, int first, int last) {
  if (first < 0 || last <= first || unsigned(last) >= knots.Count()) {
    span = first;
    return;
  }
  if (!(t > knots[unsigned(first)])) {
    span = first; // a parameter that is not a number too
  } else if (t >= knots[unsigned(last)]) {
    span = last - 1;
  } else {
    const double* k = knots.GetAddr();
    span = int(std::lower_bound(k + first, k + last + 1, t) - k) - 1;
  }
}

void MbSplineSurface::MoveOffPole(bool uDirection, double& u, double& v) const {
  if (uDegree <= 0) return;
  const double e = Math3D::paramEpsilon;
  double& t = uDirection ? v : u;
  const double a = uDirection ? GetVMin() : GetUMin(), b = uDirection ? GetVMax() : GetUMax();
  const bool poleA = uDirection ? GetPoleVMin() : GetPoleUMin();
  const bool poleB = uDirection ? GetPoleVMax() : GetPoleUMax();
  if (poleA && std::fabs(t - a) < e)
    t = a + e;
  else if (poleB && std::fabs(t - b) < e)
    t = b - e;
}

bool MbSplineSurface::NetDeviationStep(bool uDirection, double u, double v, double angle,
                                       double& step) const {
  if (uDegree <= 0 || !std::isfinite(angle) || !std::isfinite(u) || !std::isfinite(v)) return false;
  const bool closed = uDirection ? uClosed : vClosed;
  const double tmin = uDirection ? GetUMin() : GetVMin(), tmax = uDirection ? GetUMax() : GetVMax();
  // The two-sided recursion below doubles its calls per level: past the cap the step is the range.
  if (netStepDepth >= kMaxNetStepDepth) {
    step = std::max(tmax - tmin, Math3D::paramEpsilon);
    return true;
  }
  if (!CreateParamNet()) return false;
  const SArray<double>& net = uDirection ? data->uNet : data->vNet;
  const int n = int(net.Count());
  if (n < 2) return false;
  if (closed) uDirection ? CorrectUParam(u) : CorrectVParam(v);
  const double t = uDirection ? u : v;
  int k = 0;
  if (t <= net[0])
    k = 0;
  else if (t >= net[unsigned(n - 1)])
    k = n - 1;
  else
    ArFind(net, t, k);
  auto at = [&](int i) { return net[unsigned(i)]; };
  double h = k == 0 ? at(1) - tmin : at(k) - at(k - 1);
  if (k >= 2)
    h = std::min(h, t - at(k - 2));
  else if (closed)
    h = std::min(h, (tmax - at(n - 2)) + (t - tmin));
  if (k < n - 1)
    h = std::min(h, at(k + 1) - t);
  else if (closed)
    h = std::min(h, (tmax - t) + at(1) - tmin);
  const double netAngle = data->netAngle, tol = 0.05 * netAngle;
  if (netAngle - tol > angle) {
    MbVector3D d1, d2;
    uDirection ? _DeriveU(u, v, d1) : _DeriveV(u, v, d1);
    uDirection ? _DeriveUU(u, v, d2) : _DeriveVV(u, v, d2);
    const double l1 = d1.Length(), l2 = d2.Length();
    if (h * l2 > angle * l1) h = angle * l1 / l2 + Math3D::constParamRegion;
  }
  if (angle > netAngle + tol) {
    const double rest = angle - netAngle;
    ++netStepDepth;
    const double ahead = uDirection ? DeviationStepU(u + h, v, rest) : DeviationStepV(u, v + h, rest);
    const double behind = uDirection ? DeviationStepU(u - h, v, rest) : DeviationStepV(u, v - h, rest);
    --netStepDepth;
    h += std::min(ahead, behind);
  }
  step = std::isfinite(h) ? std::max(h, Math3D::paramEpsilon) : Math3D::paramEpsilon;
  return true;
}

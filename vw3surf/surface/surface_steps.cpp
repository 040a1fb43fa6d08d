// Sample counts and parameter steps of a surface: along an iso-line, for a chord within a sag or a
// tangent turn within an angle, from the curvature of the iso-line a smallest step ahead.
#include <cmath>

#include "core/numeric/step.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/surface.h"

namespace {

// The iso-line through a point, seen as a curve of the running parameter, for the stationary
// probe that the curves share.
struct IsoLine {
  const MbSurface& s;
  double fixed;
  bool alongU;
  double GetTMax() const { return alongU ? s.GetUMax() : s.GetVMax(); }
  void FirstDer(double& t, MbVector3D& d) const {
    double f = fixed;
    if (alongU)
      s.DeriveU(t, f, d);
    else
      s.DeriveV(f, t, d);
  }
};

// Limits a step to [s, S]; a value that is not a number takes the smallest step.
double LimitStep(double r, double S, double s) {
  if (r > S) return S;
  if (!(r >= s)) return s;
  return r;
}

// The step of either kind along u (alongU) or v from (u, v): a chord within x (angular false) or a
// turn of the tangent within x (angular true).
double IsoStep(const MbSurface& surface, bool alongU, double u, double v, double x, bool angular) {
  const double tmin = alongU ? surface.GetUMin() : surface.GetVMin();
  const double tmax = alongU ? surface.GetUMax() : surface.GetVMax();
  const bool closed = alongU ? surface.IsUClosed() : surface.IsVClosed();
  double S = 0.0, s = 0.0, known = 0.0;
  if (detail::StepRange(tmin, tmax, closed, Math3D::paramDeltaMin, alongU ? u : v, S, s, known)) return known;
  // The derivatives are taken a smallest step ahead, through the correcting forms.
  double a = alongU ? u + s : u, b = alongU ? v : v + s;
  MbVector3D d1, d2;
  if (alongU) {
    surface.DeriveU(a, b, d1);
    surface.DeriveUU(a, b, d2);
  } else {
    surface.DeriveV(a, b, d1);
    surface.DeriveVV(a, b, d2);
  }
  const double l = d1.Length();
  if (!(l > Math3D::lengthEpsilon)) {
    IsoLine line{surface, alongU ? b : a, alongU};
    return detail::StationaryStep<MbVector3D>(line, alongU ? a : b, S, s, Math3D::lengthEpsilon);
  }
  const double turn = (d1 | d2).Length();
  if (angular) {
    const double w = turn / (l * l);
    if (!(w > l * Math3D::lengthEpsilon)) return S;
    return LimitStep(x / w, S, s);
  }
  const double k = turn / (l * l * l);
  if (!(k > Math3D::lengthEpsilon)) return S;
  const double h = (k < 0.5 / x) ? std::sqrt(2.0 * x / k - x * x) : 0.5 * x;
  return LimitStep(h / l, S, s);
}

} // namespace

int MbSurface::GetUCount() const { return IsUClosed() ? 48 : 12; }

int MbSurface::GetVCount() const { return IsVClosed() ? 48 : 12; }

double MbSurface::StepU(double u, double v, double sag) const {
  return IsoStep(*this, true, u, v, sag, false);
}

double MbSurface::StepV(double u, double v, double sag) const {
  return IsoStep(*this, false, u, v, sag, false);
}

double MbSurface::DeviationStepU(double u, double v, double angle) const {
  return IsoStep(*this, true, u, v, angle, true);
}

double MbSurface::DeviationStepV(double u, double v, double angle) const {
  return IsoStep(*this, false, u, v, angle, true);
}

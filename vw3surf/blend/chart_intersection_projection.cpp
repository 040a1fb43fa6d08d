// Projection of a space point onto a chart curve: a one-variable Newton search for the foot of the
// perpendicular, first on the cubic chart, then on the curve's own evaluation with exact
// refinement. The chart stage works on the chart's parameter; an inverted curve maps it to its own
// by t <-> GetTMin + GetTMax - t, so the exact stage and every answer use the curve's parameter.
#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/surface/intersector.h"

// The data of the solver's callbacks.
struct ChartProj {
  const MbChartIntersection* curve;
  const MbChart* chart;
  MbCartPoint3D targetPoint;
  double period;
  int nodeIndex;
  MbVector3D toCurve;
  MbVector3D derivative1;
  MbVector3D derivative2;
  MbCartPoint3D curvePoint;
  int lastSign;
  double stepLimit;

  ChartProj(const MbChartIntersection& c, const MbCartPoint3D& q)
      : curve(&c), chart(c.chart), targetPoint(q), period(c.IsClosed() ? c.GetTMax() - c.GetTMin() : 0.0),
        nodeIndex(0), lastSign(1), stepLimit(-1.0) {}

  // Moves x by whole periods into the curve's range (closed curves only).
  void Wrap(double& x) const {
    if (!(period > 0.0) || !std::isfinite(x)) return;
    const double k = std::floor((x - curve->GetTMin()) / period);
    if (k != 0.0) x -= period * k;
  }
  void Take(const MbCartPoint3D& p) {
    curvePoint = p;
    toCurve = MbVector3D(targetPoint, p);
  }
};

namespace {

ChartProj& Record(MbIntersector& s) { return *static_cast<ChartProj*>(s.data); }

void ChartProjApproxFunction(MbIntersector& s) {
  ChartProj& r = Record(s);
  r.Wrap(s.x[0]);
  // The segment at the clamped copy; beyond an open end its cubic runs on, so that a foot there
  // is found (and then put at the end unless the caller extends the curve).
  const double x = s.x[0];
  double xc = x;
  int p0 = 0;
  int p1 = 0;
  if (!r.chart->FindOrderedSegment(xc, p0, p1)) return;
  const MbHeptaVector& a = r.chart->Ordered(p0);
  const MbHeptaVector& b = r.chart->Ordered(p1);
  MbCartPoint3D p;
  MbChart::HermitePoint(a, b, x, p);
  MbChart::HermiteFirstDer(a, b, x, r.derivative1);
  MbChart::HermiteSecondDer(a, b, x, r.derivative2);
  r.Take(p);
  s.f[0] = r.toCurve * r.derivative1;
  s.df[0][0] = r.derivative1.Length2() + r.toCurve * r.derivative2;
}

void ChartProjApproxOut(MbIntersector& s) {
  s.success = std::fabs(s.dx[0]) < Math3D::constParamEpsilon;
  if (!s.success) s.recompute = s.count < s.fullCount;
}

void ChartProjExactFunction(MbIntersector& s) {
  ChartProj& r = Record(s);
  r.Wrap(s.x[0]);
  const double x = s.x[0];
  MbCartPoint3D p;
  r.curve->_PointOn(x, p);
  r.curve->_FirstDer(x, r.derivative1);
  r.Take(p);
  s.f[0] = r.toCurve * r.derivative1;
  if (s.recompute) {
    r.curve->_SecondDer(x, r.derivative2);
    s.df[0][0] = r.derivative1.Length2() + r.toCurve * r.derivative2;
  }
}

void ChartProjExactOut(MbIntersector& s) {
  if (!(std::fabs(s.dx[0]) < Math3D::constParamEpsilon)) {
    s.success = false;
    s.recompute = s.count < s.fullCount;
    return;
  }
  s.recompute = false;
  const MbVector3D& d = Record(s).derivative1;
  s.success = std::fabs(s.f[0]) < (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z)) * Math3D::approxEpsilon;
}

// Bounds the steps of the exact stage: a deviation step at first, half the last step after each
// reversal.
void ChartProjLimitStep(MbIntersector& s) {
  if (!s.deltaOk) return;
  ChartProj& r = Record(s);
  double& dx = s.dx[0];
  const int sign = dx > 0.0 ? 1 : -1;
  double lim = 0.0;
  if (s.count == 0) {
    r.lastSign = sign;
    lim = r.curve->DeviationStep(s.x[0], 0.3);
  } else {
    if (sign * r.lastSign < 0) {
      lim = 0.5 * std::fabs(r.stepLimit);
      r.stepLimit = lim;
    } else {
      lim = r.stepLimit >= 0.0 ? r.stepLimit : r.curve->DeviationStep(s.x[0], 0.3);
    }
    r.lastSign = sign;
  }
  if (std::fabs(dx) > lim) dx = sign * lim;
  if (s.count == 0 || r.stepLimit < 0.0) r.stepLimit = -std::fabs(dx);
}

// The first value at the chart node nodeIndex, without evaluation.
void ChartProjNodeStart(MbIntersector& s) {
  ChartProj& r = Record(s);
  const MbHeptaVector& n = r.chart->chartNodes[static_cast<size_t>(r.nodeIndex)];
  r.Take(n.point);
  r.derivative1 = n.tangent;
  s.f[0] = r.toCurve * n.tangent;
  s.df[0][0] = n.tangent.Length2();
}

// Sets the curve's exact switch for a scope.
class ExactOn {
public:
  explicit ExactOn(const MbChartIntersection& c) : curve(c), saved(c.SetExact(true)) {}
  ~ExactOn() { curve.SetExact(saved); }
  ExactOn(const ExactOn&) = delete;
  ExactOn& operator=(const ExactOn&) = delete;

private:
  const MbChartIntersection& curve;
  bool saved;
};

// The exact stage from the curve parameter x; x is kept when it fails.
bool ExactStage(ChartProj& r, double& x) {
  ExactOn on(*r.curve);
  r.lastSign = 1;
  r.stepLimit = -1.0;
  MbIntersector s;
  s.InitOne(&r, ChartProjExactFunction, ChartProjExactOut);
  s.SetNumber(40, 30);
  s.PostDelta = ChartProjLimitStep;
  s.Delta = &MbIntersector::__OneDimNewtonDelta;
  s.x[0] = x;
  if (!s.OneDimIterator() || !std::isfinite(s.x[0])) return false;
  x = s.x[0];
  return true;
}

double DistanceTo(const MbChartIntersection& c, const MbCartPoint3D& q, double t, double distance) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return std::fabs(MbVector3D(q, p).Length() - std::fabs(distance));
}

} // namespace

bool MbChartIntersection::ExactProj(const MbCartPoint3D& q, double& t) const {
  if (!IsBuilt() || !std::isfinite(t)) return false;
  ChartProj r(*this, q);
  MbIntersector s;
  s.InitOne(&r, ChartProjApproxFunction, ChartProjApproxOut);
  s.SetNumber(15, 10);
  s.x[0] = Oriented(t);
  if (!s.OneDimIterator() || !std::isfinite(s.x[0])) return false;
  double x = Oriented(s.x[0]);
  ExactStage(r, x);
  t = x;
  return true;
}

bool MbChartIntersection::NearPointProjection(const MbCartPoint3D& q, double& t, bool ext) const {
  return DistPointProjection(q, 0.0, t, ext);
}

bool MbChartIntersection::DistPointProjection(const MbCartPoint3D& q, double distance, double& t,
                                              bool ext) const {
  if (!IsBuilt() || !std::isfinite(distance) || !std::isfinite(q.x) || !std::isfinite(q.y) ||
      !std::isfinite(q.z))
    return false;
  const double eps = Math3D::absEpsilon;
  // A limit node at the given distance whose normal plane holds q is the answer at once.
  auto endTest = [&](const MbHeptaVector& n) {
    const MbVector3D v(n.point, q);
    return std::fabs(v.Length() - std::fabs(distance)) < eps &&
           std::fabs(v * n.tangent) < n.tangent.Length() * eps;
  };
  if (startLimit->nodes.Count() > 0 && endTest(startLimit->nodes[0])) {
    t = Oriented(GetTMin());
    return true;
  }
  const bool closed = IsClosed();
  if (closed) ext = true;
  if (!closed && endLimit->nodes.Count() > 0 && endTest(endLimit->nodes[0])) {
    t = Oriented(GetTMax());
    return true;
  }
  ChartProj r(*this, q);
  const MbChart& c = *chart;
  const int last = c.lastIndex;
  double best = Math3D::determinantMax;
  bool found = false;
  int prevF = 0;
  int prevD = 0;
  for (int i = 0; i <= last; ++i) {
    const MbHeptaVector& node = c.chartNodes[static_cast<size_t>(i)];
    const double h = i < last ? c.chartNodes[static_cast<size_t>(i + 1)].parameter - node.parameter
                              : node.parameter - c.chartNodes[static_cast<size_t>(i - 1)].parameter;
    r.nodeIndex = i;
    MbIntersector s;
    s.InitOne(&r, ChartProjApproxFunction, ChartProjApproxOut);
    s.SetNumber(15, 10);
    s.x[0] = node.parameter;
    ChartProjNodeStart(s);
    s.dx[0] = 0.0;
    s.OneDimNewtonDelta();
    const double dx = s.deltaOk ? s.dx[0] : 0.0;
    const int signF = s.f[0] > 0.0 ? 1 : -1;
    const int signD = dx > 0.0 ? 1 : -1;
    if (i == 0) {
      prevF = signF;
      prevD = signD;
    }
    const bool search = (i == 0 && dx > 0.0) || (i == last && dx < 0.0) || signF != prevF || signD != prevD ||
                        std::fabs(dx) < h;
    prevF = signF;
    prevD = signD;
    if (!search) continue;
    s.x[0] = node.parameter - dx;
    if (!s.OneDimIterator() || !std::isfinite(s.x[0])) continue;
    double x = Oriented(s.x[0]);
    double dist = std::fabs(r.toCurve.Length() - std::fabs(distance));
    if (dist - c.distanceSlack < best && ExactStage(r, x)) dist = DistanceTo(*this, q, x, distance);
    if (!ext) {
      if (x < GetTMin()) {
        x = GetTMin();
        dist = DistanceTo(*this, q, x, distance);
      } else if (x > GetTMax()) {
        x = GetTMax();
        dist = DistanceTo(*this, q, x, distance);
      }
    }
    if (dist < best) {
      best = dist;
      t = x;
      found = true;
      if (best < eps) break;
    }
  }
  return found;
}

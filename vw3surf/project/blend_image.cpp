// The curve images of the blended edge and the blend bound.
#include <cmath>
#include <memory>

#include "platform/vw2math/analytic/line_segment.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/project/curve_prj.h"

namespace {

constexpr int kMaxNesting = 64;

// Sets the edge's exact switch for the call and restores it on every exit.
class ExactSwitch {
public:
  explicit ExactSwitch(const MbBlendedEdge& e) : edge(e), saved(e.IsExact()) { edge.SetExact(true); }
  ~ExactSwitch() { edge.SetExact(saved); }
  ExactSwitch(const ExactSwitch&) = delete;
  ExactSwitch& operator=(const ExactSwitch&) = delete;

private:
  const MbBlendedEdge& edge;
  bool saved;
};

// The radius of a round cross-section conic (circle or arc of mark 'N', ellipse of mark 'C'), or a
// negative value for any other curve.
double SectionRadius(MbCurve3D* curve) {
  for (int depth = 0; depth < kMaxNesting; ++depth) {
    MbCurve3D* basis = &curve->GetBasisCurve();
    if (basis == curve) break;
    curve = basis;
  }
  switch (curve->IsA()) {
  case gt_Arc3D: {
    const MbArc3D& arc = static_cast<const MbArc3D&>(*curve);
    return arc.CheckType() == 'N' ? std::fabs(arc.radius) : -1.0;
  }
  case gt_Circle3D: {
    const MbCircle3D& circle = static_cast<const MbCircle3D&>(*curve);
    return circle.CheckType() == 'N' ? std::fabs(circle.radius) : -1.0;
  }
  case gt_Ellipse3D: {
    const MbEllipse3D& ellipse = static_cast<const MbEllipse3D&>(*curve);
    return ellipse.CheckType() == 'C' ? std::fabs(ellipse.radiusA) : -1.0;
  }
  default:
    return -1.0;
  }
}

} // namespace

bool MbBlendedEdge::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  ExactSwitch exactMode(*this);
  std::unique_ptr<AnBasePrj> prj(CreateBlendPrj(*this, record.exact, record.distance));
  if (prj == nullptr) return false;
  const double radius = SectionRadius(record.curve);
  if (radius >= 0.0 && std::fabs(radius - std::fabs(GetRadiusOne())) <= Math3D::absEpsilon) {
    // A cross-section of the rolling ball: a straight line across the parameter plane.
    const MbCurve3D& curve = *record.curve;
    MbCartPoint3D p0, p1;
    curve._PointOn(curve.GetTMin(), p0);
    curve._PointOn(curve.GetTMax(), p1);
    MbCartPoint uv0, uv1;
    if (prj->Project(p0, uv0)) {
      uv1 = uv0;
      if (prj->Project(p1, uv1)) {
        record.result = new MbLineSegment(uv0, uv1);
        record.exactResult = record.exactResult && prj->IsExact();
        return true;
      }
    }
  }
  return detail::ProjectByKind(record, *prj);
}

bool MbBlendBound::GetPrj(MbProjCrv& record) const {
  bool answer = false;
  if (detail::StartCurveImage(*this, record, answer)) return answer;
  ExactSwitch exactMode(GetBlendedEdge());
  std::unique_ptr<AnBasePrj> prj(CreateBoundPrj(*this, record.exact, record.distance));
  if (prj == nullptr) return false;
  return detail::ProjectByKind(record, *prj);
}

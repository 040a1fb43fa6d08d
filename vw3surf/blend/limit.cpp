/*
 * Edits and compares a limit as a whole by walking its node array. A tangent is treated as a
 * derivative by the node's parameter: it turns and scales with the point, stays under a shift and
 * shrinks when the parameter is stretched. With an empty array the loops do nothing.
 */
#include "vw3surf/blend/limit.h"

#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"

MbLimit::MbLimit(char k) : kind(k), nodes(0, 1) {}

bool MbLimit::operator==(const MbLimit& other) const {
  if (kind != other.kind || nodes.Count() != other.nodes.Count()) return false;
  const double eps = Math3D::absEpsilon;
  for (unsigned i = 0; i < nodes.Count(); ++i) {
    const MbCartPoint3D& p = nodes[i].point;
    const MbCartPoint3D& q = other.nodes[i].point;
    // Written as a negated <= so that a coordinate that is NaN makes the limits unequal.
    if (!(std::fabs(p.x - q.x) <= eps && std::fabs(p.y - q.y) <= eps && std::fabs(p.z - q.z) <= eps))
      return false;
  }
  return true;
}

void MbLimit::Transform(const MbMatrix3D& matrix) {
  for (MbHeptaVector& n : nodes) {
    n.point.Transform(matrix);
    n.tangent.Transform(matrix);
  }
}

void MbLimit::Rotate(const MbAxis3D& axis, double angle) {
  for (MbHeptaVector& n : nodes) {
    n.point.Rotate(axis, angle);
    n.tangent.Rotate(axis, angle);
  }
}

void MbLimit::Move(const MbVector3D& shift) {
  for (MbHeptaVector& n : nodes) n.point.Move(shift);
}

void MbLimit::Scale(double s) {
  for (MbHeptaVector& n : nodes) {
    n.point.x *= s;
    n.point.y *= s;
    n.point.z *= s;
    n.tangent *= s;
  }
}

void MbLimit::ScaleFirstParams(double a, double b) {
  for (MbHeptaVector& n : nodes) {
    n.firstU *= a;
    n.firstV *= b;
  }
}

void MbLimit::ScaleSecondParams(double a, double b) {
  for (MbHeptaVector& n : nodes) {
    n.secondU *= a;
    n.secondV *= b;
  }
}

void MbLimit::ScaleParam(double k) {
  if (k == 0.0 || !std::isfinite(k)) return;
  for (MbHeptaVector& n : nodes) {
    n.parameter *= k;
    // The tangent is per unit of parameter: with k = 2, parameter 3 becomes 6 and tangent (4, 0,
    // 0) becomes (2, 0, 0).
    n.tangent /= k;
  }
}

bool MbLimit::GetParameter(double& parameter) const {
  if (nodes.Count() == 0) return false;
  parameter = nodes[0].parameter;
  return true;
}

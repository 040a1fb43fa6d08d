// A limit of a blended edge or of a chart curve: a short list of nodes with a kind letter.
#pragma once

#include "core/containers/sarray.h"
#include "vw3surf/blend/hepta_vector.h"

class MbMatrix3D;
class MbAxis3D;
class MbVector3D;

// The kind is the creator's and is kept unchanged: the chart curve gives 'T' to a limit of two
// nodes (the terminal point and its neighbour) and 'H' to a closed end; a blended edge keeps what
// its creator passes. The first node carries the limit's parameter. The limit owns its nodes; a
// new limit's array grows by one place at a time (growth delta 1).
class MbLimit {
public:
  char kind;
  SArray<MbHeptaVector> nodes;

  // No nodes.
  explicit MbLimit(char kind);
  // The same kind and nodes, the array with the source's capacity and growth delta.
  MbLimit(const MbLimit& other) = default;
  MbLimit& operator=(const MbLimit& other) = delete;

  // The same kind, the same count, and each node's point within Math3D::absEpsilon of the
  // other's in every coordinate; parameters and tangents are not compared.
  bool operator==(const MbLimit& other) const;
  bool operator!=(const MbLimit& other) const { return !(*this == other); }

  // Every node's point and tangent transformed (rotated).
  void Transform(const MbMatrix3D& matrix);
  void Rotate(const MbAxis3D& axis, double angle);
  // Every node's point moved; the tangents stay.
  void Move(const MbVector3D& shift);
  // Every node's point and tangent multiplied by s.
  void Scale(double s);
  // firstU *= a and firstV *= b in every node (secondU, secondV for the second).
  void ScaleFirstParams(double a, double b);
  void ScaleSecondParams(double a, double b);
  // Every node's parameter *= k and tangent *= 1 / k. A k of 0 or not finite changes nothing: the
  // tangents would become infinite.
  void ScaleParam(double k);
  // The parameter of the first node; false, parameter untouched, without nodes.
  bool GetParameter(double& parameter) const;
};

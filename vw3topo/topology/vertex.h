#pragma once
// MbVertex: a vertex of the boundary representation, a point with a tolerance. Type code 0.
//
// Stream record, after the TopologicItem part (which holds the name from document version
// 0x0580000C on): the point (MbCartPoint3D's form); below 0x0580000C the name follows it. The
// tolerance is not stored (0 on reading). A point that is not finite is damage: the reader sets
// tapeBadObject and leaves the vertex at the origin.

#include "vw3curve/base/cart_point3d.h"
#include "vw3topo/topology/topological_item.h"

class MbCurveEdge;
class MbFace;

class MbVertex : public TopologicItem {
public:
  // Tolerance 0.
  explicit MbVertex(const MbCartPoint3D& point);
  MbVertex(const MbCartPoint3D& point, double tolerance);
  // At the origin, tolerance 0.
  explicit MbVertex(TapeInit init);
  ~MbVertex() override;

  int IsA() const override { return 0; }
  // Sets the changed flag.
  void SetChanged() { changed = true; }

  const MbCartPoint3D& GetCartPoint() const { return point; }
  void GetCartPoint(MbCartPoint3D& p) const { p = point; }
  void SetCartPoint(const MbCartPoint3D& p) { point = p; }
  double GetTolerance() const { return tolerance; }
  void SetTolerance(double t) { tolerance = t; }

  // p the vertex point, q the point of the edge's curve nearest to it (NearPointProjection without
  // extension, then PointOn); the distance from p to q. An edge without a curve gives q = p and 0.
  double DistanceToEdge(const MbCurveEdge& edge, MbCartPoint3D& p, MbCartPoint3D& q) const;
  // The same with the face's surface (NearPointProjection without extension from the surface's
  // (umin, vmin), then PointOn); the loops play no part. A face without a surface gives q = p and 0.
  double DistanceToFace(const MbFace& face, MbCartPoint3D& p, MbCartPoint3D& q) const;

  static void Read(reader& in, MbVertex* obj);
  static void Write(writer& out, const MbVertex* obj);

private:
  MbCartPoint3D point;
  double tolerance;
};

/*
 * Builds, measures and streams vertices. Both distance queries first copy the vertex point to p
 * and q, so missing geometry leaves them equal; otherwise they project p to parameters and
 * evaluate those into q.
 */
#include "vw3topo/topology/vertex.h"

#include <cmath>

#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"

MbVertex::MbVertex(const MbCartPoint3D& p) : TopologicItem(), point(p), tolerance(0.0) {}

MbVertex::MbVertex(const MbCartPoint3D& p, double t) : TopologicItem(), point(p), tolerance(t) {}

MbVertex::MbVertex(TapeInit init) : TopologicItem(init), point(), tolerance(0.0) {}

MbVertex::~MbVertex() = default;

double MbVertex::DistanceToEdge(const MbCurveEdge& edge, MbCartPoint3D& p, MbCartPoint3D& q) const {
  p = point;
  q = point;
  const MbCurve3D* curve = edge.GetCurve();
  if (curve == nullptr) return 0.0;
  // Gives t a defined start value; the projection then replaces it with the parameter PointOn
  // needs.
  double t = curve->GetTMin();
  curve->NearPointProjection(p, t, false);
  curve->PointOn(t, q);
  return p.DistanceToPoint(q);
}

double MbVertex::DistanceToFace(const MbFace& face, MbCartPoint3D& p, MbCartPoint3D& q) const {
  p = point;
  q = point;
  const MbSurface* surface = face.GetSurface();
  if (surface == nullptr) return 0.0;
  double u = surface->GetUMin(), v = surface->GetVMin();
  surface->NearPointProjection(p, u, v, false);
  surface->PointOn(u, v, q);
  return p.DistanceToPoint(q);
}

void MbVertex::Read(reader& in, MbVertex* obj) {
  TopologicItem::Read(in, obj);
  in >> obj->point;
  obj->tolerance = 0.0;
  if (!std::isfinite(obj->point.x) || !std::isfinite(obj->point.y) || !std::isfinite(obj->point.z)) {
    in.SetError(tapeBadObject);
    obj->point = MbCartPoint3D();
  }
  // Version 0x0580000B takes its name here, 0x0580000C in TopologicItem::Read; both tests must
  // share the constant, or a name is read twice or not at all.
  if (in.Version() < detail::nameAtFrontVersion) {
    MbName name;
    in >> name;
    obj->name = name;
  }
}

void MbVertex::Write(writer& out, const MbVertex* obj) {
  TopologicItem::Write(out, obj);
  out << obj->point;
}

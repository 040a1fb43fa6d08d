#include "vw3curve/curve2d/plane_polygon.h"

#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve2d/curve2d_step.h"

#include "core/numeric/walk.h"

#include <cmath>
#include <cstdint>

namespace {

// Room reserved for the polygon of a curve without defining points, closed or open, and the
// growth step beyond it: what a typical walk of a display sag needs.
constexpr unsigned kClosedRoom = 70;
constexpr unsigned kOpenRoom = 40;
constexpr int kGrowth = 30;
// Points a walk adds by the array's own growth steps before the polygon doubles its room.
constexpr unsigned kGrowthBeforeDoubling = 4096;
// Room per defining point of a point-defined kind: its walk takes a few steps per span.
constexpr unsigned kRoomPerPoint = 7;
// The point marker: an octagon of this side (in model units); its diagonal steps are the side
// times cos 45 degrees to three digits.
constexpr double kMarkerSide = 0.3;
constexpr double kMarkerCos = 0.707;
// The kinds that draw as one curve: every 2D curve code up to the point curve.
constexpr int kFirstCurveKind = 4;

void AddMapped(MbPolygon3D& polygon, const MbMatrix3D& from, double x, double y) {
  MbCartPoint3D q(x, y, 0.0);
  q.Transform(from);
  polygon.Add(MbFloatPoint3D(q));
}

// A walk can add up to the shared walk cap of points: past the room reserved for a typical curve
// the polygon doubles its room, so a long walk copies its points a few times, not once per growth
// step.
void AddWalked(MbPolygon3D& polygon, const MbMatrix3D& from, double x, double y, unsigned& room) {
  if (polygon.Count() >= room) {
    room = 2 * polygon.Count();
    polygon.ReserveLarge(polygon.Count());
  }
  AddMapped(polygon, from, x, y);
}

void RaiseDelta(MbPolygon3D& polygon, int n) {
  const uint16_t delta = n > 0xFFFF ? uint16_t(0xFFFF) : static_cast<uint16_t>(n > 0 ? n : 0);
  if (polygon.Delta() < delta) polygon.SetDelta(delta);
}

// The octagon marker of a point curve: side s, centred on (x, y), closed on its first point.
void AddPointMarker(MbPolygon3D& polygon, const MbMatrix3D& from, const MbCartPoint& p) {
  const double s = kMarkerSide;
  const double c = kMarkerCos * s;
  const double steps[8][2] = {{0, s}, {c, c}, {s, 0}, {c, -c}, {0, -s}, {-c, -c}, {-s, 0}, {-c, c}};
  polygon.ReserveLarge(9);
  double x = p.x - (0.5 * s + c), y = p.y - 0.5 * s;
  AddMapped(polygon, from, x, y);
  for (const auto& d : steps) {
    x += d[0];
    y += d[1];
    AddMapped(polygon, from, x, y);
  }
}

} // namespace

void CalculatePolygon(const MbCurve2D& curve, const MbPlacement3D& place, double sag, MbPolygon3D& polygon) {
  const int kind = curve.IsA();
  switch (kind) {
  case mt_Line:
  case mt_LineSeg:
  case mt_LineSegment:
    polygon.ReserveLarge(2);
    break;
  case mt_Polyline:
  case mt_Bezier:
  case mt_Hermit:
  case mt_Nurbs:
  case mt_CubicSpline: {
    // Refresh only drops cached data, which the sampling below rebuilds as it needs.
    const_cast<MbCurve2D&>(curve).Refresh();
    const int n = curve.GetPointsCount();
    if (n > 0) polygon.ReserveLarge(kRoomPerPoint * static_cast<unsigned>(n));
    RaiseDelta(polygon, n);
    break;
  }
  default:
    polygon.ReserveLarge(curve.IsClosed() ? kClosedRoom : kOpenRoom);
    RaiseDelta(polygon, kGrowth);
    break;
  }
  const MbMatrix3D from = place.GetMatrixFrom();
  double t = curve.GetTMin();
  MbCartPoint p;
  double u = t; // PointOn may correct its argument; the walk keeps its own parameter
  curve.PointOn(u, p);
  if (kind == mt_PointCurve) {
    AddPointMarker(polygon, from, p);
  } else {
    AddMapped(polygon, from, p.x, p.y);
    // The walk ends exactly at tmax, also when a step is not finite and positive, is too small to
    // move t, or the cap is reached.
    detail::WalkRule rule;
    rule.endEps = Math3D::paramEpsilon;
    unsigned room = polygon.Count() + kGrowthBeforeDoubling;
    detail::Walk(
        t, curve.GetTMax(), rule, [&](double w) { return Step(curve, w, sag); },
        [&](double, double b) {
          u = b;
          curve.PointOn(u, p);
          AddWalked(polygon, from, p.x, p.y, room);
        });
  }
  polygon.Adjust();
}

void CalculateMesh(MatObj* obj, const MbPlacement3D& place, double sag, MbMesh* mesh) {
  if (obj == nullptr || mesh == nullptr) return;
  const int kind = obj->IsA();
  if (kind >= kFirstCurveKind && kind <= mt_PointCurve) {
    const MbCurve2D* curve = dynamic_cast<const MbCurve2D*>(obj);
    if (curve == nullptr) return;
    CalculatePolygon(*curve, place, sag, *mesh->AddPolygon());
    mesh->item = obj;
    mesh->itemType = mit_Curve2D;
  } else if (kind == mt_Contour) {
    const MbContour* contour = dynamic_cast<const MbContour*>(obj);
    if (contour == nullptr) return;
    const size_t count = contour->GetSegmentsCount();
    mesh->polygons.ReserveLarge(static_cast<unsigned>(count));
    for (size_t i = 0; i < count; ++i)
      CalculatePolygon(*contour->GetSegment(i), place, sag, *mesh->AddPolygon());
    mesh->item = obj;
    mesh->itemType = mit_Contour2D;
  }
}

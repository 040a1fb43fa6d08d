// The documents of the surface stream's benchmarks: 1,000 objects of each class of the surface
// library (each with parts of its own: a bounded surface its basis and contours, a curve its surface
// and 2D curve), and a mixed document of all of them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw3doc/tape.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/contour_on_plane.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace surface_stream {

inline constexpr int kCount = 1000;

inline const char* const kNames[] = {"Plane",
                                     "CylinderSurface",
                                     "ConeSurface",
                                     "SphereSurface",
                                     "SplineSurface",
                                     "CurveBoundedSurface",
                                     "ContourOnSurface",
                                     "ContourOnPlane",
                                     "SurfaceCurve",
                                     "mixed"};
inline constexpr int kKinds = 9; // the last name is the mixed document of every kind

inline MbContour* Polygon(const std::vector<MbCartPoint>& pts) {
  MbContour* c = new MbContour();
  for (size_t i = 0; i < pts.size(); ++i) c->AddSegment(new MbLineSegment(pts[i], pts[(i + 1) % pts.size()]));
  c->SetClosed(true);
  return c;
}

// A bicubic patch of 5 x 4 poles over [0, 1]^2, shifted by s.
inline MbSplineSurface* Wave(double s) {
  std::vector<std::vector<MbCartPoint3D>> rows;
  for (int j = 0; j < 4; ++j) {
    std::vector<MbCartPoint3D> row;
    for (int i = 0; i < 5; ++i) row.emplace_back(i + s, j, 0.4 * std::sin(1.1 * i + s) * std::cos(0.9 * j));
    rows.push_back(row);
  }
  return testkit::MakeSplineSurface(4, 3, false, false, rows, {}, testkit::ClampedUnitKnots(5, 4),
                                    testkit::ClampedUnitKnots(4, 3));
}

// Object i of a kind, with parts of its own.
inline GeometricItem* Make(int kind, int i) {
  const double s = 0.001 * i;
  MbPlacement3D pl(MbCartPoint3D(1 + s, 2, 3), MbVector3D(0, 1, 1 + s), MbVector3D(1, 0, 0), false);
  switch (kind) {
  case 0:
    return new MbPlane(MbCartPoint3D(s, 0, 0), MbCartPoint3D(2, s, 0.5), MbCartPoint3D(0, 3, s));
  case 1:
    return new MbCylinderSurface(pl, 1.5 + s, 2.0);
  case 2:
    return new MbConeSurface(pl, 1.0 + s, 0.4, 2.5);
  case 3:
    return new MbSphereSurface(pl, 2.0 + s);
  case 4:
    return Wave(s);
  case 5: {
    PArray<MbContour> contours(0, 1, false);
    contours.Add(Polygon({{0.2, 0.1}, {4.5, 0.1 + s}, {4.5, 1.8}, {0.2, 1.5}}));
    return new MbCurveBoundedSurface(*new MbCylinderSurface(pl, 1.5, 2.0), contours, true);
  }
  case 6:
    return new MbContourOnSurface(*Wave(s), *Polygon({{0.1, 0.1}, {0.9, 0.2 + s}, {0.8, 0.9}, {0.2, 0.7}}),
                                  true);
  case 7: {
    MbContour* ring = new MbContour();
    ring->AddSegment(new MbArc(MbCartPoint(1, 1 + s), 0.75, 0.0, 2.0 * M_PI, 1));
    ring->SetClosed(true);
    return new MbContourOnPlane(*new MbPlane(pl), *ring, true);
  }
  case 8:
    return new MbSurfaceCurve(*new MbSphereSurface(pl, 2.0),
                              *new MbArc(MbCartPoint(1.0, 0.3), 0.6, 0.0, 4.0 + s, 1), true);
  default:
    return nullptr;
  }
}

// A document: kCount objects of one kind, or kCount of each for the mixed one.
struct Document {
  std::vector<GeometricItem*> items;
  std::vector<uint8_t> bytes;
  explicit Document(int kind) {
    for (int k = 0; k < kKinds; ++k) {
      if (kind != kKinds && k != kind) continue;
      for (int i = 0; i < kCount; ++i) {
        GeometricItem* item = Make(k, i);
        ++item->useCount;
        items.push_back(item);
      }
    }
    bytes = Write();
  }
  ~Document() {
    for (GeometricItem* item : items) item->Release();
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  std::vector<uint8_t> Write() const {
    writer w;
    for (GeometricItem* item : items) {
      item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
      w.writeObjectPointer(item);
    }
    return w.Bytes();
  }
};

} // namespace surface_stream

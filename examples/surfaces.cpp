// The example host's surface step (surfaces.h): builds five surfaces side by side along x, stores
// them through the object stream, reads them back, checks each copy against its original and
// draws the copies' iso-lines (and the bounded surface's contours) seen on a view plane.
#include "examples/surfaces.h"
#include "examples/named_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/containers/array2.h"
#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

// A named surface of the host's model; the item holds one use count of the surface.
struct SurfaceItem {
  std::string name;
  MbSurface* surface;
};

using Surfaces = std::vector<SurfaceItem>;

void Add(Surfaces& model, const std::string& name, MbSurface* surface) {
  ++surface->useCount;
  model.push_back({name, surface});
}

void ReleaseAll(Surfaces& model) {
  for (SurfaceItem& item : model) item.surface->Release();
  model.clear();
}

// A bicubic patch of 6 x 5 poles over 60 x 40 with its corner at (x0, y0), a wave in z.
MbSplineSurface* Wave(double x0, double y0) {
  const unsigned nu = 6, nv = 5, order = 4;
  Array2<MbCartPoint3D> net(nv, nu);
  Array2<double> weights(nv, nu);
  for (unsigned j = 0; j < nv; ++j)
    for (unsigned i = 0; i < nu; ++i) {
      net[j][i] =
          MbCartPoint3D(x0 + 12.0 * i, y0 + 10.0 * j, 8.0 * std::sin(1.2 * i) * std::cos(0.9 * j) + 10.0);
      weights[j][i] = 1.0;
    }
  // Clamped uniform knots: order zeros, the inner ones evenly, order ones.
  auto knots = [&](unsigned n) {
    SArray<double> k;
    const unsigned spans = n - order + 1;
    for (unsigned i = 0; i < order; ++i) k.Add(0.0);
    for (unsigned i = 1; i < spans; ++i) k.Add(double(i) / spans);
    for (unsigned i = 0; i < order; ++i) k.Add(1.0);
    return k;
  };
  return new MbSplineSurface(order, order, false, false, net, weights, knots(nu), knots(nv));
}

// The closed polygon through the points, as line segments.
MbContour* Polygon(std::initializer_list<MbCartPoint> points) {
  std::vector<MbCartPoint> pts(points);
  MbContour* c = new MbContour();
  for (size_t i = 0; i < pts.size(); ++i) c->AddSegment(new MbLineSegment(pts[i], pts[(i + 1) % pts.size()]));
  c->SetClosed(true);
  return c;
}

// The model: each surface in a cell of its own along x.
void BuildSurfaces(Surfaces& model) {
  Add(model, "cylinder", new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(40, 40, 0)), 20, 50));
  Add(model, "cone", new MbConeSurface(MbPlacement3D(MbCartPoint3D(110, 40, 0)), 8, 0.25, 50));
  Add(model, "sphere", new MbSphereSurface(MbPlacement3D(MbCartPoint3D(180, 40, 25)), 25));
  Add(model, "spline surface", Wave(225, 20));

  // A plane of 60 x 40 (u and v in its own lengths) with a round hole, off the middle.
  // The bounded surface holds its basis by a use count.
  MbPlane* plane =
      new MbPlane(MbCartPoint3D(340, 40, 0), MbCartPoint3D(370, 40, 0), MbCartPoint3D(340, 60, 0));
  MbContour* hole = new MbContour();
  hole->AddSegment(new MbArc(MbCartPoint(6, 2), 11, 0.0, 2.0 * Math::PI, -1)); // clockwise: a hole
  hole->SetClosed(true);
  PArray<MbContour> contours(0, 1, false);
  contours.Add(Polygon({{-28, -18}, {28, -18}, {28, 18}, {-28, 18}}));
  contours.Add(hole);
  Add(model, "bounded plane", new MbCurveBoundedSurface(*plane, contours, true));
}

bool WriteSurfaces(const std::string& path, const Surfaces& model) {
  return example::WriteNamedObjects(path, model, &SurfaceItem::surface);
}

bool ReadSurfaces(const std::string& path, Surfaces& model) {
  return example::ReadNamedObjects<MbSurface>(path, model, "surface", &Add);
}

// Largest distance between the two surfaces' points on a lattice of (samples + 1)^2 common
// parameters; HUGE_VAL when their rectangles differ.
double SurfaceDeviation(const MbSurface& a, const MbSurface& b, int samples) {
  const double eps = Math::paramEpsilon;
  if (std::fabs(a.GetUMin() - b.GetUMin()) > eps || std::fabs(a.GetUMax() - b.GetUMax()) > eps ||
      std::fabs(a.GetVMin() - b.GetVMin()) > eps || std::fabs(a.GetVMax() - b.GetVMax()) > eps)
    return HUGE_VAL;
  double worst = 0.0;
  for (int i = 0; i <= samples; ++i)
    for (int j = 0; j <= samples; ++j) {
      double u = a.GetUMin() + (a.GetUMax() - a.GetUMin()) * i / samples;
      double v = a.GetVMin() + (a.GetVMax() - a.GetVMin()) * j / samples;
      MbCartPoint3D pa, pb;
      a._PointOn(u, v, pa);
      b._PointOn(u, v, pb);
      worst = std::fmax(worst, pa.DistanceToPoint(pb));
    }
  return worst;
}

// The stretches of the iso-line at `fixed` (direction 0: v = fixed, u moving; else u = fixed)
// that lie in the surface: the whole range, or on a bounded surface the crossings with its
// contours taken two by two (sorted along the line).
std::vector<std::pair<double, double>> IsoStretches(const MbSurface& s, double fixed, int direction) {
  std::vector<std::pair<double, double>> stretches;
  const auto* bounded = dynamic_cast<const MbCurveBoundedSurface*>(&s);
  if (!bounded) {
    if (direction == 0)
      stretches.emplace_back(s.GetUMin(), s.GetUMax());
    else
      stretches.emplace_back(s.GetVMin(), s.GetVMax());
    return stretches;
  }
  SArray<MbCartPoint> pairs;
  if (direction == 0)
    bounded->GetUPairs(fixed, pairs);
  else
    bounded->GetVPairs(fixed, pairs);
  std::vector<double> along;
  for (const MbCartPoint& p : pairs) along.push_back(direction == 0 ? p.x : p.y);
  std::sort(along.begin(), along.end());
  for (size_t i = 0; i + 1 < along.size(); i += 2) stretches.emplace_back(along[i], along[i + 1]);
  return stretches;
}

// A surface's picture: its iso-lines, lines per direction evenly inside the rectangle, and the
// polygons of a bounded surface's contours.
std::vector<MbPolygon3D> IsoLines(const MbSurface& s, int lines) {
  std::vector<MbPolygon3D> polygons;
  for (int direction = 0; direction < 2; ++direction) {
    const double lo = direction == 0 ? s.GetVMin() : s.GetUMin();
    const double hi = direction == 0 ? s.GetVMax() : s.GetUMax();
    for (int i = 0; i <= lines; ++i) {
      const double fixed = lo + (hi - lo) * i / lines;
      for (const auto& stretch : IsoStretches(s, fixed, direction)) {
        polygons.emplace_back();
        s.CalculatePolygon(stretch.first, stretch.second, fixed, direction, Math3D::visualSag,
                           polygons.back());
      }
    }
  }
  if (const auto* bounded = dynamic_cast<const MbCurveBoundedSurface*>(&s))
    for (int i = 0; i < bounded->GetCurvesCount(); ++i) {
      polygons.emplace_back();
      bounded->GetCurve(i)->CalculatePolygon(Math3D::visualSag, polygons.back());
    }
  return polygons;
}

// Each surface's polylines seen on the view plane (each point projected along the plane's
// normal), in a colour of its own with its name below.
bool WriteSurfacesSvg(const std::string& path, const Surfaces& model,
                      const std::vector<std::vector<MbPolygon3D>>& pictures, const MbPlacement3D& view) {
  struct Seen {
    std::vector<std::vector<MbCartPoint>> lines;
    double left = HUGE_VAL, right = -HUGE_VAL, lowest = HUGE_VAL;
    unsigned points = 0;
  };
  std::vector<Seen> seen(pictures.size());
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  for (size_t i = 0; i < pictures.size(); ++i)
    for (const MbPolygon3D& polygon : pictures[i]) {
      seen[i].lines.emplace_back();
      for (const MbFloatPoint3D& p : polygon) {
        double u = 0, v = 0;
        view.PointProjection(MbCartPoint3D(p.x, p.y, p.z), u, v);
        seen[i].lines.back().push_back(MbCartPoint(u, v));
        seen[i].left = std::fmin(seen[i].left, u), seen[i].right = std::fmax(seen[i].right, u);
        seen[i].lowest = std::fmin(seen[i].lowest, v);
        ++seen[i].points;
        minX = std::fmin(minX, u), maxX = std::fmax(maxX, u);
        minY = std::fmin(minY, v), maxY = std::fmax(maxY, v);
      }
    }
  if (!(minX <= maxX)) return false;
  const double scale = 2.0, margin = 30.0, labelRoom = 24.0;
  auto sx = [&](double x) { return margin + (x - minX) * scale; };
  auto sy = [&](double y) { return margin + (maxY - y) * scale; };
  static const char* const colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"};
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const double width = sx(maxX) + margin, height = sy(minY) + margin + labelRoom;
  std::fprintf(f,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
               "viewBox=\"0 0 %.0f %.0f\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
               width, height, width, height);
  for (size_t i = 0; i < seen.size(); ++i) {
    const char* colour = colours[i % (sizeof colours / sizeof *colours)];
    std::fprintf(f, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"0.8\" stroke-linejoin=\"round\">\n",
                 colour);
    for (const std::vector<MbCartPoint>& line : seen[i].lines) {
      std::fprintf(f, "<polyline points=\"");
      for (const MbCartPoint& p : line) std::fprintf(f, "%.2f,%.2f ", sx(p.x), sy(p.y));
      std::fprintf(f, "\"/>\n");
    }
    std::fprintf(f, "</g>\n");
    std::fprintf(f,
                 "<text x=\"%.2f\" y=\"%.2f\" font-family=\"sans-serif\" font-size=\"13\" "
                 "text-anchor=\"middle\" fill=\"%s\">%s (%zu lines, %u points)</text>\n",
                 sx((seen[i].left + seen[i].right) / 2), sy(seen[i].lowest) + 20, colour,
                 model[i].name.c_str(), seen[i].lines.size(), seen[i].points);
  }
  std::fprintf(f, "</svg>\n");
  return std::fclose(f) == 0;
}

} // namespace

bool RunSurfaceStep(const std::string& folder) {
  const std::string tapePath = folder + "/surfaces.tape", svgPath = folder + "/surfaces.svg";
  Surfaces originals, copies;
  BuildSurfaces(originals);
  bool ok = WriteSurfaces(tapePath, originals);
  if (!ok) std::printf("could not write %s\n", tapePath.c_str());
  if (ok && !ReadSurfaces(tapePath, copies)) {
    std::printf("could not read %s back\n", tapePath.c_str());
    ok = false;
  }
  if (ok) {
    std::printf("%zu surfaces written to and read back from %s:\n", copies.size(), tapePath.c_str());
    const int samples = 16;
    for (size_t i = 0; i < originals.size(); ++i) {
      double d = SurfaceDeviation(*originals[i].surface, *copies[i].surface, samples);
      bool same = copies[i].name == originals[i].name && copies[i].surface->IsSame(*originals[i].surface) &&
                  d <= Math::LengthEps;
      std::printf("  %-15s %s (%d points compared, largest distance %g)\n", copies[i].name.c_str(),
                  same ? "same surface" : "DIFFERENT", (samples + 1) * (samples + 1), d);
      ok = ok && same;
    }
    // The picture is drawn from the copies: it shows what the file holds.
    std::vector<std::vector<MbPolygon3D>> pictures;
    for (const SurfaceItem& item : copies) pictures.push_back(IsoLines(*item.surface, 12));
    // An oblique view: looking down at the model from the front, tilted by 35 degrees.
    const double tilt = 35.0 * Math::PI / 180.0;
    MbPlacement3D view(MbCartPoint3D(0, 0, 0), MbVector3D(0, -std::cos(tilt), std::sin(tilt)),
                       MbVector3D(1, 0, 0), false);
    if (WriteSurfacesSvg(svgPath, copies, pictures, view)) {
      std::printf("iso-lines at sag %g seen on a view plane in %s\n", Math3D::visualSag, svgPath.c_str());
    } else {
      std::printf("could not write %s\n", svgPath.c_str());
      ok = false;
    }
  }
  ReleaseAll(copies);
  ReleaseAll(originals);
  return ok;
}

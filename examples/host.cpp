// The example host: uses the libraries as a CAD host would. It builds a few 2D curves, stores them
// in a file through the object stream, reads the file back, checks every copy against its original
// and draws the polygons of the copies as an SVG picture.
//
//   vw_example_host [output folder]      (default: the current folder)
//
// Outputs: curves.tape (the stream) and curves.svg (the picture). Exit status 0 when every curve
// came back with the same points, 1 otherwise.
//
// Then the same for 3D curves (a helix, a NURBS, an arc, an ellipse, a closed slot of segments and
// arcs, a plane curve): curves3d.tape, and curves3d.svg with their polygons seen on a view plane.
//
// Then the surface step (surfaces.h): a cylinder, a cone, a sphere, a spline surface and a bounded
// plane with a hole: surfaces.tape, and surfaces.svg with their iso-lines seen on a view plane.
// Then the solid step (solid.h): a box with a cylindrical hole assembled from its vertices, edges,
// loops and faces: solid.tape, and solid-hidden.svg with its lines seen from (1, 1, 1), the hidden
// ones dashed.
//
// Then the attribute step (attributes.h): types.qla and document.cat, their cells printed.
//
// Then the scene step (scene.h): a part document of a box with 60 holes, part.cat, read back and shown
// in a view in its four modes: part_shaded.png, part_wireframe.png, part_hidden_removed.png and
// part_hidden_dashed.png, and printed as a page of hidden lines: part_hidden.pdf.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "examples/attributes.h"
#include "examples/named_objects.h"
#include "examples/scene.h"
#include "examples/solid.h"
#include "examples/surfaces.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/spiral.h"
#include "vw3curve/curve2d/plane_polygon.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

// A named curve of the host's drawing; the item holds one use count of the curve.
struct Item {
  std::string name;
  MbCurve2D* curve;
};

using Drawing = std::vector<Item>;

void Add(Drawing& drawing, const std::string& name, MbCurve2D* curve) {
  curve->AddRef();
  drawing.push_back({name, curve});
}

void ReleaseAll(Drawing& drawing) {
  for (Item& item : drawing) item.curve->Release();
  drawing.clear();
}

double Degrees(double a) { return a * Math::PI / 180.0; }

SArray<MbCartPoint> Points(std::initializer_list<MbCartPoint> list) {
  SArray<MbCartPoint> points(unsigned(list.size()));
  for (const MbCartPoint& p : list) points.Add(p);
  return points;
}

// Chord-length parameters, the usual spacing for points picked along a curve: a curve through
// unevenly spaced points then runs at a nearly even speed.
SArray<double> ChordParams(const SArray<MbCartPoint>& points) {
  SArray<double> params(points.Count());
  double t = 0.0;
  for (unsigned i = 0; i < points.Count(); ++i) {
    if (i > 0) t += points[i].DistanceToPoint(points[i - 1]);
    params.Add(t);
  }
  return params;
}

// The points the two curves through points pass through (also marked in the picture).
const SArray<MbCartPoint>& SplinePoints() {
  static const SArray<MbCartPoint> points = Points({{130, 25}, {150, 95}, {180, 45}, {205, 100}, {230, 40}});
  return points;
}
const SArray<MbCartPoint>& NurbsPoints() {
  static const SArray<MbCartPoint> points =
      Points({{250, 30}, {265, 90}, {300, 100}, {315, 50}, {350, 20}, {345, 85}});
  return points;
}

// The drawing: three analytic curves in the upper row, a closed contour and two curves through
// points in the lower one (model units, y up, cells of 120 × 120).
bool BuildCurves(Drawing& drawing) {
  Add(drawing, "circle", new MbCircle(MbCartPoint(60, 180), 40));
  Add(drawing, "arc", new MbArc(MbCartPoint(180, 180), 40, Degrees(30), Degrees(300), 1));
  Add(drawing, "ellipse", new MbEllipse(50, 25, MbCartPoint(300, 180), Degrees(30)));

  // A "D": the straight side upwards, then the bow clockwise back down to the start.
  MbContour* contour = new MbContour();
  MbCartPoint bottom(40, 20), top(40, 100), centre(40, 60);
  contour->AddSegment(new MbLineSegment(bottom, top));
  contour->AddSegment(new MbArc(centre, top, bottom, -1));
  contour->Calculate();
  Add(drawing, "contour", contour);
  if (!contour->IsClosed()) {
    std::printf("the contour did not close\n");
    return false;
  }

  MbCubicSpline* spline = new MbCubicSpline();
  Add(drawing, "cubic spline", spline);
  if (!spline->Init(SplinePoints(), ChordParams(SplinePoints()), false)) {
    std::printf("the cubic spline could not be built\n");
    return false;
  }

  MbNurbs* nurbs = new MbNurbs();
  Add(drawing, "NURBS", nurbs);
  if (!nurbs->CreateNURBS4(NurbsPoints(), ChordParams(NurbsPoints()), false)) {
    std::printf("the NURBS could not be built\n");
    return false;
  }
  return true;
}

// The file: the curve count, then per curve its name and the curve as an object pointer.
bool WriteCurves(const std::string& path, const Drawing& drawing) {
  TapeFileSink sink(path.c_str());
  bool ok = sink.IsOpen();
  {
    writer out(sink);
    out << uint32_t(drawing.size());
    for (const Item& item : drawing) {
      out << item.name;
      item.curve->SetSharedFlag();
      out.writeObjectPointer(item.curve);
    }
    ok = out.Flush() && out.Good() && ok;
  }
  // The writer hands its last bytes to the sink when it goes: close the file after it.
  return sink.Close() && ok;
}

// Appends the curves of the file to drawing; false when the file could not be read whole.
bool ReadCurves(const std::string& path, Drawing& drawing) {
  TapeFileSource source(path.c_str());
  reader in(source);
  uint32_t count = 0;
  in >> count;
  // A name (4 bytes at least) and an object tag per curve.
  bool ok = in.CheckCount(count, 5);
  const size_t before = drawing.size();
  for (uint32_t i = 0; i < count && in.Good(); ++i) {
    std::string name;
    in >> name;
    TapeBase* obj = in.readObjectPointer();
    if (MbCurve2D* curve = dynamic_cast<MbCurve2D*>(obj)) {
      Add(drawing, name, curve);
    } else {
      in.Discard(obj); // the reader frees what nobody keeps
      std::printf("%s: no curve read\n", name.c_str());
      ok = false;
    }
  }
  if (!in.Good())
    std::printf("reading %s failed (error word 0x%08x)\n", path.c_str(), unsigned(in.ErrorWord()));
  return ok && in.Good() && drawing.size() - before == count;
}

// Largest distance between the points of the two curves at the same parameters, sampled at
// samples + 1 parameters over the range of a; infinite when the kinds or the ranges differ.
double Deviation(const MbCurve2D& a, const MbCurve2D& b, int samples) {
  if (a.IsA() != b.IsA() || a.IsClosed() != b.IsClosed() ||
      std::fabs(a.GetTMin() - b.GetTMin()) > Math::paramEpsilon ||
      std::fabs(a.GetTMax() - b.GetTMax()) > Math::paramEpsilon)
    return HUGE_VAL;
  double worst = 0.0;
  for (int i = 0; i <= samples; ++i) {
    double ta = a.GetTMin() + (a.GetTMax() - a.GetTMin()) * i / samples, tb = ta;
    MbCartPoint pa, pb;
    a.PointOn(ta, pa);
    b.PointOn(tb, pb);
    worst = std::fmax(worst, pa.DistanceToPoint(pb));
  }
  return worst;
}

// The picture: each polygon as a polyline, its name below it, the points of the curves through
// points as dots. Model y goes up, SVG y down.
bool WriteSvg(const std::string& path, const Drawing& drawing, const std::vector<MbPolygon3D>& polygons) {
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  for (const MbPolygon3D& polygon : polygons)
    for (const MbFloatPoint3D& p : polygon) {
      minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
      minY = std::fmin(minY, p.y), maxY = std::fmax(maxY, p.y);
    }
  if (!(minX <= maxX)) return false;
  const double scale = 2.0, margin = 30.0, labelRoom = 24.0;
  auto sx = [&](double x) { return margin + (x - minX) * scale; };
  auto sy = [&](double y) { return margin + (maxY - y) * scale; };
  static const char* const colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf"};

  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  double width = sx(maxX) + margin, height = sy(minY) + margin + labelRoom;
  std::fprintf(
      f,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n"
      "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
      width, height, width, height);
  for (size_t i = 0; i < polygons.size(); ++i) {
    const MbPolygon3D& polygon = polygons[i];
    const char* colour = colours[i % (sizeof colours / sizeof *colours)];
    std::fprintf(
        f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"",
        colour);
    double lowest = HUGE_VAL, left = HUGE_VAL, right = -HUGE_VAL;
    for (const MbFloatPoint3D& p : polygon) {
      std::fprintf(f, "%.2f,%.2f ", sx(p.x), sy(p.y));
      lowest = std::fmin(lowest, p.y), left = std::fmin(left, p.x), right = std::fmax(right, p.x);
    }
    std::fprintf(f, "\"/>\n");
    std::fprintf(
        f,
        "<text x=\"%.2f\" y=\"%.2f\" font-family=\"sans-serif\" font-size=\"14\" text-anchor=\"middle\" "
        "fill=\"%s\">%s (%u points)</text>\n",
        sx((left + right) / 2), sy(lowest) + 20, colour, drawing[i].name.c_str(), polygon.Count());
  }
  for (const SArray<MbCartPoint>* points : {&SplinePoints(), &NurbsPoints()})
    for (const MbCartPoint& p : *points)
      std::fprintf(f, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"black\"/>\n", sx(p.x), sy(p.y));
  std::fprintf(f, "</svg>\n");
  return std::fclose(f) == 0;
}

// ---------------------------------------------------------------------------------------------
// The 3D step

struct Item3D {
  std::string name;
  MbCurve3D* curve; // one use count held
};

using Model = std::vector<Item3D>;

void Add(Model& model, const std::string& name, MbCurve3D* curve) {
  ++curve->useCount;
  model.push_back({name, curve});
}

void ReleaseAll(Model& model) {
  for (Item3D& item : model) item.curve->Release();
  model.clear();
}

// The model: each curve in a cell of its own along x, at heights that show in an oblique view.
// False when the slot did not come out closed and as long as its sides and half circles.
bool BuildCurves3D(Model& model) {
  // A helix of radius 30 and five turns of pitch 12, as a cone spiral of equal radii.
  Add(model, "helix", new MbConeSpiral(MbPlacement3D(MbCartPoint3D(40, 40, 0)), 30, 30, 60, 12));

  SArray<MbCartPoint3D> points;
  for (int i = 0; i < 7; ++i)
    points.Add(MbCartPoint3D(110 + 12 * i, 40 + 25 * std::sin(1.1 * i), 10 * (i % 3)));
  Add(model, "NURBS", new MbNurbs3D(4, points, false));

  // An arc of 270 degrees standing upright (in the x-z plane).
  MbPlacement3D upright(MbCartPoint3D(240, 40, 30), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false);
  Add(model, "arc", new MbArc3D(upright, 30, Degrees(270)));

  MbPlacement3D tilted(MbCartPoint3D(330, 40, 20), MbVector3D(1, 0, 2), MbVector3D(0, 1, 0), false);
  Add(model, "ellipse", new MbEllipse3D(tilted, 35, 18));

  // A slot: two straight sides joined by half circles of radius 20, rising along z as it goes
  // round. Each half circle runs from its start through its far point to its end (mode 1).
  MbContour3D* slot = new MbContour3D();
  MbCartPoint3D a(420, 20, 0), b(470, 20, 10), c(470, 60, 10), d(420, 60, 0);
  slot->AddSegment(*new MbLineSegment3D(a, b), true);
  slot->AddSegment(*new MbArc3D(b, MbCartPoint3D(490, 40, 10), c, 1), true);
  slot->AddSegment(*new MbLineSegment3D(c, d), true);
  slot->AddSegment(*new MbArc3D(d, MbCartPoint3D(400, 40, 0), a, 1), true);
  Add(model, "contour", slot);
  const double slotLength = 2 * std::hypot(50.0, 10.0) + 2 * Math::PI * 20;
  const double length = slot->GetMetricLength();
  const bool slotOk =
      slot->IsClosed() && std::fabs(length - slotLength) <= Math3D::metricPrecision * slotLength;
  std::printf("the 3D slot contour: %s, length %.2f (%.2f expected)\n", slot->IsClosed() ? "closed" : "OPEN",
              length, slotLength);

  // A 2D spline through points, set in a plane slanted about the x axis.
  MbCubicSpline* flat = new MbCubicSpline();
  SArray<MbCartPoint> flatPoints = Points({{0, 0}, {15, 30}, {35, 10}, {55, 35}, {70, 5}});
  flat->Init(flatPoints, ChordParams(flatPoints), false);
  MbPlacement3D slanted(MbCartPoint3D(520, 20, 0), MbVector3D(0, -1, 1), MbVector3D(1, 0, 0), false);
  Add(model, "plane curve", new MbPlaneCurve(slanted, *flat, true));
  return slotOk;
}

bool WriteCurves3D(const std::string& path, const Model& model) {
  return example::WriteNamedObjects(path, model, &Item3D::curve);
}

bool ReadCurves3D(const std::string& path, Model& model) {
  return example::ReadNamedObjects<MbCurve3D>(path, model, "curve", &Add);
}

// Largest distance between the two curves' points at samples + 1 common parameters.
double Deviation3D(const MbCurve3D& a, const MbCurve3D& b, int samples) {
  if (std::fabs(a.GetTMin() - b.GetTMin()) > Math::paramEpsilon ||
      std::fabs(a.GetTMax() - b.GetTMax()) > Math::paramEpsilon)
    return HUGE_VAL;
  double worst = 0.0;
  for (int i = 0; i <= samples; ++i) {
    double ta = a.GetTMin() + (a.GetTMax() - a.GetTMin()) * i / samples, tb = ta;
    MbCartPoint3D pa, pb;
    a.PointOn(ta, pa);
    b.PointOn(tb, pb);
    worst = std::fmax(worst, pa.DistanceToPoint(pb));
  }
  return worst;
}

// The polygons seen on the view plane (each point projected along the plane's normal), one
// polyline each with its name below it.
bool WriteViewSvg(const std::string& path, const Model& model, const std::vector<MbPolygon3D>& polygons,
                  const MbPlacement3D& view) {
  std::vector<std::vector<MbCartPoint>> seen(polygons.size());
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  for (size_t i = 0; i < polygons.size(); ++i)
    for (const MbFloatPoint3D& p : polygons[i]) {
      double u = 0, v = 0;
      view.PointProjection(MbCartPoint3D(p.x, p.y, p.z), u, v);
      seen[i].push_back(MbCartPoint(u, v));
      minX = std::fmin(minX, u), maxX = std::fmax(maxX, u);
      minY = std::fmin(minY, v), maxY = std::fmax(maxY, v);
    }
  if (!(minX <= maxX)) return false;
  const double scale = 1.6, margin = 30.0, labelRoom = 24.0;
  auto sx = [&](double x) { return margin + (x - minX) * scale; };
  auto sy = [&](double y) { return margin + (maxY - y) * scale; };
  static const char* const colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf"};
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  double width = sx(maxX) + margin, height = sy(minY) + margin + labelRoom;
  std::fprintf(
      f,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n"
      "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
      width, height, width, height);
  for (size_t i = 0; i < seen.size(); ++i) {
    const char* colour = colours[i % (sizeof colours / sizeof *colours)];
    std::fprintf(
        f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" stroke-linejoin=\"round\" points=\"",
        colour);
    double lowest = HUGE_VAL, left = HUGE_VAL, right = -HUGE_VAL;
    for (const MbCartPoint& p : seen[i]) {
      std::fprintf(f, "%.2f,%.2f ", sx(p.x), sy(p.y));
      lowest = std::fmin(lowest, p.y), left = std::fmin(left, p.x), right = std::fmax(right, p.x);
    }
    std::fprintf(f, "\"/>\n");
    std::fprintf(
        f,
        "<text x=\"%.2f\" y=\"%.2f\" font-family=\"sans-serif\" font-size=\"13\" text-anchor=\"middle\" "
        "fill=\"%s\">%s (%u points)</text>\n",
        sx((left + right) / 2), sy(lowest) + 20, colour, model[i].name.c_str(), polygons[i].Count());
  }
  std::fprintf(f, "</svg>\n");
  return std::fclose(f) == 0;
}

// Builds, writes, reads back, compares and draws the 3D curves; false on any failure.
bool RunCurve3DStep(const std::string& folder) {
  const std::string tapePath = folder + "/curves3d.tape", svgPath = folder + "/curves3d.svg";
  Model originals, copies;
  bool ok = BuildCurves3D(originals);
  if (!ok) std::printf("the 3D slot contour is not the closed slot it should be\n");
  if (ok && !WriteCurves3D(tapePath, originals)) {
    std::printf("could not write %s\n", tapePath.c_str());
    ok = false;
  }
  if (ok && !ReadCurves3D(tapePath, copies)) {
    std::printf("could not read %s back\n", tapePath.c_str());
    ok = false;
  }
  if (ok) {
    std::printf("%zu 3D curves written to and read back from %s:\n", copies.size(), tapePath.c_str());
    const int samples = 64;
    for (size_t i = 0; i < originals.size(); ++i) {
      double d = Deviation3D(*originals[i].curve, *copies[i].curve, samples);
      bool same = copies[i].name == originals[i].name && copies[i].curve->IsSame(*originals[i].curve) &&
                  d <= Math::LengthEps;
      std::printf("  %-13s %s (%d points compared, largest distance %g)\n", copies[i].name.c_str(),
                  same ? "same curve" : "DIFFERENT", samples + 1, d);
      ok = ok && same;
    }
    std::vector<MbPolygon3D> polygons(copies.size());
    for (size_t i = 0; i < copies.size(); ++i)
      copies[i].curve->CalculatePolygon(Math3D::visualSag, polygons[i]);
    // An oblique view: looking down at the model from the front, tilted by 35 degrees.
    MbPlacement3D view(MbCartPoint3D(0, 0, 0), MbVector3D(0, -std::cos(Degrees(35)), std::sin(Degrees(35))),
                       MbVector3D(1, 0, 0), false);
    if (WriteViewSvg(svgPath, copies, polygons, view)) {
      std::printf("3D polygons at sag %g seen on a view plane in %s\n", Math3D::visualSag, svgPath.c_str());
    } else {
      std::printf("could not write %s\n", svgPath.c_str());
      ok = false;
    }
  }
  ReleaseAll(copies);
  ReleaseAll(originals);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string tapePath = folder + "/curves.tape", svgPath = folder + "/curves.svg";
  Drawing originals, copies;
  bool ok = BuildCurves(originals);

  if (ok && !WriteCurves(tapePath, originals)) {
    std::printf("could not write %s\n", tapePath.c_str());
    ok = false;
  }
  if (ok && !ReadCurves(tapePath, copies)) {
    std::printf("could not read %s back\n", tapePath.c_str());
    ok = false;
  }

  if (ok) {
    std::printf("%zu curves written to and read back from %s:\n", copies.size(), tapePath.c_str());
    const int samples = 64;
    for (size_t i = 0; i < originals.size(); ++i) {
      double d = Deviation(*originals[i].curve, *copies[i].curve, samples);
      bool same = copies[i].name == originals[i].name && d <= Math::LengthEps;
      std::printf("  %-13s %s (%d points compared, largest distance %g)\n", copies[i].name.c_str(),
                  same ? "same points" : "DIFFERENT", samples + 1, d);
      ok = ok && same;
    }

    // The picture is drawn from the copies: it shows what the file holds.
    std::vector<MbPolygon3D> polygons(copies.size());
    const MbPlacement3D plane; // the XY plane of the world
    for (size_t i = 0; i < copies.size(); ++i)
      CalculatePolygon(*copies[i].curve, plane, Math3D::visualSag, polygons[i]);
    if (WriteSvg(svgPath, copies, polygons)) {
      std::printf("polygons at sag %g drawn in %s\n", Math3D::visualSag, svgPath.c_str());
    } else {
      std::printf("could not write %s\n", svgPath.c_str());
      ok = false;
    }
  }

  ReleaseAll(copies);
  ReleaseAll(originals);

  if (!RunCurve3DStep(folder)) {
    std::printf("the 3D curve step failed\n");
    ok = false;
  }

  if (!RunSurfaceStep(folder)) {
    std::printf("the surface step failed\n");
    ok = false;
  }

  if (!RunSolidStep(folder)) {
    std::printf("the solid step failed\n");
    ok = false;
  }

  if (!RunAttributeStep(folder)) {
    std::printf("the attribute step failed\n");
    ok = false;
  }

  if (!RunSceneStep(folder)) {
    std::printf("the scene step failed\n");
    ok = false;
  }
  return ok ? 0 : 1;
}

// Writes the seed corpus of surface_fuzz into the folder given: one stream per surface class and
// curve on a surface, a bounded surface with a hole, a contour on a spline surface, surfaces and
// curves sharing one basis, offset surfaces, a chain of pieces under a surface curve deeper than
// the reader's nesting cap, projection curves under surface curves, and everything in one stream. Run by hand
// when the classes change; the streams are kept in corpus/surface_fuzz/ beside the damaged documents found so
// far.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/contour_on_plane.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intcurve/proj_curve.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/chamfer_surface.h"
#include "vw3surf/swept/evolution_surface.h"
#include "vw3surf/swept/exaction_surface.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/swept/spine.h"

namespace {

bool SaveWriter(const std::string& folder, const std::string& name, const writer& w) {
  std::string path = folder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = w.Good() && std::fwrite(w.Bytes().data(), 1, w.Bytes().size(), f) == w.Bytes().size();
  return std::fclose(f) == 0 && ok;
}

bool Save(const std::string& folder, const std::string& name, const std::vector<GeometricItem*>& items) {
  writer w;
  for (GeometricItem* item : items) {
    item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
    w.writeObjectPointer(item);
  }
  return SaveWriter(folder, name, w);
}

// The closed polygon through the points, as line segments.
MbContour* Polygon(const std::vector<MbCartPoint>& pts) {
  MbContour* c = new MbContour();
  for (size_t i = 0; i < pts.size(); ++i) c->AddSegment(new MbLineSegment(pts[i], pts[(i + 1) % pts.size()]));
  c->SetClosed(true);
  return c;
}

// A circle of the parameter plane as a closed contour, clockwise (a hole) or not.
MbContour* Ring(const MbCartPoint& centre, double r, bool hole) {
  MbContour* c = new MbContour();
  MbArc* arc = new MbArc(centre, r, 0.0, 2.0 * M_PI, hole ? -1 : 1);
  c->AddSegment(arc);
  c->SetClosed(true);
  return c;
}

// A bicubic patch over [0, 1]^2 of 5 x 4 poles, a gentle wave.
MbSplineSurface* Wave() {
  std::vector<std::vector<MbCartPoint3D>> rows;
  for (int j = 0; j < 4; ++j) {
    std::vector<MbCartPoint3D> row;
    for (int i = 0; i < 5; ++i) row.emplace_back(i, j, 0.4 * std::sin(1.1 * i) * std::cos(0.9 * j));
    rows.push_back(row);
  }
  return testkit::MakeSplineSurface(4, 3, false, false, rows, {}, testkit::ClampedUnitKnots(5, 4),
                                    testkit::ClampedUnitKnots(4, 3));
}

MbCurveBoundedSurface* Bounded(const MbSurface& basis, std::vector<MbContour*> loops) {
  PArray<MbContour> contours(0, 1, false);
  for (MbContour* c : loops) contours.Add(c);
  return new MbCurveBoundedSurface(basis, contours, true);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: surface_fuzz_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), false);
  MbPlacement3D flat;
  bool ok = true;

  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0.5), MbCartPoint3D(0, 3, 0));
  MbCylinderSurface* cylinder = new MbCylinderSurface(pl, 1.5, 2.0);
  MbConeSurface* cone = new MbConeSurface(pl, 1.0, 0.4, 2.5);
  MbSphereSurface* sphere = new MbSphereSurface(pl, 2.0);
  MbSplineSurface* spline = Wave();
  MbCurveBoundedSurface* bounded =
      Bounded(*cylinder, {Polygon({{0.2, 0.1}, {4.5, 0.1}, {4.5, 1.8}, {0.2, 1.5}})});
  MbContourOnSurface* onSpline =
      new MbContourOnSurface(*spline, *Polygon({{0.1, 0.1}, {0.9, 0.2}, {0.8, 0.9}, {0.2, 0.7}}), true);
  MbPlane* flatPlane = new MbPlane(flat, 0.0);
  MbContourOnPlane* onPlane = new MbContourOnPlane(*flatPlane, *Ring(MbCartPoint(1, 1), 0.75, false), true);
  MbSurfaceCurve* onSphere =
      new MbSurfaceCurve(*sphere, *new MbArc(MbCartPoint(1.0, 0.3), 0.6, 0.0, 4.0, 1), true);
  std::vector<std::pair<std::string, GeometricItem*>> one = {
      {"seed-plane", plane},
      {"seed-cylinder", cylinder},
      {"seed-cone", cone},
      {"seed-sphere", sphere},
      {"seed-spline-surface", spline},
      {"seed-bounded-surface", bounded},
      {"seed-contour-on-surface", onSpline},
      {"seed-contour-on-plane", onPlane},
      {"seed-surface-curve", onSphere},
  };
  std::vector<GeometricItem*> all;
  for (auto& item : one) {
    ++item.second->useCount;
    ok = Save(folder, item.first, {item.second}) && ok;
    all.push_back(item.second);
  }

  // A bounded plane with a round hole, and a bounded spline surface with a square one.
  MbCurveBoundedSurface* holed = Bounded(
      *flatPlane, {Polygon({{-2, -2}, {3, -2}, {3, 2}, {-2, 2}}), Ring(MbCartPoint(0.5, 0), 1.0, true)});
  MbCurveBoundedSurface* holedSpline =
      Bounded(*spline, {Polygon({{0.05, 0.05}, {0.95, 0.05}, {0.95, 0.95}, {0.05, 0.95}}),
                        Polygon({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}})});
  for (MbSurface* s : {holed, holedSpline}) ++s->useCount;
  ok = Save(folder, "seed-bounded-with-hole", {holed, holedSpline}) && ok;
  all.push_back(holed);
  all.push_back(holedSpline);

  // One basis held by a bounded surface, a contour, a surface curve and itself at top level, and
  // one 2D curve held by two surface curves on different surfaces.
  {
    MbArc* arc = new MbArc(MbCartPoint(0.5, 0.5), 0.3, 0.0, 3.0, 1);
    std::vector<GeometricItem*> shared = {
        spline,
        Bounded(*spline, {Polygon({{0.1, 0.1}, {0.9, 0.1}, {0.5, 0.9}})}),
        new MbContourOnSurface(*spline, *Ring(MbCartPoint(0.5, 0.5), 0.25, false), true),
        new MbSurfaceCurve(*spline, *arc, true),
        new MbSurfaceCurve(*cone, *arc, true),
        new MbSurfaceCurve(*spline, MbCartPoint(0.1, 0.9), MbCartPoint(0.9, 0.1), mt_LineSegment),
    };
    for (size_t i = 1; i < shared.size(); ++i) ++shared[i]->useCount;
    ok = Save(folder, "seed-shared", shared) && ok;
    for (size_t i = 1; i < shared.size(); ++i) shared[i]->Release();
  }

  // Offsets: of the spline surface with its range widened, and two of one cylinder (one inward),
  // the cylinder shared.
  {
    MbOffsetSurface* wide = new MbOffsetSurface(*spline, 0.3, true);
    wide->SetLimit(-0.2, 0.1, 1.1, 0.9);
    std::vector<GeometricItem*> offsets = {wide, new MbOffsetSurface(*cylinder, 0.5, true),
                                           new MbOffsetSurface(*cylinder, -1.0, true)};
    for (GeometricItem* o : offsets) ++o->useCount;
    ok = Save(folder, "seed-offset-surface", offsets) && ok;
    for (GeometricItem* o : offsets) o->Release();
  }

  // The circle where a plane meets an upright cylinder, exact (a 2D circle and a line across the
  // period) and approximate (two UV polylines of 16 segments), on the same two surfaces.
  {
    MbCylinderSurface* upright = new MbCylinderSurface(flat, 2.0, 1.0);
    MbPlane* level = new MbPlane(MbCartPoint3D(0, 0, 0.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
    SArray<MbCartPoint> a, b;
    for (int k = 0; k <= 16; ++k) {
      const double u = 2.0 * M_PI * k / 16.0;
      a.Add(MbCartPoint(2.0 * std::cos(u), 2.0 * std::sin(u)));
      b.Add(MbCartPoint(u, 0.5));
    }
    std::vector<GeometricItem*> curves = {
        new MbSurfaceIntersectionCurve(*level, MbCircle(MbCartPoint(0, 0), 2.0), *upright,
                                       MbLineSegment(MbCartPoint(0, 0.5), MbCartPoint(2.0 * M_PI, 0.5)), 0,
                                       false, false),
        new MbSurfaceIntersectionCurve(*level, MbPolyline(a, false), *upright, MbPolyline(b, false), 1, false,
                                       false),
    };
    for (GeometricItem* c : curves) ++c->useCount;
    ok = Save(folder, "seed-intersection-curve", curves) && ok;
    for (GeometricItem* c : curves) all.push_back(c);
  }

  // Projection curves as the 2D curves of surface curves: the level circle on the upright cylinder
  // (a line across the period as its approximation) and on the plane (a smaller circle), the
  // cylinder shared with the projection curve.
  {
    MbCylinderSurface* upright = new MbCylinderSurface(flat, 2.0, 1.0);
    MbPlane* level = new MbPlane(MbCartPoint3D(0, 0, 0.5), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
    MbCircle3D* rim = new MbCircle3D(MbCartPoint3D(0, 0, 0.5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 2.0);
    MbLineSegment* across = new MbLineSegment(MbCartPoint(0, 0.45), MbCartPoint(2.0 * M_PI, 0.45));
    MbProjCurve* onCylinder = new MbProjCurve(*rim, *upright, *new MbReparamCurve(*across, 0.0, 2.0 * M_PI));
    MbProjCurve* onPlane = new MbProjCurve(*rim, *level, *new MbCircle(MbCartPoint(0, 0), 1.9));
    std::vector<GeometricItem*> curves = {new MbSurfaceCurve(*upright, *onCylinder, true),
                                          new MbSurfaceCurve(*level, *onPlane, true)};
    for (GeometricItem* c : curves) ++c->useCount;
    ok = Save(folder, "seed-projection-curve", curves) && ok;
    for (GeometricItem* c : curves) all.push_back(c);
  }

  // Surfaces carried along a spine: a pipe, a segment carried by its weight centre with a shift,
  // and a pipe cut at both ends, the first two sharing one spine (a quarter circle).
  {
    MbCircle3D* path = new MbCircle3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 4.0);
    MbSpine* spine = new MbSpine(*path, false, true);
    ++spine->useCount;
    const MbPlacement3D start(MbCartPoint3D(4, 0, 0), MbVector3D(0, 1, 0), MbVector3D(1, 0, 0), false);
    MbEvolutionSurface* pipe =
        new MbEvolutionSurface(*new MbCircle3D(start, 1.0), *spine, true, MbVector3D(), true);
    MbEvolutionSurface* blade =
        new MbEvolutionSurface(*new MbLineSegment3D(MbCartPoint3D(3, 0, -1), MbCartPoint3D(5, 0, 1)), *spine,
                               false, MbVector3D(0.1, 0, 0.2), true);
    MbExactionSurface* cut =
        new MbExactionSurface(*new MbCircle3D(start, 1.0), *spine, true, MbVector3D(), MbVector3D(0.3, 1, 0),
                              MbVector3D(-1, 0.2, 0.1), 0.5, 0.5, true);
    std::vector<GeometricItem*> carried = {pipe, blade, cut};
    for (GeometricItem* c : carried) ++c->useCount;
    ok = Save(folder, "seed-evolution-surface", carried) && ok;
    for (GeometricItem* c : carried) c->Release();
    spine->Release();
  }

  // A surface curve whose 2D curve is a chain of trimmed pieces nested past the reader's cap,
  // crafted record by record.
  {
    const unsigned depth = tapeMaxDepth + 8;
    writer w;
    w.BeginRecord("MbSurfaceCurve");
    plane->SetFlag(0);
    w.writeObjectPointer(plane);
    for (unsigned i = 0; i < depth; ++i) w.BeginRecord("MbTrimmedCurve");
    w << uint8_t(0); // the innermost basis: null
    for (unsigned i = 0; i < depth; ++i) {
      w << 0.1 << 1.0 << int32_t(1);
      w.EndRecord();
    }
    w.EndRecord();
    ok = SaveWriter(folder, "seed-deep-chain", w) && ok;
  }

  // A chamfer between two planes, a fillet between a plane and the cylinder, and a chamfer standing
  // on that fillet.
  {
    MbPlane* side = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
    MbChamferSurface* chamfer =
        new MbChamferSurface(*flatPlane, *new MbLineSegment(MbCartPoint(-1, 0), MbCartPoint(-1, 3)), *side,
                             *new MbLineSegment(MbCartPoint(0, -1), MbCartPoint(3, -1)), 1.0, 1.0);
    MbFilletSurface* fillet = new MbFilletSurface(
        *new MbSurfaceCurve(*flatPlane, *new MbArc(MbCartPoint(1, 2), 2.0, 0.0, 3.0, 1), true),
        *new MbSurfaceCurve(*cylinder, MbCartPoint(0.0, 0.5), MbCartPoint(3.0, 0.5), mt_LineSegment), 0.5,
        0.5);
    MbChamferSurface* onFillet =
        new MbChamferSurface(*fillet, *new MbLineSegment(MbCartPoint(0, 0.5), MbCartPoint(3, 0.5)), *side,
                             *new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(3, 1)), 0.2, 0.3);
    for (MbSurface* s : {static_cast<MbSurface*>(chamfer), static_cast<MbSurface*>(fillet),
                         static_cast<MbSurface*>(onFillet)})
      ++s->useCount;
    ok = Save(folder, "seed-chamfer", {chamfer}) && ok;
    ok = Save(folder, "seed-fillet", {fillet}) && ok;
    ok = Save(folder, "seed-blend-on-blend", {onFillet}) && ok;
    all.push_back(chamfer);
    all.push_back(fillet);
    all.push_back(onFillet);
  }

  // Chart curves of a plane and a cylinder: an open arc and the closed ellipse, on shared surfaces.
  {
    MbCylinderSurface* cyl = new MbCylinderSurface(MbPlacement3D(), 2.0, 10.0);
    MbPlane* cut = new MbPlane(
        MbPlacement3D(MbCartPoint3D(), MbVector3D(-0.5, 0.0, 1.0), MbVector3D(1.0, 0.0, 0.5), false));
    std::vector<MbCartPoint3D> pts;
    for (int i = 0; i <= 16; ++i) {
      const double a = 2.0 * M_PI * i / 16.0;
      pts.emplace_back(2.0 * std::cos(a), 2.0 * std::sin(a), std::cos(a));
    }
    pts.back() = pts.front();
    MbChartIntersection* closed = new MbChartIntersection(*cyl, *cut);
    closed->Init(pts.data(), 17, 0.0, 0.0, 0.0, 1.0, &pts.front(), 1, 'H', &pts.back(), 1, 'H');
    MbChartIntersection* arc = new MbChartIntersection(*cyl, *cut);
    arc->Init(pts.data() + 1, 7, 0.0, 0.0, 0.0, 1.0, &pts[1], 1, 'S', &pts[7], 1, 'S');
    arc->Inverse();
    ++closed->useCount;
    ++arc->useCount;
    ok = Save(folder, "seed-chart-intersection", {closed, arc}) && ok;
    all.push_back(closed);
    all.push_back(arc);
  }

  // Blended edges of a ball between the floor and a tilted cylinder (the plane-cylinder solver): one
  // with separate start and end limits and a bound on each side, one on the same surfaces and
  // spine with one shared limit.
  {
    const double theta = 0.4, big = 2.0, r = 0.5;
    const MbVector3D axis(std::sin(theta), 0.0, std::cos(theta));
    MbPlane* floor = new MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0)));
    MbCylinderSurface* tilted = new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(0, 0, 0), axis, MbVector3D(0, 1, 0), false), big, 10.0);
    MbEllipse3D* ring = new MbEllipse3D(MbPlacement3D(MbCartPoint3D(r * std::tan(theta), 0.0, r),
                                                      MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
                                        (big + r) / std::cos(theta), big + r);
    MbBlendedEdge* open = new MbBlendedEdge('R', *floor, *tilted, *ring, false, r, r);
    MbBlendedEdge* closed = new MbBlendedEdge('R', *floor, *tilted, *ring, true, r, r);
    open->CreateFun();
    closed->CreateFun();
    MbCartPoint3D starts[1], ends[1];
    double t = 2.0;
    ring->PointOn(t, starts[0]);
    t = 0.5;
    ring->PointOn(t, ends[0]);
    open->InitLimit(starts, 1, 'P', ends, 1, 'P');
    closed->InitLimit(starts, 1, 'P', starts, 1, 'P');
    open->ExactForm(open->GetUMin(), open->GetUMax());
    MbBlendBound* first = new MbBlendBound(*open, 0);
    MbBlendBound* second = new MbBlendBound(*open, 1);
    std::vector<GeometricItem*> blends = {first, second, closed};
    for (GeometricItem* b : blends) ++b->useCount;
    ok = Save(folder, "seed-blended-edge", blends) && ok;
    for (GeometricItem* b : blends) all.push_back(b);
  }

  ok = Save(folder, "seed-every-class", all) && ok;
  for (GeometricItem* item : all) item->Release();
  if (!ok) std::fprintf(stderr, "surface_fuzz_seeds: could not write every seed into %s\n", folder.c_str());
  return ok ? 0 : 1;
}

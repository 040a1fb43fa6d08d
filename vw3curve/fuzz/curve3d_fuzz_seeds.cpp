// Writes the seed corpus of curve3d_fuzz into the folder given: one stream per 3D curve class,
// curves sharing a basis and a 2D curve, a contour nested in a contour, and every curve in one
// stream. Run by hand when the classes change; the streams are kept in corpus/curve3d_fuzz/.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/spiral.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"

namespace {

// Writes the curves in order into one in-memory stream, then dumps its bytes to folder/name. The
// folder must already exist, since fopen creates a file but no directory.
bool Save(const std::string& folder, const std::string& name, const std::vector<MbCurve3D*>& curves) {
  writer w;
  for (MbCurve3D* c : curves) {
    // The flag follows the use count at the moment of writing, 1 for more than one holder, so
    // callers take their own use on a curve before saving it. The fuzz target sets it the same way
    // before it writes.
    c->SetFlag(c->GetUseCount() > 1 ? 1 : 0);
    w.writeObjectPointer(c);
  }
  std::string path = folder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || !w.Good()) return false;
  bool ok = std::fwrite(w.Bytes().data(), 1, w.Bytes().size(), f) == w.Bytes().size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// Six points, x rising by 1 so that no two coincide: i = 0 gives (0, 0, 0), i = 1 about (1, 0.96,
// 0.2).
SArray<MbCartPoint3D> Points() {
  SArray<MbCartPoint3D> a;
  for (int i = 0; i < 6; ++i) a.Add(MbCartPoint3D(i, std::sin(1.3 * i), 0.2 * i));
  return a;
}

SArray<double> Numbers(std::initializer_list<double> l) {
  SArray<double> a;
  for (double v : l) a.Add(v);
  return a;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: curve3d_fuzz_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), false);
  SArray<MbCartPoint3D> pts = Points();
  // The first string is the file name inside the folder. The vector holds plain pointers and frees
  // nothing; the curves live until the Release loop at the end.
  std::vector<std::pair<std::string, MbCurve3D*>> one = {
      {"seed-line", new MbLine3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3))},
      {"seed-segment", new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3))},
      {"seed-circle", new MbCircle3D(pl, 2)},
      {"seed-arc", new MbArc3D(pl, 2, 1.5)},
      {"seed-ellipse", new MbEllipse3D(pl, 3, 1)},
      {"seed-cone-spiral", new MbConeSpiral(pl, 1, 2, 4, 1)},
      {"seed-curve-spiral", new MbCurveSpiral(pl, 1, 0.5, 0, 6)},
      {"seed-plane-curve", new MbPlaneCurve(pl, *new MbArc(MbCartPoint(0, 0), 1, 0, 2, 1), true)},
      {"seed-bezier", new MbBezier3D(Points(), false, 0)},
      {"seed-cubic-spline", new MbCubicSpline3D(pts, false)},
      {"seed-cubic-spline4d",
       new MbCubicSpline4D(pts, Numbers({0, 1, 2, 3, 4, 5}), Numbers({1, 2, 1, 1, 2, 1}), false)},
      {"seed-nurbs", new MbNurbs3D(4, pts, false)},
      {"seed-polyline", new MbPolyline3D(pts, false)},
      {"seed-trimmed", new MbTrimmedCurve3D(*new MbNurbs3D(3, pts, false), 0.2, 0.7, 1, true)},
      {"seed-reparam", new MbReparamCurve3D(*new MbCircle3D(pl, 1), 0, 10)},
  };
  bool ok = true;
  std::vector<MbCurve3D*> all;
  for (auto& item : one) {
    // This use keeps the curve alive past its own file, for the combined stream below.
    ++item.second->useCount;
    // Save stands before ok, so one failed file does not keep the others from being written.
    ok = Save(folder, item.first, {item.second}) && ok;
    all.push_back(item.second);
  }
  // The same fifteen objects again in a single stream, within the 64 top-level objects the fuzz
  // target reads.
  ok = Save(folder, "seed-every-class", all) && ok;

  // Shared parts: a basis held by two trimmed curves, a 2D curve by two plane curves, a contour of
  // segments trimming one circle nested in another contour.
  MbNurbs3D* basis = new MbNurbs3D(4, pts, false);
  MbArc* flat = new MbArc(MbCartPoint(0, 0), 2, 0.5, 2.5, 1);
  MbCircle3D* circle = new MbCircle3D(pl, 2);
  MbContour3D* inner = new MbContour3D();
  // The two halves, 0 to pi and pi to 2 pi, are built on the same circle object and meet at pi.
  inner->AddSegment(*new MbTrimmedCurve3D(*circle, 0, M_PI, 1, true), true);
  inner->AddSegment(*new MbTrimmedCurve3D(*circle, M_PI, 2 * M_PI, 1, true), true);
  MbContour3D* outer = new MbContour3D();
  outer->AddSegment(*inner, true);
  // The second trimmed curve runs backwards, from 0.9 to 0.4 with sense -1. inner is listed after
  // outer, so it occurs both nested and at top level.
  std::vector<MbCurve3D*> shared = {new MbTrimmedCurve3D(*basis, 0.1, 0.5, 1, true),
                                    new MbTrimmedCurve3D(*basis, 0.9, 0.4, -1, true),
                                    new MbPlaneCurve(pl, *flat, true),
                                    new MbPlaneCurve(MbPlacement3D(), *flat, true),
                                    outer,
                                    inner};
  // One use for each list entry, given back by the one Release after saving.
  for (MbCurve3D* c : shared) ++c->useCount;
  ok = Save(folder, "seed-shared", shared) && ok;
  for (MbCurve3D* c : shared) c->Release();
  for (MbCurve3D* c : all) c->Release();
  if (!ok) std::fprintf(stderr, "curve3d_fuzz_seeds: could not write every seed into %s\n", folder.c_str());
  return ok ? 0 : 1;
}

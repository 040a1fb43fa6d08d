// Writes the seed corpus of curve_fuzz into the folder given: one stream per 2D curve class, curves
// sharing a basis, contours nested in contours, a cycle, a chain of pieces deeper than the reader's
// nesting cap, and a run of value records. Run by hand when the classes change; the streams are kept
// in corpus/curve_fuzz/ beside the damaged documents found so far.
#include <cstdio>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/homogeneous3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"

namespace {

bool SaveBytes(const std::string& folder, const std::string& name, const uint8_t* data, size_t size) {
  std::string path = folder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

bool Save(const std::string& folder, const std::string& name, const writer& w) {
  return SaveBytes(folder, name, w.Bytes().data(), w.Bytes().size());
}

// One stream of one top-level curve (the curve is deleted).
bool SaveCurve(const std::string& folder, const std::string& name, MbCurve2D* c) {
  writer w;
  c->AddRef();
  w.writeObjectPointer(c);
  c->Release();
  return w.Good() && Save(folder, name, w);
}

SArray<MbCartPoint> Points(std::initializer_list<MbCartPoint> l) {
  SArray<MbCartPoint> a;
  for (const MbCartPoint& p : l) a.Add(p);
  return a;
}

SArray<double> Values(std::initializer_list<double> l) {
  SArray<double> a;
  for (double v : l) a.Add(v);
  return a;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  const MbPlacement left(MbCartPoint(1, 2), MbVector(0.6, 0.8), MbVector(0.8, -0.6));
  const SArray<MbCartPoint> zigzag = Points({{0, 0}, {1, 2}, {3, 3}, {4, 1}, {6, 0}, {7, 2}});

  // One stream per class.
  ok &= SaveCurve(folder, "seed-line", new MbLine(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  ok &= SaveCurve(folder, "seed-line-segment", new MbLineSegment(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  ok &= SaveCurve(folder, "seed-line-seg", new MbLineSeg(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  ok &= SaveCurve(folder, "seed-circle", new MbCircle(left, 2.5));
  ok &= SaveCurve(folder, "seed-arc", new MbArc(MbCartPoint(0, 0), 2.0, 5.5, 0.5, 1));
  ok &= SaveCurve(folder, "seed-ellipse", new MbEllipse(3, 1, left));
  ok &= SaveCurve(folder, "seed-ellipse-arc", new MbEllipseArc(MbEllipse(3, 1, left), 2.0, 1.0, -1));
  ok &= SaveCurve(folder, "seed-cosinusoid", new MbCosinusoid(left, 1.5, 0.3, 2.0, -1.0, 4.0));
  ok &= SaveCurve(folder, "seed-point-curve", new MbPointCurve(MbCartPoint(4, 5), 1.0, 3.0, true));
  ok &= SaveCurve(folder, "seed-polyline", new MbPolyline(zigzag, false));
  ok &= SaveCurve(folder, "seed-polyline-closed", new MbPolyline(zigzag, true));
  ok &= SaveCurve(folder, "seed-bezier", new MbBezier(zigzag, false));
  ok &= SaveCurve(folder, "seed-hermit", new MbHermit(zigzag, false, MbVector(1, 0), MbVector(0, 1)));
  {
    MbCubicSpline* spline = new MbCubicSpline();
    spline->Init(zigzag, Values({0, 1, 2.5, 3, 4, 6}), false);
    ok &= SaveCurve(folder, "seed-cubic-spline", spline);
  }
  ok &= SaveCurve(folder, "seed-nurbs", new MbNurbs(4, zigzag, false));
  ok &= SaveCurve(folder, "seed-nurbs-periodic", new MbNurbs(3, zigzag, true));
  ok &= SaveCurve(folder, "seed-trimmed", new MbTrimmedCurve(*new MbEllipse(2, 1, left), 0.5, 2.0, -1));
  ok &= SaveCurve(folder, "seed-len-trimmed",
                  new MbLenTrimmedCurve(*new MbNurbs(4, zigzag, false), 0.5, 2.0, 1));
  ok &= SaveCurve(folder, "seed-reparam", new MbReparamCurve(*new MbCircle(left, 1), 3.0, 5.0));
  ok &= SaveCurve(folder, "seed-offset", new MbOffsetCurve(*new MbBezier(zigzag, false), 0.5, true));
  ok &= SaveCurve(
      folder, "seed-offset-extended",
      new MbOffsetExtendedCurve(*new MbLineSegment(MbCartPoint(), MbCartPoint(2, 1)), 0.5, -1, 2, true));

  // Curves sharing one basis, and a contour nested in a contour.
  {
    MbCircle* circle = new MbCircle(MbCartPoint(0, 0), 2);
    MbContour* inner = new MbContour();
    inner->AddSegment(new MbTrimmedCurve(*circle, 0.0, 1.0, 1));
    inner->AddSegment(new MbReparamCurve(*circle, 0.0, 1.0));
    inner->Calculate();
    MbContour* outer = new MbContour();
    outer->AddSegment(new MbLineSegment(MbCartPoint(5, 5), MbCartPoint(2, 0)));
    outer->AddSegment(inner);
    outer->AddSegment(new MbOffsetCurve(*circle, 0.25, true));
    outer->AddSegment(new MbPolyline(zigzag, false));
    outer->Calculate();
    ok &= SaveCurve(folder, "seed-contour-nested-shared", outer);
  }

  // A trimmed curve on itself: its basis is a back reference into its own record.
  {
    writer w;
    w.BeginRecord("MbTrimmedCurve");
    w << uint8_t(1) << uint32_t(0) << 0.0 << 1.0 << int32_t(1);
    w.EndRecord();
    ok &= Save(folder, "seed-cycle", w);
  }

  // A chain of pieces nested past the reader's cap, crafted record by record.
  {
    const unsigned depth = tapeMaxDepth + 8;
    writer w;
    for (unsigned i = 0; i < depth; ++i) w.BeginRecord("MbTrimmedCurve");
    w << uint8_t(0); // the innermost basis: null
    for (unsigned i = 0; i < depth; ++i) {
      w << 0.1 << 1.0 << int32_t(1);
      w.EndRecord();
    }
    ok &= Save(folder, "seed-deep-chain", w);
  }

  // Value records, a selector byte before each (as UseValueRecords reads them).
  {
    writer w;
    MbPlacement3D place(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
    MbMatrix3D m = place.GetMatrixFrom();
    w << uint8_t(0) << MbCartPoint(1, 2) << uint8_t(1) << MbVector(3, 4) << uint8_t(2)
      << MbDirection(0.6, 0.8);
    w << uint8_t(3) << MbCartPoint3D(1, 2, 3) << uint8_t(4) << MbVector3D(0, 1, 0);
    w << uint8_t(5) << MbAxis3D(MbCartPoint3D(0, 0, 1), MbVector3D(0, 0, 1)) << uint8_t(6) << place;
    w << uint8_t(7) << m << uint8_t(8) << MbHomogeneous3D(1, 2, 3, 0.5);
    const std::vector<uint8_t>& bytes = w.Bytes();
    ok &= SaveBytes(folder, "seed-values", bytes.data() + tapeHeaderSize, bytes.size() - tapeHeaderSize);
  }

  if (!ok) std::fprintf(stderr, "%s: could not write every seed into %s\n", argv[0], folder.c_str());
  return ok ? 0 : 1;
}

// The solid step of the example host: the box 4 x 4 x 2 with a hole of radius 1 through its
// middle, as a host assembles a body from its parts.
#include "examples/solid.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/loop.h"
#include "vw3topo/topology/oriented_edge.h"
#include "vw3topo/topology/solid.h"
#include "vw3topo/topology/vertex.h"

namespace {

// The hole fits because kRadius is less than half of kSize: about the middle (2, 2) it spans 1 to
// 3 in x and y, inside the 0 to 4 of the box.
constexpr double kSize = 4.0, kHeight = 2.0, kRadius = 1.0;
constexpr double kTurn = 2.0 * M_PI;

// Corner i of the box: (i & 1, (i >> 1) & 1, (i >> 2) & 1) times its sizes.
MbCartPoint3D Corner(int i) {
  // Bit 0 of i picks x, bit 1 y and bit 2 z. Corner 5 is binary 101, so it is (4, 0, 2).
  return MbCartPoint3D((i & 1) * kSize, ((i >> 1) & 1) * kSize, ((i >> 2) & 1) * kHeight);
}

// Each face's corners counter-clockwise seen from outside: bottom, top, front, back, left, right.
constexpr int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                              {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

// An edge along a straight line of a surface's parameter plane.
MbCurveEdge* LineEdge(MbSurface& s, const MbCartPoint& a, const MbCartPoint& b, MbVertex* va, MbVertex* vb) {
  const MbLineSegment segment(a, b);
  // The points a and b are in the parameters of s, while va and vb hold positions in space, so
  // both must describe the same ends. A null vb is passed for a closed edge.
  return new MbCurveEdge(va, vb, *new MbSurfaceCurve(s, segment, false), true);
}

// Returns the solid with one use count, which the caller gives back with Release. Neighbouring
// faces share their edge objects: an edge is used twice in all, once along its direction and once
// against it, and this is what closes the shell.
MbSolid* BuildHoledBox() {
  // The hole: a cylinder about the box's vertical middle line, its seam at u = 0 and its two circles.
  const MbCartPoint3D axisBase(kSize / 2, kSize / 2, 0);
  // The x axis of the placement puts u = 0 at the point (3, 2), where the seam stands. The
  // parameter v runs from 0 to 1 over the whole height, so v = 1 lies at z = 2.
  auto* tube = new MbCylinderSurface(MbPlacement3D(axisBase, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
                                     kRadius, kHeight);
  auto* low = new MbVertex(MbCartPoint3D(axisBase.x + kRadius, axisBase.y, 0));
  auto* high = new MbVertex(MbCartPoint3D(axisBase.x + kRadius, axisBase.y, kHeight));
  MbCurveEdge* seam = LineEdge(*tube, MbCartPoint(0, 0), MbCartPoint(0, 1), low, high);
  // A full turn in u comes back to its start, so the circle has the single vertex low and no
  // second one. The top circle does the same with high.
  MbCurveEdge* bottomCircle = LineEdge(*tube, MbCartPoint(0, 0), MbCartPoint(kTurn, 0), low, nullptr);
  MbCurveEdge* topCircle = LineEdge(*tube, MbCartPoint(0, 1), MbCartPoint(kTurn, 1), high, nullptr);

  RPArray<MbFace> faces;
  MbVertex* vertices[8];
  for (int i = 0; i < 8; ++i) vertices[i] = new MbVertex(Corner(i));
  // Keyed by the corners in the direction in which the edge was first made, start before end.
  std::map<std::pair<int, int>, MbCurveEdge*> made;
  for (int k = 0; k < 6; ++k) {
    const int* f = kFaces[k];
    // The first corner is the origin of the face, the second gives its x direction and the fourth
    // its y. With corners counter-clockwise from outside, x cross y points outward: for the
    // bottom, (0, 1, 0) cross (1, 0, 0) is (0, 0, -1).
    const MbCartPoint3D o = Corner(f[0]);
    MbVector3D x = Corner(f[1]) - o, y = Corner(f[3]) - o;
    x.Normalize();
    y.Normalize();
    auto* plane = new MbPlane(o, Corner(f[1]), Corner(f[3]));
    // Since x and y have unit length, the parameters are plain lengths from o and must agree with
    // those of the plane built from the same corners. On the front face, corner 5 at (4, 0, 2)
    // becomes (4, 2).
    auto uv = [&](const MbCartPoint3D& p) { return MbCartPoint((p - o) * x, (p - o) * y); };
    RPArray<MbLoop> loops;
    auto* outer = new MbLoop();
    for (int i = 0; i < 4; ++i) {
      const int a = f[i], b = f[(i + 1) % 4];
      // The neighbour runs along a common edge the other way, hence the swapped key. The bottom
      // makes the edge 0 to 2; the left face later goes from 2 to 0, finds it and adds it
      // reversed. Changing the corner order of one face in kFaces would break this pairing.
      auto found = made.find({b, a});
      if (found != made.end()) {
        outer->AddEdge(*new MbOrientedEdge(*found->second, false));
        continue;
      }
      MbCurveEdge* edge = LineEdge(*plane, uv(Corner(a)), uv(Corner(b)), vertices[a], vertices[b]);
      made[{a, b}] = edge;
      outer->AddEdge(*new MbOrientedEdge(*edge, true));
    }
    loops.Add(outer);
    // The hole runs clockwise about the outward normal: the bottom along its circle, the top against.
    if (k == 0) loops.Add(new MbLoop(*new MbOrientedEdge(*bottomCircle, true)));
    if (k == 1) loops.Add(new MbLoop(*new MbOrientedEdge(*topCircle, false)));
    faces.Add(new MbFace(loops, *plane, true));
  }
  // The hole's face, its normal into the hole (sense false).
  auto* side = new MbLoop();
  // In the parameter plane the loop goes up the seam at u = 0, along the top to u = 2 pi, down the
  // same seam and back along the bottom. The seam therefore occurs twice, with opposite senses.
  side->AddEdge(*new MbOrientedEdge(*seam, true));
  side->AddEdge(*new MbOrientedEdge(*topCircle, true));
  side->AddEdge(*new MbOrientedEdge(*seam, false));
  side->AddEdge(*new MbOrientedEdge(*bottomCircle, false));
  faces.Add(new MbFace(*side, *tube, false));

  auto* solid = new MbSolid(new MbFaceShell(faces), nullptr);
  // This is the count that the caller releases.
  ++solid->useCount;
  return solid;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and because buffered
  // bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Earlier contents are dropped once the file is open; an empty file gives true and no bytes.
  bytes.clear();
  uint8_t buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  return std::fclose(f) == 0;
}

// The solid at the top of the stream, counted once, or null.
MbSolid* ReadSolid(const std::vector<uint8_t>& bytes) {
  reader in(bytes.data(), bytes.size());
  TapeBase* top = in.readObjectPointer();
  auto* solid = dynamic_cast<MbSolid*>(top);
  // Bits inside tapeNoFailureMask do not count as failure. An object of another type is refused
  // like a missing one.
  if (solid == nullptr || (in.ErrorWord() & ~tapeNoFailureMask) != 0) {
    in.Discard(top);
    return nullptr;
  }
  ++solid->useCount;
  return solid;
}

// Draws both lists as polylines in the x and y of the view, leaving out the depth.
bool WriteHiddenSvg(const std::string& path, const MbPlacement3D& view, const PArray<MbPolygon3D>& visible,
                    const PArray<MbPolygon3D>& hidden) {
  // The limits start inverted so that the first point sets all four. Both lists go into them,
  // which gives hidden and visible lines one common frame.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const PArray<MbPolygon3D>* list : {&visible, &hidden})
    for (const MbPolygon3D* p : *list)
      for (unsigned i = 0; i < p->Count(); ++i) {
        MbCartPoint3D q = (*p)[i].GetCartPoint();
        view.PointInto(q);
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
      }
  // Without a single point the limits are still inverted, and no file is created.
  if (minX > maxX) return false;
  // The larger extent becomes 400 units. An extent of 5 x 4 gives a scale of 80 and, with the
  // margins, a picture of 440 x 360.
  const double scale = 400.0 / std::max(maxX - minX, maxY - minY), margin = 20;
  const double w = (maxX - minX) * scale + 2 * margin, h = (maxY - minY) * scale + 2 * margin;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(
      f,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n"
      "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
      w, h, w, h);
  auto draw = [&](const PArray<MbPolygon3D>& list, const char* style) {
    for (const MbPolygon3D* p : list) {
      std::fprintf(f, "<polyline fill=\"none\" stroke=\"black\" %s points=\"", style);
      for (unsigned i = 0; i < p->Count(); ++i) {
        MbCartPoint3D q = (*p)[i].GetCartPoint();
        view.PointInto(q);
        // SVG counts y downward, so y is measured from maxY.
        std::fprintf(f, "%.2f,%.2f ", margin + (q.x - minX) * scale, margin + (maxY - q.y) * scale);
      }
      std::fprintf(f, "\"/>\n");
    }
  };
  // Hidden lines go first, so that visible ones are painted over them where they meet.
  draw(hidden, "stroke-width=\"1\" stroke-dasharray=\"6 4\" stroke-opacity=\"0.6\"");
  draw(visible, "stroke-width=\"2\"");
  std::fprintf(f, "</svg>\n");
  return std::fclose(f) == 0;
}

} // namespace

bool RunSolidStep(const std::string& folder) {
  const std::string tapePath = folder + "/solid.tape", svgPath = folder + "/solid-hidden.svg";
  MbSolid* solid = BuildHoledBox();
  writer out;
  out.writeObjectPointer(solid);
  bool ok = out.Good() && WriteFile(tapePath, out.Bytes());
  if (!ok) std::printf("could not write %s\n", tapePath.c_str());
  std::vector<uint8_t> bytes;
  // The copy stays null when writing or reading failed; the message below is only for a failed
  // reading.
  MbSolid* copy = ok && ReadFile(tapePath, bytes) ? ReadSolid(bytes) : nullptr;
  if (ok && copy == nullptr) {
    std::printf("could not read %s back\n", tapePath.c_str());
    ok = false;
  }
  if (ok) {
    const bool same = copy->IsSame(*solid);
    std::printf("a box with a hole (%u faces) written to and read back from %s: %s\n", copy->GetFacesCount(),
                tapePath.c_str(), same ? "the same solid" : "DIFFERENT");
    // A copy that differs fails the step but is still drawn.
    ok = same;
    // The picture is drawn from the copy: it shows what the file holds.
    const MbVector3D z(1, 1, 1);
    // The x axis is the cross product of the vertical and z, here (-1, 1, 0). It is horizontal, so
    // the box's vertical edges stand upright in the picture.
    const MbPlacement3D view(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
    PArray<MbPolygon3D> v(0, 8, true), h(0, 8, true), sv(0, 8, true), sh(0, 8, true);
    CalculateHiddenLines(*copy, view, 0, 0.01, v, h, sv, sh);
    for (MbPolygon3D* p : sv) v.Add(p);
    for (MbPolygon3D* p : sh) h.Add(p);
    // The polygons now belong to v and h. Emptying sv and sh without deleting keeps them from
    // being deleted twice.
    sv.Flush(noDelete);
    sh.Flush(noDelete);
    if (WriteHiddenSvg(svgPath, view, v, h)) {
      std::printf("seen from (1, 1, 1): %u visible and %u hidden lines drawn in %s\n", v.Count(), h.Count(),
                  svgPath.c_str());
    } else {
      std::printf("could not write %s\n", svgPath.c_str());
      ok = false;
    }
  }
  // Both solids are released on success and failure alike.
  if (copy != nullptr) copy->Release();
  solid->Release();
  return ok;
}

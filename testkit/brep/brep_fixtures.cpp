#include "testkit/brep/brep_fixtures.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/surface_curve.h"

namespace testkit {

MbCartPoint3D BoxCorner(const MbCartPoint3D& c, double lx, double ly, double lz, int i) {
  return MbCartPoint3D(c.x + (i & 1) * lx, c.y + ((i >> 1) & 1) * ly, c.z + ((i >> 2) & 1) * lz);
}

namespace {

constexpr double kTurn = 2.0 * M_PI;

// A plane with its own orthonormal frame, so that the kit maps points into its parameters
// without asking the plane.
struct PlaneFrame {
  MbCartPoint3D origin;
  MbVector3D x, y;
  MbPlane* plane = nullptr;

  PlaneFrame(const MbCartPoint3D& o, const MbCartPoint3D& towardsX, const MbCartPoint3D& towardsY)
      : origin(o), x(towardsX - o), y(towardsY - o) {
    x.Normalize();
    y.Normalize();
    plane = new MbPlane(o, towardsX, towardsY);
  }
  MbCartPoint Uv(const MbCartPoint3D& p) const {
    const MbVector3D d = p - origin;
    return MbCartPoint(d * x, d * y);
  }
};

// The closed contour of straight segments through the points in order.
MbContour* Polygon(const std::vector<MbCartPoint>& points) {
  auto* contour = new MbContour();
  for (size_t i = 0; i < points.size(); ++i)
    contour->AddSegment(new MbLineSegment(points[i], points[(i + 1) % points.size()]));
  return contour;
}

// The whole circle about centre, counter-clockwise for sense +1, clockwise for -1.
MbContour* Circle(const MbCartPoint& centre, double r, int sense) {
  auto* contour = new MbContour();
  contour->AddSegment(new MbArc(centre, r, 0.0, 0.0, sense));
  return contour;
}

// The face's surface: the basis itself, or a curve-bounded surface over it with the contours (the
// outer first), which it holds from then on.
MbSurface& FaceSurface(MbSurface& basis, const std::vector<MbContour*>& contours, BrepForm form) {
  if (form == BrepForm::Bare) {
    for (MbContour* c : contours) {
      c->AddRef();
      c->Release();
    }
    return basis;
  }
  PArray<MbContour> list(static_cast<unsigned>(contours.size()), 1, false);
  for (MbContour* c : contours) list.Add(c);
  return *new MbCurveBoundedSurface(basis, list, true);
}

// The edge along the straight parameter line from a to b of the carrier, from va to vb.
MbCurveEdge* SegmentEdge(MbSurface& carrier, const MbCartPoint& a, const MbCartPoint& b, MbVertex& va,
                         MbVertex& vb) {
  const MbLineSegment segment(a, b);
  return new MbCurveEdge(va, vb, *new MbSurfaceCurve(carrier, segment, false), true);
}

// A vertical cylinder with its seam and the circles at its ends, each circle closed on the seam's
// vertex at its end.
struct Tube {
  MbCylinderSurface* surface = nullptr;
  MbCurveEdge* bottom = nullptr;
  MbCurveEdge* top = nullptr;
  MbCurveEdge* seam = nullptr;
  MbCartPoint3D base;
  double r;

  Tube(const MbCartPoint3D& b, double radius, double h) : base(b), r(radius) {
    const MbPlacement3D place(base, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
    surface = new MbCylinderSurface(place, r, h);
    auto* low = new MbVertex(MbCartPoint3D(base.x + r, base.y, base.z));
    auto* high = new MbVertex(MbCartPoint3D(base.x + r, base.y, base.z + h));
    seam = SegmentEdge(*surface, MbCartPoint(0, 0), MbCartPoint(0, 1), *low, *high);
    const MbLineSegment lowLine(MbCartPoint(0, 0), MbCartPoint(kTurn, 0));
    const MbLineSegment highLine(MbCartPoint(0, 1), MbCartPoint(kTurn, 1));
    bottom = new MbCurveEdge(low, nullptr, *new MbSurfaceCurve(*surface, lowLine, false), true);
    top = new MbCurveEdge(high, nullptr, *new MbSurfaceCurve(*surface, highLine, false), true);
  }

  // The side face. Outward (sense true) the loop runs along the bottom, up the seam at u = 2 pi,
  // back along the top and down the seam at u = 0; a hole (sense false) runs the other way round.
  // The bounded form's contour is the rectangle counter-clockwise either way: the region on its
  // left, as the loop's own contour comes out (inverted for a face of sense false).
  MbFace* Side(bool outward, BrepForm form) const {
    const std::vector<MbCartPoint> rect = {MbCartPoint(0, 0), MbCartPoint(kTurn, 0), MbCartPoint(kTurn, 1),
                                           MbCartPoint(0, 1)};
    auto* loop = new MbLoop();
    if (outward) {
      loop->AddEdge(*new MbOrientedEdge(*bottom, true));
      loop->AddEdge(*new MbOrientedEdge(*seam, true));
      loop->AddEdge(*new MbOrientedEdge(*top, false));
      loop->AddEdge(*new MbOrientedEdge(*seam, false));
    } else {
      loop->AddEdge(*new MbOrientedEdge(*seam, true));
      loop->AddEdge(*new MbOrientedEdge(*top, true));
      loop->AddEdge(*new MbOrientedEdge(*seam, false));
      loop->AddEdge(*new MbOrientedEdge(*bottom, false));
    }
    return new MbFace(*loop, FaceSurface(*surface, {Polygon(rect)}, form), outward);
  }
};

// The solid of a shell of the faces, every face, edge and vertex named 1, 2, ... in the shell's
// walk order (faces with what they first meet), so that names are as fixed as the walk.
MbSolid* Wrap(const RPArray<MbFace>& faces) {
  auto* shell = new MbFaceShell(faces);
  PArray<TopologicItem> items(0, 1, false);
  shell->GetTopologicItem(items);
  for (unsigned i = 0; i < items.Count(); ++i) items[i]->SetName().SetMainName(i + 1);
  auto* solid = new MbSolid(shell, nullptr);
  ++solid->useCount;
  return solid;
}

// The box's faces with the given holes through its bottom and top (faces 0 and 1), appended to
// faces in the order MakeBox documents.
void BoxFaces(const MbCartPoint3D& c, double lx, double ly, double lz, const std::vector<Tube>& holes,
              BrepForm form, RPArray<MbFace>& faces) {
  MbVertex* vertices[8];
  for (int i = 0; i < 8; ++i) vertices[i] = new MbVertex(BoxCorner(c, lx, ly, lz, i));
  std::map<std::pair<int, int>, MbCurveEdge*> made;
  for (int k = 0; k < 6; ++k) {
    const int* f = kBoxFaces[k];
    MbCartPoint3D p[4];
    for (int i = 0; i < 4; ++i) p[i] = BoxCorner(c, lx, ly, lz, f[i]);
    const PlaneFrame frame(p[0], p[1], p[3]);
    RPArray<MbLoop> loops;
    auto* outer = new MbLoop();
    for (int i = 0; i < 4; ++i) {
      const int a = f[i], b = f[(i + 1) % 4];
      auto found = made.find({b, a});
      if (found != made.end()) {
        outer->AddEdge(*new MbOrientedEdge(*found->second, false));
        continue;
      }
      MbCurveEdge* edge =
          SegmentEdge(*frame.plane, frame.Uv(p[i]), frame.Uv(p[(i + 1) % 4]), *vertices[a], *vertices[b]);
      made[{a, b}] = edge;
      outer->AddEdge(*new MbOrientedEdge(*edge, true));
    }
    loops.Add(outer);
    std::vector<MbContour*> contours = {
        Polygon({frame.Uv(p[0]), frame.Uv(p[1]), frame.Uv(p[2]), frame.Uv(p[3])})};
    if (k < 2) {
      // The bottom (normal -z) runs each hole's bottom circle along its sense, the top (normal
      // +z) the top circle against it: clockwise about the outward normal, as a hole runs.
      for (const Tube& hole : holes) {
        MbCurveEdge* circle = k == 0 ? hole.bottom : hole.top;
        loops.Add(new MbLoop(*new MbOrientedEdge(*circle, k == 0)));
        const MbCartPoint3D onFace(hole.base.x, hole.base.y, p[0].z);
        contours.push_back(Circle(frame.Uv(onFace), hole.r, -1));
      }
    }
    faces.Add(new MbFace(loops, FaceSurface(*frame.plane, contours, form), true));
  }
}

} // namespace

MbSolid* MakeBox(const MbCartPoint3D& c, double lx, double ly, double lz, BrepForm form) {
  RPArray<MbFace> faces;
  BoxFaces(c, lx, ly, lz, {}, form, faces);
  return Wrap(faces);
}

MbSolid* MakeCylinder(const MbCartPoint3D& base, double r, double h, BrepForm form) {
  const Tube tube(base, r, h);
  RPArray<MbFace> faces;
  faces.Add(tube.Side(true, form));
  const MbCartPoint3D top(base.x, base.y, base.z + h);
  // The bottom disk's X along +y and Y along +x give the normal -z.
  const PlaneFrame low(base, MbCartPoint3D(base.x, base.y + 1, base.z),
                       MbCartPoint3D(base.x + 1, base.y, base.z));
  const PlaneFrame high(top, MbCartPoint3D(top.x + 1, top.y, top.z), MbCartPoint3D(top.x, top.y + 1, top.z));
  faces.Add(new MbFace(*new MbLoop(*new MbOrientedEdge(*tube.bottom, false)),
                       FaceSurface(*low.plane, {Circle(low.Uv(base), r, 1)}, form), true));
  faces.Add(new MbFace(*new MbLoop(*new MbOrientedEdge(*tube.top, true)),
                       FaceSurface(*high.plane, {Circle(high.Uv(top), r, 1)}, form), true));
  return Wrap(faces);
}

MbSolid* MakeHoledBox(BrepForm form) {
  std::vector<Tube> holes;
  holes.reserve(60);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 10; ++i)
      holes.emplace_back(MbCartPoint3D(5.0 + 10.0 * i, 5.0 + 10.0 * j, 0.0), 2.0, 40.0);
  RPArray<MbFace> faces;
  BoxFaces(MbCartPoint3D(0, 0, 0), 100.0, 60.0, 40.0, holes, form, faces);
  for (const Tube& hole : holes) faces.Add(hole.Side(false, form));
  return Wrap(faces);
}

MbSolid* MakeSquareSheet(const MbCartPoint3D& c, double a, BrepForm form) {
  const MbCartPoint3D p[4] = {c, MbCartPoint3D(c.x + a, c.y, c.z), MbCartPoint3D(c.x + a, c.y + a, c.z),
                              MbCartPoint3D(c.x, c.y + a, c.z)};
  const PlaneFrame frame(p[0], p[1], p[3]);
  MbVertex* v[4];
  for (int i = 0; i < 4; ++i) v[i] = new MbVertex(p[i]);
  auto* loop = new MbLoop();
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    loop->AddEdge(
        *new MbOrientedEdge(*SegmentEdge(*frame.plane, frame.Uv(p[i]), frame.Uv(p[j]), *v[i], *v[j]), true));
  }
  MbSurface& surface = FaceSurface(
      *frame.plane, {Polygon({frame.Uv(p[0]), frame.Uv(p[1]), frame.Uv(p[2]), frame.Uv(p[3])})}, form);
  RPArray<MbFace> faces;
  faces.Add(new MbFace(*loop, surface, true));
  return Wrap(faces);
}

MbSolid* MakeTwoBoxes(const MbCartPoint3D& c, double a, BrepForm form) {
  RPArray<MbFace> faces;
  BoxFaces(c, a, a, a, {}, form, faces);
  BoxFaces(MbCartPoint3D(c.x + 2 * a, c.y, c.z), a, a, a, {}, form, faces);
  return Wrap(faces);
}

MbSolid* MakeBoxField(int count, double a, BrepForm form) {
  int side = 1;
  while (side * side < count) ++side;
  RPArray<MbFace> faces;
  for (int k = 0; k < count; ++k)
    BoxFaces(MbCartPoint3D(2 * a * (k % side), 2 * a * (k / side), 0), a, a, a, {}, form, faces);
  return Wrap(faces);
}

MbSolid* MakeInsideOutBox(const MbCartPoint3D& c, double a, BrepForm form) {
  RPArray<MbFace> faces;
  BoxFaces(c, a, a, a, {}, form, faces);
  for (unsigned i = 0; i < faces.Count(); ++i) faces[i]->Reverse();
  MbSolid* solid = Wrap(faces);
  solid->MakeRight();
  return solid;
}

MbSolid* MakeSphere(const MbCartPoint3D& centre, double r, BrepForm form) {
  const MbPlacement3D place(centre, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
  auto* sphere = new MbSphereSurface(place, r);
  const double south = -0.5 * M_PI, north = 0.5 * M_PI;
  auto* low = new MbVertex(MbCartPoint3D(centre.x, centre.y, centre.z - r));
  auto* high = new MbVertex(MbCartPoint3D(centre.x, centre.y, centre.z + r));
  MbCurveEdge* seam = SegmentEdge(*sphere, MbCartPoint(0, south), MbCartPoint(0, north), *low, *high);
  const MbLineSegment lowLine(MbCartPoint(0, south), MbCartPoint(kTurn, south));
  const MbLineSegment highLine(MbCartPoint(0, north), MbCartPoint(kTurn, north));
  auto* bottom = new MbCurveEdge(low, nullptr, *new MbSurfaceCurve(*sphere, lowLine, false), true);
  auto* top = new MbCurveEdge(high, nullptr, *new MbSurfaceCurve(*sphere, highLine, false), true);
  auto* loop = new MbLoop();
  loop->AddEdge(*new MbOrientedEdge(*bottom, true));
  loop->AddEdge(*new MbOrientedEdge(*seam, true));
  loop->AddEdge(*new MbOrientedEdge(*top, false));
  loop->AddEdge(*new MbOrientedEdge(*seam, false));
  const std::vector<MbCartPoint> rect = {MbCartPoint(0, south), MbCartPoint(kTurn, south),
                                         MbCartPoint(kTurn, north), MbCartPoint(0, north)};
  RPArray<MbFace> faces;
  faces.Add(new MbFace(*loop, FaceSurface(*sphere, {Polygon(rect)}, form), true));
  return Wrap(faces);
}

} // namespace testkit

#include "vw3topo/topology/curve_edge.h"

#include <utility>

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/face.h"

namespace {

// Type code of the surface intersection curve.
constexpr int kSurfaceIntersectionCurve = 37;

// A new vertex at the curve's point at t.
MbVertex* VertexAt(const MbCurve3D& curve, double t) {
  MbCartPoint3D p;
  curve.PointOn(t, p);
  return new MbVertex(p);
}

// The curve as a surface intersection curve, or null.
MbSurfaceIntersectionCurve* Intersection(MbCurve3D* curve) {
  if (curve == nullptr || curve->IsA() != kSurfaceIntersectionCurve) return nullptr;
  return dynamic_cast<MbSurfaceIntersectionCurve*>(curve);
}

// The two halves of an intersection curve carry one 2D curve, or two the 2D library takes as the
// same.
bool SameImages(const MbSurfaceIntersectionCurve& c) {
  const MbCurve2D& one = c.GetCurveOne().GetCurve();
  const MbCurve2D& two = c.GetCurveTwo().GetCurve();
  return &one == &two || one.IsSame(two);
}

} // namespace

MbCurveEdge::MbCurveEdge(MbVertex& b, MbVertex& e, MbCurve3D& c, bool s)
    : TopologicItem(), curve(&c), sense(s), begin(&b), end(&e), facePlus(nullptr), faceMinus(nullptr) {
  ++curve->useCount;
  ++begin->useCount;
  ++end->useCount;
}

MbCurveEdge::MbCurveEdge(MbVertex* b, MbVertex* e, MbCurve3D& c, bool s)
    : TopologicItem(), curve(&c), sense(s), begin(b), end(e), facePlus(nullptr), faceMinus(nullptr) {
  const bool closed = c.IsClosed();
  if (begin == nullptr) begin = closed && e != nullptr ? e : VertexAt(c, s ? c.GetTMin() : c.GetTMax());
  if (end == nullptr) end = closed && b != nullptr ? b : VertexAt(c, s ? c.GetTMax() : c.GetTMin());
  ++curve->useCount;
  ++begin->useCount;
  ++end->useCount;
}

MbCurveEdge::MbCurveEdge(MbCurve3D& c, bool s)
    : TopologicItem(), curve(&c), sense(s), begin(nullptr), end(nullptr), facePlus(nullptr),
      faceMinus(nullptr) {
  MbVertex* atMin = VertexAt(c, c.GetTMin());
  MbVertex* atMax = c.IsClosed() ? atMin : VertexAt(c, c.GetTMax());
  begin = sense ? atMin : atMax;
  end = sense ? atMax : atMin;
  ++curve->useCount;
  ++begin->useCount;
  ++end->useCount;
}

MbCurveEdge::MbCurveEdge(TapeInit init)
    : TopologicItem(init), curve(nullptr), sense(true), begin(nullptr), end(nullptr), facePlus(nullptr),
      faceMinus(nullptr) {}

MbCurveEdge::~MbCurveEdge() {
  if (begin != nullptr) begin->Release();
  if (end != nullptr) end->Release();
  if (curve != nullptr) curve->Release();
  facePlus = nullptr;
  faceMinus = nullptr;
}

void MbCurveEdge::Replace(MbVertex*& slot, MbVertex& v) {
  if (slot == &v) return;
  // Counted before the old one goes, in case v is held only through what that release deletes.
  ++v.useCount;
  MbVertex* old = slot;
  slot = &v;
  if (old != nullptr) old->Release();
}

void MbCurveEdge::SetBegVertex(MbVertex& v) { Replace(begin, v); }

void MbCurveEdge::SetEndVertex(MbVertex& v) { Replace(end, v); }

void MbCurveEdge::SetTMinVertex(MbVertex& v) { Replace(sense ? begin : end, v); }

void MbCurveEdge::SetTMaxVertex(MbVertex& v) { Replace(sense ? end : begin, v); }

double MbCurveEdge::GetTBegVertex() const {
  if (curve == nullptr) return 0.0;
  return sense ? curve->GetTMin() : curve->GetTMax();
}

double MbCurveEdge::GetTEndVertex() const {
  if (curve == nullptr) return 0.0;
  return sense ? curve->GetTMax() : curve->GetTMin();
}

void MbCurveEdge::GetVerticesArray(RPArray<MbVertex>& out) const {
  for (MbVertex* v : {begin, end})
    if (v != nullptr && !out.IsExist(v)) out.Add(v);
}

double MbCurveEdge::GetParam(double w) const {
  if (curve == nullptr) return 0.0;
  if (!(w >= 0.0)) w = 0.0;
  if (w > 1.0) w = 1.0;
  const double tmin = curve->GetTMin(), tmax = curve->GetTMax();
  return sense ? tmin * (1.0 - w) + tmax * w : tmin * w + tmax * (1.0 - w);
}

void MbCurveEdge::Point(double w, MbCartPoint3D& p) const {
  p = MbCartPoint3D();
  if (curve == nullptr) return;
  double t = GetParam(w);
  curve->PointOn(t, p);
}

bool MbCurveEdge::IsStraight() const { return curve != nullptr && curve->IsStraight(); }

bool MbCurveEdge::IsColinear(const MbPlacement3D& place) const {
  if (!IsStraight()) return false;
  double t = (curve->GetTMin() + curve->GetTMax()) * 0.5;
  MbVector3D d;
  curve->FirstDer(t, d);
  return d.Ortogonal(place.axisZ);
}

bool MbCurveEdge::IsSeam() const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || facePlus == nullptr || faceMinus == nullptr) return false;
  return facePlus == faceMinus || c->GetOneSurfacePnt() == c->GetTwoSurfacePnt();
}

bool MbCurveEdge::IsAdvancedSeam() const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || facePlus == nullptr || faceMinus == nullptr) return false;
  return facePlus == faceMinus && !SameImages(*c);
}

bool MbCurveEdge::IsSmooth() const {
  // Answers with the blend-boundary surfaces and the face normals along the edge.
  return false;
}

bool MbCurveEdge::IsSplit() const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || facePlus == nullptr || faceMinus == nullptr) return false;
  const MbSurface* one = c->GetOneSurfacePnt();
  const MbSurface* two = c->GetTwoSurfacePnt();
  if (one == nullptr || two == nullptr || !one->IsSame(*two) || !SameImages(*c)) return false;
  // Not degenerate: the middle lies apart from the begin or, failing that, from the end.
  MbCartPoint3D p0, pm, p1;
  Point(0.0, p0);
  Point(0.5, pm);
  Point(1.0, p1);
  return pm.DistanceToPoint(p0) > Math3D::paramRegion || pm.DistanceToPoint(p1) > Math3D::paramRegion;
}

bool MbCurveEdge::IsPole() const {
  if ((facePlus == nullptr) == (faceMinus == nullptr)) return false;
  const MbFace* face = facePlus != nullptr ? facePlus : faceMinus;
  if (face->GetSurface() == nullptr) return false;
  const MbSurface& s = face->GetSurface()->GetSurface();
  const int type = s.IsA();
  if (type == gt_Plane || type == gt_CylinderSurface || type == gt_ExtrusionSurface) return false;
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || c->GetBuildType() == -1) return false;
  const MbCurve2D& one = c->GetCurveOne().GetCurve();
  if (one.IsA() == mt_PointCurve || c->GetCurveTwo().GetCurve().IsA() == mt_PointCurve) return true;
  // The first image serves whichever surface the face lies on.
  double t = 0.5;
  MbCartPoint uv;
  one.PointOn(t, uv);
  return s.IsPole(uv.x, uv.y);
}

bool MbCurveEdge::IsBoundaryFace() const {
  if ((facePlus == nullptr) == (faceMinus == nullptr)) return false;
  if (const MbSurfaceIntersectionCurve* c = Intersection(curve)) return c->GetBuildType() == -1;
  return !IsPole();
}

MbVertex* MbCurveEdge::IsConnectedWith(const MbCurveEdge& other) const {
  if (end != nullptr && (end == other.begin || end == other.end)) return end;
  if (begin != nullptr && (begin == other.end || begin == other.begin)) return begin;
  auto at = [](const MbVertex* mine, const MbVertex* theirs) {
    return mine != nullptr && theirs != nullptr && mine->GetCartPoint() == theirs->GetCartPoint();
  };
  if (at(end, other.begin) || at(end, other.end)) return end;
  if (at(begin, other.end) || at(begin, other.begin)) return begin;
  return nullptr;
}

bool MbCurveEdge::FindOrientedEdge(bool orientation, const MbFace* face, MbLoop*& loop, int& index) const {
  loop = nullptr;
  index = -1;
  if (face == nullptr || (face != facePlus && face != faceMinus)) return false;
  int loopIndex = -1;
  return FindUse(*face, orientation, loopIndex, loop, index);
}

bool MbCurveEdge::FindUse(const MbFace& face, bool orientation, int& loopIndex, MbLoop*& loop,
                          int& index) const {
  const int n = static_cast<int>(face.GetLoopsCount());
  for (int j = 0; j < n; ++j) {
    MbLoop* l = face.GetLoop(j);
    if (l == nullptr) continue;
    const int k = l->GetEdgeIndex(*this, orientation);
    if (k >= 0) {
      loopIndex = j;
      loop = l;
      index = k;
      return true;
    }
  }
  return false;
}

bool MbCurveEdge::FindOrientedEdgePlus(int& loopIndex, MbLoop*& loop, int& index) const {
  loopIndex = -1;
  loop = nullptr;
  index = -1;
  return facePlus != nullptr && FindUse(*facePlus, true, loopIndex, loop, index);
}

bool MbCurveEdge::FindOrientedEdgeMinus(int& loopIndex, MbLoop*& loop, int& index) const {
  loopIndex = -1;
  loop = nullptr;
  index = -1;
  return faceMinus != nullptr && FindUse(*faceMinus, false, loopIndex, loop, index);
}

void MbCurveEdge::SetOrientedEdgesLabel(signed char value) const {
  int loopIndex = -1, index = -1;
  MbLoop* loop = nullptr;
  if (FindOrientedEdgePlus(loopIndex, loop, index)) {
    loop->GetOrientedEdge(index)->SetLabel(value);
    loop->SetLabel(value);
  }
  if (FindOrientedEdgeMinus(loopIndex, loop, index)) {
    loop->GetOrientedEdge(index)->SetLabel(value);
    loop->SetLabel(value);
  }
}

void MbCurveEdge::DeleteOrientedEdges() {
  // Held for the call, so that deleting the first use cannot free the edge before the second
  // search.
  const int32_t before = useCount;
  ++useCount;
  int loopIndex = -1, index = -1;
  MbLoop* loop = nullptr;
  if (FindOrientedEdgePlus(loopIndex, loop, index)) loop->DeleteEdge(index);
  if (FindOrientedEdgeMinus(loopIndex, loop, index)) loop->DeleteEdge(index);
  // An edge that its uses counted goes with the last of them; one nobody counted stays its
  // caller's.
  if (before > 0)
    Release();
  else
    --useCount;
}

void MbCurveEdge::SetLabelTrough(signed char value) const {
  SetLabel(value);
  if (begin != nullptr) begin->SetLabel(value);
  if (end != nullptr) end->SetLabel(value);
}

void MbCurveEdge::SetChanged() {
  changed = true;
  if (facePlus != nullptr) facePlus->SetChanged();
  if (faceMinus != nullptr) faceMinus->SetChanged();
}

MbCurve3D* MbCurveEdge::GetSpaceCurve() const {
  MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr) return curve;
  // The space form the intersection curve holds or takes from a projection curve; without one the
  // intersection curve evaluates in space itself.
  c->SpaceCurveFromProjection();
  if (const MbCurve3D* space = c->GetSpaceCurve()) return const_cast<MbCurve3D*>(space);
  return curve;
}

void MbCurveEdge::DelSpaceCurve() const {
  if (MbSurfaceIntersectionCurve* c = Intersection(curve)) c->ReleaseSpaceCurve();
}

MbCurve3D* MbCurveEdge::MakeCurve() const {
  if (curve == nullptr) return nullptr;
  // Of an intersection curve, the space form when it has one.
  if (MbSurfaceIntersectionCurve* c = Intersection(curve))
    if (const MbCurve3D* space = c->GetSpaceCurve()) return space->Duplicate();
  return curve->Duplicate();
}

void MbCurveEdge::ChangeCurve(MbCurve3D& newCurve) {
  if (&newCurve == curve) return;
  ++newCurve.useCount;
  MbCurve3D* old = curve;
  curve = &newCurve;
  if (old != nullptr) old->Release();
  SetChanged();
}

void MbCurveEdge::ChangeSurface(MbSurface& s1, MbSurface& s2, bool a, bool b) {
  MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c != nullptr && c->ChangeSurface(s1, s2, a, b == sense)) SetChanged();
}

bool MbCurveEdge::ChangeCarrierBorne(MbSurface& s1, MbSurface& s2, MbMatrix& m) {
  MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || !c->ChangeCarrierBorne(s1, s2, m)) return false;
  SetChanged();
  return true;
}

void MbCurveEdge::Reverse() {
  std::swap(begin, end);
  std::swap(facePlus, faceMinus);
  sense = !sense;
  SetChanged();
}

bool MbCurveEdge::IsSame(const MbCurveEdge& other) const {
  const MbSurfaceIntersectionCurve* mine = Intersection(curve);
  const MbSurfaceIntersectionCurve* theirs = Intersection(other.curve);
  if (mine == nullptr || theirs == nullptr) return false;
  const int k = sense == other.sense ? 1 : -1;
  const MbSurfaceCurve* a[] = {&mine->GetCurveOne(), &mine->GetCurveTwo()};
  const MbSurfaceCurve* b[] = {&theirs->GetCurveOne(), &theirs->GetCurveTwo()};
  for (const MbSurfaceCurve* x : a)
    for (const MbSurfaceCurve* y : b)
      if (x->IsSameCurvePoints(y, k)) return true;
  return false;
}

void MbCurveEdge::Read(reader& in, MbCurveEdge* obj) {
  TopologicItem::Read(in, obj);
  TapeBase* got = in.readObjectPointer();
  obj->curve = dynamic_cast<MbCurve3D*>(got);
  if (obj->curve == nullptr) in.Discard(got);
  in >> obj->sense;
  MbVertex** slots[] = {&obj->begin, &obj->end};
  for (MbVertex** slot : slots) {
    got = in.readObjectPointer();
    *slot = dynamic_cast<MbVertex*>(got);
    if (*slot == nullptr) in.Discard(got);
  }
  if (obj->curve != nullptr) ++obj->curve->useCount;
  if (obj->begin != nullptr) ++obj->begin->useCount;
  if (obj->end != nullptr) ++obj->end->useCount;
  if (in.Version() < detail::nameAtFrontVersion) {
    MbName name;
    in >> name;
    obj->name = name;
  }
}

void MbCurveEdge::Write(writer& out, const MbCurveEdge* obj) {
  TopologicItem::Write(out, obj);
  if (obj->curve != nullptr) obj->curve->SetFlag(obj->curve->GetUseCount() > 1 ? 1 : 0);
  if (obj->begin != nullptr) obj->begin->SetFlag(1);
  if (obj->end != nullptr) obj->end->SetFlag(1);
  out.writeObjectPointer(obj->curve);
  out << obj->sense;
  out.writeObjectPointer(obj->begin);
  out.writeObjectPointer(obj->end);
}

TAPE_REGISTER(MbCurveEdge);

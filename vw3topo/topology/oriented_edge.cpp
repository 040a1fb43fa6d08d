/*
 * Presents a shared edge in the direction a loop runs along it, swapping its ends and faces when
 * the orientation is false. Positions on the curve need a second direction as well, the edge's own
 * sense, and Param compares the two to map w onto the curve; Point and Tangent both go through it.
 * The edge is held by a use count that the constructor, Init and Read raise and the destructor
 * gives back.
 */
#include "vw3topo/topology/oriented_edge.h"

#include "vw3surf/intcurve/surface_intersection_curve.h"

MbOrientedEdge::MbOrientedEdge(MbCurveEdge& e, bool o)
    : TopologicalItem(), edge(&e), orientation(o), label(0) {
  ++edge->useCount;
}

MbOrientedEdge::MbOrientedEdge(TapeInit init)
    : TopologicalItem(init), edge(nullptr), orientation(true), label(0) {}

MbOrientedEdge::~MbOrientedEdge() {
  if (edge != nullptr) edge->Release();
}

void MbOrientedEdge::Init(MbCurveEdge& e, bool o) {
  // Giving the same edge again leaves its count alone. Otherwise the new edge is counted and
  // stored before the old one is released, so this object does not refer to an edge that is going
  // away.
  if (&e != edge) {
    ++e.useCount;
    MbCurveEdge* old = edge;
    edge = &e;
    if (old != nullptr) old->Release();
  }
  orientation = o;
}

bool MbOrientedEdge::IsSameSense() const { return edge != nullptr && orientation == edge->GetSense(); }

bool MbOrientedEdge::IsStraight() const { return edge != nullptr && edge->IsStraight(); }

bool MbOrientedEdge::IsColinear(const MbPlacement3D& place) const {
  return edge != nullptr && edge->IsColinear(place);
}

bool MbOrientedEdge::IsSeam() const { return edge != nullptr && edge->IsSeam(); }

MbVertex* MbOrientedEdge::GetBegVertex() const {
  if (edge == nullptr) return nullptr;
  return orientation ? edge->GetBegVertex() : edge->GetEndVertex();
}

MbVertex* MbOrientedEdge::GetEndVertex() const {
  if (edge == nullptr) return nullptr;
  return orientation ? edge->GetEndVertex() : edge->GetBegVertex();
}

MbFace* MbOrientedEdge::GetFacePlus() const {
  if (edge == nullptr) return nullptr;
  return orientation ? edge->GetFacePlus() : edge->GetFaceMinus();
}

MbFace* MbOrientedEdge::GetFaceMinus() const {
  if (edge == nullptr) return nullptr;
  return orientation ? edge->GetFaceMinus() : edge->GetFacePlus();
}

bool MbOrientedEdge::Param(double w, double& t) const {
  if (edge == nullptr || edge->GetCurve() == nullptr) return false;
  // The negated test also catches NaN, which w < 0.0 would let through.
  if (!(w >= 0.0)) w = 0.0;
  if (w > 1.0) w = 1.0;
  const MbCurve3D& curve = *edge->GetCurve();
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  // On a curve range 2 to 6, w = 0.25 gives 3 along the sense and 5 against it.
  t = IsSameSense() ? tmin * (1.0 - w) + tmax * w : tmin * w + tmax * (1.0 - w);
  return true;
}

void MbOrientedEdge::Point(double w, MbCartPoint3D& p) const {
  p = MbCartPoint3D();
  double t = 0.0;
  if (Param(w, t)) edge->GetCurve()->PointOn(t, p);
}

void MbOrientedEdge::Tangent(double w, MbVector3D& v) const {
  v = MbVector3D();
  double t = 0.0;
  if (!Param(w, t)) return;
  edge->GetCurve()->FirstDer(t, v);
  // Against the sense, t falls as w grows, so the derivative has to change sign.
  if (!IsSameSense()) v = -v;
  if (v.Length() != 0.0) v.Normalize();
}

void MbOrientedEdge::GetVerticesArray(RPArray<MbVertex>& out) const {
  // A closed edge has one vertex at both ends; the IsExist test adds it once.
  for (MbVertex* v : {GetBegVertex(), GetEndVertex()})
    if (v != nullptr && !out.IsExist(v)) out.Add(v);
}

void MbOrientedEdge::SetLabelTrough(signed char value) const {
  label = value;
  if (edge != nullptr) edge->SetLabelTrough(value);
}

void MbOrientedEdge::GetFin(const MbSurface& surface, bool flag, MbCurve2D*& curve, bool& sameSense) const {
  curve = nullptr;
  MbCurve3D* c = edge != nullptr ? edge->GetCurve() : nullptr;
  if (c == nullptr || c->IsA() != 37) return;
  const auto* ic = dynamic_cast<const MbSurfaceIntersectionCurve*>(c);
  if (ic == nullptr) return;
  // Set before the call because ChooseCurve takes it as an argument.
  sameSense = edge->GetSense() == orientation;
  curve = ic->ChooseCurve(surface, flag, sameSense);
}

void MbOrientedEdge::Read(reader& in, MbOrientedEdge* obj) {
  TopologicalItem::Read(in, obj);
  TapeBase* got = in.readObjectPointer();
  auto* e = in.As<MbCurveEdge>(got);
  // An object of another type is discarded and the edge stays null, but the orientation is still
  // read, which keeps the stream in step.
  if (e == nullptr) in.Discard(got);
  in >> obj->orientation;
  obj->edge = e;
  if (e != nullptr) ++e->useCount;
  obj->label = 0;
}

void MbOrientedEdge::Write(writer& out, const MbOrientedEdge* obj) {
  TopologicalItem::Write(out, obj);
  if (obj->edge != nullptr) obj->edge->SetFlag(1);
  out.writeObjectPointer(obj->edge);
  out << obj->orientation;
}

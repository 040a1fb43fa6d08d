/*
 * Implements an edge of a solid: a space curve with a sense along it, a begin and an end vertex,
 * and the two faces that meet there. The edge holds counted uses of its curve and vertices, while
 * the face pointers are borrowed and never counted here. A normalised parameter w runs from 0 at
 * the begin to 1 at the end and is mapped to the curve's own parameter through the sense.
 * Questions about a face go through the curve as a surface intersection curve, from which the 2D
 * image or the half lying on that face is chosen; with a curve of another kind they mostly answer
 * null, false or 0. Changes to the curve or its images end in SetChanged, which marks the adjacent
 * faces too.
 */
#include "vw3topo/topology/curve_edge.h"

#include <cmath>
#include <utility>

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/face.h"

namespace {

// Type code of the surface intersection curve.
constexpr int kSurfaceIntersectionCurve = 37;

// A new vertex at the curve's point at t.
MbVertex* VertexAt(const MbCurve3D& curve, double t) {
  // The new vertex is returned without a use taken; the constructor that asked for it counts it.
  MbCartPoint3D p;
  curve.PointOn(t, p);
  return new MbVertex(p);
}

// The curve as a surface intersection curve, or null.
MbSurfaceIntersectionCurve* Intersection(MbCurve3D* curve) {
  // The type code must match exactly, so a null curve or one with another code gives null. Callers
  // need just this one null test to cover both cases.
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

// The normalised parameter w on the range [a, b] along the sense: w clamped into [0, 1] first,
// what is not >= 0 (NaN too) taken as 0.
double MapOn(double w, double a, double b, bool sense) {
  // The negated test is deliberate in effect: a comparison with NaN is false, so NaN lands on 0 as
  // well. On [2, 6] a w of 0.25 gives 2 * 0.75 + 6 * 0.25 = 3 along the sense and 2 * 0.25 + 6 *
  // 0.75 = 5 against it. The weighted form meets finite a and b exactly at w = 0 and w = 1.
  if (!(w >= 0.0)) w = 0.0;
  if (w > 1.0) w = 1.0;
  return sense ? a * (1.0 - w) + b * w : a * w + b * (1.0 - w);
}

} // namespace

// One vertex may be passed for both ends of a closed edge. It is then counted twice, which matches
// the two releases in the destructor.
MbCurveEdge::MbCurveEdge(MbVertex& b, MbVertex& e, MbCurve3D& c, bool s)
    : TopologicItem(), curve(&c), sense(s), begin(&b), end(&e), facePlus(nullptr), faceMinus(nullptr) {
  ++curve->useCount;
  ++begin->useCount;
  ++end->useCount;
}

MbCurveEdge::MbCurveEdge(MbVertex* b, MbVertex* e, MbCurve3D& c, bool s)
    : TopologicItem(), curve(&c), sense(s), begin(b), end(e), facePlus(nullptr), faceMinus(nullptr) {
  // A missing vertex of a closed curve is taken from the other end when that one was given, so the
  // two ends share it. Otherwise a vertex is made at the curve's end; with sense false the begin
  // lies at the curve's maximum parameter and the end at its minimum.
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
  // A closed curve gets a single vertex that serves as begin and end and receives two uses. For an
  // open curve the sense decides which of the two new vertices is the begin.
  MbVertex* atMin = VertexAt(c, c.GetTMin());
  MbVertex* atMax = c.IsClosed() ? atMin : VertexAt(c, c.GetTMax());
  begin = sense ? atMin : atMax;
  end = sense ? atMax : atMin;
  ++curve->useCount;
  ++begin->useCount;
  ++end->useCount;
}

// Starts with null pointers, so Read can fill and count what it finds and the destructor can skip
// what stayed unset.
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
  // Setting the vertex already there must not touch its count. The slots are independent: to
  // replace the shared vertex of a closed edge, both begin and end have to be set, or the edge
  // ends up with two different vertices.
  if (slot == &v) return;
  // Counted before the old one goes, in case v is held only through what that release deletes.
  ++v.useCount;
  MbVertex* old = slot;
  slot = &v;
  if (old != nullptr) old->Release();
}

void MbCurveEdge::SetBegVertex(MbVertex& v) { Replace(begin, v); }

void MbCurveEdge::SetEndVertex(MbVertex& v) { Replace(end, v); }

// Addresses the vertex by the curve's parameter instead of the edge's direction. With sense false
// the curve's minimum is where the edge ends, so the end vertex is replaced.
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
  // The search covers the whole array, so a closed edge adds its vertex once, and vertices already
  // collected from neighbouring edges are not repeated.
  for (MbVertex* v : {begin, end})
    if (v != nullptr && !out.IsExist(v)) out.Add(v);
}

double MbCurveEdge::GetParam(double w) const {
  if (curve == nullptr) return 0.0;
  return MapOn(w, curve->GetTMin(), curve->GetTMax(), sense);
}

void MbCurveEdge::Point(double w, MbCartPoint3D& p) const {
  p = MbCartPoint3D();
  if (curve == nullptr) return;
  double t = GetParam(w);
  curve->PointOn(t, p);
}

void MbCurveEdge::Tangent(double w, MbVector3D& v) const {
  v = MbVector3D();
  if (curve == nullptr) return;
  double t = GetParam(w);
  curve->Tangent(t, v);
  // The curve's tangent follows increasing parameter; turned here, it points from the begin to the
  // end vertex.
  if (!sense) v = -v;
}

// The derivative at the middle of the parameter range, in the curve's own direction. Unlike
// Tangent it does not apply the sense, so for a reversed edge it points from the end towards the
// begin.
void MbCurveEdge::GetMidleDerive(MbVector3D& v) const {
  v = MbVector3D();
  if (curve == nullptr) return;
  double t = (curve->GetTMin() + curve->GetTMax()) * 0.5;
  curve->FirstDer(t, v);
}

double MbCurveEdge::GetMetricLength() const { return curve != nullptr ? curve->GetMetricLength() : 0.0; }

double MbCurveEdge::GetLengthEvaluation() const {
  return curve != nullptr ? curve->GetLengthEvaluation() : 0.0;
}

MbCurve2D* MbCurveEdge::ChooseCurve(const MbSurface& s, bool faceSense, bool orientation) const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  // The orientation passed in is relative to the edge, while the intersection curve needs it
  // relative to itself. Two reversals cancel: a use against the edge (false) of an edge against
  // its curve (false) runs along the curve, and false == false gives true.
  return c != nullptr ? c->ChooseCurve(s, faceSense, orientation == sense) : nullptr;
}

MbCurve2D* MbCurveEdge::ChooseCurve(const MbFace* f, bool orientation) const {
  if (f == nullptr || f->GetSurface() == nullptr) return nullptr;
  return ChooseCurve(*f->GetSurface(), f->IsSameSense(), orientation);
}

// Takes the normalised w, clamped into the edge. The PointOn methods below take the curve's own
// parameter t instead and pass it on unmapped, so the two must not be exchanged.
bool MbCurveEdge::Point(const MbSurface& s, bool faceSense, bool orientation, double w,
                        MbCartPoint& uv) const {
  const MbCurve2D* c = ChooseCurve(s, faceSense, orientation);
  if (c == nullptr) return false;
  double t = GetParam(w);
  c->PointOn(t, uv);
  return true;
}

bool MbCurveEdge::PointOn(const MbSurface& s, bool faceSense, bool orientation, double& t,
                          MbCartPoint& uv) const {
  const MbCurve2D* c = ChooseCurve(s, faceSense, orientation);
  if (c == nullptr) return false;
  c->PointOn(t, uv);
  return true;
}

bool MbCurveEdge::PointOn(const MbFace* f, bool orientation, double& t, MbCartPoint& uv) const {
  const MbCurve2D* c = ChooseCurve(f, orientation);
  if (c == nullptr) return false;
  c->PointOn(t, uv);
  return true;
}

// Gives the end's position in the parameter planes of both faces. The plus face uses the edge
// along its direction and the minus face against it, hence sense and !sense. On false, t and one
// of the two points may already have been set, so they are meaningful together just when the
// result is true.
bool MbCurveEdge::GetLimitParam(bool atBegin, MbCartPoint& uvPlus, MbCartPoint& uvMinus, double& t) const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr) return false;
  t = atBegin ? GetTBegVertex() : GetTEndVertex();
  bool plus = false, minus = false;
  if (facePlus != nullptr && facePlus->GetSurface() != nullptr) {
    const MbCurve2D* image =
        c->ChooseCurve(facePlus->GetSurface()->GetSurface(), facePlus->IsSameSense(), sense);
    if (image != nullptr) {
      // A copy goes into the call, so the t handed back stays the vertex's parameter whatever the
      // evaluation does with its argument.
      double tt = t;
      image->PointOn(tt, uvPlus);
      plus = true;
    }
  }
  if (faceMinus != nullptr && faceMinus->GetSurface() != nullptr) {
    const MbCurve2D* image =
        c->ChooseCurve(faceMinus->GetSurface()->GetSurface(), faceMinus->IsSameSense(), !sense);
    if (image != nullptr) {
      double tt = t;
      image->PointOn(tt, uvMinus);
      minus = true;
    }
  }
  return plus && minus;
}

// Returns 1 when the first half's image belongs to the plus face and the second's to the minus
// face, -1 when they are exchanged, and 0 when that cannot be told, as for an edge with one face
// on both sides. Images are compared by address, so an equal copy does not count as a match.
int MbCurveEdge::IsCurveOneOnFacePlus() const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || facePlus == nullptr || faceMinus == nullptr || facePlus == faceMinus) return 0;
  if (facePlus->GetSurface() == nullptr || faceMinus->GetSurface() == nullptr) return 0;
  const MbCurve2D* c1 = c->ChooseCurve(*facePlus->GetSurface(), facePlus->IsSameSense(), sense);
  const MbCurve2D* c2 = c->ChooseCurve(*faceMinus->GetSurface(), faceMinus->IsSameSense(), !sense);
  const MbCurve2D* one = &c->GetCurveOne().GetCurve();
  const MbCurve2D* two = &c->GetCurveTwo().GetCurve();
  if (c1 == one && c2 == two) return 1;
  if (c1 == two && c2 == one) return -1;
  return 0;
}

void MbCurveEdge::CreatePoly(const MbSurface& s, bool faceSense, bool orientation, double sag, int count,
                             SArray<MbCartPoint>& uv, SArray<MbFloatPoint3D>* points) const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr) return;
  // The arrays may already hold points of earlier edges. Remembering the count confines the
  // corrections below to the points appended by this call.
  const unsigned first = points != nullptr ? points->Count() : 0;
  c->CreatePoly(s, faceSense, orientation == sense, sag, count, uv, points);
  if (points == nullptr || points->Count() <= first) return;
  const unsigned last = points->Count() - 1;
  MbVertex* head = orientation ? begin : end;
  MbVertex* tail = orientation ? end : begin;
  // The first and last points are replaced by the vertices' own positions, so polygons of edges
  // that meet in a vertex join exactly instead of differing by the curve's evaluation error. The
  // orientation decides which vertex comes first.
  if (head != nullptr) (*points)[first] = MbFloatPoint3D(head->GetCartPoint());
  if (tail != nullptr) (*points)[last] = MbFloatPoint3D(tail->GetCartPoint());
  // At a pole the edge is one point in space, so the inner points are drawn together to the middle
  // of its vertices. With 5 points appended after 10, first is 10, last is 14, and points 11 to 13
  // are set. The parameter points in uv keep their spread.
  if (last > first + 1 && begin != nullptr && end != nullptr && IsPole()) {
    const MbCartPoint3D& a = begin->GetCartPoint();
    const MbCartPoint3D& b = end->GetCartPoint();
    const MbFloatPoint3D mid((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5);
    for (unsigned i = first + 1; i < last; ++i) (*points)[i] = mid;
  }
}

bool MbCurveEdge::GetMoveVector(const MbSurface& s, bool faceSense, bool orientation, MbVector& v) const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  return c != nullptr && c->GetMoveVector(s, faceSense, orientation == sense, v);
}

bool MbCurveEdge::Move(MbSurface& s, bool faceSense, bool orientation, MbVector& v) {
  MbCurve2D* image = ChooseCurve(s, faceSense, orientation);
  if (image == nullptr) return false;
  // The image belongs to the intersection curve, so that curve is refreshed after the shift, not
  // before, and then the edge and its faces are marked as changed.
  image->Move(v);
  if (MbSurfaceIntersectionCurve* c = Intersection(curve)) c->Refresh();
  SetChanged();
  return true;
}

// Finds the half of the intersection curve lying on the plus face (side true) or the minus face.
// The face is handed back even when the result is null, so callers test the result before using
// it.
const MbSurfaceCurve* MbCurveEdge::SideCurve(bool side, const MbFace*& face) const {
  face = side ? facePlus : faceMinus;
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || face == nullptr || face->GetSurface() == nullptr) return nullptr;
  const MbSurfaceCurve& one = c->GetCurveOne();
  const MbSurfaceCurve& two = c->GetCurveTwo();
  if (c->GetOneSurfacePnt() == c->GetTwoSurfacePnt()) {
    // A seam of one surface: the half whose image the face's use chooses.
    const MbCurve2D* chosen = ChooseCurve(face, side);
    if (chosen == &one.GetCurve()) return &one;
    if (chosen == &two.GetCurve()) return &two;
    return nullptr;
  }
  // Away from a seam the two halves lie on different surface objects, and the address of the
  // surface under the face's own is enough to tell them apart.
  const MbSurface* carrier = &face->GetSurface()->GetSurface();
  if (carrier == c->GetOneSurfacePnt()) return &one;
  if (carrier == c->GetTwoSurfacePnt()) return &two;
  return nullptr;
}

// For a blend boundary surface the normal is taken from the blended edge it refers to, at the same
// parameters; other surfaces give their own. The result is then turned to the face's side.
void MbCurveEdge::FaceNormal(const MbSurface& s, bool faceSense, const MbCartPoint& uv, MbVector3D& n) {
  if (s.IsA() == gt_BlendBound) {
    if (const auto* bound = dynamic_cast<const MbBlendBound*>(&s))
      bound->GetBlendedEdge()._Normal(uv.x, uv.y, n);
    else
      s._Normal(uv.x, uv.y, n);
  } else {
    s._Normal(uv.x, uv.y, n);
  }
  if (!faceSense) n = -n;
}

bool MbCurveEdge::Normal(double w, MbVector3D& n, bool side) const {
  n = MbVector3D();
  const MbFace* face = nullptr;
  const MbSurfaceCurve* sc = SideCurve(side, face);
  if (sc == nullptr) return false;
  // The half may have its own parameter range, so w is mapped onto that range and not onto the one
  // of the edge's curve.
  double t = MapOn(w, sc->GetTMin(), sc->GetTMax(), sense);
  if (sc->GetSurface().IsA() == gt_BlendBound) {
    MbCartPoint uv;
    sc->GetCurve().PointOn(t, uv);
    // The sense is passed as true because the face's own sense is applied once below for both
    // branches; passing it here would turn the normal twice.
    FaceNormal(sc->GetSurface(), true, uv, n);
  } else {
    sc->SurfaceNormal(t, n);
  }
  if (!face->IsSameSense()) n = -n;
  return true;
}

bool MbCurveEdge::Normal(const MbSurface& s, bool faceSense, double w, MbVector3D& n) const {
  n = MbVector3D();
  bool orientation = false;
  // The caller gives no orientation, so it is derived from the surface: the plus face's surface
  // means along the edge, another one against it. The minus face is consulted only when there is
  // no usable plus face. On a seam, where both sides share the surface, this selects the plus
  // side.
  if (facePlus != nullptr && facePlus->GetSurface() != nullptr)
    orientation = &s.GetSurface() == &facePlus->GetSurface()->GetSurface();
  else if (faceMinus != nullptr && faceMinus->GetSurface() != nullptr)
    orientation = &s.GetSurface() != &faceMinus->GetSurface()->GetSurface();
  else
    return false;
  MbCartPoint uv;
  if (!Point(s, faceSense, orientation, w, uv)) return false;
  FaceNormal(s, faceSense, uv, n);
  return true;
}

bool MbCurveEdge::Normal(double w, MbVector3D& n) const {
  n = MbVector3D();
  bool any = false;
  const MbFace* faces[] = {facePlus, faceMinus};
  for (int k = 0; k < 2; ++k) {
    const MbFace* f = faces[k];
    MbCartPoint uv;
    // A side that is missing or has no image is passed over, so an edge with a single face still
    // gets that face's normal. The first entry is the plus face, used along the edge, and the
    // second the minus face, used against it.
    if (f == nullptr || !Point(*f->GetSurface(), f->IsSameSense(), k == 0, w, uv)) continue;
    MbVector3D m;
    FaceNormal(*f->GetSurface(), f->IsSameSense(), uv, m);
    n += m;
    any = true;
  }
  if (!any) return false;
  // Faces folding back onto each other: the normals a step inside each face tell the way out.
  if (n.Length() < Math3D::lengthEpsilon && facePlus != nullptr && faceMinus != nullptr) {
    MbCartPoint uv;
    MbVector3D pp, pm, mp, mm, cp, cm;
    if (!GetTraverses(facePlus, true, w, uv, pp, pm, cp, cm) ||
        !GetTraverses(faceMinus, false, w, uv, mp, mm, cp, cm)) {
      n = MbVector3D();
      return false;
    }
    n = pp + mm;
  }
  // The sum of two unit normals is shorter than 2 unless they agree, so it is scaled back to unit
  // length. A sum of length zero stays the zero vector although the result is true, which callers
  // have to allow for.
  if (n.Length() != 0.0) n.Normalize();
  return true;
}

bool MbCurveEdge::Transversal(double w, MbVector3D& v, bool side) const {
  v = MbVector3D();
  const MbFace* face = nullptr;
  const MbSurfaceCurve* sc = SideCurve(side, face);
  if (sc == nullptr) return false;
  double t = MapOn(w, sc->GetTMin(), sc->GetTMax(), sense);
  sc->Transversal(t, v);
  // Three flags fix the direction: the side, the face's sense and the edge's sense. With all three
  // true the vector stays as it is, and changing one of them turns it round, so two changes
  // cancel. The 2D Transversal and TransversalReper follow the same parity.
  if (side ? face->IsSameSense() != sense : face->IsSameSense() == sense) v = -v;
  return true;
}

bool MbCurveEdge::Transversal(double w, MbVector& v, MbCartPoint& uv, bool side) const {
  v = MbVector();
  const MbFace* face = nullptr;
  const MbSurfaceCurve* sc = SideCurve(side, face);
  if (sc == nullptr) return false;
  double t = MapOn(w, sc->GetTMin(), sc->GetTMax(), sense);
  const MbCurve2D& c = sc->GetCurve();
  c.PointOn(t, uv);
  MbVector d;
  c.FirstDer(t, d);
  // The image's derivative turned a quarter to the left in the parameter plane and scaled to unit
  // length: (3, 4) becomes (-4, 3) and then (-0.8, 0.6). A zero derivative leaves v zero.
  v = MbVector(-d.y, d.x);
  const double len = std::hypot(v.x, v.y);
  if (len != 0.0) v = MbVector(v.x / len, v.y / len);
  if (side ? face->IsSameSense() != sense : face->IsSameSense() == sense) v = MbVector(-v.x, -v.y);
  return true;
}

bool MbCurveEdge::TransversalReper(double w, MbPlacement3D& p, bool side) const {
  const MbFace* face = nullptr;
  const MbSurfaceCurve* sc = SideCurve(side, face);
  if (sc == nullptr) return false;
  double t = MapOn(w, sc->GetTMin(), sc->GetTMax(), sense);
  MbCartPoint3D origin;
  MbVector3D x, z;
  sc->PointOn(t, origin);
  sc->Transversal(t, x);
  sc->SurfaceNormal(t, z);
  if (side != sense) x = -x;
  // A reversed face turns both axes. Turning x alone would mirror the frame; turning the pair
  // keeps the direction of their vector product. The placement is left untouched when the side has
  // no curve.
  if (!face->IsSameSense()) {
    x = -x;
    z = -z;
  }
  p.Init(origin, z, x, false);
  return true;
}

// Measures the angle between the faces from their outward normals and the edge's tangent;
// -Math::PI2 stands for no answer. The length of the normals' vector product, signed by the
// tangent, and their scalar product go into atan2, whose result is turned into an angle between
// the faces.
double MbCurveEdge::FacesAngle(double w) const {
  MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || facePlus == nullptr || faceMinus == nullptr || facePlus->GetSurface() == nullptr ||
      faceMinus->GetSurface() == nullptr)
    return -Math::PI2;
  double t = GetParam(w);
  MbCartPoint uv1, uv2;
  c->PointOn(t, uv1, uv2);
  MbVector3D tangent;
  double tt = t;
  c->Tangent(tt, tangent);
  if (!sense) tangent = -tangent;
  const MbSurface& one = *c->GetOneSurfacePnt();
  const MbSurface& two = *c->GetTwoSurfacePnt();
  MbVector3D np, nm;
  // The halves may be stored in either order, so the normals are assigned by surface: np must
  // belong to the plus face and nm to the minus face, or the sign of the angle would be reversed.
  const bool k = &facePlus->GetSurface()->GetSurface() == &one;
  if (k) {
    one._Normal(uv1.x, uv1.y, np);
    two._Normal(uv2.x, uv2.y, nm);
  } else {
    one._Normal(uv1.x, uv1.y, nm);
    two._Normal(uv2.x, uv2.y, np);
  }
  if (!facePlus->IsSameSense()) np = -np;
  if (!faceMinus->IsSameSense()) nm = -nm;
  MbVector3D cross = np | nm;
  double l = cross.Length();
  // For nearly parallel normals the vector product is too short to give a dependable direction, so
  // NearDirection supplies one. Only the direction is replaced; the length l stays as measured. If
  // NearDirection fails, the short product still decides the sign.
  if (l < Math3D::angleRegion) {
    // Tangent faces: the side the faces turn to from the direction across the edge.
    MbVector3D v;
    MbSurface& s1 = *const_cast<MbSurface*>(k ? facePlus->GetSurface() : faceMinus->GetSurface());
    MbSurface& s2 = *const_cast<MbSurface*>(k ? faceMinus->GetSurface() : facePlus->GetSurface());
    double tn = t;
    if (c->NearDirection(tn, s1, s2, v, 0.05))
      cross = ((facePlus->IsSameSense() == faceMinus->IsSameSense()) == k) ? v : -v;
  }
  if (cross * tangent < 0.0) l = -l;
  const double d = np * nm;
  const double a = (d != 0.0 || l != 0.0) ? std::atan2(l, d) : 0.0;
  // Perpendicular normals with l = 1 give a = pi/2 and the result pi/2; with l = -1 they give a =
  // -pi/2 and the result -pi/2. Equal normals give a = 0 and the result pi, while a slightly
  // negative a gives nearly -pi, so the value jumps between the two for almost smooth edges.
  return a >= 0.0 ? M_PI - a : -(a + M_PI);
}

// The inverse of GetParam: the nearest curve parameter as a fraction from the begin. On [2, 6] a
// nearest t of 3 gives 0.25 along the sense and 0.75 against it. -pi, outside the range of
// fractions, reports a missing curve or an empty range.
double MbCurveEdge::PointProjection(const MbCartPoint3D& p) const {
  if (curve == nullptr) return -M_PI;
  const double tmin = curve->GetTMin(), tmax = curve->GetTMax();
  if (tmax - tmin == 0.0) return -M_PI;
  double t = tmin;
  curve->NearPointProjection(p, t, false);
  return sense ? (t - tmin) / (tmax - tmin) : (tmax - t) / (tmax - tmin);
}

bool MbCurveEdge::PointProjection(const MbCartPoint3D& p, MbCartPoint3D& proj, double& dist) const {
  if (!IsStraight()) return false;
  MbCartPoint3D origin;
  MbVector3D d;
  Point(0.5, origin);
  Tangent(0.5, d);
  // The scalar product below is a length along the line only for a unit direction. The foot point
  // is found on the endless line through the edge's middle and is not limited to the stretch
  // between the vertices.
  if (d.Length() != 0.0) d.Normalize();
  const MbVector3D r = p - origin;
  proj = origin + d * (r * d);
  dist = p.DistanceToPoint(proj);
  return true;
}

bool MbCurveEdge::AngleWithEdge(const MbCurveEdge& e, double& angle) const {
  if (!IsStraight() || !e.IsStraight()) return false;
  MbVector3D t1, t2;
  Tangent(0.5, t1);
  e.Tangent(0.5, t2);
  // Where one edge ends and the other begins, one tangent is turned so that both leave the common
  // vertex. An edge that continues straight on thus yields opposite directions. Edges that share
  // their begins, or their ends, already both leave or both arrive and need no turning.
  if (begin == e.end)
    t2 = -t2;
  else if (end == e.begin)
    t1 = -t1;
  angle = t1.Angle(t2);
  return true;
}

double MbCurveEdge::DistanceToEdge(const MbCurveEdge& e, MbCartPoint3D& pThis, MbCartPoint3D& pOther) const {
  if (curve == nullptr || e.curve == nullptr) return -1.0;
  double tOther = e.curve->GetTMin(), tThis = curve->GetTMin();
  // The distance is asked of the other edge's curve, so its parameter comes first in the call.
  // Both points are then evaluated from the parameters found; on the -1 answer they are left
  // unset.
  const double d = e.curve->DistanceToCurve(*curve, tOther, tThis);
  curve->PointOn(tThis, pThis);
  e.curve->PointOn(tOther, pOther);
  return d;
}

double MbCurveEdge::DistanceToFace(const MbFace& f, MbCartPoint3D& pEdge, MbCartPoint3D& pFace) const {
  if (curve == nullptr || f.GetSurface() == nullptr) return -1.0;
  MbSurface& s = *f.GetSurface();
  double u = s.GetUMin(), v = s.GetVMin(), t = curve->GetTMin();
  const double d = s.DistanceToCurve(*curve, u, v, t);
  curve->PointOn(t, pEdge);
  s._PointOn(u, v, pFace);
  return d;
}

bool MbCurveEdge::IsStraight() const { return curve != nullptr && curve->IsStraight(); }

// Compares directions alone: a straight edge perpendicular to the placement's z axis passes at
// whatever distance from the plane it runs.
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
  // Two different faces count as a seam too when both halves lie on the same surface object.
  // IsAdvancedSeam is narrower: it wants one face on both sides and two images that differ.
  return facePlus == faceMinus || c->GetOneSurfacePnt() == c->GetTwoSurfacePnt();
}

bool MbCurveEdge::IsAdvancedSeam() const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || facePlus == nullptr || faceMinus == nullptr) return false;
  return facePlus == faceMinus && !SameImages(*c);
}

bool MbCurveEdge::IsSmooth() const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || facePlus == nullptr || faceMinus == nullptr) return false;
  // The curve's own answer settles the positive case. Otherwise the two faces' normals are
  // compared at both ends and in the middle, and one missing or diverging normal is enough for
  // false.
  if (c->IsSmooth()) return true;
  for (double w : {0.0, 1.0, 0.5}) {
    MbVector3D plus, minus;
    if (!Normal(w, plus, true) || !Normal(w, minus, false)) return false;
    if (!plus.RoundColinear(minus)) return false;
  }
  return true;
}

bool MbCurveEdge::IsSplit() const {
  const MbSurfaceIntersectionCurve* c = Intersection(curve);
  if (c == nullptr || facePlus == nullptr || faceMinus == nullptr) return false;
  const MbSurface* one = c->GetOneSurfacePnt();
  const MbSurface* two = c->GetTwoSurfacePnt();
  // An edge that divides a single surface has equal surfaces on both sides and the same image in
  // both. A seam with two different images fails the last test.
  if (one == nullptr || two == nullptr || !one->IsSame(*two) || !SameImages(*c)) return false;
  // Not degenerate: the middle lies apart from the begin or, failing that, from the end.
  MbCartPoint3D p0, pm, p1;
  Point(0.0, p0);
  Point(0.5, pm);
  Point(1.0, p1);
  return pm.DistanceToPoint(p0) > Math3D::paramRegion || pm.DistanceToPoint(p1) > Math3D::paramRegion;
}

bool MbCurveEdge::IsPole() const {
  // Exactly one face is required: an edge with two faces, or with none, is not a pole. Planes,
  // cylinders and extrusion surfaces are ruled out early because no parameter line shrinks to a
  // point on them.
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
  // Build type -1 is the case IsPole refuses, so an intersection curve cannot answer true to both.
  // For other curves IsPole is false, and having a single face is enough to be a boundary.
  if (const MbSurfaceIntersectionCurve* c = Intersection(curve)) return c->GetBuildType() == -1;
  return !IsPole();
}

MbVertex* MbCurveEdge::IsConnectedWith(const MbCurveEdge& other) const {
  // Shared vertex objects take precedence over vertices that merely have equal positions, and the
  // end goes before the begin. Two edges joined at both vertices therefore report this edge's end.
  // The vertex returned is this edge's own.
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

// Writes its outputs only when a use is found, so the callers preset them to null and -1. The
// orientation is part of the search, which is what separates the two uses of a seam edge within
// one face.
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
  // Searched again after the first deletion: on a seam both uses can lie in the same loop, and a
  // position found earlier would be out of date once an entry had been removed.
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

// Returns a copy for the caller, never the edge's own curve. Unlike GetSpaceCurve it does not
// first ask for a space form to be taken from a projection curve; it uses one that is already
// there.
MbCurve3D* MbCurveEdge::MakeCurve() const {
  if (curve == nullptr) return nullptr;
  // Of an intersection curve, the space form when it has one.
  if (MbSurfaceIntersectionCurve* c = Intersection(curve))
    if (const MbCurve3D* space = c->GetSpaceCurve()) return space->Duplicate();
  return curve->Duplicate();
}

void MbCurveEdge::ChangeCurve(MbCurve3D& newCurve) {
  if (&newCurve == curve) return;
  // The new curve may be held only by the old one, as the space form returned by GetSpaceCurve can
  // be, so it is counted before the old curve is released. Vertices and sense stay, so the new
  // curve has to run the same way between the same points.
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

// The four fields must change together: the plus face is defined by the edge's direction, so
// turning the edge exchanges the faces as well as the vertices. The curve itself is untouched, and
// w now means 1 - w of before. The uses in the loops are not turned here, though
// FindOrientedEdgePlus looks for them by orientation.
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
  // Edges of opposite sense are compared with the direction reversed. The halves can be stored in
  // either order, so one matching pair out of the four is enough; vertices and faces play no part.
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
  obj->curve = in.As<MbCurve3D>(got);
  // An object of another type leaves the field null and is handed to Discard. The uses are counted
  // after all three pointers are read, and a vertex serving both ends is counted twice. The faces
  // are not part of the record.
  if (obj->curve == nullptr) in.Discard(got);
  in >> obj->sense;
  MbVertex** slots[] = {&obj->begin, &obj->end};
  for (MbVertex** slot : slots) {
    got = in.readObjectPointer();
    *slot = in.As<MbVertex>(got);
    if (*slot == nullptr) in.Discard(got);
  }
  if (obj->curve != nullptr) ++obj->curve->useCount;
  if (obj->begin != nullptr) ++obj->begin->useCount;
  if (obj->end != nullptr) ++obj->end->useCount;
  // In older documents the name follows the edge's own fields, so it has to be read last for the
  // stream position to stay right.
  if (in.Version() < detail::nameAtFrontVersion) {
    MbName name;
    in >> name;
    obj->name = name;
  }
}

void MbCurveEdge::Write(writer& out, const MbCurveEdge* obj) {
  TopologicItem::Write(out, obj);
  // The curve's flag is 1 only when something besides this edge counts it; the vertices are
  // flagged regardless. The flags are set before the objects are written, and the order curve,
  // sense, begin, end must match Read.
  if (obj->curve != nullptr) obj->curve->SetFlag(obj->curve->GetUseCount() > 1 ? 1 : 0);
  if (obj->begin != nullptr) obj->begin->SetFlag(1);
  if (obj->end != nullptr) obj->end->SetFlag(1);
  out.writeObjectPointer(obj->curve);
  out << obj->sense;
  out.writeObjectPointer(obj->begin);
  out.writeObjectPointer(obj->end);
}

TAPE_REGISTER(MbCurveEdge);

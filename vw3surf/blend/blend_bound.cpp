/*
 * Evaluates the ruled surface that continues a blended edge past one of its two boundary curves.
 * The edge does the work: its CheckParam corrects u and remembers it, its spine gives the centre,
 * and its solver gives the direction W of the ruling. Positions and first derivatives use a small
 * cache of W and its u-derivative, while higher derivatives go straight to the edge's Norm
 * functions, which read the parameter the edge last remembered. The edge must therefore have been
 * given u before any of them is called.
 */
#include "vw3surf/blend/blend_bound.h"

#include <cmath>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/intcurve/detail/blend_bound_edge.h"

namespace {

constexpr double kDoubleRound = 2.220446049250313e-16;

MbVector3D SpineDerivative(const MbBlendedEdge& edge, double t, int k) {
  MbVector3D d;
  const MbCurve3D* spine = edge.GetSpine();
  if (spine == nullptr) return d;
  if (k == 0) {
    MbCartPoint3D p;
    spine->_PointOn(t, p);
    return MbVector3D(p);
  }
  // Any k other than 0 yields the first derivative; an edge without a spine yields the zero
  // vector.
  spine->_FirstDer(t, d);
  return d;
}

} // namespace

MbBlendBound::MbBlendBound(MbBlendedEdge& e, int s)
    : MbSurface(), edge(&e), side(s != 0 ? 1 : 0), cachedU(-Math3D::determinantMax), sideDir(), sideDirDer() {
  ++edge->useCount;
  // The side is reduced to 0 or 1 first and exchanged afterwards: side 5 becomes 1 and, with the
  // sense flag set, 0, whose arc end is v = 1.
  if (edge->IsSense()) side = side != 0 ? 0 : 1;
}

MbBlendBound::MbBlendBound(const MbBlendBound& other)
    : MbSurface(other), edge(other.edge), side(other.side), cachedU(-Math3D::determinantMax), sideDir(),
      sideDirDer() {
  ++edge->useCount;
}

MbBlendBound::MbBlendBound(TapeInit tag)
    : MbSurface(tag), edge(new MbBlendedEdge(TapeInit())), side(0), cachedU(-Math3D::determinantMax),
      sideDir(), sideDirDer() {
  ++edge->useCount;
}

MbBlendBound::~MbBlendBound() { edge->Release(); }

int MbBlendBound::IsA() const { return gt_BlendBound; }

MbBlendBound* MbBlendBound::Duplicate() const { return new MbBlendBound(*this); }

bool MbBlendBound::IsSame(const GeometricItem&) const { return false; }

bool MbBlendBound::SetEqual(const GeometricItem&) { return false; }

void MbBlendBound::Transform(const MbMatrix3D&) {}

void MbBlendBound::Move(const MbVector3D&) {}

void MbBlendBound::Rotate(const MbAxis3D&, double) {}

double MbBlendBound::GetUMin() const { return edge->GetUMin(); }

double MbBlendBound::GetVMin() const { return -2.0; }

double MbBlendBound::GetUMax() const { return edge->GetUMax(); }

double MbBlendBound::GetVMax() const { return 2.0; }

bool MbBlendBound::IsUClosed() const { return edge->IsUClosed(); }

bool MbBlendBound::IsVClosed() const { return false; }

bool MbBlendBound::RefreshDirections(double& u) const {
  double v = ArcEnd();
  // The call also stores u in the edge, so it is made even when the cached direction is still
  // good. The cache is keyed by the corrected u; a closed edge reached a period later finds the
  // same entry, up to rounding.
  edge->CheckParam(u, v);
  const PsBlendedEdgeFun* fun = edge->GetSectionFun();
  if (fun == nullptr) return false;
  if (std::fabs(cachedU - u) > kDoubleRound) {
    cachedU = u;
    fun->BoundDirection(side, u, &sideDir, &sideDirDer);
  }
  return true;
}

void MbBlendBound::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  const bool solver = RefreshDirections(u);
  MbVector3D q = SpineDerivative(*edge, u, 0);
  // With radius 5 on side 0, where the arc end is 1, v = 1 lies 5 from the spine on the boundary,
  // v = 1.5 lies 5.5 out and v = -4 falls on the spine.
  if (solver) q += sideDir * (std::fabs(edge->GetRadiusOne()) + v - ArcEnd());
  p = MbCartPoint3D(q.x, q.y, q.z);
}

void MbBlendBound::DeriveU(double& u, double& v, MbVector3D& d) const {
  const bool solver = RefreshDirections(u);
  d = SpineDerivative(*edge, u, 1);
  if (solver) d += sideDirDer * (std::fabs(edge->GetRadiusOne()) + v - ArcEnd());
}

void MbBlendBound::DeriveV(double& u, double&, MbVector3D& d) const {
  d = RefreshDirections(u) ? sideDir : MbVector3D();
}

void MbBlendBound::DeriveUU(double& u, double& v, MbVector3D& d) const {
  // The edge clamps the v it is given, so it gets a local copy and the caller's v stays free. Its
  // second derivative already contains the radius times Nuu, which leaves only v - w to add.
  double w = ArcEnd();
  edge->DeriveUU(u, w, d);
  if (edge->GetSectionFun() == nullptr) return;
  MbVector3D n;
  edge->NormUU(w, n);
  d += n * (v - w);
}

void MbBlendBound::DeriveVV(double& u, double&, MbVector3D& d) const {
  double w = ArcEnd();
  edge->CheckParam(u, w);
  d = MbVector3D();
}

void MbBlendBound::DeriveUV(double& u, double&, MbVector3D& d) const {
  double w = ArcEnd();
  // Needed before NormU, which takes its parameter from the edge and not from an argument.
  edge->CheckParam(u, w);
  d = MbVector3D();
  if (edge->GetSectionFun() != nullptr) edge->NormU(w, d);
}

void MbBlendBound::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  double w = ArcEnd();
  edge->DeriveUUU(u, w, d);
  if (edge->GetSectionFun() == nullptr) return;
  MbVector3D n;
  edge->NormUUU(w, n);
  d += n * (v - w);
}

void MbBlendBound::DeriveUUV(double& u, double&, MbVector3D& d) const {
  double w = ArcEnd();
  edge->CheckParam(u, w);
  d = MbVector3D();
  if (edge->GetSectionFun() != nullptr) edge->NormUU(w, d);
}

void MbBlendBound::DeriveUVV(double& u, double& v, MbVector3D& d) const { DeriveVV(u, v, d); }

void MbBlendBound::DeriveVVV(double& u, double& v, MbVector3D& d) const { DeriveVV(u, v, d); }

int MbBlendBound::GetUCount() const { return edge->GetUCount(); }

int MbBlendBound::GetVCount() const { return 2; }

double MbBlendBound::StepU(double u, double, double sag) const { return edge->StepU(u, ArcEnd(), sag); }

double MbBlendBound::StepV(double, double, double) const { return 1.0; }

double MbBlendBound::DeviationStepU(double u, double, double angle) const {
  return edge->DeviationStepU(u, ArcEnd(), angle);
}

double MbBlendBound::DeviationStepV(double, double, double) const { return 1.0; }

MbSplineSurface* MbBlendBound::Nurbs(double, double, double, double, bool) { return nullptr; }

MbSplineSurface* MbBlendBound::Nurbs(bool) { return nullptr; }

void MbBlendBound::Read(reader& in, MbBlendBound* obj) {
  MbSurface::Read(in, obj);
  TapeBase* got = in.readObjectPointer();
  MbBlendedEdge* e = in.As<MbBlendedEdge>(got);
  if (e != nullptr) {
    // The new edge is counted before the old one is released, so the bound holds an edge at every
    // moment.
    ++e->useCount;
    obj->edge->Release();
    obj->edge = e;
  } else {
    in.Discard(got);
    in.SetError(tapeBadObject);
  }
  in >> obj->side;
  obj->cachedU = -Math3D::determinantMax;
}

void MbBlendBound::Write(writer& out, const MbBlendBound* obj) {
  MbSurface::Write(out, obj);
  // The flag tells the stream whether anything besides this bound holds the edge.
  obj->edge->SetFlag(obj->edge->GetUseCount() > 1 ? 1 : 0);
  out.writeObjectPointer(obj->edge);
  out << obj->side;
}

MbSurface* detail::BlendBoundEdge(MbSurface& s) {
  if (s.IsA() != gt_BlendBound) return &s;
  return &static_cast<MbBlendBound&>(s).SetBlendedEdge();
}

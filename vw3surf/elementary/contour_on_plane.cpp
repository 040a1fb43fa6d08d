/*
 * Represents a space curve as a 2D contour lying on a plane, and breaks space curves into simple
 * pieces. A parameter is resolved to a contour segment or handed to the contour itself; the 2D
 * point or derivative found there is then carried into space by the plane's placement. Sizes in
 * space, such as curvature, lengths and sag, are converted through the lengths of the placement's
 * axes. The builders put their 2D result on a new plane, whereas copies and trimmed parts stay on
 * the shared one. The free CurveDuplicate functions recurse through 3D contours and collect the
 * pieces in an array.
 */
#include "vw3surf/elementary/contour_on_plane.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_conversion.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve2d/curve2d_duplicate.h"
#include "vw3curve/curve2d/curve2d_offset.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/curve2d_thin_contour.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/elementary/plane.h"

namespace {

// A new contour on a new plane over a copy of place that keeps c; null for a null c.
MbContourOnPlane* OnNewPlane(const MbPlacement3D& place, MbContour* c, double shift) {
  // Callers pass a 2D builder's result straight in, so a failed build ends here, before a plane is
  // allocated for it.
  if (c == nullptr) return nullptr;
  MbPlane* plane = new MbPlane(place);
  // The move acts on the new plane alone, so the plane that place was taken from stays where it
  // was.
  if (std::fabs(shift) >= Math3D::lengthEpsilon) plane->Move(place.Normal() * shift);
  return new MbContourOnPlane(*plane, *c, true);
}

} // namespace

// ---- construction --------------------------------------------------------------------------

MbContourOnPlane::MbContourOnPlane(const MbPlane& p, const MbContour& c, bool same)
    : MbContourOnSurface(p, c, same) {}

MbContourOnPlane::MbContourOnPlane(const MbPlane& p, int sense) : MbContourOnSurface(p, sense) {}

MbContourOnPlane::MbContourOnPlane(const MbPlane& p) : MbContourOnSurface(p) {}

MbContourOnPlane::MbContourOnPlane(const MbContourOnPlane& other) : MbContourOnSurface(other) {}

// Most other methods dereference the surface and the contour without a test, so Read has to come
// before them.
MbContourOnPlane::MbContourOnPlane(TapeInit tag) : MbContourOnSurface(tag) {}

MbContourOnPlane::~MbContourOnPlane() = default;

// ---- own operations ------------------------------------------------------------------------

const MbPlane& MbContourOnPlane::GetPlane() const { return static_cast<const MbPlane&>(*surface); }

MbPlane& MbContourOnPlane::SetPlane() { return static_cast<MbPlane&>(*surface); }

const MbPlacement3D& MbContourOnPlane::GetPlacement() const { return GetPlane().GetPlacement(); }

// One scale factor for the whole plane: axes of lengths 2 and 4 give 3. It is the exact scale when
// the axes are orthogonal and equal in length, otherwise an average over directions.
double MbContourOnPlane::MeanAxis() const {
  const MbPlacement3D& pl = GetPlacement();
  return (pl.GetAxisX().Length() + pl.GetAxisY().Length()) * 0.5;
}

// Works on a copy and hands it back through Init, so the plane replaces its placement as a whole.
// The contour keeps its parameters, so the curve in space follows whatever changes in the axes.
void MbContourOnPlane::SetRightPlacement() {
  MbPlacement3D pl(GetPlacement());
  pl.SetRight();
  SetPlane().Init(pl);
}

void MbContourOnPlane::AdaptToPlace(const MbPlacement3D& target) {
  MbPlacement3D pl(GetPlacement());
  pl.AdaptToPlace(target);
  SetPlane().Init(pl);
}

void MbContourOnPlane::SetPlacement(const MbPlacement3D& pl) { SetPlane().Init(pl); }

// The plane fills m with the change from old to new parameters, and the contour must go through
// that same matrix for its points to stay in place. Only this contour is mapped; another curve
// holding the same plane keeps its old parameters.
void MbContourOnPlane::Invert() {
  MbMatrix m;
  m.Init();
  SetPlane().Invert(&m);
  contour->Transform(m);
  // The mirrored contour runs the other way round in the new parameters: the area changes sign.
  CalculateParamLength();
}

// The leading :: is needed to reach the free builder, since the member of the same name hides it.
MbContourOnPlane* MbContourOnPlane::CreateThinClosedContour(double w1, double w2) const {
  const double eu = surface->GetUEpsilon(), ev = surface->GetVEpsilon();
  return OnNewPlane(GetPlacement(), ::CreateThinClosedContour(*contour, w1, w2, eu, ev), 0.0);
}

MbContourOnPlane* MbContourOnPlane::CreateMovedOffsetContour(double shift, double d) const {
  const double eu = surface->GetUEpsilon(), ev = surface->GetVEpsilon();
  return OnNewPlane(GetPlacement(), ::CreateOffsetContour(*contour, d, eu, ev), shift);
}

MbContourOnPlane* MbContourOnPlane::CreateAxisOpenContour(MbCartPoint& p1, MbCartPoint& p2, double d) const {
  const double eu = surface->GetUEpsilon(), ev = surface->GetVEpsilon();
  return OnNewPlane(GetPlacement(), ::CreateAxisOffsetOpenContour(*contour, p1, p2, d, eu, ev), 0.0);
}

MbContourOnPlane* MbContourOnPlane::CreateAxisClosedContour(MbCartPoint& p1, MbCartPoint& p2,
                                                            double d) const {
  const double eu = surface->GetUEpsilon(), ev = surface->GetVEpsilon();
  return OnNewPlane(GetPlacement(), ::CreateAxisOffsetClosedContour(*contour, p1, p2, d, eu, ev), 0.0);
}

MbContourOnPlane* MbContourOnPlane::CreateAxisThinClosedContour(MbCartPoint& p1, MbCartPoint& p2, double w1,
                                                                double w2, int& firstStart,
                                                                int& secondStart) const {
  const double eu = surface->GetUEpsilon(), ev = surface->GetVEpsilon();
  return OnNewPlane(GetPlacement(),
                    ::CreateAxisThinClosedContour(*contour, p1, p2, w1, w2, firstStart, secondStart, eu, ev),
                    0.0);
}

// ---- carriers ------------------------------------------------------------------------------

bool MbContourOnPlane::ChangeSurface(MbSurface& s) {
  // GetPlane and SetPlane cast the surface without a check, so another kind of surface has to be
  // refused before the general class takes it over.
  if (s.GetSurface().IsA() != gt_Plane) return false;
  return MbContourOnSurface::ChangeSurface(s);
}

// ---- GeometricItem -------------------------------------------------------------------------

int MbContourOnPlane::IsA() const { return gt_ContourOnPlane; }

MbContourOnPlane* MbContourOnPlane::Duplicate() const { return new MbContourOnPlane(*this); }

// Unlike Duplicate, which shares the plane, this copies it too: a later placement change on either
// curve does not reach the other.
MbCurve3D* MbContourOnPlane::CurveDuplicate() const {
  MbPlane* p = GetPlane().Duplicate();
  return new MbContourOnPlane(*p, *contour, false);
}

bool MbContourOnPlane::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_ContourOnPlane) return false;
  const MbContourOnPlane* o = dynamic_cast<const MbContourOnPlane*>(&other);
  return o != nullptr && contour->IsSame(*o->contour) && surface->IsSame(*o->surface);
}

// ---- evaluation ----------------------------------------------------------------------------

void MbContourOnPlane::PointOn(double& t, MbCartPoint3D& p) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return;
  MbCartPoint uv;
  contour->GetSegment(static_cast<size_t>(i))->PointOn(s, uv);
  GetPlacement().PointOn(uv, p);
}

// The placement is linear in the parameters, so a 2D derivative of any order maps straight to the
// space derivative. VectorOn is used because the origin must not be added to a direction.
void MbContourOnPlane::FirstDer(double& t, MbVector3D& d) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return;
  MbVector w;
  contour->GetSegment(static_cast<size_t>(i))->FirstDer(s, w);
  GetPlacement().VectorOn(w, d);
}

void MbContourOnPlane::SecondDer(double& t, MbVector3D& d) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return;
  MbVector w;
  contour->GetSegment(static_cast<size_t>(i))->SecondDer(s, w);
  GetPlacement().VectorOn(w, d);
}

void MbContourOnPlane::ThirdDer(double& t, MbVector3D& d) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return;
  MbVector w;
  contour->GetSegment(static_cast<size_t>(i))->ThirdDer(s, w);
  GetPlacement().VectorOn(w, d);
}

// The underscore evaluations give t to the whole contour instead of going through FindSegment, so
// they need their own guard for a contour without segments.
void MbContourOnPlane::_PointOn(double t, MbCartPoint3D& p) const {
  if (contour->GetSegmentsCount() == 0) return;
  MbCartPoint uv;
  contour->_PointOn(t, uv);
  GetPlacement().PointOn(uv, p);
}

void MbContourOnPlane::_FirstDer(double t, MbVector3D& d) const {
  if (contour->GetSegmentsCount() == 0) return;
  MbVector w;
  contour->_FirstDer(t, w);
  GetPlacement().VectorOn(w, d);
}

void MbContourOnPlane::_SecondDer(double t, MbVector3D& d) const {
  if (contour->GetSegmentsCount() == 0) return;
  MbVector w;
  contour->_SecondDer(t, w);
  GetPlacement().VectorOn(w, d);
}

void MbContourOnPlane::_ThirdDer(double t, MbVector3D& d) const {
  if (contour->GetSegmentsCount() == 0) return;
  MbVector w;
  contour->_ThirdDer(t, w);
  GetPlacement().VectorOn(w, d);
}

// Lengths grow by the axis length and curvature shrinks by it: a 2D circle of radius 5 has
// curvature 0.2, and axes of length 2 make it 0.1, the curvature of radius 10.
double MbContourOnPlane::Curvature(double t) const {
  double s = 0.0;
  const int i = FindSegment(t, s);
  if (i < 0) return 0.0;
  const double mean = MeanAxis();
  // Written as a negated comparison so that a NaN mean is caught along with zero, before the
  // division.
  if (!(mean > 0.0)) return 0.0;
  return contour->GetSegment(static_cast<size_t>(i))->Curvature(s) / mean;
}

// ---- steps ---------------------------------------------------------------------------------

double MbContourOnPlane::Step(double t, double sag) const {
  double s = 0.0;
  const MbCurve2D* c = StepSegment(t, s);
  // With no segment to step along, the answer is a small fraction of the whole parameter range.
  if (c == nullptr) return (GetTMax() - GetTMin()) * Math3D::paramDeltaMin;
  const double a = c->GetTMin(), b = c->GetTMax();
  const double span = b - a;
  MbVector duv;
  c->FirstDer(s, duv);
  const double L = std::hypot(duv.x, duv.y);
  MbRect r;
  contour->AddYourGabaritTo(r);
  const double D = r.GetDiagonal();
  double step;
  if (L > Math3D::lengthEpsilon) {
    // The sag is given in space while the 2D step needs it in parameters. The smaller of the two
    // factors gives the stricter tolerance in both directions.
    const double sag2 = sag * std::min(surface->GetUParamToUnit(), surface->GetVParamToUnit());
    step = ::Step(*c, s, sag2);
    // Limits the 2D distance covered at the current speed to the contour's diagonal: with D = 10
    // and L = 4, a step of 5 would cover 20 and is cut to 2.5.
    if (step * L > D) step = D / L;
    if (step > span && c->IsA() != mt_LineSegment) step = span;
  } else {
    // The derivative is almost zero here, so no distance can be estimated from it; the step comes
    // from the box size, held to the segment's span.
    step = std::min(0.2 * D, span);
  }
  // A step that would leave the segment ends just beyond its end instead, so the joint is not
  // jumped over and the next call can start in the following segment. With b = 1, s = 0.9 and a
  // step of 0.3, the result is 0.1 plus paramEpsilon. This also trims a line segment's long step,
  // unless s is already within paramNear of the end.
  if (s + step > b && s < b - Math3D::paramNear) step = b - s + Math3D::paramEpsilon;
  return step;
}

// The angle goes to the 2D contour unconverted, unlike the sag in Step, which is a length.
double MbContourOnPlane::DeviationStep(double t, double angle) const {
  return contour->DeviationStep(t, angle);
}

// ---- lengths, box, centre ------------------------------------------------------------------

double MbContourOnPlane::CalculateMetricLength() const {
  const MbPlacement3D& pl = GetPlacement();
  const double lx = pl.GetAxisX().Length(), ly = pl.GetAxisY().Length();
  // Only orthogonal axes of one length scale every direction alike.
  const double cosine = std::fabs(pl.GetAxisX() * pl.GetAxisY());
  // The variable cosine holds the plain dot product, hence the factor lx * ly on the other side.
  // With both axes of length 2, a 2D length of 10 gives 20. With lengths 2 and 1, the same 10
  // gives 20 along X but 10 along Y, so no single factor fits and the base class integrates.
  if (std::fabs(lx - ly) < Math3D::paramEpsilon && cosine <= Math3D::paramEpsilon * lx * ly)
    return lx * contour->CalculateMetricLength();
  return MbCurve3D::CalculateMetricLength();
}

// A quick estimate that applies the mean axis even where CalculateMetricLength would have to
// integrate.
double MbContourOnPlane::GetLengthEvaluation() const { return ::GetLengthEvaluation(*contour) * MeanAxis(); }

// The result lies on this same plane object, not on a copy, so later placement changes move both
// curves.
MbCurve3D* MbContourOnPlane::Trimmed(double t1, double t2, int sense) const {
  MbCurve2D* p = CreateCurveSegment(*contour, t1, t2, sense);
  if (p == nullptr) return MbCurve3D::Trimmed(t1, t2, sense);
  // The constructor takes a contour, so a single curve is wrapped in one first. After this block p
  // is a contour in either case, which the static_cast below relies on.
  if (p->IsA() != mt_Contour) {
    MbContour* c = new MbContour();
    c->AddSegment(p);
    p = c;
  }
  return new MbContourOnPlane(GetPlane(), *static_cast<MbContour*>(p), true);
}

// The box encloses the contour's 2D rectangle, not the curve itself, so it can be larger than the
// curve needs.
void MbContourOnPlane::CalculateGabarit(MbCube& cube) {
  cube.SetEmpty();
  MbRect r;
  contour->AddYourGabaritTo(r);
  cube.AddRect(r, GetPlacement());
}

bool MbContourOnPlane::IsPlanar() const { return true; }

void MbContourOnPlane::CalculateWeightCentre(MbCartPoint3D& c) {
  // A 2D contour has no centre of its own: then the wire's centre of gravity.
  MbCartPoint centre;
  if (contour->GetCentre(centre))
    GetPlacement().PointOn(centre.x, centre.y, c);
  else
    MbCurve3D::CalculateWeightCentre(c);
}

MbCurve2D* MbContourOnPlane::GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const {
  MbContour3D c3;
  const size_t n = contour->GetSegmentsCount();
  for (size_t i = 0; i < n; ++i)
    c3.AddSegment(*new MbPlaneCurve(GetPlacement(), *contour->GetSegment(i), true), true);
  return c3.GetMap(place, sag, range);
}

// ---- the record ----------------------------------------------------------------------------

void MbContourOnPlane::Read(reader& in, MbContourOnPlane* obj) { ReadRecord(in, obj, true); }

// Adds nothing to the general class's record, so the two formats have to stay the same.
void MbContourOnPlane::Write(writer& out, const MbContourOnPlane* obj) {
  MbContourOnSurface::Write(out, obj);
}

// ---- breaking space curves into simple ones ------------------------------------------------

namespace {

// The 2D curve broken into pieces, each mapped onto the placement.
void PlanePieces(const MbCurve2D& curve, const MbPlacement3D& place, PArray<MbCurve3D>& pieces) {
  // Created with its owning flag off, so the loop below has to release the pieces itself.
  PArray<MbCurve2D> flat(0, 4, false);
  ::CurveDuplicate(curve, flat);
  for (size_t i = 0; i < flat.Count(); ++i) {
    MbCurve2D* piece = flat[i];
    MbCurve3D* c = MakeCurve3D(*piece, place);
    // The count has to be read after MakeCurve3D, which may have kept the 2D piece inside the new
    // curve. A count below one means nobody holds it, so it is deleted here.
    if (piece->GetUseCount() < 1) delete piece;
    if (c != nullptr) pieces.Add(c);
  }
}

} // namespace

void CurveDuplicate(const MbCurve3D& curve, PArray<MbCurve3D>& pieces) {
  switch (curve.IsA()) {
  case gt_Polyline3D:
    if (const MbPolyline3D* poly = dynamic_cast<const MbPolyline3D*>(&curve)) {
      const int points = poly->GetPointsCount();
      const int spans = poly->GetCount();
      // The modulo closes the loop: with 4 points and 4 spans, the last span joins point 3 to
      // point 0, while 3 spans never wrap. Testing points avoids a modulo by zero.
      for (int i = 0; i < spans && points > 0; ++i) {
        MbCartPoint3D a, b;
        poly->GetPoint(i % points, a);
        poly->GetPoint((i + 1) % points, b);
        pieces.Add(new MbLineSegment3D(a, b));
      }
      return;
    }
    break;
  case gt_PlaneCurve:
    if (const MbPlaneCurve* pc = dynamic_cast<const MbPlaneCurve*>(&curve)) {
      PlanePieces(pc->GetCurve(), pc->GetPlacement(), pieces);
      return;
    }
    break;
  case gt_Contour3D:
    if (const MbContour3D* c3 = dynamic_cast<const MbContour3D*>(&curve)) {
      // Recursion takes nested contours down to their simple curves, in segment order; null
      // segments are skipped.
      for (unsigned i = 0; i < c3->GetSegmentsCount(); ++i)
        if (const MbCurve3D* seg = c3->GetSegment(i)) CurveDuplicate(*seg, pieces);
      return;
    }
    break;
  case gt_ContourOnPlane:
    if (const MbContourOnPlane* cp = dynamic_cast<const MbContourOnPlane*>(&curve)) {
      PlanePieces(cp->GetContour(), cp->GetPlacement(), pieces);
      return;
    }
    break;
  default:
    break;
  }
  // Reached by the types without a case above, and by a curve whose type code matched but whose
  // cast failed, so such a curve is still copied whole.
  pieces.Add(curve.Duplicate());
}

MbCurve3D* CurveDuplicate(const MbCurve3D& curve) {
  // The array does not own its curves, so the single piece returned below outlives it.
  PArray<MbCurve3D> pieces(0, 4, false);
  CurveDuplicate(curve, pieces);
  if (pieces.Count() == 0) return nullptr;
  if (pieces.Count() == 1) return pieces[0];
  return new MbContour3D(pieces, true);
}

TAPE_REGISTER(MbContourOnPlane);

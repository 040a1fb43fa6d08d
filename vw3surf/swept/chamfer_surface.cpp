// The chamfer surface: construction, the straight cross-section and its normal, steps,
// transformations, carrier changes, the spline form, the iso-curve across, similarity with a
// plane, the record and the factory from points.
#include "vw3surf/swept/chamfer_surface.h"

#include <cmath>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/detail/section_nurbs.h"
#include "vw3surf/elementary/elementary_surface.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

// The section is straight along v, so a chord on it has no sag. One step of 1 runs the whole way
// from the first contact curve (v = 0) to the second (v = 1), whatever sag is asked for.
constexpr double kStepV = 1.0;
// The tangent of a straight section does not turn, so the angle puts no limit on the step. This
// fixed half puts one sample between the two contact curves.
constexpr double kDeviationStepV = 0.5;
// The shift of v at which a collapsed Su is taken instead.
constexpr double kNormalVShift = 0.005;
// Refinement rounds of the interpolation parameter lists.
constexpr int kInterpolationRounds = 3;

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

MbCartPoint3D AsPoint(const MbVector3D& v) { return MbCartPoint3D(v.x, v.y, v.z); }

// The interpolation parameters of c; false when it gives fewer than two.
bool InterpolationList(const MbCurve3D& c, SArray<double>& list) {
  SArray<MbCartPoint3D> points;
  bool closed = false;
  // Only the parameter list is passed on. The points and the closed flag are dropped, because
  // Nurbs evaluates the surface itself at the merged parameters of both curves.
  CrtIntrpltnPr(kInterpolationRounds, Math::LengthEps, c, points, list, closed);
  return list.Count() >= 2;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbChamferSurface::MbChamferSurface(MbSurfaceCurve& first, MbSurfaceCurve& second, double d1, double d2)
    : MbSmoothSurface(first, second), distance1(d1), distance2(d2) {}

MbChamferSurface::MbChamferSurface(MbSurface& surface1, MbCurve2D& c1, MbSurface& surface2, MbCurve2D& c2,
                                   double d1, double d2)
    : MbSmoothSurface(surface1, c1, surface2, c2), distance1(d1), distance2(d2) {}

MbChamferSurface::MbChamferSurface(const MbChamferSurface& other)
    : MbSmoothSurface(other), distance1(other.distance1), distance2(other.distance2) {}

// Both distances are zero until Read fills them.
MbChamferSurface::MbChamferSurface(TapeInit tag) : MbSmoothSurface(tag), distance1(0.0), distance2(0.0) {}

MbChamferSurface::~MbChamferSurface() = default;

// ---- GeometricItem --------------------------------------------------------------------------

int MbChamferSurface::IsA() const { return gt_ChamferSurface; }

MbChamferSurface* MbChamferSurface::Duplicate() const { return new MbChamferSurface(*this); }

// The contact curves are compared in order, first with first and second with second. The distances
// are compared with their signs, so 2 and -2 differ. The type test must come before the cast.
bool MbChamferSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbChamferSurface& o = static_cast<const MbChamferSurface&>(other);
  return curve1->IsSame(*o.curve1) && curve2->IsSame(*o.curve2) &&
         std::fabs(distance1 - o.distance1) < Math3D::lengthEpsilon &&
         std::fabs(distance2 - o.distance2) < Math3D::lengthEpsilon;
}

// Looser than IsSame: the distances are not looked at, so two chamfers that differ only in them
// pass. SetEqual relies on this and copies the distances itself.
bool MbChamferSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbChamferSurface& o = static_cast<const MbChamferSurface&>(other);
  return curve1->IsEqual(*o.curve1) && curve2->IsEqual(*o.curve2);
}

bool MbChamferSurface::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbChamferSurface& o = static_cast<const MbChamferSurface&>(other);
  Init(o);
  distance1 = o.distance1;
  distance2 = o.distance2;
  return true;
}

void MbChamferSurface::Transform(const MbMatrix3D& matrix) {
  curve1->Transform(matrix);
  curve2->Transform(matrix);
  matrix.TransformLength(distance1, 1);
  matrix.TransformLength(distance2, 1);
  // The distances carry a sign, and a matrix that reports an inversion flips it after the lengths
  // have been transformed: 2 becomes -2.
  if (matrix.IsInvert()) {
    distance1 = -distance1;
    distance2 = -distance2;
  }
  // The cached box belongs to the old shape. Emptying it also tells caches built from the shape
  // that they are out of date, so a new method that changes the shape has to do the same.
  gabarit.SetEmpty();
}

void MbChamferSurface::Move(const MbVector3D& shift) {
  curve1->Move(shift);
  curve2->Move(shift);
  // A shift leaves the distances and the size of the box as they are, so the box is moved along
  // instead of being emptied and computed again.
  detail::MoveGabarit(gabarit, shift);
}

void MbChamferSurface::Rotate(const MbAxis3D& axis, double angle) {
  curve1->Rotate(axis, angle);
  curve2->Rotate(axis, angle);
  // The box is aligned to the axes and cannot simply be turned with the curves, so it is emptied.
  // The distances do not change under a rotation.
  gabarit.SetEmpty();
}

// ---- the surface's answers ------------------------------------------------------------------

bool MbChamferSurface::Scale(double sx, double, double, double&, double&) {
  distance1 *= sx;
  distance2 *= sx;
  gabarit.SetEmpty();
  return false;
}

// The correcting forms hand u and v to CheckParam by reference, so the caller gets the corrected
// values back. The forms with an underscore then evaluate without correcting.
void MbChamferSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  CheckParam(u, v);
  _PointOn(u, v, p);
}

void MbChamferSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveU(u, v, d);
}

void MbChamferSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveV(u, v, d);
}

void MbChamferSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUU(u, v, d);
}

void MbChamferSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  // The answer is zero at any parameters, yet the check stays: callers rely on u and v coming back
  // corrected, as from the other forms.
  CheckParam(u, v);
  d = Zero();
}

void MbChamferSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUV(u, v, d);
}

void MbChamferSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUU(u, v, d);
}

void MbChamferSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  _DeriveUUV(u, v, d);
}

void MbChamferSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbChamferSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbChamferSurface::Normal(double& u, double& v, MbVector3D& n) const {
  CheckParam(u, v);
  MbVector3D c1[4], c2[4];
  Contact(u, 1, c1, c2);
  const MbVector3D& t1 = c1[1];
  const MbVector3D& t2 = c2[1];
  // Opposed or orthogonal tangents would cancel in the blend: their plain average instead.
  MbVector3D su = t1 * t2 > 0.0 ? t1 * (1.0 - v) + t2 * v : t1 * 0.5 + t2 * 0.5;
  // The derivative along v is the vector from the first contact point to the second, the same for
  // every v. It vanishes where the contact curves meet.
  MbVector3D sv = c2[0] - c1[0];
  const double r = Math3D::paramRegion;
  // The two derivatives are judged against each other, not against a fixed length, so the test
  // works at any model size. Here the section has collapsed, and its direction is taken a small
  // shift of u nearer the middle of the range, where the curves may have parted.
  if (su.Length() * r > sv.Length()) {
    double a = u < 0.5 * (umin + umax) ? u + r : u - r, b = v;
    DeriveV(a, b, sv);
  } else if (sv.Length() * r > su.Length()) {
    // Here the derivative along u has collapsed, and v moves towards the middle instead. With v
    // running from 0 to 1, 0.2 becomes 0.205 and 0.9 becomes 0.895. The shift goes into copies
    // because DeriveU corrects its arguments, and the caller's u and v must stay at the point
    // asked for.
    double a = u, b = v < 0.5 * (vmin + vmax) ? v + kNormalVShift : v - kNormalVShift;
    DeriveU(a, b, su);
  }
  n = su | sv;
  const double len = n.Length();
  // When the cross product still vanishes, n stays the zero vector instead of being divided by
  // zero, so callers can get a normal without length.
  if (len != 0.0) n /= len;
}

void MbChamferSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = Zero();
}

void MbChamferSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  MbVector3D c1[4], c2[4];
  Contact(u, 0, c1, c2);
  // A straight blend of the contact points at the same u: v = 0 gives the first, v = 1 the second,
  // and v = 0.25 three quarters of the first plus a quarter of the second. Values of v outside 0
  // to 1 continue the line.
  p = AsPoint(c1[0] * (1.0 - v) + c2[0] * v);
}

void MbChamferSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  MbVector3D c1[4], c2[4];
  Contact(u, 1, c1, c2);
  d = c1[1] * (1.0 - v) + c2[1] * v;
}

void MbChamferSurface::_DeriveV(double u, double, MbVector3D& d) const {
  MbVector3D c1[4], c2[4];
  Contact(u, 0, c1, c2);
  d = c2[0] - c1[0];
}

void MbChamferSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  MbVector3D c1[4], c2[4];
  Contact(u, 2, c1, c2);
  d = c1[2] * (1.0 - v) + c2[2] * v;
}

void MbChamferSurface::_DeriveVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbChamferSurface::_DeriveUV(double u, double, MbVector3D& d) const {
  MbVector3D c1[4], c2[4];
  Contact(u, 1, c1, c2);
  d = c2[1] - c1[1];
}

void MbChamferSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  MbVector3D c1[4], c2[4];
  Contact(u, 3, c1, c2);
  d = c1[3] * (1.0 - v) + c2[3] * v;
}

void MbChamferSurface::_DeriveUUV(double u, double, MbVector3D& d) const {
  MbVector3D c1[4], c2[4];
  Contact(u, 2, c1, c2);
  d = c2[2] - c1[2];
}

void MbChamferSurface::_DeriveUVV(double, double, MbVector3D& d) const { d = Zero(); }

void MbChamferSurface::_DeriveVVV(double, double, MbVector3D& d) const { d = Zero(); }

// Normal corrects the local copies of u and v, so beyond the border this gives the normal at the
// corrected parameters, while _PointOn goes on along the extension.
void MbChamferSurface::_Normal(double u, double v, MbVector3D& n) const { Normal(u, v, n); }

void MbChamferSurface::_NormalV(double, double, MbVector3D& d) const { d = Zero(); }

double MbChamferSurface::StepU(double u, double v, double sag) const {
  // The steps of the contact curves are weighted like their points. With steps 2 and 4 at v = 0.25
  // the result is 0.75 * 2 + 0.25 * 4 = 2.5.
  return (1.0 - v) * curve1->Step(u, sag) + v * curve2->Step(u, sag);
}

double MbChamferSurface::StepV(double, double, double) const { return kStepV; }

double MbChamferSurface::DeviationStepU(double u, double v, double angle) const {
  return (1.0 - v) * curve1->DeviationStep(u, angle) + v * curve2->DeviationStep(u, angle);
}

double MbChamferSurface::DeviationStepV(double, double, double) const { return kDeviationStepV; }

bool MbChamferSurface::GetBreakInfoU(MbBreakInfo&) const { return false; }

// A straight section has no inner break along v.
bool MbChamferSurface::GetBreakInfoV(MbBreakInfo&) const { return false; }

double MbChamferSurface::CurvatureV(double, double) const { return 0.0; }

bool MbChamferSurface::IsPlanar() const {
  return curve1->GetSurface().IsPlanar() && curve2->GetSurface().IsPlanar();
}

void MbChamferSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  curve1->ChangeCarrier(old, replacement);
  curve2->ChangeCarrier(old, replacement);
  gabarit.SetEmpty();
}

bool MbChamferSurface::ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix) {
  // The first move may release the last count of the old support, which the second still asks
  // for: it is kept alive across both.
  MbSurface* kept = const_cast<MbSurface*>(&curve1->GetSurface());
  ++kept->useCount;
  const bool moved1 = curve1->ChangeCarrierBorne(old, replacement, matrix);
  const bool moved2 = curve2->ChangeCarrierBorne(old, replacement, matrix);
  // Pairs with the count added above. The old support may be gone after this, so kept must not be
  // used again.
  kept->Release();
  // Both curves have been tried before this test, so a support that they share is replaced on
  // both, and one success is enough.
  if (!moved1 && !moved2) return false;
  // A left-handed parameter matrix flips the sign of a distance, but only on the side whose curve
  // really moved.
  if (matrix.IsLeft()) {
    if (moved1) distance1 = -distance1;
    if (moved2) distance2 = -distance2;
  }
  Refresh();
  return true;
}

// Interpolates the two border sections at va and vb and rules a spline surface between them. Two
// sections are enough because the surface is linear in v. Null when the contact curves were not
// read, a range is refused, or an interpolation step fails.
MbSplineSurface* MbChamferSurface::Nurbs(double ua, double ub, double va, double vb, bool) {
  if (!ContactCurvesRead()) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, false, va, vb)) return nullptr;
  // One trimmed curve over each contact curve in turn.
  MbTrimmedCurve3D* piece = new MbTrimmedCurve3D(*curve1, ua, ub, 1, true);
  ++piece->useCount;
  SArray<double>* first = new SArray<double>();
  SArray<double>* second = new SArray<double>();
  PArray<SArray<double>> lists(2, 1, true);
  lists.Add(first);
  lists.Add(second);
  // The trim limits are read once from the first curve and used again for the second, so both
  // parameter lists cover the same range and can be merged.
  const double t1 = piece->GetTrim1(), t2 = piece->GetTrim2();
  // The order matters: the list of the first curve must be taken before SetBasisCurve puts the
  // second under the same trimmed curve.
  bool made = t2 > t1 && InterpolationList(*piece, *first) && piece->SetBasisCurve(*curve2);
  if (made) {
    piece->InitParam(t1, t2, 1);
    made = InterpolationList(*piece, *second);
  }
  piece->Release();
  SArray<double> common;
  if (!made || !CreateStepParams(lists, common) || common.Count() < 2) return nullptr;
  SetLimitParam(common, t1, t2);
  MbNurbs3D rows[2];
  const double vs[2] = {va, vb};
  // Both rows are sampled at the one merged list, so their points match pair by pair and the
  // ruling joins points of equal u.
  for (int k = 0; k < 2; ++k) {
    SArray<MbCartPoint3D> points;
    points.Reserve(common.Count());
    for (unsigned i = 0; i < common.Count(); ++i) {
      MbCartPoint3D p;
      // The uncorrected form is used, so samples beyond the border lie on the extension and are
      // not pulled back to the limits.
      _PointOn(common[i], vs[k], p);
      points.Add(p);
    }
    if (!rows[k].CreateNURBS4(points, common, false)) return nullptr;
    rows[k].ExtendNurbs(ua, ub, false);
  }
  return detail::RuledSections(rows[0], rows[1], va, vb);
}

MbSplineSurface* MbChamferSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

// The curve across the chamfer at a fixed u. When range is given, its x and y are the start and
// end values of v, used unchecked; otherwise the full range is taken. The segment is exact, as the
// surface is linear in v. The caller receives a new object.
MbCurve3D* MbChamferSurface::CurveV(double u, MbCartPoint* range) {
  const double a = range != nullptr ? range->x : vmin;
  const double b = range != nullptr ? range->y : vmax;
  MbCartPoint3D p, q;
  _PointOn(u, a, p);
  _PointOn(u, b, q);
  return new MbLineSegment3D(p, q);
}

bool MbChamferSurface::IsSimilarToSurface(const MbSurface& other) const {
  if (other.GetSurface().IsA() == gt_Plane) {
    MbMatrix m;
    m.Init();
    // Against a plane only the success counts, and the matrix is thrown away.
    return GetMatrixToSurface(other, m);
  }
  return IsSame(other.GetSurface());
}

bool MbChamferSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  const MbSurface& b = other.GetSurface();
  // Against anything but a plane, only the same surface will do. The parameters then agree, so the
  // matrix is left as Init sets it.
  if (b.IsA() != gt_Plane) {
    if (!IsSame(b)) return false;
    matrix.Init();
    return true;
  }
  if (!IsPlanar()) return false;
  MbVector3D n1, n2;
  // A flat surface has one normal direction, so it does not matter at which parameters the two
  // normals are compared.
  _Normal(0.0, 0.0, n1);
  b._Normal(0.0, 0.0, n2);
  if (!n1.Colinear(n2)) return false;
  MbCartPoint3D p0, pu, pv;
  // Three points give the frame of the flat chamfer: a corner and one unit along u and along v
  // from it. The uncorrected form keeps these steps whole even when a range is shorter than 1.
  _PointOn(umin, vmin, p0);
  _PointOn(umin + 1.0, vmin, pu);
  _PointOn(umin, vmin + 1.0, pv);
  MbPlacement3D place;
  place.InitXY(p0, pu - p0, pv - p0, false);
  const MbElementarySurface* plane = dynamic_cast<const MbElementarySurface*>(&b);
  // The placement is reached through the elementary surface base, so a plane that does not derive
  // from it gives no matrix.
  if (plane == nullptr) return false;
  return place.GetMatrixToPlace(plane->GetPlacement(), matrix);
}

// ---- the blend's answers --------------------------------------------------------------------

double MbChamferSurface::GetSmoothRadius() const { return 0.5 * std::hypot(distance1, distance2); }

// The distance is returned with its sign.
double MbChamferSurface::GetDistance(bool first) const { return first ? distance1 : distance2; }

// The order must match Write: the base part, then the first distance, then the second.
void MbChamferSurface::Read(reader& in, MbChamferSurface* obj) {
  MbSmoothSurface::Read(in, obj);
  for (double* d : {&obj->distance1, &obj->distance2}) {
    in >> *d;
    // A distance that is not finite is replaced by zero and the tape is marked bad. Reading goes
    // on, so the second distance is still taken from the stream.
    if (!std::isfinite(*d)) {
      *d = 0.0;
      in.SetError(tapeBadObject);
    }
  }
}

void MbChamferSurface::Write(writer& out, const MbChamferSurface* obj) {
  MbSmoothSurface::Write(out, obj);
  out << obj->distance1;
  out << obj->distance2;
}

// ---- helpers --------------------------------------------------------------------------------

void MbChamferSurface::Contact(double u, int k, MbVector3D (&c1)[4], MbVector3D (&c2)[4]) const {
  // Both curves are evaluated at the same u, which is what pairs their points into sections.
  // Entries 0 to k are filled, point first and then derivatives by order. Entries above k are not
  // written, so a caller must ask for the highest order it reads.
  const MbSurfaceCurve* curves[2] = {curve1, curve2};
  MbVector3D* out[2] = {c1, c2};
  for (int i = 0; i < 2; ++i) {
    MbCartPoint3D p;
    curves[i]->_PointOn(u, p);
    out[i][0] = MbVector3D(p);
    if (k >= 1) curves[i]->_FirstDer(u, out[i][1]);
    if (k >= 2) curves[i]->_SecondDer(u, out[i][2]);
    if (k >= 3) curves[i]->_ThirdDer(u, out[i][3]);
  }
}

// ---- the factory ----------------------------------------------------------------------------

MbChamferSurface* CreateChamferSurface(const MbSurface& surface1, SArray<MbCartPoint>& points1,
                                       const MbSurface& surface2, SArray<MbCartPoint>& points2,
                                       double distance1, double distance2) {
  // Both start as null so that a curve that was not made can be told afterwards.
  MbSurfaceCurve* first = nullptr;
  MbSurfaceCurve* second = nullptr;
  CreateSmoothContactCurves(surface1, points1, surface2, points2, first, second);
  // One curve may have been made without the other. Both are deleted, which does nothing for the
  // null one, so a failure leaves no curve behind.
  if (first == nullptr || second == nullptr) {
    delete first;
    delete second;
    return nullptr;
  }
  // The contact curves come from the given points alone. The distances are just stored, and
  // whether they agree with the points is not checked here.
  return new MbChamferSurface(*first, *second, distance1, distance2);
}

TAPE_REGISTER(MbChamferSurface);

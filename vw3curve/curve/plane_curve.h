// A 2D curve lying in the x-y plane of a placement, seen as a curve in space.
#pragma once

#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"

class MbCurve2D;
class MbMatrix;
class MbVector;

// The point at t is O + u x + v y, where (u, v) is the 2D curve's point at t and x, y are the
// placement's axes as they stand (a scaled placement scales the curve); derivatives are carried by
// the same linear map without O. The parameter, the range, closedness and the correction of t by
// the correcting forms are the 2D curve's. Nearly every question is forwarded to the 2D curve and
// the answer carried into space. Type code 28.
//
// The 2D curve is held by one use count and may be shared: Inverse and Scale change it for every
// holder. It is never null: a plane curve made for the stream holds a stand-in (a point curve at
// the origin) until its record gives it a curve, and keeps the stand-in when the record has none.
//
// The map of space into the placement's coordinates (the inverse of its matrix) is kept once
// computed; every change of the placement drops it.
class MbPlaneCurve : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // position := InitXY(origin, x, y, false) of pl (x and y as they stand, z := x x y made unit,
  // right-handed); the curve c itself when same, else a copy, held.
  MbPlaneCurve(const MbPlacement3D& pl, const MbCurve2D& c, bool same);
  // A copy of the other's position and a Duplicate of its curve.
  MbPlaneCurve(const MbPlaneCurve& other);
  // The plane curve of the stream: default position over the stand-in.
  explicit MbPlaneCurve(TapeInit tag);
  // Releases the curve.
  ~MbPlaneCurve() override;
  MbPlaneCurve& operator=(const MbPlaneCurve&) = delete;

  // Nothing when c is the curve already; else the old curve released and c held.
  void SetCurve(MbCurve2D& c);
  // position := o's; the curve set equal to o's, or, when it cannot be, replaced by a Duplicate of
  // o's (held).
  void Init(const MbPlaneCurve& o);
  // position as the first constructor makes it from pl; then the curve as above from c.
  void Init(const MbPlacement3D& pl, MbCurve2D& c);
  // The 2D curve itself (not a copy) when this plane and pl's are one plane, m then mapping the
  // local 2D coordinates into pl's (GetMatrixToPlace); else null.
  MbCurve2D* GetCurve(const MbPlacement3D& pl, MbMatrix& m) const;
  // A new 2D curve, a Duplicate of the curve transformed into pl's coordinates; null when the two
  // planes are not one.
  MbCurve2D* MakeCurve(const MbPlacement3D& pl) const;
  // MakeCurve3D(curve, position): the 3D curve of the analogous class, or null.
  MbCurve3D* MakeCurve() const;
  // axis := (the image of the curve's axis point, position's z axis), true, when the 2D curve
  // has an axis point (GetAxisPoint); false, axis untouched, otherwise.
  bool GetPlaneCurveAxis(MbAxis3D& axis) const;

  const MbPlacement3D& GetPlacement() const { return position; }
  const MbCurve2D& GetCurve() const { return *curve; }

  int IsA() const override;
  MbPlaneCurve* Duplicate() const override;
  // Same IsA, the 2D curves IsSame, equal origins (point equality) and the z, y and x axes equal
  // coordinate by coordinate within Math3D::epsilon.
  bool IsSame(const GeometricItem& other) const override;
  // Same IsA and the 2D curves equal kind by kind (the 2D IsEqual); position is not compared.
  bool IsEqual(const GeometricItem& other) const override;
  // For an IsEqual plane curve: the curve set equal to the other's in place (the 2D SetEqual, seen by
  // every holder of the curve) and position copied; true. False, nothing changed, otherwise (also
  // when the 2D SetEqual refuses).
  bool SetEqual(const GeometricItem& other) override;
  // Applied to position only.
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // hypot(d, pz) with (px, py, pz) the local coordinates of p and d the 2D curve's distance to
  // (px, py).
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // position scaled, its z axis made unit, x and y divided by their lengths lx and ly (an axis
  // scaled to length 0 stays zero); the result and factor are the curve's Scale(lx, ly, factor).
  bool Scale(double sx, double sy, double sz, double& factor) override;

  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;

  // The 2D form of the same name (which corrects t), carried into space.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // The unit 2D tangent turned by +90 degrees in the plane, carried into space and made unit: the
  // normal lies in the plane, to the left of the tangent seen from the z axis.
  void Normal(double& t, MbVector3D& n) const override;
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  void _Normal(double t, MbVector3D& n) const override;
  // The curve's Inverse; position unchanged.
  void Inverse() override;

  // The 2D curve's NURBS carried into space with the range (GetTMin(), GetTMax()), or
  // (min(t1, t2), max(t1, t2)) (defined in the freeform layer); false, nurbs untouched, when
  // the 2D curve has no NURBS form.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new plane curve on position over the 2D piece from t1 to t2 (CreateCurveSegment, which
  // holds the piece itself); null when no piece is made.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The 2D curvature at t times 2 / (|x| + |y|).
  double Curvature(double t) const override;
  // The 2D Step of the curve at t.
  double Step(double t, double sag) const override;
  // The curve's DeviationStep.
  double DeviationStep(double t, double angle) const override;
  // The curve's break information, unchanged (the parameter is the curve's), and its result.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // lx times the 2D metric length when |lx - ly| < Math3D::paramEpsilon; otherwise the numeric
  // length of the curve interface.
  double GetMetricLength() const override;
  // The 2D curve's box, its corners carried onto the plane (MbCube::AddRect); cube emptied first.
  void CalculateGabarit(MbCube& cube) override;
  // The 2D length estimate times (|x| + |y|) / 2.
  double GetLengthEvaluation() const override;
  // The curve's.
  bool IsStraight() const override;
  // true.
  bool IsPlanar() const override;
  // The image of the curve's centre; for a curve without one (GetCentre false) the weight centre
  // of the curve interface.
  void CalculateWeightCentre(MbCartPoint3D& c) override;
  // The 2D nearest foot of p's local (x, y) with the placement's tolerances; when it fails, the
  // point at t is accepted when orthogonal to the tangent (or within Math3D::paramRegion of the
  // curve at its speed), and with ext on an open curve the feet found by PointProjectionNewton
  // from beyond both ends are taken when nearer (the start first).
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  // Parallel planes: t = GetTMin(), angle 0, the distance of pl's origin from this plane. Otherwise
  // the nearest to pl's plane of the curve's crossings with the line common to both planes (the
  // first of equal distances), angle = Angle(pl's unit z, FirstDer(t)) - pi / 2; without a
  // crossing the default search of the curve interface. A distance below Math3D::lengthEpsilon is
  // 0. The crossings are the 2D CurveCurveIntersection's (touches included) of the curve with the
  // line's image, within Math3D::metricEpsilon.
  double DistanceToPlace(const MbPlacement3D& pl, double& t, double& angle) const override;
  // r (lx + ly) / 2 for the 2D radius r when r > Math3D::lengthEpsilon, x and y are orthogonal and
  // |lx - ly| < Math3D::paramEpsilon; otherwise 0.
  double GetRadius() const override;
  // A new 2D curve, the image on pl's plane (of the piece of the range, checked by CheckTrimmedRgn;
  // null when refused): MakeCurve3D of the (trimmed) 2D curve, mapped by its own GetMap, or by
  // the default of the curve interface when MakeCurve3D made a plane curve again.
  MbCurve2D* GetMap(const MbPlacement3D& pl, double sag, MbCartPoint* range) const override;
  // The 2D curve's GetCount.
  int GetCount() const override;

  // position (placement record), then the curve as an object pointer (shared when held more than
  // once). A placement that is not finite is damage (the default position stays, tapeBadObject);
  // so are a missing curve and an object that is no 2D curve (the stand-in stays).
  static void Read(reader& in, MbPlaneCurve* obj);
  static void Write(writer& out, const MbPlaneCurve* obj);

private:
  // A derivative of the curve (by the form eval, t by reference or by value) carried into space.
  template <class T>
  void CarryVector(T t, MbVector3D& d, void (MbCurve2D::*eval)(T, MbVector&) const) const;
  // The unit tangent of the form eval turned by +90 degrees, carried into space, made unit.
  template <class T>
  void CarryNormal(T t, MbVector3D& n, void (MbCurve2D::*eval)(T, MbVector&) const) const;
  // The curve set equal to c, else replaced by a Duplicate of c.
  void TakeCurveOf(const MbCurve2D& c);
  // position.GetMatrixInto(), inverted on the first call after a change of position.
  const MbMatrix3D& Into() const;

  MbPlacement3D position;
  MbCurve2D* curve;
  mutable MbMatrix3D into;
  mutable bool intoReady;
};

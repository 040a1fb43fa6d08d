// Spirals: curves that wind about the z axis of a placement while climbing along it.
#pragma once

#include <cstdint>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"

class MbCurve2D;

// The parameter t is the angle of turn in radians; every turn of 2 pi raises the point by one step
// along the axis. With h = step / (2 pi), R(t) = GetSpiralRadius(t) and the axes x, y, z of
// position as they stand (not normalised):
//   P(t) = O + h t z + R(t) cos t x + R(t) sin t y.
// Open over [tmin, tmax]; the correcting forms clamp t into it, the non-correcting forms evaluate
// the formula for any t. No breaks. Abstract: the radius comes from the derived kind. Not
// registered with the object stream; its Read and Write serve the derived classes.
//
// A range that a step of 0 (or a zero axis) would make infinite or not a number is empty instead:
// tmax = tmin.
//
// The metric length is cached: every operation that changes the spiral's data empties it, and it
// is taken again when the walk's settings of Math3D (deviateSag, paramEpsilon, newtonCount) differ
// from those it was taken with. Copies start without it.
class MbSpiral : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  MbSpiral(const MbPlacement3D& pl, double step, double tmin, double tmax);
  // tmin = 0, tmax = height 2 pi / (|z| step), |z| the length of pl's z axis.
  MbSpiral(const MbPlacement3D& pl, double height, double step);
  // position = Init(p0, p1 - p0, p2 - p0, left) (axis towards p1, x towards p2); tmin = 0,
  // tmax = |p1 - p0| 2 pi / step.
  MbSpiral(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2, double step, bool left);
  MbSpiral(const MbSpiral& other);
  // The spiral of the stream: default placement, step 1, range [0, 2 pi].
  explicit MbSpiral(TapeInit tag);
  ~MbSpiral() override;
  MbSpiral& operator=(const MbSpiral&) = delete;

  // The four fields of other.
  void Init(const MbSpiral& other);
  // position only.
  void Init(const MbPlacement3D& pl);
  // step := step; tmax := height 2 pi / step + tmin (tmin kept; no division by |z|).
  void Init(double height, double step);
  // Init(pl), then Init(height, step).
  void Init(const MbPlacement3D& pl, double height, double step);
  // t := tmin when below it, tmax when above it.
  void CheckParam(double& t) const;
  // axis := (origin, z axis) of position; true.
  bool GetAxis(MbAxis3D& axis) const;

  const MbPlacement3D& GetPosition() const { return position; }
  double GetStep() const { return step; }

  // Same IsA, |step - o.step| < Math3D::lengthEpsilon, both ends within Math3D::angleEpsilon,
  // equal origins (point equality) and the x, y and z axes equal coordinate by coordinate within
  // Math3D::epsilon.
  bool IsSame(const GeometricItem& other) const override;
  // A spiral of the same IsA: its four spiral fields copied, true; false, nothing changed,
  // otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // Applied to position only.
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  bool Scale(double sx, double sy, double sz, double& factor) override = 0;

  double GetTMax() const override;
  double GetTMin() const override;
  // false.
  bool IsClosed() const override;

  // t clamped (CheckParam), then the kind's formula: its non-correcting form at t.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // Every kind evaluates its formula for any t.
  void _PointOn(double t, MbCartPoint3D& p) const override = 0;
  void _FirstDer(double t, MbVector3D& d) const override = 0;
  void _SecondDer(double t, MbVector3D& d) const override = 0;
  void _ThirdDer(double t, MbVector3D& d) const override = 0;
  void Inverse() override = 0;

  // The conversion of the curve interface (through a temporary cubic spline) with approx always
  // set, whatever the caller passed.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // R / (h^2 + R^2) with R = GetSpiralRadius(t).
  double Curvature(double t) const override;
  // 2 acos(1 - sag / R) for R = GetSpiralRadius(t), or 0.9020536235925 when 10 sag >= R; then
  // limited to [Math3D::higRenderAng, Math3D::lowRenderAng].
  double Step(double t, double sag) const override;
  // angle, unchanged.
  double DeviationStep(double t, double angle) const override;
  // No breaks: both arrays emptied, open, period 0. True.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // CalculateMetricLength(), from the cache while it holds (see the class comment).
  double GetMetricLength() const override;
  // GetMetricLength().
  double GetLengthEvaluation() const override;
  // floor((d + Math3D::paramEpsilon) m / pi) for the range d, m = 32 when d < pi and 6 otherwise;
  // at least 2, and at most the largest int.
  int GetCount() const override;

  // The radius at the angle t.
  virtual double GetSpiralRadius(double t) const = 0;

  // position (placement record), then step, tmin and tmax. Values that are not finite are damage:
  // the spiral of the stream constructor stays and the stream gets tapeBadObject.
  static void Read(reader& in, MbSpiral* obj);
  static void Write(writer& out, const MbSpiral* obj);

protected:
  // h = step / (2 pi): the rise along z per unit of angle.
  double Rise() const;
  // P(t) and its derivatives from the radius R and its derivatives R1 .. R3 by t.
  void SpiralPoint(double t, double R, MbCartPoint3D& p) const;
  void SpiralFirstDer(double t, double R, double R1, MbVector3D& d) const;
  void SpiralSecondDer(double t, double R, double R1, double R2, MbVector3D& d) const;
  void SpiralThirdDer(double t, double R, double R1, double R2, double R3, MbVector3D& d) const;
  // The placement part of Scale: position scaled, then step *= |z| and z /= |z|, x and y divided
  // by |x|. False, stopped there, when |z| or |x| is 0; lz and lx receive the two lengths.
  bool ScalePosition(double sx, double sy, double sz, double& lz, double& lx);
  // The placement part of Inverse: the point at t becomes the old point at tmin + tmax - t.
  void InversePosition();
  // Forgets the cached length; every change of the spiral's data calls it.
  void EmptyLength() const;

  MbPlacement3D position;
  double step;
  double tmin;
  double tmax;

private:
  // The cached metric length (negative: none) and the settings it was taken with.
  mutable double metricLength;
  mutable double lengthSag;
  mutable double lengthEpsilon;
  mutable int32_t lengthNewtonCount;
};

// A spiral on a cone (on a cylinder when tanAngle is 0): R(t) = tanAngle h t + radius. Type code
// 17.
class MbConeSpiral : public MbSpiral {
public:
  // MbSpiral(pl, height, step); radius = r1; tanAngle = (r2 - r1) / height, 0 when height is 0.
  MbConeSpiral(const MbPlacement3D& pl, double r1, double r2, double height, double step);
  // MbSpiral(pl, height, step); radius = r; tanAngle = tan(angle).
  MbConeSpiral(double r, double angle, double height, double step, const MbPlacement3D& pl);
  // MbSpiral(p0, p1, p2, step, left); radius = the distance of p2 from the axis; tanAngle = 0.
  MbConeSpiral(const MbCartPoint3D& p0, const MbCartPoint3D& p1, const MbCartPoint3D& p2, double step,
               bool left);
  MbConeSpiral(const MbConeSpiral& other);
  // The spiral of the stream: MbSpiral(TapeInit), radius 1, tanAngle 0.
  explicit MbConeSpiral(TapeInit tag);
  ~MbConeSpiral() override;

  // All six fields of other.
  void Init(const MbConeSpiral& other);
  // position only.
  void Init(const MbPlacement3D& pl);
  // MbSpiral::Init(height, step); radius = r1; tanAngle = (r2 - r1) / height, 0 when height is 0.
  void Init(double r1, double r2, double height, double step);
  void Init(const MbPlacement3D& pl, double r1, double r2, double height, double step);

  double GetTanAngle() const { return tanAngle; }

  int IsA() const override;
  MbConeSpiral* Duplicate() const override;
  // The spiral part, then |radius - o.radius| < Math3D::lengthEpsilon and
  // |tanAngle - o.tanAngle| < Math3D::angleEpsilon.
  bool IsSame(const GeometricItem& other) const override;
  // As MbSpiral's, radius and tanAngle copied too.
  bool SetEqual(const GeometricItem& other) override;
  // The placement part (ScalePosition); then radius *= |x| and tanAngle *= |x| / |z|. False (the
  // parameter is unchanged), factor untouched.
  bool Scale(double sx, double sy, double sz, double& factor) override;

  // The formulas for any t.
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  // Reversed in place over the same range: the point at t becomes the old point at s - t,
  // s = tmin + tmax; radius := R(s), tanAngle := -tanAngle.
  void Inverse() override;
  // A copy over [min(t1, t2), max(t1, t2)], reversed by Inverse when sense < 0. The new range is
  // not compared with this one.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;

  double GetSpiralRadius(double t) const override;

  // The spiral part, then radius and tanAngle. Values that are not finite are damage: radius 1,
  // tanAngle 0 and tapeBadObject.
  static void Read(reader& in, MbConeSpiral* obj);
  static void Write(writer& out, const MbConeSpiral* obj);

private:
  double radius;
  double tanAngle;
};

// A spiral whose radius follows a 2D curve given as radius against height: a point (a, b) of the
// curve means that at the height a along the axis the radius is b. R(t) is the y of the curve's
// point whose x is h t, found by Newton from a start value interpolated between uMin and uMax (the
// curve's parameters at the two ends of the spiral: uMin belongs to tmin and uMax to tmax when
// sameSense, the other way round otherwise). Type code 18.
//
// The 2D curve is held by one use count and may be shared: Scale and Inverse change it for every
// holder. It is never null: a spiral made for the stream holds a stand-in (a point curve at the
// origin) until its record gives it a curve, and keeps the stand-in when the record has none.
//
// The last radius search is cached (the angle, the 2D parameter found, the 2D point and first
// derivative there) and keyed by the angle within Math3D::paramEpsilon: a point and its derivatives
// at one angle search once. The constructors, Init, Scale, Inverse and Trimmed empty the cache,
// and the cached length with it. The cached length serves only while the spiral holds its 2D
// curve alone: another holder may change a shared one.
class MbCurveSpiral : public MbSpiral {
public:
  // MbSpiral(pl, step, tmin, tmax) over a new 2D segment from (0, r) to ((tmax - tmin) h, r) (a
  // constant radius r); Init(false).
  MbCurveSpiral(const MbPlacement3D& pl, double r, double step, double tmin, double tmax);
  // MbSpiral(pl, step, 0, 1) over c itself (same) or its Duplicate; Init(true): the range follows
  // from c.
  MbCurveSpiral(const MbPlacement3D& pl, MbCurve2D& c, double step, bool same);
  // The spiral part, a Duplicate of the other's curve, uMin, uMax and sameSense.
  MbCurveSpiral(const MbCurveSpiral& other);
  // The spiral of the stream: MbSpiral(TapeInit) over the stand-in, uMin = uMax = 0, sameSense.
  explicit MbCurveSpiral(TapeInit tag);
  // Releases the curve.
  ~MbCurveSpiral() override;

  // All spiral fields, uMin, uMax and sameSense of o; the curve released and replaced by a
  // Duplicate of o's; the cache emptied.
  void Init(const MbCurveSpiral& o);
  // position only.
  void Init(const MbPlacement3D& pl);
  // uMin, uMax := the curve's range; the angles a0, a1 of the heights of its ends (x 2 pi / step)
  // give sameSense = (a0 < a1) and, with resetRange, the range [min, max] of them. Then tmin
  // within Math3D::paramEpsilon of 0 becomes 0, a range narrower than Math3D::paramEpsilon gets
  // tmax = tmin + pi, and uMin and uMax become the parameters GetRadiusValue finds at the ends
  // (tmin first when sameSense). Angles that are not finite (a step of 0) give, with resetRange,
  // the empty range [0, 0], which is not widened (nor is any range of a spiral with such a step).
  void Init(bool resetRange);
  // The 2D parameter of the radius at the angle t (see the class comment), r the radius. When
  // Newton does not converge within Math3D::newtonCount steps (a flat curve, or an error above
  // 0.005 |dx/du| at the end), the start value is taken.
  double GetRadiusValue(double t, double& r) const;
  // dR/dt at the angle of the last GetRadiusValue: h D.y / D.x (D the cached 2D derivative), 0
  // when D.x = 0.
  void GetRadiusDerivative(double& der1) const;
  // The first three derivatives of R by t at the angle of the last GetRadiusValue; all 0 when
  // D.x = 0.
  void GetRadiusDerivatives(double& der1, double& der2, double& der3) const;

  const MbCurve2D& GetCurve() const { return *curve; }
  double GetUMin() const { return uMin; }
  double GetUMax() const { return uMax; }
  bool IsSameSense() const { return sameSense; }

  int IsA() const override;
  MbCurveSpiral* Duplicate() const override;
  // The spiral part, then the 2D IsSame of the curves.
  bool IsSame(const GeometricItem& other) const override;
  // A curve spiral: Init(other), true; false, nothing changed, otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // The placement part (ScalePosition); then the curve's Scale(|z|, |x|, factor) (heights by |z|,
  // radii by |x|), whose result is returned; the cache emptied.
  bool Scale(double sx, double sy, double sz, double& factor) override;

  // The formulas for any t.
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  // Reversed in place over the same range: the point at t becomes the old point at s - t,
  // s = tmin + tmax; the curve mirrored in the vertical line x = h s / 2, sameSense negated.
  void Inverse() override;
  // A copy over [min(t1, t2), max(t1, t2)], reversed by Inverse when sense < 0.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The spiral's cached length while its 2D curve is held by it alone; CalculateMetricLength()
  // while the curve is shared.
  double GetMetricLength() const override;

  // GetRadiusValue(t, r), r.
  double GetSpiralRadius(double t) const override;

  // The spiral part, then the curve as an object pointer (shared when held more than once);
  // reading then calls Init(false): the stored range stays, uMin, uMax, sameSense and the cache
  // are rebuilt. A missing curve or an object that is no 2D curve is damage (tapeBadObject): the
  // stand-in stays.
  static void Read(reader& in, MbCurveSpiral* obj);
  static void Write(writer& out, const MbCurveSpiral* obj);

private:
  void EmptyCache() const;
  // Radius and its derivatives at t, up to the order asked (1 to 3).
  void Radius(double t, int order, double& R, double& R1, double& R2, double& R3) const;

  MbCurve2D* curve;
  double uMin;
  double uMax;
  bool sameSense;
  mutable double lastT;
  mutable double lastU;
  mutable MbCartPoint lastPoint;
  mutable MbVector lastDer;
};

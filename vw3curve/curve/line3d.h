// The infinite straight line in space.
#pragma once

#include "vw3curve/curve/curve3d.h"

class MbLine;

// origin + t * direction for any t: the correcting forms never correct the parameter. The range
// [tmin, tmax] only bounds sampling; it is [-1000, 1000] unless copied, scaled, inverted or taken
// from a 2D line (whose range is +-MbLine::lineRange). The constructors and Init from a point and a
// vector or two points make the direction unit (a zero vector stays zero), so that t is the signed
// distance from the origin; Transform carries the direction as it is (a scaling leaves it non-unit).
// The range is not stored: a line read back has [-1000, 1000]. Type code 9.
class MbLine3D : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // Origin (0, 0, 0), direction (1, 0, 0).
  MbLine3D();
  // Origin p, direction v normalised.
  MbLine3D(const MbCartPoint3D& p, const MbVector3D& v);
  // Origin p1, direction p2 - p1 normalised: p2 lies at parameter |p2 - p1|.
  MbLine3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  MbLine3D(const MbLine3D& other);
  // The empty line of the stream: origin (0, 0, 0), a zero direction.
  explicit MbLine3D(TapeInit tag);
  ~MbLine3D() override;

  // Copies origin, direction and range.
  void Init(const MbLine3D& other);
  // As the constructors; the range stays as it was.
  void Init(const MbCartPoint3D& p, const MbVector3D& v);
  void Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  // The 2D line of pl's plane in space: origin pl.origin + x X + y Y for its origin (x, y),
  // direction a X + b Y for its direction (a, b) (not normalised again), range the 2D line's.
  void Init(const MbPlacement3D& pl, const MbLine& line);

  const MbCartPoint3D& GetOrigin() const { return origin; }
  const MbVector3D& GetDirection() const { return direction; }

  int IsA() const override;
  MbLine3D* Duplicate() const override;
  // Code 9, equal origins (point equality) and collinear directions in either sense.
  bool IsSame(const GeometricItem& other) const override;
  // A line is copied as Init(const MbLine3D&); false, nothing changed, for another kind.
  bool SetEqual(const GeometricItem& other) override;
  // Origin as a point, direction as a vector; the range does not change.
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // |(origin - p) x direction| / |direction| (whatever its length); |origin - p| for a zero
  // direction.
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // Coordinates of origin and direction multiplied by sx, sy, sz; factor := length of the scaled
  // direction. False when that is 0 (the direction left zero); otherwise the direction is
  // normalised, tmin and tmax are multiplied by factor and the result is true.
  bool Scale(double sx, double sy, double sz, double& factor) override;

  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;

  // origin + t direction; t is never changed.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  // Direction negated, (tmin, tmax) := (-tmax, -tmin): the point at t is the old point at -t.
  void Inverse() override;

  // The unbounded line has no NURBS form: false.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The order-2 piece over [min(t1, t2), max(t1, t2)] (sense and flag unused). The conversion waits
  // for the NURBS curve class: false, nurbs untouched, until it is in the library.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new MbLineSegment3D from the point at t1 to the point at t2 (any parameters, in the caller's
  // order); the sense is not used.
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // |tmax - tmin| when that exceeds Math3D::paramDeltaMax, else Math3D::paramDeltaMax.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  // No breaks: both arrays emptied, open, period 0. True.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // 1e300.
  double GetMetricLength() const override;
  // True.
  bool IsStraight() const override;
  // Appends the one foot parameter of NearPointProjection (no duplicate test).
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // t := (p - origin) . direction, divided by |direction|^2 when that exceeds Math3D::lengthEpsilon;
  // true (ext unused).
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  // Null when the direction is Colinear with pl's Z. Without a range: a new MbLine through the
  // local image of the origin along the local (x, y) of the direction. With a range (x <= y, else
  // null; each end limited to +-Math3D::lengthMax; the range is not changed): a new MbLineSeg
  // between the images of the two points, null when they differ by less than Math::LengthEps in
  // both x and y. The sag is not used.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;

  // Origin and direction records; reading sets the range to [-1000, 1000]. A value that is not
  // finite is damage: the line becomes the empty one and the stream gets tapeBadObject.
  static void Read(reader& in, MbLine3D* obj);
  static void Write(writer& out, const MbLine3D* obj);

private:
  MbCartPoint3D origin;
  MbVector3D direction;
  double tmin;
  double tmax;
};

// Full ellipse in space.
#pragma once

#include "vw3curve/curve/conic3d.h"
#include "vw3curve/curve/detail/conic3d_common.h"

class MbEllipse;

// P(t) = O + a cos t X + b sin t Y, t in [0, 2pi], closed; O, X, Y of `position` as they stand,
// a = `radiusA`, b = `radiusB` (either may be negative). The parameter is the eccentric angle.
//
// Shape mark (`shapeMark`), '?' until CheckType settles it; every mark but 'A' means an
// orthonormal system:
//   'C' a circle: ||a| - |b|| below (|a| + |b|) * 10 * 2^-52;
//   'E' semi-axes differing by less than 5 % of their sum (nearly round);
//   'N' a proper ellipse;
//   'A' axes of no length or not orthogonal, or a system whose folding (below) would overflow,
//       which is left as it stands.
// CheckType folds the length of each axis into its own semi-axis, makes Y exactly orthogonal to X
// when it is within 10 * 2^-52 of it and recomputes Z; the fields are caches that const
// operations rewrite. Transform, Rotate, Scale, Read and Init from a placement reset the mark;
// Move and Inverse keep it. The cosine/sine cache is the circle's.
class MbEllipse3D : public MbConic3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  mutable double radiusA;
  mutable double radiusB;
  mutable char shapeMark;
  mutable double lastT;
  mutable double lastCos;
  mutable double lastSin;

  // position, a and b taken, then CheckType at once (the system is normalised on construction).
  MbEllipse3D(const MbPlacement3D& place, double a, double b);
  // position = MbPlacement3D(p1, p2, p3, false), a = |p2 - p1|, b = the distance of p3 from the
  // line p1 p2; mark '?'. Collinear points give b = 0 on a degenerate system (mark 'A').
  MbEllipse3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3);
  // The 2D ellipse on the placement: centre, axis directions and semi-axes carried into place's
  // plane, every point at the parameter it has in 2D; Z is place's, turned over for a mirrored 2D
  // frame, and the handedness flag follows the axes.
  MbEllipse3D(const MbEllipse& e, const MbPlacement3D& place);
  // The empty ellipse for a reader: default placement, semi-axes 0.
  explicit MbEllipse3D(TapeInit tag);
  MbEllipse3D(const MbEllipse3D& other) = default;
  ~MbEllipse3D() override;
  MbEllipse3D& operator=(const MbEllipse3D&) = default;

  // Copies every field, mark and cache included.
  void Init(const MbEllipse3D& other);
  // Mark '?', position and semi-axes taken (no classification).
  void Init(const MbPlacement3D& place, double a, double b);
  // Refreshes the cache when |t - lastT| exceeds 2^-52.
  void CalCosSin(double t) const { detail::ConicCalCosSin(t, lastT, lastCos, lastSin); }
  // Settles and returns the shape mark (see above); a settled mark is returned unchanged.
  char CheckType() const;

  // ---- GeometricItem ----------------------------------------------------------------------
  int IsA() const override;
  MbEllipse3D* Duplicate() const override;
  // An ellipse: semi-axes within Math3D::lengthEpsilon, equal origins, Z, Y, X equal within
  // Math3D::epsilon. A circle: only when this ellipse's mark is 'C' and then the circle's 'N',
  // its radius within Math3D::lengthEpsilon of a and the systems equal as above.
  bool IsSame(const GeometricItem& other) const override;
  // An ellipse: Init(other), true; anything else: false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // Mark '?'. Exact for every affine map: where the images of the two axes stay orthogonal
  // (within 1e-12) they become the axes, their lengths folded into the semi-axes, and every point
  // keeps its parameter; otherwise the image is rebuilt on its principal axes (positive
  // semi-axes) and the point that was at t is at t - s afterwards, s = TransformShift's. A map
  // that flattens the ellipse keeps the images as they are.
  void Transform(const MbMatrix3D& m) override;
  // Transform, returning the parameter shift s (0 where the axes stay orthogonal), as the 2D
  // ellipse's TransformShift does.
  double TransformShift(const MbMatrix3D& m);
  // Mark '?', then the conic's.
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- MbCurve3D ----------------------------------------------------------------------------
  // Mark '?'; position scaled; Z made unit; the length of each axis other than 1 folded into its
  // own semi-axis (nothing when an axis has no length). factor untouched; false.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;
  // t reduced into [0, 2pi) and written back, then the formula.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // The inward normal in the plane: O - P(t) less its part along the unit tangent, made unit.
  void Normal(double& t, MbVector3D& n) const override;
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  void _Normal(double t, MbVector3D& n) const override;
  // Y and Z negated: the old point at t is now at 2pi - t; mark and cache unchanged.
  void Inverse() override;
  // The exact rational quadratic forms as the circle's (defined in the freeform layer), form
  // ncf_Ellipse; the knots are the eccentric angles. The approximate forms (approx) as the circle's,
  // with A = |a| |X|, B = |b| |Y|, tol = (A + B) 1.92e-5 and the step from t max((tol / N)^(1/4),
  // Math3D::paramRegion), N = max(hypot(A cos t, B sin t), Math3D::lengthEpsilon); false when both A
  // and B are below Math3D::lengthEpsilon.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // Closed-form steps as the circle's: marks 'C' and 'E' take the round forms with |a|.
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  // c = the centre.
  void CalculateWeightCentre(MbCartPoint3D& c) override;
  // Mark 'C': the circle's two feet (each sign of a semi-axis handled); other marks: the default.
  void PointProjection(const MbCartPoint3D& p, SArray<double>& params, bool ext) const override;
  // 'C': the angle of p (0 on the axis), true. 'E' and 'N': a start value and at most 10 Newton
  // steps; true when they converge, t at the last iterate (not reduced into the range); a point
  // on the axis gives the end of the shorter semi-axis (pi/2 when |b| < |a|, else 0) and false.
  // 'A': the default search. ext is not used.
  bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext) const override;
  // |a + b| / 2 when |a - b| is below Math3D::lengthEpsilon times it, else 0.
  double GetRadius() const override;
  // A new 2D curve, the map of the ellipse (or of the piece range->x .. range->y, corrected in
  // place by CheckTrimmedRgn) onto the placement's plane: a circle, arc, ellipse or elliptic arc,
  // which runs the way the ellipse does and, where the axes map to orthonormal ones, at the same
  // parameters (otherwise at parameters shifted by the principal-axis angle); a segment for an
  // ellipse seen edge on. Null for two vanishing semi-axes, a rejected range, a map that vanishes,
  // or an edge-on piece whose ends coincide within Math3D::paramEpsilon. sag is not used.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // 32.
  int GetCount() const override;

  // The record after the conic's: radiusA, radiusB (doubles). Reading resets the mark to '?' and
  // the cache to (0, 1, 0); a semi-axis that is not finite becomes 0 and sets tapeBadObject.
  static void Read(reader& in, MbEllipse3D* obj);
  static void Write(writer& out, const MbEllipse3D* obj);
};

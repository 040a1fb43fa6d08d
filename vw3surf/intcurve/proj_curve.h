#pragma once
// MbProjCurve (2D type code 27): the image, in the parameter plane of a surface, of a space curve
// lying on that surface. It holds the surface, the space curve and a 2D curve (uvCurve) that
// approximates the image and sets the parameter range; the space curve and uvCurve share one
// parametrisation. Points and first derivatives come from projecting the space curve onto the
// surface through the surface's projector (made on first use); range, closedness and the higher
// derivatives come from uvCurve. Where the projection fails, or no projector can be made, the
// approximation's answers stand.
//
// The three parts are held by one use count each and streamed as object pointers; the projector
// and the two one-parameter caches (point and first derivative) are neither streamed, copied nor
// compared. The caches are emptied by Refresh, Inverse, the transforms and the Sp* family, so a
// changed curve never answers a point of its former shape.
//
// A curve read from a damaged record may lack any of its parts (the reader's error word then has
// tapeBadObject): it keeps the parts it found, answers uvCurve's values when that is there (the
// origin and [0, 0] otherwise), never projects and hands out no space curve. It writes the parts
// it has, so its record reads back as the same curve lacking the same parts (with tapeBadObject
// again); its copies lack them too. The Sp* family, Inverse and the transforms act on the parts it
// has. The projector and the caches change inside const evaluations: one curve is
// not evaluated from two threads at once.

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"

class AnBasePrj;
class MbAxis3D;
class MbCubicSpline;
class MbCurve3D;
class MbMatrix3D;
class MbSurface;
class MbVector3D;

// The parameter-plane derivative (du, dv) with Su du + Sv dv nearest D (least squares). orthogonal:
// du = (Su.D)/|Su|^2, dv = (Sv.D)/|Sv|^2; otherwise the normal equations with g = Su.Sv and
// det = |Su|^2 |Sv|^2 - g^2. A component whose numerator is not smaller in size than
// Math3D::lengthMax times its denominator (|det| in the general form) is +-Math3D::lengthMax with the
// numerator's sign, and 0 when the numerator is 0; a non-finite input gives 0.
MbVector ProjectedDerivative(const MbVector3D& su, const MbVector3D& sv, const MbVector3D& d,
                             bool orthogonal);

class MbProjCurve : public MbCurve2D {
public:
  // Holds surface.GetSurface(), the space curve and uvCurve themselves (counts raised).
  MbProjCurve(MbCurve3D& spaceCurve, MbSurface& surface, MbCurve2D& uvCurve);
  explicit MbProjCurve(TapeInit init);
  MbProjCurve(const MbProjCurve&) = delete;
  MbProjCurve& operator=(const MbProjCurve&) = delete;
  ~MbProjCurve() override;

  int IsA() const override { return mt_ProjCurve; }
  // A new curve on a Duplicate of the space curve, the same surface and a Duplicate of uvCurve;
  // a curve that lacks a part gives a new curve that lacks the same parts. Null when a Duplicate
  // of a part fails.
  MbCurve2D* Duplicate() const override;
  // The same object; or a projection curve on the same (or IsSame) surface and space curve whose
  // uvCurve agrees with this one's at its own start within Math::LengthEps. A curve that lacks a
  // part is the same as another that lacks the same parts and whose other parts are the same
  // objects or IsSame (uvCurve too), never as a complete one.
  bool IsSame(const MbCurve2D& other) const override;

  // Transform, Move and Scale act on uvCurve only (the parameter plane); the caches are emptied.
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override;
  bool Scale(double sx, double sy, double& k) override;
  // Inverts the space curve and uvCurve in place; caches emptied.
  void Inverse() override;
  // Deletes the projector and empties both caches.
  void Refresh() override;

  // The box of uvCurve, added when not empty.
  void AddYourGabaritTo(MbRect& r) const override;
  double GetTMin() const override;
  double GetTMax() const override;
  bool IsClosed() const override;
  // t wrapped by whole periods on a closed uvCurve, clamped on an open one (a t that is not
  // finite becomes tmin), written back; then the projected point (cached by t).
  void PointOn(double& t, MbCartPoint& p) const override;
  // As PointOn for the corrected t; the derivative of ProjectedDerivative at the projected point
  // (cached by t); uvCurve's derivative without a projector.
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  // length = CalculateMetricLength(); always true.
  bool HasLength(double& length) const override;
  double GetMetricLength() const override;
  // The smaller of the space curve's DeviationStep(t, 0.33) and uvCurve's Step(t, sag).
  double Step(double t, double sag) const override;
  // The smaller of the space curve's DeviationStep and uvCurve's (the segment marches of a 2D NURBS
  // or cubic spline).
  double DeviationStep(double t, double angle) const override;
  // CreateSpline over the whole range (or the pair, swapped for sense < 0 and then inverted), as a
  // NURBS; the flag is not passed on. False without a spline or for a pair CheckTrimmedRgn refuses.
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  // A new projection curve of the two trimmed parts (the 2D part synchronised to the space part's
  // range) on the same surface; null when either trim fails.
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;
  // Not supported: part = null, 0.
  int DeletePart(double t1, double t2, MbCurve2D*& part) override;
  int TrimmPart(double t1, double t2, MbCurve2D*& part) override;

  // A new 2D cubic spline (the caller's) following this curve within (width + height of the
  // samples' box) * precision, at least Math3D::constParamRegion: uvCurve's copy when it is a cubic
  // spline (its piece over range), else samples by the space curve's DeviationStep(t, 0.3) capped at
  // a quarter of the range; then up to 3 passes adding the segments' projected middles that lie off
  // the spline (none at a pole). range (x start, y end) may be null. Null when no spline can be
  // made (a missing part, a range that is not finite, too many samples).
  MbCubicSpline* CreateSpline(double precision, const MbCartPoint* range) const;
  // A new copy of the space curve; null for a curve that lacks a part.
  MbCurve3D* DuplicateSpaceCurve() const;

  // The space side: the surface gets the operation when not shared (use count below 2), the space
  // curve when its basis curve is not shared; then Refresh.
  void SpTransform(const MbMatrix3D& m);
  void SpMove(const MbVector3D& v);
  void SpRotate(const MbAxis3D& axis, double angle);
  // The surface scaled when not shared, and this curve by the parameter plane's factors when the
  // surface reports them; the space curve when its basis is not shared; then Refresh.
  void SpScale(double sx, double sy, double sz);
  // Passes the exact-evaluation switch on to the surface or space curve that has one: the blend
  // folder registers its switch here when the library is loaded (a chart intersection as the
  // space curve, a blended edge as the surface); without a registered switch nothing happens.
  void SetExact(bool exact) const;
  using ExactSwitch = void (*)(const MbSurface* surface, const MbCurve3D* space, bool exact);
  static void SetExactSwitch(ExactSwitch fn);

  const MbSurface* GetSurfacePtr() const { return surface; }
  const MbCurve3D* GetSpaceCurvePtr() const { return spaceCurve; }
  const MbCurve2D* GetUVCurvePtr() const { return uvCurve; }
  // The projections made so far by this curve (for callers that measure the cache).
  unsigned GetProjectionCount() const { return projections; }

  static void Read(reader& in, MbProjCurve* obj);
  static void Write(writer& out, const MbProjCurve* obj);

private:
  bool Complete() const { return surface != nullptr && spaceCurve != nullptr && uvCurve != nullptr; }
  void Correct(double& t) const;
  AnBasePrj* Projector() const;
  void ResetCaches() const;

  MbSurface* surface;
  MbCurve3D* spaceCurve;
  MbCurve2D* uvCurve;
  mutable AnBasePrj* projector;
  mutable double cacheT;
  mutable double cacheDerT;
  mutable MbCartPoint cacheUV;
  mutable MbVector cacheDer;
  mutable unsigned projections;
};

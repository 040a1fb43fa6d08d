// MbIntersection: a curve of intersection of two surfaces given by a guide space curve and one UV
// curve in each surface's parameter plane, all on one parameter. Its points are exact intersection
// points cached in a small window of nodes and interpolated linearly between them; its derivatives
// are central differences of those points.
#pragma once

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/blend/hepta_vector.h"

class MbCartPoint;
class MbCurve2D;
class MbPolyline3D;
class MbPolyline;
class MbSurface;
class PsSurfInt;
class reader;
class writer;

// Every part the object refers to is counted. An object is ready when it has all five parts and
// an evaluator (made from all five, read whole, or after a successful Init); otherwise every
// evaluation answers the guide's values when there is a guide and leaves its outputs untouched
// when there is none. The window is a cache: which parameters it holds depends on the history of
// evaluations, its values do not. One object serves one thread at a time.
class MbIntersection : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // The nodes of the pool behind the window.
  static constexpr unsigned kPoolSize = 7;

  // The empty object of the stream reader: no parts.
  explicit MbIntersection(TapeInit tag);
  // Both surfaces counted; no guide, no UV curves, no evaluator: inert until Init.
  MbIntersection(MbSurface& s1, MbSurface& s2);
  // All five counted; an evaluator over the surfaces and UV curves, the pool, an empty window.
  MbIntersection(MbCurve3D& guide, MbSurface& s1, MbSurface& s2, MbCurve2D& c1, MbCurve2D& c2);
  // The same parts (counted), nodeStep, a copy of the pool with the window over the copy's own nodes
  // in the same order, and a new evaluator.
  MbIntersection(const MbIntersection& other);
  MbIntersection& operator=(const MbIntersection&) = delete;
  ~MbIntersection() override;

  // Builds guide and UV curves from a polyline of intersection points between the ends
  // (startEnd / endEnd: kind 'T' with type 2 holds the end point and an auxiliary point next to
  // it, any other kind with type 1 the end point). The two unnamed doubles are not used. A guide
  // and UV curves held before are released when replaced. False when a projection fails or the
  // chord parametrisation cannot be formed; the object then has no evaluator.
  bool Init(MbCartPoint3D* points, int count, double, double, double paramStart, double paramScale,
            MbCartPoint3D* startEnd, int startType, int startKind, MbCartPoint3D* endEnd, int endType,
            int endKind);
  // Cuts the polyline (vertex i at parameter i; closed: its last point repeats its first) between
  // a and b, replacing and deleting it; nothing when a and b are its ends already or a projection
  // onto it fails.
  static void CutGuidePolyline(const MbCartPoint3D& a, const MbCartPoint3D& b, MbPolyline3D*& poly,
                               bool closed);
  // Closes a UV polyline whose ends agree within Math3D::constParamEpsilon (its last point dropped),
  // else trims its storage.
  static void CloseUVPolyline(MbPolyline& poly);
  // Gives the guide polyline's points chord parameters from paramStart (scale paramScale, following
  // the tangents) and replaces guide and UV polylines by cubic splines on them. False, nothing
  // replaced, when the guide or a UV curve is no polyline, a chord is perpendicular to its tangent,
  // the scale is not positive or a spline cannot be built.
  bool CreateParametrization(double paramStart, double paramScale);

  // ---- GeometricItem and MbCurve3D ------------------------------------------------------------
  int IsA() const override;
  MbCurve3D* Duplicate() const override;
  // Always false.
  bool IsSame(const GeometricItem& other) const override;
  // Always false, nothing changes.
  bool SetEqual(const GeometricItem& other) override;
  // The carriers belong to their owners: the three only empty the window, whose points may be stale.
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The guide's (0 without one).
  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;
  void PointOn(double& t, MbCartPoint3D& p) const override;
  // Central differences of the window's points, extrapolated from tmin + 2h (+ 3h for the higher
  // ones) or the same from tmax near the ends; the first derivative projected on the tangent.
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  // Does nothing.
  void Inverse() override;
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  int GetCount() const override;

  // The curve's point in surface 1's and surface 2's parameter plane (t corrected on a copy).
  void ParmOnePointOn(double t, MbCartPoint& uv) const;
  void ParmTwoPointOn(double t, MbCartPoint& uv) const;
  // The exact node at t: the evaluator's point, or the guide's and UV curves' values when it fails.
  void Cal(double t, PsHeptaVector& node) const;
  // The values at t interpolated through the window (each output optional), which walks to t.
  void Cal(double t, MbCartPoint3D* point, MbCartPoint* uv1, MbCartPoint* uv2, MbVector3D* tangent) const;
  // The node spacing h at t.
  double CalDelta(double t) const;
  // A closed curve moves t by whole periods into [tmin, tmax], an open one clamps it.
  void CorrectT(double& t) const;

  bool IsReady() const { return evaluator != nullptr; }
  double GetNodeStep() const { return nodeStep; }
  // The window's nodes, in increasing parameter.
  unsigned WindowCount() const { return window.Count(); }
  const PsHeptaVector& WindowNode(unsigned i) const { return *window[i]; }
  bool InPool(const PsHeptaVector* node) const;
  const MbCurve3D* GetGuide() const { return guide; }
  const MbSurface* GetSurface1() const { return surface1; }
  const MbSurface* GetSurface2() const { return surface2; }
  const MbCurve2D* GetCurve1() const { return curve1; }
  const MbCurve2D* GetCurve2() const { return curve2; }

  // Record: the curve record, then guide, surface 1, surface 2, UV curve 1, UV curve 2 as object
  // pointers (each flag byte set to use count > 1). A part that is missing or of a wrong class sets
  // tapeBadObject and leaves the object without an evaluator.
  static void Read(reader& in, MbIntersection* obj);
  static void Write(writer& out, const MbIntersection* obj);

private:
  // The image of the guide polyline in the surface's parameter plane by its GetPrj (distance 0,
  // exact asked, work lists growing by 10): a new curve, or null when the projection fails.
  // Defined with the other curve images.
  static MbCurve2D* GuideImage(const MbSurface& surface, MbPolyline3D& poly);
  // Makes the evaluator and the pool when all five parts are there; else none.
  void MakeEvaluator();
  void EmptyWindow() const;
  // A node for the window: a free pool node, else the window's node at the far end (removed).
  PsHeptaVector* TakeNode(bool atFront) const;
  // The values of one node or the guide's (no evaluator).
  void GuideValues(double t, MbCartPoint3D* point, MbCartPoint* uv1, MbCartPoint* uv2,
                   MbVector3D* tangent) const;
  // The differences with step h. The end rules move inwards by 2h or 3h; depth bounds the chain
  // of moves where rounding of large parameters keeps a point at an end (the last level takes the
  // plain difference inside the range).
  void FirstDerH(double t, double h, MbVector3D& d, int depth) const;
  void SecondDerH(double t, double h, MbVector3D& d, int depth) const;
  void ThirdDerH(double t, double h, MbVector3D& d, int depth) const;
  // The difference of the points at t + h and t - h, both kept inside the range.
  MbVector3D PlainDifference(double t, double h) const;
  // The window walked from an end to t0 in steps of h.
  void WalkTo(double from, double h, int steps) const;
  MbVector3D PointAt(double t) const;
  // The step of the derivatives, usable for central differences on this range (0: none).
  double DerStep(double t) const;

  double tolerance;
  MbCurve3D* guide;
  MbSurface* surface1;
  MbSurface* surface2;
  MbCurve2D* curve1;
  MbCurve2D* curve2;
  PsSurfInt* evaluator;
  mutable double nodeStep;
  mutable PArray<PsHeptaVector> window;
  mutable SArray<PsHeptaVector> nodePool;
};

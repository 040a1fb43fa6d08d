// A contour on a surface whose carrier is a plane: the parameter plane is mapped linearly into
// space by the plane's placement (origin + u X + v Y), so evaluation, curvature, length, box and
// steps come from the 2D contour and the placement directly. Type code 34.
#pragma once

#include "core/containers/parray.h"
#include "vw3surf/elementary/contour_on_surface.h"

class MbPlane;
class MbPlacement3D;

// The carrier is always a plane: the constructors take one, ChangeSurface refuses any other
// carrier, and a record whose carrier is not a plane keeps a stand-in plane (tapeBadObject set).
// The placement changes act on the plane object itself, which may be shared with other holders.
// A contour without segments leaves the outputs of its evaluations unchanged, as the general
// class does.
class MbContourOnPlane : public MbContourOnSurface {
public:
  using MbContourOnSurface::FirstDer;
  using MbContourOnSurface::PointOn;
  using MbContourOnSurface::SecondDer;
  using MbContourOnSurface::ThirdDer;

  // The plane p and the contour c itself (same) or its Duplicate; CalculateParamLength.
  MbContourOnPlane(const MbPlane& p, const MbContour& c, bool same);
  // The border rectangle of p's limits: counterclockwise for sense > 0, clockwise otherwise.
  MbContourOnPlane(const MbPlane& p, int sense);
  // An empty contour on p; nothing recomputed.
  explicit MbContourOnPlane(const MbPlane& p);
  // The other's plane shared, its contour duplicated.
  MbContourOnPlane(const MbContourOnPlane& other);
  // The object of the stream: no plane and no contour until Read gives them (a stand-in plane
  // for a carrier the record lacks).
  explicit MbContourOnPlane(TapeInit tag);
  ~MbContourOnPlane() override;
  MbContourOnPlane& operator=(const MbContourOnPlane&) = delete;

  // ---- own operations -----------------------------------------------------------------------
  // The plane's placement (a reference into the plane).
  const MbPlacement3D& GetPlacement() const;
  const MbPlane& GetPlane() const;
  // The placement made right-handed (SetRight), adapted to pl (AdaptToPlace) or replaced by a
  // copy of pl; the plane's box emptied; the contour unchanged.
  void SetRightPlacement();
  void AdaptToPlace(const MbPlacement3D& pl);
  void SetPlacement(const MbPlacement3D& pl);
  // Turns the plane over (its normal reversed) and maps the contour by the parameter change, so
  // that every point of the curve stays where it was.
  void Invert();

  // New planar contours, each on a new plane over a copy of this placement; null when the 2D
  // builder fails. The plane's GetUEpsilon and GetVEpsilon are the builders' tolerances.
  // The contour thickened by w1 to its right and w2 to its left, closed by caps.
  MbContourOnPlane* CreateThinClosedContour(double w1, double w2) const;
  // The offset contour at distance d in the plane, on a plane moved by shift along the normal
  // (not moved for |shift| < Math3D::lengthEpsilon).
  MbContourOnPlane* CreateMovedOffsetContour(double shift, double d) const;
  // The axis-offset contours through p1 and p2 at distance d (open, closed) and the thin one
  // at -w1 and +w2 (firstStart and secondStart filled by the builder).
  MbContourOnPlane* CreateAxisOpenContour(MbCartPoint& p1, MbCartPoint& p2, double d) const;
  MbContourOnPlane* CreateAxisClosedContour(MbCartPoint& p1, MbCartPoint& p2, double d) const;
  MbContourOnPlane* CreateAxisThinClosedContour(MbCartPoint& p1, MbCartPoint& p2, double w1, double w2,
                                                int& firstStart, int& secondStart) const;

  // The record of the general class; a carrier that is not a plane is refused.
  static void Read(reader& in, MbContourOnPlane* obj);
  static void Write(writer& out, const MbContourOnPlane* obj);

  // ---- overrides ----------------------------------------------------------------------------
  // False, nothing changed, when s.GetSurface() is not a plane; otherwise the general rule.
  bool ChangeSurface(MbSurface& s) override;

  int IsA() const override;
  MbContourOnPlane* Duplicate() const override;
  // A new contour on a duplicate of the plane with a duplicate of the contour.
  MbCurve3D* CurveDuplicate() const override;
  // Type 34, IsSame contours and IsSame planes.
  bool IsSame(const GeometricItem& other) const override;
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  void _PointOn(double t, MbCartPoint3D& p) const override;
  void _FirstDer(double t, MbVector3D& d) const override;
  void _SecondDer(double t, MbVector3D& d) const override;
  void _ThirdDer(double t, MbVector3D& d) const override;
  // The segment's 2D curvature divided by the mean length of the axes; 0 without segments.
  double Curvature(double t) const override;
  // The general step with the contour's diagonal as the limit; a line segment's step is not cut
  // to its span.
  double Step(double t, double sag) const override;
  // The 2D contour's DeviationStep.
  double DeviationStep(double t, double angle) const override;
  // |X| times the 2D length for orthogonal axes of equal length, the integration of the base
  // otherwise.
  double CalculateMetricLength() const override;
  double GetLengthEvaluation() const override;
  MbCurve3D* Trimmed(double t1, double t2, int sense) const override;
  // The contour's rectangle through the placement.
  void CalculateGabarit(MbCube& cube) override;
  bool IsPlanar() const override;
  // The contour's 2D centre through the placement (unchanged when it has none).
  void CalculateWeightCentre(MbCartPoint3D& c) override;
  // The GetMap of a temporary 3D contour of plane curves on the segments.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;

private:
  MbPlane& SetPlane();
  // (|X| + |Y|) / 2.
  double MeanAxis() const;
};

// Appends to pieces new curves that together trace the curve: a segment per span of a 3D
// polyline (the closing span included), the broken 2D curve of a plane curve or a contour on a
// plane mapped into space, the pieces of every segment of a 3D contour, a duplicate of anything
// else. The array owns what it is given as its owning flag says.
void CurveDuplicate(const MbCurve3D& curve, PArray<MbCurve3D>& pieces);
// The pieces of CurveDuplicate as one new curve: null for none, the piece itself for one, a new
// 3D contour of them for more.
MbCurve3D* CurveDuplicate(const MbCurve3D& curve);

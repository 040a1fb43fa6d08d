// The blend bound: the ruled surface along one side of a blended edge, swept by the line from the
// ball centre through the contact point on that side.
#pragma once

#include "vw3surf/surface/surface.h"

class MbBlendedEdge;

// At spine parameter t the bound holds C(t) + (R + v - v') W(t): C the edge's spine, R = |r1|, v'
// the edge's arc end on the bound's side (1 for side 0, else 0) and W = N(t, v') the edge's
// section direction there, from its solver's BoundDirection. So v = v' is the edge's boundary
// curve and v = v' - R the spine. v is a distance along the ruling and is never clamped (the
// range [-2, 2] is nominal). Type code 89.
//
// The edge is held by one use count. W and W' are cached for the latest u (cachedU,
// -Math3D::determinantMax when empty): a bound and its edge serve one thread at a time. Without a
// solver in the edge the bound is the edge's spine and its v-derivatives vanish.
class MbBlendBound : public MbSurface {
public:
  using MbSurface::DeriveU;
  using MbSurface::DeriveUU;
  using MbSurface::DeriveUUU;
  using MbSurface::DeriveUUV;
  using MbSurface::DeriveUV;
  using MbSurface::DeriveUVV;
  using MbSurface::DeriveV;
  using MbSurface::DeriveVV;
  using MbSurface::DeriveVVV;
  using MbSurface::Nurbs;
  using MbSurface::PointOn;

  // Holds edge; side stored as 0 or 1 (any non-zero value is 1) and inverted when the edge's sense
  // flag is set; cache empty.
  MbBlendBound(MbBlendedEdge& edge, int side);
  // The same edge (counted) and side; cache empty.
  MbBlendBound(const MbBlendBound& other);
  // The empty object of a read: an empty edge of its own (no spine, no solver) stands in until the
  // record names the edge, so that a bound whose edge is missing still evaluates (as a point).
  explicit MbBlendBound(TapeInit tag);
  // Releases the edge.
  ~MbBlendBound() override;
  MbBlendBound& operator=(const MbBlendBound&) = delete;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbBlendBound* Duplicate() const override;
  // false: a bound is never taken for another.
  bool IsSame(const GeometricItem& other) const override;
  // false, nothing changes.
  bool SetEqual(const GeometricItem& other) override;
  // Nothing: the edge is transformed by its own holders.
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- MbSurface ----------------------------------------------------------------------------
  // The edge's u range and closedness; v from -2 to 2, open.
  double GetUMin() const override;
  double GetVMin() const override;
  double GetUMax() const override;
  double GetVMax() const override;
  bool IsUClosed() const override;
  bool IsVClosed() const override;

  // u corrected in place by the edge's CheckParam; v as given. P = C + (R + v - v') W;
  // Pu = C' + (R + v - v') W'; Pv = W; Puu = the edge's DeriveUU at (u, v') + (v - v') Nuu(t, v');
  // Puuu likewise with Nuuu; Puv = Nu(t, v'); Puuv = Nuu(t, v'); Pvv, Puvv, Pvvv zero. Without a
  // solver the spine terms alone and zero v-derivatives.
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  // The edge's GetUCount; 2.
  int GetUCount() const override;
  int GetVCount() const override;
  // The edge's steps at (u, v'); 1 in v.
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // null: a bound has no spline form of its own.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;
  // The curve image (vw3surf/project/curve_image.h) with the bound projector, the edge in exact
  // mode for the call.
  bool GetPrj(MbProjCrv& record) const override;

  // ---- own operations -----------------------------------------------------------------------
  const MbBlendedEdge& GetBlendedEdge() const { return *edge; }
  MbBlendedEdge& SetBlendedEdge() { return *edge; }
  // The stored side: 0 the edge's end v = 1, 1 its end v = 0.
  int GetSide() const { return side; }
  // The edge's arc end on this side: 1 for side 0, else 0.
  double ArcEnd() const { return side == 0 ? 1.0 : 0.0; }

  // The record: the surface part, the edge as object pointer, the side byte as held (already
  // corrected for the edge's sense). A missing edge, or an object of another class, keeps the
  // empty edge, still consumes the side byte and sets tapeBadObject.
  static void Read(reader& in, MbBlendBound* obj);
  static void Write(writer& out, const MbBlendBound* obj);

private:
  // The edge's CheckParam at (u, v'), then W and W' refreshed when u moved by more than 2^-52.
  // False without a solver in the edge.
  bool RefreshDirections(double& u) const;

  MbBlendedEdge* edge;
  unsigned char side;
  mutable double cachedU;
  mutable MbVector3D sideDir;
  mutable MbVector3D sideDirDer;
};

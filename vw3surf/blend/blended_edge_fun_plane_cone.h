#pragma once
// The section solver of a blend between a plane and a right circular cone along an elliptic spine:
// the cone contact direction from the cone's normal at the projection of the spine point, the
// higher derivatives from two nearby sections.

#include "vw3surf/blend/blended_edge_fun.h"

class AnBasePrj;
class MbConeSurface;

// Two records: current, the section at the last parameter asked, and next, a section 0.0001
// further on for the second and third derivatives (the end derivatives of the cubic Hermite
// interpolant between the two). The order of the sides is read from the owner's sense flag at
// every evaluation. The cone's projector is made on first use and dropped by Transform, Rotate and
// Move. A section is computed only where the cone direction is known: when the projection fails the
// record keeps the cone direction it held, and a record that never held one is left as it is (an
// empty record writes nothing).
class PsBlendedEdgeFunPlaneCone : public PsBlendedEdgeFun {
public:
  PsBlendedEdgeFunPlaneCone() = default;
  ~PsBlendedEdgeFunPlaneCone() override;
  PsBlendedEdgeFunPlaneCone(const PsBlendedEdgeFunPlaneCone&) = delete;

  // Accepts an edge between a plane and a cone of CheckType 'N' (either order) on an ellipse spine of
  // CheckType 'N', 'E' or 'C', when |Z of the cone . Z of the plane| > Math3D::constParamRegion.
  bool Init(MbBlendedEdge& edge);

  // A new solver accepted by owner (null when refused).
  PsBlendedEdgeFun* Duplicate(MbBlendedEdge& owner) const override;
  // n and the four vectors of both records transformed (rotated); the projector dropped.
  void Transform(const MbMatrix3D& matrix) override;
  // The projector dropped (the directions do not change).
  void Move(const MbVector3D& shift) override;
  bool Scale(double, double, double) override { return false; }
  void Rotate(const MbAxis3D& axis, double angle) override;
  bool IsExact() const override { return true; }
  bool SetExact(bool) const override { return true; }
  void ExactForm(double, double) override {}
  void GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  // The angle at the end of the spine ellipse's major axis when the range holds it, else the
  // larger of the end angles.
  double GetMaxAngle(double t1, double t2) const override;
  void BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const override;

  char GetSideMark() const { return sideMark; }
  const AnBasePrj* GetProjector() const { return coneProjector; }
  const BlendFunHeptaVector& GetCurrent() const { return current.section; }
  const BlendFunHeptaVector& GetNext() const { return next.section; }

  // The distance of next from current.
  static constexpr double kStep = 0.0001;

private:
  struct Record {
    BlendFunHeptaVector section;
    MbVector3D cone;    // the cone contact direction the section was made of
    MbVector3D coneDer; // and its derivative
    bool hasCone = false;
  };

  bool PlaneFirst() const;
  const MbConeSurface* Cone() const;
  // The cone contact direction at t and its derivative; false, nothing written, when the
  // projection fails (or no projector can be made).
  bool ConeDirection(double t, MbVector3D& dir, MbVector3D& dirDer) const;
  // The record's section at t; the record untouched when no cone direction is known.
  void CalculateSection(double t, Record& record) const;
  // current brought to t; false when it holds no section.
  bool Select(double t) const;
  // The second (order 2) or third derivatives from current and next.
  void HermiteDer(int order, double t, MbVector3D* a, MbVector3D* b, double* angle) const;
  void DropProjector();

  MbBlendedEdge* owner = nullptr;
  MbVector3D planeDir;
  char sideMark = '?';
  mutable AnBasePrj* coneProjector = nullptr;
  mutable Record current;
  mutable Record next;
};

namespace detail {

// The candidate of MbBlendedEdge::CreateFun.
PsBlendedEdgeFun* CreatePlaneConeFun(MbBlendedEdge& edge);

} // namespace detail

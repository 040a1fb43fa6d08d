// The section solver of a blended edge: the circular cross-section of the rolling ball at a spine
// parameter, its derivatives along the spine, and the contact directions at both ends of the arc.
#pragma once

#include <type_traits>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"

class MbBlendedEdge;
class MbMatrix3D;
class MbAxis3D;

// One cross-section with its first derivatives by the spine parameter t. a is the unit contact
// direction on the first side, b the unit vector orthogonal to a in the plane of both contact
// directions (on the side of the second), angle the arc angle (radians, 0 ... pi). A parameter
// of -Math3D::determinantMax marks an empty record. A plain value, copied byte for byte.
struct BlendFunHeptaVector {
  MbVector3D dirA;
  MbVector3D dirADer;
  MbVector3D dirB;
  MbVector3D dirBDer;
  double angle = 0.0;
  double angleDer = 0.0;
  double parameter = -Math3D::determinantMax;

  bool IsEmpty() const { return parameter == -Math3D::determinantMax; }
};

static_assert(std::is_trivially_copyable<BlendFunHeptaVector>::value, "sections are copied byte for byte");

// The sides: the edge's first surface is the first side and its second surface the second, both
// exchanged when the edge's sense flag is set. The point of the edge at (t, v) is
// C(t) + |r1| (cos(v angle) a + sin(v angle) b): v = 0 on the first side, v = 1 on the second.
//
// A solver belongs to one edge (the edge deletes it) and refers back to it without a count.
// Evaluation is logically constant but may fill caches inside the solver (and the spine), so one
// solver serves one thread at a time. Transform, Move and Rotate keep those caches consistent with
// the moved geometry: stored points and directions follow, or caches that cannot follow (such as
// projectors placed on the old surfaces) are dropped, to be made again on demand.
class PsBlendedEdgeFun {
public:
  PsBlendedEdgeFun() = default;
  PsBlendedEdgeFun(const PsBlendedEdgeFun&) = default;
  PsBlendedEdgeFun& operator=(const PsBlendedEdgeFun&) = delete;
  virtual ~PsBlendedEdgeFun();

  // A solver of the same class for owner, the copy of this solver's edge; null when the copy does
  // not accept it.
  virtual PsBlendedEdgeFun* Duplicate(MbBlendedEdge& owner) const = 0;
  // The stored points, directions and cached vectors transformed.
  virtual void Transform(const MbMatrix3D& matrix) = 0;
  // The stored points translated (directions do not change); projectors and whatever else is
  // placed on the old position dropped.
  virtual void Move(const MbVector3D& shift) = 0;
  // Always false: nothing is scaled (MbBlendedEdge::Scale refuses without asking).
  virtual bool Scale(double sx, double sy, double sz) = 0;
  // The stored points, directions and cached vectors rotated.
  virtual void Rotate(const MbAxis3D& axis, double angle) = 0;
  // Whether evaluation is exact (true for the closed forms).
  virtual bool IsExact() const = 0;
  // Switches exact evaluation; answers the new state. A mode of evaluation, switched around steps
  // and tesselations inside constant operations of the edge.
  virtual bool SetExact(bool exact) const = 0;
  // Prepares exact evaluation over [t1, t2].
  virtual void ExactForm(double t1, double t2) = 0;
  // The section at t, its first, second and third derivatives by t. Every output is optional: a
  // null pointer is not written.
  virtual void GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const = 0;
  virtual void FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const = 0;
  virtual void SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const = 0;
  virtual void ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const = 0;
  // The largest section angle over [t1, t2].
  virtual double GetMaxAngle(double t1, double t2) const = 0;
  // The contact direction at one end of the arc and its t-derivative: side != 0 the end v = 0 (a),
  // side 0 the end v = 1. Both outputs are required.
  virtual void BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const = 0;
};

namespace detail {

// A candidate of MbBlendedEdge::CreateFun: a new solver that has accepted edge, or null when it
// refuses (nothing is left behind). The edge holds no solver during the call.
using BlendFunCandidate = PsBlendedEdgeFun* (*)(MbBlendedEdge& edge);

// Puts candidate in front of the library's own candidates (null takes it away) and answers the one
// it replaces. For tests: a closed-form solver of a test shape.
BlendFunCandidate SetBlendFunCandidate(BlendFunCandidate candidate);
// The candidate put in front; null when there is none.
BlendFunCandidate GetBlendFunCandidate();

} // namespace detail

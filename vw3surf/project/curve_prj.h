#pragma once
// Curve-based projectors: a point's projection onto a surface swept by a space curve reduces to its
// projection onto that curve plus one closed-form coordinate. AnCurvePrj projects a point onto a
// curve and answers the curve parameter as u; AnExtrusionPrj adds v along a straight sweep,
// AnRevolutionPrj the angle about an axis, AnBlendPrj the place across a blended edge's arc, and
// AnBoundPrj answers for a blend bound through a blend projector of its own.
//
// Every projector holds its curve, edge or bound by plain pointer: it must outlive the projector.
// One projector serves one thread at a time (every search rewrites its work data). A point that
// is not finite answers false and changes no state.

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/intersector.h"
#include "vw3surf/surface/projector.h"

class MbCurve3D;
class MbBlendedEdge;
class MbBlendBound;

class AnCurvePrj : public AnBasePrj {
public:
  // Empty node list and caches, searchAll true, no previous answer, distance 0. The curve is
  // general unless its innermost basis (under trimmed and reparametrised curves) is a line, a
  // segment, a chart curve or a regular conic (CheckType not 'A'): those are answered by the
  // curve's own projection and never get nodes.
  AnCurvePrj(const MbCurve3D& curve, bool exact);
  ~AnCurvePrj() override;
  AnCurvePrj(const AnCurvePrj&) = delete;
  AnCurvePrj& operator=(const AnCurvePrj&) = delete;

  // uv.u := the parameter of the point's foot on the curve (uv.v untouched): the local search
  // from the previous answer, else (or when searchAll is set) the whole-range search. In exact
  // mode only a foot at |distance| from the point (within Math3D::absEpsilon) stands. On a closed
  // curve the answer is moved by whole periods next to the previous one. false, uv.u unchanged,
  // when no foot was found.
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // Nothing: the curve parameter is already next to the previous answer.
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;
  void SetPrevious(const MbCartPoint& uv) override;
  // false once a whole-range search in exact mode had to accept a point off the exact distance.
  bool IsExact() const override;
  void SetSearchAll(bool searchAll) override;
  double GetDistance() const override;

  // The node list of the whole-range search (empty until the first one on a general curve) and
  // the nodes evaluated so far.
  unsigned NodeCount() const { return tList.Count(); }
  unsigned CachedNodes() const { return pointCache.Count(); }
  bool IsGeneral() const { return general; }

protected:
  // Project of this class, which the subclasses call directly.
  bool CurveProject(const MbCartPoint3D& point, MbCartPoint& uv);
  const MbCurve3D& Curve() const { return *curve; }
  double distance;

private:
  static void Evaluate(MbIntersector& solver);
  static void EvaluateNode(MbIntersector& solver);
  static void NewtonOut(MbIntersector& solver);
  // The whole-range search; false, uv.u unchanged, when nothing was found.
  bool SearchAll(const MbCartPoint3D& point, MbCartPoint& uv);
  // Builds the node list once.
  bool BuildNodes();
  // The parameter moved by whole periods next to previous.u on a closed curve.
  double Periodic(double t) const;
  // |offset| within Math3D::absEpsilon of |distance|.
  bool AtDistance() const;

  MbIntersector solver;
  const MbCurve3D* curve;
  SArray<double> tList;
  SArray<MbCartPoint3D> pointCache;
  SArray<MbVector3D> derCache;
  SArray<MbVector3D> der2Cache;
  SArray<double> derSquares;
  unsigned nodeIndex;
  bool general;
  bool searchAll;
  bool previousKnown;
  bool exact;
  MbVector3D offset;
  MbVector3D der1, der2;
  MbCartPoint3D target;
  MbCartPoint3D point;
  double period;
  MbCartPoint previous;
};

// The extrusion: u the generatrix parameter, v = scale s + vMin where s = (P - origin) . direction.
class AnExtrusionPrj : public AnCurvePrj {
public:
  AnExtrusionPrj(const MbCurve3D& generatrix, const MbVector3D& direction, double scale,
                 const MbCartPoint3D& origin, double vMin, bool exact, double distance);
  // v in closed form; u the projection of the point moved back along the direction onto the
  // generatrix's plane.
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;

private:
  MbVector3D direction;
  double scale;
  MbCartPoint3D origin;
  double vMin;
};

// The revolution: u the generatrix parameter of the point turned about the axis into the
// generatrix's half-plane (e1), v the angle about the axis from e1 towards e2. false on the axis
// and at a pole end of the generatrix, with v = Math3D::determinantMax.
class AnRevolutionPrj : public AnCurvePrj {
public:
  AnRevolutionPrj(const MbAxis3D& axis, const MbCurve3D& generatrix, const MbVector3D& e1,
                  const MbVector3D& e2, bool exact, double distance, bool poleAtTMin, bool poleAtTMax);
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // v moved by whole turns next to previous.v.
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;

private:
  MbAxis3D axis;
  MbVector3D e1;
  MbVector3D e2;
  bool poleAtTMin;
  bool poleAtTMax;
};

// The blended edge: u along the spine, v = theta / phi across the rolling-ball arc of the section
// (a, b, phi) at u, at distance |r1| + distance from the spine. false where the arc degenerates,
// with v = Math3D::determinantMax and u valid.
class AnBlendPrj : public AnCurvePrj {
public:
  // The edge must have a spine.
  AnBlendPrj(const MbBlendedEdge& edge, bool exact, double distance);
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // The unit direction from the spine point at the point's u to the point (not wrapped); false
  // when the spine projection fails.
  bool Normal(const MbCartPoint3D& point, MbVector3D& normal) override;
  // The spine projection with u wrapped into the edge's range when the edge is open in u but its
  // spine is closed; uv.v untouched.
  bool SpineProject(const MbCartPoint3D& point, MbCartPoint& uv);

private:
  const MbBlendedEdge* edge;
  MbVector3D a;
  MbVector3D b;
  double phi;
};

// The blend bound: u the spine parameter of its edge, v its arc end (1 for side 0, else 0).
class AnBoundPrj : public AnBasePrj {
public:
  // The bound's edge must have a spine.
  AnBoundPrj(const MbBlendBound& bound, bool exact, double distance);
  ~AnBoundPrj() override;
  AnBoundPrj(const AnBoundPrj&) = delete;
  AnBoundPrj& operator=(const AnBoundPrj&) = delete;
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;
  void SetPrevious(const MbCartPoint& uv) override;
  bool IsExact() const override;
  void SetSearchAll(bool searchAll) override;
  double GetDistance() const override;
  // The blend projector could be made.
  bool HasInner() const { return inner != nullptr; }

private:
  AnBlendPrj* inner;
  const MbBlendBound* bound;
};

// A new projector on the heap, the caller's; null when the allocation fails (and, for the blend
// projectors, when the edge has no spine).
AnBasePrj* CreateExtrusionPrj(const MbCurve3D& generatrix, const MbVector3D& direction, double scale,
                              const MbCartPoint3D& origin, double vMin, bool exact, double distance);
AnBasePrj* CreateRevolutionPrj(const MbAxis3D& axis, const MbCurve3D& generatrix, const MbVector3D& e1,
                               const MbVector3D& e2, bool exact, double distance, bool poleAtTMin,
                               bool poleAtTMax);
AnBasePrj* CreateBlendPrj(const MbBlendedEdge& edge, bool exact, double distance);
AnBasePrj* CreateBoundPrj(const MbBlendBound& bound, bool exact, double distance);

#pragma once
// The general section solver of a blended edge: exact sections from the normals of both surfaces
// at the projections of the spine point, kept as the nodes of a cache between which every other
// request is interpolated.

#include <vector>

#include "vw3surf/blend/blended_edge_fun.h"

class AnBasePrj;
class MbChartIntersection;
class MbLimit;
struct MbHeptaVector;
class MbSurface;
class MbCartPoint;

// The working surfaces are the edge's surfaces, at the working distances r1 and r2: the spine
// point is projected onto each (projectors made on first use by CreateSurfacePrj(surface, r),
// searching locally from the previous answer) and the unit normals there, with their derivatives
// along the spine, oriented into contact directions by the marks: sideMark '+' (the first working
// surface is the edge's first surface), sign1 and sign2 '-' where the normal is reversed (a positive
// radius). The marks are decided at the first computation and kept.
//
// The cache: the exact sections made at acceptance (from the start of the edge in steps of the
// spine's DeviationStep at its end, floored at Math3D::constParamRegion times the range) and by
// ExactForm, in the order made (nodes), with their indices sorted by parameter (order). A request
// is answered by the cubic Hermite interpolant of the two nodes around it (clamped into the cached
// range), b not normalised. With exact evaluation on, a request farther than r
// (Math3D::constParamRegion; none, -1, in an end bracket at a pole of the edge) from both nodes
// gets an exact section, kept in current (next holds the second section of a derivative pair),
// and one within r of either record reuses it. A section whose projections or normals fail, or are
// not finite, is no node: it is left out and never cached.
//
// A spine that is a chart curve (the intersection of the surfaces offset by the radii, say) gives
// the point's parameters on both of its surfaces in its node: those surfaces are the working ones
// (an offset surface's basis at the offset's distance, any other at distance 0), and nothing is
// projected. The marks then follow from which edge surface each chart surface is (by basis, or a
// blended edge on the same spine) and, for an edge surface that is neither, from the foot of the
// node on it. The tolerance r is Math3D::absEpsilon in the chart's parameter (times paramScale),
// and the least node step of refinement a tenth of paramScale.
class PsBlendedEdgeFunCommon : public PsBlendedEdgeFun {
public:
  PsBlendedEdgeFunCommon() = default;
  ~PsBlendedEdgeFunCommon() override;
  PsBlendedEdgeFunCommon& operator=(const PsBlendedEdgeFunCommon&) = delete;

  // Builds the cache over the edge's u range and accepts with at least two sections; open edges
  // whose end angle is below Math3D::constParamRegion get that end's pole flag. A chart spine needs
  // both limits; one that runs against its chart is inverted and the edge's sense toggled; its
  // sections are those at the limits and the chart nodes between them, a 'T' limit adding its
  // inner neighbour's section and the closing one (the neighbour's turned across the end tangent
  // when the end has none) at angle 0 with the pole flag of that end. The exact flag is on during
  // the call and restored after it.
  bool Init(MbBlendedEdge& edge);

  // A copy for owner: the cache, the marks, both records and the exact flag; no projectors.
  PsBlendedEdgeFun* Duplicate(MbBlendedEdge& owner) const override;
  // The four vectors of every node and of both records transformed (rotated); projectors dropped.
  void Transform(const MbMatrix3D& matrix) override;
  // Projectors dropped.
  void Move(const MbVector3D& shift) override;
  bool Scale(double, double, double) override { return false; }
  void Rotate(const MbAxis3D& axis, double angle) override;
  bool IsExact() const override { return exact; }
  // A new value is stored and passed on to a chart spine; the current one changes nothing.
  // Answers the flag.
  bool SetExact(bool e) const override;
  // Inserts exact sections over [t1, t2] (a chart spine first refined to max(0.01 |r1|,
  // Math3D::absEpsilon) and a section added at every chart node farther than its tolerance from
  // the nodes) until the interpolation at the midpoint of every bracket
  // longer than MaxNodeStep agrees with the exact section within pi Math3D::approxEpsilon (at most
  // kMaxInserted per call); exact evaluation is off afterwards.
  void ExactForm(double t1, double t2) override;
  void GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  void ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const override;
  // The largest node angle over [t1, t2]; pi with fewer than three nodes or when all are 0.
  double GetMaxAngle(double t1, double t2) const override;
  // The contact direction of the side asked for and its derivative, computed exactly; nothing is
  // written before the marks are decided or when the computation fails.
  void BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const override;

  // The contact directions of the first and second working surface at t with their derivatives,
  // and the spine tangent. dir1 and dir2 are optional, not both; each derivative goes with its
  // direction. false, nothing written but the marks, when no direction is wanted, a projection
  // fails, a normal is degenerate (a pole) or anything is not finite.
  bool ContactNormals(double t, MbVector3D* dir1, MbVector3D* dir1Der, MbVector3D* dir2, MbVector3D* dir2Der,
                      MbVector3D& tangent) const;
  // One exact section at t; record untouched on false.
  bool ExactSection(double t, BlendFunHeptaVector& record) const;
  // The least-squares coefficients of v in the basis a, b; a coefficient whose numerator reaches
  // |det| Math3D::lengthMax is +-Math3D::lengthMax (+ for a zero numerator).
  static void ExpandVector(const MbVector3D& a, const MbVector3D& b, const MbVector3D& v, double& x,
                           double& y);

  int NodeCount() const { return cacheLast + 1; }
  // The node at position i of the order (by parameter).
  const BlendFunHeptaVector& NodeAt(int i) const { return cacheNodes[cacheOrder[i]]; }
  const BlendFunHeptaVector& GetCurrent() const { return current; }
  const BlendFunHeptaVector& GetNext() const { return next; }
  char GetSideMark() const { return sideMark; }
  char GetSign1() const { return sign1; }
  char GetSign2() const { return sign2; }
  size_t NodeCapacity() const { return cacheNodes.capacity(); }

  // The most nodes ExactForm inserts in one call.
  static constexpr int kMaxInserted = 100000;

private:
  PsBlendedEdgeFunCommon(const PsBlendedEdgeFunCommon& other, MbBlendedEdge& owner);

  // The cache of a chart spine (Init).
  void InitChart(MbBlendedEdge& edge, const MbChartIntersection& chart);
  // The sections of a limit, the start's or the end's; false when none was added.
  bool LimitSections(const MbLimit& limit, bool atStart);
  // The chart refined and its nodes added over [t1, t2] (ExactForm); answers the least step.
  double RefineChart(const MbChartIntersection& chart, double t1, double t2);
  // The marks of a chart spine from its node at the first computation.
  void DecideChartMarks(const MbChartIntersection& chart, const MbHeptaVector& node) const;

  // The bracket of t (clamped into the cached range); false with fewer than two nodes.
  bool FindNodes(double& t, int& lo, int& hi) const;
  // The tolerance of exact evaluation in the bracket (lo, hi).
  double Radius(int lo, int hi) const;
  // The exact record at t: next or current when within r, else current computed; null on failure.
  const BlendFunHeptaVector* ExactAt(double t, double r, BlendFunHeptaVector& into) const;
  // The pair of sections for the derivatives at t; false when the first derivatives were written
  // from a section at t (firstOrder) or there are no nodes.
  bool DerivativeNodes(double t, bool firstOrder, const BlendFunHeptaVector*& p,
                       const BlendFunHeptaVector*& q, MbVector3D* a, MbVector3D* b, double* angle) const;
  void HermiteDer(int order, double t, MbVector3D* a, MbVector3D* b, double* angle) const;
  // Estimated fourth derivatives of a, b and the angle near t: their largest size.
  double FourthDerivative(double t) const;
  double MaxNodeStep(double t, double tolerance) const;
  // Appends section, its index put at position pos of the order (at the end for -1).
  void Add(const BlendFunHeptaVector& section, int pos = -1);
  void Shrink();
  void DropProjectors();
  // The projection of p onto surface through projector (made when null) into uv.
  bool Project(const MbSurface& surface, double distance, AnBasePrj*& projector, const MbCartPoint3D& p,
               MbCartPoint& uv) const;

  MbBlendedEdge* owner = nullptr;
  int cacheLast = -1;
  std::vector<BlendFunHeptaVector> cacheNodes;
  std::vector<int> cacheOrder;
  mutable char sideMark = '?';
  mutable char sign1 = '?';
  mutable char sign2 = '?';
  mutable BlendFunHeptaVector current;
  mutable BlendFunHeptaVector next;
  mutable bool exact = false;
  mutable AnBasePrj* projector1 = nullptr;
  mutable AnBasePrj* projector2 = nullptr;
  mutable double lastU1 = 0.0, lastV1 = 0.0, lastU2 = 0.0, lastV2 = 0.0;
};

namespace detail {

// The candidate of MbBlendedEdge::CreateFun.
PsBlendedEdgeFun* CreateCommonFun(MbBlendedEdge& edge);

} // namespace detail

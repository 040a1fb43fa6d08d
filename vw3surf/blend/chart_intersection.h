// The curve of intersection of two surfaces held as a chart of nodes joined by cubic Hermite
// segments, with exact refinement of points onto both surfaces on demand.
#pragma once

#include "core/containers/sarray.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/blend/hepta_vector.h"

class MbSurface;
class MbLimit;
class MbPolyline;
class MbNurbs;
class MbCartPoint;
class MbSurfaceIntersectionCurve;
class reader;
class writer;
struct MbIntersectionPointOn;
struct TapeInit;

// The chart: chart nodes in increasing parameter, the exact nodes inserted later, and the order of
// both. A node reference k <= lastIndex names chartNodes[k], a larger k names
// insertedNodes[k - lastIndex - 1].
class MbChart {
public:
  double paramStart;
  double paramScale;
  int lastIndex;
  int orderLast;
  double distanceSlack;
  // Kept, copied and compared only.
  double reserved1;
  double reserved2;
  double reserved3;
  SArray<MbHeptaVector> chartNodes;
  SArray<MbHeptaVector> insertedNodes;
  SArray<int> nodeOrder;
  // The order position of the segment the last FindOrderedSegment gave: a search hint only.
  mutable int searchHint = 0;

  MbChart(double paramStart, double paramScale, double distanceSlack, double reserved1);
  // The header and the chart nodes; no inserted nodes, the order the identity.
  MbChart(const MbChart& other);
  MbChart& operator=(const MbChart&) = delete;

  // absEpsilon * paramScale, not below constDoubleRegion.
  double Tolerance() const;
  // The node named by a reference (chart or inserted).
  const MbHeptaVector& Node(int reference) const {
    return reference <= lastIndex ? chartNodes[static_cast<size_t>(reference)]
                                  : insertedNodes[static_cast<size_t>(reference - lastIndex - 1)];
  }
  // The node at order position p.
  const MbHeptaVector& Ordered(int p) const { return Node(nodeOrder[static_cast<size_t>(p)]); }

  // Brackets t among the chart nodes (i0, i1 = i0 + 1), t clamped to their range; false with
  // fewer than two nodes or a parameter that is not finite.
  bool FindNodeSegment(double& t, int& i0, int& i1) const;
  // The same through nodeOrder; p0, p1 are order positions. The segment of the last search and
  // its neighbours are tried first: one that holds t strictly inside is the one the search gives.
  bool FindOrderedSegment(double& t, int& p0, int& p1) const {
    if (static_cast<int>(nodeOrder.Count()) > orderLast) {
      const int p = NearSegment(searchHint, t);
      if (p >= 0) {
        p0 = p;
        p1 = p + 1;
        searchHint = p;
        return true;
      }
    }
    return FindOrderedSegmentFar(t, p0, p1);
  }

  // The cubic Hermite segment from a to b: point and derivatives at t. A segment of no parameter
  // length answers a's point and tangent and zero higher derivatives.
  static void HermitePoint(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbCartPoint3D& p);
  static void HermiteFirstDer(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbVector3D& d);
  static void HermiteSecondDer(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbVector3D& d);
  static void HermiteThirdDer(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbVector3D& d);

  // The segment at order position p holds t strictly inside.
  bool Holds(int p, double t) const {
    return p >= 0 && p < orderLast && Ordered(p).parameter < t && t < Ordered(p + 1).parameter;
  }
  // The segment at h or a neighbour of it that holds t strictly inside (its order position), else
  // -1; needs nodeOrder to hold orderLast + 1 positions.
  int NearSegment(int h, double t) const {
    return Holds(h, t) ? h : Holds(h + 1, t) ? h + 1 : Holds(h - 1, t) ? h - 1 : -1;
  }
  // FindOrderedSegment by the binary search.
  bool FindOrderedSegmentFar(double& t, int& p0, int& p1) const;
  // Appends an inserted node and puts its reference at order position p (the later ones move up).
  void InsertNode(const MbHeptaVector& node, int p);
  // Trims the capacities of insertedNodes and nodeOrder to their counts.
  void TrimInserted();
};

class MbChartIntersection : public MbCurve3D {
public:
  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // Holds both surfaces (use counts raised); not built.
  MbChartIntersection(MbSurface& s1, MbSurface& s2);
  MbChartIntersection(const MbChartIntersection& other);
  // The curve of the stream: no surfaces, not built; Read fills it.
  explicit MbChartIntersection(TapeInit tag);
  MbChartIntersection& operator=(const MbChartIntersection&) = delete;
  ~MbChartIntersection() override;

  // Builds the chart from points of the curve and the two limits ('T': terminal point, then its
  // inner neighbour; any other kind one point). Once, on a curve not built yet.
  bool Init(const MbCartPoint3D* points, int count, double distanceSlack, double reserved1, double paramStart,
            double paramScale, const MbCartPoint3D* startPoints, int startCount, int startKind,
            const MbCartPoint3D* endPoints, int endCount, int endKind);
  // Parameters and tangents of every chart and limit node; false with fewer than two nodes.
  bool CreateParametrization();
  // Inserts exact nodes between t1 and t2 at the curve's deviation steps for the angle.
  void ExtChartDeviation(double t1, double t2, double angle) const;
  // The same, stopping once the chart holds maxInserted inserted nodes.
  void ExtChartDeviation(double t1, double t2, double angle, unsigned maxInserted) const;
  // Inserts exact midpoint nodes where the cubic misses the exact curve by more than deviation.
  void ExtChartAbs(double t1, double t2, double tolerance, double& deviation) const;
  // Stores the switch and passes a change on to blended-edge and blend-bound surfaces. Returns the
  // previous value.
  bool SetExact(bool exact) const;
  bool GetExact() const { return exact; }

  // Pole flags and values of a surface at a point.
  static void FindPoleParams(const MbSurface& s, const MbCartPoint3D& p, bool& atU, bool& atV, double& poleU,
                             double& poleV);
  // The surface normal used by the chart (unit for elementary surfaces and blended edges, the bare
  // cross product of the basis's derivatives otherwise).
  static MbVector3D ChartSurfaceNormal(const MbSurface& s, double u, double v);

  int IsA() const override;
  MbChartIntersection* Duplicate() const override;
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override;
  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Always false (the parameter stays); a uniform factor still rescales the curve and its unshared
  // surfaces.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  // Parameters times k, tangents divided by k: the points stay where they are.
  void ScaleLimitParam(double k);
  bool IsInvert() const { return sense == '-'; }

  // ---- parameter-plane images ----
  // (u, v) on both surfaces at t; false (points untouched) when the curve is not built.
  bool ParmPoints(double t, MbCartPoint& uv1, MbCartPoint& uv2) const;
  // Whether s is one of the two surfaces (directly, as a basis or a blended edge on the same
  // spine); first tells which.
  bool IsSameNormal(const MbSurface* s, bool& first) const;
  // (u, v) at t on the surface s, from nodes and caches only (no refinement); false when s is not
  // one of the surfaces or the chart has fewer than two ordered nodes.
  bool GetNearPoint(double t, MbCartPoint& uv, const MbSurface* s) const;
  void CreateParamPoly(MbPolyline& poly1, MbPolyline& poly2, double unused, double t1, double t2,
                       bool sense) const;
  bool CreateParamSpline(MbSurface& a, MbNurbs& na, MbSurface& b, MbNurbs& nb, double unused, double t1,
                         double t2, bool sense) const;
  MbSurfaceIntersectionCurve* CreateGlue(MbSurface& a, MbSurface& b, double t1, double t2, bool sense) const;

  // Period and half period of a surface's u and v (0 for a direction that is not closed).
  struct Periods {
    double u = 0.0;
    double halfU = 0.0;
    double v = 0.0;
    double halfV = 0.0;
  };
  static Periods SurfacePeriods(const MbSurface& s);
  // Moves uv by whole periods next to previous.
  static void AdjustToPeriod(const Periods& periods, const MbCartPoint& previous, MbCartPoint& uv);
  // Marks the polyline closed (dropping its duplicate end) or open, and trims its capacity.
  static void FinishParamPolyline(MbPolyline& poly, bool closedCurve, bool closeHint);

  // ---- point projection ----
  // Refines t to the foot of the perpendicular from q, first on the chart, then exactly.
  bool ExactProj(const MbCartPoint3D& q, double& t) const;
  // The foot whose distance from q is closest to distance.
  virtual bool DistPointProjection(const MbCartPoint3D& q, double distance, double& t, bool ext) const;
  bool NearPointProjection(const MbCartPoint3D& q, double& t, bool ext) const override;

  static void Read(reader& in, MbChartIntersection* obj);
  static void Write(writer& out, const MbChartIntersection* obj);

  double GetTMax() const override;
  double GetTMin() const override;
  bool IsClosed() const override;

  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& d) const override;
  void SecondDer(double& t, MbVector3D& d) const override;
  void ThirdDer(double& t, MbVector3D& d) const override;
  void Inverse() override;
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;

  // The node at t (t corrected); refines inside a chart segment whatever the switch.
  void PointOn(double& t, MbHeptaVector& node) const;
  void TolerantFourDer(double& t, MbVector3D& d) const;
  double CubeSplineStep(double t, double sag) const;
  void CheckParam(double& t) const;
  bool CalFun(const MbHeptaVector& a, const MbHeptaVector& b, double t) const;
  bool CalNode(const MbHeptaVector& a, const MbHeptaVector& b, double t, MbHeptaVector& out) const;
  bool GetHeptaDerive(double tt, bool first, const MbHeptaVector*& n0, const MbHeptaVector*& n1,
                      MbVector3D& derivative) const;

  int GetCount() const;
  int GetUppIndex() const;
  bool IsBuilt() const {
    return pointOn != nullptr && chart != nullptr && startLimit != nullptr && endLimit != nullptr;
  }
  char GetSense() const { return sense; }
  const MbChart* GetChart() const { return chart; }
  const MbLimit* GetStartLimit() const { return startLimit; }
  const MbLimit* GetEndLimit() const { return endLimit; }
  const MbSurface& GetSurface1() const { return *surface1; }
  const MbSurface& GetSurface2() const { return *surface2; }

private:
  // The segment for an oriented parameter: a 'T' limit's own or a chart segment (order positions
  // p0, p1; -1 for a limit segment). False when there is none.
  bool SegmentFor(double tt, const MbHeptaVector*& n0, const MbHeptaVector*& n1, int& p0, int& p1) const;
  // SegmentFor gives the start limit's own segment below lo and the end limit's above hi (each
  // infinite without a 'T' limit of two nodes there), a chart segment between.
  void LimitSpan(double& lo, double& hi) const;
  // The exact node for tt inside the chart segment (n0, n1): a cache within tol or a new exact node
  // in exactNode; null when the computation fails.
  const MbHeptaVector* ExactAt(const MbHeptaVector& n0, const MbHeptaVector& n1, double tt) const;
  double Oriented(double t) const { return sense == '-' ? GetTMax() + GetTMin() - t : t; }
  MbVector3D RawVector(const MbHeptaVector& node) const;
  void TerminalTangent(MbHeptaVector& terminal, const MbHeptaVector& neighbour) const;
  double Walk(double t, double sag, double angle, bool deviation) const;
  void ClearCaches();
  // Calls f on every node: chart, inserted, limits and both caches.
  template <class F>
  void ForEachNode(F f);
  // Deletes the chart, the limits and the exact-evaluation record.
  void Unbuild();
  // The chart after oriented parameters tt1, tt2 for the images: the order positions of the first
  // and last nodes strictly inside, false when either end cannot be bracketed.
  bool ImageNodes(double start, double end, bool wraps, int& first, int& last) const;
  friend struct ChartProj;

  MbSurface* surface1;
  MbSurface* surface2;
  MbChart* chart;
  MbLimit* startLimit;
  MbLimit* endLimit;
  mutable char sense;
  MbIntersectionPointOn* pointOn;
  mutable bool exact;
  mutable MbHeptaVector exactNode;
  mutable MbHeptaVector auxNode;
};

// Interference of two surfaces by patch subdivision, for hosts: whether two surfaces, each over a
// rectangle of its parameters, come together (IntersectDetection), and the start points of their
// intersection curves with the points on the rectangles' borders first (Perform, then
// ComputeBeginSectionPoints).
//
// Both rectangles are partitioned (MbSurfacePartition); the patches whose boxes meet are paired
// through the box grid of the partition with more patches (ties: partition two), queried in index
// order; each pair is subdivided, the patch with the larger comparison (thickness first, then
// 0.15 x the size in minimal steps) halved, until the patch to split is at its minimal size (a
// terminal pair). Minimal steps: half a count's share of the whole range, the count at least 3
// (1/24 of an open range, 1/96 of a closed one with the base counts). Terminal pairs are collected
// as parameter rectangles, or solved at once for a section point: four border attempts first,
// always in the order (one, u), (two, u), (one, v), (two, v), then the centre unless a border point
// was stored.
//
// The object keeps all its state in its members (no module state): several objects may run on
// several threads on surfaces that are not shared. The subdivision stops at kMaxSubdivisionDepth
// levels (a rectangle far larger than the surface's own range): such a pair counts as terminal.
#pragma once

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cube.h"
#include "vw3surf/intersect/interference_volumes.h"

class MbSurface;
class MbSurfacePartition;

// The deepest recursion of one pair's subdivision.
constexpr int kMaxSubdivisionDepth = 200;
// The largest growth step of the lists of terminal pairs and section points.
constexpr unsigned kMaxListGrowthStep = 65520;

// A closed t wrapped into [tmin, tmax - Math3D::paramRegion] (a t just below tmax goes down a period,
// near tmin), then snapped to tmax when within tolerance of it, else to tmin when within tolerance:
// the upper end wins. snapped tells whether it moved onto a bound.
void SnapParamToBound(bool closed, double tmin, double tmax, double& t, bool& snapped, double tolerance);

struct MbParameterDomain {
  double umin = 0.0;
  double umax = 0.0;
  double vmin = 0.0;
  double vmax = 0.0;

  MbParameterDomain() = default;
  MbParameterDomain(double u0, double u1, double v0, double v1) : umin(u0), umax(u1), vmin(v0), vmax(v1) {}
};

// A patch of one surface with its two bounding volumes. Plain data.
struct MbIntfPatch {
  MbParameterDomain domain;
  MbCube box;
  MbIntfParallelEpiped solid;

  MbIntfPatch() = default;
  MbIntfPatch(const MbParameterDomain& d, const MbCube& b, const MbIntfParallelEpiped& s)
      : domain(d), box(b), solid(s) {}
  // Box empty, solid zero, then Calculate.
  MbIntfPatch(const MbSurface& surface, const MbParameterDomain& d);
  // The volumes from the four corners (_PointOn) by PatchParallelEpiped, no accumulated box.
  void Calculate(const MbSurface& surface);
  // |A + B + C|^2 of the solid.
  double DiagonalSquared() const;
};

class MbIntfInterference {
public:
  // Refers to the caller's partitions, which must outlive the object.
  MbIntfInterference(const MbSurface& surface1, const MbSurface& surface2, MbSurfacePartition& partition1,
                     MbSurfacePartition& partition2);
  // Partitions both rectangles (counts by PartitionNodeCounts); the object owns them.
  MbIntfInterference(const MbSurface& surface1, double umin1, double umax1, double vmin1, double vmax1,
                     const MbSurface& surface2, double umin2, double umax2, double vmin2, double vmax2);
  ~MbIntfInterference();
  MbIntfInterference(const MbIntfInterference&) = delete;
  MbIntfInterference& operator=(const MbIntfInterference&) = delete;

  // Self mode, where a point with equal parameters on both surfaces is trivial: both GetSurface()
  // are one object, or equal in data (IsSame). Two distinct planes are two surfaces.
  void InitSelfIntersect();
  // The minimal steps of both surfaces from their counts (at least 3) and whole ranges, at least
  // Math3D::paramRegion; a range that is not finite gives its whole span (no subdivision of it).
  void ComputeDeltaUVMin();
  // The steps, the domain lists emptied (the point lists kept), the pairing, then each pair's
  // subdivision in order while the search goes on.
  void Perform();
  // Sets the compute-points, detection and continue flags for good, then Perform. True when a
  // common point lies within both surfaces' regions; touch then tells whether every point found
  // lies on the borders of both (result 2). The search stops at the first interior answer.
  bool IntersectDetection(bool& touch);
  // Appends the pairs of patches whose boxes meet; true when pairs1 is not empty afterwards.
  bool InterferencePolyhedrons(const MbSurfacePartition& partition1, const MbSurfacePartition& partition2,
                               SArray<MbIntfPatch>& pairs1, SArray<MbIntfPatch>& pairs2) const;
  // Both spans below the surface's (1 or 2) minimal steps plus Math3D::paramRegion.
  bool IsTerminatePatch(const MbIntfPatch& patch, int surface) const;
  // Positive when patch1 is the one to split: a + 0.15 b, a the relative difference of the
  // thicknesses |C| and b of the sizes in minimal steps (each 1 when both are 0).
  double CompareSurfacePatches(const MbIntfPatch& patch1, const MbIntfPatch& patch2) const;
  // Halves the patch of surface 1 or 2 across the direction with more minimal steps (in v on a
  // tie) into two new patches owned by the caller.
  void SplitPatch(const MbIntfPatch& patch, int surface, MbIntfPatch*& first, MbIntfPatch*& second) const;
  // The subdivision of one pair.
  void IntersectPatches(const MbIntfPatch& patch1, const MbIntfPatch& patch2) {
    Subdivide(patch1, patch2, 0);
  }

  // ---- section points of terminal pairs ------------------------------------------------------
  // Once, when there are terminal pairs and points1 is empty: each pair's section point (border
  // points at the head of the lists in the order found, the others after them).
  void ComputeBeginSectionPoints(SArray<MbCartPoint>& points1, SArray<MbCartPoint>& points2) const;
  // The section point of the pair from the centres of both domains; true when one was stored.
  bool IntersectFinitePatches(const MbParameterDomain& domain1, SArray<MbCartPoint>& points1,
                              const MbParameterDomain& domain2, SArray<MbCartPoint>& points2) const;
  // The four border attempts, then (none stored) the Newton from the centres along the curve's
  // direction, first on surface two's free isoline, then on surface one's.
  bool CorrectSectionPointNewton(const MbCartPoint& uv1, const MbVector3D& su1, const MbVector3D& sv1,
                                 const MbVector3D& n1, const MbCartPoint& uv2, const MbVector3D& su2,
                                 const MbVector3D& sv2, const MbVector3D& n2, SArray<MbCartPoint>& points1,
                                 SArray<MbCartPoint>& points2) const;
  // The crossing with the border of surface one's (onSurface1) or two's partition in u (inU 1) or
  // v, when the centre lies within 0.9 of a minimal step of that border.
  bool CorrectSectionBoundPointNewton(const MbCartPoint& uv1, bool u1Closed, bool v1Closed,
                                      const MbCartPoint& uv2, bool u2Closed, bool v2Closed, bool onSurface1,
                                      int inU, SArray<MbCartPoint>& points1,
                                      SArray<MbCartPoint>& points2) const;
  // The point corrected into both rectangles, then: self coincidences rejected; in detection mode
  // classified (inside or on the border of both regions sets the answer; a pole point is classified
  // like any other) and never stored; else poles rejected, duplicates rejected (a farther border
  // twin replaces the older), a border point inserted at index borderCount (clamped to the list
  // count) and borderCount advanced, another point appended. True when stored.
  bool CorrectAppendSectionPoint(MbCartPoint& uv1, bool u1Closed, bool v1Closed, MbCartPoint& uv2,
                                 bool u2Closed, bool v2Closed, int& borderCount, bool borderPoint,
                                 SArray<MbCartPoint>& points1, SArray<MbCartPoint>& points2) const;

  // ---- state -----------------------------------------------------------------------------------
  bool IsSelfIntersect() const { return selfIntersect; }
  // 0 nothing found, 1 a point inside one region at least, 2 points on the borders of both only.
  int GetDetectionResult() const { return detectionResult; }
  const SArray<MbParameterDomain>& GetDomains1() const { return domains1; }
  const SArray<MbParameterDomain>& GetDomains2() const { return domains2; }
  const SArray<MbCartPoint>& GetPoints1() const { return points1; }
  const SArray<MbCartPoint>& GetPoints2() const { return points2; }
  void GetDeltaUVMin(double& du1_, double& dv1_, double& du2_, double& dv2_) const {
    du1_ = du1;
    dv1_ = dv1;
    du2_ = du2;
    dv2_ = dv2;
  }
  // Terminal pairs reached by the last Perform (collected or solved).
  int GetTerminalPairCount() const { return terminalPairs; }
  const MbSurfacePartition& GetPartition1() const { return *partition1; }
  const MbSurfacePartition& GetPartition2() const { return *partition2; }

private:
  void Subdivide(const MbIntfPatch& patch1, const MbIntfPatch& patch2, int depth);
  void Start();
  int& BorderCountFor(const SArray<MbCartPoint>& list) const {
    return &list == &points1 ? ownBorderCount : givenBorderCount;
  }

  const MbSurface* surface1;
  const MbSurface* surface2;
  MbSurfacePartition* partition1;
  MbSurfacePartition* partition2;
  bool ownsPartitions;
  bool selfIntersect;
  mutable int detectionResult;
  double du1, dv1, du2, dv2;
  SArray<MbParameterDomain> domains1;
  SArray<MbParameterDomain> domains2;
  SArray<MbCartPoint> points1;
  SArray<MbCartPoint> points2;
  bool computePoints;
  bool detection;
  mutable bool continueSearch;
  // Border points at the head of the object's own point lists (filled in the subdivision) and of
  // the lists given to ComputeBeginSectionPoints (reset there) or to the section-point members.
  mutable int ownBorderCount;
  mutable int givenBorderCount;
  int terminalPairs;
};

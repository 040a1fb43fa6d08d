// The partition of a rectangle of a surface's parameters into a regular net of nu x nv nodes with
// the bounding volumes of its (nu - 1)(nv - 1) patches and a box around all of them: the start of
// the interference detection of two surfaces, whose boxes the box grid index sorts. The node
// counts come from the caller or from the kind of surface and the size of the rectangle.
//
// Node (iu, iv) has index iu + iv nu (u fastest); patch k has column k mod (nu - 1), row
// k div (nu - 1), lower-left node L = column + row nu and corners L, L + 1, L + nu, L + nu + 1.
#pragma once

#include <cstddef>

#include "core/containers/sarray.h"
#include "vw3curve/base/cube.h"
#include "vw3surf/intersect/interference_volumes.h"

class MbCurve2D;
class MbCurve3D;
class MbSurface;

// The largest node count of a direction: counts from data (control points, curve ranges) that
// size the node arrays are clamped here, as are the caller's.
constexpr int kMaxPartitionNodes = 4096;
// The most nodes of a partition (about 40 MB of nodes and parameters): two counts at
// kMaxPartitionNodes are halved, the larger first, until their product fits.
constexpr size_t kMaxPartitionNodeTotal = size_t(1) << 20;

class MbSurfacePartition {
public:
  // The surface's whole domain with the caller's counts; the partition box is the surface's own.
  MbSurfacePartition(const MbSurface& surface, int nu, int nv);
  // The caller's rectangle and counts; the partition box is box when given, else the surface's.
  MbSurfacePartition(const MbSurface& surface, const MbCube* box, double umin, double umax, int nu,
                     double vmin, double vmax, int nv);
  // The caller's rectangle, counts by PartitionNodeCounts; the partition box accumulates the
  // patches. The constructor the interference detection uses.
  MbSurfacePartition(const MbSurface& surface, double umin, double umax, double vmin, double vmax);
  ~MbSurfacePartition();
  MbSurfacePartition(const MbSurfacePartition&) = delete;
  MbSurfacePartition& operator=(const MbSurfacePartition&) = delete;

  // Builds the nodes (by repeated addition of du, dv) and the patch volumes; does nothing once the
  // nodes exist. Counts below 2 become 2, above kMaxPartitionNodes that, and a product above
  // kMaxPartitionNodeTotal is halved down. A patch the volume builder
  // leaves alone (all samples coincide) keeps an empty box and the previous patch's solid. The
  // partition box: the given box, else without accumulation the surface's box (computed when
  // empty), else the union of the patches; then widened by the largest general-branch deviation.
  void PartitionSurface(const MbSurface& surface, bool accumulate, const MbCube* box);
  // Patch k in the first or last column or row.
  bool IsBorderPatch(int k) const;

  int GetUCount() const { return nu; }
  int GetVCount() const { return nv; }
  int GetPatchCount() const { return int(boxes.Count()); }
  const MbCartPoint3D& GetNode(int i) const { return nodes[i]; }
  double GetNodeU(int i) const { return nodeU[i]; }
  double GetNodeV(int i) const { return nodeV[i]; }
  const SArray<MbCube>& GetBoxes() const { return boxes; }
  const SArray<MbIntfParallelEpiped>& GetSolids() const { return solids; }
  // 1.05 times the largest |C| of the patches' solids (at least 1e-8 before the factor).
  double GetThickness() const { return thickness; }
  const MbCube& GetBox() const { return box; }
  double GetDU() const { return du; }
  double GetDV() const { return dv; }
  double GetUMin() const { return umin; }
  double GetVMin() const { return vmin; }
  double GetUMax() const { return umax; }
  double GetVMax() const { return vmax; }
  // The patch's parameter rectangle from its corner nodes.
  void GetPatchRange(int k, double& u0, double& u1, double& v0, double& v1) const;

private:
  int nu;
  int nv;
  MbCartPoint3D* nodes;
  double* nodeU;
  double* nodeV;
  SArray<MbCube> boxes;
  SArray<MbIntfParallelEpiped> solids;
  double thickness;
  MbCube box;
  double du;
  double dv;
  double umin;
  double vmin;
  double umax;
  double vmax;
};

// The node counts for the rectangle by the kind of surface.GetSurface() (the table of the
// interference detection: planes 2 or 6 by HasMinorCoordinate of the normal, cones 11 x 6,
// cylinders 11 x (2 or 6), spheres 11 x 6, tori 13 x 11, swept surfaces by CurveSampleCount of
// their curves, splines by their control counts (plus one where closed), offsets and bounded
// surfaces over bounded ones by their basis over its whole domain, lofted by their sections, blends
// GetUCount x 2, others GetUCount x GetVCount), then scaled to the rectangle's share of the domain
// (not for planes and bounded-over-bounded) and at least 2. Every count is at most
// kMaxPartitionNodes; a non-finite share leaves the unscaled count.
void PartitionNodeCounts(const MbSurface& surface, double umin, double umax, double vmin, double vmax,
                         int& nu, int& nv);
// The same over the surface's whole domain.
void PartitionNodeCounts(const MbSurface& surface, int& nu, int& nv);
// Samples of a 3D curve by its kind (0 .. kMaxPartitionNodes; not raised to 2 here).
int CurveSampleCount(const MbCurve3D& curve);
// Samples of a 2D curve by its kind, at least 2 and at most kMaxPartitionNodes.
int Curve2DSampleCount(const MbCurve2D& curve);
// False for a vector shorter than Math3D::lengthEpsilon; else whether a coordinate is below 0.05 of
// its length (the vector lies nearly in a coordinate plane).
bool HasMinorCoordinate(const MbVector3D& v);

// What a surface keeps between its point projections: the start grid's points, which do not
// depend on the projected point, and the box type that tells when they may be out of date.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/vector3d.h"

namespace detail {

// The cached box of a surface: an MbCube that counts every SetEmpty and every assignment. Every
// operation that changes a surface's shape empties its box (or moves it, which changes its
// value), so caches built from the shape are valid while the count and the value stand as they
// were when the cache was built.
class ShapeBox : public MbCube {
public:
  ShapeBox() = default;
  ShapeBox(const ShapeBox& other) = default;
  // Takes the other's corners; counts as a change.
  ShapeBox& operator=(const ShapeBox& other) {
    MbCube::operator=(other);
    ++changes_;
    return *this;
  }
  ShapeBox& operator=(const MbCube& other) {
    MbCube::operator=(other);
    ++changes_;
    return *this;
  }
  void SetEmpty() {
    MbCube::SetEmpty();
    ++changes_;
  }
  // Counts a change that leaves the corners as they are (the move of an empty box).
  void Touch() { ++changes_; }
  uint64_t Changes() const { return changes_; }

private:
  uint64_t changes_ = 0;
};

// What a projection's answer and its start grid depend on besides the point: the shape (the box's
// count and corners) and the grid asked for. Values that are not numbers never compare equal.
struct ProjectionKey {
  uint64_t changes = 0;
  MbCube box;
  double umin = 0.0, vmin = 0.0, du = 0.0, dv = 0.0;
  int countU = 0, countV = 0;
  bool uClosed = false, vClosed = false;
  bool operator==(const ProjectionKey& o) const {
    return changes == o.changes && box.pmin.x == o.box.pmin.x && box.pmin.y == o.box.pmin.y &&
           box.pmin.z == o.box.pmin.z && box.pmax.x == o.box.pmax.x && box.pmax.y == o.box.pmax.y &&
           box.pmax.z == o.box.pmax.z && umin == o.umin && vmin == o.vmin && du == o.du && dv == o.dv &&
           countU == o.countU && countV == o.countV && uClosed == o.uClosed && vClosed == o.vClosed;
  }
};

// The start grid of the projections with what it is built from. Copies start empty: a copy of a
// surface builds its own.
struct ProjectionLattice {
  struct Sample {
    MbCartPoint3D p; // _PointOn
    MbVector3D tu;   // _TangentU
    MbVector3D tv;   // _TangentV
  };
  // What the lattice was built for (its sample counts those asked for).
  ProjectionKey key;
  int cu = 0, cv = 0; // the intervals, knot lines included
  // The parameters of the ring: umin - du, the nodes (equal steps with the knot lines merged in),
  // umax + du; the same for v.
  std::vector<double> us, vs;
  bool built = false;
  // PointOn at the nodes, rows (v) outer; empty until asked for.
  std::vector<MbCartPoint3D> nodes;
  // The samples at (U(i), V(j)) for i = -1 ... cu + 1, j = -1 ... cv + 1, rows outer; empty until
  // asked for.
  std::vector<Sample> ring;

  ProjectionLattice() = default;
  ProjectionLattice(const ProjectionLattice&) {}
  ProjectionLattice& operator=(const ProjectionLattice&) {
    Clear();
    return *this;
  }
  void Clear() {
    built = false;
    nodes.clear();
    ring.clear();
  }
  // Nodes in u and v: a closed direction leaves out the one on its seam.
  int NodesU() const { return key.uClosed ? cu : cu + 1; }
  int NodesV() const { return key.vClosed ? cv : cv + 1; }
  double U(int i) const { return us[static_cast<size_t>(i + 1)]; }
  double V(int j) const { return vs[static_cast<size_t>(j + 1)]; }
  const MbCartPoint3D& Node(int i, int j) const { return nodes[static_cast<size_t>(j) * NodesU() + i]; }
  const Sample& At(int i, int j) const { return ring[static_cast<size_t>(j + 1) * (cu + 3) + (i + 1)]; }
};

// The last answers of the point projections, one of each kind per extension flag: a host asks
// for the same point again and again (the nearest point, then its distance, then all feet), and
// each search refines from every start node of the grid. An answer is given again only for the
// same point under the same key (and from the same start where the answer depends on it). Copies
// start empty.
struct ProjectionMemo {
  struct Feet {
    bool held = false;
    ProjectionKey key;
    MbCartPoint3D p;
    std::vector<MbCartPoint> feet; // what PointProjection appended to an empty list
  };
  struct Nearest {
    bool held = false;
    ProjectionKey key;
    MbCartPoint3D p;
    bool fromStart = false;    // the answer depends on the start
    double u0 = 0.0, v0 = 0.0; // the start
    double u = 0.0, v = 0.0;   // the answer
    bool found = false;
  };
  Feet feet[2];
  Nearest nearest[2];

  ProjectionMemo() = default;
  ProjectionMemo(const ProjectionMemo&) {}
  ProjectionMemo& operator=(const ProjectionMemo&) {
    Clear();
    return *this;
  }
  void Clear() {
    for (Feet& f : feet) {
      f.held = false;
      f.feet.clear();
    }
    for (Nearest& n : nearest) n.held = false;
  }
};

// A surface keeps its lattice up to this many samples (about 128 x 128 intervals, some 1.6 MB
// with the ring); a larger one is built for each call. A fine lattice is where keeping pays most:
// every projection would otherwise evaluate all of its samples again.
constexpr size_t kKeptLatticeSamples = 16384;

} // namespace detail

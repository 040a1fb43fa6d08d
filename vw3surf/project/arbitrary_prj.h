#pragma once
// AnArbitraryPrj: the numeric projector for any surface. It finds the foot S(u, v) of the
// perpendicular from a point P, (S - P) . Su = (S - P) . Sv = 0, by Newton iteration: first a
// local search from the previous answer, then, when that fails or when asked, a search of the
// whole domain from the grid of start nodes whose u and v values the creator puts into the two
// lists. It recognises points at a pole of the surface, accepts in exact mode only points that meet
// the exact distance tolerance, and can work on the surface moved by a distance along its unit
// normal (Su x Sv made unit).
//
// The surface is held by plain pointer and must outlive the projector. One projector serves one
// thread at a time: every search rewrites its work data.
//
// Node lists and cache: the lists are read by the first whole-domain search, which locks them;
// later edits of the lists are not followed (a debug build asserts on them), so that the surface
// is evaluated once per node over the projector's life and a cached node never answers for
// another.

#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/intersector.h"
#include "vw3surf/surface/projector.h"

// The surface's evaluation at one grid node.
struct AnArbitraryPrjDataItem {
  MbCartPoint3D point;
  MbVector3D derU;
  MbVector3D derV;
  MbVector3D derUV;
  double derUU2; // |Su|^2
  double derVV2; // |Sv|^2
  double derUV2; // Su . Sv
};

class AnArbitraryPrj : public AnBasePrj {
public:
  // Empty lists and cache, searchAll true, both closed flags true, previous (umin, vmin); the
  // periods those of the surface's closed directions (0 in an open one).
  AnArbitraryPrj(const MbSurface& surface, bool exact, double distance);
  ~AnArbitraryPrj() override;
  AnArbitraryPrj(const AnArbitraryPrj&) = delete;
  AnArbitraryPrj& operator=(const AnArbitraryPrj&) = delete;

  // P at a pole of the surface: false with uv (the pole's u, Math3D::determinantMax) on a u side,
  // (determinantMax, the pole's v) on a v side. Otherwise, unless searchAll is set, the local
  // search from previous; when that fails, the whole-domain search. true with uv the foot, which
  // becomes previous; false, with uv as passed in (or the nearest pole's answer that the pole test
  // wrote) when neither search found a foot: a failed whole-domain search leaves searchAll set. A
  // point that is not finite answers false and changes nothing.
  bool Project(const MbCartPoint3D& point, MbCartPoint& uv) override;
  // Project (through the virtual table) into a local parameter point, then the surface's _Normal
  // there; Project's answer (normal untouched on false).
  bool Normal(const MbCartPoint3D& point, MbVector3D& normal) override;
  // Nothing: the answers are already next to previous.
  void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) override;
  void SetPrevious(const MbCartPoint& uv) override;
  // false once a whole-domain search in exact mode had to accept a point outside the exact
  // tolerance (it never becomes true again); the constructor's exact otherwise.
  bool IsExact() const override;
  // false: a foot of the whole-domain search beyond [umin, umax] ([vmin, vmax]) counts as out of
  // range and competes by the larger of its distance and its range error.
  void SetUClosed(bool closed) override;
  void SetVClosed(bool closed) override;
  void SetSearchAll(bool searchAll) override;
  double GetDistance() const override;

  // The node lists, ascending, for the creator to fill before the first projection.
  SArray<double>& GetUList() { return uList; }
  SArray<double>& GetVList() { return vList; }
  // The lists are locked (the first whole-domain search has read them).
  bool ListsLocked() const { return locked; }
  // Node evaluations kept so far.
  unsigned CachedNodes() const { return cache.Count(); }

private:
  // The solver's evaluation at its unknowns, with the derivative matrix when it asks for it.
  static void Evaluate(MbIntersector& solver);
  // The convergence test of the solver.
  static void NewtonOut(MbIntersector& solver);
  // Brings the solver's unknowns into the domain (wrapped when closed, onto a pole border).
  void IntoDomain(double& u, double& v) const;
  // Evaluation at the current unknowns; with the matrix when matrix is set.
  void EvaluateAt(double u, double v, bool matrix);
  // The item of node (i, j): the cache's, or fresh evaluated into fresh (and kept when it is the
  // next in visiting order).
  const AnArbitraryPrjDataItem& NodeItem(unsigned i, unsigned j, AnArbitraryPrjDataItem& fresh);
  // The squared distance of the target from node (i, j) of the surface moved by distance; lands
  // tells whether the node's Gauss-Newton step stays within its cells (cellU by cellV).
  double NodeDistance(unsigned i, unsigned j, double cellU, double cellV, bool& lands);
  // Evaluation at node (i, j) from the cache (filled here on the first visit); Gauss-Newton matrix.
  void EvaluateNode(unsigned i, unsigned j);
  // The first step: the solver's Newton step refined by the bilinear model; false when there is no
  // step (both refused).
  bool FirstStep();
  // The pole test: true when P lies at a pole (uv then holds its answer); nearest receives the
  // distance of the nearest pole (Math3D::determinantMax without one), and uv its answer.
  bool PoleCheck(MbCartPoint& uv, double& nearest);
  // The local search from previous: true with uv the foot (uv untouched on false).
  bool LocalSearch(MbCartPoint& uv);
  // The whole-domain search: true with uv the best foot (uv holds the pole answer or what came in
  // on false). Newton starts, in visiting order, only from the nodes whose Gauss-Newton step stays
  // within their cells and from those no farther from the point than any neighbour.
  bool SearchAll(MbCartPoint& uv);
  // Moves offset by distance along the unit normal of the last evaluation.
  void AddDistance();
  // Periodic correction of uv against previous in the closed directions.
  void CorrectAgainstPrevious(MbCartPoint& uv) const;
  // Takes the lists as they stand on the first whole-domain search.
  void LockLists();

  const MbSurface* surface;
  SArray<double> uList;
  SArray<double> vList;
  bool searchAll;
  double distance;
  bool exact;
  bool uClosed;
  bool vClosed;
  MbIntersector solver;
  double uPeriod;
  double vPeriod;
  MbCartPoint previous;
  MbCartPoint3D target;
  MbCartPoint3D point;
  MbVector3D offset;
  MbVector3D derU, derUU, derV, derVV, derUV;
  unsigned nodeI, nodeJ;
  SArray<AnArbitraryPrjDataItem> cache;
  // The lists as the first whole-domain search locked them.
  bool locked;
  SArray<double> lockedU;
  SArray<double> lockedV;
  // Work rows of the whole-domain search: node distances (three rows) and the v cell sizes, and
  // the nodes' landing flags (three rows).
  std::vector<double> rows;
  std::vector<char> landing;
};

// A new numeric projector (the caller's, deleted through the virtual destructor) and, when asked,
// its two node lists for the caller to fill; null (the list pointers untouched) when the allocation
// fails.
AnArbitraryPrj* CreateArbitraryPrj(const MbSurface& surface, bool exact, double distance,
                                   SArray<double>** uList = nullptr, SArray<double>** vList = nullptr);

#pragma once
// The validator of the boundary representation's invariants, for the tests of every fixture and of
// every operation that builds or changes a shell. It reads the shell through its public queries
// and changes nothing but nothing at all (no labels either).
//
// What it checks, each failure reported with the position of the item it concerns ("face 2 loop 0
// edge 3", "edge 7" in the order of first use, faces, loops, oriented edges in stored order):
// - every oriented edge has a curve edge with a curve and both vertices;
// - loops close: each oriented edge ends at the very vertex (by identity) at which the next one
//   begins, the last at the first one's begin;
// - back pointers agree with the loops: a use with orientation true has this face as the edge's
//   plus face, one with false as its minus face;
// - every edge is used exactly once with orientation true and once with false (an open shell: at
//   most once each, and a face on the side of each use only);
// - the vertex points lie on the edge curve's ends within Math3D::metricAccuracy;
// - an edge on a surface curve lies in the parameter plane of its plus or its minus face's surface
//   (that surface itself, or the basis of its curve-bounded surface, by identity), and its points,
//   sampled, lie on both faces' surfaces within Math3D::metricAccuracy;
// - Euler-Poincaré: V - E + F - rings = 2 (shells - genus), rings the loops beyond each face's
//   first, shells the groups of faces connected through edges; with the genus given it must hold
//   exactly, otherwise the left side must be even and at most 2 shells.

#include <string>
#include <vector>

class MbFaceShell;

namespace testkit {

struct ShellExpectation {
  bool open = false; // the shell has border edges with one face
  int genus = -1;    // checked exactly when not negative
};

struct ShellReport {
  unsigned vertices = 0, edges = 0, faces = 0, loops = 0, rings = 0, shells = 0;
  std::vector<std::string> failures;

  bool Passed() const { return failures.empty(); }
  // V - E + F - rings.
  int Euler() const;
  // Every failure on a line of its own; "valid" without any.
  std::string Text() const;
};

ShellReport ValidateShell(const MbFaceShell& shell, const ShellExpectation& expect = {});

} // namespace testkit

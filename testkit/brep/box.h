#pragma once
// A closed box for the tests of faces and shells, its parts open to the test: eight vertices, twelve segment
// edges and six plane faces, each face one loop running counter-clockwise seen from outside, so that each
// edge is used once with orientation true (by the face that made it, its plus face) and once with false.
//
// Vertex i stands at (x, y, z) = (i & 1, (i >> 1) & 1, (i >> 2) & 1) times the size. Face k runs
// through kBoxFaces[k]; edge j, made at its first use, runs from kBoxEdges[j][0] to kBoxEdges[j][1].
// The tables are written by hand from the construction, not taken from the code under test.

#include <map>
#include <utility>

#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3topo/topology/face_shell.h"

namespace testkit {

// Bottom, top, front (y = 0), back, left (x = 0), right.
constexpr int kBoxFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
// The edges in the order the faces first use them: the shell's walk order.
constexpr int kBoxEdges[12][2] = {{0, 2}, {2, 3}, {3, 1}, {1, 0}, {4, 5}, {5, 7},
                                  {7, 6}, {6, 4}, {1, 5}, {4, 0}, {2, 6}, {7, 3}};
// The vertices in the order the walk meets them (each edge's begin, then its end).
constexpr int kBoxVertexOrder[8] = {0, 2, 3, 1, 4, 5, 7, 6};

inline MbCartPoint3D BoxCorner(int i, double size) {
  return MbCartPoint3D((i & 1) * size, ((i >> 1) & 1) * size, ((i >> 2) & 1) * size);
}

// The box's parts, for the tests to look at; the shell is held by one use of the box's own.
struct Box {
  MbVertex* vertices[8] = {};
  MbCurveEdge* edges[12] = {};
  MbFace* faces[6] = {};
  MbFaceShell* shell = nullptr;

  explicit Box(double size = 1.0) {
    for (int i = 0; i < 8; ++i) vertices[i] = new MbVertex(BoxCorner(i, size));
    std::map<std::pair<int, int>, MbCurveEdge*> made;
    int next = 0;
    shell = new MbFaceShell();
    ++shell->useCount;
    for (int k = 0; k < 6; ++k) {
      const int* f = kBoxFaces[k];
      auto* loop = new MbLoop();
      for (int i = 0; i < 4; ++i) {
        const int a = f[i], b = f[(i + 1) % 4];
        auto found = made.find({b, a});
        if (found != made.end()) {
          loop->AddEdge(*new MbOrientedEdge(*found->second, false));
          continue;
        }
        auto* edge = new MbCurveEdge(*vertices[a], *vertices[b],
                                     *new MbLineSegment3D(BoxCorner(a, size), BoxCorner(b, size)), true);
        made[{a, b}] = edge;
        edges[next++] = edge;
        loop->AddEdge(*new MbOrientedEdge(*edge, true));
      }
      // Origin at the first corner, x towards the second, y towards the last: the normal outward.
      auto* plane = new MbPlane(BoxCorner(f[0], size), BoxCorner(f[1], size), BoxCorner(f[3], size));
      faces[k] = new MbFace(*loop, *plane, true);
      shell->AddFace(*faces[k]);
    }
  }
  ~Box() {
    if (shell != nullptr) shell->Release();
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  // Position of an edge in kBoxEdges, -1 when it is none of the box's.
  int EdgeNumber(const MbCurveEdge* e) const {
    for (int j = 0; j < 12; ++j)
      if (edges[j] == e) return j;
    return -1;
  }
  int VertexNumber(const MbVertex* v) const {
    for (int i = 0; i < 8; ++i)
      if (vertices[i] == v) return i;
    return -1;
  }
};

} // namespace testkit

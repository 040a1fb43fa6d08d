#pragma once
// Named solids for the tests of the boundary representation, each assembled by hand through the
// public constructors of vertices, surface curves, curve edges, oriented edges, loops, faces, face
// shells and solids: no constructor of the system builds a solid.
//
// Every fixture returns a new solid at use count 1 that the caller releases; the kit keeps nothing
// (every object is held through the solid). The same call gives the same objects in the same walk
// order and the same stream bytes.
//
// Conventions of every fixture:
// - each face's loops run counter-clockwise about the face's outward normal (the outer loop) and
//   clockwise about it (the holes); a face of sense true has its surface normal outward;
// - each edge is used once with orientation true (in its plus face) and once with false (in its
//   minus face); a seam is used both ways by the one face it lies in;
// - each edge curve is an MbSurfaceCurve over a 2D line segment of the kit in the parameter plane
//   of one of its two faces' surfaces (the face's own plane or cylinder, the basis of its
//   curve-bounded surface in the bounded form): a box edge on its plus face's plane, a circle and
//   a seam on their cylinder;
// - a closed edge (a circle) has one vertex, shared with the seam that meets it.
//
// Two forms: faces on the bare surfaces, or on curve-bounded surfaces over those surfaces whose
// contours are the kit's 2D segments and arcs (outer counter-clockwise, holes clockwise in the
// parameter plane), so that each edge curve's GetSurface() is the very basis of its face's
// GetSurface().

#include "testkit/brep/box.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3topo/topology/solid.h"

namespace testkit {

enum class BrepForm { Bare, Bounded };

// The box with corner c and sizes lx, ly, lz along x, y, z (all positive): 8 vertices, 12 edges,
// 6 plane faces of sense true. Vertex i stands at c + ((i & 1) lx, ((i >> 1) & 1) ly,
// ((i >> 2) & 1) lz). Faces in the order bottom (z = 0), top, front (y = 0), back, left (x = 0),
// right; each plane has its origin at the face's first corner of kBoxFaces, X towards the second
// and Y towards the last, so that X x Y is the outward normal.
MbSolid* MakeBox(const MbCartPoint3D& c, double lx, double ly, double lz, BrepForm form);

// The corners of each face of MakeBox (kBoxFaces of box.h), counter-clockwise about the outward
// normal. The corner of MakeBox's vertex i.
MbCartPoint3D BoxCorner(const MbCartPoint3D& c, double lx, double ly, double lz, int i);

// The upright cylinder of radius r and height h standing on the xy plane at base, axis along z:
// 2 vertices (base + (r, 0, 0) and that point raised by h), 3 edges (the bottom circle, the top
// circle, the seam at u = 0 from bottom to top) and 3 faces in the order side (a cylinder of sense
// true), bottom disk, top disk (planes of sense true, their normals -z and +z). The circles are
// closed edges made by the pointer constructor with the seam's vertex, so that seam and circle
// share it.
MbSolid* MakeCylinder(const MbCartPoint3D& base, double r, double h, BrepForm form);

// The 100 x 60 x 40 box at the origin minus 60 cylinders of radius 2 along z through it, centred on
// the grid (5 + 10i, 5 + 10j), i < 10, j < 6 (i fastest): faces the six box faces as MakeBox
// orders them (bottom and top with 61 loops each, the outer first, then the holes in grid order),
// then the 60 hole faces (cylinders of sense false). V = 128, E = 192, F = 66, 120 inner loops,
// genus 60.
MbSolid* MakeHoledBox(BrepForm form);

// An open shell of one face: the square of side a on the xy plane with corner c, normal +z, its
// four edges each used once with orientation true (no minus face).
MbSolid* MakeSquareSheet(const MbCartPoint3D& c, double a, BrepForm form);

// Two disjoint boxes in one shell: MakeBox(c, a, a, a) and the same box moved by 2a along x, the
// first box's faces first. Two groups of connected faces, V = 16, E = 24, F = 12.
MbSolid* MakeTwoBoxes(const MbCartPoint3D& c, double a, BrepForm form);

// `count` boxes of side a in one shell, as MakeTwoBoxes has two: box k is MakeBox with its corner at
// (2a (k mod n), 2a (k div n), 0), where n is the smallest side with n * n >= count, its faces after
// those of box k - 1. V = 8 count, E = 12 count, F = 6 count (1,667 boxes: 10,002 faces).
MbSolid* MakeBoxField(int count, double a, BrepForm form);

// MakeBox turned inside out: every face reversed (loops and sense) and the edges' faces set again
// from the loops, so that each face's loop runs counter-clockwise about the inward normal.
MbSolid* MakeInsideOutBox(const MbCartPoint3D& c, double a, BrepForm form);

// The sphere of radius r about centre, its poles on the z axis through it: 2 vertices (the south
// and the north pole), 3 edges (the south pole edge along v = -pi/2 and the north pole edge along
// v = pi/2, each a surface curve that stays at its pole and closes on the pole's vertex, and the
// seam at u = 0 from the south to the north pole) and 1 face on the sphere, sense true. The face's
// loop runs as the cylinder side's: along the south pole edge (true), up the seam at u = 2 pi, back
// along the north pole edge (false) and down the seam at u = 0. A pole edge has the sphere on its
// one side only, so that ValidateShell takes the shell as open (ShellExpectation{true}): each edge
// is used at most once each way; the shell is closed all the same.
MbSolid* MakeSphere(const MbCartPoint3D& centre, double r, BrepForm form);

} // namespace testkit

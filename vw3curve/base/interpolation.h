// Interpolation kernels over sampled curves held as tables of points with parameters:
// Aitken-Neville interpolation of a chosen degree over the nodes nearest to a parameter
// (MbEitcken through callbacks, EitckenCreate over 2D points at integer parameters) and
// Lagrange interpolation of degree 1 to 4 with all derivatives (the Interp* functions).
#pragma once

template <class T>
class SArray;
class MbCartPoint3D;
class MbVector3D;
class MbCartPoint;
class MbVector;

// Aitken interpolation over nodes supplied by the caller's callbacks, in increasing parameter
// order. A plain record without a virtual table.
class MbEitcken {
public:
  void* data;                                                          // passed to every callback
  double (*getParam)(void* data, unsigned int index);                  // parameter of node index
  void (*getPoint)(void* data, unsigned int index, MbVector3D& value); // value of node index
  // Index of the first node whose parameter is not below t; negative when there is none.
  int (*findIndex)(void* data, double t);
  unsigned int count;    // number of nodes
  unsigned char degree;  // degree of the polynomial: degree + 1 nodes are used
  bool useX, useY, useZ; // components that are interpolated

  // Stores the arguments; a degree of count or more is lowered to count - 1 (count > 0).
  MbEitcken(void* data, double (*getParam)(void*, unsigned int),
            void (*getPoint)(void*, unsigned int, MbVector3D&), int (*findIndex)(void*, double),
            unsigned int count, unsigned char degree, bool useX, bool useY, bool useZ);

  // v := the interpolated value at t. A t within Math3D::paramRegion of an end node or beyond it
  // is set to that node's parameter and v to its value (no extrapolation). A disabled component
  // carries the value of the last node used. Nothing changes when there are no nodes or
  // findIndex fails.
  void Create(double& t, MbVector3D& v) const;
};

// out := the Aitken interpolation of the given degree at t over the points taken as nodes at the
// parameters 0, 1, 2, ... (closed: one more node at the end repeating the first point). A t
// beyond either end node is set to it and out to its point. Nothing changes for an empty array
// or a NaN t.
void EitckenCreate(SArray<MbCartPoint>& points, double& t, MbCartPoint& out, bool closed,
                   unsigned char degree);

// Lagrange interpolation through a stencil of consecutive nodes chosen from the index i (i is
// clamped so that the stencil stays inside params): InterpLine i-1..i, InterpQuadrate i-2..i,
// InterpCube i-2..i+1, InterpFour i-2..i+2. The point of a stencil node k is points[k], except
// for the last node of the stencil, which takes points[k mod points.Count()]: a parameter array
// one longer than the points closes the sequence on its first point. Each non-null output
// receives the point and the derivatives up to the degree (the top one is constant).
// False, every output untouched, when params holds fewer than degree + 1 entries, the points do
// not cover the stencil, or two stencil parameters are equal.
bool InterpLine(double t, int i, const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                MbCartPoint3D* point, MbVector3D* first);
bool InterpQuadrate(double t, int i, const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                    MbCartPoint3D* point, MbVector3D* first, MbVector3D* second);
bool InterpCube(double t, int i, const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                MbCartPoint3D* point, MbVector3D* first, MbVector3D* second, MbVector3D* third);
bool InterpFour(double t, int i, const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                MbCartPoint3D* point, MbVector3D* first, MbVector3D* second, MbVector3D* third,
                MbVector3D* fourth);

// The same in the plane.
bool InterpLine(double t, int i, const SArray<MbCartPoint>& points, const SArray<double>& params,
                MbCartPoint* point, MbVector* first);
bool InterpQuadrate(double t, int i, const SArray<MbCartPoint>& points, const SArray<double>& params,
                    MbCartPoint* point, MbVector* first, MbVector* second);
bool InterpCube(double t, int i, const SArray<MbCartPoint>& points, const SArray<double>& params,
                MbCartPoint* point, MbVector* first, MbVector* second, MbVector* third);
bool InterpFour(double t, int i, const SArray<MbCartPoint>& points, const SArray<double>& params,
                MbCartPoint* point, MbVector* first, MbVector* second, MbVector* third, MbVector* fourth);

#pragma once
// MbeGridType: what a triangle grid of a surface holds, and which array the vertex indices of its
// triangles and quadrangles refer to. The grid calculators and every surface's CalculateGrid
// take it; these three values are the only valid ones.

enum MbeGridType : int {
  grt_PointsNormals = 0, // space points and normals; indices refer to the points
  grt_Params = 1,        // parameters only; indices refer to the parameters
  grt_ParamsPoints = 2,  // parameters and space points; indices refer to the parameters
};

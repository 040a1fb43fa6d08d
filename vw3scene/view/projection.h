// The projection arithmetic of a view: its frustum in OpenGL, the scene of a target, the
// model-view matrix, project and unproject, and the projection matrix computed without OpenGL.
//
// Matrices are 16 doubles in the row-vector order of MbMatrix3D (rows 0 to 2 the axes, row 3 the
// translation), which is the order OpenGL reads them in: loaded as stored.
//
// The volume for a width-to-height ratio a and c = half size / zoom: orthographic, when a >= 1,
// (-a c, a c, -c, c, -depth, depth), otherwise (-c, c, -c / a, c / a, -depth, depth); perspective,
// with near = half size * distance factor (the zoom does not enter) and far = 2 depth + near, the
// same sides at (near, far). A volume with a side of zero extent, a value that is not finite, or
// (perspective) a near or far distance that is not positive is no volume: the operations below then
// leave their matrix unchanged.
#pragma once

#include <cstdint>

#include "vw3curve/base/matrix3d.h"
#include "vw3scene/model/view_projection.h"

// Multiplies the current OpenGL matrix by the view's orthographic or perspective projection.
void SetupViewFrustum(double aspect, const ViewProjection& vp);
// Nothing when width or height is not positive; otherwise the projection matrix becomes the
// view's projection for width / height, and the viewport (0, 0, width, height).
void SetScene(int width, int height, const ViewProjection& vp);
// The model-view matrix: the placement's world-to-local matrix, after a move by (0, 0,
// -(distance factor * half size + depth)) with perspective on.
void CalculateOpenGLModelMatrix(const ViewProjection& vp);

// The window coordinates of (x, y, z) under model, projection and viewport (x, y, width, height), as
// the OpenGL utility library computes them; false (outputs unchanged) when the clip w is 0.
bool glu_Project(double x, double y, double z, const double* model, const double* projection,
                 const int32_t* viewport, double* winX, double* winY, double* winZ);
// The point whose window coordinates these are; false (outputs unchanged) when model * projection
// is singular (|det| <= 1e-40) or the w found is 0.
bool glu_UnProject(double winX, double winY, double winZ, const double* model, const double* projection,
                   const int32_t* viewport, double* x, double* y, double* z);

// The projection matrix of the view for a target of width x height pixels, as SetScene gives
// OpenGL; false, and matrix unchanged, when either is below 1 or there is no volume.
bool CalculateProjectionMatrix(int width, int height, const ViewProjection& vp, MbMatrix3D& matrix);

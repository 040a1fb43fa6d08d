/*
 * Sends a grid's triangles and quadrangles to the current OpenGL context in immediate mode, using
 * one index for both point and normal. Render passes each cell through Inside before Draw, which
 * makes no index check of its own. ColorRender sets the material first and then follows the same
 * path.
 */
#include "vw3scene/view/renderable_grid.h"

#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"

namespace {

// A planar grid has only normal 0, set once beforehand, so testing point indices against the
// normal count would reject valid cells.
template <size_t N>
bool Inside(const uint32_t (&index)[N], unsigned points, unsigned normals, bool planar) {
  for (uint32_t i : index)
    if (i >= points || (!planar && i >= normals)) return false;
  return true;
}

template <size_t N>
void Draw(const MbGrid& grid, const uint32_t (&index)[N], bool planar) {
  const detail::GLCalls& gl = detail::Gl();
  for (uint32_t i : index) {
    if (!planar) {
      const MbFloatPoint3D& n = grid.normals[i];
      gl.Normal3f(n.x, n.y, n.z);
    }
    const MbFloatPoint3D& p = grid.points[i];
    gl.Vertex3f(p.x, p.y, p.z);
  }
}

} // namespace

void RenderableGrid::Render() {
  const unsigned triangleCount = triangles.Count(), quadrangleCount = quadrangles.Count();
  if (triangleCount == 0 && quadrangleCount == 0) return;
  FloatingPointGuard guard;
  const detail::GLCalls& gl = detail::Gl();
  const unsigned pointCount = points.Count(), normalCount = normals.Count();
  // A grid with no normals counts as curved, and Inside then rejects its every cell.
  planar = normalCount == 1 ? 1 : 0;
  if (planar) gl.Normal3f(normals[0].x, normals[0].y, normals[0].z);
  if (triangleCount > 0) {
    gl.Begin(GL_TRIANGLES);
    for (unsigned k = 0; k < triangleCount; ++k) {
      const MbTriangle& t = triangles[k];
      const uint32_t index[3] = {t.j0, t.j1, t.j2};
      // The whole cell is checked before a vertex is sent: a partly sent triangle would shift the
      // grouping of all later vertices in the batch.
      if (Inside(index, pointCount, normalCount, planar)) Draw(*this, index, planar);
    }
    gl.End();
  }
  if (quadrangleCount > 0) {
    gl.Begin(GL_QUADS);
    for (unsigned k = 0; k < quadrangleCount; ++k) {
      const MbQuadrangle& q = quadrangles[k];
      const uint32_t index[4] = {q.j0, q.j1, q.j2, q.j3};
      if (Inside(index, pointCount, normalCount, planar)) Draw(*this, index, planar);
    }
    gl.End();
  }
}

void RenderableGrid::ColorRender(const AdvancedColor& colour) {
  colour.Render(true);
  Render();
}

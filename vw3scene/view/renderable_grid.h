// A face's triangle grid drawn through OpenGL.
#pragma once

#include <cstdint>

#include "vw3curve/base/grid.h"
#include "vw3scene/model/advanced_color.h"

class RenderableGrid : public MbGrid {
public:
  RenderableGrid() : planar(0) {}

  // Nothing without triangles and quadrangles. A planar grid (exactly one normal) sets that normal
  // once and draws its triangles (one GL_TRIANGLES batch) and then its quadrangles (one GL_QUADS
  // batch); a curved grid sets the normal of the same index before each point. A triangle or
  // quadrangle with an index outside the points, or, in a curved grid, outside the normals, is
  // skipped. Sets planar.
  void Render();
  // The colour as the material of both faces (AdvancedColor::Render(true)), then Render.
  void ColorRender(const AdvancedColor& colour);

  uint8_t planar;
};

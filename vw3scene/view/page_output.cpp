// Page output of the model view: placeholder until the tiled off-screen and vector output lands.
#include "vw3scene/view/d3_ogl_view.h"

bool D3OGLView::GetPictureSize(TRect& rect) {
  rect = TRect(0, 0, 0, 0);
  return false;
}

void D3OGLView::DrawToDC(HDC&, bool) {}

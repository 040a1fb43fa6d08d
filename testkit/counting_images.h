#pragma once
// A surface of any class that counts the parameter-plane images asked of it (GetPrj) and answers
// them as that class does: shows that a construction maps its curves through the surface's images.

#include "vw3surf/surface/surface.h"

template <class Surface>
class CountingImages : public Surface {
public:
  using Surface::Surface;
  bool GetPrj(MbProjCrv& record) const override {
    ++images;
    return Surface::GetPrj(record);
  }
  mutable int images = 0;
};

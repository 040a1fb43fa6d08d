// Abstract surface of mesh kind: it gives no break information in either direction.
#pragma once

#include "vw3surf/surface/surface.h"

// The class has no other member in this library; its kinds live elsewhere.
class MbMeshSurface : public MbSurface {
public:
  // false, info untouched.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;
};

// The generic offset of every surface: it makes an offset surface, which lies two layers above the
// surface interface.
#include "vw3surf/surface/surface.h"
#include "vw3surf/swept/offset_surface.h"

MbSurface* MbSurface::Offset(double d, bool same) { return new MbOffsetSurface(*this, d, same); }

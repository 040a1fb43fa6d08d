/*
 * Answers both break queries with false, leaving the info argument untouched.
 */
#include "vw3surf/surface/mesh_surface.h"

bool MbMeshSurface::GetBreakInfoU(MbBreakInfo&) const { return false; }

bool MbMeshSurface::GetBreakInfoV(MbBreakInfo&) const { return false; }

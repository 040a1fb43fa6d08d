#pragma once
// Lumps for the tests of the functions that take solids placed for drawing: one solid placed
// twice, as a viewer collects a part used by two components.

#include "core/containers/sarray.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3topo/hidden/lump.h"

namespace testkit {

// The box of side a with its corner at the origin (MakeBox), placed by `first` and by `second`
// (matrices from the solid's coordinates into the model's): appends two lumps of that one solid to
// `lumps`, with the component tags first and second (never dereferenced), precision 1.7 and the
// solid's own box. Returns the solid at use count 1, which the caller releases after the last use
// of the lumps (they hold no count).
MbSolid* MakeTwoLumps(double a, const MbMatrix3D& first, const MbMatrix3D& second, BrepForm form,
                      SArray<MbLump>& lumps, IfComponent* firstTag = nullptr,
                      IfComponent* secondTag = nullptr);

} // namespace testkit

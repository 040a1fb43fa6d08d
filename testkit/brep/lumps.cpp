/*
 * Builds one box solid, takes its bounding box once, before either matrix comes into play, and
 * appends two lumps that differ only in tag and matrix.
 */
#include "testkit/brep/lumps.h"

#include "vw3curve/base/cube.h"

namespace testkit {

MbSolid* MakeTwoLumps(double a, const MbMatrix3D& first, const MbMatrix3D& second, BrepForm form,
                      SArray<MbLump>& lumps, IfComponent* firstTag, IfComponent* secondTag) {
  MbSolid* solid = MakeBox(MbCartPoint3D(0, 0, 0), a, a, a, form);
  MbCube box;
  solid->CalculateGabarit(box);
  lumps.Add(MbLump(firstTag, solid, first, 1.7, box));
  lumps.Add(MbLump(secondTag, solid, second, 1.7, box));
  return solid;
}

} // namespace testkit

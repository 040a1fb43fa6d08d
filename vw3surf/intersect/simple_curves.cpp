#include "vw3surf/intersect/simple_curves.h"

bool MakeSimpleCurves(const MbSurface&, const MbCartPoint&, const MbCartPoint&, const MbSurface&,
                      const MbCartPoint&, const MbCartPoint&, const MbVector3D&, MbCurve2D*&, MbCurve2D*&) {
  return false;
}

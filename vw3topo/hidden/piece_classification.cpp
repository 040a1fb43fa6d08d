// Classification of pieces by their faces: placeholder until the normal-based rules land; every
// unclassified or excluded piece is left open for the second pass.
#include "vw3topo/hidden/detach_body.h"

void MbDetachBody::ClassifyPieces() {
  for (size_t i = 0; i < edgeCurves.Count(); ++i) {
    MbDetachCurve* piece = edgeCurves[i];
    if (piece->state == 0 || piece->state == 7) piece->state = 2;
  }
}

// Crossings of projected pieces before the occlusion passes: placeholder until the crossing search
// lands; the pieces stay whole.
#include "vw3topo/hidden/detach_body.h"

void MbDetachBody::CrossFirstPassPieces() {}

void MbDetachBody::CrossSecondPassPieces() {}

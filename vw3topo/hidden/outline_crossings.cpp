// Crossings of outlines with the edges of their faces: placeholder until the parameter-plane
// crossings land; the outline pieces move into the main list unsplit.
#include "vw3topo/hidden/detach_body.h"

void MbDetachBody::CrossOutlines() {
  if (outlineCurves.Count() == 0) return;
  for (size_t i = 0; i < outlineCurves.Count(); ++i) edgeCurves.Add(outlineCurves[i]);
  outlineCurves.Flush(noDelete);
  outlineCurves.SetOwns(false);
}

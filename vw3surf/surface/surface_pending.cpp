// Bodies of the surface operations whose default algorithms are not in the library yet. Each
// answers "nothing found" as the header says: -1 from a Newton refinement, false from a search,
// null for a new object, nothing appended, arguments untouched. The files that bring the
// algorithms (the domain and steps, polygons and grids, point projection, curve intersection,
// nearest points, box and iso-curves, spline conversion, surface intersection and
// projectors) take their operations out of this one. GetOut's false is no longer pending: it is
// the answer of every kind without a closed-form outline (vw3surf/outline/).
#include "vw3surf/surface/surface.h"

#include "core/numeric/thresholds.h"

// ---- the operations every surface adds -------------------------------------------------------

bool MbSurface::GetOut(MbOutData&) const { return false; }

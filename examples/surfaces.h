// The example host's surface step: a cylinder, a cone, a sphere, a spline surface and a bounded
// plane with a hole, written through the object stream, read back, compared with the originals
// and drawn by their iso-lines on a view plane.
#pragma once

#include <string>

// Writes folder/surfaces.tape and folder/surfaces.svg and prints what it did; false when a
// surface did not come back the same or a file could not be written.
bool RunSurfaceStep(const std::string& folder);

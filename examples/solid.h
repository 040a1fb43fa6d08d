// The example host's solid step: a box with a cylindrical hole built from vertices, edges, loops
// and faces, written through the object stream, read back and drawn with its hidden lines.
#pragma once

#include <string>

// Writes folder/solid.tape and folder/solid-hidden.svg (visible lines solid, hidden ones dashed)
// and prints what it did; false when the solid did not come back the same or a file could not be
// written.
bool RunSolidStep(const std::string& folder);

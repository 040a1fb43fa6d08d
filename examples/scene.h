// The example host's scene step: a part document of the box with 60 holes, written as a stored
// document, read back through the viewer's reader and shown in a view of an 800 x 600 window in its
// four modes, and printed as a page of hidden lines.
#pragma once

#include <string>

// Writes folder/part.cat, the PNG pictures folder/part_shaded.png, part_wireframe.png,
// part_hidden_removed.png and part_hidden_dashed.png, and the PDF page folder/part_hidden.pdf, and
// prints what it did; false when the document did not read back, a file could not be written, a
// picture is blank, the shaded silhouette lies outside its expected box or is not lit (black, or one
// shade throughout) or the page is empty.
bool RunSceneStep(const std::string& folder);

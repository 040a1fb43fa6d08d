#pragma once
// Solids written in the record layouts of older stream versions, for the tests of the topology
// readers: the stream's crafting facility (writer::BeginRecord at a chosen version) fills each
// topology record field by field as a document of that version holds it, so that one fixture can
// be read back through every layout the readers know.
//
// What the layouts differ in (the versions are the first that read the newer form):
// - 0x0580000C: a vertex's, an edge's and a face's name moves from the end of its record to the
//   front, and a face gains the flag byte that says its surface was a curve-bounded surface whose
//   basis alone is stored (1) or the surface as it stands (0);
// - names: up to 0x0580000C a general id list (uint32 count, uint32 ids), after it a small list
//   (count byte, uint32 ids), from 0x0590004F followed by the name's version byte;
// - 0x05900017: the solid stores its shell record and the attribute word; before it the solid's
//   own record holds the face count (int32) and the faces after its (null) construction step.
// Loops, their edge uses and the shell record have one layout throughout. The geometry (vertex
// points, edge curves, surfaces) is written by its own classes at the chosen version, which write
// the layouts they know for it: a surface record held two box counts before 0x0580000A, which the
// surface writer does not write, so the oldest version crafted is that one.

#include <cstdint>
#include <vector>

class MbSolid;

namespace testkit {

// The oldest stream version SolidBytesAt crafts.
constexpr int32_t oldestCraftedVersion = 0x0580000A;

// The bytes of a whole stream (header with the version) holding the solid (one object pointer at
// the top) in the layout of that version: every vertex, edge, loop, face and shell written once and
// referred back to after (as the system's writer shares them), the faces' surfaces and the edges'
// curves shared as the system's writer shares them. At the current version the bytes are those of
// the system's own writer. Empty for a version below oldestCraftedVersion or above the current
// one, and for a solid with a construction step (its record is the step's class's own).
std::vector<uint8_t> SolidBytesAt(const MbSolid& solid, int32_t version);

} // namespace testkit

#pragma once
// The stream round trip of a solid for the tests: write, read at the current version, and compare
// the walk of the shell read with the walk of the shell written.

#include <cstdint>
#include <string>
#include <vector>

class MbFaceShell;
class MbSolid;

namespace testkit {

// The bytes of a stream holding the solid (one object pointer at the top), at the current version.
std::vector<uint8_t> SolidBytes(const MbSolid& solid);

// The solid read from the bytes at the current version, at use count 1 (the caller releases it),
// or null when the top object is none or no solid; failure receives the reader's error word
// without the bits that are no failure.
MbSolid* ReadSolid(const std::vector<uint8_t>& bytes, uint32_t& failure);

// The differences of two shells, each on a line "what: written / read": the face count, each
// face's sense, loop count, surface class (the basis of a curve-bounded surface, as a reader
// gives it back), and each loop's orientations; the edges in walk order (count, curve class,
// sense, main name, the points at both ends) and the vertices in walk order (count, main name,
// point, equal bit for bit). Empty when they agree.
std::vector<std::string> CompareWalks(const MbFaceShell& written, const MbFaceShell& read);

} // namespace testkit

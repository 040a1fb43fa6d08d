#pragma once
// Hostile streams of the topology records, each a face shell at the top of the stream as a stored
// body holds it: loops, faces, edges and vertices of wrong classes, shared where they are owned,
// cycles through a construction step and through an oriented edge, counts beyond the bytes left
// and non-finite points. The tests read each and the body fuzz target starts from them (its seed
// writer saves them).

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct HostileRecord {
  std::string name;           // a file name: lower case words joined by dashes
  std::vector<uint8_t> bytes; // the whole stream, at the current version
  uint32_t failure;           // the error bits its reader must set (0: it reads without a failure)
  unsigned faces;             // the faces the shell read holds
};

// Every hostile record, in a fixed order.
std::vector<HostileRecord> HostileTopologyRecords();

} // namespace testkit

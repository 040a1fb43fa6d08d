// Fuzz target over object streams of the attribute model: reading types and headers from any
// bytes, using every object read, writing it back and reading that again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Takes the bytes as an object stream (header first) and uses every type and header it holds: copies
// and assigns them, edits the copies, files them by number, writes them back and reads the result
// again. Aborts when a property fails (what was written does not read back cleanly as the same).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The seed streams of the target as named byte blocks, sorted by name: one stream per class and
// kind, nested records, old layouts, a legacy password, damage (another class, a shared header, a
// cycle, a chain deeper than the stream allows, a cut).
std::vector<std::pair<std::string, std::vector<uint8_t>>> AttrFuzzSeeds();

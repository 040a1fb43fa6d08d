// Fuzz target over catalog files: opening, walking, reading every entry's objects and writing back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vw3doc/fuzz/catalog_checksums.h"

// Takes the bytes as a catalog file: opens it for reading and uses everything it holds, then opens
// a copy for writing, changes it, closes it and opens the result again. Aborts when a property
// fails (a sound catalog that does not read back as written, a damaged one that was written over).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// libFuzzer's own mutation, present only in a fuzzing build.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));
// The target's mutation: libFuzzer's, then most often RepairCatalogChecksums.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed);

// Writes the seed catalogs of the target into `dir` and returns their file names, sorted.
std::vector<std::string> WriteCatalogFuzzSeeds(const std::string& dir);

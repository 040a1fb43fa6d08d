// Fuzz target over 3D documents: the bytes are a catalog file, read through the reader factory as
// a whole document and as its preview, and used as a host uses them without a view: the lumps and
// the model box, the external file names, the deep change test, the exploded view on and off, the
// document box and the page extents; the preview's extents and picture. The documents are deleted
// afterwards.
//
// The input lies in a scratch folder of the process as documentFuzzInputName, beside the parts
// the seeds name ("box.d3d", "sub.d3d" an assembly of it, "parts.d3l" a library with the fragment
// "box"); external names resolve there, so that an assembly naming documentFuzzInputName names
// itself. No file outside that folder is read while an input runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/scene/part_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// libFuzzer's own mutation, present only in a fuzzing build.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));
// The target's mutation: libFuzzer's, then most often RepairCatalogChecksums.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed);

extern const char* const documentFuzzInputName;

// What reading one input twice gave.
struct DocumentFuzzOutcome {
  bool read = false;     // the whole-document reader gave a document
  bool sound = true;     // every number it answered was finite, every lump had its solid
  bool sameTwice = true; // the second reading gave the same lumps as the first
  std::string lumps;     // the first reading's lumps: solid sizes, boxes and placements as text
  std::string complaint; // what was not sound, when something was not
};

// Reads and uses the input as the target does; LLVMFuzzerTestOneInput aborts when the outcome is
// not sound or not the same twice.
DocumentFuzzOutcome RunDocumentFuzzInput(const uint8_t* data, size_t size);

// How many reads of files outside the scratch folder the target has refused so far: it opens no
// other file, whatever names an input holds.
size_t DocumentFuzzRefusedReads();

// The bytes of the catalog file of an image (empty when it could not be written).
std::vector<uint8_t> CatalogFileBytes(const testkit::CatalogImage& image);

// Documents a damaged or hostile file may hold, named: counts beyond the bytes left, numbers that
// are not finite, bodies and vertices where definitions and instances belong, an instance whose
// definition is an instance, an assembly naming its own file, a path of a million numbers.
struct HostileDocument {
  std::string name;
  testkit::CatalogImage image;
  bool refused; // damage, which the reader refuses (else a document is read, less what is damaged)
};
std::vector<HostileDocument> HostileDocuments();

// Writes the seed inputs of the target (the kit's documents at every layout and version gate,
// then the hostile ones) into `dir` and returns their file names, sorted.
std::vector<std::string> WriteDocumentFuzzSeeds(const std::string& dir);

// Fuzz target over 3D part documents: the bytes give the entries of a catalog, which is read
// through the reader factory, and everything the document holds is used.
//
// Input form (little-endian): a flags byte (bit 0 the old layout, bit 1 a catalog named 6, an
// assembly, in place of 4), the catalog version (int32), then records up to the end: a slot byte
// (taken modulo 6: entries 140, 190, 170 at the layout's top, 120, 100, 110 in its directory 160),
// the entry's version (int32), a byte count (uint32, cut to the bytes left) and the bytes. A later
// record of a slot replaces an earlier one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {
struct CatalogImage;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The input form of a part document's image (entries of other places are left out).
std::vector<uint8_t> EncodeDocumentFuzzInput(const testkit::CatalogImage& image, bool oldLayout);

// Writes the seed inputs of the target into `dir` and returns their file names, sorted.
std::vector<std::string> WriteDocumentFuzzSeeds(const std::string& dir);

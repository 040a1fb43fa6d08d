#pragma once
// Part documents for the tests of the viewer, written through the public catalog and stream: the
// viewer writes no documents, so the kit writes them in either layout at any version.
//
// A document is first made as an image, the bytes of each entry with its directory path and
// version, so that a test can cut or change the bytes of one entry before the catalog is made.
// Each entry's stream follows the gates of its own version as the system wrote it: the extra
// double of entry 140, the colour, material and precision of entry 120, the count at the head of
// entry 110; catalogs up to 0x05900007 get entry 100. An entry is written at the catalog's version
// unless the content gives it one, except entry 110: the topology's writers write their newest
// layout only, so that entry is at the current version unless the content says otherwise, and an
// older one can hold a null shell only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/tape.h"
#include "vw3scene/model/advanced_color.h"
#include "vw3scene/model/view_projection.h"

class ItDib;
class MbSolid;

namespace testkit {

// The version, or the fallback for a version of 0 ("the catalog's").
inline int32_t Or(int32_t version, int32_t fallback) { return version != 0 ? version : fallback; }

// The bare body (no header) of a stream that `write` fills at `version`.
template <class Write>
std::vector<uint8_t> Body(int32_t version, Write write) {
  writer out(version);
  write(out);
  const std::vector<uint8_t>& all = out.Bytes();
  return std::vector<uint8_t>(all.begin() + tapeHeaderSize, all.end());
}

enum class PartLayout {
  New, // entries at the root (catalogs from 0x05900000 on)
  Old, // entries under directory 130 (older catalogs)
};

struct PartDocumentContent {
  PartLayout layout = PartLayout::New;
  EntryName catalogName = EntryName(4);
  int32_t catalogVersion = TAPE_CURRENT_VERSION;
  // Entry 140; 0 for the version of an entry: the catalog's.
  ViewProjection view;
  int32_t viewVersion = 0;
  double extraDouble = 0.5; // written where the version of entry 140 holds it
  // Entry 190 (new layout).
  bool withChangeStamp = true;
  uint32_t changeStamp = 0x12345678u;
  // Entry 170 (new layout).
  bool withData = true;
  double precision = 0.3;
  AdvancedColor color = AdvancedColor(0x00336699u);
  // Directory 130 (old layout): without it the part is empty.
  bool withOldDirectory = true;
  // Directory 160.
  bool withDataDirectory = true;
  // Entry 120.
  bool withVariants = true;
  int32_t variantsVersion = 0;
  AdvancedColor variantsColor = AdvancedColor(0x00CC8844u);
  MaterialProperties3D material;
  double variantsPrecision = 0.7;
  // Entries 100 (catalogs up to 0x05900007) and 110; the solid's object table starts with
  // `nullEntries` entries for the objects of the document the viewer does not read.
  bool withCount = true;
  bool withSolid = true;
  int32_t solidVersion = 0; // 0: the current version
  uint32_t nullEntries = 3;
  // The object written in entry 110 (null: a null pointer), normally the face shell of a solid.
  const TapeBase* shell = nullptr;
};

// The default content for a solid (not held): its shell as entry 110's object.
PartDocumentContent PartContent(const MbSolid& solid, PartLayout layout = PartLayout::New,
                                int32_t version = TAPE_CURRENT_VERSION);

struct EntryImage {
  std::vector<int> directory; // directory numbers from the root
  int number;
  int32_t version;
  std::vector<uint8_t> bytes; // the stream body
};

struct CatalogImage {
  EntryName name;
  int32_t version = TAPE_CURRENT_VERSION;
  std::vector<std::vector<int>> directories; // made in this order, each after its parent
  std::vector<EntryImage> entries;
  // Non-empty: the document lies in the root's directory of this text name, as a fragment of a
  // library of 3D documents (kind nibble `libraryKind`: 1 a part, 2 an assembly); the catalog is
  // then named as a library.
  std::string libraryDirectory;
  uint8_t libraryKind = 1;
  // Numbers of directories and entries that stand for text names.
  std::vector<std::pair<int, std::string>> textNames;
  // The entry of that path and number, or null.
  EntryImage* Find(const std::vector<int>& directory, int number);
  // The name a number of a path or an entry stands for.
  EntryName NameOf(int number) const;
};

CatalogImage MakePartImage(const PartDocumentContent& content);
// Adds entry 2, the preview, at the document's root: the background colour and the picture in its
// stored form, at the catalog's version.
void AddPreview(CatalogImage& image, uint32_t colour, const ItDib& picture);
// A memory catalog holding the image, its root current.
std::unique_ptr<Catalog> MakeCatalog(const CatalogImage& image);
// Writes the image as a catalog file (replacing what the file held); false when that failed.
bool WriteCatalogFile(const CatalogImage& image, const std::string& path);
// Writes the fragments (each with its libraryDirectory) into one library file.
bool WriteLibraryFile(const std::vector<CatalogImage>& fragments, const std::string& path);

} // namespace testkit

/*
 * Builds part documents as images in memory and turns images into catalogs. MakePartImage picks
 * the directories and entries from the content's layout and versions and stores each entry as
 * finished bytes, so the shell it points to is needed only until it returns. Fill replays an image
 * into a Catalog: directories first, then entries, then the version. MakeCatalog does this in
 * memory, WriteCatalogFile does it in a file, and WriteLibraryFile repeats it for several images
 * in one catalog.
 */
#include "testkit/scene/part_document.h"

#include "platform/vw3doc/draw/dib.h"
#include "vw3scene/model/doc_strub.h"
#include "vw3scene/model/part.h"
#include "vw3topo/topology/solid.h"

namespace testkit {

PartDocumentContent PartContent(const MbSolid& solid, PartLayout layout, int32_t version) {
  PartDocumentContent content;
  content.layout = layout;
  content.catalogVersion = version;
  content.shell = solid.GetShell();
  return content;
}

// The pointer goes into `entries`, so adding an entry afterwards, as AddPreview does, can
// invalidate it. If two entries share a path and number, the first is returned.
EntryImage* CatalogImage::Find(const std::vector<int>& directory, int number) {
  for (EntryImage& e : entries)
    if (e.directory == directory && e.number == number) return &e;
  return nullptr;
}

EntryName CatalogImage::NameOf(int number) const {
  for (const auto& named : textNames)
    if (named.first == number) return EntryName(named.second);
  return EntryName(number);
}

CatalogImage MakePartImage(const PartDocumentContent& content) {
  CatalogImage image;
  image.name = content.catalogName;
  image.version = content.catalogVersion;
  const bool old = content.layout == PartLayout::Old;
  std::vector<int> top;
  if (old) {
    if (!content.withOldDirectory) return image;
    // Every path below is built on `top`, so the same code puts entries under this directory or,
    // while `top` stays empty, at the root.
    top = {partDirOldLayout};
    image.directories.push_back(top);
  }
  const int32_t viewVersion = Or(content.viewVersion, content.catalogVersion);
  image.entries.push_back({top, d3EntryViewProjection, viewVersion, Body(viewVersion, [&](writer& out) {
                             out << content.view;
                             // The range is half open and is tested on the entry's own version,
                             // which may differ from the catalog's.
                             if (viewVersion >= d3ExtraDoubleFirst && viewVersion < d3ExtraDoubleEnd)
                               out << content.extraDouble;
                           })});
  if (!old && content.withChangeStamp)
    image.entries.push_back({top, d3EntryChangeStamp, content.catalogVersion,
                             Body(content.catalogVersion, [&](writer& out) { out << content.changeStamp; })});
  if (!old && content.withData)
    image.entries.push_back(
        {top, partEntryData, content.catalogVersion,
         Body(content.catalogVersion, [&](writer& out) { out << content.precision << content.color; })});
  if (!content.withDataDirectory) return image;
  std::vector<int> data = top;
  data.push_back(partDirData);
  image.directories.push_back(data);
  if (content.withVariants) {
    const int32_t v = Or(content.variantsVersion, content.catalogVersion);
    image.entries.push_back({data, partEntryVariants, v, Body(v, [&](writer& out) {
                               // The two gates are independent. The colour and material stop at
                               // partVariantsColorEnd, and both bounds of the precision's range
                               // are exclusive.
                               if (v < partVariantsColorEnd) out << content.variantsColor << content.material;
                               if (v > partVariantsPrecisionAfter && v < partVariantsPrecisionEnd)
                                 out << content.variantsPrecision;
                             })});
  }
  if (content.withCount && content.catalogVersion <= partCountEntryLast)
    image.entries.push_back({data, partEntryCount, content.catalogVersion,
                             Body(content.catalogVersion, [&](writer& out) { out << content.nullEntries; })});
  if (content.withSolid) {
    const int32_t v = Or(content.solidVersion, TAPE_CURRENT_VERSION);
    image.entries.push_back({data, partEntrySolid, v, Body(v, [&](writer& out) {
                               // The null entries must be added before the shell is written: they
                               // take the first places in the object table, so with nullEntries =
                               // 3 the shell's objects are numbered after three empty ones.
                               out.AddNullEntries(content.nullEntries);
                               if (v >= partCountInSolidFirst) WriteRegisteredCount(out);
                               out.writeObjectPointer(content.shell);
                             })});
  }
  return image;
}

void AddPreview(CatalogImage& image, uint32_t colour, const ItDib& picture) {
  // The empty path puts the preview at the document's root in the old layout too. The version is
  // taken from the image now, so a later change of image.version does not reach this entry.
  image.entries.push_back({{}, d3EntryPreview, image.version, Body(image.version, [&](writer& out) {
                             out << colour;
                             picture.Write(out);
                           })});
}

namespace {

DirEntry* EnterPath(Catalog& catalog, const CatalogImage& image, const std::vector<int>& path) {
  // Each walk starts again at the root, so it does not depend on the directory the last one left
  // current. On success the end of the path is current, which Fill needs for md and create.
  catalog.Enter(catalog.Root());
  DirEntry* dir = catalog.Root();
  if (!image.libraryDirectory.empty()) {
    dir = catalog.FindDir(EntryName(image.libraryDirectory));
    // The first walk makes the library directory and later walks find it. The kind goes into the
    // high nibble: 1 gives 0x10, 2 gives 0x20.
    if (dir == nullptr)
      dir = catalog.md(EntryName(image.libraryDirectory), static_cast<unsigned char>(image.libraryKind << 4),
                       image.version);
    if (dir == nullptr || !catalog.Enter(dir)) return nullptr;
  }
  for (int number : path) {
    dir = catalog.FindDir(image.NameOf(number));
    if (dir == nullptr || !catalog.Enter(dir)) return nullptr;
  }
  return dir;
}

bool Fill(Catalog& catalog, const CatalogImage& image) {
  for (const std::vector<int>& path : image.directories) {
    // The path must not be empty, as its last number is split off to name the new directory.
    // EnterPath makes none of the numbered directories, so a parent must be listed before its
    // children.
    std::vector<int> parent(path.begin(), path.end() - 1);
    if (EnterPath(catalog, image, parent) == nullptr) return false;
    if (catalog.md(image.NameOf(path.back()), 0, image.version) == nullptr) return false;
  }
  for (const EntryImage& e : image.entries) {
    if (EnterPath(catalog, image, e.directory) == nullptr) return false;
    FileEntry* file = catalog.create(image.NameOf(e.number), 0, e.version);
    if (file == nullptr || !catalog.Open(file, entryWrite, e.version)) return false;
    catalog.Out().putln(e.bytes.data(), e.bytes.size());
    catalog.CloseStream();
  }
  // The root is made current again for the caller. IsError also catches failures that the steps
  // above did not return, such as one while writing the bytes.
  catalog.Enter(catalog.Root());
  return catalog.SetVersion(image.version) && !catalog.IsError();
}

} // namespace

namespace {

EntryName CatalogName(const CatalogImage& image) {
  return image.libraryDirectory.empty() ? image.name : EntryName("3D Vertal-Documents library");
}

} // namespace

std::unique_ptr<Catalog> MakeCatalog(const CatalogImage& image) {
  auto catalog = std::make_unique<Catalog>(CatalogName(image));
  Fill(*catalog, image);
  return catalog;
}

bool WriteCatalogFile(const CatalogImage& image, const std::string& path) {
  Catalog catalog(path.c_str(), catalogNewReadWrite, CatalogName(image));
  if (!Fill(catalog, image)) return false;
  return catalog.Close();
}

bool WriteLibraryFile(const std::vector<CatalogImage>& fragments, const std::string& path) {
  Catalog catalog(path.c_str(), catalogNewReadWrite, EntryName("3D Vertal-Documents library"));
  // Each image fills its own directory but sets the version of the whole catalog, so the last
  // fragment's version remains. The first image without a directory name, or that cannot be
  // filled, ends the work before Close.
  for (const CatalogImage& image : fragments)
    if (image.libraryDirectory.empty() || !Fill(catalog, image)) return false;
  return catalog.Close();
}

} // namespace testkit

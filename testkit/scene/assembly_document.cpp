/*
 * Builds the in-memory image of a stored assembly document: directories and entries whose bodies
 * are streams laid out for the requested version. The content functions fill plain descriptions,
 * and MakeAssemblyImage turns these into entries through write-only record types registered under
 * the stored class names while it runs. Definition records are made once and shared by address, so
 * that instance entries can point to them. Overrides for counts, versions and pointers let a
 * caller make documents whose parts disagree.
 */
#include "testkit/scene/assembly_document.h"

#include "platform/vw3doc/document/smart_file_name.h"
#include "vw3scene/model/assembly.h"
#include "vw3scene/model/part.h"

namespace testkit {

namespace {

// The records, as the system wrote them.
struct DefinitionRecord : TapeBase {
  DefinitionContent content;
  // The layout is the external flag, an optional name, then the assembly flag. An external
  // definition has a name in every version, an embedded one only in versions after
  // defEmbeddedNameAfter. Both version bounds are exclusive: at defFullNameAfter itself the file
  // name alone is still written.
  static void Write(writer& out, const DefinitionRecord* r) {
    out << static_cast<uint8_t>(r->content.external ? 1 : 0);
    if (r->content.external) {
      if (out.Version() > defFullNameAfter)
        out << r->content.name;
      else
        out << OpSmartFileName(r->content.name.GetFileName());
    } else if (out.Version() > defEmbeddedNameAfter) {
      out << r->content.name;
    }
    out << static_cast<uint8_t>(r->content.assembly ? 1 : 0);
  }
};

struct InstanceRecord : TapeBase {
  InstanceContent content;
  // Not owned. It stays null when the instance's index matches no definition, and the null pointer
  // is then written like any other.
  const TapeBase* definition = nullptr;
  static void Write(writer& out, const InstanceRecord* r) {
    out << r->content.number << r->content.placement;
    out.writeObjectPointer(r->definition);
    out << r->content.stamp << r->content.excluded;
    if (out.Version() > instanceShownAfter) out << r->content.shown;
  }
};
// The two instance types add no data. Their separate typeids are what let the same body be stored
// under two class names.
struct PartInstanceRecord : InstanceRecord {};
struct AssemblyInstanceRecord : InstanceRecord {};
struct BodyRecord : TapeBase {};

// The records are written and not read back, so creation yields null and ReadNothing takes nothing
// from the stream.
template <class X>
TapeBase* CreateNothing() {
  return nullptr;
}
// A void* carries no type, so WriteRecord depends on getting a pointer to X itself, which is what
// this cast returns; an object of another class gives null.
template <class X>
void* CastRecord(const TapeBase* b) {
  return const_cast<X*>(dynamic_cast<const X*>(b));
}
void ReadNothing(reader&, void*) {}
template <class X>
void WriteRecord(writer& out, void* p) {
  X::Write(out, static_cast<const X*>(p));
}
// Serves both instance classes by taking the pointer as their base InstanceRecord, so neither may
// gain another base placed before it.
void WriteInstance(writer& out, void* p) {
  InstanceRecord::Write(out, static_cast<const InstanceRecord*>(p));
}
void WriteNothing(writer&, void*) {}

// The kit's classes under the stored names, for as long as a document is being made.
struct Registrations {
  TapeClass definition{"ComponentDefinition", CreateNothing<DefinitionRecord>, CastRecord<DefinitionRecord>,
                       ReadNothing,           WriteRecord<DefinitionRecord>,   &typeid(DefinitionRecord)};
  TapeClass part{
      "PartInstance", CreateNothing<PartInstanceRecord>, CastRecord<PartInstanceRecord>, ReadNothing,
      WriteInstance,  &typeid(PartInstanceRecord)};
  TapeClass assembly{"AssemblyInstance",
                     CreateNothing<AssemblyInstanceRecord>,
                     CastRecord<AssemblyInstanceRecord>,
                     ReadNothing,
                     WriteInstance,
                     &typeid(AssemblyInstanceRecord)};
  TapeClass body{"Detail3D",   CreateNothing<BodyRecord>, CastRecord<BodyRecord>, ReadNothing,
                 WriteNothing, &typeid(BodyRecord)};
};

// A count of 0 or more replaces only the stored length, while the numbers all follow: path {3, 7}
// with count 5 writes 5, 3, 7, and with -1 writes 2, 3, 7.
void WritePath(writer& out, const std::vector<uint32_t>& path, int64_t count) {
  out << static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(path.size()));
  for (uint32_t n : path) out << n;
}

} // namespace

DefinitionContent ExternalDefinition(const std::string& fileName, bool assembly,
                                     const std::string& fragment) {
  DefinitionContent d;
  d.external = true;
  d.name = MdFileOrLibFragmentName(fileName, fragment);
  d.assembly = assembly;
  return d;
}

DefinitionContent EmbeddedDefinition(const PartDocumentContent& part, const std::string& name) {
  DefinitionContent d;
  d.external = false;
  d.name = MdFileOrLibFragmentName(name);
  // The part is copied, so later changes to the caller's object don't reach the document; copies
  // of this DefinitionContent share the one part.
  d.embedded = std::make_shared<PartDocumentContent>(part);
  return d;
}

// definition is an index into the document's definitions. In MakeAssemblyImage, -2 makes the
// stored pointer lead to an instance record instead, and other values out of range leave it null.
InstanceContent Instance(uint32_t number, int definition, const MbPlacement3D& placement, bool assembly) {
  InstanceContent i;
  i.number = number;
  i.definition = definition;
  i.placement = placement;
  i.assembly = assembly;
  return i;
}

// One static record serves all callers, so its pointer can sit in any content list without an
// owner. It has a stored class name only while Registrations exists.
const TapeBase* Detail3DRecord() {
  static const BodyRecord record;
  return &record;
}

CatalogImage MakeAssemblyImage(const AssemblyDocumentContent& content) {
  // Has to outlive every Body call below, since the object pointers written there belong to these
  // classes.
  Registrations registrations;
  CatalogImage image;
  image.name = content.catalogName;
  image.version = content.catalogVersion;
  image.textNames = {{imageDirDefinitions, "_DC_D"}, {imageEntryDefinitions, "_DE_F"}};
  const int32_t v = content.catalogVersion;
  // The extra double exists only from d3ExtraDoubleFirst up to, but not including,
  // d3ExtraDoubleEnd.
  image.entries.push_back({{}, d3EntryViewProjection, v, Body(v, [&](writer& out) {
                             out << content.view;
                             if (v >= d3ExtraDoubleFirst && v < d3ExtraDoubleEnd) out << 0.5;
                           })});
  image.entries.push_back(
      {{}, d3EntryChangeStamp, v, Body(v, [&](writer& out) { out << content.changeStamp; })});
  // Without the content directory the image ends here, with just the view and change stamp
  // entries.
  if (!content.withContentDirectory) return image;
  const std::vector<int> top{assemblyDirContent};
  image.directories.push_back(top);
  if (content.withCount)
    image.entries.push_back({top, assemblyEntryCount, v, Body(v, [&](writer& out) {
                               // Before assemblyCountInStreamFirst the entry is still present, but
                               // nothing is written to its body.
                               if (v >= assemblyCountInStreamFirst) WriteRegisteredCount(out);
                             })});

  // Held by unique_ptr so that the addresses stay fixed while the vector grows, as instance
  // records keep raw pointers to them. They are made even when withDefinitions is false, so
  // instances can then refer to definitions that have no entry of their own.
  std::vector<std::unique_ptr<DefinitionRecord>> definitions;
  for (const DefinitionContent& d : content.definitions) {
    definitions.push_back(std::make_unique<DefinitionRecord>());
    definitions.back()->content = d;
    // Shared: written once in "_DE_F", then referred to by its index there.
    if (content.definitionsAcrossEntries) definitions.back()->SetFlag(1);
  }
  if (content.withDefinitions) {
    const std::vector<int> dir{assemblyDirContent, imageDirDefinitions};
    image.directories.push_back(dir);
    const int32_t dv = Or(content.definitionsVersion, v);
    image.entries.push_back({dir, imageEntryDefinitions, dv, Body(dv, [&](writer& out) {
                               out << static_cast<uint8_t>(content.definitionsOwned ? 1 : 0);
                               const size_t own = definitions.size() + content.foreignDefinitions.size();
                               // An override, 0 included, changes only the number written; the
                               // objects of both lists still follow.
                               out << static_cast<uint32_t>(content.definitionsCount >= 0
                                                                ? content.definitionsCount
                                                                : static_cast<int64_t>(own));
                               for (const auto& d : definitions) out.writeObjectPointer(d.get());
                               for (const TapeBase* o : content.foreignDefinitions) out.writeObjectPointer(o);
                             })});
    // Only embedded definitions take a number: an external one followed by two embedded ones gives
    // subdirectories 1 and 2.
    int next = 1;
    for (const DefinitionContent& d : content.definitions) {
      if (d.external || !d.embedded) continue;
      // Works on a copy so that the part can take the assembly's catalog version without changing
      // the caller's content.
      PartDocumentContent part = *d.embedded;
      part.catalogVersion = v;
      CatalogImage sub = MakePartImage(part);
      std::vector<int> at = dir;
      at.push_back(next++);
      image.directories.push_back(at);
      // The part's image is grafted in by putting the subdirectory's path before each of its own:
      // {5} becomes {assemblyDirContent, imageDirDefinitions, 1, 5} for the first part. Its
      // directories and entries are taken over, not its name or text names.
      for (std::vector<int> path : sub.directories) {
        path.insert(path.begin(), at.begin(), at.end());
        image.directories.push_back(path);
      }
      for (EntryImage e : sub.entries) {
        e.directory.insert(e.directory.begin(), at.begin(), at.end());
        image.entries.push_back(std::move(e));
      }
    }
  }

  if (content.withInstancesDirectory) {
    const std::vector<int> dir{assemblyDirContent, assemblyDirInstances};
    image.directories.push_back(dir);
    int number = 1;
    for (const InstanceContent& i : content.instances) {
      std::unique_ptr<InstanceRecord> record;
      if (i.assembly)
        record = std::make_unique<AssemblyInstanceRecord>();
      else
        record = std::make_unique<PartInstanceRecord>();
      record->content = i;
      // Target for the index -2, an instance where a definition is expected. It is declared
      // outside the branch because record points to it until the body has been written.
      PartInstanceRecord other;
      other.content = i;
      if (i.definition >= 0 && static_cast<size_t>(i.definition) < definitions.size())
        record->definition = definitions[static_cast<size_t>(i.definition)].get();
      else if (i.definition == -2)
        record->definition = &other;
      // An explicit object wins over whatever the index selected.
      if (i.definitionObject != nullptr) record->definition = i.definitionObject;
      const int32_t iv = Or(i.version, v);
      // The known entries are announced before the instance is written, so that its pointer can
      // refer to a definition by index. Position k is valid because the definitions come first in
      // their own entry, ahead of the foreign ones. The entry numbers start at 1 and run on
      // through the two kinds of entry added below.
      image.entries.push_back({dir, number++, iv, Body(iv, [&](writer& out) {
                                 // "_DE_F" holds nothing but the definitions, at indexes 0, 1, ...
                                 if (content.definitionsAcrossEntries && content.withDefinitions &&
                                     iv >= assemblyCountInStreamFirst)
                                   for (size_t k = 0; k < definitions.size(); ++k)
                                     out.AddKnownEntry(static_cast<uint32_t>(k), definitions[k].get());
                                 if (iv >= assemblyCountInStreamFirst) WriteRegisteredCount(out);
                                 out.writeObjectPointer(record.get());
                               })});
    }
    // Places a definition record where an instance is expected, after the real instances.
    if (content.definitionInInstances && !definitions.empty())
      image.entries.push_back({dir, number++, v, Body(v, [&](writer& out) {
                                 if (v >= assemblyCountInStreamFirst) WriteRegisteredCount(out);
                                 out.writeObjectPointer(definitions.front().get());
                               })});
    for (const TapeBase* o : content.foreignInstances)
      image.entries.push_back({dir, number++, v, Body(v, [&](writer& out) {
                                 if (v >= assemblyCountInStreamFirst) WriteRegisteredCount(out);
                                 out.writeObjectPointer(o);
                               })});
  }

  // Numbers run across all solids whatever their directory: two solids in different directories
  // get 1 and 2.
  int solidNumber = 1;
  for (const StoredSolidContent& s : content.solids) {
    const std::vector<int> dir{assemblyDirContent, s.directory};
    // Several solids may name the same directory, or one added earlier, and it must be listed only
    // once.
    bool known = false;
    for (const auto& d : image.directories) known = known || d == dir;
    if (!known) image.directories.push_back(dir);
    // Solids are written at TAPE_CURRENT_VERSION, whatever version the catalog has.
    image.entries.push_back(
        {dir, solidNumber++, TAPE_CURRENT_VERSION, Body(TAPE_CURRENT_VERSION, [&](writer& out) {
           // The path comes before the registered count here, whereas an instance entry puts the
           // count first.
           WritePath(out, s.path, s.pathCount);
           WriteRegisteredCount(out);
           out.writeObjectPointer(s.shell);
         })});
  }

  if (content.withExplodedDirectory) {
    const std::vector<int> dir{assemblyDirContent, assemblyDirExploded};
    image.directories.push_back(dir);
    if (content.withSwitch)
      image.entries.push_back(
          {dir, assemblyEntrySwitch, v, Body(v, [&](writer& out) { out << content.explodedSwitch; })});
    int number = 1;
    for (const StepContent& step : content.steps)
      image.entries.push_back({dir, number++, v, Body(v, [&](writer& out) {
                                 out << step.offset;
                                 // Only the number of paths can be overridden here; passing -1
                                 // below makes each path store its true length.
                                 out << static_cast<uint32_t>(step.pathCount >= 0
                                                                  ? step.pathCount
                                                                  : static_cast<int64_t>(step.paths.size()));
                                 for (const auto& path : step.paths) WritePath(out, path, -1);
                               })});
  }
  return image;
}

} // namespace testkit

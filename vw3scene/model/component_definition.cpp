/*
 * Keeps an assembly's component definitions and gives each its document. The container's Read
 * takes the definitions from one stream and fills the embedded ones from the directories beside
 * it; ReadingEnd later loads the external ones through LoadReferencedDocument. That function
 * refuses reference cycles, prefers a document already open unless a reread is forced, and
 * otherwise reads a file or a library fragment. A definition holds its document through
 * registration, so replacing the document or deleting the definition unregisters it.
 * CheckDeleteNecessity removes a definition once no instance uses it.
 */
#include "vw3scene/model/component_definition.h"

#include <algorithm>
#include <memory>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/smart_file_name.h"
#include "platform/vw3doc/system/messages.h"
#include "vw3scene/model/document.h"
#include "vw3scene/model/document_registration.h"
#include "vw3scene/model/interfaces.h"
#include "vw3scene/model/part.h"

const char* const d3LibraryCatalogName = "3D Vertal-Documents library";

// ---- D3DocumentDefinition -----------------------------------------------------------------------

void D3DocumentDefinition::SetDocument(D3Document* document) {
  // The new document is registered before the old one is let go. Setting the same document again
  // therefore takes its count from 1 to 2 and back to 1, never through 0, where it could be
  // deleted.
  D3Document* old = document_;
  document_ = document;
  if (document_) RegisterDoc(*document_);
  if (old) UnRegisterDoc(*old);
}

D3DocumentDefinition::~D3DocumentDefinition() {
  D3Document* old = document_;
  document_ = nullptr;
  if (old) UnRegisterDoc(*old);
}

// ---- ComponentDefinition ------------------------------------------------------------------------

ComponentDefinition::~ComponentDefinition() = default;

void ComponentDefinition::AddInstance(ComponentInstance* instance) {
  // An instance is listed once at most. RemoveInstance erases a single entry, so a double one
  // would stay behind after the instance had left.
  if (instance && std::find(instances_.begin(), instances_.end(), instance) == instances_.end())
    instances_.push_back(instance);
}

void ComponentDefinition::RemoveInstance(ComponentInstance* instance) {
  auto it = std::find(instances_.begin(), instances_.end(), instance);
  if (it != instances_.end()) instances_.erase(it);
}

IfComponent* ComponentDefinition::GetTopComponent() const {
  return document_ ? document_->GetTopComponent() : nullptr;
}

void ComponentDefinition::Read(reader& in, ComponentDefinition* definition) {
  uint8_t kind = 0;
  in >> kind;
  if (!in.Good()) return;
  definition->flags_ = static_cast<uint8_t>(kind & external);
  if (kind & external) {
    if (in.Version() > defFullNameAfter) {
      in >> definition->name_;
    } else {
      OpSmartFileName file;
      in >> file;
      definition->name_ = MdFileOrLibFragmentName(file.GetName());
    }
  } else {
    if (in.Version() > defEmbeddedNameAfter) in >> definition->name_;
    // Embedded definitions are listed in the order they are read, which is how the container later
    // pairs them with their directories. Without an active scope nothing is listed, and a
    // definition whose name failed to read is left out.
    if (in.Good())
      if (std::vector<ComponentDefinition*>* list = EmbeddedDefinitionsScope::Current())
        list->push_back(definition);
  }
  uint8_t isAssembly = 0;
  in >> isAssembly;
  // Only the lowest bit counts: 3 marks an assembly, 2 does not.
  if (in.Good() && (isAssembly & 1)) definition->flags_ |= assembly;
}

// ---- EmbeddedDefinitionsScope -------------------------------------------------------------------

namespace {
std::vector<ComponentDefinition*>* currentEmbedded = nullptr;
} // namespace

// The previous list is saved and put back by the destructor, so scopes may nest but must end in
// reverse order, as local objects do.
EmbeddedDefinitionsScope::EmbeddedDefinitionsScope(std::vector<ComponentDefinition*>& list)
    : saved_(currentEmbedded) {
  currentEmbedded = &list;
}

EmbeddedDefinitionsScope::~EmbeddedDefinitionsScope() { currentEmbedded = saved_; }

std::vector<ComponentDefinition*>* EmbeddedDefinitionsScope::Current() { return currentEmbedded; }

// ---- ComponentDefinitionsContainer --------------------------------------------------------------

ComponentDefinitionsContainer::~ComponentDefinitionsContainer() {
  if (!owns_) return;
  // In order, each taken out first, so that a document deleted meanwhile finds no deleted item.
  std::vector<ComponentDefinition*> items;
  items.swap(items_);
  for (ComponentDefinition* definition : items) delete definition;
}

bool ComponentDefinitionsContainer::Holds(const ComponentDefinition* definition) const {
  return std::find(items_.begin(), items_.end(), definition) != items_.end();
}

bool ComponentDefinitionsContainer::Adopt(ComponentDefinition* definition) {
  if (definition == nullptr || Holds(definition)) return false;
  items_.push_back(definition);
  return true;
}

namespace {

// Reads "_DE_F": the owning byte, the count, the references. A count beyond the bytes left (one
// byte at least per reference) is damage; what was read before it stays. The owning byte is the
// writer's array flag: the definitions read here were made by the stream and have no other owner,
// so the container keeps owning them whatever the byte says (a byte of 0 lost them all).
void ReadDefinitions(reader& in, std::vector<ComponentDefinition*>& items) {
  uint8_t owning = 0;
  uint32_t count = 0;
  in >> owning >> count;
  if (!in.Good()) return;
  if (!in.CheckCount(count, 1)) return;
  for (uint32_t i = 0; i < count && in.Good(); ++i) {
    TapeBase* object = in.readObjectPointer();
    auto* definition = dynamic_cast<ComponentDefinition*>(object);
    // A null reference in a good stream is skipped. An object of another class is discarded and
    // sets the error that ends the loop, while the definitions already taken stay.
    if (!in.Good() || definition == nullptr) {
      in.Discard(object);
      if (in.Good() && object != nullptr) in.SetError(tapeBadObject);
      continue;
    }
    if (std::find(items.begin(), items.end(), definition) != items.end()) {
      in.Discard(object); // a second reference to one definition: held once
      continue;
    }
    items.push_back(definition);
  }
}

} // namespace

bool ComponentDefinitionsContainer::Read(Catalog& catalog) {
  DirEntry* dir = catalog.FindDir(EntryName("_DC_D"));
  if (dir == nullptr) return true;
  if (!catalog.Enter(dir)) return false;
  std::vector<ComponentDefinition*> embedded;
  tableIndexes_.clear();
  if (FileEntry* file = catalog.FindFile(EntryName("_DE_F"))) {
    if (catalog.Open(file, entryRead)) {
      EmbeddedDefinitionsScope scope(embedded);
      reader& in = catalog.In();
      ReadDefinitions(in, items_);
      // The position in the stream's table is kept, not the position among the definitions: a
      // table of definition, other object, definition gives indexes 0 and 2. For other classes the
      // cast gives null, which Holds does not find because no null is ever stored.
      for (uint32_t i = 0; i < in.RegisteredCount(); ++i) {
        TapeBase* object = in.RegisteredObject(i);
        if (Holds(dynamic_cast<ComponentDefinition*>(object))) tableIndexes_.emplace_back(i, object);
      }
    }
  }
  // Embedded definitions the container did not take (a damaged list) get no document.
  embedded.erase(
      std::remove_if(embedded.begin(), embedded.end(), [this](ComponentDefinition* d) { return !Holds(d); }),
      embedded.end());
  // The directories and the embedded definitions are paired by order alone. With definitions X
  // external, then P and Q embedded, the first directory belongs to P and the second to Q. Entries
  // that are not directories use up no definition.
  size_t next = 0;
  EntryIterator it(dir, 2, EntryName(), 0, 0);
  while (next < embedded.size() && !catalog.IsError()) {
    Entry* e = it++;
    if (e == nullptr) break;
    DirEntry* sub = e->AsDir();
    if (sub == nullptr) continue;
    ComponentDefinition* definition = embedded[next++];
    if (!catalog.Enter(sub)) break;
    D3Part* part = CreateD3Part();
    // A part that cannot be read leaves its definition without a document. `next` has already
    // moved on, so the following directory still meets its own definition, provided the catalog is
    // not in error.
    if (!part->Read(catalog)) {
      delete part;
      part = nullptr;
    }
    catalog.Leave();
    definition->SetDocument(part);
  }
  const bool ok = !catalog.IsError();
  catalog.Leave();
  return ok;
}

bool ComponentDefinitionsContainer::LoadExternalDocument(ComponentDefinition& definition,
                                                         MdDocumentOwnerNames& owners, bool reportErrors,
                                                         bool forceReread) {
  if (!definition.IsExternal()) return false;
  GrReadControlData control;
  control.flags = static_cast<uint8_t>((reportErrors ? GrReadControlData::reportFileErrors : 0) | 0x08);
  bool recursion = false;
  D3Document* document =
      LoadReferencedDocument(definition.GetName(), definition.IsAssembly() ? docTypeAssembly : docTypePart,
                             &owners, control, forceReread, &recursion);
  // Both result flags are cleared first, so they describe this attempt only. A cycle ends up with
  // both set, because LoadReferencedDocument returns null whenever it reports recursion.
  uint8_t flags = static_cast<uint8_t>(definition.GetFlags() &
                                       ~(ComponentDefinition::missing | ComponentDefinition::recursion));
  if (recursion) flags |= ComponentDefinition::recursion;
  if (document == nullptr) flags |= ComponentDefinition::missing;
  definition.SetFlags(flags);
  // A failed load passes null here, which also lets go of the document held before.
  definition.SetDocument(document);
  return document != nullptr;
}

void ComponentDefinitionsContainer::ReadingEnd(MdDocumentOwnerNames& owners, bool reportErrors,
                                               bool forceReread) {
  if (items_.empty()) return;
  ReserveRegisterDoc(Count());
  for (size_t i = 0; i < items_.size(); ++i) {
    ComponentDefinition* definition = items_[i];
    // Embedded documents exist since Read and only finish their reading here, with an empty file
    // name; one whose part failed to read has no document and is passed over.
    if (definition->IsExternal())
      LoadExternalDocument(*definition, owners, reportErrors, forceReread);
    else if (D3Document* document = definition->GetDocument())
      document->D3ReadingEnd("", owners, reportErrors, forceReread);
  }
  AdjustRegisterDoc();
}

void ComponentDefinitionsContainer::CheckDeleteNecessity(ComponentDefinition*& definition) {
  // The caller's pointer becomes null only if the definition was taken out. One still in use, or
  // not held by this container, is left untouched.
  if (definition == nullptr || definition->InstanceCount() != 0) return;
  auto it = std::find(items_.begin(), items_.end(), definition);
  if (it == items_.end()) return;
  items_.erase(it);
  TapeBase* object = definition;
  // The table entries go too, or an instance read later could be given a deleted definition.
  tableIndexes_.erase(
      std::remove_if(tableIndexes_.begin(), tableIndexes_.end(),
                     [object](const std::pair<uint32_t, TapeBase*>& e) { return e.second == object; }),
      tableIndexes_.end());
  if (owns_) delete definition;
  definition = nullptr;
}

// ---- LoadReferencedDocument ---------------------------------------------------------------------

namespace {

bool TypeAccepts(SysDocumentType wanted, const D3Document& document) {
  return wanted == docTypeAny || document.GetDocType() == wanted;
}

D3Document* ReadFromLibrary(const MdFileOrLibFragmentName& name, SysDocumentType type,
                            MdDocumentOwnerNames* owners, const GrReadControlData& control) {
  const bool report = (control.flags & GrReadControlData::reportFileErrors) != 0;
  const std::string& file = name.GetFileName();
  Catalog catalog(file.c_str(), catalogRead);
  if ((catalog.State() & 0x0F) != 0) {
    if (report) FileErrorStrMessage(fileErrorOpen, file.c_str());
    return nullptr;
  }
  if (!catalog.Name().IsText() || catalog.Name().Text() != d3LibraryCatalogName) {
    if (report) FileErrorStrMessage(fileErrorNotLibrary, file.c_str());
    return nullptr;
  }
  DirEntry* dir = catalog.SetCatalogPointer(name.GetFragment().c_str());
  // A fragment that is not found, or that leads to the root, gives null without a message, even
  // when reporting is on.
  if (dir == nullptr || dir == catalog.Root()) return nullptr;
  // Only the low four bits tell the type: 0x12 gives 2, an assembly.
  const unsigned kind = dir->Kind() & 0x0F;
  const SysDocumentType stored = kind == 1 ? docTypePart : kind == 2 ? docTypeAssembly : SysDocumentType(2);
  if (type != docTypeAny && type != stored) return nullptr;
  return ReadD3DocumentFromLibrary(catalog, stored, owners, &name);
}

} // namespace

D3Document* LoadReferencedDocument(const MdFileOrLibFragmentName& name, SysDocumentType type,
                                   MdDocumentOwnerNames* owners, GrReadControlData& control, bool forceReread,
                                   bool* recursion) {
  auto setRecursion = [recursion]() {
    if (recursion) *recursion = true;
  };
  // The owners are the documents now being read around this one. If A uses B and B names A again,
  // A is found here and the reading stops instead of going round for ever.
  if (owners && owners->ExistName(name)) {
    setRecursion();
    return nullptr;
  }
  if (!forceReread) {
    if (D3Document* open = FindRegisterDoc(name, nullptr)) {
      // An open document of the wrong type ends the search; the file is not read a second time.
      if (!TypeAccepts(type, *open)) return nullptr;
      // An open document skips the reading that would meet the owners' names, so its own
      // references are searched for them before it is shared.
      if (owners && open->IsExistExternalFile(*owners)) {
        setRecursion();
        return nullptr;
      }
      return open;
    }
  }
  if (name.HasFragment()) return ReadFromLibrary(name, type, owners, control);
  const std::string& file = name.GetFileName();
  D3Document* document = forceReread ? ForceRereadD3Document(file.c_str(), type, owners, control)
                                     : GetOrReadD3Document(file.c_str(), type, owners, control);
  // The reader gives only the type asked for; a document of the file that was open already may be
  // of another type, and stays with its users.
  if (document && !TypeAccepts(type, *document)) return nullptr;
  return document;
}

// ---- Registration -------------------------------------------------------------------------------

namespace {

TapeBase* CreateDefinition() { return new ComponentDefinition(); }
// ReadDefinition casts the untyped pointer straight back to ComponentDefinition, so the address
// returned here must be that of the ComponentDefinition and not of its TapeBase.
void* CastDefinition(const TapeBase* object) {
  return dynamic_cast<ComponentDefinition*>(const_cast<TapeBase*>(object));
}
void ReadDefinition(reader& in, void* object) {
  ComponentDefinition::Read(in, static_cast<ComponentDefinition*>(object));
}
void WriteDefinition(writer&, void*) {}

TapeClass definitionClass("ComponentDefinition", CreateDefinition, CastDefinition, ReadDefinition,
                          WriteDefinition, &typeid(ComponentDefinition));

} // namespace

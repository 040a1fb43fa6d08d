/*
 * Reads and holds an assembly document, in two phases. JustReadDocument enters the content
 * directory and has Assembly3D read definitions, instances, part solids and the exploded view, in
 * that order, because instances find their definitions through the table indexes that reading the
 * definitions leaves behind. D3ReadingEnd comes later: it gives external definitions their
 * documents, ties the instances to the assembly and hands the stored solids to the instances at
 * their paths. D3Assembly holds one reference to Assembly3D, and its destructor also works off the
 * queue of component documents that lost their last user.
 */
#include "vw3scene/model/assembly.h"

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/doc_external_file_use.h"
#include "vw3scene/model/document_registration.h"
#include "vw3scene/model/part.h"

PartSolidForWrite::PartSolidForWrite() : solid(new PartSolid()), owns(true) {}

PartSolidForWrite::~PartSolidForWrite() {
  if (owns) delete solid;
}

// ---- Assembly3D ---------------------------------------------------------------------------------

Assembly3D::Assembly3D(D3Assembly& document) : document_(document), dismantleOn_(0) {}

IfSomething* Assembly3D::QueryInterface(unsigned id) {
  if (IfSomething* p = ComponentQuery(id)) return p;
  if (id == IID_IfDocObject) {
    AddRef();
    return static_cast<IfDocObject*>(this);
  }
  if (id == IID_IfD3Assembly) {
    AddRef();
    return static_cast<IfD3Assembly*>(this);
  }
  return OuterSomethingImp::QueryInterface(id);
}

Assembly3D::~Assembly3D() {
  // The list is emptied first, so nothing called from the loop can reach a released instance
  // through it. The definition is fetched before ReleaseUse, which may end the instance. With two
  // instances of one definition, the first pass still finds a user and the second deletes the
  // definition.
  std::vector<ComponentInstance*> instances;
  instances.swap(instances_);
  for (ComponentInstance* instance : instances) {
    ComponentDefinition* definition = instance->DetachDefinition();
    instance->ReleaseUse();
    definitions_.CheckDeleteNecessity(definition);
  }
}

void Assembly3D::CalcDismantleParameters() {
  // The reset runs even with the switch off, so SetDismantleOn(false) amounts to the reset alone
  // and no steps are applied.
  for (ComponentInstance* instance : instances_) instance->ResetAllPlacements();
  if (dismantleOn_) dismantle_.CalcAndSetDismantle(*Component());
}

void Assembly3D::SetDismantleOn(bool on) {
  dismantleOn_ = on ? 1 : 0;
  CalcDismantleParameters();
}

IfComponent* Assembly3D::FindSubComponent(const ComponentPath& path, unsigned index) {
  return FindInstanceByPath(*Component(), instances_, path, index);
}

bool Assembly3D::GetComponentColor(AdvancedColor&) const { return false; }

bool Assembly3D::GetTransformMatrix(const IfComponent& other, MbMatrix3D& matrix, bool current) const {
  if (&other == Component()) return false;
  return other.GetGlobalMatrix(matrix, current);
}

void Assembly3D::GetLumps(SArray<MbLump>& lumps, bool current) {
  PrepareLumps(lumps, static_cast<unsigned>(instances_.size()));
  for (ComponentInstance* instance : instances_) instance->GetLumps(lumps, current);
}

bool Assembly3D::IsModified(bool deep) const {
  if (!deep) return false;
  for (ComponentInstance* instance : instances_)
    if (!instance->IsExcluded() && instance->IsModified(true)) return true;
  return false;
}

D3Document* Assembly3D::GetDocOwner() const { return &document_; }

IfComponent* Assembly3D::GetTopComponent() {
  return static_cast<IfComponent*>(QueryInterface(IID_IfComponent));
}

bool Assembly3D::ReadCatalog(Catalog& catalog) {
  if (catalog.Version() < assemblyFirstReadVersion) return false;
  FileEntry* count = catalog.FindFile(EntryName(assemblyEntryCount));
  if (count == nullptr || !catalog.Open(count, entryRead)) return false;
  ReadAndPerformRegisteredCountForViewer(catalog, catalog.In(), 0, assemblyCountInStreamFirst);
  if (catalog.IsError()) return false;
  if (!definitions_.Read(catalog)) return false;

  // A missing directory is no error: the assembly then has no instances and reading goes on with
  // the solids.
  if (DirEntry* dir = catalog.FindDir(EntryName(assemblyDirInstances))) {
    if (!catalog.Enter(dir)) return false;
    InstanceReadingScope scope(definitions_);
    EntryIterator it(dir, 1, EntryName(), 0, 0);
    while (!catalog.IsError()) {
      Entry* e = it++;
      if (e == nullptr) break;
      if (!catalog.Open(e->AsFile(), entryRead)) continue;
      reader& in = catalog.In();
      // An instance refers to its definition in "_DE_F" by that entry's table index.
      ReadAndPerformRegisteredCountForViewer(catalog, in, 0, assemblyCountInStreamFirst,
                                             definitions_.TableIndexes());
      if (!in.Good()) break;
      TapeBase* object = in.readObjectPointer();
      auto* instance = dynamic_cast<ComponentInstance*>(object);
      if (instance != nullptr && in.Good()) {
        // This use is given back by ReleaseUse in the destructor.
        instance->AddUse();
        instances_.push_back(instance);
      } else {
        in.Discard(object);
      }
    }
    catalog.CloseStream();
    catalog.Leave();
    if (catalog.IsError()) return false;
  }

  // Both directories fill the same list, and the first failure stops the reading, so ReadExploded
  // runs only when each was read or is absent.
  if (!ReadSolids(catalog, assemblyDirSolids) || !ReadSolids(catalog, assemblyDirSolidsToo)) return false;
  return ReadExploded(catalog);
}

bool Assembly3D::ReadSolids(Catalog& catalog, int directory) {
  DirEntry* dir = catalog.FindDir(EntryName(directory));
  if (dir == nullptr) return true;
  if (!catalog.Enter(dir)) return false;
  EntryIterator it(dir, 1, EntryName(), 0, 0);
  while (!catalog.IsError()) {
    Entry* e = it++;
    if (e == nullptr) break;
    if (!catalog.Open(e->AsFile(), entryRead)) continue;
    reader& in = catalog.In();
    // The record owns its solid from the start, so leaving the loop on a bad path or a catalog
    // error deletes both; only a complete record reaches the list.
    auto record = std::make_unique<PartSolidForWrite>();
    if (!ReadComponentPath(in, record->path)) break;
    record->solid->ReadSolidAndVEF(catalog, in, 0);
    if (catalog.IsError()) break;
    if (!partSolids_) partSolids_ = std::make_unique<std::vector<std::unique_ptr<PartSolidForWrite>>>();
    partSolids_->push_back(std::move(record));
  }
  const bool ok = !catalog.IsError();
  catalog.Leave();
  return ok;
}

bool Assembly3D::ReadExploded(Catalog& catalog) {
  DirEntry* dir = catalog.FindDir(EntryName(assemblyDirExploded));
  if (dir == nullptr) return true;
  if (!catalog.Enter(dir)) return false;
  EntryIterator it(dir, 1, EntryName(), 0, 0);
  while (!catalog.IsError()) {
    Entry* e = it++;
    if (e == nullptr) break;
    if (!catalog.Open(e->AsFile(), entryRead)) continue;
    reader& in = catalog.In();
    if (e->Name().IsNumber() && e->Name().Number() == assemblyEntrySwitch) {
      uint8_t on = 0;
      in >> on;
      // The byte is kept as read, and IsDismantleOn treats any value but 0 as on; a failed read
      // leaves the earlier setting.
      if (in.Good()) dismantleOn_ = on;
    } else {
      dismantle_.NewStepParameters().Read(in);
    }
  }
  const bool ok = !catalog.IsError();
  catalog.Leave();
  return ok;
}

void Assembly3D::DocumentReadingEnd(MdDocumentOwnerNames& owners, bool reportErrors, bool forceReread) {
  // Definitions go first: external ones get their documents here, and completing the instances and
  // searching the paths of the solids come after that.
  definitions_.ReadingEnd(owners, reportErrors, forceReread);
  for (ComponentInstance* instance : instances_) {
    instance->SetOwnerComponent(Component());
    instance->CompleteReading();
  }
  if (partSolids_) {
    for (auto& record : *partSolids_) {
      IfComponent* found = FindSubComponent(record->path, 0);
      if (found == nullptr) continue;
      auto* instance = dynamic_cast<ComponentInstance*>(found);
      // Ownership moves only when SetPartSolid accepts the solid. Otherwise, as with a path that
      // finds nothing, the record still owns it and the reset below deletes it.
      if (instance != nullptr && instance->SetPartSolid(record->solid)) record->owns = false;
      found->Release();
    }
  }
  partSolids_.reset();
}

// ---- D3Assembly ---------------------------------------------------------------------------------

D3Assembly::D3Assembly() : assembly_(new Assembly3D(*this)) {
  assembly_->AddRef();
  // This second pointer adds no reference of its own, so the destructor clears it before releasing
  // the assembly.
  docObject_ = static_cast<IfDocObject*>(assembly_);
}

D3Assembly::~D3Assembly() {
  // The component documents whose count falls to 0 wait until the assembly's content is gone,
  // and are then deleted the last one first, as the registry does when it deletes an assembly.
  DocumentRegistration& r = DocumentRegistration::Instance();
  // An assembly deleted while another deletion runs finds `deleting` set, releases its content and
  // returns, leaving the queue to the outermost call.
  const bool outermost = r.deleting == nullptr;
  if (outermost) r.deleting = this;
  docObject_ = nullptr;
  Assembly3D* assembly = assembly_;
  assembly_ = nullptr;
  assembly->Release();
  if (!outermost) return;
  // The count is read again each round, so documents queued by a delete are taken too. With A, B
  // and C waiting, C goes first. `deleting` is set during each delete, so a nested assembly does
  // not start a loop of its own.
  while (r.pending.Count() > 0) {
    D3Document* next = r.pending.RemoveInd(r.pending.Count() - 1, noDelete);
    r.deleting = next;
    delete next;
  }
  r.deleting = nullptr;
}

void D3Assembly::GetExternalFilesNames(SPArray<VrtDocExternalFileUse>& list) const {
  D3Document::GetExternalFilesNames(list);
  const std::vector<ComponentInstance*>& instances = assembly_->GetInstances();
  list.Reserve(static_cast<unsigned>(instances.size()));
  for (ComponentInstance* instance : instances) {
    D3Document* document = instance->GetComponentDocument();
    ComponentDefinition* definition = instance->GetDefinition();
    if (document == nullptr || definition == nullptr) continue;
    // The fragment test wins over the document type: an assembly stored as a library fragment gets
    // 17, not 16.
    const int32_t kind = definition->GetName().HasFragment()         ? 17
                         : document->GetDocType() == docTypeAssembly ? 16
                                                                     : 11;
    AddFileNameWithCheck(list, kind, definition->GetName().GetFileName().c_str());
    document->GetExternalFilesNames(list);
  }
}

bool D3Assembly::IsExistExternalFile(const MdDocumentOwnerNames& owners) const {
  // The definition's name is compared before its document is asked, so a definition whose document
  // is not loaded still counts. The search goes down through nested assemblies and stops at the
  // first match.
  for (ComponentInstance* instance : assembly_->GetInstances()) {
    if (ComponentDefinition* definition = instance->GetDefinition())
      if (owners.ExistName(definition->GetName())) return true;
    if (D3Document* document = instance->GetComponentDocument())
      if (document->IsExistExternalFile(owners)) return true;
  }
  return false;
}

void D3Assembly::D3ReadingEnd(const char* fileName, MdDocumentOwnerNames& owners, bool reportErrors,
                              bool forceReread) {
  D3Document::D3ReadingEnd(fileName, owners, reportErrors, forceReread);
  assembly_->DocumentReadingEnd(owners, reportErrors, forceReread);
}

bool D3Assembly::JustReadDocument(Catalog& catalog) {
  DirEntry* dir = catalog.FindDir(EntryName(assemblyDirContent));
  if (dir == nullptr || !catalog.Enter(dir)) return false;
  const bool ok = assembly_->ReadCatalog(catalog);
  catalog.Leave();
  return ok;
}

D3Assembly* CreateD3Assembly(TapeInit) { return new D3Assembly(); }

/*
 * Reads a part from its catalog and presents it as one component with one solid. D3Part holds a
 * DetailVariantsHolder, which holds the Detail3D, whose PartSolid keeps the solid. The old-layout
 * branch of Read and JustReadDocument both pass directory 160 to the holder's ReadCatalog, which
 * goes on to DetailReadCatalog and ReadSolidAndVEF. Colour and draw precision are kept in D3Part,
 * where the body looks them up on each request. D3ReadingEnd must follow Read, because it depends
 * on the version saved there.
 */
#include "vw3scene/model/part.h"

#include <cmath>
#include <vector>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/system/vars.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

// The bytes of every file entry of the catalog: an object of the document takes at least one.
uint64_t CatalogBytes(const Catalog& catalog) {
  uint64_t total = 0;
  // The walk starts at the root, not at the directory now entered, because the count also covers
  // objects stored in other entries. A list of directories still to visit replaces recursion.
  std::vector<DirEntry*> dirs{catalog.Root()};
  while (!dirs.empty()) {
    DirEntry* dir = dirs.back();
    dirs.pop_back();
    EntryIterator it(dir, 3, EntryName(), 0, 0);
    while (Entry* e = it++) {
      if (FileEntry* f = e->AsFile())
        total += f->Size();
      else if (DirEntry* d = e->AsDir())
        dirs.push_back(d);
    }
  }
  return total;
}

} // namespace

// ---- PartSolid ----------------------------------------------------------------------------------

PartSolid::PartSolid(const PartSolid& other) : solid_(other.solid_) {
  if (solid_) ++solid_->useCount;
}

PartSolid::~PartSolid() { SetSolid(nullptr); }

void PartSolid::SetSolid(MbSolid* solid) {
  if (solid == solid_) return;
  MbSolid* old = solid_;
  // The new solid is stored and counted before the old one is released, so this holder never
  // points to a solid it has given back.
  solid_ = solid;
  if (solid_) ++solid_->useCount;
  if (old) old->Release();
}

bool PartSolid::ReadSolidAndVEF(Catalog& catalog, reader& in, unsigned count) {
  // The table has to be aligned before the shell is read, since the shell's stream refers to
  // objects by index and would otherwise resolve to the wrong ones.
  ReadAndPerformRegisteredCountForViewer(catalog, in, count, partCountInSolidFirst);
  if (!in.Good()) return false;
  TapeBase* object = in.readObjectPointer();
  auto* shell = dynamic_cast<MbFaceShell*>(object);
  if (!in.Good()) {
    in.Discard(object);
  } else if (object != nullptr && shell == nullptr) {
    in.Discard(object);
    in.SetError(tapeBadObject);
  } else {
    SetSolid(new MbSolid(shell, nullptr));
  }
  return in.Good();
}

void ReadAndPerformRegisteredCountForViewer(Catalog& catalog, reader& in, unsigned count, int32_t version) {
  ReadAndPerformRegisteredCountForViewer(catalog, in, count, version, KnownTapeObjects());
}

void ReadAndPerformRegisteredCountForViewer(Catalog& catalog, reader& in, unsigned count, int32_t version,
                                            const KnownTapeObjects& known) {
  // A stream of version 0x05900008 replaces the caller's count with its own; one of 0x05900007
  // uses the count passed in, which DetailReadCatalog takes from entry 100.
  if (in.Version() >= version) {
    uint32_t stored = 0;
    in >> stored;
    if (!in.Good()) return;
    count = stored;
  }
  if (count <= in.RegisteredCount()) return;
  // Checked before the table grows, so a damaged count cannot force a huge allocation: a count of
  // 4000000 in a catalog of 10000 bytes ends here with tapeBadCount.
  if (count > CatalogBytes(catalog)) {
    in.SetError(tapeBadCount);
    return;
  }
  // Known objects take their indexes before the null entries fill the table up to `count`; those
  // at or above `count` are left out.
  for (const auto& entry : known)
    if (entry.first < count) in.AddKnownEntry(entry.first, entry.second);
  in.AddNullEntries(count);
}

void WriteRegisteredCount(writer& out) { out << out.RegisteredCount(); }

// ---- Detail3D -----------------------------------------------------------------------------------

Detail3D::Detail3D(DetailVariantsHolder& holder) : holder_(holder), flags_(0x06), value_(1.0) {}

IfSomething* Detail3D::QueryInterface(unsigned id) {
  if (IfSomething* p = ComponentQuery(id)) return p;
  return OuterSomethingImp::QueryInterface(id);
}

Detail3D::~Detail3D() = default;

IfComponent* Detail3D::FindSubComponent(const ComponentPath&, unsigned) {
  // Counts the reference that the caller has to give back.
  AddRef();
  return Component();
}

bool Detail3D::GetTransformMatrix(const IfComponent&, MbMatrix3D&, bool) const { return false; }

bool Detail3D::GetComponentColor(AdvancedColor& color) const {
  color = holder_.GetPart().GetPartColor();
  return true;
}

void Detail3D::GetLumps(SArray<MbLump>& lumps, bool) {
  MbSolid* solid = partSolid_.GetSolid();
  if (solid == nullptr) return;
  MbCube box;
  solid->AddYourGabaritTo(box);
  // The precision is copied into the lump, so lumps taken before D3ReadingEnd keep the unconverted
  // value of an older document.
  lumps.Add(MbLump(Component(), solid, MbMatrix3D(), holder_.GetPart().GetDrawPrecision(), box));
}

D3Document* Detail3D::GetDocOwner() const { return &holder_.GetPart(); }

bool Detail3D::DetailReadCatalog(Catalog& catalog) {
  unsigned count = 0;
  // Later catalogs leave `count` at 0 here, and ReadSolidAndVEF takes it from the start of entry
  // 110. The count is copied out before that entry is opened, because In() then serves the solid.
  if (catalog.Version() <= partCountEntryLast) {
    FileEntry* entry = catalog.FindFile(EntryName(partEntryCount));
    if (entry == nullptr || !catalog.Open(entry, entryRead)) return false;
    uint32_t stored = 0;
    catalog.In() >> stored;
    if (catalog.IsError()) return false;
    count = stored;
  }
  FileEntry* entry = catalog.FindFile(EntryName(partEntrySolid));
  if (entry == nullptr || !catalog.Open(entry, entryRead)) return false;
  return partSolid_.ReadSolidAndVEF(catalog, catalog.In(), count) && !catalog.IsError();
}

// ---- DetailVariantsHolder -----------------------------------------------------------------------

DetailVariantsHolder::DetailVariantsHolder(D3Part& part) : part_(part), detail_(new Detail3D(*this)) {
  detail_->AddRef();
}

IfSomething* DetailVariantsHolder::QueryInterface(unsigned id) {
  if (id == IID_IfDocObject) {
    AddRef();
    return static_cast<IfDocObject*>(this);
  }
  return OuterSomethingImp::QueryInterface(id);
}

DetailVariantsHolder::~DetailVariantsHolder() { detail_->Release(); }

IfComponent* DetailVariantsHolder::GetTopComponent() {
  return static_cast<IfComponent*>(detail_->QueryInterface(IID_IfComponent));
}

bool DetailVariantsHolder::ReadCatalog(Catalog& catalog) {
  if (FileEntry* entry = catalog.FindFile(EntryName(partEntryVariants))) {
    if (!catalog.Open(entry, entryRead)) return false;
    reader& in = catalog.In();
    const int32_t v = in.Version();
    // The stream version decides which fields follow one another: 0x05900000 has colour, material
    // and precision, 0x05900006 only colour and material, and 0x0590000E none of them. The
    // material must be read although it is dropped, since the precision comes after it.
    if (v < partVariantsColorEnd) {
      AdvancedColor color;
      MaterialProperties3D material;
      in >> color >> material;
      if (in.Good()) part_.SetPartColor(color);
    }
    if (v > partVariantsPrecisionAfter && v < partVariantsPrecisionEnd) {
      double precision = 0.0;
      in >> precision;
      // An infinite or NaN precision becomes a stream error, so it is not stored and the read
      // fails below.
      if (in.Good() && !std::isfinite(precision)) in.SetError(tapeBadObject);
      if (in.Good()) part_.SetDrawPrecision(precision);
    }
    if (catalog.IsError()) return false;
  }
  return detail_->DetailReadCatalog(catalog);
}

void DetailVariantsHolder::DocumentReadingEnd(MdDocumentOwnerNames&, bool, bool) {}

// ---- D3Part -------------------------------------------------------------------------------------

D3Part::D3Part() : holder_(new DetailVariantsHolder(*this)), drawPrecision_(0.2) {
  holder_->AddRef();
  docObject_ = holder_;
}

D3Part::~D3Part() {
  // Cleared first, because the base destructor runs after this body, when the holder may already
  // be gone.
  docObject_ = nullptr;
  holder_->Release();
}

bool D3Part::Read(Catalog& catalog) {
  // Kept for D3ReadingEnd, which has no catalog to ask.
  docVersion_ = static_cast<uint32_t>(catalog.Version());
  if (catalog.Version() >= d3NewLayoutVersion) return D3Document::Read(catalog);
  if (catalog.Version() < d3FirstReadVersion) return false;
  if (!VertalDocument::Read(catalog)) return false;
  DirEntry* old = catalog.FindDir(EntryName(partDirOldLayout));
  if (catalog.IsError() || old == nullptr) return true;
  catalog.Enter(old);
  // Starts as false so that a missing or damaged entry 140 fails the read and skips the part data;
  // a missing directory 160 leaves the result true. Both outcomes pass through the Leave that
  // matches the Enter above.
  bool ok = false;
  if (reader* in = OpenEntry(catalog, d3EntryViewProjection)) {
    *in >> GetViewProjection();
    ok = !catalog.IsError();
  }
  if (ok) {
    if (DirEntry* data = catalog.FindDir(EntryName(partDirData))) {
      catalog.Enter(data);
      ok = holder_->ReadCatalog(catalog);
      catalog.Leave();
    }
  }
  catalog.Leave();
  return ok;
}

bool D3Part::IsExistExternalFile(const MdDocumentOwnerNames&) const { return false; }

void D3Part::D3ReadingEnd(const char* fileName, MdDocumentOwnerNames& owners, bool reportErrors,
                          bool forceReread) {
  D3Document::D3ReadingEnd(fileName, owners, reportErrors, forceReread);
  holder_->DocumentReadingEnd(owners, reportErrors, forceReread);
  // With DRAW_SAG at 0.1, a precision of 0.5 gives the product 0.01 and becomes 0.1. The default
  // 0.2 is converted too when nothing was stored. The version is not changed here, so a second
  // call would convert the result again.
  if (static_cast<int32_t>(docVersion_) < partPrecisionKeptFirst) {
    const double product = SyVars::DRAW_SAG * drawPrecision_ * 0.2;
    if (product >= 0.0) drawPrecision_ = std::sqrt(product);
  }
}

bool D3Part::JustReadDocument(Catalog& catalog) {
  // Looking first separates an absent entry, which is accepted and keeps the defaults, from one
  // that exists but cannot be opened, which fails.
  if (catalog.FindFile(EntryName(partEntryData)) != nullptr) {
    reader* in = OpenEntry(catalog, partEntryData);
    if (in == nullptr) return false;
    double precision = 0.0;
    AdvancedColor color;
    *in >> precision >> color;
    if (in->Good() && !std::isfinite(precision)) in->SetError(tapeBadObject);
    if (catalog.IsError()) return false;
    // Both values are set only after the whole entry has passed, so damage leaves the earlier ones
    // in place.
    drawPrecision_ = precision;
    partColor_ = color;
  }
  if (DirEntry* data = catalog.FindDir(EntryName(partDirData))) {
    catalog.Enter(data);
    // Runs after entry 170, so colour or precision found in an older entry 120 replaces the values
    // just set.
    const bool ok = holder_->ReadCatalog(catalog);
    catalog.Leave();
    return ok;
  }
  return true;
}

// The part belongs to the caller until RegisterDoc gives it a user; from then on the last
// UnRegisterDoc deletes it.
D3Part* CreateD3Part() { return new D3Part(); }

// ---- Registration -------------------------------------------------------------------------------

namespace {

// A body is no stream object: the class is known by its name, but a stream makes none and
// transfers nothing, so that no stream re-creates a body.
TapeBase* CreateDetail3D() { return nullptr; }
void* CastDetail3D(const TapeBase*) { return nullptr; }
void ReadDetail3D(reader&, void*) {}
void WriteDetail3D(writer&, void*) {}

TapeClass detail3DClass("Detail3D", CreateDetail3D, CastDetail3D, ReadDetail3D, WriteDetail3D);

} // namespace

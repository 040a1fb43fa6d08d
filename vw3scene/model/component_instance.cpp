#include "vw3scene/model/component_instance.h"

#include <algorithm>
#include <cmath>

#include "vw3scene/model/assembly.h"
#include "vw3scene/model/component_definition.h"
#include "vw3scene/model/document.h"
#include "vw3scene/model/part.h"
#include "vw3topo/topology/solid.h"

namespace {

// Owner chains deeper than this are taken as damage and end the walk.
constexpr unsigned maxOwnerDepth = 4096;

bool IsFinite(const MbCartPoint3D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
bool IsFinite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const MbPlacement3D& p) {
  return IsFinite(p.origin) && IsFinite(p.axisX) && IsFinite(p.axisY) && IsFinite(p.axisZ);
}

ComponentDefinitionsContainer* currentContainer = nullptr;

} // namespace

// ---- ComponentPath and the path search ----------------------------------------------------------

ComponentPath::ComponentPath(std::initializer_list<unsigned> numbers) {
  for (unsigned n : numbers) Add(n);
}

bool ReadComponentPath(reader& in, ComponentPath& path) {
  path.SetMaxCount(0, true);
  uint32_t count = 0;
  in >> count;
  if (!in.Good() || !in.CheckCount(count, sizeof(uint32_t))) return false;
  path.Reserve(count);
  for (uint32_t i = 0; i < count && in.Good(); ++i) {
    uint32_t number = 0;
    in >> number;
    if (in.Good()) path.Add(number);
  }
  if (!in.Good()) path.SetMaxCount(0, true);
  return in.Good();
}

IfComponent* FindInstanceByPath(IfComponent& start, const std::vector<ComponentInstance*>& instances,
                                const ComponentPath& path, unsigned index) {
  if (path.Count() == 0) {
    start.AddRef();
    return &start;
  }
  if (index >= path.Count()) return nullptr;
  for (ComponentInstance* instance : instances) {
    if (instance->GetNumber() != path[index]) continue;
    if (index + 1 < path.Count()) return instance->FindSubComponent(path, index + 1);
    instance->AddUse();
    return instance->Component();
  }
  return nullptr;
}

void PrepareLumps(SArray<MbLump>& lumps, unsigned count) {
  unsigned step = count / 100;
  if (step > 65000) step = 50000;
  if (step < 1) step = 1;
  if (lumps.Delta() < step) lumps.SetDelta(static_cast<uint16_t>(step));
  lumps.Reserve(count);
}

InstanceReadingScope::InstanceReadingScope(ComponentDefinitionsContainer& container)
    : saved_(currentContainer) {
  currentContainer = &container;
}

InstanceReadingScope::~InstanceReadingScope() { currentContainer = saved_; }

ComponentDefinitionsContainer* InstanceReadingScope::Current() { return currentContainer; }

// ---- ComponentInstance --------------------------------------------------------------------------

ComponentInstance::ComponentInstance()
    : owner_(nullptr), definition_(nullptr), source_(nullptr), number_(0), stamp_(0), moved_(nullptr),
      excluded_(false), flags_(shown) {}

ComponentInstance::ComponentInstance(ComponentInstance& source, IfComponent* owner)
    : TapeBase(), owner_(owner), definition_(nullptr), source_(&source), number_(source.number_), stamp_(0),
      moved_(nullptr), excluded_(source.excluded_), flags_(source.flags_) {
  source.AddUse();
}

ComponentInstance::~ComponentInstance() {
  DetachDefinition();
  delete moved_;
  if (source_) source_->ReleaseUse();
}

ComponentDefinition* ComponentInstance::DetachDefinition() {
  ComponentDefinition* definition = definition_;
  if (definition) definition->RemoveInstance(this);
  definition_ = nullptr;
  return definition;
}

IfSomething* ComponentInstance::QueryInterface(unsigned id) {
  IfSomething* p = nullptr;
  if (id == IID_IfRefObject)
    p = static_cast<IfRefObject*>(this);
  else if (id == IID_IfComponent)
    p = static_cast<IfComponent*>(this);
  else if (id == IID_IfAssmComponent)
    p = static_cast<IfAssmComponent*>(this);
  else
    return OuterQuery(id);
  AddUse();
  return p;
}

bool ComponentInstance::IsThisComponent(const IfComponent* component) const {
  if (component == Component()) return true;
  if (source_) return source_->IsThisComponent(component);
  IfComponent* top = definition_ ? definition_->GetTopComponent() : nullptr;
  const bool same = top != nullptr && top == component;
  if (top) top->Release();
  return same;
}

IfComponent* ComponentInstance::GetOwnerComponent(bool addRef) {
  if (owner_ && addRef) owner_->AddRef();
  return owner_;
}

bool ComponentInstance::GetComponentColor(AdvancedColor& color) const {
  if (source_) return source_->GetComponentColor(color);
  IfComponent* top = definition_ ? definition_->GetTopComponent() : nullptr;
  if (top == nullptr) return false;
  const bool ok = top->GetComponentColor(color);
  top->Release();
  return ok;
}

namespace {

// The next owner upwards that answers IfAssmComponent, referenced, or null.
IfAssmComponent* AssmOwner(IfComponent* owner) {
  return owner ? static_cast<IfAssmComponent*>(owner->QueryInterface(IID_IfAssmComponent)) : nullptr;
}

} // namespace

bool ComponentInstance::GetGlobalMatrix(MbMatrix3D& matrix, bool current) const {
  GetPlacement(current).GetMatrixFrom(matrix);
  IfAssmComponent* up = AssmOwner(owner_);
  for (unsigned depth = 0; up != nullptr && depth < maxOwnerDepth; ++depth) {
    matrix = matrix * up->GetPlacement(current).GetMatrixFrom();
    IfAssmComponent* next = AssmOwner(up->GetOwnerComponent(false));
    up->Release();
    up = next;
  }
  if (up) up->Release();
  return true;
}

bool ComponentInstance::GetInverseGlobalMatrix(MbMatrix3D& matrix) const {
  GetPlacement(false).GetMatrixInto(matrix);
  IfAssmComponent* up = AssmOwner(owner_);
  for (unsigned depth = 0; up != nullptr && depth < maxOwnerDepth; ++depth) {
    matrix = up->GetPlacement(false).GetMatrixInto() * matrix;
    IfAssmComponent* next = AssmOwner(up->GetOwnerComponent(false));
    up->Release();
    up = next;
  }
  if (up) up->Release();
  return true;
}

bool ComponentInstance::GetTransformMatrix(const IfComponent& other, MbMatrix3D& matrix, bool current) const {
  if (&other == Component()) return false;
  D3Document* document = GetComponentDocument();
  if (document) {
    IfComponent* top = document->GetTopComponent();
    const bool own = top == &other;
    if (top) top->Release();
    if (own) return false;
  }
  MbMatrix3D inverse;
  GetInverseGlobalMatrix(inverse);
  if (other.GetGlobalMatrix(matrix, current))
    matrix = matrix * inverse;
  else
    matrix = inverse;
  return true;
}

void ComponentInstance::CompleteReading() {}

bool ComponentInstance::SetPartSolid(PartSolid*) { return false; }

const MbPlacement3D& ComponentInstance::GetPlacement(bool current) const {
  if (current && moved_) return *moved_;
  if (source_) return source_->GetPlacement(false);
  return placement_;
}

void ComponentInstance::MovePlacement(const MbVector3D& shift) {
  if (moved_ == nullptr) moved_ = new MbPlacement3D(GetPlacement(false));
  moved_->Move(shift);
}

void ComponentInstance::ResetPlacement() {
  delete moved_;
  moved_ = nullptr;
}

IfComponent* ComponentInstance::GetDefinitionTop() {
  if (source_) return source_->GetDefinitionTop();
  return definition_ ? definition_->GetTopComponent() : nullptr;
}

D3Document* ComponentInstance::GetComponentDocument() const {
  if (source_) return source_->GetComponentDocument();
  return definition_ ? definition_->GetDocument() : nullptr;
}

bool ComponentInstance::IsExcluded() const { return source_ ? source_->IsExcluded() : excluded_; }

bool ComponentInstance::IsShown() const { return source_ ? source_->IsShown() : (flags_ & shown) != 0; }

IfFeature* ComponentInstance::TopFeature() const {
  D3Document* document = GetComponentDocument();
  IfComponent* top = document ? document->GetTopComponent() : nullptr;
  if (top == nullptr) return nullptr;
  auto* feature = static_cast<IfFeature*>(top->QueryInterface(IID_IfFeature));
  top->Release();
  return feature;
}

const uint32_t* ComponentInstance::GetChangeStampAddress() const {
  if (source_) return source_->GetChangeStampAddress();
  IfFeature* feature = TopFeature();
  if (feature == nullptr) return &stamp_;
  const uint32_t* address = feature->GetChangeStampAddress();
  feature->Release();
  return address ? address : &stamp_;
}

bool ComponentInstance::IsModified(bool deep) const {
  if (source_) return source_->IsModified(deep);
  IfFeature* feature = TopFeature();
  if (feature == nullptr) return false;
  const uint32_t* address = feature->GetChangeStampAddress();
  bool modified = address != nullptr && *address != stamp_;
  if (!modified && deep) modified = feature->IsModified(true);
  feature->Release();
  return modified;
}

namespace {

bool SameDefinition(const ComponentDefinition& a, const ComponentDefinition& b) {
  const uint8_t kind = ComponentDefinition::external | ComponentDefinition::assembly;
  return (a.GetFlags() & kind) == (b.GetFlags() & kind) && a.GetName() == b.GetName();
}

// The container's definition for the one a record gave: the record's own when the container
// holds it, else the first equal one (the record's is given back), else the record's, adopted.
ComponentDefinition* Resolve(reader& in, ComponentDefinition* read) {
  ComponentDefinitionsContainer* container = InstanceReadingScope::Current();
  if (container == nullptr) {
    in.Discard(read);
    return nullptr;
  }
  if (container->Holds(read)) return read;
  for (unsigned i = 0; i < container->Count(); ++i)
    if (SameDefinition(*(*container)[i], *read)) {
      in.Discard(read);
      return (*container)[i];
    }
  container->Adopt(read);
  return read;
}

} // namespace

void ComponentInstance::ReadRecord(reader& in, ComponentInstance* instance) {
  uint32_t number = 0;
  MbPlacement3D placement;
  in >> number >> placement;
  if (!in.Good()) return;
  if (!IsFinite(placement)) {
    in.SetError(tapeBadObject);
    return;
  }
  TapeBase* object = in.readObjectPointer();
  if (!in.Good()) {
    in.Discard(object);
    return;
  }
  ComponentDefinition* definition = nullptr;
  if (object != nullptr) {
    auto* read = dynamic_cast<ComponentDefinition*>(object);
    if (read == nullptr) {
      in.Discard(object);
      in.SetError(tapeBadObject);
      return;
    }
    definition = Resolve(in, read);
  }
  uint32_t stamp = 0;
  bool excluded = false;
  in >> stamp >> excluded;
  uint8_t shownByte = shown;
  if (in.Version() > instanceShownAfter) in >> shownByte;
  if (!in.Good()) return;
  instance->number_ = number;
  instance->placement_ = placement;
  instance->stamp_ = stamp;
  instance->excluded_ = excluded;
  instance->flags_ = static_cast<uint8_t>((instance->flags_ & ~shown) | (shownByte & shown));
  instance->DetachDefinition();
  instance->definition_ = definition;
  if (definition) definition->AddInstance(instance);
}

// ---- PartInstance -------------------------------------------------------------------------------

PartInstance::PartInstance(PartInstance& source, IfComponent* owner)
    : Something3D(source), ComponentInstance(source, owner), ownSolid_(nullptr), partFlags_(0) {}

PartInstance::~PartInstance() { delete ownSolid_; }

ComponentInstance* PartInstance::CreateCopy(IfComponent* owner) { return new PartInstance(*this, owner); }

bool PartInstance::SetPartSolid(PartSolid* solid) {
  if (ownSolid_ != nullptr || solid == nullptr) return false;
  ownSolid_ = solid;
  return true;
}

IfComponent* PartInstance::FindSubComponent(const ComponentPath& path, unsigned) {
  if (path.Count() != 0) return nullptr;
  AddUse();
  return Component();
}

PartSolid* PartInstance::ReturnOpResult() {
  for (PartInstance* p = this; p != nullptr; p = dynamic_cast<PartInstance*>(p->source_))
    if (p->ownSolid_ && (p->partFlags_ & 1) == 0 && p->ownSolid_->IsValid()) return p->ownSolid_;
  IfComponent* top = GetDefinitionTop();
  if (top == nullptr) return nullptr;
  PartSolid* solid = top->ReturnOpResult();
  top->Release();
  return solid;
}

void PartInstance::GetLumps(SArray<MbLump>& lumps, bool current) {
  if (IsExcluded() || (current && !IsShown())) return;
  PartSolid* holder = ReturnOpResult();
  MbSolid* solid = holder ? holder->GetSolid() : nullptr;
  if (solid == nullptr) return;
  MbMatrix3D matrix;
  GetGlobalMatrix(matrix, current);
  const auto* part = dynamic_cast<const D3Part*>(GetComponentDocument());
  MbCube box;
  solid->AddYourGabaritTo(box);
  lumps.Add(MbLump(Component(), solid, matrix, part ? part->GetDrawPrecision() : 1.7, box));
}

// ---- AssemblyInstance ---------------------------------------------------------------------------

AssemblyInstance::AssemblyInstance(AssemblyInstance& source, IfComponent* owner)
    : Something3D(source), ComponentInstance(source, owner), reserved_(0) {}

AssemblyInstance::~AssemblyInstance() {
  std::vector<ComponentInstance*> sub;
  sub.swap(sub_);
  for (ComponentInstance* s : sub) s->ReleaseUse();
}

ComponentInstance* AssemblyInstance::CreateCopy(IfComponent* owner) {
  auto* copy = new AssemblyInstance(*this, owner);
  copy->sub_.reserve(sub_.size());
  for (ComponentInstance* s : sub_) {
    ComponentInstance* c = s->CreateCopy(copy->Component());
    c->AddUse();
    copy->sub_.push_back(c);
  }
  return copy;
}

void AssemblyInstance::CompleteReading() { Rebuild(true); }

IfComponent* AssemblyInstance::FindSubComponent(const ComponentPath& path, unsigned index) {
  return FindInstanceByPath(*Component(), sub_, path, index);
}

void AssemblyInstance::GetLumps(SArray<MbLump>& lumps, bool current) {
  if (IsExcluded() || (current && !IsShown())) return;
  PrepareLumps(lumps, static_cast<unsigned>(sub_.size()));
  for (ComponentInstance* s : sub_) s->GetLumps(lumps, current);
}

void AssemblyInstance::ResetAllPlacements() {
  ResetPlacement();
  for (ComponentInstance* s : sub_) s->ResetAllPlacements();
}

namespace {

// Whether `instance`'s chain of sources reaches `source`.
bool CopiesOf(const ComponentInstance* instance, const ComponentInstance* source) {
  for (const ComponentInstance* s = instance->GetSource(); s != nullptr; s = s->GetSource())
    if (s == source) return true;
  return false;
}

} // namespace

void AssemblyInstance::Rebuild(bool afterReading) {
  IfComponent* top = GetDefinitionTop();
  if (top == nullptr) return;
  top->Release();
  const std::vector<ComponentInstance*>* sources = nullptr;
  if (afterReading || source_ == nullptr) {
    auto* assembly = dynamic_cast<D3Assembly*>(GetComponentDocument());
    if (assembly == nullptr) return;
    sources = &assembly->GetAssembly().GetInstances();
  } else {
    auto* source = dynamic_cast<AssemblyInstance*>(source_);
    if (source == nullptr) return;
    sources = &source->sub_;
  }
  std::vector<ComponentInstance*> old;
  old.swap(sub_);
  sub_.reserve(sources->size());
  for (ComponentInstance* s : *sources) {
    auto it = std::find_if(old.begin(), old.end(), [&](ComponentInstance* t) {
      return t->GetSource() == s || (!afterReading && CopiesOf(t, s));
    });
    if (it != old.end()) {
      sub_.push_back(*it);
      old.erase(it);
    } else {
      ComponentInstance* c = s->CreateCopy(Component());
      c->AddUse();
      sub_.push_back(c);
    }
  }
  for (ComponentInstance* t : old) t->ReleaseUse();
}

// ---- Registration -------------------------------------------------------------------------------

namespace {

TapeBase* CreatePartInstance() { return new PartInstance(); }
TapeBase* CreateAssemblyInstance() { return new AssemblyInstance(); }
void* CastInstance(const TapeBase* object) {
  return dynamic_cast<ComponentInstance*>(const_cast<TapeBase*>(object));
}
void ReadInstance(reader& in, void* object) {
  ComponentInstance::ReadRecord(in, static_cast<ComponentInstance*>(object));
}
void WriteInstance(writer&, void*) {}

TapeClass partInstanceClass("PartInstance", CreatePartInstance, CastInstance, ReadInstance, WriteInstance,
                            &typeid(PartInstance));
TapeClass assemblyInstanceClass("AssemblyInstance", CreateAssemblyInstance, CastInstance, ReadInstance,
                                WriteInstance, &typeid(AssemblyInstance));

} // namespace

// Component instances: the places of the components of an assembly.
//
// An instance places the document of one definition (component_definition.h) with a number
// unique among its siblings, a placement, the component document's change stamp when the
// assembly was saved, and display flags. A part instance gives one lump; an assembly instance
// holds copies of the sub-assembly document's own instances, so that one sub-assembly document
// serves every place it is used in. Copies answer from their source. Paths of instance numbers
// (ComponentPath) address components at any depth.
//
// Stream record of "PartInstance" and "AssemblyInstance" (registered in this order): the number
// (uint32), the placement (MbPlacement3D), a reference to the ComponentDefinition, the stamp
// (uint32), excluded (bool), and above stream version 0x05900020 a shown byte (bit 0). A
// placement that is not finite is damage (tapeBadObject); so is a definition reference to an
// object of another class. A null reference leaves the instance without a definition: it gives no
// lumps and answers null. Since every catalog entry reads alone, an instance's stream carries its
// definition's record: the definitions container current while instances are read
// (InstanceReadingScope) gives the equal definition it holds (same kind, assembly bit and name,
// the first one), or takes the record's definition when it holds none.
#pragma once

#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/placement3d.h"
#include "vw3scene/component/outer_something.h"
#include "vw3scene/model/component_base.h"
#include "vw3scene/model/interfaces.h"
#include "vw3topo/topology/name.h"

class ComponentDefinition;
class ComponentDefinitionsContainer;
class ComponentInstance;

enum : int32_t {
  instanceShownAfter = 0x05900020, // records hold the shown byte above this
};

// Instance numbers from the top component downwards.
class ComponentPath : public SArray<unsigned int> {
public:
  ComponentPath() = default;
  ComponentPath(std::initializer_list<unsigned> numbers);
};

// Reads a path: the count (uint32), then that many numbers. A count beyond the bytes left is
// damage (tapeBadCount) and leaves the path empty. Whether the stream is without error.
bool ReadComponentPath(reader& in, ComponentPath& path);

// The component at `path` from entry `index` on, among `instances` below `start`: `start` itself
// (referenced) for an empty path; null for an index at or beyond the path's end or a number that
// matches no instance.
IfComponent* FindInstanceByPath(IfComponent& start, const std::vector<ComponentInstance*>& instances,
                                const ComponentPath& path, unsigned index);

// Raises the growth step of the lump array for `count` further lumps (count/100, at least 1,
// 50000 when count/100 exceeds 65000) and reserves room for them.
void PrepareLumps(SArray<MbLump>& lumps, unsigned count);

// Makes `container` the one that instances being read take their definitions from, for as long as
// it lives; restores the one before whatever ends the reading.
class InstanceReadingScope {
public:
  explicit InstanceReadingScope(ComponentDefinitionsContainer& container);
  ~InstanceReadingScope();
  InstanceReadingScope(const InstanceReadingScope&) = delete;
  InstanceReadingScope& operator=(const InstanceReadingScope&) = delete;
  static ComponentDefinitionsContainer* Current();

private:
  ComponentDefinitionsContainer* saved_;
};

class ComponentInstance : public IfComponent, public IfAssmComponent, public IfRefObject, public TapeBase {
public:
  enum : uint8_t { shown = 0x01 };

  // 2019, 2021 and 3002 referenced; any other number to the outer object.
  IfSomething* QueryInterface(unsigned id) override;

  // IfComponent.
  bool IsThisComponent(const IfComponent* component) const override;
  IfComponent* GetOwnerComponent(bool addRef) override;
  bool GetComponentColor(AdvancedColor& color) const override;
  bool GetGlobalMatrix(MbMatrix3D& matrix, bool current) const override;
  bool GetInverseGlobalMatrix(MbMatrix3D& matrix) const override;
  bool GetTransformMatrix(const IfComponent& other, MbMatrix3D& matrix, bool current) const override;

  // Leaves the definition's list, deletes the moved placement and releases the source.
  ~ComponentInstance() override;
  // A new copy (count 0) whose source is this instance, held by `owner`.
  virtual ComponentInstance* CreateCopy(IfComponent* owner) = 0;
  // Nothing (assembly instances build their sub-instances).
  virtual void CompleteReading();
  // False (part instances take a solid they do not have yet).
  virtual bool SetPartSolid(PartSolid* solid);

  // IfAssmComponent.
  const MbPlacement3D& GetPlacement(bool current) const override;
  void MovePlacement(const MbVector3D& shift) override;
  void ResetPlacement() override;
  unsigned GetNumber() const override { return number_; }
  void SetOwnerComponent(IfComponent* owner) override { owner_ = owner; }
  IfComponent* GetDefinitionTop() override;
  D3Document* GetComponentDocument() const override;

  virtual bool IsExcluded() const;
  virtual const uint32_t* GetChangeStampAddress() const;
  virtual bool IsModified(bool deep) const;
  virtual bool IsShown() const;
  // Resets the moved placement of this instance and of every instance below it.
  virtual void ResetAllPlacements() { ResetPlacement(); }

  // This instance's IfComponent (no reference added).
  IfComponent* Component() { return static_cast<IfComponent*>(this); }
  const IfComponent* Component() const { return static_cast<const IfComponent*>(this); }
  unsigned AddUse() { return static_cast<IfComponent*>(this)->AddRef(); }
  unsigned ReleaseUse() { return static_cast<IfComponent*>(this)->Release(); }

  ComponentDefinition* GetDefinition() const { return definition_; }
  // Takes the instance out of its definition's list and forgets the definition, which it gives.
  ComponentDefinition* DetachDefinition();
  ComponentInstance* GetSource() const { return source_; }
  MbName& GetName() { return name_; }
  uint32_t GetStamp() const { return stamp_; }

  // The record's reader.
  static void ReadRecord(reader& in, ComponentInstance* instance);

protected:
  ComponentInstance();
  // A copy of `source` (referenced) held by `owner`: the source's number, excluded flag and shown
  // bit, no definition.
  ComponentInstance(ComponentInstance& source, IfComponent* owner);
  // The top IfFeature of the component document, referenced; null without one.
  IfFeature* TopFeature() const;
  // The outer object's answer (the identity for number 0), asked without going round the
  // interfaces again.
  virtual IfSomething* OuterQuery(unsigned id) = 0;

  MbName name_;
  IfComponent* owner_;              // not referenced
  ComponentDefinition* definition_; // not referenced; the definition lists this instance
  ComponentInstance* source_;       // referenced; null for stored instances
  uint32_t number_;
  MbPlacement3D placement_;
  uint32_t stamp_;
  MbPlacement3D* moved_; // owned
  bool excluded_;
  uint8_t flags_;
};

class PartInstance : public Something3D, public ComponentInstance {
public:
  PartInstance() : ownSolid_(nullptr), partFlags_(0) {}
  IfSomething* QueryInterface(unsigned id) override { return ComponentInstance::QueryInterface(id); }
  unsigned AddRef() override { return OuterSomethingImp::AddRef(); }
  unsigned Release() override { return OuterSomethingImp::Release(); }
  ~PartInstance() override;

  ComponentInstance* CreateCopy(IfComponent* owner) override;
  // Refused when a solid is held; otherwise the solid is taken (owned).
  bool SetPartSolid(PartSolid* solid) override;
  // Itself for an empty path, null otherwise.
  IfComponent* FindSubComponent(const ComponentPath& path, unsigned index) override;
  // The own solid when usable, else the nearest source's along the copy chain, else the component
  // document's.
  PartSolid* ReturnOpResult() override;
  // One lump, unless excluded, hidden with `current`, or without a solid.
  void GetLumps(SArray<MbLump>& lumps, bool current) override;

  PartSolid* GetOwnSolid() const { return ownSolid_; }

protected:
  IfSomething* OuterQuery(unsigned id) override { return OuterSomethingImp::QueryInterface(id); }

private:
  PartInstance(PartInstance& source, IfComponent* owner);
  PartSolid* ownSolid_; // owned
  uint8_t partFlags_;   // bit 0: the own solid is not used
};

class AssemblyInstance : public Something3D, public ComponentInstance {
public:
  AssemblyInstance() : reserved_(0) {}
  IfSomething* QueryInterface(unsigned id) override { return ComponentInstance::QueryInterface(id); }
  unsigned AddRef() override { return OuterSomethingImp::AddRef(); }
  unsigned Release() override { return OuterSomethingImp::Release(); }
  // Releases the sub-instances.
  ~AssemblyInstance() override;

  // A copy whose sub-instances are copies of this instance's, in order.
  ComponentInstance* CreateCopy(IfComponent* owner) override;
  // Rebuilds the sub-instances from the component document.
  void CompleteReading() override;
  IfComponent* FindSubComponent(const ComponentPath& path, unsigned index) override;
  PartSolid* ReturnOpResult() override { return nullptr; }
  void GetLumps(SArray<MbLump>& lumps, bool current) override;
  void ResetAllPlacements() override;

  const std::vector<ComponentInstance*>& GetSubInstances() const { return sub_; }

protected:
  IfSomething* OuterQuery(unsigned id) override { return OuterSomethingImp::QueryInterface(id); }

private:
  AssemblyInstance(AssemblyInstance& source, IfComponent* owner);
  // Sub-instances as copies of the source list's instances, keeping those that copy one of them.
  void Rebuild(bool afterReading);

  std::vector<ComponentInstance*> sub_; // each referenced
  uint8_t reserved_;
};

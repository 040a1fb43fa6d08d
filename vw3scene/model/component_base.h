// The shared parts of the component scheme's objects: Something3D, the base of the components
// placed in assemblies, and ComponentBase, the feature and component sides of a part body or an
// assembly in one object.
#pragma once

#include "platform/vwdraw/pr_object.h"
#include "vw3scene/component/outer_something.h"
#include "vw3scene/model/interfaces.h"
#include "vw3topo/topology/name.h"

// A presentation object with a use count. The copy takes the source's flags (through its
// GetFlags) and starts at count 0; a new one has its flags clear.
class Something3D : public PrObject, public OuterSomethingImp {
public:
  Something3D() = default;
  Something3D(const Something3D& other) : PrObject(other), OuterSomethingImp() {}
  ~Something3D() override;
};

// Answers IfFeature (itself), IfRefObject and IfComponent (sub-objects). The class built on it
// supplies the outer object (the use count that all three share, through its own QueryInterface,
// AddRef and Release), the component's colour and document, and the component operations below.
class ComponentBase : public IfFeature {
public:
  // A name of the current name version.
  ComponentBase();
  ComponentBase(const ComponentBase&) = delete;
  ComponentBase& operator=(const ComponentBase&) = delete;

  // The owning document's change stamp; null without a document.
  const uint32_t* GetChangeStampAddress() const override;
  // False.
  bool IsModified(bool deep) const override;
  // The name, its main name set to 0 first when it has no ids, a first id 0, or alternative ids
  // that are empty or begin with 0.
  MbName& GetName() override;
  // True for this object's own IfComponent.
  bool IsThisComponent(const IfComponent* component) const override;
  // Null.
  IfComponent* GetOwnerComponent(bool addRef) override;
  // False.
  bool GetGlobalMatrix(MbMatrix3D& matrix, bool current) const override;
  bool GetInverseGlobalMatrix(MbMatrix3D& matrix) const override;

  // The component operations that only IfComponent has, answered by the class built on this one.
  virtual IfComponent* FindSubComponent(const ComponentPath& path, unsigned index) = 0;
  virtual PartSolid* ReturnOpResult() = 0;
  virtual bool GetTransformMatrix(const IfComponent& other, MbMatrix3D& matrix, bool current) const = 0;
  virtual void GetLumps(SArray<MbLump>& lumps, bool current) = 0;

  // This object's IfComponent (no reference added).
  IfComponent* Component() { return &component_; }
  const IfComponent* Component() const { return &component_; }

protected:
  ~ComponentBase() override;
  // 2019, 2021 and 8001 with a reference added; null for any other number, which the class built
  // on this one asks its other bases for.
  IfSomething* ComponentQuery(unsigned id);

private:
  class RefPart : public IfRefObject {
  public:
    explicit RefPart(ComponentBase& owner) : owner_(owner) {}
    IfSomething* QueryInterface(unsigned id) override { return owner_.QueryInterface(id); }
    unsigned AddRef() override { return owner_.AddRef(); }
    unsigned Release() override { return owner_.Release(); }

  private:
    ComponentBase& owner_;
  };
  class ComponentPart : public IfComponent {
  public:
    explicit ComponentPart(ComponentBase& owner) : owner_(owner) {}
    IfSomething* QueryInterface(unsigned id) override { return owner_.QueryInterface(id); }
    unsigned AddRef() override { return owner_.AddRef(); }
    unsigned Release() override { return owner_.Release(); }
    bool IsThisComponent(const IfComponent* component) const override {
      return owner_.IsThisComponent(component);
    }
    IfComponent* FindSubComponent(const ComponentPath& path, unsigned index) override {
      return owner_.FindSubComponent(path, index);
    }
    IfComponent* GetOwnerComponent(bool addRef) override { return owner_.GetOwnerComponent(addRef); }
    PartSolid* ReturnOpResult() override { return owner_.ReturnOpResult(); }
    bool GetComponentColor(AdvancedColor& color) const override { return owner_.GetComponentColor(color); }
    bool GetGlobalMatrix(MbMatrix3D& matrix, bool current) const override {
      return owner_.GetGlobalMatrix(matrix, current);
    }
    bool GetInverseGlobalMatrix(MbMatrix3D& matrix) const override {
      return owner_.GetInverseGlobalMatrix(matrix);
    }
    bool GetTransformMatrix(const IfComponent& other, MbMatrix3D& matrix, bool current) const override {
      return owner_.GetTransformMatrix(other, matrix, current);
    }
    void GetLumps(SArray<MbLump>& lumps, bool current) override { owner_.GetLumps(lumps, current); }

  private:
    ComponentBase& owner_;
  };

  RefPart ref_;
  ComponentPart component_;
  MbName name_;
};

// The interfaces of the components of 3D documents. Every one begins with the three operations of
// IfSomething (vw3scene/component/something.h) and is reached through QueryInterface by its
// number; every pointer so obtained carries a reference that its receiver gives back.
#pragma once

#include <cstdint>

#include "core/containers/sarray.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3scene/component/something.h"
#include "vw3scene/model/lump.h"

class AdvancedColor;
class Catalog;
class ComponentPath;
class D3Document;
class MbName;
class MdDocumentOwnerNames;
class PartSolid;

class IfRefObject : public IfSomething {
protected:
  ~IfRefObject() = default;
};

// A component: the body of a part, an assembly, or a component placed in an assembly.
class IfComponent : public IfSomething {
public:
  // True when `component` is this component's own interface.
  virtual bool IsThisComponent(const IfComponent* component) const = 0;
  // The component at `path` from entry `index` on, referenced; null when there is none.
  virtual IfComponent* FindSubComponent(const ComponentPath& path, unsigned index) = 0;
  // The component that holds this one (referenced with addRef), or null.
  virtual IfComponent* GetOwnerComponent(bool addRef) = 0;
  // The solid holder of a part body or part instance; null for any other component.
  virtual PartSolid* ReturnOpResult() = 0;
  // Copies the component's colour into `color`; false when it has none.
  virtual bool GetComponentColor(AdvancedColor& color) const = 0;
  // The matrix from the component's coordinates into the top component's; false when it has none.
  virtual bool GetGlobalMatrix(MbMatrix3D& matrix, bool current) const = 0;
  virtual bool GetInverseGlobalMatrix(MbMatrix3D& matrix) const = 0;
  // The matrix from this component's coordinates into those of `other`; false when none.
  virtual bool GetTransformMatrix(const IfComponent& other, MbMatrix3D& matrix, bool current) const = 0;
  // Appends one lump per placed solid below the component (the array is not emptied).
  virtual void GetLumps(SArray<MbLump>& lumps, bool current) = 0;

protected:
  ~IfComponent() = default;
};

// The feature side of a component: its name, change stamp and owning document.
class IfFeature : public IfSomething {
public:
  // The address of the owning document's change stamp.
  virtual const uint32_t* GetChangeStampAddress() const = 0;
  virtual bool IsModified(bool deep) const = 0;

protected:
  virtual ~IfFeature() = default;

public:
  // The component's topological name.
  virtual MbName& GetName() = 0;
  virtual bool IsThisComponent(const IfComponent* component) const = 0;
  virtual IfComponent* GetOwnerComponent(bool addRef) = 0;
  virtual bool GetComponentColor(AdvancedColor& color) const = 0;
  virtual bool GetGlobalMatrix(MbMatrix3D& matrix, bool current) const = 0;
  virtual bool GetInverseGlobalMatrix(MbMatrix3D& matrix) const = 0;
  virtual D3Document* GetDocOwner() const = 0;
};

// The top object of a document.
class IfDocObject : public IfSomething {
public:
  // The top component, referenced.
  virtual IfComponent* GetTopComponent() = 0;
  // Reads the document's content from the catalog's current directory; false on damage.
  virtual bool ReadCatalog(Catalog& catalog) = 0;
  // Finishes the content once the document is read.
  virtual void DocumentReadingEnd(MdDocumentOwnerNames& owners, bool reportErrors, bool forceReread) = 0;

protected:
  ~IfDocObject() = default;
};

// An assembly's exploded view.
class IfD3Assembly : public IfSomething {
public:
  virtual void CalcDismantleParameters() = 0;
  virtual bool IsDismantleOn() const = 0;
  virtual void SetDismantleOn(bool on) = 0;
  virtual bool IsDismantleEnabled() const = 0;

protected:
  ~IfD3Assembly() = default;
};

// A component placed in an assembly.
class IfAssmComponent : public IfSomething {
public:
  virtual const MbPlacement3D& GetPlacement(bool current) const = 0;
  virtual void MovePlacement(const MbVector3D& shift) = 0;
  virtual void ResetPlacement() = 0;
  virtual unsigned GetNumber() const = 0;
  virtual IfComponent* GetOwnerComponent(bool addRef) = 0;
  virtual void SetOwnerComponent(IfComponent* owner) = 0;
  virtual IfComponent* GetDefinitionTop() = 0;
  virtual D3Document* GetComponentDocument() const = 0;

protected:
  ~IfAssmComponent() = default;
};

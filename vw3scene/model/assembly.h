// The assembly document: D3Assembly, its document object and top component Assembly3D, and the
// part solids stored with an assembly.
//
// Catalog entries of an assembly, all inside directory 170 (besides 140 and 190 at the root):
//   109     file  the count of registered objects (uint32, from stream version 0x0590000A)
//   "_DC_D" dir   the definitions and the embedded documents (component_definition.h)
//   110     dir   one file per top-level instance: the count of registered objects, then one
//                 PartInstance or AssemblyInstance (component_instance.h); other objects are
//                 ignored
//   160,170 dir   one file per stored part solid: its path, then the solid as a part's entry 110
//   140     dir   the exploded view: file 65535 holds the switch (one byte); every other file one
//                 step (dismantle.h)
// Catalogs below 0x05900008 are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vw3scene/component/outer_something.h"
#include "vw3scene/model/component_base.h"
#include "vw3scene/model/component_definition.h"
#include "vw3scene/model/component_instance.h"
#include "vw3scene/model/dismantle.h"
#include "vw3scene/model/document.h"

class D3Assembly;
class PartSolid;

enum : int32_t {
  assemblyFirstReadVersion = 0x05900008,
  assemblyCountInStreamFirst = 0x0590000A,
};

enum : int {
  assemblyDirContent = 170,
  assemblyEntryCount = 109,
  assemblyDirInstances = 110,
  assemblyDirSolids = 160,
  assemblyDirSolidsToo = 170,
  assemblyDirExploded = 140,
  assemblyEntrySwitch = 0xFFFF,
};

// A part solid stored with the assembly for the part instance at `path`.
struct PartSolidForWrite {
  PartSolidForWrite();
  ~PartSolidForWrite();
  PartSolidForWrite(const PartSolidForWrite&) = delete;
  PartSolidForWrite& operator=(const PartSolidForWrite&) = delete;

  ComponentPath path;
  PartSolid* solid;
  bool owns; // the record deletes the solid
};

class Assembly3D : public OuterSomethingImp, public ComponentBase, public IfD3Assembly, public IfDocObject {
public:
  explicit Assembly3D(D3Assembly& document);

  // ComponentBase's numbers, 3001 the IfDocObject, 3003 the IfD3Assembly; others as
  // OuterSomethingImp.
  IfSomething* QueryInterface(unsigned id) override;
  unsigned AddRef() override { return OuterSomethingImp::AddRef(); }
  unsigned Release() override { return OuterSomethingImp::Release(); }

  // Each instance leaves its definition and is released; definitions no instance uses are
  // deleted.
  ~Assembly3D() override;

  // IfD3Assembly.
  void CalcDismantleParameters() override;
  bool IsDismantleOn() const override { return dismantleOn_ != 0; }
  void SetDismantleOn(bool on) override;
  bool IsDismantleEnabled() const override { return dismantle_.Count() != 0; }

  // The component scheme.
  IfComponent* FindSubComponent(const ComponentPath& path, unsigned index) override;
  PartSolid* ReturnOpResult() override { return nullptr; }
  // Leaves the colour; false.
  bool GetComponentColor(AdvancedColor& color) const override;
  // False for the assembly itself; otherwise `other`'s global matrix.
  bool GetTransformMatrix(const IfComponent& other, MbMatrix3D& matrix, bool current) const override;
  void GetLumps(SArray<MbLump>& lumps, bool current) override;
  // Deep: whether a top-level instance that is not excluded changed.
  bool IsModified(bool deep) const override;
  D3Document* GetDocOwner() const override;

  // IfDocObject.
  IfComponent* GetTopComponent() override;
  bool ReadCatalog(Catalog& catalog) override;
  void DocumentReadingEnd(MdDocumentOwnerNames& owners, bool reportErrors, bool forceReread) override;

  const std::vector<ComponentInstance*>& GetInstances() const { return instances_; }
  ComponentDefinitionsContainer& GetDefinitions() { return definitions_; }
  const ComponentDefinitionsContainer& GetDefinitions() const { return definitions_; }
  const DismantleComponentsParameters& GetDismantle() const { return dismantle_; }
  // The part solids read and not yet handed out (between reading and its end), or null.
  const std::vector<std::unique_ptr<PartSolidForWrite>>* GetPartSolids() const { return partSolids_.get(); }

private:
  bool ReadSolids(Catalog& catalog, int directory);
  bool ReadExploded(Catalog& catalog);

  D3Assembly& document_;
  ComponentDefinitionsContainer definitions_;
  std::vector<ComponentInstance*> instances_; // each referenced
  DismantleComponentsParameters dismantle_;
  uint8_t dismantleOn_;
  std::unique_ptr<std::vector<std::unique_ptr<PartSolidForWrite>>> partSolids_;
};

class D3Assembly : public D3Document {
public:
  D3Assembly();
  // Releases the assembly; component documents whose last user it was are deleted after it, the
  // last one first, also when the assembly is deleted by its owner rather than by the registry.
  ~D3Assembly() override;

  SysDocumentType GetDocType() const override { return docTypeAssembly; }
  // The base's list, then each top-level instance's component: kind 17 for a fragment, 16 for an
  // assembly, 11 for a part, followed by the component document's own list.
  void GetExternalFilesNames(SPArray<VrtDocExternalFileUse>& list) const override;
  bool IsExistExternalFile(const MdDocumentOwnerNames& owners) const override;
  void D3ReadingEnd(const char* fileName, MdDocumentOwnerNames& owners, bool reportErrors,
                    bool forceReread) override;
  // Directory 170 (false without it), read by the assembly.
  bool JustReadDocument(Catalog& catalog) override;

  Assembly3D& GetAssembly() const { return *assembly_; }

private:
  Assembly3D* assembly_; // one reference held
};

// A new empty assembly to read into.
D3Assembly* CreateD3Assembly(TapeInit);

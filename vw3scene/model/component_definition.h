// Component definitions: the document of one component of an assembly, named once however often
// the component is placed.
//
// An external definition names a file or a fragment of a library of 3D documents; an embedded
// one's document is stored inside the assembly's catalog. The assembly's container reads the
// definitions ("_DE_F" in directory "_DC_D") and the embedded documents (the directories of
// "_DC_D", the i-th for the i-th embedded definition) with the assembly, and loads the external
// documents when the assembly's reading ends, sharing them through the open-document registry.
//
// Stream record of "ComponentDefinition": a kind byte (bit 0 external); for an external one the
// name (MdFileOrLibFragmentName) above stream version 0x0590000A, only the file name
// (OpSmartFileName) up to it; for an embedded one the name above 0x05900013; then an assembly byte
// (bit 0 an assembly). Embedded components are always read as parts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/vw3doc/document/document.h"
#include "platform/vw3doc/document/document_owner_names.h"
#include "platform/vw3doc/document/file_or_lib_fragment_name.h"
#include "platform/vw3doc/tape.h"

class Catalog;
class ComponentInstance;
class D3Document;
class IfComponent;
struct GrReadControlData;

enum : int32_t {
  defFullNameAfter = 0x0590000A,     // external records hold the full name above this
  defEmbeddedNameAfter = 0x05900013, // embedded records hold a name above this
};

// A holder of one document, registered as one of its users while held.
class D3DocumentDefinition {
public:
  D3DocumentDefinition() : document_(nullptr) {}
  D3DocumentDefinition(const D3DocumentDefinition&) = delete;
  D3DocumentDefinition& operator=(const D3DocumentDefinition&) = delete;
  // Holds `document` (RegisterDoc; null: none) and gives back the one held before (UnRegisterDoc).
  virtual void SetDocument(D3Document* document);
  // Gives the document back.
  virtual ~D3DocumentDefinition();

  D3Document* GetDocument() const { return document_; }

protected:
  D3Document* document_;
};

class ComponentDefinition : public D3DocumentDefinition, public TapeBase {
public:
  enum : uint8_t {
    external = 0x01,  // else embedded
    assembly = 0x02,  // else a part
    missing = 0x04,   // the last load found no document
    recursion = 0x08, // the last load met a document being read further up
  };

  ComponentDefinition() : flags_(0) {}
  ~ComponentDefinition() override;

  // Appends the instance unless it is listed; takes it out when listed.
  void AddInstance(ComponentInstance* instance);
  void RemoveInstance(ComponentInstance* instance);
  unsigned InstanceCount() const { return static_cast<unsigned>(instances_.size()); }

  // The document's top component, referenced; null without a document.
  IfComponent* GetTopComponent() const;

  const MdFileOrLibFragmentName& GetName() const { return name_; }
  void SetName(const MdFileOrLibFragmentName& name) { name_ = name; }
  uint8_t GetFlags() const { return flags_; }
  void SetFlags(uint8_t flags) { flags_ = flags; }
  bool IsExternal() const { return (flags_ & external) != 0; }
  bool IsAssembly() const { return (flags_ & assembly) != 0; }

  // The record's reader (the class's read function).
  static void Read(reader& in, ComponentDefinition* definition);

private:
  std::vector<ComponentInstance*> instances_; // not owned
  MdFileOrLibFragmentName name_;
  uint8_t flags_;
};

// Makes `list` the current list of embedded definitions (appended to as their records are read)
// for as long as it lives, and then restores the list current before, whatever ends the reading.
class EmbeddedDefinitionsScope {
public:
  explicit EmbeddedDefinitionsScope(std::vector<ComponentDefinition*>& list);
  ~EmbeddedDefinitionsScope();
  EmbeddedDefinitionsScope(const EmbeddedDefinitionsScope&) = delete;
  EmbeddedDefinitionsScope& operator=(const EmbeddedDefinitionsScope&) = delete;
  // The current list, or null.
  static std::vector<ComponentDefinition*>* Current();

private:
  std::vector<ComponentDefinition*>* saved_;
};

class ComponentDefinitionsContainer {
public:
  ComponentDefinitionsContainer() : owns_(true) {}
  // Deletes the definitions it owns.
  ~ComponentDefinitionsContainer();
  ComponentDefinitionsContainer(const ComponentDefinitionsContainer&) = delete;
  ComponentDefinitionsContainer& operator=(const ComponentDefinitionsContainer&) = delete;

  // Directory "_DC_D" of the current directory: the definitions and the embedded documents; true
  // without the directory. Whether the catalog is without error. A definitions count beyond the
  // bytes left is damage (tapeBadCount); the definitions read before stay.
  bool Read(Catalog& catalog);
  // Loads the external documents and finishes the embedded ones.
  void ReadingEnd(MdDocumentOwnerNames& owners, bool reportErrors, bool forceReread);
  // The external definition's document through LoadReferencedDocument; false for an embedded one.
  bool LoadExternalDocument(ComponentDefinition& definition, MdDocumentOwnerNames& owners, bool reportErrors,
                            bool forceReread);
  // A definition no instance uses any more is taken out and deleted (when owned); the pointer
  // becomes null then.
  void CheckDeleteNecessity(ComponentDefinition*& definition);

  // Holds `definition` (owned when the container owns its items); false when it is held already.
  bool Adopt(ComponentDefinition* definition);
  // Whether `definition` is held.
  bool Holds(const ComponentDefinition* definition) const;

  unsigned Count() const { return static_cast<unsigned>(items_.size()); }
  ComponentDefinition* operator[](unsigned i) const { return items_[i]; }
  bool Owns() const { return owns_; }
  // The held definitions at their indexes in the object table of "_DE_F" as the last Read left
  // it, in increasing order of index: the entries of the instances refer to them by those indexes
  // below their registered counts. A definition taken out is taken out here too.
  const std::vector<std::pair<uint32_t, TapeBase*>>& TableIndexes() const { return tableIndexes_; }

private:
  std::vector<ComponentDefinition*> items_;
  std::vector<std::pair<uint32_t, TapeBase*>> tableIndexes_;
  bool owns_;
};

// The document a definition names. Null with `*recursion` set when the chain of documents being
// read holds the name, or when the registered document of that name refers to one of them; null
// without it for a registered document of another type (docTypeAny accepts any). A fragment is
// read from a library of 3D documents (catalog name "3D Vertal-Documents library") as the type
// its directory's kind nibble gives (1 a part, 2 an assembly, any other nibble type 2); a file is
// read by file name. Files open for reading only; with control bit 0 a library that does not open
// or is no such library is reported (fileErrorOpen, fileErrorNotLibrary).
D3Document* LoadReferencedDocument(const MdFileOrLibFragmentName& name, SysDocumentType type,
                                   MdDocumentOwnerNames* owners, GrReadControlData& control, bool forceReread,
                                   bool* recursion);

// The catalog name of a library of 3D documents.
extern const char* const d3LibraryCatalogName;

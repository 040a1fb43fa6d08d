#pragma once
// Assembly documents for the tests of the viewer, written as images (part_document.h) at any
// version: the definitions with their embedded part documents, the instances (each stream holds
// its definition's record), stored part solids, exploded-view steps and the switch file 65535.
// The records are written by classes of the kit's own registered under the stored class names
// only while a document is being made, so that reading always meets the viewer's classes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw3doc/document/file_or_lib_fragment_name.h"
#include "testkit/scene/part_document.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"

namespace testkit {

// Numbers of the image that stand for the text names of the definitions' directory and stream.
enum : int {
  imageDirDefinitions = -1,   // "_DC_D"
  imageEntryDefinitions = -2, // "_DE_F"
};

struct DefinitionContent {
  bool external = true;
  MdFileOrLibFragmentName name;
  bool assembly = false;
  // The part document stored in the assembly for an embedded definition (null: no directory).
  std::shared_ptr<PartDocumentContent> embedded;
};

struct InstanceContent {
  bool assembly = false;
  uint32_t number = 1;
  MbPlacement3D placement;
  // The index of the definition; -1 a null reference; -2 a reference to another instance.
  int definition = 0;
  // Written as the definition reference in place of the one `definition` gives (not held).
  const TapeBase* definitionObject = nullptr;
  uint32_t stamp = 0x12345678u;
  bool excluded = false;
  uint8_t shown = 1;
  int32_t version = 0; // 0: the catalog's
};

struct StoredSolidContent {
  std::vector<uint32_t> path;
  const TapeBase* shell = nullptr; // normally the face shell of a solid
  int directory = 160;             // 160 or 170
  int64_t pathCount = -1;          // the count written, -1 the path's own
};

struct StepContent {
  MbVector3D offset;
  std::vector<std::vector<uint32_t>> paths;
  int64_t pathCount = -1; // the count of paths written, -1 their own
};

struct AssemblyDocumentContent {
  EntryName catalogName = EntryName(6);
  int32_t catalogVersion = TAPE_CURRENT_VERSION;
  ViewProjection view;
  uint32_t changeStamp = 0x00ABCDEFu;
  bool withContentDirectory = true; // directory 170
  bool withCount = true;            // entry 109
  // "_DC_D" and "_DE_F"
  bool withDefinitions = true;
  int32_t definitionsVersion = 0; // 0: the catalog's
  int64_t definitionsCount = -1;  // the count written, -1 their own
  bool definitionsOwned = true;   // the owning byte of "_DE_F"
  std::vector<DefinitionContent> definitions;
  // Directory 110.
  bool withInstancesDirectory = true;
  std::vector<InstanceContent> instances;
  // The instances refer to their definitions by the table indexes of "_DE_F" (the entries'
  // registered counts cover them), not by records of their own. Takes effect with "_DE_F" and
  // instances of a version that stores the registered count.
  bool definitionsAcrossEntries = false;
  // A definition record written alone in directory 110 (as if it were an instance).
  bool definitionInInstances = false;
  // Objects written in "_DE_F" after the definitions (counted with them), and objects each written
  // alone in a file of directory 110 after the instances: what a damaged document holds where a
  // definition or an instance belongs (not held).
  std::vector<const TapeBase*> foreignDefinitions;
  std::vector<const TapeBase*> foreignInstances;
  std::vector<StoredSolidContent> solids;
  // Directory 140.
  bool withExplodedDirectory = false;
  bool withSwitch = false;
  uint8_t explodedSwitch = 1;
  std::vector<StepContent> steps;
};

// An external definition of a file (or a fragment of it).
DefinitionContent ExternalDefinition(const std::string& fileName, bool assembly = false,
                                     const std::string& fragment = std::string());
// An embedded definition holding `part`.
DefinitionContent EmbeddedDefinition(const PartDocumentContent& part,
                                     const std::string& name = std::string());
InstanceContent Instance(uint32_t number, int definition, const MbPlacement3D& placement = MbPlacement3D(),
                         bool assembly = false);

// A record of the stored class "Detail3D" (a body, which no stream holds), for the places of
// definitions and instances; written only while an assembly is made.
const TapeBase* Detail3DRecord();

CatalogImage MakeAssemblyImage(const AssemblyDocumentContent& content);

} // namespace testkit

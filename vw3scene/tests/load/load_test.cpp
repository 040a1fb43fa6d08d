// The library as a host loads it: by path, its classes registered while it is loaded and gone
// after, its entry points found under their plain names, its string table in its module, and the
// documents still listed at unload left to their owners.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/dynload/library.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/doc_reader.h"
#include "platform/vw3doc/document/document.h"
#include "platform/vw3doc/tape.h"
#include "platform/winui/base/module.h"
#include "vw3scene/model/component_instance.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using ReaderFactory = VertalDocReader* (*)(bool, Catalog&);

const char* const kClasses[] = {"Detail3D", "ComponentDefinition", "PartInstance", "AssemblyInstance"};
const char* const kEntryPoints[] = {"CREATEREADER3D", "CREATEVIEW3D", "OpenSpcDocument"};

// A document left listed at unload; a root of the process's memory, so that it is not a leak.
VertalDocument* leftListed = nullptr;

// The lines of the process's memory map that map the file at `path`.
size_t MappedLines(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  size_t count = 0;
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
      ++count;
  return count;
}

TEST(Vw3sceneLoad, ClassesEntryPointsAndStringsLiveWhileLoaded) {
  HMODULE library = LoadLibrary(VW3SCENE_LIBRARY);
  ASSERT_NE(library, nullptr) << GetLastLoadErrorText();

  // "Detail3D" reads as no body; the others make an empty object nobody holds yet.
  const TapeClass* detail = TapeClass::Find("Detail3D");
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->Create()(), nullptr);
  const TapeClass* definition = TapeClass::Find("ComponentDefinition");
  ASSERT_NE(definition, nullptr);
  TapeBase* made = definition->Create()();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(TapeClass::FindOf(made), definition);
  EXPECT_NE(definition->Cast()(made), nullptr);
  delete made;
  for (const char* name : {"PartInstance", "AssemblyInstance"}) {
    const TapeClass* cls = TapeClass::Find(name);
    ASSERT_NE(cls, nullptr) << name;
    TapeBase* object = cls->Create()();
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(TapeClass::FindOf(object), cls) << name;
    IfComponent* component = static_cast<ComponentInstance*>(cls->Cast()(object));
    ASSERT_NE(component, nullptr) << name;
    EXPECT_EQ(component->AddRef(), 1u) << name; // it was made at use count 0
    EXPECT_EQ(component->Release(), 0u) << name;
  }
  // The exported names are plain, each found at one address.
  for (const char* name : kEntryPoints) {
    void* first = GetProcAddress(library, name);
    EXPECT_NE(first, nullptr) << name;
    EXPECT_EQ(GetProcAddress(library, name), first) << name;
  }
  char text[256] = {};
  EXPECT_GT(LoadString(InstanceOfLibrary(library), 100, text, sizeof text), 0);
  EXPECT_FALSE(std::string(text).empty());

  EXPECT_TRUE(FreeLibrary(library));
}

TEST(Vw3sceneLoad, UnloadingRemovesTheClassesAndLeavesListedDocuments) {
  HMODULE library = LoadLibrary(VW3SCENE_LIBRARY);
  ASSERT_NE(library, nullptr) << GetLastLoadErrorText();
  // A part read through the factory stays listed (nobody bound it) when the library goes.
  Catalog catalog(VW3SCENE_LOAD_PART, catalogRead);
  ASSERT_FALSE(catalog.IsError());
  auto factory = reinterpret_cast<ReaderFactory>(GetProcAddress(library, "CREATEREADER3D"));
  ASSERT_NE(factory, nullptr);
  VertalDocReader* reader = factory(true, catalog);
  ASSERT_NE(reader, nullptr);
  leftListed = reader->ReadDocument();
  delete reader;
  ASSERT_NE(leftListed, nullptr);

  EXPECT_GT(MappedLines(VW3SCENE_LIBRARY), 0u);
  EXPECT_TRUE(FreeLibrary(library));
  // Unloaded: the loader has it no more, nor is its file mapped, and its classes left the registry.
  HMODULE kept = GetLoadedLibrary(VW3SCENE_LIBRARY);
  EXPECT_EQ(kept, nullptr);
  if (kept != nullptr) FreeLibrary(kept);
  EXPECT_EQ(MappedLines(VW3SCENE_LIBRARY), 0u);
  for (const char* name : kClasses) EXPECT_EQ(TapeClass::Find(name), nullptr) << name;
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__asan_address_is_poisoned(leftListed), 0); // not deleted by the registry at unload
#endif

  // Loaded again, it registers its classes and finds its entry points anew.
  HMODULE again = LoadLibrary(VW3SCENE_LIBRARY);
  ASSERT_NE(again, nullptr) << GetLastLoadErrorText();
  for (const char* name : kClasses) EXPECT_NE(TapeClass::Find(name), nullptr) << name;
  for (const char* name : kEntryPoints) EXPECT_NE(GetProcAddress(again, name), nullptr) << name;
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(MappedLines(VW3SCENE_LIBRARY), 0u);
}

} // namespace

// The library as a host loads it: by path, its classes registered while it is loaded and gone
// after, its entry points found under their plain names, its string table in its module, and the
// documents still listed at unload left to their owners.
#include <gtest/gtest.h>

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

  EXPECT_TRUE(FreeLibrary(library));
  if (HMODULE kept = GetLoadedLibrary(VW3SCENE_LIBRARY)) {
    // The libraries beneath bind some of their template symbols to this library's copies, and
    // the loader keeps them (they hold unique symbols of the standard library), so it keeps this
    // one too: what unloading does cannot be seen in this process.
    FreeLibrary(kept);
    GTEST_SKIP() << "the dynamic loader keeps the library after its last reference went";
  }
  for (const char* name : kClasses) EXPECT_EQ(TapeClass::Find(name), nullptr) << name;
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__asan_address_is_poisoned(leftListed), 0); // not deleted by the registry at unload
#endif
}

} // namespace

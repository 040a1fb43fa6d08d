/*
 * Checks how string resources are found and copied, both by the free LoadString and through
 * TModule. A ModuleResources object registers a table of UTF-8 texts under a module instance for
 * as long as it lives, and a lookup by that instance and an id gives the text in the code page.
 * The tests go through cuts to the buffer, tables laid over one another, characters the code page
 * lacks, and a library whose table goes away when it is unloaded.
 */
#include "platform/winui/base/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/dynload/library.h"

namespace {

const std::string resourceLibrary = WINUI_TEST_RESOURCES;
const char* const cancelCp1251 = "\xCE\xF2\xEC\xE5\xED\xE0"; // "Отмена"

} // namespace

TEST(Module, StringsAreHeldAsCodePageTextAndCutToTheBuffer) {
  const ModuleResources table(ThisInstance(), {{1, "Отмена"}, {2, ""}, {3, "ok"}});
  EXPECT_TRUE(table.Exact());
  struct Case {
    uint32_t id;
    int32_t size;
    int32_t copied;
    std::string text;
  };
  // Text 1 takes 6 bytes and a terminator: size 7 holds it whole, size 6 cuts it to 5 characters,
  // and size 1 has room for the terminator alone.
  const Case cases[] = {
      {1, 64, 6, cancelCp1251},
      {1, 7, 6, cancelCp1251},
      {1, 6, 5, std::string(cancelCp1251, 5)}, // one byte a character: any cut is a whole character
      {1, 1, 0, ""},
      {2, 64, 0, ""},
      {3, 64, 2, "ok"},
      {99, 64, 0, ""}, // missing
  };
  for (const Case& c : cases) {
    char buf[64];
    // The fill leaves no zero byte in the buffer, so the comparison below holds only if LoadString
    // wrote the terminator itself.
    std::fill(buf, buf + sizeof buf, 'x');
    EXPECT_EQ(LoadString(ThisInstance(), c.id, buf, c.size), c.copied) << c.id << " " << c.size;
    EXPECT_EQ(std::string(buf), c.text) << c.id << " " << c.size;
  }
  char untouched[4] = "abc";
  // Size 0 has no room even for a terminator, so the buffer must stay as it was.
  EXPECT_EQ(LoadString(ThisInstance(), 1, untouched, 0), 0);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(LoadString(ThisInstance(), 1, nullptr, 10), 0);
  EXPECT_EQ(LoadString(nullptr, 1, untouched, 4), 0);
}

TEST(Module, TablesComeAndGoWithTheirRegistration) {
  {
    const ModuleResources first(ThisInstance(), {{10, "first"}, {11, "only in first"}});
    {
      const ModuleResources second(ThisInstance(), {{10, "second"}});
      const TModule module("test", ThisInstance());
      EXPECT_EQ(module.LoadString(10), "second"); // the table registered last answers
      // An id the newer table lacks is still looked for in the older one.
      EXPECT_EQ(module.LoadString(11), "only in first");
    }
    EXPECT_EQ(TModule("test", ThisInstance()).LoadString(10), "first");
  }
  char buf[16];
  EXPECT_EQ(LoadString(ThisInstance(), 10, buf, sizeof buf), 0);
  EXPECT_EQ(LoadString(ThisInstance(), 11, buf, sizeof buf), 0);
}

TEST(Module, TextsTheCodePageCannotHoldAreReported) {
  const ModuleResources table(ThisInstance(), {{20, "Отмена"}, {21, "日本"}});
  // One text that does not fit makes the whole table inexact, though text 20 converts fully; each
  // of the two characters lost becomes one question mark.
  EXPECT_FALSE(table.Exact());
  EXPECT_EQ(TModule("test", ThisInstance()).LoadString(21), "??");
}

TEST(Module, ModuleObjectOfTheProgram) {
  const ModuleResources table(ThisInstance(), {{30, "Отмена"}});
  const TModule module("host.exe", ThisInstance());
  EXPECT_EQ(module.GetName(), "host.exe");
  EXPECT_EQ(module.GetHandle(), ThisInstance());
  EXPECT_EQ(static_cast<HINSTANCE>(module), ThisInstance());
  EXPECT_EQ(module.LoadString(30), cancelCp1251);
  EXPECT_EQ(module.LoadString(31), "");
  char buf[8];
  EXPECT_EQ(module.LoadString(30, buf, sizeof buf), 6);

  // The program's module file is the program, whatever the module is named.
  const std::string path = GetHostProgramPath();
  EXPECT_EQ(module.GetModuleFileName(), path);
  char small[5];
  // Five bytes hold four characters and the terminator, and the count returned leaves the
  // terminator out.
  EXPECT_EQ(module.GetModuleFileName(small, sizeof small), 4);
  EXPECT_EQ(std::string(small), path.substr(0, 4));
  EXPECT_EQ(TModule("none", nullptr).GetModuleFileName(), "");
  EXPECT_EQ(TModule(nullptr, nullptr).GetName(), "");
}

TEST(Module, ALoadedLibrarysStringsAreSeenUntilItIsUnloaded) {
  HMODULE lib = LoadLibrary(resourceLibrary);
  ASSERT_NE(lib, nullptr) << GetLastLoadErrorText();
  auto moduleOf = reinterpret_cast<const TModule* (*)()>(GetProcAddress(lib, "winui_test_module"));
  auto exact = reinterpret_cast<bool (*)()>(GetProcAddress(lib, "winui_test_strings_exact"));
  ASSERT_TRUE(moduleOf && exact);
  const TModule* module = moduleOf();
  // Strings are looked up by this instance, not by the library handle; the local copy still serves
  // as a key once the library is gone.
  const HINSTANCE instance = InstanceOfLibrary(lib);
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(instance, ThisInstance());
  EXPECT_EQ(module->GetHandle(), instance);
  EXPECT_EQ(module->GetName(), "resources.dll"); // a label: no such file exists
  EXPECT_EQ(module->GetModuleFileName(), resourceLibrary);
  EXPECT_TRUE(exact());

  char buf[128];
  EXPECT_EQ(LoadString(instance, 100, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, cancelCp1251);
  EXPECT_EQ(Cp1251ToUtf8(module->LoadString(101)),
            "Ошибка загрузки подсистемы\n\"%s\"\n\nКод ошибки - %d\n%s");
  EXPECT_EQ(module->LoadString(102), "plain");
  EXPECT_EQ(LoadString(ThisInstance(), 100, buf, sizeof buf), 0); // another module's table

  // After this call moduleOf, exact and module must not be used, as they come from the unloaded
  // library; the lookups below need only the saved instance.
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_FALSE(IsModuleLoaded(resourceLibrary));
  EXPECT_EQ(LoadString(instance, 100, buf, sizeof buf), 0);
  EXPECT_EQ(LoadString(instance, 102, buf, sizeof buf), 0);
}

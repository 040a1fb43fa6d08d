/*
 * Checks the module object of the attribute library: that repeated calls give the same one, that
 * it stands for the loaded library, that its string table holds the expected texts, and that two
 * persistent classes can be found and created by name. The tests share no state of their own and
 * can run in any order.
 */
#include "vrtattr/model/module.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/system/res_id.h"
#include "vrtattr/model/attribute_type.h"

TEST(AtrModule, IsTheLibrarysOwnModule) {
  TModule* module = GetAtrModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module, GetAtrModule());
  EXPECT_EQ(module->GetName(), "atr.dll");
  // The instance of the library that holds the model's code, not the test program's.
  EXPECT_EQ(module->GetHandle(), InstanceOfAddress(reinterpret_cast<const void*>(&CreateNameFromNumber)));
  // The library as the loader opened it, by its versioned name.
  const std::string path = module->GetModuleFileName(), soname = VRTATTR_SONAME;
  // Without this guard a path shorter than the name would make the unsigned subtraction below wrap
  // round, and substr would throw.
  ASSERT_GE(path.size(), soname.size() + 1);
  EXPECT_EQ(path.substr(path.size() - soname.size() - 1), "/" + soname);
}

TEST(AtrModule, StringTable) {
  struct Case {
    uint32_t id;
    const char* utf8;
  };
  for (const Case& c : {Case{16046, "Не могу открыть файл \n\"%s\""}, Case{16048, "Открытие библиотеки"},
                        Case{16223, "Библиотека типов атрибутов \n\"%s\"\nустаревшей версии недоступна для "
                                    "конвертации.\nФайл библиотеки закрыт для записи."},
                        Case{16224, "%s\\%sСтарая версия.qla"}}) {
    std::string expected;
    // The literals here are UTF-8 while the table's texts are in code page 1251, so they are
    // converted before the comparison.
    ASSERT_TRUE(Utf8ToCp1251(c.utf8, expected)) << c.id;
    EXPECT_EQ(std::string(ItResId(c.id, *GetAtrModule())), expected) << c.id;
  }
  EXPECT_TRUE(ItResId(16001, *GetAtrModule()).IsEmpty()); // the option ids have no texts
  EXPECT_TRUE(ItResId(16002, *GetAtrModule()).IsEmpty());
}

TEST(AtrModule, PersistentClassesAreRegistered) {
  for (const char* name : {"StHeader", "AtAttributeType"}) {
    const TapeClass* cls = TapeClass::Find(name);
    ASSERT_NE(cls, nullptr) << name;
    // Create() returns the factory function and the second pair of brackets calls it.
    TapeBase* made = cls->Create()();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(cls->Cast()(made), nullptr);
    delete made;
  }
}

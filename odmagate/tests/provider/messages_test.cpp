/*
 * Checks the provider's texts on their way from a numeric id to a message box. ResourceText finds
 * a text by its id and may swap in a translation from a dictionary, FormatResourceText fills in
 * the conversions, and ShowProviderError shows the result over an owner window. The provider holds
 * its texts in code page 1251 while the literals here are UTF-8, so Russian text is converted on
 * its way in or out.
 */
#include "odmagate/provider/messages.h"

#include <gtest/gtest.h>

#include "odmagate/provider/dictionary.h"
#include "odmagate/provider/server.h"
#include "odmagate/tests/provider/provider_check.h"
#include "odmagate/tests/provider/temp_directory.h"
#include "platform/winui/window/window.h"

using odmagate_test::Boxes;
using odmagate_test::TempDirectory;

namespace {

// Serves the one test that reads the recorded boxes; the text tests need no fixture.
class MessagesTest : public odmagate_test::ProviderTest {};

// An id without a text gives a null pointer, which must not reach a std::string. "(none)" stands
// in for it, so a missing text shows up as a readable mismatch.
std::string Utf8Resource(uint32_t id, FsDictionary* dictionary = nullptr) {
  const char* text = ResourceText(id, dictionary);
  return text ? Cp1251ToUtf8(text) : "(none)";
}

} // namespace

TEST(ResourceText, TheProvidersStringsAreItsOwnTexts) {
  const struct {
    uint32_t id;
    const char* text;
  } cases[] = {
      {1001, "Система управления документами не зарегистрирована для вызывающего приложения."},
      {1002, "Ошибка инициализации системы управления документами."},
      {1003, "Система управления документами не поддерживает запрашиваемую версию API."},
      {1004, "Система управления документами отказывает вызываемому приложению в доступе."},
      {1005, "Идентификатор документа неверный или ссылается на удаленный документ."},
      {1006, "Ошибка выполнения операции в системе управления документами."},
      {1007, "Неверный идентификатор системы управления документами."},
      {1008, "Система управления документами не может получить доступ к документу,\nтак как обслуживающее "
             "приложение недоступно."},
      {1009,
       "Система управления документами не может получить доступ к документу,\nтак как он заархивирован."},
      {1010, "Тип атрибута неизвестен системе управления документами.\n\nТип : \t\tODM_DMS_DEFINED\n"
             "Идентификатор : \t%s"},
      {1011, "Система управления документами не поддерживает запись указанного атрибута.\n\nТип : "
             "\t\tODM_DMS_DEFINED\nИдентификатор : \t%s"},
      {1120, "Ошибка загрузки подсистемы\n\"%s\"\n\nКод ошибки - %d\n%s"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Resource(c.id), c.text) << c.id;
  // The ids on either side of the run 1001 to 1011 have no text, which a caller sees as null.
  EXPECT_EQ(ResourceText(1000), nullptr);
  EXPECT_EQ(ResourceText(1012), nullptr);
  EXPECT_EQ(ProviderModule().GetName(), "ODMA Connection Manager");
  EXPECT_EQ(std::string(providerCaption), "ODMA Connection Manager");
}

// The dictionary is keyed by the Russian text itself, not by the id. A translation may drop tabs
// and line breaks, as the one for 1010 does, but its conversions must come in the same order: %s,
// %d, %s for 1120 against %d, %s, %s in the dictionary is refused.
TEST(ResourceText, ATranslationIsUsedOnlyWithTheOriginalsConversions) {
  TempDirectory dir;
  std::string lines;
  for (
      const char* line : {
          R"("Ошибка загрузки подсистемы\n\"%s\"\n\nКод ошибки - %d\n%s" "Code %d loading %s: %s")",
          R"("Ошибка инициализации системы управления документами." "Initialisation failed.")",
          R"("Тип атрибута неизвестен системе управления документами.\n\nТип : \t\tODM_DMS_DEFINED\nИдентификатор : \t%s" "Unknown attribute %s")",
      })
    lines += Utf8ToCp1251(line) + "\n";
  // The file's lines in the order of their keys: "Ош" twice, then "Ти".
  FsLangDictionary dictionary(dir.Write("odmagate.dic", lines).c_str());
  // Must hold before the lookups: with no dictionary loaded the two fallback checks below would
  // pass without proving anything.
  ASSERT_TRUE(dictionary.IsLoaded());
  EXPECT_EQ(Utf8Resource(1002, &dictionary), "Initialisation failed.");
  EXPECT_EQ(Utf8Resource(1010, &dictionary), "Unknown attribute %s");
  // Arguments swapped: the translation would take the code for a text. The original stands.
  EXPECT_EQ(Utf8Resource(1120, &dictionary), "Ошибка загрузки подсистемы\n\"%s\"\n\nКод ошибки - %d\n%s");
  // Without a translation the original stands as well.
  EXPECT_EQ(Utf8Resource(1001, &dictionary), "Система управления документами не зарегистрирована для "
                                             "вызывающего приложения.");
}

TEST(FormatResourceText, FillsTheConversionsWithoutAFixedBuffer) {
  const std::string name(1023, 'N');
  const std::string text = FormatResourceText(1010, {name});
  EXPECT_NE(text.find("\t" + name), std::string::npos); // the whole name, where a 1024-byte buffer cut it
  // The text of 1010 ends with its %s, so the filled text has to end with all 1023 characters of
  // the name.
  EXPECT_EQ(text.substr(text.size() - name.size()), name);
  EXPECT_EQ(FormatResourceText(1120, {"/lib/x.so", 2, "missing"}),
            Utf8ToCp1251("Ошибка загрузки подсистемы\n\"/lib/x.so\"\n\nКод ошибки - 2\nmissing"));
  // An id without a text formats to an empty string, even when arguments are given.
  EXPECT_EQ(FormatResourceText(999, {name}), "");
}

TEST_F(MessagesTest, ErrorBoxesCarryTheCaptionAndTheErrorIcon) {
  HWND owner = CreateWindowObject(nullptr, "host");
  EXPECT_EQ(ShowProviderError(owner, Utf8ToCp1251("Ошибка")), IDOK);
  // An empty text shows no box and returns 0, so the count below stays at the one box of the call
  // before.
  EXPECT_EQ(ShowProviderError(nullptr, ""), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].owner, owner);
  EXPECT_EQ(Boxes()[0].text, "Ошибка");
  EXPECT_EQ(Boxes()[0].caption, "ODMA Connection Manager");
  EXPECT_EQ(Boxes()[0].flags, uint32_t{MB_OK | MB_ICONERROR});
  DestroyWindow(owner);
}

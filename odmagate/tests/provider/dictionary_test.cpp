#include "odmagate/provider/dictionary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "odmagate/tests/provider/temp_directory.h"
#include "platform/codepage/codepage.h"
#include "platform/winui/base/module.h"
#include "platform/winui/window/menu.h"
#include "platform/winui/window/window.h"

using odmagate_test::TempDirectory;

namespace {

// Code-page text from the UTF-8 of the test's source.
std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

// A dictionary file of these lines (UTF-8 in the source, code page in the file), each ended by a
// line feed.
std::string WriteDictionary(const TempDirectory& dir, std::initializer_list<const char*> lines) {
  std::string content;
  for (const char* line : lines) content += Cp(line) + "\n";
  return dir.Write("odmagate.dic", content);
}

// TranslateString of a UTF-8 text into a buffer of `size` bytes; the UTF-8 of what the buffer then
// holds, or "(none)" when nothing was translated.
std::string Translated(FsDictionary& dictionary, const char* utf8, int32_t size = 256) {
  const std::string source = Cp(utf8);
  std::vector<char> target(static_cast<size_t>(std::max(size, 1)), '\x01');
  if (!dictionary.TranslateString(source.c_str(), target.data(), size)) return "(none)";
  return Cp1251ToUtf8(target.data());
}

// The lines of the dictionary the cases below share, in the order of their keys: "&Ф" (0x26), "Ca"
// (0x43), "Ok" (0x4F), the tab's key "\t" (0x5C), then Cyrillic keys from 0xC0 on.
const std::initializer_list<const char*> commonLines = {
    R"("&Файл" "&File")",   R"("Cancel" "Отмена")",         R"("Ok" "Ок")",
    R"("\tТаб" "\tTab")",   R"("Закрыть" "Close")",         R"("Открыть" "Open")",
    R"("Отмена" "Cancel")", R"("Файл \"а\"" "File \"a\"")", R"("Файл" "File")",
};

} // namespace

TEST(FistTwoLetter, KeyOfAText) {
  struct Case {
    std::string text;
    unsigned char first, second;
  };
  const Case cases[] = {
      {"\tx", '\\', 't'},  {"\nx", '\\', 'n'},         {"\rx", '\\', 'r'},
      {"\"x", '\\', '"'},  {"\\x", '\\', '\\'},        {"ab", 'a', 'b'},
      {"a", 'a', 0},       {"a\"b", 'a', 0}, // a double quote second
      {"a\tb", 'a', '\t'}, {Cp("Отмена"), 0xCE, 0xF2}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    const FistTwoLetter key = FistTwoLetter::Of(c.text);
    EXPECT_EQ(key.key[0], c.first) << c.text;
    EXPECT_EQ(key.key[1], c.second) << c.text;
    EXPECT_EQ(key.offset, 0u);
  }
  // Ordered by unsigned bytes: Cyrillic letters come after Latin ones.
  EXPECT_TRUE(FistTwoLetter::Of("Ca") < FistTwoLetter::Of(Cp("Ок")));
  EXPECT_TRUE(FistTwoLetter::Of("a") < FistTwoLetter::Of("a\x01"));
  EXPECT_FALSE(FistTwoLetter::Of("ab") < FistTwoLetter::Of("abc"));
  EXPECT_TRUE(FistTwoLetter::Of("ab") == FistTwoLetter::Of("abc"));
}

TEST(DictionaryPath, ReplacesTheLibraryEnding) {
  struct Case {
    const char* library;
    const char* dictionary;
  };
  const Case cases[] = {
      {"/opt/cad/libodmagate.so", "/opt/cad/libodmagate.dic"},
      {"/opt/cad/ODMAGATE.DLL", "/opt/cad/ODMAGATE.dic"},
      {"/opt/cad/odmagate.Dll", "/opt/cad/odmagate.dic"},
      {"x.SO", "x.dic"},
      {"/opt/cad/libodmagate.so.1", "/opt/cad/libodmagate.so.1"},
      {"/opt/cad/odmagate", "/opt/cad/odmagate"},
      {".dll", ".dll"},
      {".so", ".so"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DictionaryPath(c.library), c.dictionary) << c.library;
}

TEST(FsLangDictionary, WithoutItsFileChangesNothing) {
  const TempDirectory dir;
  FsLangDictionary missing((dir / "none.dic").c_str());
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.GetPath(), dir / "none.dic");
  EXPECT_EQ(Translated(missing, "Отмена"), "(none)");
  const char list[] = "\xCE\xF2\xEC\xE5\xED\xE0\0\0";
  EXPECT_EQ(missing.TranslateStringList(list), list);
  const HWND window = CreateWindowObject(nullptr, "Отмена");
  missing.TranslateWindow(window);
  EXPECT_EQ(GetWindowText(window), "Отмена");
  DestroyWindow(window);

  FsLangDictionary empty(dir.Write("empty.dic", "").c_str()); // an empty file cannot be mapped
  EXPECT_FALSE(empty.IsLoaded());
  FsLangDictionary none(nullptr);
  EXPECT_FALSE(none.IsLoaded());
}

TEST(FsLangDictionary, TranslatesResourceTexts) {
  const TempDirectory dir;
  FsLangDictionary dictionary(WriteDictionary(dir, commonLines).c_str());
  ASSERT_TRUE(dictionary.IsLoaded());
  struct Case {
    const char* source;
    const char* translation;
  };
  const Case cases[] = {
      {"Отмена", "Cancel"},
      {"  Отмена ", "  Cancel "},   // the blanks around come back
      {"^Файл", "^File"},           // looked up as "&Файл", its "&" given back as "^"
      {"Файл \"а\"", "File \"a\""}, // escaped double quotes
      {"\tТаб", "\tTab"},
      {"Закрыть", "Close"},
      {"Открыть", "Open"},
      {"Файл", "File"},
      {"Отмена!", "(none)"},
      {"Неизвестно", "(none)"},
      {"Cancel", "(none)"}, // resource texts of Latin letters only are not looked up
      {"Ok", "(none)"},
      {"   ", "(none)"},
      {"", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Translated(dictionary, c.source), c.translation) << c.source;
}

TEST(FsLangDictionary, CutsTheTranslationToTheTarget) {
  const TempDirectory dir;
  FsLangDictionary dictionary(WriteDictionary(dir, commonLines).c_str());
  struct Case {
    const char* source;
    int32_t size;
    const char* translation;
  };
  const Case cases[] = {
      {"  Отмена ", 10, "  Cancel "},
      {"  Отмена ", 9, "  Cancel"},
      {"  Отмена ", 5, "  Ca"},
      {"  Отмена ", 2, " "},
      {"  Отмена ", 1, ""},
      {"  Отмена ", 0, "(none)"},
      {"^Файл", 2, "^"},
      {"^Файл", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Translated(dictionary, c.source, c.size), c.translation) << c.source << " " << c.size;

  // In place, as LoadTranslatedString does it.
  char buffer[32];
  std::strcpy(buffer, Cp("Отмена").c_str());
  EXPECT_TRUE(dictionary.TranslateString(buffer, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Cancel");
  EXPECT_FALSE(dictionary.TranslateString(nullptr, buffer, sizeof buffer));
  EXPECT_FALSE(dictionary.TranslateString(buffer, nullptr, sizeof buffer));
}

TEST(FsLangDictionary, ResolvesEscapesOneAfterAnother) {
  const TempDirectory dir;
  FsLangDictionary dictionary(WriteDictionary(dir,
                                              {
                                                  R"("Ж\n\t\r" "two\\three")", // key Ж and a line feed
                                                  R"("Ж\\n" "one")", // \n first: a backslash and a line feed
                                              })
                                  .c_str());
  EXPECT_EQ(Translated(dictionary, "Ж\\\n"), "one");
  EXPECT_EQ(Translated(dictionary, "Ж\\n"), "(none)");
  // \t is resolved before \\: the second backslash of "\\t" and the t make a tab.
  EXPECT_EQ(Translated(dictionary, "Ж\n\t\r"), "two\\\three");
}

TEST(FsLangDictionary, SkipsLinesOfAnotherForm) {
  const TempDirectory dir;
  FsLangDictionary dictionary(WriteDictionary(dir,
                                              {
                                                  "Жук \"no quote first\"",
                                                  R"("Жук no end)",
                                                  R"("Жук" no translation)",
                                                  R"("Жук" "no end)",
                                                  R"("Жук" and then "Beetle")",
                                              })
                                  .c_str());
  EXPECT_EQ(Translated(dictionary, "Жук"), "Beetle");
}

TEST(FsLangDictionary, TranslatesWindowTrees) {
  const TempDirectory dir;
  FsLangDictionary dictionary(WriteDictionary(dir, commonLines).c_str());
  const HWND dialog = CreateWindowObject(nullptr, "Открыть");
  const HWND ok = CreateWindowObject(dialog, "Ok");
  const HWND cancel = CreateWindowObject(dialog, " Отмена ");
  const HWND group = CreateWindowObject(dialog, "Unknown");
  const HWND inner = CreateWindowObject(group, "Закрыть");
  const HWND deeper = CreateWindowObject(inner, "Cancel");
  const HWND number = CreateWindowObject(dialog, "123");
  dictionary.TranslateWindow(dialog);
  EXPECT_EQ(GetWindowText(dialog), "Open");
  EXPECT_EQ(GetWindowText(ok), "Ок"); // window texts of Latin letters are looked up
  EXPECT_EQ(GetWindowText(cancel), " Cancel ");
  EXPECT_EQ(GetWindowText(group), "Unknown");
  EXPECT_EQ(GetWindowText(inner), "Close");
  EXPECT_EQ(GetWindowText(deeper), "Отмена");
  EXPECT_EQ(GetWindowText(number), "123");
  DestroyWindow(dialog);
  dictionary.TranslateWindow(dialog); // no longer a window
}

TEST(FsLangDictionary, TranslatesStringLists) {
  const TempDirectory dir;
  FsLangDictionary dictionary(WriteDictionary(dir, commonLines).c_str());
  const std::string list = Cp("Отмена") + '\0' + "Unknown" + '\0' + Cp("  Файл") + '\0' + '\0';
  const char* translated = dictionary.TranslateStringList(list.c_str());
  ASSERT_NE(translated, list.c_str());
  EXPECT_EQ(std::string(translated, 23), std::string("Cancel\0Unknown\0  File\0\0", 23));
  // The list buffer of the last call may be given again.
  const char* again = dictionary.TranslateStringList(translated);
  EXPECT_EQ(std::string(again, 23), std::string("Cancel\0Unknown\0  File\0\0", 23));

  EXPECT_EQ(dictionary.TranslateStringList(nullptr), nullptr);
  const char empty[] = "";
  EXPECT_EQ(dictionary.TranslateStringList(empty), empty);

  // A text longer than an item of the list is cut, and one that fits no target stays as it is.
  const std::string longText(3000, '\xC0');
  const std::string longList = longText + '\0' + Cp("Отмена") + '\0' + '\0';
  const char* cut = dictionary.TranslateStringList(longList.c_str());
  EXPECT_EQ(std::string(cut), std::string(1027, '\xC0'));
  EXPECT_STREQ(cut + 1028, "Cancel");
  EXPECT_EQ(cut[1028 + 7], '\0');
}

TEST(FsLangDictionary, TranslatesMenusKeepingSubmenusAndIds) {
  const TempDirectory dir;
  FsLangDictionary dictionary(WriteDictionary(dir, commonLines).c_str());
  const HMENU bar = CreateMenu();
  const HMENU popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(popup, MF_STRING, 5, "Отмена"));
  ASSERT_TRUE(AppendMenu(popup, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(popup, MF_STRING, 6, "Cancel"));
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<uintptr_t>(popup), "^Файл"));
  ASSERT_TRUE(AppendMenu(bar, MF_STRING, 7, "Закрыть"));
  ASSERT_TRUE(AppendMenu(bar, MF_STRING, 8, "Неизвестно"));
  dictionary.TranslateMenu(bar);
  EXPECT_EQ(GetMenuString(bar, 0, MF_BYPOSITION), "^File");
  EXPECT_EQ(GetSubMenu(bar, 0), popup);
  EXPECT_EQ(GetMenuString(bar, 1, MF_BYPOSITION), "Close");
  EXPECT_EQ(GetMenuItemID(bar, 1), 7u);
  EXPECT_EQ(GetMenuString(bar, 2, MF_BYPOSITION), "Неизвестно");
  EXPECT_EQ(GetMenuItemID(bar, 2), 8u);
  EXPECT_EQ(GetMenuString(popup, 0, MF_BYPOSITION), "Cancel");
  EXPECT_EQ(GetMenuItemID(popup, 0), 5u);
  EXPECT_EQ(GetMenuItemID(popup, 1), 0u); // the separator stays
  EXPECT_EQ(GetMenuString(popup, 2, MF_BYPOSITION), "Cancel");
  EXPECT_EQ(GetMenuItemID(popup, 2), 6u);
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  DestroyMenu(bar);
}

TEST(FsLangDictionary, SkipsALineTooLongAndReadsTheNextOne) {
  const TempDirectory dir;
  // Where a reader that took the first 4096 bytes for the line would go on, a false entry waits.
  std::string longLine = Cp("\"Аб");
  longLine += std::string(4097 - longLine.size(), 'x');
  longLine += Cp("\"Аб\" \"wrong\"");
  longLine += std::string(5000 - longLine.size(), 'y') + "\"\n";
  const std::string content = longLine + Cp("\"Аб\" \"right\"\n\"Вв\" \"next\"\n");
  FsLangDictionary dictionary(dir.Write("long.dic", content).c_str());
  ASSERT_TRUE(dictionary.IsLoaded());
  EXPECT_EQ(Translated(dictionary, "Аб"), "right");
  EXPECT_EQ(Translated(dictionary, "Вв"), "next");
  // The long line is not indexed: the first line of its key is the good one.
  const SSArray<FistTwoLetter>& index = dictionary.GetIndex();
  ASSERT_EQ(index.Count(), 2u);
  EXPECT_EQ(index[0].offset, longLine.size());
}

TEST(FsLangDictionary, ALineOfTheLongestLengthIsRead) {
  const TempDirectory dir;
  std::string line = Cp("\"Ан\" \"");
  line += std::string(4095 - line.size() - 1, 't') + "\"";
  ASSERT_EQ(line.size(), 4095u);
  FsLangDictionary dictionary(dir.Write("full.dic", line + "\n" + Cp("\"Ар\" \"x\"")).c_str());
  EXPECT_EQ(Translated(dictionary, "Ан", 8192), std::string(4095 - 7, 't'));
  EXPECT_EQ(Translated(dictionary, "Ар"), "x"); // the last line needs no line feed
}

TEST(FsLangDictionary, IndexHoldsTheFirstLineOfEachKeyScanned) {
  const TempDirectory dir;
  const std::string path = WriteDictionary(dir, commonLines);
  const std::string content = odmagate_test::ReadWhole(path);
  FsLangDictionary dictionary(path.c_str());
  EXPECT_EQ(Translated(dictionary, "Файл"), "File"); // the last line: every line scanned
  const SSArray<FistTwoLetter>& index = dictionary.GetIndex();
  const std::vector<std::string> firstLines = {"\"&Файл\"",  "\"Cancel\"",        "\"Ok\"",
                                               "\"\\tТаб\"", "\"Закрыть\"",       "\"Открыть\"",
                                               "\"Отмена\"", "\"Файл \\\"а\\\"\""};
  // Отмена shares the key "От" with Открыть, and Файл "Фа" with Файл "а".
  ASSERT_EQ(index.Count(), 7u);
  const size_t expected[] = {0, 1, 2, 3, 4, 5, 7};
  for (unsigned i = 0; i < index.Count(); ++i) {
    const std::string start = Cp(firstLines[expected[i]].c_str());
    EXPECT_EQ(content.compare(index[i].offset, start.size(), start), 0) << i;
    if (i > 0) {
      EXPECT_TRUE(index[i - 1] < index[i]);
    }
  }
}

TEST(FsLangDictionary, OnceIndexedReadsOnlyTheLinesOfOneKey) {
  const TempDirectory dir;
  const std::string path = WriteDictionary(dir, {
                                                    R"("Аа" "1")",
                                                    R"("Ббб" "2")",
                                                    R"("Бб" "3")",
                                                    R"("Вв" "4")",
                                                    R"("Гг" "5")",
                                                });
  FsLangDictionary dictionary(path.c_str());
  ASSERT_EQ(Translated(dictionary, "Гг"), "5"); // indexes every key
  ASSERT_EQ(dictionary.GetIndex().Count(), 4u);
  // Every byte outside the lines of the key "Бб" is spoiled now, the file keeping its length: the
  // look-ups below may read those lines and no others.
  std::string content = odmagate_test::ReadWhole(path);
  const size_t from = content.find('\n') + 1, to = content.find(Cp("\"Вв\""));
  for (size_t i = 0; i < content.size(); ++i)
    if (i < from || i >= to) content[i] = '#';
  if (std::FILE* f = std::fopen(path.c_str(), "r+b")) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(Translated(dictionary, "Бб"), "3");
  EXPECT_EQ(Translated(dictionary, "Ббб"), "2");
  EXPECT_EQ(Translated(dictionary, "Бвв"), "(none)"); // a key between two indexed keys: one range
  EXPECT_EQ(Translated(dictionary, "Гг"), "(none)");  // its line is spoiled: it was read again
}

TEST(FsLangDictionary, AgreesWithAMapOnRandomTexts) {
  // Texts of Cyrillic letters with a few Latin ones and inner blanks; their keys are their first two
  // bytes, so the file is sorted by sorting the texts' first two bytes.
  std::mt19937 random(20240601);
  const std::string letters = Cp("абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗ") + "ab";
  std::map<std::string, std::string> truth;
  while (truth.size() < 3000) {
    std::string text(1, letters[random() % 4]); // few first letters: many lines a key
    const size_t n = random() % 8;
    for (size_t i = 0; i < n; ++i)
      text += i + 1 < n && random() % 5 == 0 ? ' ' : letters[random() % letters.size()];
    text[0] = letters[random() % 4]; // start with a Cyrillic letter
    truth[text] = "t" + std::to_string(truth.size());
  }
  std::vector<std::pair<std::string, std::string>> entries(truth.begin(), truth.end());
  std::shuffle(entries.begin(), entries.end(), random);
  // No text holds a tab, a line feed, a carriage return, a quote or a backslash: its key is its first
  // byte and its second (0 for a text of one byte).
  const auto key = [](const std::string& t) {
    return std::make_pair(static_cast<unsigned char>(t[0]),
                          t.size() > 1 ? static_cast<unsigned char>(t[1]) : 0);
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const auto& a, const auto& b) { return key(a.first) < key(b.first); });
  std::string content;
  for (const auto& e : entries) content += "\"" + e.first + "\" \"" + e.second + "\"\n";
  const TempDirectory dir;
  FsLangDictionary dictionary(dir.Write("random.dic", content).c_str());
  ASSERT_TRUE(dictionary.IsLoaded());

  std::vector<std::string> queries;
  for (const auto& e : entries) queries.push_back(e.first);
  for (int i = 0; i < 1000; ++i) {
    std::string text(1, letters[random() % 4]);
    const size_t n = random() % 8;
    for (size_t j = 0; j < n; ++j) text += letters[random() % letters.size()];
    queries.push_back(text);
  }
  std::shuffle(queries.begin(), queries.end(), random);
  for (const std::string& query : queries) {
    char target[64];
    const auto it = truth.find(query);
    const bool found = dictionary.TranslateString(query.c_str(), target, sizeof target);
    ASSERT_EQ(found, it != truth.end()) << query;
    if (found) {
      ASSERT_EQ(std::string(target), it->second) << query;
    }
  }
}

TEST(LoadTranslatedString, TranslatesAResourceText) {
  const ModuleResources strings(ThisInstance(), {{3001, "  Отмена"}, {3002, "Нет перевода"}, {3003, ""}});
  const TempDirectory dir;
  FsLangDictionary dictionary(WriteDictionary(dir, commonLines).c_str());
  char buffer[64];
  EXPECT_EQ(LoadTranslatedString(ThisInstance(), 3001, buffer, sizeof buffer, &dictionary), 8);
  EXPECT_STREQ(buffer, "  Cancel");
  EXPECT_EQ(LoadTranslatedString(ThisInstance(), 3001, buffer, 6, &dictionary), 5); // the resource cut first
  EXPECT_EQ(LoadTranslatedString(ThisInstance(), 3002, buffer, sizeof buffer, &dictionary), 12);
  EXPECT_EQ(std::string(buffer), Cp("Нет перевода"));
  EXPECT_EQ(LoadTranslatedString(ThisInstance(), 3003, buffer, sizeof buffer, &dictionary), 0);
  EXPECT_EQ(LoadTranslatedString(ThisInstance(), 3999, buffer, sizeof buffer, &dictionary), 0);
}

TEST(Dictionary, IsOneDictionaryBesideTheLibrary) {
  FsDictionary* dictionary = Dictionary();
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(Dictionary(), dictionary);
  const auto* file = dynamic_cast<FsLangDictionary*>(dictionary);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetPath(), DictionaryPath(ODMAGATE_LIBRARY));
  struct stat st;
  EXPECT_EQ(file->IsLoaded(), stat(file->GetPath().c_str(), &st) == 0 && st.st_size > 0);

  // LoadTranslatedString uses it when given no dictionary of its own.
  const ModuleResources strings(ThisInstance(), {{3101, "Текст"}});
  char buffer[64];
  char expected[64];
  std::strcpy(expected, Cp("Текст").c_str());
  dictionary->TranslateString(expected, expected, sizeof expected);
  EXPECT_EQ(LoadTranslatedString(ThisInstance(), 3101, buffer, sizeof buffer),
            static_cast<int32_t>(std::strlen(expected)));
  EXPECT_STREQ(buffer, expected);
}

// The language dictionary: the provider's resource texts are Russian, and a text file beside the
// library translates them when they are shown. Without the file texts are shown as they stand.
//
// Texts here are code-page (CP1251) bytes, as resources and the dictionary file hold them; window
// and menu texts, which the window system keeps in UTF-8, are converted to look them up and back to
// set them.
//
// The dictionary file: one entry a line, lines ended by a line feed and at most 4095 bytes long; an
// entry is a double quote, the source text, a double quote, any characters, a double quote, the
// translation and a final double quote. A text ends at the first double quote not preceded by a
// backslash. Inside both texts the escapes \n, \", \t, \r and \\ stand for a line feed, a double
// quote, a tab, a carriage return and a backslash; they are resolved one after another in that
// order, each over the whole text. Lines are in ascending order of their keys (FistTwoLetter); the
// look-up relies on it. A line of another form is no entry; a line longer than 4095 bytes is
// skipped whole, up to the byte after its line feed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/containers/ssarray.h"
#include "odmagate/provider/file.h"
#include "platform/winui/base/handles.h"

// The key of a text and the file offset of the first line seen with that key. Ordered by the key's
// first byte and then its second, both unsigned; equal when the keys are.
struct FistTwoLetter {
  unsigned char key[2];
  uint32_t offset;

  // The key of a text: for a first character tab, line feed, carriage return, double quote or
  // backslash a backslash and the letter t, n, r, a double quote or a backslash; otherwise the first
  // character and the second, the second 0 when the text has one character or its second is a
  // double quote. The offset is 0.
  static FistTwoLetter Of(std::string_view text);

  bool operator<(const FistTwoLetter& other) const {
    return key[0] != other.key[0] ? key[0] < other.key[0] : key[1] < other.key[1];
  }
  bool operator==(const FistTwoLetter& other) const {
    return key[0] == other.key[0] && key[1] == other.key[1];
  }
};

// The interface of a dictionary; the virtual operations in this order.
class FsDictionary {
public:
  virtual ~FsDictionary();
  // The dictionary file is open.
  virtual bool IsLoaded() const = 0;
  // Translates `source` into `target` of `size` bytes (which may be the source's own buffer); false,
  // and the target untouched, when nothing was translated.
  virtual bool TranslateString(const char* source, char* target, int32_t size) = 0;
  // Translates the window's text and, depth first, those of all its child windows.
  virtual void TranslateWindow(HWND window) = 0;
  // Translates each text of a list of NUL-terminated texts ended by an empty one; gives the list
  // translated, or the list itself.
  virtual const char* TranslateStringList(const char* list) = 0;
  // Translates the item texts of a menu and of its submenus.
  virtual void TranslateMenu(HMENU menu) = 0;
};

// A dictionary over a file, read through XFile and never loaded whole: an index of the first line of
// each key grows while texts are looked up, so that once it has a key only the lines of that key
// are read.
class FsLangDictionary : public FsDictionary {
public:
  // Opens the dictionary file at `path` for reading when FindFileByLocations with the codes "21346"
  // finds it; a failure (a missing or empty file, one of 4 GiB or more) leaves it not loaded.
  explicit FsLangDictionary(const char* path);
  ~FsLangDictionary() override;
  FsLangDictionary(const FsLangDictionary&) = delete;
  FsLangDictionary& operator=(const FsLangDictionary&) = delete;

  bool IsLoaded() const override;
  // Translates only when loaded and the source holds a byte from 0xC0 to 0xFF (a Cyrillic letter of
  // the code page). The look-up is of the text between its leading and trailing blanks, with its
  // first "^" (if any) taken as "&". Found, the target receives the leading blanks, the translation
  // (with its first "&" given back as "^" when a "^" was taken), then the trailing blanks, all cut
  // to size - 1 bytes, and a NUL. A size below 1 translates nothing.
  bool TranslateString(const char* source, char* target, int32_t size) override;
  // When loaded: each window's text, cut to 1023 code-page bytes, is translated as TranslateString
  // does when it holds a byte from 0xC0 to 0xFF or one from "A" to "z", and set when translated.
  void TranslateWindow(HWND window) override;
  // The list itself when not loaded, null or empty. Else each text (cut to 1027 bytes) is translated
  // into at most 1023 bytes, and the texts, each with its NUL, and a final NUL are returned in a
  // buffer of the module that the next call replaces.
  const char* TranslateStringList(const char* list) override;
  // For each item by position: a popup's submenu is translated first (16 levels deep at most); an
  // item text (cut to 1023 code-page bytes) that TranslateString changes is set again by position,
  // keeping the popup's submenu or the item's command id. The item's state flags are not kept.
  void TranslateMenu(HMENU menu) override;

  const std::string& GetPath() const { return path_; }
  // The index of first lines found so far.
  const SSArray<FistTwoLetter>& GetIndex() const { return index_; }

private:
  // Looks up a trimmed text (blanks already counted) and writes the target; no test of its bytes.
  bool Translate(const char* source, char* target, int32_t size);
  // Finds the line whose source is `text`; the translation is then line_ + found_, `length` bytes.
  bool FindLine(std::string_view text, uint32_t& length);
  // Reads the line at `offset` into line_: its stored length and the offset of the next line; false
  // when the line is longer than the buffer holds (then nothing of it is kept) or cannot be read.
  bool ReadLine(uint32_t offset, uint32_t& length, uint32_t& next);
  void TranslateMenuLevel(HMENU menu, int depth);

  std::string path_;
  std::unique_ptr<XFile> file_; // null when not loaded
  uint32_t fileSize_;
  SSArray<FistTwoLetter> index_;
  char line_[4096];
  uint32_t found_;    // position of the translation found in line_
  uint32_t leading_;  // blanks before the text being translated
  uint32_t trailing_; // and after it
};

// The path of the dictionary of a library: its file name with a final ".so" or ".dll" (in any
// letter case, and only when something comes before it) replaced by ".dic"; another name as it is.
std::string DictionaryPath(std::string_view libraryPath);

// The provider's one dictionary, made on the first call over DictionaryPath() of this library's
// own file and kept until the library is unloaded.
FsDictionary* Dictionary();

// String resource `id` of `module` into `buffer` of `size` bytes, translated in place by
// `dictionary` (null: Dictionary()); 0 when there is no such string (or it is empty), else the
// length of the text left in the buffer.
int32_t LoadTranslatedString(HINSTANCE module, uint32_t id, char* buffer, int32_t size,
                             FsDictionary* dictionary = nullptr);

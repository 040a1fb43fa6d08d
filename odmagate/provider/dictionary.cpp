/*
 * Translates texts shown to the user by looking them up in a sorted text file, which is read line
 * by line instead of being held in memory. The calls for strings, lists, windows and menus all
 * lead to Translate, which trims the text, has FindLine search the file through ReadLine, and puts
 * the result together. These three share line_ and found_, so a translation must be copied out
 * before the next look-up. Dictionary() makes the one shared object on first use, and without an
 * open file the texts stay as they are.
 */
#include "odmagate/provider/dictionary.h"

#include <algorithm>
#include <cstring>

#include "odmagate/provider/detail/path_text.h"
#include "odmagate/provider/file_error.h"
#include "odmagate/provider/find_file.h"
#include "platform/codepage/codepage.h"
#include "platform/dynload/library.h"
#include "platform/winui/base/module.h"
#include "platform/winui/base/pointer.h"
#include "platform/winui/window/menu.h"
#include "platform/winui/window/window.h"

namespace {

constexpr uint32_t readBlock = 512;
constexpr int32_t textLimit = 1024;    // window, menu and list texts, with their NUL
constexpr size_t listItemLimit = 1028; // a text of a list, with its NUL
constexpr int menuDepthLimit = 16;     // submenus below a menu; deeper ones are a cycle
constexpr uint32_t notFound = UINT32_MAX;

bool HasCyrillic(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0xC0) return true;
  return false;
}

// The range from "A" to "z" also takes in the punctuation that ASCII places between "Z" and "a",
// such as "^" and "_".
bool HasCyrillicOrLatin(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0xC0 || (c >= 'A' && c <= 'z')) return true;
  return false;
}

// Resolves the escapes of `length` bytes at `text` in place, one escape after another over the whole
// text; the new length.
uint32_t ResolveEscapes(char* text, uint32_t length) {
  // The order of this table shows in the result: backslash, backslash, n becomes a backslash and a
  // line feed, because the n pass runs before the backslash pass.
  static const char escapes[][2] = {{'n', '\n'}, {'"', '"'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};
  for (const auto& escape : escapes) {
    // An escape takes two bytes and gives one, so out never passes i and writing in place destroys
    // nothing still to be read.
    uint32_t out = 0;
    for (uint32_t i = 0; i < length;) {
      if (text[i] == '\\' && i + 1 < length && text[i + 1] == escape[0]) {
        text[out++] = escape[1];
        i += 2;
      } else {
        text[out++] = text[i++];
      }
    }
    length = out;
  }
  return length;
}

// The first double quote from `from` on that no backslash precedes; notFound when none.
uint32_t QuoteEnd(const char* text, uint32_t from, uint32_t length) {
  // Only the one byte before the quote is looked at, so a quote after two backslashes does not end
  // the text either.
  for (uint32_t i = from; i < length; ++i)
    if (text[i] == '"' && (i == 0 || text[i - 1] != '\\')) return i;
  return notFound;
}

// The code-page text of a window or menu item, cut as the fixed buffers of the window calls cut it.
std::string CodePageText(const std::string& utf8) {
  std::string text = Utf8ToCp1251(utf8);
  if (text.size() > static_cast<size_t>(textLimit - 1)) text.resize(textLimit - 1);
  return text;
}

// The buffer that TranslateStringList returns.
std::string& ListBuffer() {
  static std::string buffer;
  return buffer;
}

TPointer<FsLangDictionary>& DictionaryHolder() {
  static TPointer<FsLangDictionary> holder;
  return holder;
}

// An address inside this library, to learn the library's own file.
const char anchor = 0;

} // namespace

// Special first characters are keyed in their escaped form: a text starting with a line feed gets
// the key backslash, n, the same two bytes its entry starts with in the file.
FistTwoLetter FistTwoLetter::Of(std::string_view text) {
  FistTwoLetter key{{0, 0}, 0};
  if (text.empty()) return key;
  char second = 0;
  switch (text[0]) {
  case '\t':
    second = 't';
    break;
  case '\n':
    second = 'n';
    break;
  case '\r':
    second = 'r';
    break;
  case '"':
    second = '"';
    break;
  case '\\':
    second = '\\';
    break;
  default:
    key.key[0] = static_cast<unsigned char>(text[0]);
    key.key[1] = text.size() > 1 && text[1] != '"' ? static_cast<unsigned char>(text[1]) : 0;
    return key;
  }
  key.key[0] = '\\';
  key.key[1] = static_cast<unsigned char>(second);
  return key;
}

FsDictionary::~FsDictionary() = default;

FsLangDictionary::FsLangDictionary(const char* path)
    : path_(path ? path : ""), fileSize_(0), index_(256, 256), found_(0), leading_(0), trailing_(0) {
  line_[0] = '\0';
  if (path_.empty()) return;
  char found[4096];
  if (FindFileByLocations(path_.c_str(), found, sizeof found, "21346") != fileOk) return;
  std::unique_ptr<XFile> file(new XFile);
  if (file->Open(found, XFile::randomAccess) != fileOk) return;
  uint64_t size = 0;
  if (file->Size(&size) != fileOk || size > UINT32_MAX) return; // offsets are 32-bit
  fileSize_ = static_cast<uint32_t>(size);
  // Set last, since a non-null file_ is what IsLoaded reports; each earlier return leaves the
  // dictionary not loaded.
  file_ = std::move(file);
}

FsLangDictionary::~FsLangDictionary() = default;

bool FsLangDictionary::IsLoaded() const { return file_ != nullptr; }

bool FsLangDictionary::TranslateString(const char* source, char* target, int32_t size) {
  if (!IsLoaded() || !source || !target || size < 1 || !HasCyrillic(source)) return false;
  return Translate(source, target, size);
}

void FsLangDictionary::TranslateWindow(HWND window) {
  if (!IsLoaded() || !IsWindow(window)) return;
  const std::string text = CodePageText(GetWindowText(window));
  char translated[textLimit];
  // Translate is called directly because TranslateString would refuse a text that holds Latin
  // letters only.
  if (HasCyrillicOrLatin(text) && Translate(text.c_str(), translated, textLimit))
    SetWindowText(window, Cp1251ToUtf8(translated));
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    TranslateWindow(child);
}

const char* FsLangDictionary::TranslateStringList(const char* list) {
  if (!IsLoaded() || !list || !*list) return list;
  std::string out; // built aside: the list may be the buffer of the previous call
  // The step uses the full length of the text, so the cut-off rest of a long one is not taken for
  // the next item.
  for (const char* text = list; *text; text += std::strlen(text) + 1) {
    char item[listItemLimit];
    const size_t n = strnlen(text, listItemLimit - 1);
    std::memcpy(item, text, n);
    item[n] = '\0';
    // The size given is smaller than the item buffer, so the result fits; when nothing is
    // translated, item keeps the source text.
    TranslateString(item, item, textLimit);
    out.append(item, std::strlen(item) + 1);
  }
  out.push_back('\0');
  // Swapped in only after the loop has read the whole list; the previous buffer is freed on
  // return, which ends the life of pointers given out earlier.
  ListBuffer().swap(out);
  return ListBuffer().data();
}

void FsLangDictionary::TranslateMenu(HMENU menu) { TranslateMenuLevel(menu, 0); }

bool FsLangDictionary::Translate(const char* source, char* target, int32_t size) {
  if (size < 1) return false;
  const std::string text(source); // the target may be the source's buffer
  // For a text of blanks only the search gives npos, min turns that into the text's size, and the
  // empty look-up below returns false.
  leading_ = static_cast<uint32_t>(std::min(text.find_first_not_of(' '), text.size()));
  trailing_ = 0;
  while (trailing_ < text.size() - leading_ && text[text.size() - 1 - trailing_] == ' ') ++trailing_;
  std::string lookup = text.substr(leading_, text.size() - leading_ - trailing_);
  if (lookup.empty()) return false;
  const size_t caret = lookup.find('^');
  if (caret != std::string::npos) lookup[caret] = '&';
  uint32_t length = 0;
  if (!FindLine(lookup, length)) return false;

  // Each part is cut to the room still left. With two leading blanks, the translation "&File" and
  // size 6, room is 5: two blanks and "&Fi" are written, no trailing blank fits, and the NUL goes
  // to target[5].
  const size_t room = static_cast<size_t>(size) - 1;
  size_t n = std::min<size_t>(leading_, room);
  std::memset(target, ' ', n);
  const size_t kept = std::min<size_t>(length, room - n);
  std::memcpy(target + n, line_ + found_, kept);
  if (caret != std::string::npos) {
    if (char* amp = static_cast<char*>(std::memchr(target + n, '&', kept))) *amp = '^';
  }
  n += kept;
  const size_t blanks = std::min<size_t>(trailing_, room - n);
  std::memset(target + n, ' ', blanks);
  n += blanks;
  target[n] = '\0';
  return true;
}

// Narrows the search to a byte range between indexed lines, then reads that range line by line.
// The first look-up finds the index empty and starts at offset 0; later ones start from what
// earlier scans have indexed.
bool FsLangDictionary::FindLine(std::string_view text, uint32_t& length) {
  const FistTwoLetter wanted = FistTwoLetter::Of(text);
  bool present = false;
  const unsigned place = index_.FindIndex(wanted, present);
  const unsigned count = index_.Count();
  // Both limits are fixed before the scan, so keys added to the index during it do not disturb the
  // range.
  uint32_t offset = 0, end = fileSize_;
  if (present) {
    // The next indexed key ends the range; for the last indexed key no such end is known, and the
    // scan may run to the end of the file.
    offset = index_[place].offset;
    if (place + 1 < count) end = index_[place + 1].offset;
  } else {
    // A key not indexed yet can only lie between its neighbours. With neighbours at offsets 0 and
    // 900, the lines from 0 up to 900 are read.
    if (place > 0) offset = index_[place - 1].offset;
    if (place < count) end = index_[place].offset;
  }
  while (offset < end) {
    const uint32_t lineOffset = offset;
    uint32_t lineLength = 0, next = offset;
    const bool whole = ReadLine(offset, lineLength, next);
    // ReadLine leaves next at offset when seeking fails or no byte is left; without this exit the
    // loop would not end.
    if (next <= offset) break; // nothing could be read
    offset = next;
    if (!whole || lineLength < 2 || line_[0] != '"') continue;
    const uint32_t sourceEnd = QuoteEnd(line_, 1, lineLength);
    if (sourceEnd == notFound) continue;
    // Resolving can only shorten the source within its own bytes, so the bytes from sourceEnd on
    // keep their places for the search below.
    const uint32_t sourceLength = ResolveEscapes(line_ + 1, sourceEnd - 1);
    const std::string_view source(line_ + 1, sourceLength);
    FistTwoLetter key = FistTwoLetter::Of(source);
    key.offset = lineOffset;
    unsigned at = 0;
    // Done before the texts are compared, so lines merely passed over also narrow later searches.
    index_.Add(key, at); // a key already indexed keeps its first offset
    if (source != text) continue;
    // For a line "ab" = "Yes", quotes included, sourceEnd is 3, the next quote is at 7, start is
    // 8, close is 11 and the length is 3.
    const void* open = std::memchr(line_ + sourceEnd + 1, '"', lineLength - sourceEnd - 1);
    if (!open) continue;
    const uint32_t start = static_cast<uint32_t>(static_cast<const char*>(open) - line_) + 1;
    const uint32_t close = QuoteEnd(line_, start, lineLength);
    if (close == notFound) continue;
    found_ = start;
    length = ResolveEscapes(line_ + start, close - start);
    return true;
  }
  return false;
}

bool FsLangDictionary::ReadLine(uint32_t offset, uint32_t& length, uint32_t& next) {
  next = offset;
  length = 0;
  if (file_->Seek(offset, 0) != fileOk) return false;
  const uint32_t capacity = sizeof line_;
  uint32_t have = 0;
  while (have < capacity) {
    uint32_t got = 0;
    // A block may reach beyond the line feed, which is why each call seeks to its own offset
    // first.
    if (file_->Read(line_ + have, std::min(readBlock, capacity - have), &got) != fileOk || got == 0) break;
    if (const void* feed = std::memchr(line_ + have, '\n', got)) {
      length = static_cast<uint32_t>(static_cast<const char*>(feed) - line_);
      // Overwrites the line feed, so a line of 4095 bytes still has room for its NUL in the
      // 4096-byte buffer.
      line_[length] = '\0';
      next = offset + length + 1;
      return true;
    }
    have += got;
  }
  if (have < capacity) { // the end of the file ends the last line
    length = have;
    line_[length] = '\0';
    next = offset + have;
    return true;
  }
  // Longer than a line may be: skipped whole, to the byte after its line feed.
  uint64_t at = static_cast<uint64_t>(offset) + have;
  char block[readBlock];
  for (;;) {
    uint32_t got = 0;
    if (file_->Read(block, readBlock, &got) != fileOk || got == 0) break;
    if (const void* feed = std::memchr(block, '\n', got)) {
      // For a line feed 5000 bytes into a line at offset 100, at goes from 4196 to 4708 and then,
      // with the feed at 392 in the block, to 5101.
      at += static_cast<uint64_t>(static_cast<const char*>(feed) - block) + 1;
      break;
    }
    at += got;
  }
  // The sum is kept in 64 bits and limited to the file size, so it cannot wrap round in the 32-bit
  // offset.
  next = static_cast<uint32_t>(std::min<uint64_t>(at, fileSize_));
  return false;
}

void FsLangDictionary::TranslateMenuLevel(HMENU menu, int depth) {
  if (!IsLoaded() || depth > menuDepthLimit) return;
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t position = 0; position < count; ++position) {
    const HMENU submenu = GetSubMenu(menu, position);
    if (submenu) TranslateMenuLevel(submenu, depth + 1);
    const std::string text =
        CodePageText(GetMenuString(menu, static_cast<uint32_t>(position), MF_BYPOSITION));
    char translated[textLimit];
    // An item whose text would not change is not set again, so it keeps its state flags.
    if (!TranslateString(text.c_str(), translated, textLimit) || text == translated) continue;
    const std::string utf8 = Cp1251ToUtf8(translated);
    if (submenu)
      ModifyMenu(menu, static_cast<uint32_t>(position), MF_BYPOSITION | MF_POPUP,
                 reinterpret_cast<uintptr_t>(submenu), utf8.c_str());
    else
      ModifyMenu(menu, static_cast<uint32_t>(position), MF_BYPOSITION | MF_STRING,
                 GetMenuItemID(menu, position), utf8.c_str());
  }
}

std::string DictionaryPath(std::string_view libraryPath) {
  std::string path(libraryPath);
  for (std::string_view ending : {std::string_view(".dll"), std::string_view(".so")}) {
    // "libx.SO" becomes "libx.dic", "a.so.dll" becomes "a.so.dic", and "libx.so.1" stays as it is.
    if (path.size() > ending.size() &&
        detail::EqualIgnoringCase(std::string_view(path).substr(path.size() - ending.size()), ending)) {
      path.replace(path.size() - ending.size(), ending.size(), ".dic");
      break;
    }
  }
  return path;
}

FsDictionary* Dictionary() {
  TPointer<FsLangDictionary>& holder = DictionaryHolder();
  // An object whose file could not be opened is kept too, so the file is not looked for again on
  // later calls.
  if (!holder) holder = new FsLangDictionary(DictionaryPath(GetModulePathOfAddress(&anchor)).c_str());
  return holder;
}

int32_t LoadTranslatedString(HINSTANCE module, uint32_t id, char* buffer, int32_t size,
                             FsDictionary* dictionary) {
  if (LoadString(module, id, buffer, size) == 0) return 0;
  (dictionary ? dictionary : Dictionary())->TranslateString(buffer, buffer, size);
  // Measured again because the translation may differ in length from the resource text; a false
  // result above leaves that text in the buffer.
  return static_cast<int32_t>(std::strlen(buffer));
}

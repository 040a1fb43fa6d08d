// The system library's file dialog of its file kinds. Headless: the answer comes from the active
// user script (UserScript::TakeFileAnswer), which records the dialog; without a script the dialog
// is cancelled. The dialog only gives a name: it opens, creates and runs nothing.
#pragma once

#include <cstdint>
#include <string>

class TWindow;

// File kinds (filter ids).
enum : uint32_t {
  fileKindAny = 0,          // "*.*"
  fileKindTypeLibrary = 26, // attribute-type libraries, "*.qla"
};

// Dialog options.
enum : uint32_t {
  OFN_READONLY = 0x00000001,
  OFN_OVERWRITEPROMPT = 0x00000002,
  OFN_HIDEREADONLY = 0x00000004, // no read-only box: nothing to do here
  OFN_FILEMUSTEXIST = 0x00001000,
  OFN_CREATEPROMPT = 0x00002000,
  OFN_NOTESTFILECREATE = 0x00010000, // nothing is ever created here
  OFN_SAVE = 0x80000000,             // ours: a save dialog rather than an open one
};

// The filter of file kind `id`: pairs of a description and a pattern, each ending in "|"
// (UTF-8); empty for a kind not known.
std::string GetFileFilter(uint32_t id);
// The default extension of file kind `id` without its point ("qla"); empty for a kind not known
// or without one.
std::string GetFileExtension(uint32_t id);

// Runs the file dialog for kind `filterId` with `flags` over `parent`, starting at `path`. True,
// with `path` the chosen OS path, when a name was chosen; false, `path` unchanged, on Cancel.
// A chosen name without an extension gets the kind's default one. With OFN_FILEMUSTEXIST a missing
// file is refused with a box and the dialog asks again; with OFN_CREATEPROMPT a missing file asks
// "Файл ... не существует. Создать его?" (Yes/No): Yes takes the name, No asks again.
bool SelectFileName(TWindow* parent, uint32_t filterId, uint32_t flags, std::string& path);

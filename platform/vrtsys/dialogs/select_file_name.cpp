/*
 * Takes file names from the active user script in place of a user's choice, and supplies the
 * filter text and default extension of each file kind. SelectFileName loops: it takes an answer,
 * completes the extension, tests whether the file exists and then accepts, refuses or asks, as the
 * flags say. The caller's path is written only on acceptance.
 */
#include "platform/vrtsys/dialogs/select_file_name.h"

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/vrtsys/files/file_names.h"
#include "platform/winui/base/module.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/classlib/window.h"
#include "platform/winui/window/message_box.h"

namespace {

enum : uint32_t {
  openTitle = 16960,
  saveTitle = 16961,
  createPrompt = 16962,
  missingFile = 16963,
  typeLibraryFilter = 16964,
  anyFilter = 16965,
};

const ModuleResources texts(ThisInstance(),
                            {
                                {openTitle, "Открыть"},
                                {saveTitle, "Сохранить как"},
                                {createPrompt, "Файл \"%s\" не существует.\nСоздать его?"},
                                {missingFile, "Файл \"%s\" не найден."},
                                {typeLibraryFilter, "Библиотеки типов атрибутов (*.qla)|*.qla|"},
                                {anyFilter, "Все файлы (*.*)|*.*|"},
                            });

std::string OwnText(uint32_t id) {
  const std::string* text = texts.FindString(id);
  return text ? Cp1251ToUtf8(*text) : std::string();
}

// The name with the default extension when its last component has none.
std::string WithExtension(const std::string& name, const std::string& extension) {
  if (extension.empty()) return name;
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // Index of the last component's first character. In "a.b/c" it is 4 and the point is at 1, so
  // the name still gets its extension: "a.b/c.qla". A trailing point, as in "x.", counts as an
  // extension.
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (dot != std::string::npos && dot > start) return name; // ".profile" has none
  if (start == name.size()) return name;                    // no file name: left as it is
  return name + "." + extension;
}

} // namespace

std::string GetFileFilter(uint32_t id) {
  switch (id) {
  case fileKindTypeLibrary:
    return OwnText(typeLibraryFilter);
  case fileKindAny:
    return OwnText(anyFilter);
  default:
    return std::string();
  }
}

std::string GetFileExtension(uint32_t id) { return id == fileKindTypeLibrary ? "qla" : std::string(); }

bool SelectFileName(TWindow* parent, uint32_t filterId, uint32_t flags, std::string& path) {
  UserScript* script = UserScript::Active();
  if (!script) return false;
  // Save or open changes only the title and what the script is told; the checks below are the same
  // for both.
  const bool save = (flags & OFN_SAVE) != 0;
  const std::string title = OwnText(save ? saveTitle : openTitle);
  const std::string extension = GetFileExtension(filterId);
  const HWND owner = parent ? parent->GetHandle() : nullptr;
  // Each round takes one scripted answer, so the script's end (or its step limit) ends the loop.
  while (true) {
    std::string name;
    if (!script->TakeFileAnswer(save, title, name)) return false;
    if (name.empty()) continue;
    // Done before the existence test, so that the name tested is the name returned: for a type
    // library "types" is looked up as "types.qla".
    name = WithExtension(name, extension);
    if (!IsFileExist(name.c_str())) {
      // Tested first: with both flags set, a missing file is refused and its creation is not
      // offered.
      if (flags & OFN_FILEMUSTEXIST) {
        MessageBox(owner, FormatText(OwnText(missingFile), {name}), title, MB_OK | MB_ICONWARNING);
        continue;
      }
      // The box appears only when the flag is set, and any answer but Yes asks for another name.
      // With neither flag, a missing file is accepted without a question.
      if ((flags & OFN_CREATEPROMPT) && MessageBox(owner, FormatText(OwnText(createPrompt), {name}), title,
                                                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        continue;
    }
    path = name;
    return true;
  }
}

// Dialog templates: resources of a module by number, as a library registers its strings. A static
// `ModuleDialogs` object made over `ThisInstance()` adds its templates at load and removes them
// at unload. Texts are UTF-8; positions and sizes are in dialog units (see metrics.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winui/base/handles.h"

// One control of a template, in the order of a resource script's control line: text, id, class
// (Button, Edit, Static, ComboBox, ListBox, SysTreeView32, SysListView32, SysTabControl32,
// VBControl, compared without letter case), style, rectangle. A control is created visible and as
// a child unless `Hidden`.
struct DialogItemTemplate {
  std::string Text;
  int32_t Id = 0;
  std::string ClassName;
  uint32_t Style = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t W = 0;
  int32_t H = 0;
  bool Hidden = false;
};

struct DialogTemplate {
  uint32_t Id = 0;
  std::string Caption;
  uint32_t Style = 0;
  std::string FontName;
  int32_t PointSize = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t W = 0;
  int32_t H = 0;
  std::vector<DialogItemTemplate> Items;
};

// One table of dialog templates of a module, registered from construction to destruction. For an
// id in more than one table of an instance, the table registered last answers.
class ModuleDialogs {
public:
  ModuleDialogs(HINSTANCE instance, std::vector<DialogTemplate> dialogs);
  ~ModuleDialogs();
  ModuleDialogs(const ModuleDialogs&) = delete;
  ModuleDialogs& operator=(const ModuleDialogs&) = delete;

  HINSTANCE Instance() const { return instance_; }
  // Template `id` of this table, or null.
  const DialogTemplate* FindDialog(uint32_t id) const;

private:
  HINSTANCE instance_;
  std::vector<DialogTemplate> dialogs_;
};

// Copies template `id` of `instance` into `dialog`; false (dialog unchanged) when there is none.
bool LoadDialogTemplate(HINSTANCE instance, uint32_t id, DialogTemplate& dialog);

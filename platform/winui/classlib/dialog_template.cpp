/*
 * Keeps one process-wide list of dialog template tables, which ModuleDialogs objects join and
 * leave in their constructor and destructor. LoadDialogTemplate searches it from the newest table
 * back. A mutex guards the list through registration, removal and lookup.
 */
#include "platform/winui/classlib/dialog_template.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Every table registered, in order of registration. Tables of a library leave when it unloads.
struct DialogRegistry {
  std::mutex lock;
  std::vector<const ModuleDialogs*> tables;
};

DialogRegistry& Registry() {
  static DialogRegistry registry;
  return registry;
}

} // namespace

ModuleDialogs::ModuleDialogs(HINSTANCE instance, std::vector<DialogTemplate> dialogs)
    : instance_(instance), dialogs_(std::move(dialogs)) {
  DialogRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.tables.push_back(this);
}

ModuleDialogs::~ModuleDialogs() {
  DialogRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.tables.erase(std::remove(r.tables.begin(), r.tables.end(), this), r.tables.end());
}

const DialogTemplate* ModuleDialogs::FindDialog(uint32_t id) const {
  for (const DialogTemplate& d : dialogs_)
    if (d.Id == id) return &d;
  return nullptr;
}

bool LoadDialogTemplate(HINSTANCE instance, uint32_t id, DialogTemplate& dialog) {
  if (!instance) return false;
  DialogRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto it = r.tables.rbegin(); it != r.tables.rend(); ++it) {
    if ((*it)->Instance() != instance) continue;
    if (const DialogTemplate* d = (*it)->FindDialog(id)) {
      // Copied while the lock is held: once it is released, the table may be destroyed and the
      // pointer with it. The caller's copy does not depend on the table.
      dialog = *d;
      return true;
    }
  }
  return false;
}

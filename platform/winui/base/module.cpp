/*
 * Keeps a process-wide list of the string tables of loaded modules and answers string lookups from
 * it. Tables add themselves when constructed and leave when destroyed, both under the registry's
 * lock. LoadString and the TModule methods search by instance and id, then copy the text out.
 */
#include "platform/winui/base/module.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/base/detail/text_buffer.h"

namespace {

// Every table registered, in order of registration. Tables of a library leave when it unloads, so
// an instance that is no longer mapped has none.
struct ResourceRegistry {
  std::mutex lock;
  std::vector<const ModuleResources*> tables;
};

// Built on first use, so a static table in a library finds it ready whatever the order of
// initialisation.
ResourceRegistry& Registry() {
  static ResourceRegistry registry;
  return registry;
}

// Copies string `id` of `instance` into `text`; false when there is none.
bool FindString(HINSTANCE instance, uint32_t id, std::string& text) {
  if (!instance) return false;
  ResourceRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Searched from the newest table back, so a later table overrides an earlier one for the same
  // id.
  for (auto it = r.tables.rbegin(); it != r.tables.rend(); ++it) {
    if ((*it)->Instance() != instance) continue;
    if (const std::string* s = (*it)->FindString(id)) {
      // Copied while the lock is held, since the string dies with its table, which cannot
      // unregister until the lock is released.
      text = *s;
      return true;
    }
  }
  return false;
}

} // namespace

HINSTANCE InstanceOfAddress(const void* address) {
  return static_cast<HINSTANCE>(const_cast<void*>(GetModuleBaseOfAddress(address)));
}

HINSTANCE InstanceOfLibrary(HMODULE library) {
  return static_cast<HINSTANCE>(const_cast<void*>(GetLibraryBase(library)));
}

ModuleResources::ModuleResources(HINSTANCE instance, std::initializer_list<StringResource> strings)
    : instance_(instance), exact_(true) {
  for (const StringResource& s : strings) {
    std::string text;
    // An inexact conversion is still stored and only clears the flag. A null text is held as an
    // empty string.
    if (!Utf8ToCp1251(s.utf8 ? s.utf8 : "", text)) exact_ = false;
    strings_[s.id] = std::move(text);
  }
  // Registered last, so another thread cannot find a table that is still being filled.
  ResourceRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.tables.push_back(this);
}

ModuleResources::~ModuleResources() {
  // Runs before the members are destroyed, so a lookup sees the table whole or not at all.
  ResourceRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.tables.erase(std::remove(r.tables.begin(), r.tables.end(), this), r.tables.end());
}

const std::string* ModuleResources::FindString(uint32_t id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? nullptr : &it->second;
}

int32_t LoadString(HINSTANCE instance, uint32_t id, char* buffer, int32_t size) {
  std::string text;
  FindString(instance, id, text); // a missing string copies as an empty one
  // Code-page text has one byte per character, so any cut is clean and the UTF-8 handling stays
  // off.
  return detail::CopyToBuffer(text, buffer, size, false);
}

TModule::TModule(const char* name, HINSTANCE instance) : name_(name ? name : ""), instance_(instance) {}

TModule::~TModule() = default;

int32_t TModule::LoadString(uint32_t id, char* buffer, int32_t size) const {
  // The :: is needed because the member of the same name hides the global function.
  return ::LoadString(instance_, id, buffer, size);
}

std::string TModule::LoadString(uint32_t id) const {
  std::string text;
  FindString(instance_, id, text);
  return text;
}

std::string TModule::GetModuleFileName() const {
  // An instance is itself an address inside its module, so it serves for the path lookup.
  return instance_ ? GetModulePathOfAddress(instance_) : std::string();
}

int32_t TModule::GetModuleFileName(char* buffer, int32_t size) const {
  return detail::CopyToBuffer(GetModuleFileName(), buffer, size, true);
}

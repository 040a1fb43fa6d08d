/*
 * Moves option values between memory and a catalog. Both passes take the options in the order they
 * were added, find the root's directory by group and the entry by item, and hand the open stream
 * to the option's own Read or Write. The modified mark links them: SetValue sets it, a successful
 * read or store clears it, and storing skips options without it. A failing option makes the result
 * false but does not stop the pass.
 */
#include "platform/vrtsys/options/option_container.h"

#include <algorithm>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/winui/base/module.h"

namespace {

// The entry name of a group or item number.
EntryName NameOf(uint32_t number) {
  // 65535 becomes a number name, 65536 the text "65536". Reading and writing must both name
  // entries through here, or stored options would not be found again.
  if (number < 0x10000) return EntryName(static_cast<int>(number));
  return EntryName(std::to_string(number));
}

// Puts the catalog's current directory back when it goes.
class KeepCurrentDirectory {
public:
  explicit KeepCurrentDirectory(Catalog& catalog) : catalog_(catalog), current_(catalog.GetCurrentDir()) {}
  ~KeepCurrentDirectory() {
    catalog_.CloseStream();
    // When the saved directory can no longer be entered, the catalog is left at its root.
    if (!catalog_.Enter(current_)) catalog_.Enter(catalog_.Root());
  }
  KeepCurrentDirectory(const KeepCurrentDirectory&) = delete;
  KeepCurrentDirectory& operator=(const KeepCurrentDirectory&) = delete;

private:
  Catalog& catalog_;
  DirEntry* current_;
};

} // namespace

ItOption::ItOption(uint32_t group, uint32_t item, HINSTANCE module)
    : group_(group), item_(item), module_(module), modified_(false) {}

ItOption::~ItOption() = default;

std::string ItOption::GetLabel() const { return TModule("", module_).LoadString(item_); }

ItStringCfg::ItStringCfg(uint32_t group, uint32_t item, HINSTANCE module, std::string value)
    : ItOption(group, item, module), value_(std::move(value)) {}

void ItStringCfg::SetValue(std::string value) {
  // Setting an equal value returns before the mark is set, so it causes no store.
  if (value == value_) return;
  value_ = std::move(value);
  SetModified();
}

bool ItStringCfg::Read(reader& in) {
  // Read into a local first, so that a failing stream leaves the held value alone.
  std::string value;
  in >> value;
  if (!in.Good()) return false;
  value_ = std::move(value);
  return true;
}

void ItStringCfg::Write(writer& out) const { out << value_; }

ItOptionContainer::~ItOptionContainer() = default;

void ItOptionContainer::Add(ItOption& option) {
  // Compares addresses: two different options with the same group and item are both kept.
  if (std::find(options_.begin(), options_.end(), &option) == options_.end()) options_.push_back(&option);
}

bool ItOptionContainer::IsModified() const {
  return std::any_of(options_.begin(), options_.end(), [](const ItOption* o) { return o->IsModified(); });
}

bool ItOptionContainer::ReadOptions(Catalog* catalog) {
  if (catalog == nullptr || (catalog->Flags() & catalogCanRead) == 0 || catalog->IsError()) return false;
  KeepCurrentDirectory keep(*catalog);
  bool all = true;
  for (ItOption* option : options_) {
    const DirEntry* group = catalog->Root()->FindDir(NameOf(option->GetGroup()));
    FileEntry* entry = group ? group->FindFile(NameOf(option->GetItem())) : nullptr;
    // An option that is not stored is no failure; it keeps its value and its mark.
    if (entry == nullptr) continue;
    if (!catalog->Open(entry, entryRead) || !option->Read(catalog->In()) || !catalog->In().Good()) {
      all = false;
      continue;
    }
    option->SetModified(false);
  }
  return all;
}

bool ItOptionContainer::WriteOptions(Catalog* catalog) {
  if (catalog == nullptr || (catalog->Flags() & catalogCanWrite) == 0 || catalog->IsError()) return false;
  KeepCurrentDirectory keep(*catalog);
  bool all = true;
  for (ItOption* option : options_) {
    if (!option->IsModified()) continue;
    // The previous option left the catalog inside its group's directory, so each one starts again
    // from the root.
    catalog->Enter(catalog->Root());
    DirEntry* group = catalog->md(NameOf(option->GetGroup()), 0);
    FileEntry* entry = group && catalog->Enter(group)
                           ? catalog->create(NameOf(option->GetItem()), 0, iobuf::defaultVersion())
                           : nullptr;
    if (entry == nullptr || !catalog->Open(entry, entryWrite)) {
      all = false;
      continue;
    }
    option->Write(catalog->Out());
    catalog->CloseStream();
    // A failed option skips the clearing below, so the next WriteOptions tries it again.
    if (!catalog->Out().Good()) {
      all = false;
      continue;
    }
    option->SetModified(false);
  }
  return all;
}

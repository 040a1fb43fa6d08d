// Options a library remembers between runs (such as the paths of the type libraries last opened),
// kept in an option container that stores them in a catalog the host gives.
//
// An option is named by two numbers, its group and its item (ids of the module's string table,
// whose texts, when it has them, are the option's labels). In the catalog the options of a group
// lie in the root's directory named by the group and each in the file entry named by its item,
// numbers below 0x10000 as numbers, larger ones as their decimal text. A text option's entry holds
// one string of the stream: the value's bytes as they stand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "platform/winui/base/handles.h"

class Catalog;

class ItOption {
public:
  ItOption(uint32_t group, uint32_t item, HINSTANCE module);
  virtual ~ItOption();
  ItOption(const ItOption&) = delete;
  ItOption& operator=(const ItOption&) = delete;

  uint32_t GetGroup() const { return group_; }
  uint32_t GetItem() const { return item_; }
  HINSTANCE GetModule() const { return module_; }
  // The label: string `item` of the module (code-page text); empty when it has none.
  std::string GetLabel() const;

  // Set when the value changed since it was last read or stored; WriteOptions stores only options
  // with the mark.
  bool IsModified() const { return modified_; }
  void SetModified(bool modified = true) { modified_ = modified; }

  // Reads the value from its entry's stream; false, the value unchanged, when the stream fails.
  virtual bool Read(reader& in) = 0;
  // Writes the value.
  virtual void Write(writer& out) const = 0;

private:
  uint32_t group_;
  uint32_t item_;
  HINSTANCE module_;
  bool modified_;
};

// A text option (an OS path, or code-page text: the option keeps bytes).
class ItStringCfg : public ItOption {
public:
  ItStringCfg(uint32_t group, uint32_t item, HINSTANCE module, std::string value = std::string());

  const std::string& GetValue() const { return value_; }
  operator const char*() const { return value_.c_str(); }
  // Replaces the value; marks the option modified when it differs from the one held.
  void SetValue(std::string value);

  bool Read(reader& in) override;
  void Write(writer& out) const override;

private:
  std::string value_;
};

// The options of a library, in order. The container does not own them: they are members of the
// derived container (which adds them in its constructor) or objects that outlive it.
class ItOptionContainer {
public:
  ItOptionContainer() = default;
  virtual ~ItOptionContainer();
  ItOptionContainer(const ItOptionContainer&) = delete;
  ItOptionContainer& operator=(const ItOptionContainer&) = delete;

  // Appends an option; an option added before is not added again.
  void Add(ItOption& option);
  size_t Count() const { return options_.size(); }
  ItOption& operator[](size_t i) const { return *options_[i]; }
  // True when some option is modified.
  bool IsModified() const;

  // Loads every option stored in the catalog (those it does not hold keep their values) and clears
  // the marks of the options read. False when the catalog is null, not open for reading or in
  // error, or an entry could not be read (that option keeps its value and mark). The catalog's
  // current directory is left as it was.
  virtual bool ReadOptions(Catalog* catalog);
  // Stores the modified options into the catalog, making the directories and entries they need,
  // and clears the marks of those stored. False when the catalog is null, not open for writing or
  // in error, or an option could not be stored (it keeps its mark). The current directory is left
  // as it was.
  virtual bool WriteOptions(Catalog* catalog);

private:
  std::vector<ItOption*> options_;
};

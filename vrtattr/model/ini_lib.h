// The attribute library's option container: the paths of the type libraries last opened.
#pragma once

#include "platform/vrtsys/options/option_container.h"

// The option group and items.
enum : uint32_t {
  kIniLibGroup = 16020,
  kIniLibFirstPath = 16001,  // the first tree of the type dialogs and the object-attribute dialogs
  kIniLibSecondPath = 16002, // the second tree of the type dialogs
};

// Two text options of group 16020, items 16001 and 16002, on the library's module, in this order.
// The system loads and stores them (ReadOptions, WriteOptions); this library never does.
class IniLib : public ItOptionContainer {
public:
  IniLib();
  ~IniLib() override;

  ItStringCfg& FirstPath() { return first_; }
  ItStringCfg& SecondPath() { return second_; }
  // Replaces the option's value when `path` differs from it ignoring letter case (the option then
  // marked modified); true when it replaced it.
  static bool StorePath(ItStringCfg& option, const std::string& path);

private:
  ItStringCfg first_;
  ItStringCfg second_;
};

// The library's one option container, built when the library loads.
IniLib& GetIniLib();

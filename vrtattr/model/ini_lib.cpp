#include "vrtattr/model/ini_lib.h"

#include "platform/vw3doc/system/letter_case.h"
#include "vrtattr/model/module.h"

IniLib::IniLib()
    : first_(kIniLibGroup, kIniLibFirstPath, GetAtrModule()->GetHandle()),
      second_(kIniLibGroup, kIniLibSecondPath, GetAtrModule()->GetHandle()) {
  Add(first_);
  Add(second_);
}

IniLib::~IniLib() = default;

bool IniLib::StorePath(ItStringCfg& option, const std::string& path) {
  if (CompareFileNamesNoCase(option.GetValue(), path) == 0) return false;
  option.SetValue(path);
  option.SetModified(true);
  return true;
}

namespace {

// Made on first use, so that static objects of other files may use it while the library loads.
IniLib& Options() {
  static IniLib options;
  return options;
}

[[maybe_unused]] IniLib& madeAtLoad = Options();

} // namespace

IniLib& GetIniLib() { return Options(); }

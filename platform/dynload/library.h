// Libraries loaded at run time, and what the process knows of the modules it has loaded.
//
// A library is loaded by its absolute path only: a bare or relative name is refused, so that no
// library is ever found by searching the current directory, PATH or the loader's own directories.
// Each load takes one reference, which FreeLibrary gives back; the library is unloaded when the
// last reference of the process (ours or the system loader's) goes.
//
// A module's instance is the address at which it is mapped (its base): the same for every handle of
// one library, and what resources and module objects are keyed by.
//
// Every operation below that can fail sets the last error of the calling thread (0 on success).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct HMODULE__;
// A reference to a loaded library. Equal for every load of one library.
using HMODULE = HMODULE__*;

enum LoadError : int32_t {
  loadOk = 0,
  loadRelativePath = 1, // the path does not start with "/": libraries are never searched for
  loadFileMissing = 2,  // no file at the path
  loadAccessDenied = 3, // the file or a directory of its path may not be read
  loadNotLoadable = 4,  // the dynamic loader refused the file (not a library, unmet needs)
  loadNotLoaded = 5,    // the library asked for is not in the process
  loadBadHandle = 6,    // a handle this layer did not give out, or one already freed
  loadNoSymbol = 7,     // the library has no symbol of that name
};

// Loads the library at `absolutePath` (all its symbols bound now) and takes a reference; null on
// failure.
HMODULE LoadLibrary(std::string_view absolutePath);
// A reference to the library at `absolutePath` when the process has it loaded; null (loadNotLoaded,
// or loadRelativePath) otherwise. Never loads anything. The reference is given back by FreeLibrary.
HMODULE GetLoadedLibrary(std::string_view absolutePath);
// Gives back one reference; false (and nothing done) for a handle not held.
bool FreeLibrary(HMODULE library);
// The address of the library's symbol `name`, or null (loadNoSymbol, loadBadHandle).
void* GetProcAddress(HMODULE library, const char* name);

// The library's path as it was loaded, or empty for a handle not held.
std::string GetLibraryPath(HMODULE library);
// The library's instance (base address), or null for a handle not held.
const void* GetLibraryBase(HMODULE library);

// The last error of the calling thread, as a code and as a text for people (empty for loadOk).
int32_t GetLastLoadError();
std::string GetLastLoadErrorText();

// True when a module whose path is `fileName` or ends with "/" followed by `fileName` is loaded in
// the process (the host program included), compared exactly. Loads nothing, sets no error.
bool IsModuleLoaded(std::string_view fileName);
// The path of the module (library or host program) that holds `address`; empty when none does.
std::string GetModulePathOfAddress(const void* address);
// The instance (base address) of the module that holds `address`; null when none does.
const void* GetModuleBaseOfAddress(const void* address);
// The absolute path of the running program; empty if the system cannot tell.
std::string GetHostProgramPath();

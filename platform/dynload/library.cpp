/*
 * Wraps the system's dynamic loader behind a table of the handles given out and a last error kept
 * per thread. A path is checked first, then a successful dlopen goes through Take, which counts
 * the reference; public functions that receive a handle look it up in the table before the loader
 * sees it. FreeLibrary lowers the count, then calls dlclose. The queries about addresses, module
 * names and the host program need no handle and leave the last error alone.
 */
#include "platform/dynload/library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct LastError {
  int32_t code = loadOk;
  std::string text;
};

thread_local LastError lastError;

void SetError(int32_t code, std::string text) {
  lastError.code = code;
  lastError.text = code == loadOk ? std::string() : std::move(text);
}

void ClearError() { SetError(loadOk, std::string()); }

// The loader's handles this layer has given out, with the references each holds, so that a stray
// or freed handle is refused instead of reaching the loader.
struct Held {
  std::mutex lock;
  // Loads minus frees for each handle. Two loads of one library return the same handle, so they
  // make one entry with the count 2; an entry goes at zero, so being in the map means being held.
  std::map<void*, int32_t> refs;
};

Held& HeldHandles() {
  static Held held;
  return held;
}

HMODULE Take(void* handle) {
  Held& held = HeldHandles();
  std::lock_guard<std::mutex> guard(held.lock);
  ++held.refs[handle];
  return static_cast<HMODULE>(handle);
}

bool IsHeld(HMODULE library) {
  if (!library) return false;
  Held& held = HeldHandles();
  std::lock_guard<std::mutex> guard(held.lock);
  return held.refs.count(library) != 0;
}

// The loader's text for its last failure, or `fallback` when it has none.
std::string LoaderText(const char* fallback) {
  const char* text = dlerror();
  return text ? text : fallback;
}

bool CheckAbsolute(std::string_view path) {
  if (!path.empty() && path[0] == '/') return true;
  SetError(loadRelativePath, "a library is loaded by its absolute path only: \"" + std::string(path) + "\"");
  return false;
}

struct link_map* LinkMap(HMODULE library) {
  struct link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

} // namespace

HMODULE LoadLibrary(std::string_view absolutePath) {
  if (!CheckAbsolute(absolutePath)) return nullptr;
  const std::string path(absolutePath);
  struct stat st;
  // dlopen reports only a text, so stat first tells a missing or unreadable path from a file the
  // loader refuses. errno is saved before building strings can change it; a code other than
  // EACCES, such as ENOTDIR, becomes loadFileMissing.
  if (stat(path.c_str(), &st) != 0) {
    const int err = errno;
    SetError(err == EACCES ? loadAccessDenied : loadFileMissing, path + ": " + std::strerror(err));
    return nullptr;
  }
  // Drops a message left by an earlier call, so that the text read below belongs to this dlopen.
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetError(loadNotLoadable, LoaderText("the library could not be loaded"));
    return nullptr;
  }
  ClearError();
  return Take(handle);
}

HMODULE GetLoadedLibrary(std::string_view absolutePath) {
  if (!CheckAbsolute(absolutePath)) return nullptr;
  const std::string path(absolutePath);
  dlerror();
  // With RTLD_NOLOAD the loader looks only among resident libraries, but a hit still adds a loader
  // reference, which is why Take counts it too.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!handle) {
    dlerror();
    SetError(loadNotLoaded, path + ": not loaded in this process");
    return nullptr;
  }
  ClearError();
  return Take(handle);
}

bool FreeLibrary(HMODULE library) {
  {
    Held& held = HeldHandles();
    std::lock_guard<std::mutex> guard(held.lock);
    auto it = library ? held.refs.find(library) : held.refs.end();
    if (it == held.refs.end()) {
      SetError(loadBadHandle, "not a library handle held by this process");
      return false;
    }
    // From a count of 2 the first free leaves 1 and the handle stays usable; the second erases the
    // entry, and IsHeld refuses the handle until a new load returns it.
    if (--it->second == 0) held.refs.erase(it);
  }
  // Outside the lock: unloading runs the library's destructors, which may load or free others.
  dlerror();
  if (dlclose(library) != 0) {
    SetError(loadBadHandle, LoaderText("the library could not be released"));
    return false;
  }
  ClearError();
  return true;
}

void* GetProcAddress(HMODULE library, const char* name) {
  if (!IsHeld(library)) {
    SetError(loadBadHandle, "not a library handle held by this process");
    return nullptr;
  }
  if (!name) {
    SetError(loadNoSymbol, "no symbol name given");
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(library, name);
  if (!symbol) {
    SetError(loadNoSymbol, LoaderText("no such symbol"));
    return nullptr;
  }
  ClearError();
  return symbol;
}

std::string GetLibraryPath(HMODULE library) {
  if (!IsHeld(library)) return std::string();
  const struct link_map* map = LinkMap(library);
  return map && map->l_name ? std::string(map->l_name) : std::string();
}

const void* GetLibraryBase(HMODULE library) {
  if (!IsHeld(library)) return nullptr;
  const struct link_map* map = LinkMap(library);
  // l_ld points at the dynamic section, which lies inside the library's mapping, so looking up its
  // module gives the same base as other addresses of that library.
  return map ? GetModuleBaseOfAddress(map->l_ld) : nullptr;
}

int32_t GetLastLoadError() { return lastError.code; }

std::string GetLastLoadErrorText() { return lastError.text; }

bool IsModuleLoaded(std::string_view fileName) {
  if (fileName.empty()) return false;
  struct Search {
    std::string_view name;
    std::string host;
    bool found;
  } search{fileName, GetHostProgramPath(), false};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        Search& s = *static_cast<Search*>(data);
        // The host program is listed without a name.
        const std::string_view path = info->dlpi_name && info->dlpi_name[0]
                                          ? std::string_view(info->dlpi_name)
                                          : std::string_view(s.host);
        const size_t n = s.name.size();
        // For "libm.so" (7 characters) and "/usr/lib/libm.so" (16), index 8 is '/', a match; in
        // "/usr/lib/xlibm.so" index 9 is 'x', so it is refused. The size test keeps the index from
        // going below zero.
        if (path == s.name || (path.size() > n && path.compare(path.size() - n, n, s.name) == 0 &&
                               path[path.size() - n - 1] == '/'))
          s.found = true;
        return s.found ? 1 : 0;
      },
      &search);
  return search.found;
}

std::string GetModulePathOfAddress(const void* address) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map)
    return std::string();
  if (!map->l_name || !map->l_name[0]) // the host program
    return GetHostProgramPath();
  return map->l_name;
}

const void* GetModuleBaseOfAddress(const void* address) {
  Dl_info info;
  if (!address || dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

std::string GetHostProgramPath() {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    // readlink cuts a long path without saying so and adds no terminator. A full buffer may hold a
    // cut path, so 256 bytes read into 256 lead to a retry with 512, while 255 are accepted.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

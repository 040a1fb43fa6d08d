// The system library's file observer: windows register the files they show and are told when one
// of them changes on disk.
//
// Changes are found by polling in Check(): a file's state is its size, its modification time (to
// the nanosecond) and its inode (and device), or that it is missing; a state that differs from the
// one last seen is a change. Each change is reported once to the window that registered the file,
// by a message SENT (never posted, so that no window consumes it on its way):
//
//   SendMessage(window, WM_SYFILECHANGED, 0, (LPARAM)&notice)    // notice: a SyFileNotice
//
// The notice lives for the call only. Observing stops while StopObserve has been called more often
// than RestartObserve; the restart that ends a stop takes every file's present state as the new
// baseline, so that what was written meanwhile (by the window itself) is never reported.
// Registrations end with Unregister or with their window (a window found gone in Check is
// forgotten; handles are never given twice, so no later window is told). Only the files named by the callers
// are looked at; nothing else is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/winui/base/handles.h"

// The message of a change.
enum : uint32_t { WM_SYFILECHANGED = 0x606 };

// Kinds of notice.
enum : uint8_t { syFileChanged = 5 };

// The record a change is reported with: byte 0 is 0, the kind at offset 1, then the file's path
// (UTF-8), cut to fit (never inside a character) and always NUL-terminated.
struct SyFileNotice {
  static constexpr size_t pathSize = 262;
  uint8_t reserved = 0;
  uint8_t kind = syFileChanged;
  char path[pathSize] = {};
};
static_assert(offsetof(SyFileNotice, kind) == 1 && offsetof(SyFileNotice, path) == 2,
              "the notice's layout is fixed");

class SyFileObserver {
public:
  // Registers `files` (OS paths) for `window`, their present state as baseline; a file the window
  // has registered already keeps its registration. False, nothing registered, for a window that
  // is not there.
  static bool Register(HWND window, const std::vector<std::string>& files);
  // Removes the registrations of `window`: every one with `file` null (`id` is not used and kept
  // for the callers' sake), else that of the one file.
  static void Unregister(HWND window, uint32_t id, const char* file);
  // Stops observing (counted).
  static void StopObserve();
  // Ends one StopObserve; the last one takes the files' present state as the new baseline. A
  // restart without a stop does nothing.
  static void RestartObserve();
  static bool IsObserving();
  // Polls every registered file once (nothing while stopped) and reports each change; gives the
  // number of changes reported.
  static int32_t Check();

  // The files registered for `window`, in order of registration.
  static std::vector<std::string> Files(HWND window);
  // Forgets every registration and ends every stop.
  static void Reset();
};

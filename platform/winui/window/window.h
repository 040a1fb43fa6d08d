// Windows: objects with a handle, a text, a parent and ordered children. Nothing is drawn. Texts
// are UTF-8. Top-level windows (without parent) are siblings of one another in creation order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/winui/base/handles.h"

// Commands of GetWindow.
enum : uint32_t {
  GW_HWNDFIRST = 0, // the first sibling
  GW_HWNDLAST = 1,  // the last sibling
  GW_HWNDNEXT = 2,  // the next sibling
  GW_HWNDPREV = 3,  // the previous sibling
  GW_CHILD = 5,     // the first child
};

// Makes a window with `text` as the last child of `parent` (null: a new top-level window). Null
// when `parent` is not a window.
HWND CreateWindowObject(HWND parent, std::string_view text);
// Destroys the window and its children, the children first; false when it is not a window. A
// destroyed main window leaves the application without one.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);

// The parent, or null for a top-level window or a handle that is not a window.
HWND GetParent(HWND window);
// The window in relation `command` to `window` (GW_*), or null when there is none.
HWND GetWindow(HWND window, uint32_t command);

// The length of the window's text in bytes; 0 when it is not a window.
int32_t GetWindowTextLength(HWND window);
// Copies the text into `buffer` of `size` bytes, cut to size - 1 bytes without splitting a
// character and NUL-terminated; returns the bytes copied (0 when it is not a window).
int32_t GetWindowText(HWND window, char* buffer, int32_t size);
// The whole text; empty when it is not a window.
std::string GetWindowText(HWND window);
// Replaces the text (null is empty); false when it is not a window.
bool SetWindowText(HWND window, const char* text);
bool SetWindowText(HWND window, std::string_view text);

// The application's main window: null until one is set, and again after it is destroyed.
HWND GetAppMainWindow();
// Sets the main window (null for none); false, and nothing changed, when it is not a window.
bool SetAppMainWindow(HWND window);

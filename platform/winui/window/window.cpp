#include "platform/winui/window/window.h"

#include <algorithm>
#include <vector>

#include "platform/winui/base/detail/handle_table.h"
#include "platform/winui/base/detail/text_buffer.h"

namespace {

struct WindowObject {
  std::string text;
  HWND parent = nullptr;
  std::vector<HWND> children;
};

struct Windows {
  detail::HandleTable<WindowObject, HWND> table;
  std::vector<HWND> topLevel;
  HWND mainWindow = nullptr;
};

Windows& TheWindows() {
  static Windows windows;
  return windows;
}

WindowObject* Find(HWND window) { return TheWindows().table.Find(window); }

// The list a window stands in: its parent's children, or the top-level windows.
std::vector<HWND>* SiblingsOf(const WindowObject& object) {
  if (!object.parent) return &TheWindows().topLevel;
  WindowObject* parent = Find(object.parent);
  return parent ? &parent->children : nullptr;
}

void Unlink(std::vector<HWND>& list, HWND window) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

void DestroyTree(HWND window) {
  Windows& w = TheWindows();
  std::unique_ptr<WindowObject> object = w.table.Remove(window);
  if (!object) return;
  for (HWND child : object->children) DestroyTree(child);
  if (w.mainWindow == window) w.mainWindow = nullptr;
}

} // namespace

HWND CreateWindowObject(HWND parent, std::string_view text) {
  Windows& w = TheWindows();
  WindowObject* parentObject = nullptr;
  if (parent && !(parentObject = Find(parent))) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->text = std::string(text);
  object->parent = parent;
  const HWND window = w.table.Add(std::move(object));
  (parentObject ? parentObject->children : w.topLevel).push_back(window);
  return window;
}

bool DestroyWindow(HWND window) {
  WindowObject* object = Find(window);
  if (!object) return false;
  if (std::vector<HWND>* siblings = SiblingsOf(*object)) Unlink(*siblings, window);
  DestroyTree(window);
  return true;
}

bool IsWindow(HWND window) { return Find(window) != nullptr; }

HWND GetParent(HWND window) {
  const WindowObject* object = Find(window);
  return object ? object->parent : nullptr;
}

HWND GetWindow(HWND window, uint32_t command) {
  const WindowObject* object = Find(window);
  if (!object) return nullptr;
  if (command == GW_CHILD) return object->children.empty() ? nullptr : object->children.front();
  const std::vector<HWND>* siblings = SiblingsOf(*object);
  if (!siblings || siblings->empty()) return nullptr;
  auto at = std::find(siblings->begin(), siblings->end(), window);
  switch (command) {
  case GW_HWNDFIRST:
    return siblings->front();
  case GW_HWNDLAST:
    return siblings->back();
  case GW_HWNDNEXT:
    return at == siblings->end() || at + 1 == siblings->end() ? nullptr : *(at + 1);
  case GW_HWNDPREV:
    return at == siblings->end() || at == siblings->begin() ? nullptr : *(at - 1);
  default:
    return nullptr;
  }
}

int32_t GetWindowTextLength(HWND window) {
  const WindowObject* object = Find(window);
  return object ? static_cast<int32_t>(object->text.size()) : 0;
}

int32_t GetWindowText(HWND window, char* buffer, int32_t size) {
  const WindowObject* object = Find(window);
  if (!object) {
    detail::CopyToBuffer(std::string_view(), buffer, size, true);
    return 0;
  }
  return detail::CopyToBuffer(object->text, buffer, size, true);
}

std::string GetWindowText(HWND window) {
  const WindowObject* object = Find(window);
  return object ? object->text : std::string();
}

bool SetWindowText(HWND window, const char* text) {
  return SetWindowText(window, std::string_view(text ? text : ""));
}

bool SetWindowText(HWND window, std::string_view text) {
  WindowObject* object = Find(window);
  if (!object) return false;
  object->text = std::string(text);
  return true;
}

HWND GetAppMainWindow() { return TheWindows().mainWindow; }

bool SetAppMainWindow(HWND window) {
  if (window && !IsWindow(window)) return false;
  TheWindows().mainWindow = window;
  return true;
}

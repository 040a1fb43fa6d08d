/*
 * Keeps menus as objects in a process-wide handle table, so each call looks its handle up and
 * fails when it names no menu. Locate finds an item by position or by a depth-first search for its
 * command id, and MakeItem turns the arguments of AppendMenu and ModifyMenu into an item before
 * anything is stored. An item with a submenu owns it: destroying the menu or replacing the item
 * destroys the submenu too.
 */
#include "platform/winui/window/menu.h"

#include <vector>

#include "platform/winui/base/detail/handle_table.h"
#include "platform/winui/base/detail/text_buffer.h"

namespace {

struct MenuItem {
  uint32_t flags = 0; // without MF_BYPOSITION
  uint32_t id = 0;
  HMENU submenu = nullptr;
  std::string text;
};

struct MenuObject {
  std::vector<MenuItem> items;
};

detail::HandleTable<MenuObject, HMENU>& Menus() {
  static detail::HandleTable<MenuObject, HMENU> menus;
  return menus;
}

MenuObject* Find(HMENU menu) { return Menus().Find(menu); }

// The item `item` names by `flags` in `menu`; null when there is none. Popup items have no command
// id, so a search by command passes into their submenus instead.
MenuItem* Locate(HMENU menu, uint32_t item, uint32_t flags, int depth = 0) {
  MenuObject* object = Find(menu);
  if (!object) return nullptr;
  // A position counts separators and popups as well, and stays within this menu.
  if (flags & MF_BYPOSITION) return item < object->items.size() ? &object->items[item] : nullptr;
  if (depth > 64) // a submenu that contains its own parent ends here
    return nullptr;
  // The first match wins, and a popup's whole submenu is searched before the items after it.
  for (MenuItem& it : object->items) {
    if (it.flags & MF_POPUP) {
      if (MenuItem* inner = Locate(it.submenu, item, flags, depth + 1)) return inner;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      return &it;
    }
  }
  return nullptr;
}

// Fills `made` from AppendMenu's arguments; false when a popup's submenu is not a menu.
bool MakeItem(uint32_t flags, uintptr_t idOrSubmenu, const char* text, MenuItem& made) {
  made.flags = flags & ~static_cast<uint32_t>(MF_BYPOSITION);
  made.id = 0;
  made.submenu = nullptr;
  made.text.clear();
  // A separator keeps neither id nor text, whatever was passed.
  if (flags & MF_SEPARATOR) return true;
  if (flags & MF_POPUP) {
    made.submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    if (!IsMenu(made.submenu)) return false;
  } else {
    made.id = static_cast<uint32_t>(idOrSubmenu);
  }
  made.text = text ? text : "";
  return true;
}

} // namespace

HMENU CreateMenu() { return Menus().Add(std::make_unique<MenuObject>()); }

HMENU CreatePopupMenu() { return Menus().Add(std::make_unique<MenuObject>()); }

bool DestroyMenu(HMENU menu) {
  // The menu leaves the table before its submenus are destroyed, so a submenu that leads back here
  // finds nothing and the recursion ends.
  std::unique_ptr<MenuObject> object = Menus().Remove(menu);
  if (!object) return false;
  for (const MenuItem& item : object->items)
    if (item.submenu) DestroyMenu(item.submenu);
  return true;
}

bool IsMenu(HMENU menu) { return Find(menu) != nullptr; }

bool AppendMenu(HMENU menu, uint32_t flags, uintptr_t idOrSubmenu, const char* text) {
  MenuObject* object = Find(menu);
  MenuItem item;
  // The item is built first, so a refused popup leaves the menu unchanged.
  if (!object || !MakeItem(flags, idOrSubmenu, text, item)) return false;
  object->items.push_back(std::move(item));
  return true;
}

int32_t GetMenuItemCount(HMENU menu) {
  const MenuObject* object = Find(menu);
  return object ? static_cast<int32_t>(object->items.size()) : -1;
}

int32_t GetMenuString(HMENU menu, uint32_t item, char* buffer, int32_t size, uint32_t flags) {
  const MenuItem* it = Locate(menu, item, flags);
  if (!it) {
    detail::CopyToBuffer(std::string_view(), buffer, size, true);
    return 0;
  }
  // A null buffer asks for the length in bytes, without copying.
  if (!buffer) return static_cast<int32_t>(it->text.size());
  return detail::CopyToBuffer(it->text, buffer, size, true);
}

std::string GetMenuString(HMENU menu, uint32_t item, uint32_t flags) {
  const MenuItem* it = Locate(menu, item, flags);
  return it ? it->text : std::string();
}

HMENU GetSubMenu(HMENU menu, int32_t position) {
  if (position < 0) return nullptr;
  const MenuItem* it = Locate(menu, static_cast<uint32_t>(position), MF_BYPOSITION);
  return it ? it->submenu : nullptr;
}

uint32_t GetMenuItemID(HMENU menu, int32_t position) {
  // Refused before the cast, which would turn -1 into 4294967295.
  if (position < 0) return menuNoItemId;
  const MenuItem* it = Locate(menu, static_cast<uint32_t>(position), MF_BYPOSITION);
  if (!it || (it->flags & MF_POPUP)) return menuNoItemId;
  return it->id;
}

bool ModifyMenu(HMENU menu, uint32_t item, uint32_t flags, uintptr_t idOrSubmenu, const char* text) {
  // The flags serve twice: they say how to find the old item and become those of the new one.
  MenuItem* it = Locate(menu, item, flags);
  MenuItem made;
  if (!it || !MakeItem(flags, idOrSubmenu, text, made)) return false;
  const HMENU old = it->submenu;
  *it = std::move(made);
  // Passing the same submenu again keeps it alive; a different one, or none, ends the old.
  if (old && old != it->submenu) DestroyMenu(old);
  return true;
}

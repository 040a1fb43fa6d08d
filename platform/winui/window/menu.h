// Menus: ordered items, each a text with a command id, a text opening a popup submenu, or a
// separator. Nothing is drawn. Texts are UTF-8.
//
// An item is named by its position (MF_BYPOSITION) or by its command id (MF_BYCOMMAND, the
// default: the first item of that id in the menu or, depth first, in its submenus).
#pragma once

#include <cstdint>
#include <string>

#include "platform/winui/base/handles.h"

// Item flags. A state (grayed, disabled, checked) is kept with the item and given back by nothing
// yet; the kind is a text (MF_STRING), a popup (MF_POPUP) or a separator (MF_SEPARATOR).
enum : uint32_t {
  MF_STRING = 0x0000,
  MF_BYCOMMAND = 0x0000,
  MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002,
  MF_CHECKED = 0x0008,
  MF_POPUP = 0x0010,
  MF_BYPOSITION = 0x0400,
  MF_SEPARATOR = 0x0800,
};

// GetMenuItemID of a popup item or of a position that holds no item.
constexpr uint32_t menuNoItemId = 0xFFFFFFFF;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, first, the submenus of its popup items; false when it is not a menu.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);

// Appends an item. `idOrSubmenu` is the command id, or with MF_POPUP the submenu's handle (which
// the menu then owns); `text` is ignored for a separator (null is empty). False, and nothing
// appended, when `menu` is not a menu or a popup's submenu is not one.
bool AppendMenu(HMENU menu, uint32_t flags, uintptr_t idOrSubmenu, const char* text);

// The number of items; -1 when it is not a menu.
int32_t GetMenuItemCount(HMENU menu);
// Copies the item's text into `buffer` of `size` bytes, cut to size - 1 bytes without splitting a
// character and NUL-terminated; returns the bytes copied, or the whole text's length when `buffer`
// is null. 0 when there is no such item (or it is a separator).
int32_t GetMenuString(HMENU menu, uint32_t item, char* buffer, int32_t size, uint32_t flags);
// The item's whole text; empty when there is no such item.
std::string GetMenuString(HMENU menu, uint32_t item, uint32_t flags);
// The submenu of the popup item at `position`, or null.
HMENU GetSubMenu(HMENU menu, int32_t position);
// The command id of the item at `position` (0 for a separator); menuNoItemId for a popup or when
// there is no item there.
uint32_t GetMenuItemID(HMENU menu, int32_t position);

// Replaces the item's flags, command id or submenu, and text, as AppendMenu makes them. A popup
// given its own submenu again keeps it; a submenu that the item no longer holds is destroyed.
// False, and nothing changed, when there is no such item or a new submenu is not a menu.
bool ModifyMenu(HMENU menu, uint32_t item, uint32_t flags, uintptr_t idOrSubmenu, const char* text);

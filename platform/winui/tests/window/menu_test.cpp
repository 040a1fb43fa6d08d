/*
 * Checks menus as trees of items reached by position or by command id. A popup item holds the
 * handle of its submenu, and the menu that holds it owns it: destroying the menu, or modifying the
 * item to hold something else, destroys the submenu. Bar builds the small tree that most tests
 * start from, and Mark rewrites its texts through the same calls a caller would use. Calls on a
 * destroyed handle fail without changing other menus.
 */
#include "platform/winui/window/menu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// With MF_POPUP the id argument of AppendMenu and ModifyMenu carries the submenu handle, hence the
// cast.
uintptr_t Popup(HMENU submenu) { return reinterpret_cast<uintptr_t>(submenu); }

// A bar with a popup "&Файл" (Открыть 101, a separator, Выход 102) and an item "Правка" 200.
struct Bar {
  Bar() {
    file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 101, "&Открыть");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_GRAYED, 102, "В&ыход");
    bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, Popup(file), "&Файл");
    AppendMenu(bar, MF_STRING, 200, "Правка");
  }
  // The file menu goes along with the bar that holds it, so it isn't destroyed separately.
  ~Bar() { DestroyMenu(bar); }
  HMENU bar;
  HMENU file;
};

// Changes every item text as the dictionary does: by position, a popup's submenu first, then the
// item modified keeping its submenu or its command id.
void Mark(HMENU menu) {
  for (int32_t pos = 0; pos < GetMenuItemCount(menu); ++pos) {
    char buf[1024];
    // A separator has no text, so the length 0 skips it and its kind is preserved.
    if (GetMenuString(menu, static_cast<uint32_t>(pos), buf, sizeof buf, MF_BYPOSITION) == 0)
      continue; // a separator
    const std::string text = std::string("[") + buf + "]";
    if (HMENU sub = GetSubMenu(menu, pos)) {
      Mark(sub);
      // The same submenu handle is passed back in, which keeps the submenu alive; another handle
      // would destroy it. ASSERT_TRUE leaves just this call of Mark, so after a failure in a
      // submenu the outer loop goes on.
      ASSERT_TRUE(
          ModifyMenu(menu, static_cast<uint32_t>(pos), MF_BYPOSITION | MF_POPUP, Popup(sub), text.c_str()));
    } else {
      // ModifyMenu replaces the id together with the text, so the present id has to be read and
      // passed again.
      ASSERT_TRUE(ModifyMenu(menu, static_cast<uint32_t>(pos), MF_BYPOSITION | MF_STRING,
                             GetMenuItemID(menu, pos), text.c_str()));
    }
  }
}

} // namespace

TEST(Menu, ItemsByPosition) {
  Bar m;
  EXPECT_EQ(GetMenuItemCount(m.bar), 2);
  EXPECT_EQ(GetMenuItemCount(m.file), 3);
  EXPECT_EQ(GetMenuString(m.bar, 0, MF_BYPOSITION), "&Файл");
  EXPECT_EQ(GetMenuString(m.bar, 1, MF_BYPOSITION), "Правка");
  EXPECT_EQ(GetSubMenu(m.bar, 0), m.file);
  EXPECT_EQ(GetSubMenu(m.bar, 1), nullptr);
  EXPECT_EQ(GetMenuItemID(m.bar, 0), menuNoItemId); // a popup has no command id
  EXPECT_EQ(GetMenuItemID(m.bar, 1), 200u);
  // A separator answers 0, while a popup and an empty position answer menuNoItemId.
  EXPECT_EQ(GetMenuItemID(m.file, 1), 0u); // a separator
  EXPECT_EQ(GetMenuString(m.file, 1, MF_BYPOSITION), "");
  EXPECT_EQ(GetMenuItemID(m.file, 2), 102u);
  // Positions that hold nothing.
  EXPECT_EQ(GetMenuItemID(m.bar, 2), menuNoItemId);
  EXPECT_EQ(GetMenuItemID(m.bar, -1), menuNoItemId);
  EXPECT_EQ(GetSubMenu(m.bar, -1), nullptr);
  EXPECT_EQ(GetMenuString(m.bar, 2, MF_BYPOSITION), "");
}

TEST(Menu, ItemsByCommandAreFoundInSubmenus) {
  Bar m;
  EXPECT_EQ(GetMenuString(m.bar, 102, MF_BYCOMMAND), "В&ыход");
  EXPECT_EQ(GetMenuString(m.bar, 200, MF_BYCOMMAND), "Правка");
  EXPECT_EQ(GetMenuString(m.bar, 0, MF_BYCOMMAND), ""); // the separator's 0 is no command
  EXPECT_EQ(GetMenuString(m.bar, 999, MF_BYCOMMAND), "");
  // The call names the bar, but the item changed lies in the file menu, and it gets the new id 103
  // along with its text.
  EXPECT_TRUE(ModifyMenu(m.bar, 101, MF_BYCOMMAND, 103, "&Open"));
  EXPECT_EQ(GetMenuItemID(m.file, 0), 103u);
  EXPECT_EQ(GetMenuString(m.file, 0, MF_BYPOSITION), "&Open");
}

TEST(Menu, StringsAreCutToTheBuffer) {
  Bar m;
  char buf[64];
  // Lengths are in bytes without the closing null: six Cyrillic letters of two UTF-8 bytes each
  // make 12.
  EXPECT_EQ(GetMenuString(m.bar, 1, nullptr, 0, MF_BYPOSITION), 12); // the length wanted
  EXPECT_EQ(GetMenuString(m.bar, 1, buf, sizeof buf, MF_BYPOSITION), 12);
  EXPECT_STREQ(buf, "Правка");
  // Six bytes leave room for five and the closing null. Two letters take 4, and the fifth byte
  // would be half of the third letter, so it is left out.
  EXPECT_EQ(GetMenuString(m.bar, 1, buf, 6, MF_BYPOSITION), 4); // never half a letter
  EXPECT_STREQ(buf, "Пр");
  // A position that holds nothing empties the buffer, so the old text doesn't linger.
  EXPECT_EQ(GetMenuString(m.bar, 7, buf, sizeof buf, MF_BYPOSITION), 0);
  EXPECT_STREQ(buf, "");
}

TEST(Menu, ModifyKeepsAPopupsSubmenuAndAnItemsId) {
  Bar m;
  Mark(m.bar);
  EXPECT_EQ(GetMenuString(m.bar, 0, MF_BYPOSITION), "[&Файл]");
  EXPECT_EQ(GetSubMenu(m.bar, 0), m.file);
  EXPECT_TRUE(IsMenu(m.file));
  EXPECT_EQ(GetMenuString(m.bar, 1, MF_BYPOSITION), "[Правка]");
  EXPECT_EQ(GetMenuItemID(m.bar, 1), 200u);
  EXPECT_EQ(GetMenuString(m.file, 0, MF_BYPOSITION), "[&Открыть]");
  EXPECT_EQ(GetMenuItemID(m.file, 0), 101u);
  EXPECT_EQ(GetMenuItemID(m.file, 1), 0u); // the separator is left alone
  EXPECT_EQ(GetMenuString(m.file, 2, MF_BYPOSITION), "[В&ыход]");
  EXPECT_EQ(GetMenuItemID(m.file, 2), 102u);
}

TEST(Menu, ASubmenuNoLongerHeldIsDestroyed) {
  Bar m;
  HMENU other = CreatePopupMenu();
  AppendMenu(other, MF_STRING, 7, "x");
  // Replacing the submenu destroys the old one, so m.file is a dead handle from here on. The
  // change to a plain item below does the same to `other`, which therefore needs no DestroyMenu of
  // its own.
  EXPECT_TRUE(ModifyMenu(m.bar, 0, MF_BYPOSITION | MF_POPUP, Popup(other), "Other"));
  EXPECT_FALSE(IsMenu(m.file));
  EXPECT_EQ(GetSubMenu(m.bar, 0), other);
  EXPECT_TRUE(ModifyMenu(m.bar, 0, MF_BYPOSITION | MF_STRING, 300, "Plain"));
  EXPECT_FALSE(IsMenu(other));
  EXPECT_EQ(GetMenuItemID(m.bar, 0), 300u);
}

TEST(Menu, FailuresChangeNothing) {
  Bar m;
  HMENU gone = CreateMenu();
  EXPECT_TRUE(DestroyMenu(gone));
  EXPECT_FALSE(IsMenu(gone));
  EXPECT_EQ(GetMenuItemCount(gone), -1);
  EXPECT_EQ(GetMenuItemCount(nullptr), -1);
  EXPECT_FALSE(DestroyMenu(gone));
  EXPECT_FALSE(AppendMenu(gone, MF_STRING, 1, "x"));
  EXPECT_FALSE(AppendMenu(m.bar, MF_POPUP, Popup(gone), "bad popup"));
  EXPECT_EQ(GetMenuItemCount(m.bar), 2);
  // A dead submenu handle is refused before the old submenu is given up, so the item keeps both
  // its popup and its text.
  EXPECT_FALSE(ModifyMenu(m.bar, 0, MF_BYPOSITION | MF_POPUP, Popup(gone), "bad popup"));
  EXPECT_EQ(GetSubMenu(m.bar, 0), m.file);
  EXPECT_EQ(GetMenuString(m.bar, 0, MF_BYPOSITION), "&Файл");
  EXPECT_FALSE(ModifyMenu(m.bar, 5, MF_BYPOSITION, 1, "x"));
  EXPECT_FALSE(ModifyMenu(m.bar, 999, MF_BYCOMMAND, 1, "x"));
}

TEST(Menu, DestroyTakesTheSubmenusAlong) {
  HMENU inner = CreatePopupMenu();
  AppendMenu(inner, MF_STRING, 1, "inner");
  HMENU middle = CreatePopupMenu();
  AppendMenu(middle, MF_POPUP, Popup(inner), "middle");
  HMENU top = CreateMenu();
  AppendMenu(top, MF_POPUP, Popup(middle), "top");
  // The search goes down two levels, from top through middle to inner.
  EXPECT_EQ(GetMenuString(top, 1, MF_BYCOMMAND), "inner");
  EXPECT_TRUE(DestroyMenu(top));
  EXPECT_FALSE(IsMenu(middle));
  EXPECT_FALSE(IsMenu(inner));
}

TEST(Menu, AMenuInsideItselfEndsSearchesAndDestruction) {
  HMENU loop = CreatePopupMenu();
  AppendMenu(loop, MF_STRING, 1, "one");
  // The menu now holds itself. Looking for an id that isn't there, such as 2, has to visit the
  // whole tree, so without a stop both that search and DestroyMenu would go round for ever.
  ASSERT_TRUE(AppendMenu(loop, MF_POPUP, Popup(loop), "itself"));
  EXPECT_EQ(GetMenuString(loop, 1, MF_BYCOMMAND), "one");
  EXPECT_EQ(GetMenuString(loop, 2, MF_BYCOMMAND), "");
  EXPECT_TRUE(DestroyMenu(loop));
  EXPECT_FALSE(IsMenu(loop));
}

// The tree of attribute values of an object, its group and its document, the password prompt of a
// protected value, and the module-wide attribute clipboard.
//
// The tree shows up to three roots, in this order: the object's values, the group's values (only
// when the group array holds some) and the document's values. Each item keeps an AttrPlace: the
// value it shows, the branch it belongs to and whether the item owns the value (a value made or
// pasted here, not yet in any caller's array). The host dialog routes its seven buttons (New, View,
// Edit, Delete, Copy, Cut, Paste) to the tree's commands, the tree's selection change to
// UpdateButtons, its double-click notification to View, and on OK reads the modified flag and calls
// CommitNewValues. Edits of values already in a caller's array change those value objects at once;
// new values reach the arrays only through CommitNewValues.
//
// The clipboard is one temporary file (GetUniqueSystemFileName: O_EXCL, mode 0600, in the user's own
// 0700 directory) holding, per value copied in tree order, the value and, for a value without
// library file name, its type written as a shared object (a type of several values is stored once).
// The file is released (deleted) when a copy replaces it, when a failure empties the clipboard and
// when the library unloads. Texts of the model are code-page (CP1251) text; templates, strings and
// the bitmap are the library module's ("atr.dll").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/parray.h"
#include "platform/winui/common/tree_window.h"
#include "platform/winui/image/image_list.h"

class AtObjAttribute;

enum : uint32_t {
  idsDeleteValue = 16026,      // "Вы желаете удалить атрибут?"
  idsDetachGroupValue = 16027, // "Атрибут группы будет отключен от текущего объекта.\n Выполнять ?"
  idsFillValue = 16034,        // "Заполните содержимое атрибута"
  idsEditGroupValues = 16038, // "Вы начинаете редактировать групповые атрибуты!\nРедактировать?"
  idsGroupValueCaption = 16042, // "Атрибут группы. "
  idsCutValue = 16136,          // "Перенести атрибут в буфер?"
  idsObjectValues = 16229,      // "Атрибуты объекта"
  idsGroupValues = 16230,       // "Атрибуты группы объектов"
  idsDocumentValues = 16231,    // "Атрибуты документа"
  idbAttrTree = 16782,          // twelve 20 × 16 pictures, white transparent
};

// The branch of a tree item.
enum ValueOwner : int32_t {
  ownerObject = 1,
  ownerGroup = 2,
  ownerDocument = 4,
};

// The data of a tree item, owned by the item.
struct AttrPlace {
  AttrPlace(AtObjAttribute* value, ValueOwner owner, bool owns) : value(value), owner(owner), owns(owns) {}
  // Destroys the value when the place owns it.
  ~AttrPlace();
  AttrPlace(const AttrPlace&) = delete;
  AttrPlace& operator=(const AttrPlace&) = delete;

  AtObjAttribute* value; // null for a root
  ValueOwner owner;
  unsigned char owns;
};

// The host's command buttons, in this order.
enum AttrTreeCommand {
  attrNew,
  attrView,
  attrEdit,
  attrDelete,
  attrCopy,
  attrCut,
  attrPaste,
  attrCommandCount
};

class AttrTree : public TTreeWindow {
public:
  // A tree over control `id` of `host` with the three arrays (each may be null; the caller's) and
  // the ids of the host's seven buttons in AttrTreeCommand order.
  AttrTree(TWindow* host, int32_t id, PArray<AtObjAttribute>* objects, PArray<AtObjAttribute>* group,
           PArray<AtObjAttribute>* document, bool readOnly, const int32_t (&buttons)[attrCommandCount]);
  // Destroys the places (and with them the values they own).
  ~AttrTree() override;

  // A left double click posts NM_DBLCLK (with the tree's id) to the host, then is handled as usual.
  bool Find(TEventInfo& info) override;
  // Installs the pictures and builds the roots and one item per value (not owned), roots expanded.
  void SetupWindow() override;

  // Enables the host's buttons by the selection. Nothing selected: all disabled. New: unless a group
  // item is selected, the tree is read-only or the selection is document-locked (a document item
  // while an object or group array is given). A value: View and Copy; Edit, Delete and Cut unless
  // read-only or document-locked. A root: Copy when its array holds values. Paste: a clipboard, and
  // not group, read-only or document-locked.
  void UpdateButtons();
  // Chooses a type, makes a value of it, lets the user fill it (also kept unfilled) and adds an
  // owning item under the selected root; nothing without a choice.
  void NewValue();
  // Views or edits the selected value, walking ">>" and "<<" across values and roots.
  void ShowValue(bool viewOnly);
  // Asks, then removes the selected value (behind its password) and selects its root.
  void DeleteValue();
  // The selected value, or every value under the selected root, into a new clipboard file. False,
  // the clipboard empty, when nothing was written or the stream failed.
  bool CopyToClipboard();
  // Asks, copies, and removes exactly the values written to the clipboard (each behind its password).
  void CutToClipboard();
  // Adds an owning item per value of the clipboard under the target root; types that come along go
  // into CurrentTypeLibrary. A damaged clipboard (a failure, or an object of another class) ends the
  // paste and empties the clipboard; values read before stay added.
  void PasteFromClipboard();
  // Under the object and document roots: every owned value is appended to its array (which takes it)
  // and the item's data cleared.
  void CommitNewValues();

  bool IsModified() const { return modified_ != 0; }
  // The root of a branch; null when the branch is absent.
  HTREEITEM GetRootItemOf(ValueOwner owner) const;
  // The place of an item; null for none.
  AttrPlace* GetPlace(HTREEITEM item) const;

private:
  struct Selection {
    HTREEITEM item = nullptr;
    AttrPlace* place = nullptr;
    bool groupSelected = false;
    bool documentLocked = false;
    bool IsValue() const { return place && place->value; }
  };
  Selection ReadSelection();
  LRESULT EvLButtonDblClk(WPARAM wParam, LPARAM lParam);
  PArray<AtObjAttribute>* ArrayOf(ValueOwner owner) const;
  HTREEITEM RootOfItem(HTREEITEM item) const;
  HTREEITEM AddValueItem(HTREEITEM root, AtObjAttribute* value, ValueOwner owner, bool owns);
  // The value after (before) `item`: its sibling, else the first value of the neighbouring root.
  HTREEITEM Adjacent(HTREEITEM item, bool forward) const;
  // Behind the value's password: the value leaves its array (destroyed when the array owns its
  // items) or, owned, is destroyed; the item goes. False when the item stays.
  bool RemoveValueItem(HTREEITEM item);
  bool MayChange(const Selection& s) const { return !readOnly_ && !s.documentLocked; }

  PArray<AtObjAttribute>* arrays_[3];
  bool readOnly_;
  int32_t buttons_[attrCommandCount];
  std::unique_ptr<TImageList> images_;
  NMHDR dblClk_;
  std::vector<HTREEITEM> copied_; // the items the last copy wrote
  unsigned char modified_ = 0;

  static const TResponseTableEntry table_[];
};

// True when `value` has no password, or the user typed it into the masked, empty prompt 16635
// (caption 16012 with the type name). A wrong password shows 16010; it and Cancel give false.
bool AskValuePassword(TWindow* parent, AtObjAttribute& value);

// The name of the clipboard file; empty while the clipboard is empty.
const std::string& AttrClipboardFile();

namespace detail {
// Releases the clipboard file (it is deleted) and empties the clipboard.
void ReleaseAttrClipboard();
// The value dialog the tree runs: EditAttributeValue unless a test put another in its place.
using AttrValueEditor = bool (*)(TWindow* parent, char* next, char* previous, AtObjAttribute* value,
                                 bool readOnly, bool passwordEnabled, std::string caption);
AttrValueEditor& AttrTreeValueEditor();
} // namespace detail

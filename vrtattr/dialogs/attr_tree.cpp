/*
 * Shows attribute values as a two-level tree of branch roots with values beneath, and carries out
 * the commands that view, change, copy, cut and paste them. Each item's data points to an
 * AttrPlace; commands snapshot the selection, check it against the read-only and locked state,
 * then act. Values from the caller's arrays are edited in place, while new and pasted ones belong
 * to their items until CommitNewValues hands them over, so destroying the tree before that call
 * destroys them. Copy and paste meet in one temporary file whose name is held in a function
 * static, so trees share it.
 */
#include "vrtattr/dialogs/attr_tree.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/files/unique_file.h"
#include "platform/vrtsys/system/message.h"
#include "platform/winui/image/bitmap.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtattr/dialogs/value_dialogs.h"
#include "vrtattr/model/ini_lib.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/obj_attribute.h"

namespace {

constexpr int32_t imageWidth = 20;
constexpr int32_t imageHeight = 16;
constexpr int32_t imageCount = 12;
// Added to a picture's index to get its selected twin: a string value uses picture 4 normally and
// 10 when selected.
constexpr int32_t selectedImageOffset = 6;
constexpr COLORREF imageMask = MakeColor(255, 255, 255);
constexpr uint32_t questionFlags = MB_YESNO | MB_ICONWARNING;

const ModuleResources
    strings(ThisInstance(),
            {
                {idsDeleteValue, "Вы желаете удалить атрибут?"},
                {idsDetachGroupValue, "Атрибут группы будет отключен от текущего объекта.\n Выполнять ?"},
                {idsFillValue, "Заполните содержимое атрибута"},
                {idsEditGroupValues, "Вы начинаете редактировать групповые атрибуты!\nРедактировать?"},
                {idsGroupValueCaption, "Атрибут группы. "},
                {idsCutValue, "Перенести атрибут в буфер?"},
                {idsObjectValues, "Атрибуты объекта"},
                {idsGroupValues, "Атрибуты группы объектов"},
                {idsDocumentValues, "Атрибуты документа"},
            });

// Twelve pictures side by side: the object, group and document roots (0-2), a table, a string and a
// number value (3-5), then the same six selected (6-11). White is transparent.
TBitmap DrawValuePictures() {
  // The enumerators index the colour list given to the strip, so both must keep the same order.
  enum : uint8_t { white, black, blue, navy, green, red };
  TBitmap strip(imageCount * imageWidth, imageHeight, 4,
                {imageMask, MakeColor(0, 0, 0), MakeColor(80, 130, 220), MakeColor(20, 40, 120),
                 MakeColor(40, 160, 60), MakeColor(200, 50, 40)});
  for (int32_t i = 0; i < imageCount; ++i) {
    // For i = 10, x is 200, kind is 4 and the ink is navy: the selected form of the string
    // picture.
    const int32_t x = i * imageWidth;
    const int32_t kind = i % selectedImageOffset;
    const uint8_t ink = i < selectedImageOffset ? black : navy;
    strip.Fill(x + 3, 1, x + 17, 15, ink);
    // The smaller square painted over the larger one leaves a one-pixel frame of ink. In the
    // unselected pictures the inside is the mask colour, so the tree's background shows through.
    strip.Fill(x + 4, 2, x + 16, 14, i < selectedImageOffset ? white : blue);
    switch (kind) {
    case 0: // one object
      strip.Fill(x + 7, 5, x + 13, 11, green);
      break;
    case 1: // a group of objects
      strip.Fill(x + 5, 4, x + 9, 8, green);
      strip.Fill(x + 11, 8, x + 15, 12, green);
      break;
    case 2: // a page
      for (int32_t y = 4; y < 13; y += 2) strip.Fill(x + 6, y, x + 14, y + 1, ink);
      break;
    case 3: // a table
      for (int32_t y = 4; y < 13; y += 4) strip.Fill(x + 5, y, x + 15, y + 1, ink);
      strip.Fill(x + 10, 4, x + 11, 13, ink);
      break;
    case 4: // a line of text
      strip.Fill(x + 6, 7, x + 14, 9, red);
      break;
    default: // a number
      strip.Fill(x + 9, 4, x + 11, 13, red);
      break;
    }
  }
  return strip;
}

// Ties the drawn strip to the id under which SetupWindow loads the image list.
const ModuleImages pictures(ThisInstance(), {BitmapResource{idbAttrTree, DrawValuePictures()}});

// The clipboard file's name; the object releases the file when the library unloads.
struct ClipboardHolder {
  ~ClipboardHolder() { Release(); }
  void Release() {
    // An empty name means an empty clipboard, so clearing it after the release makes a second call
    // harmless.
    if (!name.empty()) ReleaseUniqueFileName(name);
    name.clear();
  }
  std::string name;
};

ClipboardHolder& Clipboard() {
  // Created on first use and shared by all trees of the library.
  static ClipboardHolder holder;
  return holder;
}

std::string LoadText(uint32_t id) { return GetAtrModule()->LoadString(id); }

// Only an explicit Yes counts; any other result of the box leaves the action undone.
bool Ask(uint32_t id) { return SysMessageBox(LoadText(id).c_str(), nullptr, questionFlags) == IDYES; }

int32_t ImageOf(const AtObjAttribute& value) {
  switch (value.GetStructure()) {
  case structString:
    return 4;
  case structNumber:
    return 5;
  // Every structure other than a string or a number gets the table picture.
  default:
    return 3;
  }
}

// An exact comparison, with no tolerance.
bool SameNumber(const AtAttributeType& type, double number) { return type.GetNumber() == number; }

// The objects a paste keeps from the reader; each distinct one is destroyed once at the end.
class KeptObjects {
public:
  ~KeptObjects() {
    for (TapeBase* obj : objects_) delete obj;
  }
  // True when `obj` was kept before.
  bool Keep(TapeBase* obj) {
    // The reader can return the same shared object more than once; without this search it would be
    // deleted twice.
    if (std::find(objects_.begin(), objects_.end(), obj) != objects_.end()) return true;
    objects_.push_back(obj);
    return false;
  }

private:
  std::vector<TapeBase*> objects_;
};

} // namespace

// ---- AttrPlace ----

AttrPlace::~AttrPlace() {
  if (owns) delete value;
}

// ---- AttrTree ----

const TResponseTableEntry AttrTree::table_[] = {
    EvMessage<AttrTree, &AttrTree::EvLButtonDblClk>(WM_LBUTTONDBLCLK),
    {},
};

AttrTree::AttrTree(TWindow* host, int32_t id, PArray<AtObjAttribute>* objects, PArray<AtObjAttribute>* group,
                   PArray<AtObjAttribute>* document, bool readOnly,
                   const int32_t (&buttons)[attrCommandCount])
    : TTreeWindow(host, id), arrays_{objects, group, document}, readOnly_(readOnly) {
  std::copy(std::begin(buttons), std::end(buttons), buttons_);
  dblClk_.idFrom = static_cast<uintptr_t>(id);
  // Only hwndFrom is still open here, because the window handle is not known until SetupWindow.
  dblClk_.code = NM_DBLCLK;
}

// Two nested loops reach every item because values sit directly under the roots. Items cleared by
// CommitNewValues give a null place, which delete ignores.
AttrTree::~AttrTree() {
  for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) {
    for (HTREEITEM item = GetChildItem(root); item; item = GetNextSiblingItem(item)) delete GetPlace(item);
    delete GetPlace(root);
  }
}

bool AttrTree::Find(TEventInfo& info) { return SearchEntries(table_, info) || TTreeWindow::Find(info); }

void AttrTree::SetupWindow() {
  TTreeWindow::SetupWindow();
  // Kept in a member because the control is given just the raw pointer and draws from the list as
  // long as it lives.
  images_ = std::make_unique<TImageList>(GetAtrModule()->GetHandle(), idbAttrTree, imageWidth, 1, imageMask);
  SetImageList(images_.get());
  struct Branch {
    ValueOwner owner;
    uint32_t text;
    int32_t image;
  };
  for (const Branch& b : {Branch{ownerObject, idsObjectValues, 0}, Branch{ownerGroup, idsGroupValues, 1},
                          Branch{ownerDocument, idsDocumentValues, 2}}) {
    PArray<AtObjAttribute>* values = ArrayOf(b.owner);
    // An empty object or document array still gets its root, since New and Paste need an item to
    // be selected there. An empty group gets none, as nothing can be added to it.
    if (!values || (b.owner == ownerGroup && values->Count() == 0)) continue;
    // A null value is what marks a place as a root throughout this class.
    auto* place = new AttrPlace(nullptr, b.owner, false);
    const HTREEITEM root = InsertItem(TVI_ROOT, TVI_LAST, Cp1251ToUtf8(LoadText(b.text)), b.image,
                                      b.image + selectedImageOffset, reinterpret_cast<uintptr_t>(place));
    for (unsigned i = 0; i < values->Count(); ++i)
      if ((*values)[i]) AddValueItem(root, (*values)[i], b.owner, false);
    Expand(root, TVE_EXPAND);
  }
  dblClk_.hwndFrom = GetHandle();
}

void AttrTree::UpdateButtons() {
  TWindow* host = GetParentO();
  if (!host) return;
  const Selection s = ReadSelection();
  // Everything starts disabled, so without a selected place the loop below switches all the
  // buttons off.
  bool on[attrCommandCount] = {};
  if (s.place) {
    on[attrNew] = !s.groupSelected && MayChange(s);
    if (s.place->value) {
      on[attrView] = on[attrCopy] = true;
      // Group values may be edited, deleted and cut, although New and Paste are closed to their
      // branch.
      on[attrEdit] = on[attrDelete] = on[attrCut] = MayChange(s);
    } else {
      const PArray<AtObjAttribute>* values = ArrayOf(s.place->owner);
      on[attrCopy] = values && values->Count() > 0;
    }
    on[attrPaste] = !AttrClipboardFile().empty() && !s.groupSelected && MayChange(s);
  }
  // The command number indexes both arrays, so the ids must follow AttrTreeCommand. Buttons the
  // host lacks are skipped.
  for (int c = 0; c < attrCommandCount; ++c)
    if (const HWND button = host->GetDlgItem(buttons_[c])) ::EnableWindow(button, on[c]);
}

void AttrTree::NewValue() {
  const Selection s = ReadSelection();
  UpdateButtons();
  // Repeats the condition of the New button, so the command does nothing even if called while the
  // button is disabled.
  if (!s.place || s.groupSelected || !MayChange(s)) return;
  ItStringCfg& option = GetIniLib().FirstPath();
  std::string libPath = option.GetValue();
  std::string pathInCatalog;
  bool fromDocument = false;
  std::unique_ptr<AtAttributeType> type(
      ChooseAttributeType(GetParentO(), fromDocument, libPath, pathInCatalog));
  if (!type) return;
  StHeaderAttr keys;
  for (int i = 0; i < 4; ++i) keys.keys[i] = type->GetKey(i);
  auto value =
      std::make_unique<AtObjAttribute>(keys, *type, fromDocument ? std::string() : libPath, pathInCatalog);
  type.reset();
  {
    // The user fills a copy, so a cancelled dialog leaves the value with its defaults.
    AtObjAttribute filled(*value);
    char next = 0, previous = 0;
    // A value the user leaves unfilled is still added, with its defaults.
    if (detail::AttrTreeValueEditor()(GetParentO(), &next, &previous, &filled, false, true,
                                      LoadText(idsFillValue)))
      *value = filled;
  }
  const HTREEITEM root = RootOfItem(s.item);
  // Ownership passes to the new item's place, which also destroys the value if the item cannot be
  // inserted.
  AddValueItem(root, value.release(), s.place->owner, true);
  Expand(root, TVE_EXPAND);
  Invalidate();
  modified_ = 1;
  // Reached only after a type was chosen; a cancelled choice leaves the stored path alone.
  IniLib::StorePath(option, libPath);
  UpdateButtons();
}

// Each turn of the loop handles one value. The walk ends when the editor asks for no neighbour,
// the neighbour does not exist, or the user refuses a password or the group question.
void AttrTree::ShowValue(bool viewOnly) {
  Selection s = ReadSelection();
  UpdateButtons();
  while (s.IsValue()) {
    const HTREEITEM item = s.item;
    // Tells the editor whether there is a neighbour on each side; after the call the same
    // variables are read as the direction to move.
    char next = Adjacent(item, true) ? 1 : 0;
    char previous = Adjacent(item, false) ? 1 : 0;
    const bool readOnly = viewOnly || s.documentLocked;
    AtObjAttribute& value = *s.place->value;
    // Viewing needs no password. For editing, a wrong or cancelled one ends the whole walk rather
    // than skipping the value.
    if (!readOnly && !AskValuePassword(GetParentO(), value)) break;
    const std::string caption =
        s.groupSelected && !readOnly ? LoadText(idsGroupValueCaption) + value.GetTypeName() : std::string();
    AtObjAttribute copy(value);
    if (detail::AttrTreeValueEditor()(GetParentO(), &next, &previous, &copy, readOnly, true, caption)) {
      // Assigns into the existing object, so the pointers held by the place and by the caller's
      // array stay valid.
      value = copy;
      modified_ = 1;
    }
    if (!next && !previous) break;
    // If both flags are set, forward wins.
    const HTREEITEM to = Adjacent(item, next != 0);
    if (!to) break;
    // The selection must move first, because ReadSelection asks the control for it.
    SelectItem(to);
    s = ReadSelection();
    if (!s.IsValue()) break;
    if (s.groupSelected && !Ask(idsEditGroupValues)) break;
  }
  UpdateButtons();
}

void AttrTree::DeleteValue() {
  const Selection s = ReadSelection();
  UpdateButtons();
  if (!s.IsValue() || !MayChange(s)) return;
  if (!Ask(s.groupSelected ? idsDetachGroupValue : idsDeleteValue)) return;
  // Looked up before the removal, since the parent cannot be found from a deleted item.
  const HTREEITEM root = RootOfItem(s.item);
  if (RemoveValueItem(s.item)) SelectItem(root);
  UpdateButtons();
}

bool AttrTree::CopyToClipboard() {
  const Selection s = ReadSelection();
  UpdateButtons();
  // Cleared first so that a failed copy leaves no list of items behind.
  copied_.clear();
  // Leaves before the release below, so a copy with nothing selected keeps the previous clipboard.
  if (!s.place) return false;
  detail::ReleaseAttrClipboard();
  std::vector<HTREEITEM> items;
  if (s.place->value) {
    items.push_back(s.item);
  } else {
    for (HTREEITEM item = GetChildItem(s.item); item; item = GetNextSiblingItem(item))
      if (const AttrPlace* place = GetPlace(item); place && place->value) items.push_back(item);
  }
  const std::string name = GetUniqueSystemFileName(true);
  if (name.empty()) {
    UpdateButtons();
    return false;
  }
  // Holds one type per distinct number: values with type numbers 7, 7 and 9 load two types, and
  // the second value reuses the first's. Declared before the writer so that the types outlive it.
  std::vector<std::unique_ptr<AtAttributeType>> types;
  std::vector<HTREEITEM> written;
  bool good = false;
  {
    writer out(name.c_str(), 2, nullptr);
    for (HTREEITEM item : items) {
      AtObjAttribute& value = *GetPlace(item)->value;
      AtAttributeType* type = nullptr;
      // A value without a library file name cannot find its type again by itself, so the type
      // travels with it. PasteFromClipboard makes the same test to know whether a type follows,
      // and the two must agree.
      if (value.GetLibName().GetFileName().empty()) {
        for (auto& t : types)
          if (SameNumber(*t, value.GetTypeNumber())) type = t.get();
        if (!type) {
          auto found = std::make_unique<AtAttributeType>();
          if (!value.SetTypeFromLib(*found)) continue; // its type is missing: not copied
          // Shared: written once for every value of this type.
          found->SetFlag(1);
          type = found.get();
          types.push_back(std::move(found));
        }
      }
      // The value goes first and its type second, the order in which the paste reads them. No
      // count is stored; the reader stops at the end of the data.
      out.writeObjectPointer(&value);
      if (type) out.writeObjectPointer(type);
      written.push_back(item);
    }
    // The result is taken after closing, because the last writes may fail only then. The scope
    // also ends the writer before the file can be released.
    good = out.Close() && out.Good();
  }
  if (!good || written.empty()) {
    ReleaseUniqueFileName(name);
    UpdateButtons();
    return false;
  }
  // Published only now, so a paste never finds a file that failed or is half written.
  Clipboard().name = name;
  copied_ = std::move(written);
  UpdateButtons();
  return true;
}

void AttrTree::CutToClipboard() {
  if (!Ask(idsCutValue)) return;
  const Selection s = ReadSelection();
  UpdateButtons();
  if (!s.place || !MayChange(s)) return;
  if (!CopyToClipboard()) return;
  // Only what reached the clipboard leaves the tree: a value whose type is missing stays.
  const std::vector<HTREEITEM> items = copied_;
  const HTREEITEM root = RootOfItem(s.item);
  // Each removal asks for its own password, so some values of a branch may go while others stay;
  // those are then both in the tree and on the clipboard.
  for (HTREEITEM item : items) RemoveValueItem(item);
  // After cutting a branch, or when the selected value is gone, the root is selected. A single
  // value kept by its password stays selected.
  if (s.place == GetPlace(root) || !IsItem(s.item)) SelectItem(root);
  UpdateButtons();
}

void AttrTree::PasteFromClipboard() {
  const Selection s = ReadSelection();
  UpdateButtons();
  if (AttrClipboardFile().empty() || !s.place || s.groupSelected || !MayChange(s)) return;
  bool failed = false;
  const HTREEITEM root = RootOfItem(s.item);
  const ValueOwner owner = s.place->owner;
  {
    KeptObjects kept; // destroyed after the reader: every type read goes, also on failure
    std::vector<const AtAttributeType*> stored;
    reader in(AttrClipboardFile().c_str(), 1, nullptr);
    // A file that cannot be opened empties the clipboard and leaves the tree untouched.
    if (!in.Good()) {
      detail::ReleaseAttrClipboard();
      UpdateButtons();
      return;
    }
    while (in.Good() && (in.ErrorWord() & tapeEndOfData) == 0) {
      TapeBase* obj = in.readObjectPointer();
      if (!obj) {
        // A null object is normal at the end of the data. Anywhere else it is turned into an
        // error, so that the paste counts as failed.
        if (in.Good() && (in.ErrorWord() & tapeEndOfData) == 0) in.SetError(tapeBadObject);
        break;
      }
      auto* value = dynamic_cast<AtObjAttribute*>(obj);
      if (!value) {
        // Another class where a value belongs: the clipboard is damaged.
        in.Discard(obj);
        in.SetError(tapeBadObject);
        break;
      }
      // Kept before the stream is checked, so an object from a failed read is destroyed too.
      kept.Keep(value);
      if (!in.Good()) break;
      if (value->GetLibName().GetFileName().empty()) {
        TapeBase* typeObj = in.readObjectPointer();
        auto* type = dynamic_cast<AtAttributeType*>(typeObj);
        if (!type) {
          in.Discard(typeObj);
          in.SetError(tapeBadObject);
          break;
        }
        kept.Keep(type);
        // Takes back the sharing flag that CopyToClipboard set for the stream, before the type
        // enters the library.
        type->SetFlag(0);
        if (!in.Good()) break;
        // Values of one type bring back the same object, which must enter the library once.
        if (std::find(stored.begin(), stored.end(), type) == stored.end()) {
          // Without a current library the type has nowhere to go, and neither has its value.
          if (CurrentTypeLibrary == nullptr) continue;
          CurrentTypeLibrary->AddToLib(*type, "", true);
          stored.push_back(type);
        }
      }
      // The tree gets its own copy because `kept` destroys the object that was read.
      AddValueItem(root, new AtObjAttribute(*value), owner, true);
    }
    // Saved inside the scope, as the reader is gone when the file is released below.
    failed = !in.Good();
  }
  Expand(root, TVE_EXPAND);
  if (failed) detail::ReleaseAttrClipboard();
  modified_ = 1;
  UpdateButtons();
}

void AttrTree::CommitNewValues() {
  // The group branch is left out because New and Paste refuse it, so its items never own a value.
  for (auto owner : {ownerObject, ownerDocument}) {
    const HTREEITEM root = GetRootItemOf(owner);
    PArray<AtObjAttribute>* values = ArrayOf(owner);
    if (!root || !values) continue;
    for (HTREEITEM item = GetChildItem(root); item; item = GetNextSiblingItem(item)) {
      AttrPlace* place = GetPlace(item);
      if (!place || !place->owns) continue;
      values->Add(place->value);
      // Ownership is dropped before the place is deleted; otherwise its destructor would destroy
      // the value the array has just taken.
      place->owns = 0;
      delete place;
      // With null data the item is skipped by a second commit and offers no commands when
      // selected.
      SetItemData(item, 0);
    }
  }
}

HTREEITEM AttrTree::GetRootItemOf(ValueOwner owner) const {
  for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
    if (const AttrPlace* place = GetPlace(root); place && place->owner == owner) return root;
  return nullptr;
}

AttrPlace* AttrTree::GetPlace(HTREEITEM item) const {
  return reinterpret_cast<AttrPlace*>(GetItemData(item));
}

AttrTree::Selection AttrTree::ReadSelection() {
  Selection s;
  s.item = GetSelectedItem();
  s.place = s.item ? GetPlace(s.item) : nullptr;
  if (s.place) {
    s.groupSelected = s.place->owner == ownerGroup;
    // What counts is whether an array was given, not whether it holds values: an empty object
    // array still locks the document branch, while a tree given just the document array can change
    // it.
    s.documentLocked = s.place->owner == ownerDocument && (arrays_[0] || arrays_[1]);
  }
  return s;
}

LRESULT AttrTree::EvLButtonDblClk(WPARAM, LPARAM) {
  // Posted, so the host reacts after the control has finished with the double click. The message
  // carries a pointer to a member, so the tree must still exist when it is handled.
  if (TWindow* host = GetParentO())
    host->PostMessage(WM_NOTIFY, dblClk_.idFrom, reinterpret_cast<LPARAM>(&dblClk_));
  return DefaultProcessing();
}

PArray<AtObjAttribute>* AttrTree::ArrayOf(ValueOwner owner) const {
  switch (owner) {
  case ownerObject:
    return arrays_[0];
  case ownerGroup:
    return arrays_[1];
  default:
    return arrays_[2];
  }
}

HTREEITEM AttrTree::RootOfItem(HTREEITEM item) const {
  const HTREEITEM parent = GetParentItem(item);
  // A root has no parent and is its own answer, so callers can pass either kind of item.
  return parent ? parent : item;
}

HTREEITEM AttrTree::AddValueItem(HTREEITEM root, AtObjAttribute* value, ValueOwner owner, bool owns) {
  auto* place = new AttrPlace(value, owner, owns);
  const int32_t image = ImageOf(*value);
  const HTREEITEM item = InsertItem(root, TVI_LAST, Cp1251ToUtf8(value->GetTypeName()), image,
                                    image + selectedImageOffset, reinterpret_cast<uintptr_t>(place));
  // Deleting the place also destroys an owned value, so a failed insertion leaks nothing.
  if (!item) delete place;
  return item;
}

HTREEITEM AttrTree::Adjacent(HTREEITEM item, bool forward) const {
  if (const HTREEITEM sibling = forward ? GetNextSiblingItem(item) : GetPrevSiblingItem(item)) return sibling;
  const HTREEITEM root = RootOfItem(item);
  const HTREEITEM neighbour = forward ? GetNextSiblingItem(root) : GetPrevSiblingItem(root);
  // Both directions land on the neighbour's first value: going back from the first group value
  // leads to the first object value, not the last. An empty neighbour gives null, and no root
  // beyond it is tried.
  return neighbour ? GetChildItem(neighbour) : nullptr;
}

bool AttrTree::RemoveValueItem(HTREEITEM item) {
  AttrPlace* place = GetPlace(item);
  if (!place || !place->value || !AskValuePassword(GetParentO(), *place->value)) return false;
  // An owned value is in no array yet; deleting its place below destroys it.
  if (!place->owns) {
    // Destroyed exactly when its array owns its items; a shared (non-owning) array keeps it alive.
    if (PArray<AtObjAttribute>* values = ArrayOf(place->owner)) {
      const int at = values->Find(place->value);
      if (at >= 0) values->RemoveInd(static_cast<unsigned>(at), defDelete);
    }
  }
  delete place;
  // Deleting a selected item can make the control report a new selection, and the handler reads
  // places. Null data keeps it from reaching the freed one.
  SetItemData(item, 0);
  DeleteItem(item);
  modified_ = 1;
  return true;
}

// ---- free functions ----

bool AskValuePassword(TWindow* parent, AtObjAttribute& value) {
  // A value that accepts the empty password is unprotected, and no prompt appears.
  if (value.CmpPassword("")) return true;
  std::string typed;
  PasswordDlg prompt(parent, idPasswordDlg, idsEnterPasswordOf, typed, value.GetTypeName(), 0, 0);
  bool passes = false;
  if (prompt.Execute() == IDOK) {
    passes = value.CmpPassword(typed);
    if (!passes) SysMessageBoxStr("", idsWrongPassword, GetAtrModule()->GetHandle(), MB_OK | MB_ICONSTOP);
  }
  // The typed text leaves no copy behind in this frame's memory.
  std::fill(typed.begin(), typed.end(), '\0');
  return passes;
}

const std::string& AttrClipboardFile() { return Clipboard().name; }

namespace detail {

void ReleaseAttrClipboard() { Clipboard().Release(); }

AttrValueEditor& AttrTreeValueEditor() {
  // Returned by reference, so an editor assigned through it stays in force for later calls.
  static AttrValueEditor editor = &EditAttributeValue;
  return editor;
}

} // namespace detail

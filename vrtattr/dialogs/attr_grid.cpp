/*
 * Lets the user edit a table in place, with an edit field, list or button laid over the current
 * cell. OpenEditor reads the cell into openingText_ and creates the editor its column describes;
 * CloseEditor compares the result with openingText_ and writes it back through StoreCellText.
 * Moving by cell, deleting or moving a row and scrolling close the editor first, since it is a
 * separate window. The edit field's validator shares error_ by address: while it is set an
 * unforced close does nothing, so callers test error_ beforehand or IsEditorOpen afterwards.
 * SetupWindow has to run before this, as it measures the offsets that place an editor.
 */
#include "vrtattr/dialogs/attr_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/cell_editors.h"
#include "vrtattr/dialogs/validators.h"

namespace {

constexpr COLORREF dotColor = MakeColor(255, 255, 255);
// The least height given to a list editor. A drop-down combo box counts its dropped part in the
// window height, so the height of a cell alone would leave little room for choices.
constexpr int32_t minListHeight = 80;

// A bound of a whole-number column as the validator takes it: truncated, within 32 bits (the
// default bounds are ±1e300).
int32_t WholeBound(double bound) {
  // Only NaN differs from itself. It and the out-of-range values are handled before the cast,
  // whose result would be undefined for them: 1e300 gives INT32_MAX, -2.7 gives -2.
  if (!(bound == bound)) return 0;
  if (bound <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (bound >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(std::trunc(bound));
}

// CloseEditor stores a single space for an emptied field, so that space has to read as empty here.
bool IsEmptyCell(const std::string& text) { return text.empty() || text == " "; }

} // namespace

// ---- ControlColumnDescrib ----

ControlColumnDescrib::ControlColumnDescrib() = default;

ControlColumnDescrib::~ControlColumnDescrib() { delete list; }

// Null entries are skipped, so the copy may be shorter than the source. It is complete before
// SetList deletes the old list, so the column's own list may be passed.
void ControlColumnDescrib::CopyList(const PArray<std::string>& choices) {
  auto* copy = new PArray<std::string>();
  for (const std::string* choice : choices)
    if (choice) copy->Add(new std::string(*choice));
  SetList(copy);
  // Only the two editor-kind bits are replaced: flags 0x0E (button, forbidden, restricted edit)
  // become 0x0D.
  flags = static_cast<uint8_t>((flags & ~ccEditorMask) | ccList);
}

void ControlColumnDescrib::SetList(PArray<std::string>* choices) {
  // Without this test, handing back the list already held would delete it and keep a dangling
  // pointer.
  if (choices == list) return;
  delete list;
  list = choices;
}

// ---- AtVbxGrid ----

AtVbxGrid::AtVbxGrid(TWindow* parent, int32_t resourceId, PArray<ControlColumnDescrib>* columns,
                     bool restricted, bool* changed, TModule* module)
    : TVbxGrid(parent, resourceId, module), state_(restricted ? restrictedMode : 0), changed_(changed),
      columns_(columns), parent_(parent) {
  // A forbidden bit set directly in a description after this is not counted until ToggleForbidden
  // recounts.
  CountForbidden();
}

AtVbxGrid::~AtVbxGrid() { DeleteEditors(); }

bool AtVbxGrid::Find(TEventInfo& info) { return SearchEntries(table_, info) || TVbxGrid::Find(info); }

void AtVbxGrid::SetupWindow() {
  TVbxGrid::SetupWindow();
  lineWidth_ = GetLineWidth();
  const auto* dialog = dynamic_cast<const TDialog*>(parent_);
  font_ = dialog ? dialog->GetFontMetrics() : GetDialogFontMetrics();
  charWidth_ = GetTextExtent(font_, "A").cx;
  const int32_t count = columns_ ? static_cast<int32_t>(columns_->Count()) : 0;
  SetProp(VBXP_COLS, std::max(count, 1));
  // VBXP_TEXT addresses the control's current cell, so row 0 is selected once and the loop moves
  // only the column to write the titles.
  SetProp(VBXP_ROW, 0);
  for (int32_t c = 0; c < count; ++c) {
    ControlColumnDescrib* d = Column(c);
    if (!d) continue;
    SetProp(VBXP_COL, c);
    const std::string name = Cp1251ToUtf8(d->name);
    if (d->width == 0) {
      // The widest need wins: a title of 50 pixels and a widest choice of 70 give max(54, 82) =
      // 82.
      int32_t width = GetTextExtent(font_, name).cx + 4;
      if (d->EditorKind() == ccList && d->list)
        for (const std::string* choice : *d->list)
          if (choice) width = std::max(width, GetTextExtent(font_, Cp1251ToUtf8(*choice)).cx + 12);
      if (d->EditorKind() == ccButton)
        width = std::max(width, GetTextExtent(font_, Cp1251ToUtf8(d->caption)).cx + 20);
      // The upper limit keeps the value within the 16-bit width field.
      d->width = static_cast<int16_t>(std::clamp(width, 8, static_cast<int32_t>(INT16_MAX)));
    }
    SetProp(VBXP_COLWIDTH, std::max<int32_t>(d->width, 0), c);
    SetProp(VBXP_TEXT, name);
  }
  const TPoint at = GetControlPos();
  controlLeft_ = at.x;
  controlTop_ = at.y;
  // Until the dialog sizes the grid, the visible area is the control's own.
  GetProp(VBXP_WIDTH, visibleWidth_);
  GetProp(VBXP_HEIGHT, visibleHeight_);
  // The loop above left the control on a title cell; this moves it and the cache to the first data
  // cell.
  SetCol(1);
  SetRow(1);
}

// The control is asked only while the live flag is set, and a successful read refreshes the cache.
// Otherwise, or when the read fails, the last cached row is returned.
int32_t AtVbxGrid::GetRow() {
  int32_t value = 0;
  if (live_ && GetProp(VBXP_ROW, value)) cachedRow_ = value;
  return cachedRow_;
}

void AtVbxGrid::SetRow(int32_t row) {
  SetProp(VBXP_ROW, row);
  cachedRow_ = row;
}

int32_t AtVbxGrid::GetCol() {
  int32_t value = 0;
  if (live_ && GetProp(VBXP_COL, value)) cachedCol_ = value;
  return cachedCol_;
}

void AtVbxGrid::SetCol(int32_t col) {
  SetProp(VBXP_COL, col);
  cachedCol_ = col;
}

// The base class takes the row first, so the arguments are swapped here.
TRect AtVbxGrid::CellRect(int32_t col, int32_t row) const { return TVbxControl::CellRect(row, col); }

void AtVbxGrid::EnsureVisible(int32_t col, int32_t row) {
  cellRect_ = ScrollCellIntoView(col, row, visibleWidth_, visibleHeight_);
  cellParts_[0] = cellRect_.top;
  cellParts_[1] = cellRect_.left;
  cellParts_[2] = cellRect_.Height();
  cellParts_[3] = cellRect_.Width();
}

void AtVbxGrid::SyncCurrentCell() {
  currentCol_ = GetCol();
  currentRow_ = GetRow();
  if (currentRow_ >= 0 && currentRow_ < GetRows() && currentCol_ >= 0 && currentCol_ < GetCols())
    EnsureVisible(currentCol_, currentRow_);
  // Posted rather than sent, so the parent handles it after this call has returned.
  if (parent_ && parent_->GetHandle())
    parent_->PostMessage(wmCellChanged, static_cast<WPARAM>(currentCol_), 0);
}

void AtVbxGrid::OpenEditor() {
  if (error_) return;
  SyncCurrentCell();
  if (IsEditorOpen()) return;
  // A table without data rows (or a cached cell the table no longer has) has nothing to edit.
  if (!IsDataCell(currentCol_, currentRow_) || !parent_ || !parent_->GetHandle()) return;
  // From the grid's pixels to the parent's: a cell at left 50 with line width 1 and the control at
  // 10 lands at 61. SyncCurrentCell has just recomputed the rectangle, so offsets do not add up
  // over repeated openings.
  cellRect_ = cellRect_.Offset(lineWidth_ + controlLeft_, lineWidth_ + controlTop_);
  // With the live flag clear the cached cell may differ from the control's own, and the text is
  // read from the latter, so the two are aligned first.
  SetProp(VBXP_ROW, cachedRow_);
  SetProp(VBXP_COL, cachedCol_);
  GetProp(VBXP_TEXT, openingText_);
  ControlColumnDescrib* d = Column(currentCol_);
  const bool editable = d && !d->IsForbidden() && (!IsRestricted() || d->IsRestrictedEdit());
  if (!editable) {
    SetFocus();
    return;
  }
  const TRect& r = cellRect_;
  TControl* editor = nullptr;
  switch (d->EditorKind()) {
  case ccList: {
    auto* list =
        new ComboBoxTbl(parent_, listId, r.left, r.top, r.Width(), std::max(r.Height(), minListHeight),
                        CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0);
    list->SetCodePageFilter(true);
    // On failure neither list_ nor the open bit has been set yet, so the table simply stays
    // without an editor.
    if (!list->Create()) {
      delete list;
      return;
    }
    if (d->list)
      for (const std::string* choice : *d->list)
        if (choice) list->AddString(Cp1251ToUtf8(*choice));
    if (IsEmptyCell(openingText_)) {
      if (list->GetCount() > 0) {
        list->SetSelIndex(0);
        // Taking the preselected choice as the opening text means that closing without another
        // choice stores it in the cell but does not raise the changed flag.
        openingText_ = list->GetString(0);
      }
    } else {
      list->SetSelIndex(list->FindStringExact(openingText_));
    }
    list_ = list;
    editor = list;
    break;
  }
  case ccButton: {
    // A button carries no cell text; CloseEditor has no storing branch for it and just removes it.
    auto* button = new ButtonTbl(parent_, d->command, Cp1251ToUtf8(d->caption).c_str(), r.left, r.top,
                                 r.Width(), r.Height(), true);
    if (!button->Create()) {
      delete button;
      return;
    }
    button_ = button;
    editor = button;
    break;
  }
  default: {
    // Free text takes precedence over ctInteger, and such a field gets neither a validator nor the
    // error flag.
    const bool freeText = (d->textFlags & ctFreeText) != 0;
    auto* edit = new EditTbl(parent_, editId, openingText_.c_str(), r.left, r.top, r.Width(), r.Height(),
                             d->maxLength, freeText);
    if (freeText) {
      edit->Attr.Style |=
          ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_TABSTOP | WS_BORDER;
    } else {
      if (d->textFlags & ctInteger)
        edit->SetValidator(new TLongRangeValidator(WholeBound(d->minimum), WholeBound(d->maximum), &error_));
      else
        edit->SetValidator(new TFloatValidator(d->minimum, d->maximum, &error_));
      edit->SetErrorFlag(&error_);
    }
    // Style changes have to come before Create, which builds the window from them.
    edit->Attr.Style &= ~static_cast<uint32_t>(WS_VSCROLL | WS_HSCROLL);
    edit->SetCodePageFilter(true);
    if (!edit->Create()) {
      delete edit;
      // A flag left set with no field to correct would block every later move and opening.
      error_ = 0;
      return;
    }
    edit_ = edit;
    editor = edit;
    break;
  }
  }
  // The grid and the editor are both children of the dialog, so the editor is raised above the
  // grid; its position and size stay as created.
  editor->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  editor->SetFocus();
  if (edit_) edit_->SelectAll();
  state_ |= editorOpen;
}

void AtVbxGrid::CloseEditor(bool force) {
  if (error_ && !force) return;
  pending_ = 0;
  if (!IsEditorOpen()) return;
  // Cleared before the focus moves, so a nested close triggered by the focus change finds no open
  // editor and returns.
  state_ &= static_cast<uint8_t>(~editorOpen);
  // A forced close of a field holding a refused number must not have the field take the focus
  // back as it loses it.
  if (edit_ && error_) edit_->SetErrorFlag(nullptr);
  SetFocus();
  if (list_) {
    // A cell whose text is none of the choices shows no choice; it keeps its text.
    const std::string text = list_->GetSelIndex() >= 0 ? list_->GetText() : openingText_;
    if (text != openingText_ && changed_) *changed_ = true;
    StoreCellText(text);
  } else if (edit_ && error_) {
    // Forced: the refused text is dropped with its field, and the table may move again.
    error_ = 0;
  } else if (edit_) {
    std::string text = edit_->GetText(cellTextMax);
    if (text != openingText_ && changed_) *changed_ = true;
    // Done after the comparison, so an empty cell closed untouched becomes " " without counting as
    // a change.
    if (text.empty()) text = " ";
    StoreCellText(text);
  }
  DeleteEditors();
}

void AtVbxGrid::MoveLeft() {
  if (error_) return;
  CloseEditor(false);
  const int32_t col = GetCol();
  if (col > 1) SetCol(col - 1);
  // Runs at the edge too: the same cell is then stored and opened anew.
  OpenEditor();
}

void AtVbxGrid::MoveRight() {
  if (error_) return;
  CloseEditor(false);
  const int32_t col = GetCol();
  if (col < GetCols() - 1) SetCol(col + 1);
  OpenEditor();
}

void AtVbxGrid::MoveUp() {
  if (error_) return;
  CloseEditor(false);
  const int32_t row = GetRow();
  if (row > 1) SetRow(row - 1);
  OpenEditor();
}

void AtVbxGrid::MoveDown() {
  if (error_) return;
  CloseEditor(false);
  const int32_t row = GetRow();
  // Row indexes include the title row: with 5 rows the last data row is 4, so 3 moves to 4 and 4
  // stays.
  if (row < GetRows() - 1) SetRow(row + 1);
  OpenEditor();
}

void AtVbxGrid::ReopenEditor() {
  CloseEditor(false);
  OpenEditor();
}

void AtVbxGrid::ToggleForbidden(int32_t index) {
  ControlColumnDescrib* d = Column(index);
  if (!d) return;
  d->flags ^= ccForbidden;
  CountForbidden();
  Invalidate();
}

// The clamp guards against a cached row beyond the table: with 5 rows, 9 becomes 4. With only the
// title row it gives 0, so the new row goes directly below the titles.
void AtVbxGrid::InsertRow() { InsertRowAfter(std::clamp(GetRow(), 0, GetRows() - 1)); }

bool AtVbxGrid::DeleteRow() {
  CloseEditor(false);
  // Still open means the close was refused because of the error flag; deleting now would leave the
  // editor lying over a different row.
  if (IsEditorOpen()) return false;
  const int32_t row = GetRow();
  if (!RemoveRow(row)) return false;
  // With 5 rows, deleting row 4 leaves 4 rows and selects min(4, 3) = 3; deleting row 2 keeps 2.
  SetRow(std::min(row, GetRows() - 1));
  return true;
}

void AtVbxGrid::CopyRow(int32_t from, int32_t to) { CopyRowCells(from, to); }

bool AtVbxGrid::ShiftRow(int32_t from, int32_t to) {
  if (!CopyRowCells(from, to)) return false;
  // Shifting a row onto itself must not reach the emptying loop, which would wipe the text just
  // copied. Column 0 keeps its text in any case.
  if (from != to)
    for (int32_t c = 1; c < GetCols(); ++c) SetCellText(from, c, "");
  return true;
}

bool AtVbxGrid::MoveRow(int32_t from, int32_t to) {
  CloseEditor(false);
  if (IsEditorOpen()) return false;
  if (!MoveRowTo(from, to)) return false;
  SetRow(to);
  return true;
}

void AtVbxGrid::SetGridWidth(int32_t size) {
  SetProp(VBXP_WIDTH, size);
  // EnsureVisible scrolls against this remembered size.
  visibleWidth_ = size;
}

void AtVbxGrid::SetGridHeight(int32_t size) {
  SetProp(VBXP_HEIGHT, size);
  visibleHeight_ = size;
}

void AtVbxGrid::PaintOver(TDC& dc) {
  if (forbiddenCount_ == 0) return;
  int32_t titleWidth = 0;
  GetProp(VBXP_COLWIDTH, titleWidth, 0);
  const TRect client = GetClientRect();
  // The clip starts right of the title column, so dots of a partly scrolled column do not spill
  // over it.
  const TRect area(titleWidth + lineWidth_, client.top, client.right, client.bottom);
  dc.IntersectClip(area);
  const int32_t count = std::min(GetCols(), columns_ ? static_cast<int32_t>(columns_->Count()) : 0);
  for (int32_t c = 1; c < count; ++c) {
    const ControlColumnDescrib* d = Column(c);
    if (!d || !d->IsForbidden()) continue;
    const TRect title = TVbxControl::CellRect(0, c);
    if (title.Intersect(area).IsEmpty()) continue;
    // Dots of 2 x 1 pixels on a 4-pixel lattice: a title 20 wide and 8 high gets 5 x 2 = 10.
    for (int32_t y = title.top; y < title.bottom; y += 4)
      for (int32_t x = title.left; x < title.right; x += 4) dc.FillRect(TRect(x, y, x + 2, y + 1), dotColor);
  }
  dc.RestoreClip();
}

LRESULT AtVbxGrid::EvHScroll(WPARAM wParam, LPARAM) {
  if (error_) return 0;
  if (LoWord(wParam) == SB_ENDSCROLL) return DefaultProcessing();
  CloseEditor(false);
  const LRESULT result = DefaultProcessing();
  // PaintOver draws the dots separately from the cells, so a full repaint puts them over the
  // titles' new positions.
  if (forbiddenCount_ > 0) Invalidate();
  return result;
}

LRESULT AtVbxGrid::EvVScroll(WPARAM wParam, LPARAM) {
  if (LoWord(wParam) == SB_ENDSCROLL) return error_ ? 0 : DefaultProcessing();
  if (error_) {
    if (edit_ && edit_->GetValidator()) edit_->GetValidator()->Error(edit_);
    return 0;
  }
  CloseEditor(false);
  return DefaultProcessing();
}

ControlColumnDescrib* AtVbxGrid::Column(int32_t col) const {
  if (!columns_ || col < 0 || col >= static_cast<int32_t>(columns_->Count())) return nullptr;
  return (*columns_)[static_cast<size_t>(col)];
}

bool AtVbxGrid::IsDataCell(int32_t col, int32_t row) const {
  return row >= 1 && row < GetRows() && col >= 1 && col < GetCols();
}

void AtVbxGrid::CountForbidden() {
  forbiddenCount_ = 0;
  if (!columns_) return;
  for (const ControlColumnDescrib* d : *columns_)
    if (d && d->IsForbidden()) ++forbiddenCount_;
}

// The target is the cell recorded by SyncCurrentCell, even if the control's own current cell has
// since moved. Raw properties are used instead of SetRow and SetCol so that the cached cell stays
// untouched.
void AtVbxGrid::StoreCellText(const std::string& text) {
  int32_t row = 0;
  int32_t col = 0;
  GetProp(VBXP_ROW, row);
  GetProp(VBXP_COL, col);
  SetProp(VBXP_ROW, currentRow_);
  SetProp(VBXP_COL, currentCol_);
  SetProp(VBXP_TEXT, text);
  SetProp(VBXP_ROW, row);
  SetProp(VBXP_COL, col);
}

void AtVbxGrid::DeleteEditors() {
  DeleteEditorLater(edit_);
  DeleteEditorLater(button_);
  DeleteEditorLater(list_);
  edit_ = nullptr;
  button_ = nullptr;
  list_ = nullptr;
}

const TResponseTableEntry AtVbxGrid::table_[] = {
    EvMessage<AtVbxGrid, &AtVbxGrid::EvHScroll>(WM_HSCROLL),
    EvMessage<AtVbxGrid, &AtVbxGrid::EvVScroll>(WM_VSCROLL),
    {},
};

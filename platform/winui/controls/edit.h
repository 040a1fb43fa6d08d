// Edits: one line or several, typed into character by character (positions count code points).
//
// The text limit counts the terminating zero, as the class library's does: limit n takes n - 1
// characters, 0 sets none. Typing replaces the selection; a read-only edit refuses every change
// but moves its caret. Typing sets the modified flag, setting the text by code clears it. A
// validator refuses typed characters that IsValidInput rejects, checks the whole text silently
// after every change, shows its Error when the focus leaves with an invalid text, and CanClose
// fails (with Error, and the edit takes the focus) while the text is invalid. With the code-page
// filter on, a character that CP1251 cannot hold cannot be typed. A masked edit (ES_PASSWORD)
// shows stars, refuses copying its text out and is masked in every record.
//
// A click puts the caret at the nearest character boundary (Shift+click extends the selection).
// Keys: Home, End, Left, Right (Shift extends the selection), Up and Down between lines,
// Backspace, Delete; Ctrl+Enter breaks a line in any multi-line edit, Enter in one with
// ES_WANTRETURN (lines are broken by "\r\n"); Ctrl+A selects all, Ctrl+C, Ctrl+X and Ctrl+V copy,
// cut and paste. Notifications: EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE, EN_MAXTEXT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/winui/controls/control.h"
#include "platform/winui/controls/validator.h"

class TEdit : public TControl {
public:
  // An edit at run time with `text`, a tab stop; multi-line with `multiline`.
  TEdit(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
        uint32_t textLimit = 0, bool multiline = false, TModule* module = nullptr);
  TEdit(TWindow* parent, int32_t resourceId, uint32_t textLimit = 0, TModule* module = nullptr);
  ~TEdit() override;

  // The whole text (UTF-8).
  std::string GetText() const;
  // At most `maxChars` characters of the text.
  std::string GetText(int32_t maxChars) const;
  // The text into `buffer` of `size` bytes, cut to size - 1 bytes without splitting a character.
  int32_t GetText(char* buffer, int32_t size) const;
  int32_t GetTextLen() const { return static_cast<int32_t>(text_.size()); }
  // Replaces the text (its characters kept, whatever the filter), the caret at the start; clears
  // the modified flag; EN_CHANGE.
  void SetText(std::string_view text);
  void Clear() { SetText(""); }

  // The limit counting the terminating zero (0: none).
  void SetTextLimit(uint32_t limit);
  uint32_t GetTextLimit() const { return limit_; }

  // The selection [start, end) in characters; the caret is at its end.
  void GetSelection(int32_t& start, int32_t& end) const;
  // Selects [start, end), cut to the text; end -1 is the end of the text.
  void SetSelection(int32_t start, int32_t end);
  void SelectAll() { SetSelection(0, -1); }
  int32_t GetCaret() const { return caret_; }

  bool IsModified() const { return modified_; }
  void ClearModify() { modified_ = false; }
  bool IsMultiLine() const;
  bool IsReadOnly() const;
  void SetReadOnly(bool readOnly);
  bool IsMasked() const;

  // Takes `validator` (deleting the one before; null: none).
  void SetValidator(TValidator* validator);
  TValidator* GetValidator() const { return validator_; }
  // The validator's verdict on the whole text (true without one); with `reportErr` its Error on
  // failure.
  bool IsValid(bool reportErr = false);
  // With the filter on, a character CP1251 cannot hold cannot be typed.
  void SetCodePageFilter(bool on) { codePageFilter_ = on; }
  bool GetCodePageFilter() const { return codePageFilter_; }

  bool CanClose() override;
  bool HidesText() const override;
  const char* GetClassName() override;
  bool PerformCreate() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

private:
  // Replaces the selection by `chars` as typing does; false, nothing changed, when it is refused.
  bool Insert(std::u32string_view chars);
  // Removes the selection, or the character before (backwards) or after the caret.
  void Erase(bool backwards);
  void Changed(); // after the text changed: the handle's text, EN_CHANGE, the silent check
  void MoveCaret(int32_t to, bool extend);
  int32_t LineStart(int32_t pos) const;
  int32_t LineEnd(int32_t pos) const;
  void Copy(bool cut);

  std::u32string text_;
  int32_t anchor_ = 0;
  int32_t caret_ = 0;
  uint32_t limit_ = 0;
  bool modified_ = false;
  bool codePageFilter_ = false;
  TValidator* validator_ = nullptr;
};

// The key fields dialog: the first three keys of an attribute type or value, each a whole number
// 0..65535. Template and strings are the library module's ("atr.dll").
#pragma once

#include <cstdint>

#include "platform/vrtsys/dialogs/si_dialog.h"

class TEdit;

enum : uint32_t { idKeyDlg = 16750 };

enum : int32_t {
  idKeyGroup = 323,
  idKeyFirst = 308,
  idKeySecond = 310,
  idKeyThird = 312,
};

class KeyDlg : public SiDialog {
public:
  // The keys and the changed byte are the caller's; `changed` may be null.
  KeyDlg(TWindow* parent, uint32_t resource, bool* changed, uint32_t* first, uint32_t* second,
         uint32_t* third, int32_t x, int32_t y, bool readOnly);
  ~KeyDlg() override;

  // Each edit shows its key ("%u"), read-only or writable by the flag, with a 0..65535 validator; the
  // window's corner moves to (x, y); read-only disables OK.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // When the three validators accept, the keys take the edits' numbers, the changed byte is set
  // (also when no key differs) and the dialog ends with IDOK; a refused OK changes nothing.
  void CmOk() override;

private:
  bool* changed_;
  uint32_t* keys_[3];
  TEdit* edits_[3];
  int32_t x_;
  int32_t y_;
  bool readOnly_;
};

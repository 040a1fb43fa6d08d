// The options dialogs of the provider: the full one, ODMAOptions (template 2000),
// with the DMS, the attribute links and the format, and the simple one, ODMAOptionsSimple
// (template 2001), with the DMS and the format. Both are modal, translated at set-up, and check
// and write through the settings code (settings.h); their boxes carry the dialog's caption and
// the error icon. Registry and host texts are code-page (CP1251) bytes; controls hold UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "odmagate/provider/attr_transfer.h"
#include "odmagate/provider/settings.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/common/list_window.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TRadioButton;

enum : uint32_t { optionsDialogId = 2000, simpleOptionsDialogId = 2001 };
enum : int32_t {
  optDmsId = 101,
  optLinksId = 102,
  optNameId = 103,
  optAttrId = 104,
  optAddId = 105,
  optDeleteId = 106,
  optFormatId = 107,
  optMainId = 108,
  optSubordinateId = 109,
  optReadId = 110,
  optWriteId = 111,
  optEmptyId = 112,
};

// The list of links: the framework's list window, without behaviour of its own.
class XItListWindow : public TListWindow {
public:
  XItListWindow(TWindow* parent, int32_t resourceId, TModule* module = nullptr);
};

class ODMAOptions : public TDialog {
public:
  ODMAOptions(TWindow* parent, const PArray<AttrID>& offered, const std::string& caption);

  void SetupWindow() override;
  void CmOk() override;
  bool Find(TEventInfo& info) override;

  const PArray<AttrTransfer>& Links() const { return links_; }

private:
  LRESULT EvListChanged(NMHDR& header);
  void EvNameChanged();
  void EvAttrChanged();
  void CmAdd();
  void CmDelete();
  void EvOptionClicked();
  void FillControls(int32_t row);
  void TakeEdits();
  void ShowRow(int32_t row);
  int32_t SelectedRow() const;
  void SelectRow(int32_t row);
  std::string AttrName(int32_t id) const;

  const PArray<AttrID>& offered_;
  std::string caption_;
  PArray<ItemDMS> dms_;
  PArray<AttrTransfer> links_;
  int32_t selected_ = -1;
  bool updating_ = false;
  std::string format_;
  TComboBox* dmsBox_;
  XItListWindow* list_;
  TEdit* name_;
  TComboBox* attr_;
  TButton* add_;
  TButton* delete_;
  TComboBox* formatBox_;
  TRadioButton* radios_[4];
  TCheckBox* empty_;

  static const TResponseTableEntry table_[];
};

class ODMAOptionsSimple : public TDialog {
public:
  ODMAOptionsSimple(TWindow* parent, const std::string& caption);

  void SetupWindow() override;
  void CmOk() override;

private:
  std::string caption_;
  PArray<ItemDMS> dms_;
  std::string format_;
  TComboBox* dmsBox_;
  TComboBox* formatBox_;
};

// The priority text of a link (1105 to 1108) and its empty-value text (1109, 1110), code page.
std::string PriorityText(int32_t priority);
std::string EmptyValueText(bool allowEmpty);

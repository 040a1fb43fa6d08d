// The system library's document information dialog: a tabbed dialog over a template of the
// library's own (dialog 16900 of vrtsys) with three pages of tab control 101:
//
//   0 "Информация"     the record FillInformation gave: document name (111), file (113), type
//                      (115), change stamp (117), page count (119), with their labels 110-118;
//   1 "Внешние файлы"  list box 130 of the files the document uses, one line each:
//                      "<kind>\t<file name>" (kinds: "Деталь", "Сборка", "Библиотека фрагментов",
//                      else the number);
//   2 "Атрибуты"       tree view 121 and buttons 122-128 ("&Новый...", "Про&смотреть...",
//                      "&Редактировать...", "&Удалить", "&Копия в буфер", "Перенос в бу&фер",
//                      "Взять &из буфера"), which a subclass drives.
//
// Pages 0 and 1 only show: nothing is written back into the record or the document, and the base's
// CmOk sets no modified byte of its own. The ready byte is clear until the very end of
// SetupWindow; a subclass's TabControlSelectionProcessing reads it (IsReady) to keep tab 0 while
// the dialog is being set up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vrtsys/dialogs/si_dialog.h"
#include "platform/vw3doc/document/document.h"

// The template and the controls of the document information dialog.
enum : int32_t {
  documentInfoDialogId = 16900,
  docInfoTabId = 101,
  docInfoNameId = 111,
  docInfoFileId = 113,
  docInfoTypeId = 115,
  docInfoStampId = 117,
  docInfoPagesId = 119,
  docInfoFilesId = 130,
  docInfoTreeId = 121,
  docInfoFirstButtonId = 122,
  docInfoLastButtonId = 128,
  docInfoAttributePage = 2,
};

class VrtDocumentInfoDialog : public SiDialog {
public:
  // The dialog over `info`, the document's `documentName` (code-page text, null: empty), the
  // caller's `modified` byte (may be null) and the `files` the document uses; all are the caller's
  // and must outlive the dialog.
  VrtDocumentInfoDialog(TWindow* parent, VertalDocInfo& info, bool readOnly, const char* documentName,
                        uint8_t* modified, SPArray<VrtDocExternalFileUse>& files);

  // Fills pages 0 and 1, shows tab 0, then sets the ready byte.
  void SetupWindow() override;

  bool IsReadOnly() const { return readOnly_; }
  bool IsReady() const { return ready_ != 0; }
  VertalDocInfo& GetInfo() const { return info_; }
  uint8_t* GetModifiedByte() const { return modified_; }
  SPArray<VrtDocExternalFileUse>& GetFiles() const { return files_; }
  const std::string& GetDocumentName() const { return documentName_; }

  // The text of a document type and of a kind of external file use (UTF-8).
  static std::string DocTypeText(SysDocumentType type);
  static std::string FileKindText(int32_t kind);

private:
  VertalDocInfo& info_;
  bool readOnly_;
  std::string documentName_;
  uint8_t* modified_;
  SPArray<VrtDocExternalFileUse>& files_;
  uint8_t ready_ = 0;
};

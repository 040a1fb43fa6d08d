// The attribute dialogs' small dialogs: the password prompt, the question asked when
// a type being saved exists already, the column key dialog and the type-kind message. Texts of the
// model are code-page (CP1251) text. Templates and strings are the library module's ("atr.dll").
//
// The password prompt's edit is masked (ES_PASSWORD): the typed text goes only to the caller's
// string; it is never shown, logged or recorded here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vrtsys/dialogs/si_dialog.h"

enum : uint32_t {
  idPasswordDlg = 16635,
  idOverWriteTypeDlg = 16680,
  idColumnKeyDlg = 16783,
  idsWrongPassword = 16010,   // "Пароль некорректен"
  idsEnterPasswordOf = 16012, // "Введите пароль %s"
  idsInDocument = 16160,      // " документе"
  idsTypeIsText = 16194,      // "Тип \"%s\" является строкой текста"
  idsTypeIsNumber = 16196,    // "Тип \"%s\" является числом"
};

enum : int32_t {
  idPasswordEdit = 477,
  idOverWriteTypeName = 416,
  idOverWritePlaceName = 418,
  idOverWriteReplace = 484,
  idOverWriteKeep = 483,
  idOverWriteCancel = 485,
  idColumnKeyEdit = 384,
  idColumnKeyLabel = 385,
  idColumnKeyName = 386,
  passwordMaxChars = 254,
};

class PasswordDlg : public SiDialog {
public:
  // `captionId` 0 keeps the template's caption "Введите новый пароль"; otherwise the caption is that
  // string with `name` formatted into it. The window moves to (x, y) when x > 5 or y > 60.
  PasswordDlg(TWindow* parent, uint32_t resource, uint32_t captionId, std::string& result, std::string name,
              int32_t x, int32_t y);
  ~PasswordDlg() override;

  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // OK: at most 254 characters of the edit into the result text, then IDOK.
  void CmOk() override;

private:
  std::string& result_;
  uint32_t captionId_;
  std::string name_;
  int32_t x_;
  int32_t y_;
};

class OverWriteTypeDlg : public SiDialog {
public:
  // `replace` is set to 0 here; an empty place name shows as " документе".
  OverWriteTypeDlg(TWindow* parent, uint32_t resource, char* replace, std::string typeName,
                   std::string& placeName);
  ~OverWriteTypeDlg() override;

  void SetupWindow() override;
  bool Find(TEventInfo& info) override;

  void CmReplace(); // 484: replace byte 1, IDOK
  void CmKeep();    // 483: IDOK
  void CmSkip();    // 485: IDCANCEL

private:
  char* replace_;
  std::string typeName_;
  std::string placeName_;

  static const TResponseTableEntry table_[];
};

class ColumnKeyDialog : public SiDialog {
public:
  ColumnKeyDialog(TWindow* parent, std::string& columnName, unsigned char* key);
  ~ColumnKeyDialog() override;

  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // OK: when the edit's validator agrees, the edit's number (low 8 bits) into the key, IDOK.
  void CmOk() override;

private:
  std::string& columnName_;
  unsigned char* key_;
};

// Runs ColumnKeyDialog; true when OK closed it (the key then holds the new key).
bool EditColumnKey(TWindow* parent, std::string& columnName, unsigned char* key);

// When kinds[index] is 0 (text) or 1 (number), shows 16194 or 16196 with `name` and returns true;
// false otherwise (and for a null array).
bool ShowTypeKindMessage(const unsigned char* kinds, int32_t index, const std::string& name);

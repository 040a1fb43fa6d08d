// Message boxes. Nothing is drawn: every box goes to the process's handler, which answers it. Until
// a host installs its own, the handler is a recorder that keeps each box and answers from a script
// of answers, or with the box's first button when the script is used up. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/base/handles.h"

// Flags: the buttons (low four bits), an icon, the default button and the modality.
enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_ICONASTERISK = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_APPLMODAL = 0x0000,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_SETFOREGROUND = 0x10000,
  MB_TOPMOST = 0x40000,
};

// Answers: the button that closed the box.
enum : int32_t { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The first button of a box with `flags`: IDOK, IDABORT, IDYES or IDRETRY (IDOK for unknown buttons).
int32_t FirstButton(uint32_t flags);

class MessageBoxHandler {
public:
  virtual ~MessageBoxHandler();
  // Shows (or records) one box and gives the button that closed it.
  virtual int32_t Show(HWND owner, const std::string& text, const std::string& caption, uint32_t flags) = 0;
};

struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  uint32_t flags;
  int32_t answer;
};

// The process's own handler: keeps every box and answers from its script.
class MessageBoxRecorder : public MessageBoxHandler {
public:
  // Answers the next scripted answer, or the first button when none is left, and keeps the box.
  int32_t Show(HWND owner, const std::string& text, const std::string& caption, uint32_t flags) override;

  // Appends answers to the script; each box takes the next one as it stands.
  void Script(std::initializer_list<int32_t> answers);
  // The answers not taken yet.
  size_t PendingAnswers() const { return script_.size(); }
  // The boxes shown since the last Clear, in order.
  const std::vector<MessageBoxRecord>& Boxes() const { return boxes_; }
  // Forgets the boxes and the answers not taken.
  void Clear();

private:
  std::deque<int32_t> script_;
  std::vector<MessageBoxRecord> boxes_;
};

// The recorder the process starts with.
MessageBoxRecorder& TheMessageBoxRecorder();
// Installs `handler` (null: the recorder again) for every later box; gives the one it replaces.
// The handler stays the caller's: it must outlive its installation.
MessageBoxHandler* SetMessageBoxHandler(MessageBoxHandler* handler);

// Shows a box owned by `owner` (null: none) and gives its answer. Null texts are empty.
int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t flags);
int32_t MessageBox(HWND owner, std::string_view text, std::string_view caption, uint32_t flags);

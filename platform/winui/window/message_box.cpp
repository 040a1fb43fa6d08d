/*
 * Routes every message box to one process-wide handler and returns its answer to the caller. Both
 * MessageBox overloads end in that handler's Show. With none installed, the recorder takes the
 * next scripted answer, or FirstButton when the script is empty, and logs the box together with
 * the answer given.
 */
#include "platform/winui/window/message_box.h"

namespace {

MessageBoxHandler*& Installed() {
  static MessageBoxHandler* handler = nullptr; // null: the recorder
  return handler;
}

} // namespace

int32_t FirstButton(uint32_t flags) {
  // The mask drops icon and modality bits: 0x24, MB_YESNO with MB_ICONQUESTION, leaves 4 and gives
  // IDYES. MB_OKCANCEL falls to the default.
  switch (flags & MB_TYPEMASK) {
  case MB_ABORTRETRYIGNORE:
    return IDABORT;
  case MB_YESNOCANCEL:
  case MB_YESNO:
    return IDYES;
  case MB_RETRYCANCEL:
    return IDRETRY;
  default:
    return IDOK;
  }
}

MessageBoxHandler::~MessageBoxHandler() = default;

int32_t MessageBoxRecorder::Show(HWND owner, const std::string& text, const std::string& caption,
                                 uint32_t flags) {
  int32_t answer = FirstButton(flags);
  if (!script_.empty()) {
    answer = script_.front();
    script_.pop_front();
  }
  boxes_.push_back(MessageBoxRecord{owner, text, caption, flags, answer});
  return answer;
}

void MessageBoxRecorder::Script(std::initializer_list<int32_t> answers) {
  script_.insert(script_.end(), answers.begin(), answers.end());
}

void MessageBoxRecorder::Clear() {
  script_.clear();
  boxes_.clear();
}

MessageBoxRecorder& TheMessageBoxRecorder() {
  static MessageBoxRecorder recorder;
  return recorder;
}

MessageBoxHandler* SetMessageBoxHandler(MessageBoxHandler* handler) {
  // Never null, so a caller can pass it back later to restore the earlier handler.
  MessageBoxHandler* previous = Installed() ? Installed() : &TheMessageBoxRecorder();
  // The recorder is stored as null, the same state the process starts in.
  Installed() = handler == &TheMessageBoxRecorder() ? nullptr : handler;
  return previous;
}

int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t flags) {
  return MessageBox(owner, std::string_view(text ? text : ""), std::string_view(caption ? caption : ""),
                    flags);
}

int32_t MessageBox(HWND owner, std::string_view text, std::string_view caption, uint32_t flags) {
  MessageBoxHandler* handler = Installed() ? Installed() : &TheMessageBoxRecorder();
  return handler->Show(owner, std::string(text), std::string(caption), flags);
}

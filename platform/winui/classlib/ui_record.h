// The record of what a scripted run showed the user: dialogs with their results, message boxes
// with their answers, file dialogs, help topics and the scripted steps that could not be done,
// and a text dump of a window tree for failure messages. A masked edit's text never enters it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winui/base/handles.h"

struct DialogRecord {
  uint32_t Id;
  std::string Caption;
  int32_t Result;
};

struct BoxRecord {
  std::string Text;
  std::string Caption;
  uint32_t Flags;
  int32_t Answer;
};

struct FileDialogRecord {
  bool Save;
  std::string Title;
  std::string FileName; // the name chosen; empty when cancelled
  bool Ok;
};

struct HelpRecord {
  std::string File;
  uint32_t Command;
  uint32_t Topic;
};

// A step that could not be done: what it was, why, and the active window's tree at the time.
struct RefusedStep {
  std::string Step;
  std::string Reason;
  std::string Tree;
};

class TUiRecord {
public:
  std::vector<DialogRecord> Dialogs;
  std::vector<BoxRecord> Boxes;
  std::vector<FileDialogRecord> FileDialogs;
  std::vector<HelpRecord> Help;
  std::vector<RefusedStep> Refused;

  void Clear();
  // The whole record as lines of text, for a failure message.
  std::string Describe() const;
};

// The tree of `root`: one line a window, indented by depth, with its class, id, text (a masked
// edit's as "(masked)"), rectangle and its state (hidden, disabled, focus).
std::string DumpWindowTree(HWND root);

/*
 * Turns what a scripted run collected, and the window tree, into plain text for failure messages.
 * DumpWindowTree walks the live windows from a root through child and sibling links, and Describe
 * prints the stored records grouped by kind, not in the order they happened. A refused step
 * carries its tree as text taken at that moment, since the windows may be gone when the record is
 * printed.
 */
#include "platform/winui/classlib/ui_record.h"

#include "platform/winui/base/detail/utf8.h"
#include "platform/winui/classlib/window.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/window.h"

namespace {

// True when the window's text must not be shown: a masked edit's.
bool Masked(HWND window) {
  // The object is asked first; the class and style test also covers an edit that has no object or
  // whose object does not report it.
  if (const TWindow* object = TWindow::GetWindowPtr(window); object && object->HidesText()) return true;
  return detail::EqualNoCase(GetClassName(window), "edit") &&
         (GetWindowLong(window, GWL_STYLE) & ES_PASSWORD);
}

void DumpInto(HWND window, int depth, std::string& out) {
  // Bounds the recursion: the root is depth 0, and windows below depth 64 are left out.
  if (depth > 64) return;
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += GetClassName(window).empty() ? std::string("(window)") : GetClassName(window);
  out += " #" + std::to_string(GetDlgCtrlID(window));
  out += Masked(window) ? std::string(" (masked)") : " \"" + GetWindowText(window) + "\"";
  TRect r;
  GetWindowRect(window, r);
  out += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
  // Tests the window's own style bit, so a child of a hidden parent is not marked hidden itself.
  if (!(GetWindowLong(window, GWL_STYLE) & WS_VISIBLE)) out += " hidden";
  if (!IsWindowEnabled(window)) out += " disabled";
  if (GetFocus() == window) out += " focus";
  out += "\n";
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) DumpInto(c, depth + 1, out);
}

} // namespace

void TUiRecord::Clear() {
  Dialogs.clear();
  Boxes.clear();
  FileDialogs.clear();
  Help.clear();
  Refused.clear();
}

std::string TUiRecord::Describe() const {
  std::string out;
  for (const DialogRecord& d : Dialogs)
    out += "dialog " + std::to_string(d.Id) + " \"" + d.Caption + "\" -> " + std::to_string(d.Result) + "\n";
  for (const BoxRecord& b : Boxes)
    out +=
        "box \"" + b.Text + "\" flags " + std::to_string(b.Flags) + " -> " + std::to_string(b.Answer) + "\n";
  for (const FileDialogRecord& f : FileDialogs)
    out += std::string(f.Save ? "save" : "open") + " file \"" + f.Title + "\" -> " +
           (f.Ok ? "\"" + f.FileName + "\"" : std::string("cancel")) + "\n";
  for (const HelpRecord& h : Help)
    out += "help \"" + h.File + "\" " + std::to_string(h.Command) + " " + std::to_string(h.Topic) + "\n";
  for (const RefusedStep& s : Refused) out += "refused " + s.Step + ": " + s.Reason + "\n" + s.Tree;
  return out;
}

std::string DumpWindowTree(HWND root) {
  std::string out;
  if (IsWindow(root)) DumpInto(root, 0, out);
  return out;
}

// The channel window: an invisible child of the application's main window, titled
// "ChannelWindow", through which the outside drawing and parts list editors keep drawings and
// parts lists in step. They send it private messages (0x605 to 0x6EC) whose parameters point
// to their own objects; each is handled by calls into their libraries (platform/editors), with
// results written back into the objects received. The commands 0x6D8 and 0x6D9 set and clear the
// in-place edit flag.
//
// Only the host's own code can reach the window (no message crosses processes), yet every handler
// tests each pointer it uses (a missing one answers 1 at once) and the class of each object by
// its dynamic type. Every handler answers 1, except 0x6EC (the stamp result) and 0x68F for a
// description that is not a drawing's (the main window's answer to 0x70E). PartsList
// documents a handler opens are saved (where it changed them) and their editors deleted before it
// returns; documents already open are marked modified and redrawn.
#pragma once

#include <cstdint>

#include "platform/winui/classlib/window.h"

class ApChannelWindow : public TWindow {
public:
  // The window object, under the main window's object (or, when the main window has none, under
  // its handle; without a main window, a hidden top-level window): at (1, 1), 1 × 1, not visible.
  ApChannelWindow();
  // Unregisters the window from the file observer first.
  ~ApChannelWindow() override;

  // Creates the window and, when that succeeds, registers it with the file observer
  // (SpcBlindArr::RegisterObservedFiles). False, nothing registered, when it cannot be made.
  bool Create() override;
  // True: a message the queue brings is consumed there, so only messages sent reach the handlers.
  bool PreProcessMsg(MSG& msg) override;
  // Enables or disables the window; true when it was disabled before.
  bool EnableWindow(bool enable) override;
  // Its own table, then the base's.
  bool Find(TEventInfo& info) override;

  // Message 0x605: observed files changed. By default handled as 0x606.
  virtual LRESULT OnFilesChanged(WPARAM wParam, LPARAM lParam);

  // The in-place edit flag (commands 0x6D8 and 0x6D9, read by message 0x6DA); 0 at load.
  static bool InPlaceEdit();

protected:
  bool PerformCreate() override;
  void CleanupWindow() override;

private:
  LRESULT EvFilesChanged(WPARAM, LPARAM);       // 0x605
  LRESULT EvFileNotice(WPARAM, LPARAM);         // 0x606
  LRESULT EvDeleteDocument(WPARAM, LPARAM);     // 0x685
  LRESULT EvAddDialog(WPARAM, LPARAM);          // 0x687
  LRESULT EvSynchronize(WPARAM, LPARAM);        // 0x688
  LRESULT EvStrictDocument(WPARAM, LPARAM);     // 0x689
  LRESULT EvStampRefresh(WPARAM, LPARAM);       // 0x68A
  LRESULT EvStyleAndSheetMove(WPARAM, LPARAM);  // 0x68B
  LRESULT EvStyleDialog(WPARAM, LPARAM);        // 0x68C
  LRESULT EvNewObject(WPARAM, LPARAM);          // 0x68D
  LRESULT EvNothing(WPARAM, LPARAM);            // 0x68E
  LRESULT EvDeleteObject(WPARAM, LPARAM);       // 0x68F
  LRESULT EvNewComment(WPARAM, LPARAM);         // 0x690
  LRESULT EvNewSection(WPARAM, LPARAM);         // 0x691
  LRESULT EvSelection(WPARAM, LPARAM);          // 0x692
  LRESULT EvGeometry(WPARAM, LPARAM);           // 0x693
  LRESULT EvNewPartsList(WPARAM, LPARAM);       // 0x694
  LRESULT EvRegulateLeaders(WPARAM, LPARAM);    // 0x695
  LRESULT EvCopy(WPARAM, LPARAM);               // 0x696
  LRESULT EvLinkerDocuments(WPARAM, LPARAM);    // 0x697
  LRESULT EvRefreshValue(WPARAM, LPARAM);       // 0x698
  LRESULT EvRemoveLinker(WPARAM, LPARAM);       // 0x699
  LRESULT EvRefreshStamp(WPARAM, LPARAM);       // 0x69A
  LRESULT EvAdditionParameters(WPARAM, LPARAM); // 0x69B
  LRESULT EvRemoveLinkers(WPARAM, LPARAM);      // 0x69C
  LRESULT EvDocumentInWork(WPARAM, LPARAM);     // 0x69D
  LRESULT EvDeleteSheet(WPARAM, LPARAM);        // 0x69E
  LRESULT EvBufferStyle(WPARAM, LPARAM);        // 0x69F
  LRESULT EvTuningSection(WPARAM, LPARAM);      // 0x6A1
  LRESULT EvPartners(WPARAM, LPARAM);           // 0x6A3
  LRESULT EvPositionLeaders(WPARAM, LPARAM);    // 0x6A4
  LRESULT EvEditability(WPARAM, LPARAM);        // 0x6A5
  LRESULT EvColumnCheck(WPARAM, LPARAM);        // 0x6A6
  LRESULT EvSheetPartsList(WPARAM, LPARAM);     // 0x6A7
  LRESULT EvZone(WPARAM, LPARAM);               // 0x6A8
  LRESULT EvAttributeTypes(WPARAM, LPARAM);     // 0x6A9
  LRESULT EvEditList(WPARAM, LPARAM);           // 0x6AA
  LRESULT EvOptionsChanged(WPARAM, LPARAM);     // 0x6AB
  LRESULT EvCheckAndSaveAs(WPARAM, LPARAM);     // 0x6AC
  LRESULT EvChangeDrawTable(WPARAM, LPARAM);    // 0x6AD
  LRESULT EvObjectByNumber(WPARAM, LPARAM);     // 0x6AE
  LRESULT EvSheetSpecRefresh(WPARAM, LPARAM);   // 0x6AF
  LRESULT EvOpenDocs(WPARAM, LPARAM);           // 0x6B0
  LRESULT EvEqualObjects(WPARAM, LPARAM);       // 0x6BB
  LRESULT EvInPlaceEdit(WPARAM, LPARAM);        // 0x6DA
  LRESULT EvStampParameters(WPARAM, LPARAM);    // 0x6EC
  void CmInPlaceOn();                           // 0x6D8
  void CmInPlaceOff();                          // 0x6D9

  static const TResponseTableEntry table[];
};

// The library's exports.
extern "C" {
// Constructs a channel window and creates it; the result of Create. A second call makes a second
// window.
bool GENERATEPROJECTWINDOW();
// The version stamp, 0x0590005C.
int32_t PRJGETCURVERSION();
// Does nothing.
void ProjectTail();
}

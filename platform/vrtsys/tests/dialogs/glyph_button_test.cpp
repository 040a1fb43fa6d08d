// The bitmap button: its picture from a module's bitmap, the click it sends.
#include "platform/vrtsys/dialogs/glyph_button.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vrtsys/dialogs/si_dialog.h"
#include "platform/winui/classlib/user_script.h"

namespace {

// noGlyph has no entry in the images below, so looking it up fails.
enum : uint32_t { glyphA = 16200, glyphB = 16201, noGlyph = 16299 };
enum : int32_t { glyphButtonId = 301 };
constexpr uint32_t dialogId = 710;

// The index picks a colour from the three given here: 1 is (255, 0, 0) and 2 is (0, 0, 255). A
// single pixel therefore tells which picture a button holds.
TBitmap Picture(int32_t w, int32_t h, uint8_t index) {
  TBitmap b(w, h, 4, {MakeColor(0, 0, 0), MakeColor(255, 0, 0), MakeColor(0, 0, 255)});
  b.Fill(0, 0, w, h, index);
  return b;
}

const ModuleImages images(ThisInstance(), {{glyphA, Picture(16, 15, 1)}, {glyphB, Picture(8, 8, 2)}});

const ModuleDialogs dialogs(
    ThisInstance(),
    {DialogTemplate{dialogId,
                    "Кнопки",
                    DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                    "MS Sans Serif",
                    8,
                    0,
                    0,
                    120,
                    60,
                    {
                        {"Выбор", glyphButtonId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 20, 20},
                        {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 40, 50, 14},
                    }}});

// Built on first use and shared by the dialogs made afterwards.
TModule& Module() {
  static TModule module("atr.dll", ThisInstance());
  return module;
}

class GlyphDialog : public SiDialog {
public:
  GlyphDialog() : SiDialog(nullptr, dialogId, &Module()) {
    // The id matches the control in the template, so this object stands for that control rather
    // than adding a second one.
    button = new ItGlyphButton(this, glyphButtonId, glyphA, ThisInstance());
  }
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || SiDialog::Find(info); }
  void CmChoose() { ++clicks; }

  ItGlyphButton* button;
  int32_t clicks = 0;
  static const TResponseTableEntry table[];
};
const TResponseTableEntry GlyphDialog::table[] = {
    EvCommand<GlyphDialog, &GlyphDialog::CmChoose>(glyphButtonId), {}};

TEST(ItGlyphButton, ShowsTheBitmapAndSendsClicks) {
  UserScript script;
  script.Install();
  GlyphDialog dialog;
  // Both flags start at the opposite of what is expected, so the test fails if the Inspect step
  // does not run.
  bool drewBitmap = false;
  bool drewText = true;
  // The steps are only queued here; they are played while Execute runs the dialog. The two clicks
  // come before the look at the last painting, and OK ends the dialog.
  script.Click(glyphButtonId)
      .Click(glyphButtonId)
      .Inspect([&](TDialog&) {
        for (const TDcOp& op : dialog.button->LastPaint()) {
          if (op.kind == TDcOp::bitmapOp) drewBitmap = true;
        }
        drewText = false;
        for (const TDcOp& op : dialog.button->LastPaint())
          if (op.kind == TDcOp::textOp) drewText = true;
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  script.Uninstall();
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
  EXPECT_EQ(dialog.clicks, 2);
  EXPECT_TRUE(drewBitmap);
  EXPECT_FALSE(drewText);
  // 16 is the width of glyphA's picture and the pixel colour comes from its index 1, so the right
  // bitmap was loaded and not merely some bitmap.
  EXPECT_EQ(dialog.button->GetGlyph().Width(), 16);
  EXPECT_EQ(dialog.button->GetGlyph().GetPixel(3, 3), MakeColor(255, 0, 0));
}

TEST(ItGlyphButton, ChangesItsPictureOnlyToOneThatExists) {
  TWindow parent(nullptr, "parent");
  // A missing bitmap does not stop the button from being made; it leaves the glyph invalid.
  auto* button = new ItGlyphButton(&parent, 5, "x", 0, 0, 20, 20, noGlyph, ThisInstance());
  EXPECT_FALSE(button->GetGlyph().IsValid()); // shows its text then
  EXPECT_TRUE(button->SetGlyph(glyphB, ThisInstance()));
  EXPECT_EQ(button->GetGlyphId(), glyphB);
  EXPECT_EQ(button->GetGlyph().GetPixel(0, 0), MakeColor(0, 0, 255));
  // A failed change keeps the former picture's id, so the button does not lose what it showed.
  EXPECT_FALSE(button->SetGlyph(noGlyph, ThisInstance()));
  EXPECT_EQ(button->GetGlyphId(), glyphB);
}

} // namespace

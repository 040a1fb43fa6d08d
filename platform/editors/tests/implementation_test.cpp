/*
 * Checks the operations in the states a caller meets: nothing installed, where results are zero,
 * an EdRecorder that logs calls, and a recorder given answers by name. Constructing a recorder
 * installs it and destroying it puts back the one before, so the tests keep it as a local declared
 * first; objects declared later are destroyed earlier and can still report their end to it. The
 * last two tests cover dynamic types and a window's class name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/editors/drawing.h"
#include "platform/editors/frame.h"
#include "platform/editors/implementation.h"
#include "platform/editors/parts_list.h"

namespace {

using Lines = std::vector<std::string>;

TEST(EditorsStandIn, WithoutImplementationEveryOperationAnswersZero) {
  // Stops the test if a recorder is still installed, since the zero results below hold only
  // without one.
  ASSERT_EQ(EdInstalled(), nullptr);
  CmSpcDescription d;
  SpcDocument document;
  // Starts as true so that a write of false would show.
  bool opened = true;
  EXPECT_EQ(SpcBlindArr::GetSpcDescriptionEditor(&d), nullptr);
  EXPECT_EQ(GetSpcDocumentEditor("a.spw", &opened, true), nullptr);
  EXPECT_TRUE(opened); // nothing written
  EXPECT_EQ(d.FillCommonArray(1.5, 2, true), 0);
  EXPECT_EQ(CreateSPCObj(nullptr, &d, nullptr, 3), 0.0);
  EXPECT_FALSE(document.Save(nullptr, false));
  EXPECT_EQ(d.GetBufferStyle(true), nullptr);
  SpcObject object;
  EXPECT_EQ(object.GetText(), "");
  EXPECT_EQ(GetActiveWorkWindow(), nullptr);
}

TEST(EditorsStandIn, RecordsCallsWithTheirArguments) {
  EdRecorder recorder;
  CmSpcDescription d;
  GrDocumentEditor editor;
  DocSpcDescriptionEditor descriptionEditor;
  SpcDocumentEditor documentEditor;
  // The names replace addresses in the log, so the expected lines do not depend on where the
  // objects lie.
  recorder.Name(&documentEditor, "sed");
  recorder.Name(&d, "cm");
  recorder.Name(&editor, "ged");
  recorder.Name(&descriptionEditor, "ded");
  bool opened = false;
  int32_t row = 7;
  CreateSPCSection(nullptr, &d, 4, &editor);
  GetSpcDocumentEditor("спец.spw", &opened, true);
  documentEditor.ChangeDrawTable(0, true, &row, nullptr, false);
  d.SetChangedStyle(false);
  descriptionEditor.GetSpcObject(12, 2.5, 3);
  SpcBlindArr::FilesChanged(std::string("/tmp/a"));
  EXPECT_EQ(recorder.Calls(), (Lines{
                                  "CreateSPCSection(null, cm, 4, ged)",
                                  "GetSpcDocumentEditor(\"спец.spw\", &0, true)",
                                  "sed->ChangeDrawTable(0, true, &7, null, false)",
                                  "cm->SetChangedStyle(false)",
                                  "ded->GetSpcObject(12, 2.5, 3)",
                                  "SpcBlindArr::FilesChanged(\"/tmp/a\")",
                              }));
  ASSERT_EQ(recorder.Records().size(), 6u);
  EXPECT_EQ(recorder.Records()[2].name, "SpcDocumentEditor::ChangeDrawTable");
  EXPECT_EQ(recorder.Records()[2].self, &documentEditor);
  // Arguments count from 0, and Arg gives back the pointer itself, while the log shows the 7
  // behind it.
  EXPECT_EQ(recorder.Records()[2].Arg<int32_t>(2), &row);
}

TEST(EditorsStandIn, AnswersFromItsTable) {
  EdRecorder recorder;
  SpcDocumentEditor editor;
  SpcStyle style{"ГОСТ", 2.0, 1};
  CmSpcDescription d;
  // A function as answer can write through the call's arguments before it gives the result:
  // argument 1 is the address of opened, which goes from false to true.
  recorder.Answer("GetSpcDocumentEditor", [&](const EdCall& call) {
    *call.Arg<bool>(1) = true; // as the library does when it opens the document
    return EdValue(&editor);
  });
  recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&style));
  // The key names the class that declares the operation, although the call below is made on a
  // CmSpcDescription.
  recorder.Answer("SpcVisualDescription::FillCommonArray", EdValue(42));
  recorder.Answer("CreateSPCObj", EdValue(3.25));
  recorder.Answer("SpcObject::GetText", EdValue(std::string("Лист 1")));
  bool opened = false;
  EXPECT_EQ(GetSpcDocumentEditor("x", &opened, false), &editor);
  EXPECT_TRUE(opened);
  EXPECT_EQ(d.GetSpcStyle(), &style);
  EXPECT_EQ(d.FillCommonArray(0, 0, true), 42);
  EXPECT_EQ(CreateSPCObj(nullptr, &d, nullptr, 0), 3.25);
  SpcObject object;
  EXPECT_EQ(object.GetText(), "Лист 1");
  // A later answer replaces the one before.
  recorder.Answer("SpcVisualDescription::FillCommonArray", EdValue(5));
  EXPECT_EQ(d.FillCommonArray(0, 0, true), 5);
}

TEST(EditorsStandIn, RecordsTheEndOfEditorsAndDialogs) {
  EdRecorder recorder;
  // Its end adds no line to the log, because only the editor and the dialog report theirs: two
  // lines for three deleted objects.
  auto* owned = new SpcDocument();
  auto* editor = new SpcDocumentEditor(owned, true);
  auto* dialog = new SpcStyleDlg();
  recorder.Name(editor, "ed");
  recorder.Name(dialog, "dlg");
  delete editor; // deletes the document it owns (LeakSanitizer would see it otherwise)
  delete dialog;
  EXPECT_EQ(recorder.Calls(), (Lines{"delete ed", "delete dlg"}));
}

TEST(EditorsStandIn, RecorderRestoresTheImplementationBefore) {
  EdRecorder outer;
  {
    EdRecorder inner;
    EXPECT_EQ(EdInstalled(), &inner);
  }
  EXPECT_EQ(EdInstalled(), &outer);
}

TEST(EditorsStandIn, ClassesAreTestedByDynamicType) {
  GrSpcDescription gr;
  CmSpcDescription cm;
  // Held as root pointers, so the casts below have to look at the type at run time.
  EdObject* objects[] = {&gr, &cm};
  EXPECT_NE(dynamic_cast<GrSpcDescription*>(objects[0]), nullptr);
  EXPECT_EQ(dynamic_cast<CmSpcDescription*>(objects[0]), nullptr);
  EXPECT_NE(dynamic_cast<CmSpcDescription*>(objects[1]), nullptr);
  // Single inheritance from the root: the object and its root are one address.
  EXPECT_EQ(static_cast<void*>(objects[1]), static_cast<void*>(&cm));
}

TEST(EditorsStandIn, FrameWindowsHaveTheirClassNames) {
  // A null parent is enough, since only the class name is asked for.
  ItChild child(nullptr, "child");
  EXPECT_STREQ(child.GetClassName(), "ItChild");
}

} // namespace

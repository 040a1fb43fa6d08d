// The operations of the outside editors, one line each:
//
//   X(kind, Class, Result, Name, (parameters), (arguments))
//
// kind S: a static operation of Class; M: a member operation of Class; F: a free function (Class
// is _). The class headers declare their lines from here (ED_DECLARE), operations.cpp defines
// them all (ED_DEFINE) as forwarding to the installed implementation (implementation.h), which
// records them by "Class::Name" (a free function by its name).
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"

// Forward declarations are enough here because the rows name these types only through pointers. A
// row that took or returned one by value would need the full type wherever its function is defined
// or called.
class TWindow;
class AtAttributeType;
class ApSpcEdit;
class SpcAbstractElmContainer;
class SpcDescription;
class SpcVisualDescription;
class GrSpcDescription;
class CmSpcDescription;
class DocSpcDescription;
class SpcEditWindow;
class SpcSortContainer;
class SpcObject;
class SpcGraphObject;
class SpcLinkObject;
class SpcDocument;
class SpcDocumentEditor;
class DocSpcDescriptionEditor;
class SpcStyleDlg;
struct SpcStyle;
struct SpcTuningStyle;
struct SpcTuningSection;
struct SpcBufferStyle;
struct SpcEditOptions;
struct SpcTextList;
struct SpcDocumentLinker;
class GrDocument;
class GrSheet;
class GrDocumentEditor;
class GrDocumentVisualEditor;
class GrSheetEditor;
class MdBaseGroup;
class SelectObjectGroup;
struct SelectGroupsContainer;

// Each row is expanded twice, as a declaration in the class body and as a definition in
// operations.cpp. EditElement with row 3 and mode 1 thus becomes
// detail::EdForward<void>("SpcAbstractElmContainer::EditElement", this, {3, 1}). The parentheses
// keep the commas of parameters and arguments from splitting the row; the result type has none, so
// a type with a bare comma in it would break the row.
#define ED_OPS_SpcAbstractElmContainer(X)                                                                    \
  X(M, SpcAbstractElmContainer, void, InvalidateEditWindow, (bool erase), (erase))                           \
  X(M, SpcAbstractElmContainer, void, StopSubProcess, (), ())                                                \
  X(M, SpcAbstractElmContainer, void, EditElement, (int32_t row, int32_t mode), (row, mode))                 \
  X(M, SpcAbstractElmContainer, void, SetInPlaceEdit, (bool inPlace), (inPlace))

// The spelling of a method is part of its record name, so renaming SetUnSornedNumb also changes
// the key under which its answer is found. With nothing installed GetCountBlock gives 0 and
// FindObj null, which look the same as an empty description and a failed search.
#define ED_OPS_SpcDescription(X)                                                                             \
  X(M, SpcDescription, SpcStyle*, GetSpcStyle, (), ())                                                       \
  X(M, SpcDescription, int32_t, GetCountBlock, (), ())                                                       \
  X(M, SpcDescription, void, SetUnSornedNumb, (bool unsorted, void* from), (unsorted, from))                 \
  X(M, SpcDescription, void, Sort, (void* from, bool all), (from, all))                                      \
  X(M, SpcDescription, void, CheckPutColumns, (), ())                                                        \
  X(M, SpcDescription, void, SetDescrChanged, (bool changed), (changed))                                     \
  X(M, SpcDescription, bool, Equal, (const char* styleName, double value), (styleName, value))               \
  X(M, SpcDescription, SpcObject*, FindObj, (double identifier, bool deep), (identifier, deep))

// The record name carries the class of the row, not the dynamic type: FillCommonArray(1.5, 2,
// true) on a CmSpcDescription is still "SpcVisualDescription::FillCommonArray". Its identifier
// parameter hides the field of that name, so 1.5 is forwarded whatever the field holds. Keep the
// argument names equal to the parameter names, since a name that matches only a field would
// compile and forward the field.
#define ED_OPS_SpcVisualDescription(X)                                                                       \
  X(M, SpcVisualDescription, int32_t, FillCommonArray, (double identifier, int32_t block, bool all),         \
    (identifier, block, all))                                                                                \
  X(M, SpcVisualDescription, int32_t, GetParentBlockNumb, (int32_t row), (row))                              \
  X(M, SpcVisualDescription, double, FindNumb, (int32_t row, int32_t from), (row, from))                     \
  X(M, SpcVisualDescription, void, ClearPosLeaders, (), ())                                                  \
  X(M, SpcVisualDescription, void, SetPositionOnLeader, (), ())                                              \
  X(M, SpcVisualDescription, void, SortPosLeadersText, (), ())                                               \
  X(M, SpcVisualDescription, void, Update, (bool redraw), (redraw))                                          \
  X(M, SpcVisualDescription, void, UpdateObject, (SpcObject * object, bool redraw), (object, redraw))        \
  X(M, SpcVisualDescription, bool, CheckSheetSpc, (), ())                                                    \
  X(M, SpcVisualDescription, void, SetLinkObject, (SpcLinkObject * link), (link))                            \
  X(M, SpcVisualDescription, bool, CheckColumns, (int32_t kind, bool put, bool all), (kind, put, all))

// IsChangedStyle takes an int32_t but SetChangedStyle a bool, so they are no matching pair: a 2
// given to the setter arrives as true. GetBufferStyle can return null, so test it before reading
// the style.
#define ED_OPS_CmSpcDescription(X)                                                                           \
  X(M, CmSpcDescription, SpcBufferStyle*, GetBufferStyle, (bool fill), (fill))                               \
  X(M, CmSpcDescription, bool, IsChangedStyle, (int32_t what), (what))                                       \
  X(M, CmSpcDescription, void, SetChangedStyle, (bool changed), (changed))                                   \
  X(M, CmSpcDescription, void, ReplaceDefTuningOnNew, (), ())                                                \
  X(M, CmSpcDescription, void, SetEditOptions, (SpcEditOptions * options), (options))

// SetTuning receives a pointer to const, and member operations are declared without const, so code
// holding only this pointer can read the options and columns but cannot call GetSpcTuningSection.
#define ED_OPS_SpcEditWindow(X)                                                                              \
  X(M, SpcEditWindow, void, SetChanged, (), ())                                                              \
  X(M, SpcEditWindow, void, SetTuning, (const SpcTuningStyle* tuning), (tuning))

#define ED_OPS_SpcSortContainer(X) X(M, SpcSortContainer, void, ClearPosAndZone, (), ())

// SpcTuningStyle has no sections among its fields, so a section can come only from the
// implementation; with none installed the result is null for any number.
#define ED_OPS_SpcTuningStyle(X)                                                                             \
  X(M, SpcTuningStyle, SpcTuningSection*, GetSpcTuningSection, (int32_t number), (number))

// The body forwards the call and copies neither number nor text itself. Without virtual functions
// the struct stays an aggregate that SpcVisualDescription holds by value.
#define ED_OPS_SpcTuningSection(X)                                                                           \
  X(M, SpcTuningSection, void, Assign, (const SpcTuningSection* from), (from))

// SetPartsList does not assign the object's description field; the parameter hides it, and any
// change to the field is left to the implementation. SetLinkObject also exists in
// SpcVisualDescription, and the class prefix keeps the two records apart.
#define ED_OPS_SpcObject(X)                                                                                  \
  X(M, SpcObject, std::string, GetText, (), ())                                                              \
  X(M, SpcObject, void, SetPartsList, (SpcVisualDescription * description), (description))                   \
  X(M, SpcObject, void, SetLinkObject, (SpcLinkObject * link), (link))

#define ED_OPS_SpcLinkObject(X) X(M, SpcLinkObject, SpcObject*, GetTarget, (int32_t which), (which))

// Save answers false when nothing is installed, which reads like a failed save. In ChangeStyle,
// sheet is argument 0 and styleName argument 1, both const char*, so swapping them compiles. The
// description forwarded there and in AddSheetToSPC is the parameter, not the document's own field.
// Init's void pointer drops the type, so both ends must agree on what it points to.
#define ED_OPS_SpcDocument(X)                                                                                \
  X(M, SpcDocument, bool, Save, (const char* name, bool ask), (name, ask))                                   \
  X(M, SpcDocument, void, SetAutoModified, (bool modified), (modified))                                      \
  X(M, SpcDocument, void, ChangeStyle,                                                                       \
    (const char* sheet, const char* styleName, double value, SpcVisualDescription* description),             \
    (sheet, styleName, value, description))                                                                  \
  X(M, SpcDocument, bool, AddSheetToSPC, (SpcVisualDescription * description, bool redraw),                  \
    (description, redraw))                                                                                   \
  X(M, SpcDocument, bool, Init, (void* from), (from))

// ChangeDrawTable takes row by pointer, so the implementation can change the caller's variable; a
// row of 7 is logged as &7. CheckAndSaveAs has text before name, and the compiler cannot catch a
// swap of the two.
#define ED_OPS_SpcDocumentEditor(X)                                                                          \
  X(M, SpcDocumentEditor, void, InfoSynchronizationGrtoSP, (CmSpcDescription * description, bool full),      \
    (description, full))                                                                                     \
  X(M, SpcDocumentEditor, void, DeleteSheetFromSPC, (const char* sheet, bool redraw), (sheet, redraw))       \
  X(M, SpcDocumentEditor, void, ChangeDrawTable,                                                             \
    (int32_t sortMode, bool columns, int32_t* row, SpcVisualDescription* description, bool keep),            \
    (sortMode, columns, row, description, keep))                                                             \
  X(M, SpcDocumentEditor, bool, CheckAndSaveAs, (const char* text, const char* name), (text, name))

// Narrow parameters convert before they are forwarded: a number of 65537 reaches GetSpcObject as
// 1, and a code of 256 as 0. UnSelectObj takes only a bool, and a pointer converts to bool, so
// passing an object would compile and mean all = true. GetCommentObject and GetSpcObject have the
// same parameters and differ only in the recorded name.
#define ED_OPS_DocSpcDescriptionEditor(X)                                                                    \
  X(M, DocSpcDescriptionEditor, void, InfoSynchronizationSPtoGR,                                             \
    (const char* text, std::string* partner, bool full), (text, partner, full))                              \
  X(M, DocSpcDescriptionEditor, void, ChangeGeometry, (int32_t value), (value))                              \
  X(M, DocSpcDescriptionEditor, void, ChangePartner, (SArray<uint16_t> * partners), (partners))              \
  X(M, DocSpcDescriptionEditor, void, GetNameZone, (const char* text), (text))                               \
  X(M, DocSpcDescriptionEditor, void, SetEnableZone, (bool enable), (enable))                                \
  X(M, DocSpcDescriptionEditor, void, EditList, (SpcTextList * list), (list))                                \
  X(M, DocSpcDescriptionEditor, void, OptionsChanged, (SpcEditOptions * options), (options))                 \
  X(M, DocSpcDescriptionEditor, SpcObject*, GetCommentObject, (uint16_t number, double id, uint8_t code),    \
    (number, id, code))                                                                                      \
  X(M, DocSpcDescriptionEditor, SpcObject*, GetSpcObject, (uint16_t number, double id, uint8_t code),        \
    (number, id, code))                                                                                      \
  X(M, DocSpcDescriptionEditor, void, OpenDocs, (int32_t * value), (value))                                  \
  X(M, DocSpcDescriptionEditor, bool, CheckEqualObjects, (SpcObject * object), (object))                     \
  X(M, DocSpcDescriptionEditor, bool, IsSelectGroup, (), ())                                                 \
  X(M, DocSpcDescriptionEditor, void, SelectObj, (SpcObject * object, bool add), (object, add))              \
  X(M, DocSpcDescriptionEditor, void, UnSelectObj, (bool all), (all))                                        \
  X(M, DocSpcDescriptionEditor, void, UnSelectAllSheets, (), ())                                             \
  X(M, DocSpcDescriptionEditor, bool, CheckSelectGroup, (), ())

// Only Execute is a row. The dialog's destructor is written by hand and reports "delete", because
// a destructor has no result type to fill the row's pattern.
#define ED_OPS_SpcStyleDlg(X) X(M, SpcStyleDlg, int32_t, Execute, (), ())

// Static operations pass null as their object, so a log line starts with the class name, as in
// SpcBlindArr::FilesChanged("/tmp/a"). The two RegisterObservedFiles overloads share one record
// name, so an answer set under it serves both, and a bare nullptr argument would be ambiguous.
// RegisterNewSpcDocument gives null when nothing is installed, so no editor has then taken over
// the document.
#define ED_OPS_SpcBlindArr(X)                                                                                \
  X(S, SpcBlindArr, DocSpcDescriptionEditor*, GetSpcDescriptionEditor, (SpcVisualDescription * d), (d))      \
  X(S, SpcBlindArr, GrDocumentVisualEditor*, GetGrDocumentVisualEditor, (GrDocument * document), (document)) \
  X(S, SpcBlindArr, void, WillActivate, (GrDocumentEditor * editor), (editor))                               \
  X(S, SpcBlindArr, void, WillDeactivate, (GrDocumentEditor * editor), (editor))                             \
  X(S, SpcBlindArr, void, FilesChanged, (const std::string& file), (file))                                   \
  X(S, SpcBlindArr, void, RegisterObservedFiles, (TWindow * window), (window))                               \
  X(S, SpcBlindArr, void, RegisterObservedFiles, (CmSpcDescription * description), (description))            \
  X(S, SpcBlindArr, void, DeleteSpcDocument, (SpcDocument * document), (document))                           \
  X(S, SpcBlindArr, void, InfoSynchronization3dModel, (TWindow * parent, CmSpcDescription * description),    \
    (parent, description))                                                                                   \
  X(S, SpcBlindArr, GrDocumentEditor*, GetGrDocumentEditor,                                                  \
    (bool open, const char* name, void* from, bool* opened, int32_t mode), (open, name, from, opened, mode)) \
  X(S, SpcBlindArr, SpcDocumentEditor*, RegisterNewSpcDocument, (SpcDocument * document), (document))        \
  X(S, SpcBlindArr, void, CreateDocument, (SpcDocumentLinker * linker, SpcTextList * list), (linker, list))  \
  X(S, SpcBlindArr, void, LinkerDocuments, (SpcDocumentLinker * linker), (linker))                           \
  X(S, SpcBlindArr, void, RefreshValue, (SpcDocumentLinker * linker, SpcTextList * list), (linker, list))    \
  X(S, SpcBlindArr, void, RemoveLinkerDocument, (double identifier, const char* name), (identifier, name))   \
  X(S, SpcBlindArr, void, RefreshStamp, (SpcDocumentLinker * linker, SpcTextList * list), (linker, list))    \
  X(S, SpcBlindArr, bool, CheckSpcDocInWork, (const char* name), (name))                                     \
  X(S, SpcBlindArr, SpcDocumentEditor*, GetSpcDocumentEditor, (SpcDocument * document), (document))          \
  X(S, SpcBlindArr, SpcDocumentEditor*, GetActiveSpcDocumentEditor, (ApSpcEdit * window), (window))

// The F forms drop the class slot, so the bare name is the key: GetSpcDocumentEditor here and
// SpcBlindArr::GetSpcDocumentEditor are answered separately. Argument order differs between
// neighbours, counted from 0: row is argument 3 in CreateSPCObj and CreateSPCCommentObj but
// argument 2 in CreateSPCSection. With nothing installed opened is not written, so give it a value
// beforehand.
#define ED_OPS_SpcFunctions(X)                                                                               \
  X(F, _, SpcDocumentEditor*, GetSpcDocumentEditor, (const char* name, bool* opened, bool flag),             \
    (name, opened, flag))                                                                                    \
  X(F, _, SpcDocumentEditor*, GetStrictSpcDocumentEditor,                                                    \
    (const char* name, bool* opened, bool flag, const char* linkName, double linkId),                        \
    (name, opened, flag, linkName, linkId))                                                                  \
  X(F, _, bool, IsDocumentNew, (const char* name), (name))                                                   \
  X(F, _, double, CreateSPCObj,                                                                              \
    (TWindow * parent, SpcVisualDescription * d, GrDocumentEditor * editor, int32_t row),                    \
    (parent, d, editor, row))                                                                                \
  X(F, _, double, CreateSPCCommentObj,                                                                       \
    (TWindow * parent, SpcVisualDescription * d, GrDocumentEditor * editor, int32_t row),                    \
    (parent, d, editor, row))                                                                                \
  X(F, _, double, CreateSPCSection,                                                                          \
    (TWindow * parent, SpcVisualDescription * d, int32_t row, GrDocumentEditor * editor),                    \
    (parent, d, row, editor))                                                                                \
  X(F, _, double, CopySpcObj, (SpcVisualDescription * d, GrDocumentEditor * editor), (d, editor))            \
  X(F, _, void, ChangeGeometry, (SpcObject * object, GrDocumentEditor * editor), (object, editor))           \
  X(F, _, void, Change3DGeometry, (SpcObject * object, CmSpcDescription * d), (object, d))                   \
  X(F, _, void, RegulatePosLeaders, (GrDocumentEditor * editor, bool all), (editor, all))                    \
  X(F, _, bool, SpcEditAdditionParametrs, (TWindow * parent, SpcObject * object, bool edit),                 \
    (parent, object, edit))                                                                                  \
  X(F, _, int32_t, StampEditAdditionParametrs, (TWindow * parent, GrSheet * sheet), (parent, sheet))         \
  X(F, _, SpcStyleDlg*, CreateSpcStyleDlg,                                                                   \
    (TWindow * parent, SpcStyle * style, SpcTuningStyle * tuning, int32_t * sortMode, bool editWindow),      \
    (parent, style, tuning, sortMode, editWindow))                                                           \
  X(F, _, void, WhiteWindowForEditSpcObject, (SpcAbstractElmContainer * container), (container))             \
  X(F, _, bool, _EditSpecificationDocument,                                                                  \
    (const char* name, bool readOnly, bool hidden, bool edit, SpcEditOptions* options),                      \
    (name, readOnly, hidden, edit, options))                                                                 \
  X(F, _, void**, SpcCreateDlgAddFiles, (TWindow * parent, void* window, void* container),                   \
    (parent, window, container))                                                                             \
  X(F, _, void**, SpcCreateDlgAddParam, (TWindow * parent, void* window, void* container),                   \
    (parent, window, container))

// SetSheetSpc returns nothing, so a caller cannot learn from the call whether the sheet took the
// description. GetStamp can give null.
#define ED_OPS_GrSheet(X)                                                                                    \
  X(M, GrSheet, void, SetSheetSpc, (SpcVisualDescription * spc, bool redraw), (spc, redraw))                 \
  X(M, GrSheet, SpcObject*, GetStamp, (), ())

// DeleteSpcObject frees nothing in its own body; with nothing installed the object stays as it
// was. An int and a bool convert to each other, so swapping mode and redraw would compile.
#define ED_OPS_GrDocumentEditor(X)                                                                           \
  X(M, GrDocumentEditor, void, UnselectAllObjects, (), ())                                                   \
  X(M, GrDocumentEditor, void, SelectGroup, (SelectObjectGroup * group, bool redraw), (group, redraw))       \
  X(M, GrDocumentEditor, void, DeleteSpcObject, (SpcObject * object, void* from, int32_t mode, bool redraw), \
    (object, from, mode, redraw))

// The bool behind select needs a value before SpcRebuildInsFrg, since without an implementation
// nothing is written to it. SetPositionOnLeader takes a uint16_t value, so -1 arrives as 65535.
#define ED_OPS_GrDocumentVisualEditor(X)                                                                     \
  X(M, GrDocumentVisualEditor, bool, IsAnyWindowVisible, (), ())                                             \
  X(M, GrDocumentVisualEditor, void, Refresh, (int32_t what), (what))                                        \
  X(M, GrDocumentVisualEditor, void, Redraw, (), ())                                                         \
  X(M, GrDocumentVisualEditor, void, SpcRebuildInsFrg, (SpcObject * object, bool* select), (object, select)) \
  X(M, GrDocumentVisualEditor, void, SetPositionOnLeader, (MdBaseGroup * group, uint16_t value, int32_t n),  \
    (group, value, n))

// Only position tells the five values of RefreshSheet apart: a reordered argument list here would
// compile and hand them on mixed up.
#define ED_OPS_GrSheetEditor(X)                                                                              \
  X(M, GrSheetEditor, void, SetSheetSpcEnableVisible, (bool visible), (visible))                             \
  X(M, GrSheetEditor, void, RefreshSheet, (int32_t a, int32_t b, int32_t c, int32_t d, int32_t e),           \
    (a, b, c, d, e))

// The object travels as this and other as argument 0, so a.Compare(&b) and b.Compare(&a) are
// different records. With nothing installed even a.Compare(&a) gives false.
#define ED_OPS_MdBaseGroup(X) X(M, MdBaseGroup, bool, Compare, (MdBaseGroup * other), (other))

// With nothing installed both tests give false, so a false IsEmpty does not prove that the group
// holds something.
#define ED_OPS_SelectObjectGroup(X)                                                                          \
  X(M, SelectObjectGroup, void, Fill, (SpcObject * object), (object))                                        \
  X(M, SelectObjectGroup, bool, IsEmpty, (), ())                                                             \
  X(M, SelectObjectGroup, bool, IsGroup, (), ())

// The identifier is a double, so an integer 3 is converted to 3.0 before it is forwarded.
#define ED_OPS_SelectGroupsContainer(X)                                                                      \
  X(M, SelectGroupsContainer, void, AddSelectGroup, (SelectObjectGroup * group, double identifier),          \
    (group, identifier))

// Nothing is cached here: each call forwards again, so the answer can change between two calls.
// Both results can be null and need a test before use.
#define ED_OPS_FrameFunctions(X)                                                                             \
  X(F, _, TWindow*, GetActiveWorkWindow, (), ())                                                             \
  X(F, _, TWindow*, GetFrameWindow, (), ())

// Every operation.
#define ED_OPERATIONS(X)                                                                                     \
  ED_OPS_SpcAbstractElmContainer(X) ED_OPS_SpcDescription(X) ED_OPS_SpcVisualDescription(X)                  \
      ED_OPS_CmSpcDescription(X) ED_OPS_SpcEditWindow(X) ED_OPS_SpcSortContainer(X) ED_OPS_SpcTuningStyle(X) \
          ED_OPS_SpcTuningSection(X) ED_OPS_SpcObject(X) ED_OPS_SpcLinkObject(X) ED_OPS_SpcDocument(X)       \
              ED_OPS_SpcDocumentEditor(X) ED_OPS_DocSpcDescriptionEditor(X) ED_OPS_SpcStyleDlg(X)            \
                  ED_OPS_SpcBlindArr(X) ED_OPS_SpcFunctions(X) ED_OPS_GrSheet(X) ED_OPS_GrDocumentEditor(X)  \
                      ED_OPS_GrDocumentVisualEditor(X) ED_OPS_GrSheetEditor(X) ED_OPS_MdBaseGroup(X)         \
                          ED_OPS_SelectObjectGroup(X) ED_OPS_SelectGroupsContainer(X)                        \
                              ED_OPS_FrameFunctions(X)

// Declarations inside a class body (S, M) or at namespace scope (F).
#define ED_DECLARE(kind, C, R, N, P, A) ED_DECLARE_##kind(R, N, P)
// The keyword static stands only in the declaration, because C++ does not allow it on a member
// definition outside the class. The closing semicolon lets rows follow each other without
// separators.
#define ED_DECLARE_S(R, N, P) static R N P;
// Neither virtual nor const: the static type of the expression picks the operation, and a method
// of the same name in a derived class would hide it instead of overriding it.
#define ED_DECLARE_M(R, N, P) R N P;
// For namespace scope only. Inside a class the same text would declare a member, while ED_DEFINE_F
// defines a free function, so the member would have no definition.
#define ED_DECLARE_F(R, N, P) R N P;

/*
 * Turns every row of the operations table into a function body that hands its name, its object and
 * its arguments to detail::EdForward, so the operations have no logic of their own here. The
 * destructors report through detail::EdDispatch instead, as they have no result to return.
 */
#include "platform/editors/operations.h"

#include "platform/editors/drawing.h"
#include "platform/editors/frame.h"
#include "platform/editors/implementation.h"
#include "platform/editors/parts_list.h"

// Strips the parentheses round an argument list, so (row, mode) becomes {row, mode} and () an
// empty list.
#define ED_UNPACK(...) __VA_ARGS__
#define ED_DEFINE(kind, C, R, N, P, A) ED_DEFINE_##kind(C, R, N, P, A)
#define ED_DEFINE_S(C, R, N, P, A)                                                                           \
  R C::N P { return detail::EdForward<R>(#C "::" #N, nullptr, {ED_UNPACK A}); }
#define ED_DEFINE_M(C, R, N, P, A)                                                                           \
  R C::N P { return detail::EdForward<R>(#C "::" #N, this, {ED_UNPACK A}); }
#define ED_DEFINE_F(C, R, N, P, A)                                                                           \
  R N P { return detail::EdForward<R>(#N, nullptr, {ED_UNPACK A}); }

ED_OPERATIONS(ED_DEFINE)

SpcDocument::SpcDocument(SpcVisualDescription* description, const SpcBufferStyle* style)
    : description(description), bufferStyle(style) {
  if (style) name = style->name;
}

SpcDocumentEditor::~SpcDocumentEditor() {
  // The end is reported first, while an owned document still exists.
  detail::EdDispatch("delete", this, {});
  if (owns) delete document;
}

SpcStyleDlg::~SpcStyleDlg() { detail::EdDispatch("delete", this, {}); }

ItChild::ItChild(TWindow* parent, const char* title, TModule* module) : TWindow(parent, title, module) {}

const char* ItChild::GetClassName() { return "ItChild"; }

ApSpcEdit::ApSpcEdit(TWindow* parent, const char* title) : TWindow(parent, title) {}

// Entry points of the type structure dialogs: viewing a type read-only and editing a new or
// changed type in place. Texts of the model are code-page (CP1251) text.
#pragma once

class TWindow;
class AtAttributeType;

// Shows `type` read-only (number, text or table structure); nothing of the type changes.
void ViewOwnType(TWindow* parent, AtAttributeType& type);

// Edits `type` in place. True when OK closed the dialog; a changed structure then has a fresh number and
// its old number as the previous number. Edits applied to cells before a Cancel stay in the type.
bool ChangeNewType(TWindow* parent, AtAttributeType& type);

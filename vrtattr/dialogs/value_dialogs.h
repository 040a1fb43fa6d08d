// The value dialogs: the entry through which a value's content is shown or edited, the dialog of a
// string or number value (ViewBodyStrAtrDlg), of a table value (ViewBodyAtrDlg) and of one record of a
// table's record column (ViewBRecAtrDlg). Templates and strings are the library module's ("atr.dll").
//
// Every value dialog shares one protocol with its caller: `next` and `previous` point to the caller's
// two bytes; on entry each tells whether a value follows (precedes), the dialog enables ">>" and "<<"
// by them and clears both, and sets the one the user leaves with. The dialog works on the value it is
// given: callers that may discard a change pass a copy.
#pragma once

#include <string>

#include "core/containers/parray.h"
#include "vrtattr/model/attribute_type.h"

class TWindow;
class AtObjAttribute;

// Shows `value` in the dialog of its structure (table, number or string) and lets the user change it.
// True when the user closed with OK and `readOnly` is false; then, when the dialog changed anything,
// TypeCatalogueChanged is set. `next` and `previous` may not be null. `caption` empty: the type name.
bool EditAttributeValue(TWindow* parent, char* next, char* previous, AtObjAttribute* value, bool readOnly,
                        bool passwordEnabled, std::string caption);

// The host's entry: the document's local types become the current type library while the dialog
// runs (the array is emptied and given back). Mode 2 edits a copy and assigns it back on OK; any other
// mode shows the value read-only (OK disabled, the value never changes).
bool AtViewEditAttrMast(TWindow* parent, AtObjAttribute& value, unsigned char mode,
                        PArray<AtAttributeType>& localTypes);

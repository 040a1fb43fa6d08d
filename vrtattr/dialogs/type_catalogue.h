// The type catalogue: the dialog that edits the types of the current type library and of a
// document's local types, and the chooser that picks one type out of them. Texts of the model are
// code-page (CP1251) text. Templates and strings are the library module's ("atr.dll").
#pragma once

#include "core/containers/parray.h"
#include "vrtattr/model/attribute_type.h"

class TWindow;

// Module-wide: set when the catalogue (or a value dialog) changed the local types.
// `CreateEditAtributeTypes` clears it on entry and returns it.
extern bool TypeCatalogueChanged;

// Runs the type catalogue (modal, on the caller's thread) over the current type library and, when
// `types` is not null, the document's local types in `types`: they are edited in a memory library
// and written back into `types` on return. A null `parent` means the application's main window.
// Returns whether the local types were changed (`TypeCatalogueChanged`).
bool CreateEditAtributeTypes(PArray<AtAttributeType>* types, TWindow* parent);

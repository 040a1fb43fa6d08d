#include "vrtattr/dialogs/type_structure_dialogs.h"

void ViewOwnType(TWindow* /*parent*/, AtAttributeType& /*type*/) {}

bool ChangeNewType(TWindow* /*parent*/, AtAttributeType& /*type*/) { return false; }

#include "vrtattr/dialogs/type_catalogue.h"

bool TypeCatalogueChanged = false;

bool CreateEditAtributeTypes(PArray<AtAttributeType>* types, TWindow* parent) {
  (void)types;
  (void)parent;
  return false;
}

#include "vrtattr/dialogs/value_dialogs.h"

#include "vrtattr/model/obj_attribute.h"

bool EditAttributeValue(TWindow* parent, char* next, char* previous, AtObjAttribute* value, bool readOnly,
                        bool passwordEnabled, std::string caption) {
  (void)parent, (void)next, (void)previous, (void)value, (void)readOnly, (void)passwordEnabled, (void)caption;
  return false;
}

bool AtViewEditAttrMast(TWindow* parent, AtObjAttribute& value, unsigned char mode,
                        PArray<AtAttributeType>& localTypes) {
  (void)parent, (void)value, (void)mode, (void)localTypes;
  return false;
}

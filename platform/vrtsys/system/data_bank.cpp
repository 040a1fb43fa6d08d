/*
 * Defines the streaming mode flag, one for the whole process.
 */
#include "platform/vrtsys/system/data_bank.h"

bool DataBank::normalReadWriteMode = false;

#pragma once
// MbLump, one placed solid: the hidden-line functions' own record, which the views fill.
#include "vw3topo/hidden/lump.h"

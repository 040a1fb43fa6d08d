// The example host's attribute step (attributes.cpp).
#pragma once

#include <string>

// Writes types.qla (a type library of two types) and document.cat (a document catalog whose entry 99
// holds attribute values made through the flat value interface) into `folder`, reads both back and
// prints every cell in UTF-8. False when a step fails.
bool RunAttributeStep(const std::string& folder);

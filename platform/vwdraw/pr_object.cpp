/*
 * Keeps the flags byte behind virtual calls, so that Assign takes another object's flags as that
 * object's class reports them.
 */
#include "platform/vwdraw/pr_object.h"

void PrObject::InitFlags(uint8_t flags) { flags_ = flags; }

uint8_t PrObject::GetFlags() const { return flags_; }

void PrObject::SetSelected(bool selected) {
  flags_ = static_cast<uint8_t>(selected ? flags_ | prSelected : flags_ & ~prSelected);
}

PrObject::~PrObject() = default;

PrObject* PrObject::Duplicate() const { return new PrObject(*this); }

void PrObject::Assign(const PrObject& other) { flags_ = other.GetFlags(); }

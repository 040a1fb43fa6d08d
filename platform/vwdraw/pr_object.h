// The presentation object: the base of every object the drawing library draws, a flags byte.
#pragma once

#include <cstdint>

// Flags of a presentation object.
enum PrObjectFlag : uint8_t {
  prSelected = 0x01, // shown as selected
};

class PrObject {
public:
  // Flags 0.
  PrObject() : flags_(0) {}
  // The flags of `other`, taken through its GetFlags.
  PrObject(const PrObject& other) : flags_(other.GetFlags()) {}
  PrObject& operator=(const PrObject& other) {
    Assign(other);
    return *this;
  }

  // The operations in their slot order.
  // Sets every flag to `flags`.
  virtual void InitFlags(uint8_t flags);
  virtual uint8_t GetFlags() const;
  // Sets or clears prSelected, the other flags kept.
  virtual void SetSelected(bool selected);
  virtual ~PrObject();
  // A new object of the same class with the same flags; the caller deletes it.
  virtual PrObject* Duplicate() const;
  // Takes the flags of `other` (through its GetFlags).
  virtual void Assign(const PrObject& other);

  bool IsSelected() const { return (GetFlags() & prSelected) != 0; }

protected:
  uint8_t flags_;
};

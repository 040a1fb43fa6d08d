#pragma once
// MatObj: root of the persistent, use-counted objects of the 2D library (the 2D curves).
//
// Ownership: a new object starts with use count 0 and belongs to whoever asked for it. A holder
// raises the count (AddRef) and gives it back with Release, which deletes the object when the
// count falls below 1. Copies start again at 0; the count and the stream flag are never copied,
// compared or stored. Before writing a held object as an object pointer, a writer sets its
// stream flag to (GetUseCount() > 1) so that a shared object is written once.

#include <cstdint>

#include "platform/vw3doc/tape.h"

class MatObj : public TapeBase {
public:
  MatObj() : useCount(0) {}
  explicit MatObj(TapeInit) : useCount(0) {}
  MatObj(const MatObj& other) : TapeBase(other), useCount(0) {}
  MatObj& operator=(const MatObj&) { return *this; } // the count belongs to the object
  ~MatObj() override;

  // Type code of the object's class.
  virtual int IsA() const = 0;

  // Raises the use count by one; returns the new count.
  int AddRef() { return ++useCount; }
  // Lowers the use count by one without ever deleting: a holder that hands the object on
  // (a contour detaching a segment). Returns the new count.
  int DecRef() { return --useCount; }
  int GetUseCount() const { return useCount; }
  // Lowers the use count by one and deletes the object when the new count is below 1.
  // Returns the new count (0 or less: the object is gone).
  int Release();
  // The stream flag as a writer of a held object sets it: shared when held more than once.
  void SetSharedFlag() { SetFlag(useCount > 1 ? 1 : 0); }

  // The base record is empty; every derived class's Read/Write calls these first.
  static void Read(reader& in, MatObj* obj);
  static void Write(writer& out, const MatObj* obj);

private:
  int useCount;
};

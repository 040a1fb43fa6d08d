#pragma once
// What a host does with a document it has read, for the tests of damaged documents and the fuzz
// targets: every object read is used through every operation, written back and read again. Nothing
// here checks a result but that every operation returns (whatever the values it meets, finite or
// not) and that a round trip keeps what was read; the caller reports what it finds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vw2math/curve/curve.h"

namespace testkit {

// Every operation of the 2D curve interface and of the 3D library's algorithms over 2D curves, on c
// and on copies of it: evaluation by both forms (at the ends, inside, beyond and at parameters that
// are not finite), box, lengths, steps, projections, distance along, crossings, breaks, copies and
// their changes of shape, pieces, NURBS forms, the polygon at a sag, the mesh and the area.
void UseCurve2D(const MbCurve2D& c);
// The cheaper part of it (evaluation, box, steps, the polygon), for the curves nested in others.
void UseCurve2DLightly(const MbCurve2D& c);

// The points of c (extending form) at a fixed set of parameters: the ends and inside.
std::vector<MbCartPoint> SamplePoints(const MbCurve2D& c);
// Equal bit for bit (a NaN equal to any NaN).
bool SameBits(const std::vector<MbCartPoint>& a, const std::vector<MbCartPoint>& b);

// The outcome of UseStream.
struct StreamUse {
  uint32_t readError = 0;     // the error word of reading the document
  unsigned topLevel = 0;      // top-level objects read (null ones included)
  unsigned curves = 0;        // curves among all the objects the reader made
  bool written = false;       // writing every object back left the writer's word clean
  bool readBack = false;      // reading that again left the reader's word clean
  bool samePoints = false;    // and every curve came back with the same points
  uint32_t writeError = 0;    // the writer's error word
  uint32_t readBackError = 0; // the error word of reading the written stream
};

// Reads a whole stream (header first; at most maxTopLevel objects at top level), uses every curve
// the reader made (the top-level ones by UseCurve2D, the first 64 nested ones lightly), writes every object
// the reader made back in the reader's order (shared ones once) and reads that stream again. Every
// object is freed.
StreamUse UseStream(const void* data, size_t size, unsigned maxTopLevel = 256);

// Reads the bytes as a bare body of value records (a selector byte, then the record of a 2D or 3D
// value type: point, vector, direction, axis, placement, matrix, homogeneous point), uses each value
// and writes it back; true when every value read back from what was written has the same bits.
bool UseValueRecords(const void* data, size_t size);

} // namespace testkit

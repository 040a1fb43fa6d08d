#pragma once
// The frame of the analytic kinds' stream records (circle, ellipse, cosinusoid): its origin, its X
// axis and its left flag; Y is not stored but rebuilt from them.

#include "platform/vw2math/base/placement.h"

class reader;
class writer;

namespace detail {

// Reads a frame record into place and rebuilds Y. An X axis within a few ulps of unit length is
// kept as stored, so that a frame read and written again keeps its bits; a longer or shorter one is
// normalised. False, place the global frame, for a value that is not finite or a zero X axis
// (the caller reports the damage).
bool ReadFrame(reader& in, MbPlacement& place);
void WriteFrame(writer& out, const MbPlacement& place);

} // namespace detail

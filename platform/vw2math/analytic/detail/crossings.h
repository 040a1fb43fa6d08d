#pragma once
// Closed-form crossings of the analytic kinds with the lines x = const and y = const, and the
// appending rule that IntersectHorizontal/IntersectVertical share (see MbCurve2D).

#include "platform/vw2math/base/placement.h"

template <class T>
class SArray;

namespace detail {

// coord 0 is x (a line x = value), 1 is y (a line y = value).

// Sorts found and appends its values to result from index `from` on: a value within
// Math::paramRegion of one already appended at or after `from` (or of the one before it in found)
// is left out. Values before `from` are kept and not compared.
void AppendCrossings(SArray<double>& result, unsigned from, SArray<double>& found);

// Appends to found the eccentric angles in [0, 2π) where the conic O + a·cos t·X + b·sin t·Y of
// place meets the line: two crossings, or one where the line touches it within Math::LengthEps,
// or none. Nothing when the conic has no extent across the line (a, b or the axes collapse it).
void ConicCrossings(const MbPlacement& place, double a, double b, int coord, double value,
                    SArray<double>& found);

// Appends to found the parameter where p + t·d meets the line, when d crosses it (|d| component
// at least Math::FineEps).
void StraightCrossing(const MbCartPoint& p, const MbVector& d, int coord, double value,
                      SArray<double>& found);

} // namespace detail

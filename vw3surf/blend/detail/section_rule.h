#pragma once
// The section of a blended edge from its two contact directions: the one rule every section
// solver follows.

#include "vw3surf/blend/blended_edge_fun.h"

namespace detail {

// Fills section's dirA, dirADer, dirB, dirBDer, angle and angleDer (not its parameter) from the
// unit contact directions e1, e2 and their t-derivatives:
//   a = e1, C = a . e2, angle = acos C, S = sqrt(1 - C^2), b = (e2 - C a) / S,
//   angle' = -(a' . e2 + a . e2') / S, b' = (e2' - C a' + (angle' / S)(a - C e2)) / S.
// Where S < Math3D::constDoubleRegion the directions coincide or are opposite and the arc has no
// plane of its own: b = m / |m| with m = e1 x T (T the spine tangent, T' its derivative),
// b' = m' / |m| - m (m . m') / |m|^3 with m' = e1' x T + e1 x T', the angle 0 (coincident) or pi
// (opposite), and angle' = |(e2' - e1') . b| (coincident) or -|(e2' + e1') . b| (opposite), its
// sign turned when rising is false (the angle opens from a degenerate section in the first half of
// an edge and closes in the second). Where T is along e1 too, b is a unit vector orthogonal to e1
// and b' is zero. No division by zero happens on any input.
void SectionFromContacts(const MbVector3D& e1, const MbVector3D& e1Der, const MbVector3D& e2,
                         const MbVector3D& e2Der, const MbVector3D& tangent, const MbVector3D& tangentDer,
                         bool rising, BlendFunHeptaVector& section);

} // namespace detail

#pragma once
// The answer of a solid or a construction step for where a point lies against its shell.

class MbFaceShell;
class MbCartPoint3D;

namespace detail {

// The shell's PointClassification with scale 0 (result starting at 0): -1 outside, 0 on, 1 inside,
// 2 undecided or for a point that is not finite; -1 without a shell or for a shell without faces
// (an empty body has no inside).
int ClassifyPoint(const MbFaceShell* shell, const MbCartPoint3D& p);

} // namespace detail

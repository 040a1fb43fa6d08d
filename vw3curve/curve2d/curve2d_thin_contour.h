// Thin closed contours and contours made to reach an axis, built from the offsets of an open
// contour. The argument contour is never changed; results are new and owned by the caller.
#pragma once

class MbCartPoint;
class MbContour;

// The contour thickened by w1 to its right and w2 to its left, closed by caps at both ends (a
// point curve where the two sides meet): side A, the end cap, side B reversed, the start cap.
// Null when a side cannot be built.
MbContour* CreateThinClosedContour(const MbContour& contour, double w1, double w2, double xEpsilon,
                                   double yEpsilon);

// The contour made to start and end on the axis through p1 and p2 (cut where it crosses to the
// axis's positive side, stretched or extended where it stops short), offset by d and made to reach
// the axis again. Open; null when the offset fails.
MbContour* CreateAxisOffsetOpenContour(const MbContour& contour, const MbCartPoint& p1, const MbCartPoint& p2,
                                       double d, double xEpsilon, double yEpsilon);

// CreateAxisOffsetOpenContour closed by a segment from its end to its start (none when they
// meet).
MbContour* CreateAxisOffsetClosedContour(const MbContour& contour, const MbCartPoint& p1,
                                         const MbCartPoint& p2, double d, double xEpsilon, double yEpsilon);

// Axis-offset sides at -w1 and +w2 joined by two segments into one closed contour; firstStart
// and secondStart are the segment indices at which the sides begin.
MbContour* CreateAxisThinClosedContour(const MbContour& contour, const MbCartPoint& p1, const MbCartPoint& p2,
                                       double w1, double w2, int& firstStart, int& secondStart,
                                       double xEpsilon, double yEpsilon);

#pragma once
// Type codes of the test-only 2D objects of testkit and the tests: codes that no class of the
// 2D library answers, checked at compile time against its table of kinds.

#include "platform/vw2math/curve/curve.h"

enum TestKind2D : int {
  tc_NotACurve2D = 3, // a 2D object that is no curve: below the curve kinds 4 to 26
  tc_Parabola2D = 100,
  tc_Ellipse2D = 101,
};

namespace testkit {
namespace detail {

// True for every code that a 2D class of the library answers. The switch names every kind of
// the library's table without a default, so that a kind added there fails this build (-Wswitch)
// until it is listed here.
constexpr bool IsLibraryKind2D(int code) {
  switch (static_cast<MbeObjType>(code)) {
  case mt_Line:
  case mt_Circle:
  case mt_Ellipse:
  case mt_Cosinusoid:
  case mt_Polyline:
  case mt_Bezier:
  case mt_Hermit:
  case mt_Nurbs:
  case mt_OffsetCurve:
  case mt_LineSeg:
  case mt_Arc:
  case mt_EllipseArc:
  case mt_TrimmedCurve:
  case mt_LineSegment:
  case mt_OffsetExtendedCurve:
  case mt_ReparamCurve:
  case mt_CubicSpline:
  case mt_PointCurve:
  case mt_Contour:
  case mt_ProjCurve:
    return true;
  case mt_Undefined:
    return false;
  }
  return false;
}

} // namespace detail
} // namespace testkit

static_assert(!testkit::detail::IsLibraryKind2D(tc_NotACurve2D) &&
                  !testkit::detail::IsLibraryKind2D(tc_Parabola2D) &&
                  !testkit::detail::IsLibraryKind2D(tc_Ellipse2D),
              "a test-only 2D code is a kind of the library");

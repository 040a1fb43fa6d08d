#pragma once
// Type codes of the test-only 3D curves and surfaces of testkit: codes of the curve and surface ranges
// that no class of the kernel answers, checked at compile time against its table of codes (GeomType).

#include "vw3curve/base/geometric_item.h"

enum TestCurve3DType : int {
  tc_Helix3D = 7,
  tc_Parabola3D = 8,
  tc_Straight3D = 11,
  tc_CurveOver3D = 14,
};

// The same for the test-only surfaces, from the surface range.
enum TestSurfaceType : int {
  tc_Paraboloid = 51,
  tc_Tube = 52,
  tc_ConeCap = 53,
};

namespace testkit {
namespace detail {

// True for every code that a class of the kernel answers; false for the bounds of the ranges.
// The switch names every code of GeomType without a default, so that a code added there fails
// this build (-Wswitch) until it is listed here.
constexpr bool IsKernelCode(int code) {
  switch (static_cast<GeomType>(code)) {
  case gt_Line3D:
  case gt_LineSegment3D:
  case gt_Circle3D:
  case gt_Ellipse3D:
  case gt_Arc3D:
  case gt_ConeSpiral:
  case gt_CurveSpiral:
  case gt_Nurbs3D:
  case gt_Bezier3D:
  case gt_Hermit3D:
  case gt_Polyline3D:
  case gt_CubicSpline3D:
  case gt_CubicSpline4D:
  case gt_PlaneCurve:
  case gt_TrimmedCurve3D:
  case gt_ReparamCurve3D:
  case gt_Contour3D:
  case gt_ContourOnSurface:
  case gt_ContourOnPlane:
  case gt_SurfaceCurve:
  case gt_SurfaceIntersectionCurve:
  case gt_Intersection:
  case gt_ChartIntersection:
  case gt_Plane:
  case gt_ConeSurface:
  case gt_CylinderSurface:
  case gt_SphereSurface:
  case gt_TorusSurface:
  case gt_ExtrusionSurface:
  case gt_RevolutionSurface:
  case gt_EvolutionSurface:
  case gt_ExactionSurface:
  case gt_ExpansionSurface:
  case gt_RuledSurface:
  case gt_SectorSurface:
  case gt_SplineSurface:
  case gt_OffsetSurface:
  case gt_LoftedSurface:
  case gt_ChamferSurface:
  case gt_FilletSurface:
  case gt_NurbsBlend:
  case gt_CurveBoundedSurface:
  case gt_BlendedEdge:
  case gt_BlendBound:
  case gt_Solid:
    return true;
  case gt_CurveMin:
  case gt_CurveMax:
  case gt_SurfaceMin:
  case gt_SurfaceMax:
  case gt_CreatorMin:
  case gt_CreatorMax:
    return false;
  }
  return false;
}

// A test curve must be taken for a curve (IsACurve3D) and for no class of the kernel.
constexpr bool IsTestCurveCode(int code) {
  return code >= gt_CurveMin && code <= gt_CurveMax && !IsKernelCode(code);
}

// A test surface must be taken for a surface (IsASurface) and for no class of the kernel.
constexpr bool IsTestSurfaceCode(int code) {
  return code >= gt_SurfaceMin && code <= gt_SurfaceMax && !IsKernelCode(code);
}

} // namespace detail
} // namespace testkit

static_assert(testkit::detail::IsTestCurveCode(tc_Helix3D) &&
                  testkit::detail::IsTestCurveCode(tc_Parabola3D) &&
                  testkit::detail::IsTestCurveCode(tc_Straight3D) &&
                  testkit::detail::IsTestCurveCode(tc_CurveOver3D),
              "a test-only 3D code lies outside the curve range or is a code of the kernel");
static_assert(testkit::detail::IsTestSurfaceCode(tc_Paraboloid) &&
                  testkit::detail::IsTestSurfaceCode(tc_Tube) &&
                  testkit::detail::IsTestSurfaceCode(tc_ConeCap),
              "a test-only surface code lies outside the surface range or is a code of the kernel");

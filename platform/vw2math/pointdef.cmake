# Point-defined 2D curve kinds and the 2D NURBS (paths relative to this folder).
list(APPEND VW2MATH_SOURCES
  poly_curve.cpp
  polyline.cpp
  bezier.cpp
  hermit.cpp
  cubic_spline.cpp
  nurbs.cpp
  sur_step.cpp
)
list(APPEND VW2MATH_TEST_SOURCES
  tests/nurbs_test.cpp
  tests/polyline_test.cpp
  tests/bezier_test.cpp
  tests/hermit_test.cpp
  tests/cubic_spline_test.cpp
  tests/sur_step_test.cpp
)

# The curve interface and its default algorithms (paths relative to vw3curve/).
list(APPEND VW3CURVE_SOURCES
  curve/curve3d.cpp
  curve/curve_curve.cpp
  curve/curve_projection.cpp
)
list(APPEND VW3CURVE_TEST_SOURCES
  tests/curve3d_test.cpp
  tests/curve_curve_test.cpp
  tests/curve_projection_test.cpp
)

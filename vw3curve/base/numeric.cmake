# Numeric kernels, interpolation and polygons of plane curves (paths relative to vw3curve/).
list(APPEND VW3CURVE_SOURCES
  base/numeric.cpp
  base/interpolation.cpp
  base/plane_polygon.cpp
)
list(APPEND VW3CURVE_TEST_SOURCES
  tests/numeric_test.cpp
  tests/interpolation_test.cpp
  tests/plane_polygon_test.cpp
)

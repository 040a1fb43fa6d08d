# Container templates (header-only) and the global tolerances.
list(APPEND VW3CURVE_SOURCES
  base/math3d.cpp
)
list(APPEND VW3CURVE_TEST_SOURCES
  tests/sarray_test.cpp
  tests/array2_test.cpp
  tests/parray_test.cpp
  tests/math3d_test.cpp
)

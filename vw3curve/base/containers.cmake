# Container templates (header-only) and the global tolerances.
list(APPEND VW3CURVE_SOURCES
  base/math3d.cpp
)
list(APPEND VW3CURVE_TEST_SOURCES
  tests/containers_test.cpp
)

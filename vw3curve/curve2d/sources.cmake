# Algorithms over the 2D curves of vw2math (paths relative to vw3curve/).
list(APPEND VW3CURVE_SOURCES
  curve2d/curve2d_step.cpp
  curve2d/curve2d_area.cpp
  curve2d/curve2d_projection.cpp
)
list(APPEND VW3CURVE_TEST_SOURCES
  tests/curve2d_step_test.cpp
  tests/curve2d_area_test.cpp
  tests/curve2d_projection_test.cpp
)

# Analytic and composite 2D curve kinds (paths relative to this folder).
list(APPEND VW2MATH_SOURCES
  line.cpp
  line_segment.cpp
  line_seg.cpp
  circle.cpp
  arc.cpp
  ellipse.cpp
  ellipse_arc.cpp
  cosinusoid.cpp
  trimmed_curve.cpp
  reparam_curve.cpp
  offset_curve.cpp
  point_curve.cpp
  contour.cpp
  held_basis.cpp
  crossings.cpp
)
list(APPEND VW2MATH_TEST_SOURCES
  tests/line_test.cpp
  tests/circle_test.cpp
  tests/arc_test.cpp
  tests/trimmed_curve_test.cpp
  tests/offset_curve_test.cpp
  tests/contour_test.cpp
  tests/kinds_stream_test.cpp
  tests/crossings_test.cpp
)

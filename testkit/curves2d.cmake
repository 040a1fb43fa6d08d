# 2D test curves (paths relative to this folder).
list(APPEND TESTKIT2D_SOURCES
  parabola2d.cpp
)

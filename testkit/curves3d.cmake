# 3D test curves (paths relative to this folder).
list(APPEND TESTKIT_SOURCES
  test_curve3d.cpp
)

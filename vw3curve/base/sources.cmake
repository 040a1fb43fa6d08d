# 3D value types, the root geometric class, boxes and display data.
list(APPEND VW3CURVE_SOURCES
  base/cart_point3d.cpp
  base/vector3d.cpp
  base/float_point3d.cpp
  base/homogeneous3d.cpp
  base/matrix3d.cpp
  base/axis3d.cpp
  base/placement3d.cpp
  base/cube.cpp
  base/geometric_item.cpp
  base/triangle.cpp
  base/polygon3d.cpp
  base/mesh.cpp
  base/grid.cpp
  base/check_poly.cpp
)
list(APPEND VW3CURVE_TEST_SOURCES
  tests/cart_point3d_test.cpp
  tests/matrix3d_test.cpp
  tests/placement3d_test.cpp
  tests/cube_test.cpp
  tests/geometric_item_test.cpp
  tests/display_data_test.cpp
)

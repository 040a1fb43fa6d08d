#pragma once
// Coordinate-wise expectations on 3D points and vectors, shared by the value-type tests.

#include <gtest/gtest.h>

#include "vw3curve/base/vector3d.h"

inline void ExpectNear(const MbCartPoint3D& p, double x, double y, double z, double eps = 1e-12) {
  EXPECT_NEAR(p.x, x, eps);
  EXPECT_NEAR(p.y, y, eps);
  EXPECT_NEAR(p.z, z, eps);
}

inline void ExpectNear(const MbVector3D& v, double x, double y, double z, double eps = 1e-12) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

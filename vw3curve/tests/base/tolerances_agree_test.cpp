// The 2D library's constants and the kernel's tolerances of the same meaning are the same
// numbers, so that 2D and 3D code agree (after SetDefaultValues, whatever a test set before).
#include <gtest/gtest.h>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"

namespace {

TEST(Tolerances, TheTwoDConstantsEqualTheKernelDefaults) {
  Math3D::SetDefaultValues();
  struct Case {
    const char* name;
    double math, math3d;
  } cases[] = {
      {"LengthEps / lengthEpsilon", Math::LengthEps, Math3D::lengthEpsilon},
      {"AngleEps / angleEpsilon", Math::AngleEps, Math3D::angleEpsilon},
      {"paramEpsilon", Math::paramEpsilon, Math3D::paramEpsilon},
      {"paramRegion", Math::paramRegion, Math3D::paramRegion},
      {"paramDeltaMin", Math::paramDeltaMin, Math3D::paramDeltaMin},
      {"deviateSag", Math::deviateSag, Math3D::deviateSag},
      {"approxEpsilon", Math::approxEpsilon, Math3D::approxEpsilon},
      {"maxRadius / lengthMax", Math::maxRadius, Math3D::lengthMax},
  };
  for (const Case& c : cases) EXPECT_EQ(c.math, c.math3d) << c.name;
}

} // namespace

// The section of a blended edge from its two contact directions: the identities of the section,
// its derivatives against central differences along a path of directions, and the sections of
// zero width where the directions coincide or are opposite.
#include <gtest/gtest.h>

#include <cmath>

#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/blend/detail/section_rule.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// w / |w| and its derivative for w and w'.
void Unit(const MbVector3D& w, const MbVector3D& wd, MbVector3D& e, MbVector3D& ed) {
  const double len = w.Length();
  e = w / len;
  ed = wd / len - w * ((w * wd) / (len * len * len));
}

// Two contact directions moving with t, and their derivatives.
void Contacts(double t, MbVector3D& e1, MbVector3D& e1d, MbVector3D& e2, MbVector3D& e2d) {
  Unit(MbVector3D(std::cos(t), std::sin(t), 0.3 * t), MbVector3D(-std::sin(t), std::cos(t), 0.3), e1, e1d);
  Unit(MbVector3D(std::sin(2 * t), 1.0, std::cos(t)), MbVector3D(2 * std::cos(2 * t), 0.0, -std::sin(t)), e2,
       e2d);
}

BlendFunHeptaVector SectionAt(double t) {
  MbVector3D e1, e1d, e2, e2d;
  Contacts(t, e1, e1d, e2, e2d);
  BlendFunHeptaVector s;
  detail::SectionFromContacts(e1, e1d, e2, e2d, MbVector3D(0, 0, 1), MbVector3D(), true, s);
  return s;
}

bool Finite(const BlendFunHeptaVector& s) {
  for (const MbVector3D* v : {&s.dirA, &s.dirADer, &s.dirB, &s.dirBDer})
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return false;
  return std::isfinite(s.angle) && std::isfinite(s.angleDer);
}

} // namespace

TEST(SectionRule, SectionSpansBothContactDirections) {
  for (double t : {-1.0, 0.2, 0.9, 2.0}) {
    MbVector3D e1, e1d, e2, e2d;
    Contacts(t, e1, e1d, e2, e2d);
    const BlendFunHeptaVector s = SectionAt(t);
    EXPECT_TRUE(s.IsEmpty()); // the parameter is the caller's
    testkit::ExpectVector(s.dirA, e1, 0.0);
    testkit::ExpectVector(s.dirADer, e1d, 0.0);
    // Within the noise of the division by sin(angle).
    const double noise = 10.0 * Math3D::constDoubleRegion;
    EXPECT_NEAR(s.dirB.Length(), 1.0, noise);
    EXPECT_NEAR(s.dirA * s.dirB, 0.0, noise);
    EXPECT_NEAR(std::cos(s.angle), e1 * e2, noise);
    testkit::ExpectVector(s.dirA * std::cos(s.angle) + s.dirB * std::sin(s.angle), e2, noise);
  }
}

TEST(SectionRule, DerivativesAgreeWithCentralDifferences) {
  const double h = 1e-5;
  for (double t : {-1.0, 0.2, 0.9, 2.0}) {
    const BlendFunHeptaVector s = SectionAt(t), a = SectionAt(t + h), b = SectionAt(t - h);
    EXPECT_NEAR(s.angleDer, (a.angle - b.angle) / (2 * h), 1e-8);
    testkit::ExpectVector(s.dirBDer, (a.dirB - b.dirB) / (2 * h), 1e-8);
  }
}

TEST(SectionRule, ZeroWidthSectionsAreTakenAcrossTheSpine) {
  const MbVector3D e(0, 0, 1), t(1, 0, 0), td(0, 1, 0);
  const MbVector3D e1d(1, 0, 0), e2d(0, 1, 0);
  struct Case {
    const char* name;
    MbVector3D e2;
    bool rising;
    double angle, angleDer;
  };
  const Case cases[] = {
      {"coincident, rising", e, true, 0.0, 1.0},
      {"coincident, closing", e, false, 0.0, -1.0},
      {"opposite, rising", -e, true, kPi, -1.0},
      {"opposite, closing", -e, false, kPi, 1.0},
      // Within rounding of coincident: C a hair above 1 gives no NaN.
      {"rounded", MbVector3D(1e-17, 0, 1), true, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlendFunHeptaVector s;
    detail::SectionFromContacts(e, e1d, c.e2, e2d, t, td, c.rising, s);
    ASSERT_TRUE(Finite(s));
    EXPECT_EQ(s.angle, c.angle);
    EXPECT_NEAR(s.angleDer, c.angleDer, 1e-15);
    testkit::ExpectVector(s.dirB, 0, 1, 0, 1e-15); // e1 x T: orthogonal to both
    // m = e1 x T = (0, 1, 0), m' = e1' x T + e1 x T' = (0, 0, 0) + (-1, 0, 0).
    testkit::ExpectVector(s.dirBDer, -1, 0, 0, 1e-15);
  }
  // A spine tangent along the directions too: any b orthogonal to them, no derivative.
  BlendFunHeptaVector s;
  detail::SectionFromContacts(e, e1d, e, e2d, MbVector3D(0, 0, 2), td, true, s);
  ASSERT_TRUE(Finite(s));
  EXPECT_NEAR(s.dirB.Length(), 1.0, 1e-15);
  EXPECT_EQ(s.dirB * e, 0.0);
  testkit::ExpectVector(s.dirBDer, 0, 0, 0, 0.0);
  detail::SectionFromContacts(e, e1d, -e, e2d, MbVector3D(), MbVector3D(), true, s);
  EXPECT_TRUE(Finite(s));
}

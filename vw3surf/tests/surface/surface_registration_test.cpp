// Every class the surface library registers with the object stream: each built one is found under
// its name and makes an empty object of exactly its class at use count 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/vw2math/curve/curve.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/swept/spine.h"

namespace {

// Every persistent class of the library (28).
const char* const kClasses[] = {
    "MbPlane",
    "MbCylinderSurface",
    "MbConeSurface",
    "MbSphereSurface",
    "MbTorusSurface",
    "MbExtrusionSurface",
    "MbRevolutionSurface",
    "MbEvolutionSurface",
    "MbExactionSurface",
    "MbExpansionSurface",
    "MbRuledSurface",
    "MbSectorSurface",
    "MbSplineSurface",
    "MbOffsetSurface",
    "MbLoftedSurface",
    "MbChamferSurface",
    "MbFilletSurface",
    "MbCurveBoundedSurface",
    "MbBlendedEdge",
    "MbBlendBound",
    "MbSpine",
    "MbContourOnSurface",
    "MbContourOnPlane",
    "MbSurfaceCurve",
    "MbSurfaceIntersectionCurve",
    "MbProjCurve",
    "MbChartIntersection",
    "MbIntersection",
};

// Type codes of the surfaces.
constexpr int kFirstSurfaceCode = 43;
constexpr int kLastSurfaceCode = 90;

} // namespace

TEST(SurfaceRegistration, TablesListEachClassOnce) {
  EXPECT_EQ(std::size(kClasses), 28u);
  for (size_t i = 0; i < std::size(kClasses); ++i)
    for (size_t j = i + 1; j < std::size(kClasses); ++j) EXPECT_STRNE(kClasses[i], kClasses[j]);
}

TEST(SurfaceRegistration, EveryBuiltClassMakesAnEmptyObjectOfItsOwn) {
  for (const char* name : kClasses) {
    SCOPED_TRACE(name);
    const TapeClass* cls = TapeClass::Find(name);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Name(), name);
    ASSERT_NE(cls->Create(), nullptr);
    TapeBase* obj = cls->Create()();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(TapeClass::FindOf(obj), cls); // exactly its class, not a base or another
    EXPECT_NE(cls->Cast()(obj), nullptr);
    if (auto* spine = dynamic_cast<MbSpine*>(obj)) {
      // The spine is no geometric item: it keeps a use count of its own.
      EXPECT_EQ(spine->useCount, 0);
      delete obj;
      continue;
    }
    if (auto* flat = dynamic_cast<MbCurve2D*>(obj)) {
      // A 2D curve of this library (the projection curve) counts its holders as every 2D curve.
      EXPECT_EQ(flat->GetUseCount(), 0);
      delete obj;
      continue;
    }
    auto* item = dynamic_cast<GeometricItem*>(obj);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetUseCount(), 0);
    if (auto* surface = dynamic_cast<MbSurface*>(item)) {
      EXPECT_TRUE(item->IsASurface());
      EXPECT_GE(surface->IsA(), kFirstSurfaceCode);
      EXPECT_LE(surface->IsA(), kLastSurfaceCode);
      EXPECT_TRUE(surface->gabarit.IsEmpty()); // the box is empty until the record fills it
    } else if (dynamic_cast<MbCurve3D*>(item)) {
      EXPECT_TRUE(item->IsACurve3D());
    }
    delete obj;
  }
}

// Every class the surface library registers with the object stream: each built one is found under
// its name and makes an empty object of exactly its class at use count 0; the classes still to
// come are one table, shrunk as each arrives.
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

// The classes not built yet: remove a name when its class arrives.
const char* const kToCome[] = {
    "MbChartIntersection",
    "MbIntersection",
};

// Type codes of the surfaces.
constexpr int kFirstSurfaceCode = 43;
constexpr int kLastSurfaceCode = 90;

bool ToCome(const std::string& name) {
  return std::find_if(std::begin(kToCome), std::end(kToCome), [&](const char* n) { return name == n; }) !=
         std::end(kToCome);
}

} // namespace

TEST(SurfaceRegistration, TablesListEachClassOnce) {
  EXPECT_EQ(std::size(kClasses), 28u);
  for (size_t i = 0; i < std::size(kClasses); ++i)
    for (size_t j = i + 1; j < std::size(kClasses); ++j) EXPECT_STRNE(kClasses[i], kClasses[j]);
  for (const char* name : kToCome) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count_if(std::begin(kClasses), std::end(kClasses),
                            [&](const char* n) { return std::string(name) == n; }),
              1);
    EXPECT_EQ(std::count_if(std::begin(kToCome), std::end(kToCome),
                            [&](const char* n) { return std::string(name) == n; }),
              1);
  }
}

TEST(SurfaceRegistration, EveryBuiltClassMakesAnEmptyObjectOfItsOwn) {
  for (const char* name : kClasses) {
    SCOPED_TRACE(name);
    const TapeClass* cls = TapeClass::Find(name);
    if (ToCome(name)) {
      // A class registered while still listed: take its name out of kToCome.
      EXPECT_EQ(cls, nullptr);
      continue;
    }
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

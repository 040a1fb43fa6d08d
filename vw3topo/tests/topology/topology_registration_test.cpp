// Every class the topology library registers with the object stream: each built one is found under
// its name and makes an empty object of exactly its class at use count 0; the classes still to
// come are one table, shrunk as each arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3topo/topology/topological_item.h"

namespace {

// Every persistent class of the library (7).
const char* const kClasses[] = {
    "MbCurveEdge", "MbFaceShell", "MbFace", "MbVertex", "MbOrientedEdge", "MbLoop", "MbSolid",
};

// Their type codes, in the order of kClasses; the solid is a geometric item (-1 here).
const int kTypeCodes[] = {1, 5, 4, 0, 2, 3, -1};

// The classes not built yet: remove a name when its class arrives.
const std::vector<std::string> kToCome = {};

bool ToCome(const std::string& name) {
  return std::find(kToCome.begin(), kToCome.end(), name) != kToCome.end();
}

} // namespace

TEST(TopologyRegistration, TablesListEachClassOnce) {
  EXPECT_EQ(std::size(kClasses), 7u);
  for (size_t i = 0; i < std::size(kClasses); ++i)
    for (size_t j = i + 1; j < std::size(kClasses); ++j) EXPECT_STRNE(kClasses[i], kClasses[j]);
  for (const std::string& name : kToCome) {
    SCOPED_TRACE(name);
    EXPECT_EQ(
        std::count_if(std::begin(kClasses), std::end(kClasses), [&](const char* n) { return name == n; }), 1);
    EXPECT_EQ(std::count(kToCome.begin(), kToCome.end(), name), 1);
  }
}

TEST(TopologyRegistration, EveryBuiltClassMakesAnEmptyObjectOfItsOwn) {
  // The abstract construction step registers nothing.
  EXPECT_EQ(TapeClass::Find("MbCreator"), nullptr);
  for (size_t i = 0; i < std::size(kClasses); ++i) {
    const char* name = kClasses[i];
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
    if (auto* item = dynamic_cast<TopologicalItem*>(obj)) {
      EXPECT_EQ(item->GetUseCount(), 0);
      EXPECT_EQ(item->IsA(), kTypeCodes[i]);
    } else {
      auto* solid = dynamic_cast<GeometricItem*>(obj);
      ASSERT_NE(solid, nullptr);
      EXPECT_EQ(kTypeCodes[i], -1);
      EXPECT_EQ(solid->GetUseCount(), 0);
      EXPECT_TRUE(solid->IsASolid());
    }
    delete obj;
  }
}

// The use count of the topology items and the vertex: Release, the stored vertex at each layout,
// damaged vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/topology/vertex.h"

using topotest::Body;
using topotest::BodyOf;
using topotest::Failure;
using topotest::IdsOf;
using Ids = std::vector<unsigned int>;

TEST(TopologicalItem, ReleaseDeletesAtZeroOrBelow) {
  const struct {
    int counted;
    int expect; // what Release answers
  } cases[] = {{2, 1}, {1, 0}, {0, -1}};
  for (const auto& k : cases) {
    auto* v = new MbVertex(MbCartPoint3D(1, 2, 3));
    EXPECT_EQ(v->GetUseCount(), 0);
    v->useCount += k.counted;
    EXPECT_EQ(v->Release(), k.expect);
    if (k.expect > 0) {
      // Still alive (AddressSanitizer would see a use after free): give the last use back.
      EXPECT_EQ(v->GetCartPoint().x, 1.0);
      EXPECT_EQ(v->Release(), 0);
    }
  }
}

TEST(Vertex, ANewVertex) {
  const MbVertex v(MbCartPoint3D(1, 2, 3), 0.5);
  EXPECT_EQ(v.IsA(), 0);
  EXPECT_EQ(v.GetTolerance(), 0.5);
  EXPECT_EQ(MbVertex(MbCartPoint3D()).GetTolerance(), 0.0);
  EXPECT_TRUE(v.IsChanged());
  EXPECT_EQ(v.GetLabel(), 0);
  EXPECT_EQ(v.GetName().Ids().Count(), 0u);
  EXPECT_EQ(v.GetName().Ids().GetVersion(), 4);
  const MbVertex empty{TapeInit()};
  EXPECT_EQ(empty.GetCartPoint().x, 0.0);
  EXPECT_EQ(empty.GetUseCount(), 0);
}

TEST(Vertex, RecordsAtEachLayout) {
  const struct {
    int32_t version;
    Body body;
  } cases[] = {
      // Below 0x0580000C the name ends the record, in the general form.
      {0x0580000B,
       Body().U32(0).U32(0x3FF00000).U32(0).U32(0x40000000).U32(0).U32(0x40080000).U32(2).Ids({7, 8})},
      // From 0x0580000C on it leads, in the general form up to that version...
      {0x0580000C,
       Body().U32(2).Ids({7, 8}).U32(0).U32(0x3FF00000).U32(0).U32(0x40000000).U32(0).U32(0x40080000)},
      // ... and as a small list with its version after it.
      {TAPE_CURRENT_VERSION,
       Body().U8(2).Ids({7, 8}).U8(0).U32(0).U32(0x3FF00000).U32(0).U32(0x40000000).U32(0).U32(0x40080000)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version);
    MbVertex v{TapeInit()};
    v.useCount = 5;
    v.SetChangedFlag(false);
    v.SetLabel(3);
    v.SetTolerance(0.25);
    v.SetName().Names(2); // alternative ids, dropped by an old record's name
    topotest::ExpectReadsExactly(k.body, k.version, [&](reader& r) { MbVertex::Read(r, &v); });
    EXPECT_EQ(v.GetCartPoint().x, 1.0);
    EXPECT_EQ(v.GetCartPoint().y, 2.0);
    EXPECT_EQ(v.GetCartPoint().z, 3.0);
    EXPECT_EQ(v.GetTolerance(), 0.0);
    EXPECT_EQ(v.GetUseCount(), 0);
    EXPECT_TRUE(v.IsChanged());
    EXPECT_EQ(v.GetLabel(), 0);
    EXPECT_EQ(IdsOf(v.GetName().Ids()), (Ids{7, 8}));
    EXPECT_EQ(v.GetName().Ids().GetVersion(), 0);
    if (k.version < 0x0580000C) {
      EXPECT_EQ(v.GetName().AltIds(), nullptr);
    }

    // Written back in the newest layout, read at the current version.
    writer w;
    MbVertex::Write(w, &v);
    const std::vector<uint8_t> bytes = BodyOf(w);
    EXPECT_EQ(bytes, cases[2].body.bytes);
    MbVertex back{TapeInit()};
    topotest::ExpectReadsExactly(Body{bytes}, TAPE_CURRENT_VERSION,
                                 [&](reader& r) { MbVertex::Read(r, &back); });
    EXPECT_EQ(back.GetCartPoint().z, 3.0);
    EXPECT_EQ(IdsOf(back.GetName().Ids()), (Ids{7, 8}));
  }
}

TEST(Vertex, APointThatIsNotFiniteIsDamage) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), double(INFINITY), -double(INFINITY)}) {
    writer w;
    MbVertex v(MbCartPoint3D(1, bad, 3));
    MbVertex::Write(w, &v);
    const std::vector<uint8_t> bytes = BodyOf(w);
    reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbVertex back{TapeInit()};
    MbVertex::Read(r, &back);
    EXPECT_NE(Failure(r) & tapeBadObject, 0u);
    EXPECT_EQ(back.GetCartPoint().x, 0.0);
    EXPECT_EQ(back.GetCartPoint().y, 0.0);
    EXPECT_EQ(back.GetCartPoint().z, 0.0);
  }
}

// The string hash: FNV-1a of 32 bits, and the low 16 bits the image table files class names by.
#include "platform/vw3doc/system/hash.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

// Checks the string hash at three levels: whole results against known values, one round worked out
// by hand for a byte above ASCII, and the low 16 bits over a fixed list of class names. The tests
// share no state, so their order does not matter. The last one guards the use of the low half as a
// key: two different names with equal low halves could not be told apart by it.
TEST(Hash, IsFnv1a32) {
  struct Case {
    const char* text;
    uint32_t hash;
  };
  // The published test values of FNV-1a (32 bits).
  const Case cases[] = {
      {"", 0x811C9DC5u},
      {"a", 0xE40C292Cu},
      {"foobar", 0xBF9CF968u},
  };
  for (const Case& c : cases) EXPECT_EQ(hash(c.text), c.hash) << c.text;
  // A null pointer hashes like the empty string: no byte is mixed in, so the starting value comes
  // back unchanged.
  EXPECT_EQ(hash(nullptr), 0x811C9DC5u);
}

TEST(Hash, HashesBytesAboveAscii) {
  // Each byte enters as an unsigned value: 0xC0 (the code page's capital A) differs from 0x40.
  EXPECT_NE(hash("\xC0"), hash("\x40"));
  // One round by hand: 0x811C9DC5 ^ 0xC0 is 0x811C9D05, then the multiplication wraps modulo 2^32.
  // A sign-extended char would give 0x7EE36205 before the multiplication, and so another hash.
  uint32_t h = 0x811C9DC5u;
  h = (h ^ 0xC0u) * 0x01000193u;
  EXPECT_EQ(hash("\xC0"), h);
}

TEST(Hash, LowHalvesOfTheImageTableClassNamesAreDistinct) {
  // The class names of the image table, in its order; some appear in several rows.
  const char* const names[] = {
      "Detail3D",
      "PartInstance",
      "PartInstance",
      "PartInstance",
      "Assembly3D",
      "AssemblyInstance",
      "AssemblyInstance",
      "AssemblyInstance",
      "BaseCPlane",
      "OffsetCPlane",
      "CPlane3Vertices",
      "CPlaneAngle",
      "CPlaneParallel",
      "CPlaneEdgePoint",
      "CPlanePerpendicular",
      "CPlaneNormalToSurface",
      "CPlaneTangentToSurface",
      "CPlaneLineToEdge",
      "CPlaneLineToFlat",
      "SpiralConic",
      "SpiralCylindric",
      "CPolygonalLine3D",
      "CSpline3D",
      "BaseCPlacement",
      "CAxis2Vertices",
      "CAxis2Planes",
      "CAxisOperation",
      "CAxisConeFace",
      "CAxisEdge",
      "Sketch",
      "LocationSketch",
      "BaseExtrusion",
      "BaseRevolve",
      "BaseEvolution",
      "BaseLoft",
      "BossExtrusion",
      "BossRevolve",
      "BossEvolution",
      "BossLoft",
      "CutExtrusion",
      "CutRevolve",
      "CutEvolution",
      "CutLoft",
      "FilletOperation",
      "ChamferOperation",
      "HoleOperFrg",
      "RibOperation",
      "DraftOperation",
      "CutByPlaneOperation",
      "CutBySketchOperation",
      "ShellOperation",
      "UnHistoriedOperation",
      "MeshPattern",
      "CircularPattern",
      "CurvePattern3D",
      "MirrorCopyOperation",
      "MirrorCopyAllOperation",
      "BilletOperation",
      "MirrorDetailOperation",
      "MtMateGroup",
      "MtMateConstraint",
      "SymbolicThread",
      "DerivativeArrayComponent",
      "CircularArrayComponent",
      "MeshArrayComponent",
      "CurveArrayComponent",
      "SubElementArrayComp",
      "MoldCavityOperation",
      "SplitLineOperation",
      "MdSystemSheetView",
      "MdUserSheetView",
      "ImportedSurface",
      "UnionComponentsOperation",
  };
  EXPECT_EQ(std::size(names), 73u);
  const std::set<std::string> distinct(std::begin(names), std::end(names));
  // PartInstance and AssemblyInstance stand three times each, so 73 rows less 4 repeats leave 69
  // names. Without the set a repeated name would collide with itself below.
  EXPECT_EQ(distinct.size(), 69u);
  std::map<uint16_t, std::string> byLow;
  for (const std::string& name : distinct) {
    const auto low = static_cast<uint16_t>(hash(name.c_str()));
    // emplace keeps the entry already there, so on a collision it->second is the earlier name and
    // the message shows both.
    auto [it, inserted] = byLow.emplace(low, name);
    EXPECT_TRUE(inserted) << name << " and " << it->second << " share " << low;
  }
}

/*
 * Checks the conversion between a binary GUID and its braced text, in both directions, and the
 * comparison of two GUIDs. Writing gives upper case, reading takes either case, and a refused text
 * leaves the caller's GUID as it was.
 */
#include "platform/automation/guid.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/automation/dispatch.h"

TEST(Guid, WritesTheRegistryForm) {
  // The eight bytes are written in order, split after the second: A3 0E gives "A30E", the other
  // six "00C026EE094F".
  const GUID provider{0x03E6F600, 0x59A9, 0x11D4, {0xA3, 0x0E, 0x00, 0xC0, 0x26, 0xEE, 0x09, 0x4F}};
  EXPECT_EQ(GuidToString(provider), "{03E6F600-59A9-11D4-A30E-00C026EE094F}");
  EXPECT_EQ(GuidToString(IDispatch::iid), "{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(GuidToString(IUnknown::iid), "{00000000-0000-0000-C000-000000000046}");
}

TEST(Guid, ReadsWhatItWritesInEitherCase) {
  const char* texts[] = {"{8409195D-6E87-4641-A187-A706055C648D}", "{ea16e248-1208-4dcc-a7ea-509396cf59e2}",
                         "{00000000-0000-0000-0000-000000000000}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"};
  for (const char* text : texts) {
    GUID guid{};
    ASSERT_TRUE(GuidFromString(text, guid)) << text;
    std::string upper = text;
    // toupper is defined only for unsigned char values and EOF, hence the inner cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(GuidToString(guid), upper);
    GUID again{};
    ASSERT_TRUE(GuidFromString(GuidToString(guid), again));
    EXPECT_EQ(again, guid);
  }
}

TEST(Guid, RefusesAnythingElse) {
  // Mostly near misses that break one rule each: a brace missing, a blank outside, a hyphen moved
  // while the length stays right, or a sign or blank where a digit belongs.
  const char* texts[] = {"",
                         "8409195D-6E87-4641-A187-A706055C648D",
                         "{8409195D-6E87-4641-A187-A706055C648D",
                         "{8409195D-6E87-4641-A187-A706055C648D} ",
                         " {8409195D-6E87-4641-A187-A706055C648D}",
                         "{8409195D-6E87-4641-A187A706055C648D-}",
                         "{8409195G-6E87-4641-A187-A706055C648D}",
                         "{8409195D-6E87-4641-A187-A706055C648 }",
                         "{+409195D-6E87-4641-A187-A706055C648D}",
                         "not a class id"};
  // Each field is nonzero, so a partial write or a clearing on failure would show.
  const GUID kept{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  for (const char* text : texts) {
    GUID guid = kept;
    EXPECT_FALSE(GuidFromString(text, guid)) << text;
    EXPECT_EQ(guid, kept);
  }
}

TEST(Guid, ComparesEveryByte) {
  const GUID a{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // Rounds 0 to 2 change the three numbers; rounds 3 to 10 change Data4[0] to Data4[7].
  for (int field = 0; field < 11; ++field) {
    GUID b = a;
    if (field == 0) b.Data1 ^= 0x80000000u;
    if (field == 1) b.Data2 ^= 1;
    if (field == 2) b.Data3 ^= 1;
    if (field >= 3) b.Data4[field - 3] ^= 1;
    EXPECT_NE(a, b) << field;
  }
}

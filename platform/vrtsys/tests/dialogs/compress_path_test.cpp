// Paths shortened to a width: the form at every width from the full path down to nothing.
#include "platform/vrtsys/dialogs/compress_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One pixel a character, so that widths count characters.
const TFontMetrics unit{10, 1};

int32_t Chars(const std::string& text) { return GetTextExtent(unit, text).cx; }

TEST(CompressPath, EveryWidthFromFullToNothing) {
  const std::string path = "/home/user/libs/old/types.qla"; // 29 characters
  struct Step {
    int32_t fromWidth; // the widest width that gives `text` is the previous step's width - 1
    const char* text;
  };
  // The shortened forms in order, each with the least width that still gives it.
  const std::vector<Step> steps = {
      {29, "/home/user/libs/old/types.qla"},
      {28, "/home/.../libs/old/types.qla"},
      {23, "/home/.../old/types.qla"},
      {19, "/home/.../types.qla"},
      {9, "types.qla"},
  };
  for (int32_t width = 40; width >= 0; --width) {
    const std::string got = CompressPath(path, width, unit);
    EXPECT_LE(Chars(got), width) << width << ": " << got;
    std::string expected;
    for (const Step& s : steps)
      if (width >= s.fromWidth) {
        expected = s.text;
        break;
      }
    if (width >= 9) {
      EXPECT_EQ(got, expected) << width;
    } else if (width >= 4) {
      // The name cut to width - 3 characters and "...".
      EXPECT_EQ(got, std::string("types.qla").substr(0, static_cast<size_t>(width - 3)) + "...") << width;
    } else {
      EXPECT_EQ(got, std::string("...").substr(0, static_cast<size_t>(width))) << width;
    }
  }
}

TEST(CompressPath, FormsOfOtherPaths) {
  struct Case {
    const char* path;
    int32_t width;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"types.qla", 9, "types.qla"},     // a bare name that fits
      {"types.qla", 6, "typ..."},        // a bare name cut
      {"/types.qla", 9, "types.qla"},    // a file at the root
      {"/a/types.qla", 10, "types.qla"}, // nothing between the first directory and the name
      {"alpha/beta/gamma/types.qla", 26, "alpha/beta/gamma/types.qla"}, // relative paths alike
      {"alpha/beta/gamma/types.qla", 25, "alpha/.../gamma/types.qla"},
      {"alpha/beta/gamma/types.qla", 24, "alpha/.../types.qla"},
      {"alpha/beta/gamma/types.qla", 18, "types.qla"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompressPath(c.path, c.width, unit), c.expected) << c.path << " @" << c.width;
}

TEST(CompressPath, CutsNamesByCharactersNotBytes) {
  const std::string got = CompressPath("/данные/библиотека.qla", 7, unit);
  EXPECT_EQ(got, "библ...");
  EXPECT_EQ(Chars(got), 7);
}

TEST(CompressPath, LabelWidthInTheDialogFont) {
  EXPECT_EQ(CompressPath("/a/b/c.qla", nullptr), "/a/b/c.qla"); // no window: as it is
}

} // namespace

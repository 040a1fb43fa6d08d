/*
 * Checks the text and stream forms of a face's colour, its six visual properties and a named
 * material density. Text is parsed from the caller's buffer, and the returned pointer tells where
 * parsing stopped; fields the text does not reach keep their earlier values. Numbers out of range
 * are cut to a byte for colours, while an unusable density leaves the default of 1. Stream forms
 * are compared byte for byte and then read back.
 */
#include "vw3scene/model/advanced_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The list follows the order in which the text line and the stream give the properties, so one
// literal can describe all six.
std::vector<uint8_t> Props(const FaceVisualProperties& p) {
  return {p.ambient, p.diffuse, p.specular, p.shininess, p.transparency, p.emission};
}

} // namespace

TEST(AdvancedColor, ParsesTheColourAndItsProperties) {
  AdvancedColor c;
  const char* line = "<255,0,0> 50,50,50,50,100,0";
  const char* end = c.ReadLine(line);
  // Red is the low byte, so 255,0,0 gives 0x0000FF.
  EXPECT_EQ(c.GetColor(), 0x0000FFu);
  EXPECT_EQ(Props(c.GetProperties()), (std::vector<uint8_t>{50, 50, 50, 50, 100, 0}));
  EXPECT_EQ(end, line + std::strlen(line));
}

TEST(AdvancedColor, ShortLinesStopAtTheirEndAndKeepWhatIsMissing) {
  struct Case {
    const char* line;
    uint32_t color;
    std::vector<uint8_t> props;
  };
  // In the second case only the two low bytes of 0x00ABCDEF are replaced: EF becomes FF, CD
  // becomes 00 and AB stays. In the fourth, 10, 20 and 30 are 0A, 14 and 1E from the low byte up.
  const Case cases[] = {
      {"", 0x00ABCDEFu, {255, 255, 255, 255, 255, 255}},
      {"<255,0", 0x00AB00FFu, {255, 255, 255, 255, 255, 255}},
      {"(1;2;3) 7,8", 0x00030201u, {7, 8, 255, 255, 255, 255}},
      {"#10,20,30#1,2,3,4,5,6,", 0x001E140Au, {1, 2, 3, 4, 5, 6}},
      {"<1,2,3> 4,", 0x00030201u, {4, 255, 255, 255, 255, 255}},
  };
  for (const Case& k : cases) {
    // The text sits at the very end of its buffer, so that a read past its end is caught.
    std::vector<char> buffer(k.line, k.line + std::strlen(k.line) + 1);
    AdvancedColor c(0x00ABCDEFu);
    const char* end = c.ReadLine(buffer.data());
    EXPECT_EQ(c.GetColor(), k.color) << k.line;
    EXPECT_EQ(Props(c.GetProperties()), k.props) << k.line;
    EXPECT_GE(end, buffer.data());
    // The last byte of the buffer is the terminating zero, so the end may point at it but not past
    // it.
    EXPECT_LE(end, buffer.data() + buffer.size() - 1) << k.line;
  }
}

TEST(AdvancedColor, IntegersKeepTheirLowByteWithoutOverflow) {
  AdvancedColor c;
  c.ReadLine("<256,-1,99999999999999999999> 300,-2,511,0,0,0");
  // 256 leaves 0 in the low byte and -1 leaves 255 in the next, hence 0xFF00.
  EXPECT_EQ(c.GetColor() & 0xFFFFu, 0xFF00u);
  // 99999999999999999999 mod 256 = 255 (it is 10^20 - 1, and 10^20 is a multiple of 256).
  EXPECT_EQ((c.GetColor() >> 16) & 0xFFu, 0xFFu);
  // 300 - 256 = 44, -2 + 256 = 254 and 511 - 256 = 255.
  EXPECT_EQ(Props(c.GetProperties()), (std::vector<uint8_t>{44, 254, 255, 0, 0, 0}));
}

TEST(AdvancedColor, TransparencyIsAPercentageStrictlyInside) {
  const struct {
    uint8_t transparency;
    bool transparent;
  } cases[] = {{0, false}, {1, true}, {50, true}, {99, true}, {100, false}, {200, false}, {255, false}};
  for (const auto& k : cases) {
    AdvancedColor c;
    c.GetProperties().transparency = k.transparency;
    EXPECT_EQ(c.IsExistTransparent(), k.transparent) << int(k.transparency);
  }
}

TEST(Density, ReadsAValueOrARange) {
  // A range gives its middle, (7.8 + 7.9) / 2 = 7.85, and both bounds. A single value leaves the
  // bounds at 0, as does a dash with nothing after it. Text without a number, or one too large for
  // a double, leaves the value 1.
  const struct {
    const char* line;
    double value, lower, upper;
  } cases[] = {
      {"7.8-7.9", 7.85, 7.8, 7.9}, {"7.8", 7.8, 0, 0}, {"7.8 - 7.9;", 7.85, 7.8, 7.9},
      {"2.5-", 2.5, 0, 0},         {"", 1.0, 0, 0},    {"abc", 1.0, 0, 0},
      {"1e999", 1.0, 0, 0},
  };
  for (const auto& k : cases) {
    Density d;
    d.ReadLine(k.line);
    EXPECT_NEAR(d.value, k.value, 1e-12) << k.line;
    EXPECT_EQ(d.lowerBound, k.lower) << k.line;
    EXPECT_EQ(d.upperBound, k.upper) << k.line;
  }
}

TEST(MaterialProperties3D, ReadsANamedDensityInPlace) {
  // An array and not a literal, because the parser writes zeros into the line.
  char line[] = "  Steel   = <7.8-7.9>  ";
  MaterialProperties3D m;
  char* end = m.ReadLine(line);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(m.name, "Steel");
  EXPECT_NEAR(m.density.value, 7.85, 1e-12);
  EXPECT_EQ(m.density.lowerBound, 7.8);
  EXPECT_EQ(m.density.upperBound, 7.9);
  EXPECT_EQ(*end, '\0');
  // Two spaces and the five letters of the name fill indices 0 to 6, so the spaces stand at 7 to 9
  // and the equals sign at 10.
  EXPECT_EQ(line[7], '\0'); // the spaces before '=' and '=' itself became zeros
  EXPECT_EQ(line[10], '\0');
}

TEST(MaterialProperties3D, LinesWithoutANameOrEqualsSignLeaveTheMaterial) {
  for (const char* text : {"", "    ", "Steel 7.8"}) {
    std::string copy = text;
    MaterialProperties3D m;
    m.name = "kept";
    EXPECT_EQ(m.ReadLine(copy.data()), nullptr) << text;
    EXPECT_EQ(m.name, "kept");
    EXPECT_EQ(m.density.value, 1.0);
    // A refused line must come back untouched, although a successful parse changes it.
    EXPECT_EQ(copy, text);
  }
}

TEST(AdvancedColor, StreamFormRoundTripsFieldByField) {
  AdvancedColor c(0x00102030u);
  c.GetProperties() = {1, 2, 3, 4, 5, 6};
  MaterialProperties3D m;
  m.name = "Brass";
  m.density.value = 8.5;
  m.density.lowerBound = 8.4;
  m.density.upperBound = 8.7;
  writer out;
  out << c << m;
  const std::vector<uint8_t> expected = [] {
    writer w;
    w << uint32_t(0x00102030u) << uint8_t(1) << uint8_t(2) << uint8_t(3) << uint8_t(4) << uint8_t(5)
      << uint8_t(6) << std::string("Brass") << 8.5 << 8.4 << 8.7;
    return w.Bytes();
  }();
  EXPECT_EQ(out.Bytes(), expected);
  reader in(out.Bytes().data(), out.Bytes().size());
  AdvancedColor c2;
  MaterialProperties3D m2;
  in >> c2 >> m2;
  EXPECT_TRUE(in.Good());
  EXPECT_EQ(c2, c);
  EXPECT_EQ(m2.name, "Brass");
  EXPECT_EQ(m2.density.value, 8.5);
  EXPECT_EQ(m2.density.upperBound, 8.7);
}

TEST(MaterialProperties3D, NonFiniteDensityIsDamage) {
  for (int field = 0; field < 3; ++field) {
    double d[3] = {1, 2, 3};
    // The middle field gets an infinity and the outer two a NaN, so both kinds of non-finite value
    // are tried.
    d[field] = field == 1 ? std::numeric_limits<double>::infinity() : std::nan("");
    writer out;
    out << std::string("x") << d[0] << d[1] << d[2];
    reader in(out.Bytes().data(), out.Bytes().size());
    MaterialProperties3D m;
    in >> m;
    EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u) << field;
    // The name precedes the doubles in the stream, yet it must not reach the material once one of
    // them is damaged.
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.density.value, 1.0);
  }
}

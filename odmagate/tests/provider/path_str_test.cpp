/*
 * Exercises the growing path buffer: its starting state, joining with one slash, growth past the
 * first capacity, and appending text that lies in the buffer itself. Text, Length and Capacity are
 * checked together because an append may change all three.
 */
#include "odmagate/provider/path_str.h"

#include <gtest/gtest.h>

#include <string>

TEST(IoPathStr, StartsEmptyWithItsCapacity) {
  const IoPathStr path;
  EXPECT_STREQ(path.Text(), "");
  EXPECT_EQ(path.Length(), 0u);
  EXPECT_EQ(path.Capacity(), 260u);
  // A request for zero still leaves one byte, which the NUL of the empty text needs.
  EXPECT_EQ(IoPathStr(0).Capacity(), 1u);
}

TEST(IoPathStr, AppendPathJoinsWithExactlyOneSlash) {
  struct Case {
    const char* buffer;
    const char* text;
    const char* joined;
  };
  const Case cases[] = {
      {"/usr/lib", "x.so", "/usr/lib/x.so"},
      {"/usr/lib/", "x.so", "/usr/lib/x.so"},
      {"/usr/lib", "/x.so", "/usr/lib/x.so"},
      {"/usr/lib/", "/x.so", "/usr/lib/x.so"}, // separators on both sides
      {"/", "x.so", "/x.so"},
      {"/", "/x.so", "/x.so"},
      {"", "x.so", "/x.so"}, // an empty buffer gets the separator too
      {"", "/x.so", "/x.so"},
      {"/usr/lib", "", "/usr/lib"},
      {"/usr/lib/", "", "/usr/lib/"},
      {"a", "b/c", "a/b/c"},
  };
  for (const Case& c : cases) {
    IoPathStr path;
    path.Set(c.buffer);
    path.AppendPath(c.text);
    EXPECT_STREQ(path.Text(), c.joined) << c.buffer << " + " << c.text;
    EXPECT_EQ(path.Length(), std::string(c.joined).size());
  }
  IoPathStr path;
  path.Set("/a");
  path.AppendPath(nullptr);
  EXPECT_STREQ(path.Text(), "/a");
}

TEST(IoPathStr, GrowsToHoldWhatIsAppended) {
  IoPathStr path(8);
  const std::string longName(300, 'n');
  path.Set("/dir");
  path.AppendPath(longName.c_str());
  EXPECT_EQ(std::string(path.Text()), "/dir/" + longName);
  // Strictly greater, because Length leaves out the NUL and the buffer must hold it.
  EXPECT_GT(path.Capacity(), path.Length());
  path.Append(".so");
  EXPECT_EQ(std::string(path.Text()), "/dir/" + longName + ".so");
  path.Append(nullptr);
  // "/dir/" has 5 characters and ".so" has 3; the null append added nothing.
  EXPECT_EQ(path.Length(), 5 + longName.size() + 3);
}

TEST(IoPathStr, AppendsItsOwnText) {
  // Four bytes hold "abc" and its NUL exactly, so the next append has to grow.
  IoPathStr path(4);
  path.Set("abc");
  path.Append(path.Text()); // the buffer moves while it grows
  EXPECT_STREQ(path.Text(), "abcabc");
  // Points at the second "abc" inside the buffer.
  path.AppendPath(path.Text() + 3);
  EXPECT_STREQ(path.Text(), "abcabc/abc");
  path.Clear();
  EXPECT_STREQ(path.Text(), "");
  EXPECT_EQ(path.Length(), 0u);
}

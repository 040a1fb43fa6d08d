// Names of files and of library fragments: stored form, equality, damage.
#include "platform/vw3doc/document/file_or_lib_fragment_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/vw3doc/document/smart_file_name.h"

namespace {

// The 5 written after the name shows that reading takes exactly the bytes that writing produced;
// one byte too many or too few would spoil it. The target starts with other values, so an empty
// name or fragment must really overwrite them.
MdFileOrLibFragmentName ReadBack(const MdFileOrLibFragmentName& name) {
  writer w;
  w << name << int32_t(5);
  reader r(w.Bytes().data(), w.Bytes().size());
  MdFileOrLibFragmentName back("/not/read", "not|read");
  int32_t next = 0;
  r >> back >> next;
  EXPECT_EQ(next, 5);
  EXPECT_TRUE(r.Good());
  return back;
}

} // namespace

TEST(FileOrLibFragmentName, WriteThenRead) {
  OpSmartFileName::SetMainFileName(nullptr);
  // The cases cover nothing at all, a file alone, a fragment in code page 1251, and a file name
  // with Greek letters, which that code page does not have.
  const MdFileOrLibFragmentName names[] = {
      MdFileOrLibFragmentName(),
      MdFileOrLibFragmentName("/lib/parts.l3d"),
      MdFileOrLibFragmentName("/lib/parts.l3d", Utf8ToCp1251("Крепёж|Болты|M8")),
      MdFileOrLibFragmentName("/lib/σχέδια.l3d", "a|b"),
  };
  for (const MdFileOrLibFragmentName& name : names) {
    const MdFileOrLibFragmentName back = ReadBack(name);
    EXPECT_EQ(back.GetFileName(), name.GetFileName());
    EXPECT_EQ(back.GetFragment(), name.GetFragment());
    EXPECT_EQ(back.HasFragment(), !name.GetFragment().empty());
  }
}

// A relative name comes back joined to the main file's directory: lib/parts.l3d with
// /project/assembly.a3d gives /project/lib/parts.l3d. The main file name is global, so it is
// cleared at the end to keep it out of other tests.
TEST(FileOrLibFragmentName, FileNameResolvesAgainstTheMainFile) {
  OpSmartFileName::SetMainFileName("/project/assembly.a3d");
  writer w;
  w << MdFileOrLibFragmentName("lib/parts.l3d", "a");
  reader r(w.Bytes().data(), w.Bytes().size());
  MdFileOrLibFragmentName back("/old", "old");
  r >> back;
  EXPECT_EQ(back.GetFileName(), "/project/lib/parts.l3d");
  OpSmartFileName::SetMainFileName(nullptr);
}

TEST(FileOrLibFragmentName, Equality) {
  struct Case {
    MdFileOrLibFragmentName a;
    MdFileOrLibFragmentName b;
    bool equal;
  };
  // Both parts must match. Paths are compared after normalizing, so /x/./a.l3d equals /x/a.l3d,
  // while fragments are compared exactly, so s|t differs from s|T. Two empty file names are equal
  // when their fragments are.
  const Case cases[] = {
      {MdFileOrLibFragmentName("/x/a.l3d", "s|t"), MdFileOrLibFragmentName("/x/./a.l3d", "s|t"), true},
      {MdFileOrLibFragmentName("/x/a.l3d", "s|t"), MdFileOrLibFragmentName("/x/a.l3d", "s|T"), false},
      {MdFileOrLibFragmentName("/x/a.l3d", "s"), MdFileOrLibFragmentName("/x/a.l3d"), false},
      {MdFileOrLibFragmentName("/x/a.l3d"), MdFileOrLibFragmentName("/x/b.l3d"), false},
      {MdFileOrLibFragmentName(), MdFileOrLibFragmentName(), true},
      {MdFileOrLibFragmentName("", "s"), MdFileOrLibFragmentName("", "s"), true},
      {MdFileOrLibFragmentName("", "s"), MdFileOrLibFragmentName("/x/a.l3d", "s"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.GetFileName() << "|" << c.a.GetFragment();
    // The operands are swapped, so this line checks the symmetry of the comparison as well as that
    // != is the opposite of ==.
    EXPECT_EQ(c.b != c.a, !c.equal);
  }
  const MdFileOrLibFragmentName name("/x/y/a.l3d", "s");
  EXPECT_TRUE(name.IsEqualFileName("/x/y/../y/a.l3d"));
  EXPECT_FALSE(name.IsEqualFileName("/x/y/b.l3d"));
  EXPECT_FALSE(name.IsEqualFileName(nullptr));
}

TEST(FileOrLibFragmentName, DamagedFragmentOrStream) {
  writer w;
  // The length 4 is given because a string built from the literal alone would end at the zero
  // byte. The bytes are s, |, zero and t, and the zero inside a fragment counts as damage: the
  // reader is marked with tapeBadObject and the file name, though sound in itself, is emptied too.
  w << OpSmartFileName("/lib/a.l3d") << std::string("s|\0t", 4);
  reader r(w.Bytes().data(), w.Bytes().size());
  MdFileOrLibFragmentName back;
  r >> back;
  EXPECT_TRUE(back.GetFileName().empty());
  EXPECT_FALSE(back.HasFragment());
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);

  writer whole;
  whole << MdFileOrLibFragmentName("/lib/a.l3d", "sections|deep");
  std::vector<uint8_t> bytes = whole.Bytes();
  // Three bytes short, the stream ends before the name is complete. The target must then be empty
  // in both parts, neither keeping its old values nor holding a file name without its fragment.
  bytes.resize(bytes.size() - 3);
  reader cut(bytes.data(), bytes.size());
  MdFileOrLibFragmentName partial("/old", "old");
  cut >> partial;
  EXPECT_FALSE(cut.Good());
  EXPECT_TRUE(partial.GetFileName().empty());
  EXPECT_FALSE(partial.HasFragment());
}

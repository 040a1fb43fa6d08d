// Stored file names: both stored forms written and read back, names in other scripts, relative
// names against the main file, the two older forms, damage; the main file name; FileNameCompare.
#include "platform/vw3doc/document/smart_file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vw3doc/document/file_or_lib_fragment_name.h"
#include "platform/vw3doc/tests/catalog/catalog_check.h"

using catalog_check::TempDir;

namespace {

constexpr const char* signature = "1998042";

class StoredNames : public testing::Test {
protected:
  void SetUp() override { OpSmartFileName::SetMainFileName(nullptr); }
  void TearDown() override { OpSmartFileName::SetMainFileName(nullptr); }
};

// The body bytes of a writer (its header dropped).
std::vector<uint8_t> Body(const writer& w) {
  const std::vector<uint8_t>& all = w.Bytes();
  return std::vector<uint8_t>(all.begin() + tapeHeaderSize, all.end());
}

// The stored text of a name as the writer puts it.
std::string StoredText(const std::string& name) {
  writer w;
  w << OpSmartFileName(name);
  reader r(w.Bytes().data(), w.Bytes().size());
  std::string text;
  r >> text;
  return text;
}

std::string ReadBack(const std::string& name, uint32_t* error = nullptr) {
  writer w;
  w << OpSmartFileName(name);
  reader r(w.Bytes().data(), w.Bytes().size());
  OpSmartFileName back("not read");
  r >> back;
  if (error) *error = r.ErrorWord();
  return back.GetName();
}

} // namespace

TEST_F(StoredNames, WriteThenReadGivesTheNameBack) {
  struct Case {
    std::string name;
    bool codePage; // stored as code-page text (otherwise behind the marker)
  };
  const Case cases[] = {
      {"", true},
      {"/home/user/types.qla", true},
      {"/home/пользователь/Типы атрибутов.qla", true},
      {"/home/user/σχέδιο.qla", false},
      {"/home/user/图纸.qla", false},
      {"/home/user/bad\xFF\xFE.qla", false}, // bytes that are not UTF-8
      {"\x01starts with the marker", false},
      {"/tmp/\xC2\x98", true}, // the one unassigned byte of the code page
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadBack(c.name), c.name) << c.name;
    const std::string text = StoredText(c.name);
    if (c.codePage) {
      EXPECT_EQ(text, Utf8ToCp1251(c.name)) << c.name;
    } else {
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.front(), smartNameUtf8Marker);
      EXPECT_EQ(text.substr(1), c.name);
    }
  }
}

TEST_F(StoredNames, RelativeNamesResolveAgainstTheMainFile) {
  struct Case {
    const char* main;
    const char* stored;
    const char* read;
  };
  const Case cases[] = {
      {"/a/b/doc.a3d", "lib/x.qla", "/a/b/lib/x.qla"},
      {"/a/b/doc.a3d", "x.qla", "/a/b/x.qla"},
      {"/a/b/doc.a3d", "/c/x.qla", "/c/x.qla"},
      {"/a/b/doc.a3d", "C:\\lib\\x.qla", "C:\\lib\\x.qla"}, // absolute on another system
      {"/a/b/doc.a3d", "\\\\server\\x.qla", "\\\\server\\x.qla"},
      {"/a/b/doc.a3d", "", ""},
      {"", "lib/x.qla", "lib/x.qla"},
      {"doc.a3d", "lib/x.qla", "lib/x.qla"}, // a main file without directory
      {"/doc.a3d", "x.qla", "/x.qla"},
  };
  for (const Case& c : cases) {
    OpSmartFileName::SetMainFileName(c.main);
    EXPECT_EQ(ReadBack(c.stored), c.read) << c.main << " " << c.stored;
  }
  // A name in another script behind the marker resolves the same way.
  OpSmartFileName::SetMainFileName("/a/b/doc.a3d");
  EXPECT_EQ(ReadBack("λ/x.qla"), "/a/b/λ/x.qla");
}

TEST_F(StoredNames, DamagedStoredNames) {
  // A zero byte inside the stored text, plain and behind the marker.
  for (const std::string& text : {std::string("/a\0b", 4), std::string("\x01/a\0b", 5)}) {
    writer w;
    w << text;
    reader r(w.Bytes().data(), w.Bytes().size());
    OpSmartFileName name("old");
    r >> name;
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  }
  // A stream that ends inside the name.
  writer w;
  w << OpSmartFileName("/a/rather/long/name.qla");
  std::vector<uint8_t> bytes = w.Bytes();
  bytes.resize(bytes.size() - 5);
  reader r(bytes.data(), bytes.size());
  OpSmartFileName name("old");
  r >> name;
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_FALSE(r.Good());
}

TEST_F(StoredNames, OlderFormsWrittenAndRead) {
  using Writer = bool (*)(writer&, std::string_view, const char*);
  using Reader = std::string (*)(reader&, const char*, bool);
  struct Form {
    const char* what;
    Writer put;
    Reader get;
  };
  const Form forms[] = {
      {"old string", OpSmartFileName::WriteOldStringFileName,
       OpSmartFileName::GetReadAndCheckedOldStringFileName},
      {"string", OpSmartFileName::WriteStringFileName, OpSmartFileName::GetReadAndCheckedStringFileName},
  };
  OpSmartFileName::SetMainFileName("/docs/main.a3d");
  for (const Form& f : forms) {
    const std::string names[] = {"/lib/Типы.qla", "", "sub/Типы.qla"};
    for (const std::string& name : names) {
      writer w(0x05400004);
      EXPECT_TRUE(f.put(w, name, signature)) << f.what;
      w << int32_t(77); // what follows the name
      for (bool resolve : {false, true}) {
        reader r(w.Bytes().data(), w.Bytes().size());
        const std::string expected = resolve && name == "sub/Типы.qla" ? "/docs/sub/Типы.qla" : name;
        EXPECT_EQ(f.get(r, signature, resolve), expected) << f.what << " " << name;
        int32_t next = 0;
        r >> next;
        EXPECT_EQ(next, 77) << f.what;
        EXPECT_TRUE(r.Good()) << f.what;
      }
    }
    // Another signature, or none.
    writer w;
    f.put(w, "/lib/x.qla", signature);
    for (const char* other : {"1998043", "199804", static_cast<const char*>(nullptr)}) {
      reader r(w.Bytes().data(), w.Bytes().size());
      EXPECT_EQ(f.get(r, other, true), "") << f.what;
      EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u) << f.what;
    }
    // Cut anywhere: no name, a failed stream.
    const std::vector<uint8_t> body = Body(w);
    for (size_t cut = 0; cut < body.size(); ++cut) {
      reader r(body.data(), cut, w.Version());
      EXPECT_EQ(f.get(r, signature, false), "") << f.what << " " << cut;
      EXPECT_FALSE(r.Good()) << f.what << " " << cut;
    }
    // A name the code page cannot hold is crafted with "?" and said so.
    writer lossy;
    EXPECT_FALSE(f.put(lossy, "/lib/图.qla", signature));
    reader r(lossy.Bytes().data(), lossy.Bytes().size());
    EXPECT_EQ(f.get(r, signature, false), "/lib/?.qla");
  }
}

TEST_F(StoredNames, OldStringFormIsBounded) {
  // A name without its end within the bound is damage.
  writer w;
  w.putln(signature, smartNameSignatureBytes);
  const std::string endless(smartNameOldMaxBytes + 10, 'x');
  w.putln(endless.data(), endless.size());
  w << '\0';
  reader r(w.Bytes().data(), w.Bytes().size());
  EXPECT_EQ(OpSmartFileName::GetReadAndCheckedOldStringFileName(r, signature, false), "");
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  // The longest name passes.
  writer longest;
  EXPECT_TRUE(
      OpSmartFileName::WriteOldStringFileName(longest, std::string(smartNameOldMaxBytes, 'y'), signature));
  EXPECT_FALSE(OpSmartFileName::WriteOldStringFileName(longest, std::string(smartNameOldMaxBytes + 1, 'y'),
                                                       signature));
  reader back(longest.Bytes().data(), longest.Bytes().size());
  EXPECT_EQ(OpSmartFileName::GetReadAndCheckedOldStringFileName(back, signature, false),
            std::string(smartNameOldMaxBytes, 'y'));
  EXPECT_EQ(OpSmartFileName::GetReadAndCheckedOldStringFileName(back, signature, false),
            std::string(smartNameOldMaxBytes, 'y'));
  // A string form whose count runs past the stream.
  writer counted;
  counted.putln(signature, smartNameSignatureBytes);
  counted << uint16_t(500);
  counted.putln("abc", 3);
  reader cut(counted.Bytes().data(), counted.Bytes().size());
  EXPECT_EQ(OpSmartFileName::GetReadAndCheckedStringFileName(cut, signature, false), "");
  EXPECT_FALSE(cut.Good());
}

TEST_F(StoredNames, MainFileNameScopeRestores) {
  OpSmartFileName::SetMainFileName("/outer.a3d");
  {
    MainFileNameScope inner("/inner.a3d");
    EXPECT_EQ(OpSmartFileName::GetMainFileName(), "/inner.a3d");
    {
      MainFileNameScope keep("");
      EXPECT_EQ(OpSmartFileName::GetMainFileName(), "/inner.a3d");
      OpSmartFileName::SetMainFileName("/changed.a3d");
    }
    EXPECT_EQ(OpSmartFileName::GetMainFileName(), "/inner.a3d");
  }
  EXPECT_EQ(OpSmartFileName::GetMainFileName(), "/outer.a3d");
}

TEST(FileNameCompare, SameFileBySpellingLinkOrInode) {
  TempDir dir;
  const std::string file = dir.File("doc.a3d");
  ASSERT_TRUE(catalog_check::WriteBytes(file, {1, 2, 3}));
  const std::string link = dir.File("link.a3d");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  const std::string hard = dir.File("hard.a3d");
  ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
  const std::string other = dir.File("other.a3d");
  ASSERT_TRUE(catalog_check::WriteBytes(other, {1, 2, 3}));
  const std::string missing = dir.File("missing.a3d");
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {file, file, true},
      {file, link, true},
      {file, hard, true},
      {file, dir.Path() + "/./sub/../doc.a3d", true}, // no "sub": the spelling decides
      {file, other, false},
      {missing, missing, true},
      {missing, dir.Path() + "//missing.a3d", true},
      {missing, dir.File("Missing.a3d"), false}, // letter case counts
      {missing, file, false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameCompare(c.a.c_str(), c.b.c_str()), c.same) << c.a << " " << c.b;
    EXPECT_EQ(FileNameCompare(c.b.c_str(), c.a.c_str()), c.same) << c.b << " " << c.a;
  }
  EXPECT_FALSE(FileNameCompare(nullptr, file.c_str()));
  EXPECT_FALSE(FileNameCompare(file.c_str(), nullptr));
  // A relative name is the file of that name in the current directory.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_TRUE(FileNameCompare("not-here/x.qla", (std::string(cwd) + "/not-here/x.qla").c_str()));
}

TEST_F(StoredNames, RandomBytesReadAsNamesOrDamage) {
  // Seeded random bodies, some starting with a sound name: every reader either gives a name
  // without a zero byte or reports the damage; none reads past the bytes.
  std::mt19937 rng(52);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<size_t> length(0, 40);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> body(length(rng));
    for (uint8_t& b : body) b = static_cast<uint8_t>(byte(rng));
    if (round % 3 == 0 && body.size() > 4) {
      const uint32_t n = static_cast<uint32_t>(body.size() - 4) - static_cast<uint32_t>(round % 5);
      std::memcpy(body.data(), &n, 4);
    }
    if (round % 7 == 0 && body.size() >= smartNameSignatureBytes) std::memcpy(body.data(), signature, 7);
    for (int form = 0; form < 4; ++form) {
      reader r(body.data(), body.size(), TAPE_CURRENT_VERSION);
      std::string name;
      if (form == 0) {
        OpSmartFileName n;
        r >> n;
        name = n.GetName();
      } else if (form == 1) {
        MdFileOrLibFragmentName n;
        r >> n;
        name = n.GetFileName() + n.GetFragment();
      } else if (form == 2) {
        name = OpSmartFileName::GetReadAndCheckedOldStringFileName(r, signature, true);
      } else {
        name = OpSmartFileName::GetReadAndCheckedStringFileName(r, signature, true);
      }
      EXPECT_EQ(name.find('\0'), std::string::npos);
      if (!r.Good()) {
        EXPECT_TRUE(name.empty()) << form;
      }
    }
  }
}

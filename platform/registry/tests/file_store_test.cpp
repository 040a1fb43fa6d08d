/*
 * Checks the registry's file format and the store that keeps a tree in one file. The format tests
 * encode a tree or build records by hand with `AddRecord`, then decode them whole, cut or damaged
 * and compare what was kept through `IsPrefixTree`, `CountItems` or `CountKeys`. The store tests
 * write and read whole trees through `Put` and `Get` on paths below a `TempDir`, and look at the
 * bytes, modes and names left on disk. `StoppingStore` makes a write fail at a chosen byte. The
 * last test reaches its store through the registry functions, so it has to make that store current
 * first and put the old one back.
 */
#include "platform/registry/file_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/registry/detail/format.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/registry_check.h"

namespace {

using registry_check::CountItems;
using registry_check::IsPrefixTree;
using registry_check::TempDir;

// A file that can't be opened gives an empty string, so a missing file and an empty one look the
// same here. The stream-buffer iterators take the bytes unformatted; whitespace is not skipped.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  {
    // The inner block closes the stream, so the bytes are flushed before the mode is changed and
    // before a store opens the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // The mode is set explicitly because the one given at creation passes through the process's
  // mask: under 022 a wanted 0666 would become 0644, and the file would not be writable by others
  // as its test needs.
  chmod(path.c_str(), mode);
}

// Keeps the twelve permission bits, set-id and sticky bits included, and drops the file type. A
// path that can't be examined gives 0, which matches none of the modes the tests expect.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Children are passed as finished nodes, so a tree is written as one nested expression from the
// leaves up. Nothing is checked here: names and data must already follow the rules of the format.
RegistryNode Key(std::string name, std::vector<RegistryValue> values,
                 std::vector<RegistryNode> subkeys = {}) {
  RegistryNode node;
  node.name = std::move(name);
  node.values = std::move(values);
  node.subkeys = std::move(subkeys);
  return node;
}

// A small tree with every kind of item: root values, nested keys, texts, numbers and raw bytes.
RegistryNode SampleTree() {
  RegistryNode root = Key("", {RegistryValue::Text("", "root default")});
  root.subkeys.push_back(
      Key("CLSID", {},
          {Key("{03E6F600-59A9-11D4-A30E-00C026EE094F}", {RegistryValue::Text("", "Provider")},
               {Key("InprocServer32", {RegistryValue::Text("", "/opt/lib/libodmagate.so")}),
                Key("ProgID", {RegistryValue::Text("", "Vertal.ODMA Connection Manager")})})}));
  // The number 0x80000005 has its top bit set, so a signed conversion on the way would show. The
  // raw bytes are given with their length 3, because a plain C string would end at the first byte,
  // a NUL.
  root.subkeys.push_back(
      Key("ODMA32.Vertal5", {RegistryValue::Text("Format", "%s=%s")},
          {Key("Fields", {RegistryValue::Dword("Designation", 0x80000005u), RegistryValue::Dword("Name", 7),
                          RegistryValue{"raw", REG_BINARY, std::string("\0\1\2", 3)}})}));
  return root;
}

// Overwrites the working copy whatever it held, so the result does not depend on the earlier
// contents. The answer is the store's own.
int32_t Put(RegistryStore& store, const RegistryNode& tree) {
  return store.Update([&](RegistryNode& root) {
    root = tree;
    return ERROR_SUCCESS;
  });
}

// Copies the tree out so that it can be compared after the read is over. When the store refuses,
// the reader is not run and the copy stays an empty root, so a caller that must tell a failure
// from an empty store passes `answer`.
RegistryNode Get(RegistryStore& store, int32_t* answer = nullptr) {
  RegistryNode copy;
  const int32_t r = store.Read([&](const RegistryNode& root) {
    copy = root;
    return ERROR_SUCCESS;
  });
  if (answer) *answer = r;
  return copy;
}

// A store whose writes stop after a given number of bytes, as a full disk or a crash would.
class StoppingStore : public RegistryFileStore {
public:
  // `stopAfter` is a limit for each `WriteAll` call; it is not used up from one call to the next.
  StoppingStore(std::string path, size_t stopAfter)
      : RegistryFileStore(std::move(path)), stopAfter_(stopAfter) {}

protected:
  bool WriteAll(int fd, std::string_view bytes) override {
    // A write of exactly `stopAfter_` bytes still goes through; with a limit of 40, 40 bytes
    // succeed and 41 fail.
    if (bytes.size() <= stopAfter_) return RegistryFileStore::WriteAll(fd, bytes);
    // The leading bytes really reach the file before the failure is reported, so the store is left
    // with a half-written file to deal with. The inner result does not matter, since the answer is
    // false either way.
    RegistryFileStore::WriteAll(fd, bytes.substr(0, stopAfter_));
    return false;
  }

private:
  size_t stopAfter_;
};

// Appends one record of the file format with a correct check.
void AddRecord(std::string& file, char kind, const std::string& body) {
  // A record is one byte of kind, four of body length, the body and four of check: nine bytes
  // around the body. The `'E'` record with its empty body is therefore nine bytes long.
  std::string record(1, kind);
  const uint32_t length = static_cast<uint32_t>(body.size());
  // Shifting the bytes out lowest first gives the same file on every machine: a length of 0x0102
  // is written 02 01 00 00.
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  record += body;
  // The check covers the kind and length as well as the body, and has to be computed before its
  // own four bytes are appended.
  const uint32_t crc = detail::Crc32(record);
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  file += record;
}

// The depth takes two bytes, lowest first: 300 (0x012C) becomes 2C 01. The braces build a string
// of these two characters; parentheses would mean a count and a fill character.
std::string KeyBody(uint32_t depth, const std::string& name) {
  return std::string{static_cast<char>(depth & 0xFF), static_cast<char>(depth >> 8)} + name;
}

// The name's length is stored because nothing separates the name from the data, which takes the
// rest of the body. A `REG_DWORD` named "v" with data "123" gives 04 00 00 00, 01 00, then "v123":
// ten bytes, and a number one byte short.
std::string ValueBody(uint32_t type, const std::string& name, const std::string& data) {
  std::string body;
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>((type >> (8 * i)) & 0xFF));
  body.push_back(static_cast<char>(name.size() & 0xFF));
  body.push_back(static_cast<char>(name.size() >> 8));
  return body + name + data;
}

// A value whose name length claims more bytes than its record holds.
std::string ValueBodyWithBadNameLength() {
  std::string body = ValueBody(REG_SZ, "", "");
  // The body is six bytes, four of type and two of name length. Changing byte 4 makes it claim a
  // name of nine bytes where none follow. `AddRecord` computes its check afterwards, so only the
  // length is wrong.
  body[4] = 9;
  return body;
}

// The node itself is not counted, so a lone root gives 0. Values are ignored, unlike in
// `CountItems`.
size_t CountKeys(const RegistryNode& node) {
  size_t n = 0;
  for (const RegistryNode& sub : node.subkeys) n += 1 + CountKeys(sub);
  return n;
}

// The length is given because the last byte is a NUL, which a string built from the bare literal
// would lose.
const std::string magic("VWREG\x1A\x01\x00", 8);

} // namespace

TEST(RegistryFormat, TreesRoundTrip) {
  // The seed is fixed, so a round that fails comes back with the same tree in the next run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 50; ++round) {
    // A random tree: up to three levels, random names (unique per key) and values.
    std::function<RegistryNode(int, std::string)> make = [&](int level, std::string name) {
      RegistryNode node;
      node.name = std::move(name);
      // The root is level 0 and nodes at level 3 draw no keys, which ends the recursion. Putting
      // the index into each name keeps names unique within a key; the decoder refuses repeated
      // ones.
      const int values = static_cast<int>(random() % 4),
                keys = level < 3 ? static_cast<int>(random() % 4) : 0;
      for (int v = 0; v < values; ++v)
        node.values.push_back(random() % 2
                                  ? RegistryValue::Dword("v" + std::to_string(v), random())
                                  : RegistryValue::Text("t" + std::to_string(v), std::to_string(random())));
      for (int k = 0; k < keys; ++k) node.subkeys.push_back(make(level + 1, "k" + std::to_string(k)));
      return node;
    };
    const RegistryNode tree = make(0, "");
    const std::string bytes = detail::EncodeTree(tree);
    // `DepthAndLengthsAreBounded` measures a tree by `EncodedSize` alone, so that number has to be
    // the true length of the encoding.
    EXPECT_EQ(detail::EncodedSize(tree), bytes.size());
    RegistryNode back;
    EXPECT_TRUE(detail::DecodeTree(bytes, back));
    EXPECT_EQ(back, tree);
  }
}

TEST(RegistryFormat, AFileCutAnywhereIsReadAsFarAsItIsSound) {
  const RegistryNode tree = SampleTree();
  const std::string bytes = detail::EncodeTree(tree);
  size_t previous = 0;
  for (size_t length = 0; length <= bytes.size(); ++length) {
    RegistryNode part;
    const bool whole = detail::DecodeTree(std::string_view(bytes).substr(0, length), part);
    // Only the full length counts as whole. A cut that loses just the end record keeps all the
    // items and still answers false.
    EXPECT_EQ(whole, length == bytes.size()) << length;
    EXPECT_TRUE(IsPrefixTree(part, tree)) << length;
    const size_t items = CountItems(part);
    EXPECT_GE(items, previous) << length; // a longer prefix never keeps less
    previous = items;
  }
  EXPECT_EQ(previous, CountItems(tree));
}

TEST(RegistryFormat, DamageStopsTheReadingAtTheDamagedRecord) {
  const RegistryNode tree = SampleTree();
  const std::string bytes = detail::EncodeTree(tree);
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = bytes;
    const int flips = 1 + static_cast<int>(random() % 3);
    // The mask runs from 1 to 255 and is never 0, so each flip changes the byte it hits. Two flips
    // on one position can cancel out, which leaves the file sound.
    for (int f = 0; f < flips; ++f)
      damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
    RegistryNode part;
    if (detail::DecodeTree(damaged, part)) continue; // a flip that undid another
    EXPECT_TRUE(IsPrefixTree(part, tree)) << round;
  }
  // Bytes that are not a registry file at all.
  for (int round = 0; round < 200; ++round) {
    // The noise follows a correct magic, so it has to be refused by the reading of records and not
    // by the first eight bytes.
    std::string noise = magic;
    for (int i = 0; i < 200; ++i) noise.push_back(static_cast<char>(random()));
    RegistryNode part;
    EXPECT_FALSE(detail::DecodeTree(noise, part));
  }
  RegistryNode part;
  EXPECT_FALSE(detail::DecodeTree("", part));
  EXPECT_FALSE(detail::DecodeTree("not a registry", part));
  EXPECT_TRUE(part.subkeys.empty() && part.values.empty());
  // Anything after the end record makes the file damaged, but all before it is kept.
  EXPECT_FALSE(detail::DecodeTree(bytes + "x", part));
  EXPECT_EQ(part, tree);
}

TEST(RegistryFormat, RecordsBreakingARuleEndTheReading) {
  // `keptKeys` counts keys alone. In "a value repeated" the second value breaks the rule, so key
  // "b" after it is lost as well and one key is left.
  const struct {
    const char* what;
    std::vector<std::pair<char, std::string>> records;
    size_t keptKeys; // keys of the root and below that survive
  } cases[] = {
      {"a depth jump", {{'K', KeyBody(1, "a")}, {'K', KeyBody(3, "b")}}, 1},
      {"depth 0", {{'K', KeyBody(0, "a")}}, 0},
      {"a sibling of the same name", {{'K', KeyBody(1, "Name")}, {'K', KeyBody(1, "NAME")}}, 1},
      {"a value repeated",
       {{'K', KeyBody(1, "a")},
        {'V', ValueBody(REG_DWORD, "v", "1234")},
        {'V', ValueBody(REG_DWORD, "V", "1234")},
        {'K', KeyBody(1, "b")}},
       1},
      {"a number of three bytes", {{'K', KeyBody(1, "a")}, {'V', ValueBody(REG_DWORD, "v", "123")}}, 1},
      {"a text without its end", {{'K', KeyBody(1, "a")}, {'V', ValueBody(REG_SZ, "v", "abc")}}, 1},
      {"a key name too long", {{'K', KeyBody(1, std::string(regMaxKeyName + 1, 'k'))}}, 0},
      {"a key name with a backslash", {{'K', KeyBody(1, "a\\b")}}, 0},
      {"an empty key name", {{'K', KeyBody(1, "")}}, 0},
      {"a value name longer than its record",
       {{'K', KeyBody(1, "a")}, {'V', ValueBodyWithBadNameLength()}},
       1},
      {"an unknown kind", {{'K', KeyBody(1, "a")}, {'X', ""}, {'K', KeyBody(1, "b")}}, 1},
  };
  for (const auto& c : cases) {
    std::string file = magic;
    // Each record gets a correct length and check, and an end record follows, so the broken rule
    // is the one reason left for a false answer.
    for (const auto& [kind, body] : c.records) AddRecord(file, kind, body);
    AddRecord(file, 'E', "");
    RegistryNode part;
    EXPECT_FALSE(detail::DecodeTree(file, part)) << c.what;
    EXPECT_EQ(CountKeys(part), c.keptKeys) << c.what;
  }
}

TEST(RegistryFormat, DepthAndLengthsAreBounded) {
  // A chain deeper than the bound keeps regMaxDepth levels.
  std::string file = magic;
  // Depths run from 1 to 562. The record of depth 513 is the first past the bound and ends the
  // reading, which leaves 512 levels.
  for (uint32_t depth = 1; depth <= regMaxDepth + 50; ++depth) AddRecord(file, 'K', KeyBody(depth, "d"));
  AddRecord(file, 'E', "");
  RegistryNode part;
  EXPECT_FALSE(detail::DecodeTree(file, part));
  uint32_t depth = 0;
  for (const RegistryNode* n = &part; !n->subkeys.empty(); n = &n->subkeys[0]) ++depth;
  EXPECT_EQ(depth, regMaxDepth);

  // A record claiming more bytes than the file has, or than any record may have.
  for (uint32_t claimed : {100u, 0xFFFFFFFFu}) {
    // With its length the record's head ends at byte 13, and five bytes follow. The claim
    // 0xFFFFFFFF also catches a bound check done as a 32-bit sum, where 13 + 0xFFFFFFFF wraps
    // round to 12 and seems to fit.
    std::string f = magic + 'K';
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((claimed >> (8 * i)) & 0xFF));
    f += "short";
    EXPECT_FALSE(detail::DecodeTree(f, part));
    // `part` still held the deep chain when this loop began, so an empty result also shows that
    // decoding clears what was there.
    EXPECT_TRUE(part.subkeys.empty());
  }
  // A file longer than the store's bound is read no further than the bound.
  std::string huge = magic;
  // A value of this size stays within `regMaxData`, so the size of the whole file is what stops
  // the reading.
  const std::string data(regMaxData - 64, 'x');
  AddRecord(huge, 'K', KeyBody(1, "big"));
  // Sixteen such values, with the magic and the key, come to 16776492 bytes, 724 short of the
  // bound. The loop therefore adds a seventeenth, and the bound falls inside that record.
  for (uint32_t i = 0; huge.size() <= regMaxStoreSize; ++i)
    AddRecord(huge, 'V', ValueBody(REG_BINARY, "v" + std::to_string(i), data));
  AddRecord(huge, 'E', "");
  EXPECT_FALSE(detail::DecodeTree(huge, part));
  ASSERT_EQ(part.subkeys.size(), 1u);
  EXPECT_GT(part.subkeys[0].values.size(), 10u);
  // What was kept must itself fit the bound, or it could not be stored again.
  EXPECT_LE(detail::EncodedSize(part), regMaxStoreSize);
}

TEST(RegistryFileStore, MakesItsPlacePrivate) {
  TempDir dir;
  const mode_t oldMask = umask(0); // the modes must not depend on the caller's mask
  const std::string path = dir.Path() + "/config/vertal/registry";
  RegistryFileStore store(path);
  int32_t answer = -1;
  EXPECT_TRUE(CountItems(Get(store, &answer)) == 0);
  EXPECT_EQ(answer, ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/config")); // reading makes nothing
  // Neither `config` nor `vertal` exists yet, so this first change has to make both levels as well
  // as the file and its lock.
  ASSERT_EQ(Put(store, SampleTree()), ERROR_SUCCESS);
  // The mask belongs to the whole process, so it is put back once the files have been made.
  umask(oldMask);
  EXPECT_EQ(ModeOf(dir.Path() + "/config"), 0700u);
  EXPECT_EQ(ModeOf(dir.Path() + "/config/vertal"), 0700u);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(path + ".lock"), 0600u);
  EXPECT_EQ(ReadFile(path), detail::EncodeTree(SampleTree()));
  // Only the file and its lock are left in the directory.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/config/vertal")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);
}

TEST(RegistryFileStore, StoresOverOneFileSeeEachOthersChanges) {
  TempDir dir;
  const std::string path = dir.Path() + "/registry";
  RegistryFileStore first(path), second(path);
  ASSERT_EQ(Put(first, SampleTree()), ERROR_SUCCESS);
  EXPECT_EQ(Get(second), SampleTree());
  // Each change is made to the file as it is then, so neither loses the other's.
  ASSERT_EQ(second.Update([](RegistryNode& root) {
    root.values.push_back(RegistryValue::Dword("second", 2));
    return ERROR_SUCCESS;
  }),
            ERROR_SUCCESS);
  ASSERT_EQ(first.Update([](RegistryNode& root) {
    root.values.push_back(RegistryValue::Dword("first", 1));
    return ERROR_SUCCESS;
  }),
            ERROR_SUCCESS);
  const RegistryNode seen = Get(second);
  // The three values are the sample's default and the two added ones, in the order the changes
  // were made. A store working from its own older copy would have dropped the other's value.
  ASSERT_EQ(seen.values.size(), 3u);
  EXPECT_EQ(seen.values[1].name, "second");
  EXPECT_EQ(seen.values[2].name, "first");
  // A refused change writes nothing.
  const std::string before = ReadFile(path);
  // The callback empties its working copy before refusing, so the unchanged file shows that the
  // copy was thrown away.
  EXPECT_EQ(first.Update([](RegistryNode& root) {
    root.subkeys.clear();
    return ERROR_INVALID_PARAMETER;
  }),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ReadFile(path), before);
}

TEST(RegistryFileStore, AWriteStoppedAtAnyByteLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.Path() + "/registry";
  RegistryFileStore plain(path);
  ASSERT_EQ(Put(plain, SampleTree()), ERROR_SUCCESS);
  const std::string before = ReadFile(path);
  // The new tree both loses a key and gains a value, so it can't be mistaken for the old tree or
  // for a leading part of it.
  RegistryNode changed = SampleTree();
  changed.subkeys.pop_back();
  changed.values.push_back(RegistryValue::Text("new", std::string(100, 'n')));
  const size_t newSize = detail::EncodeTree(changed).size();
  // This relies on the whole file being handed to `WriteAll` in one call: the limit holds per
  // call, so a file written in pieces would not fail at `newSize - 1`.
  for (size_t stop = 0; stop < newSize; ++stop) {
    StoppingStore stopping(path, stop);
    EXPECT_EQ(Put(stopping, changed), ERROR_CANTWRITE) << stop;
    EXPECT_EQ(ReadFile(path), before) << stop;
    // Reading through the store that has just failed shows that it does not go on to give the tree
    // it could not write.
    EXPECT_EQ(Get(stopping), SampleTree()) << stop;
  }
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    entries += entry.is_regular_file();
  EXPECT_EQ(entries, 2u); // the file and its lock: no temporary file is left
  // With exactly `newSize` bytes allowed the same change succeeds, so the failures above came from
  // the stop and not from the tree.
  StoppingStore whole(path, newSize);
  EXPECT_EQ(Put(whole, changed), ERROR_SUCCESS);
  EXPECT_EQ(Get(plain), changed);
}

TEST(RegistryFileStore, LeftoversOfAnInterruptedWriterAreRemoved) {
  TempDir dir;
  const std::string path = dir.Path() + "/registry";
  RegistryFileStore store(path);
  ASSERT_EQ(Put(store, SampleTree()), ERROR_SUCCESS);
  const std::string leftover = path + ".tmp-AbC123";
  // Twenty bytes hold the magic and only the start of the first record, as a writer stopped early
  // would leave them.
  WriteFile(leftover, detail::EncodeTree(SampleTree()).substr(0, 20));
  // This name has the same ending but does not begin with the store's file name, so the clean-up
  // must pass over it.
  const std::string other = dir.Path() + "/unrelated.tmp-AbC123";
  WriteFile(other, "keep");
  EXPECT_EQ(Get(store), SampleTree()); // the leftover is never read
  ASSERT_EQ(Put(store, RegistryNode()), ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(RegistryFileStore, ADamagedFileIsReadAsFarAsItIsSoundAndMendedByTheNextChange) {
  TempDir dir;
  const std::string path = dir.Path() + "/registry";
  const std::string bytes = detail::EncodeTree(SampleTree());
  // By the layout of `AddRecord` and `ValueBody`, the last 30 bytes are the end record (9) and the
  // record of "raw" (9 + 4 + 2 + 3 + 3 = 21). One value is lost and the rest stays readable.
  WriteFile(path, bytes.substr(0, bytes.size() - 30));
  RegistryFileStore store(path);
  int32_t answer = -1;
  const RegistryNode part = Get(store, &answer);
  // Damage is not a failure of the read: the answer is success, and `Damaged` tells the
  // difference.
  EXPECT_EQ(answer, ERROR_SUCCESS);
  EXPECT_TRUE(store.Damaged());
  EXPECT_TRUE(IsPrefixTree(part, SampleTree()));
  EXPECT_LT(CountItems(part), CountItems(SampleTree()));
  // The change starts from the part that could be read, and the result is written as a sound file.
  // The lost value does not come back.
  ASSERT_EQ(store.Update([](RegistryNode& root) {
    root.values.push_back(RegistryValue::Dword("added", 1));
    return ERROR_SUCCESS;
  }),
            ERROR_SUCCESS);
  EXPECT_FALSE(store.Damaged());
  // A new store has no memory of the earlier read, so this shows what is really on disk.
  RegistryFileStore fresh(path);
  RegistryNode expected = part;
  expected.values.push_back(RegistryValue::Dword("added", 1));
  EXPECT_EQ(Get(fresh), expected);
  EXPECT_FALSE(fresh.Damaged());
}

TEST(RegistryFileStore, RefusesPlacesOthersMayWrite) {
  TempDir dir;
  const std::string bytes = detail::EncodeTree(SampleTree());
  const struct {
    const char* what;
    // Runs just before its store is made, with the temporary directory as argument, and leaves
    // behind the one condition to be refused.
    std::function<std::string(const std::string&)> prepare; // gives the store's path
  } cases[] = {
      {"a directory others may write",
       [&](const std::string& d) {
         mkdir((d + "/open").c_str(), 0777);
         // `mkdir` applies the process's mask, so the write bits for others have to be set
         // afterwards.
         chmod((d + "/open").c_str(), 0777);
         WriteFile(d + "/open/registry", bytes);
         return d + "/open/registry";
       }},
      {"a file others may write",
       [&](const std::string& d) {
         WriteFile(d + "/shared", bytes, 0666);
         return d + "/shared";
       }},
      {"a link at the file's name",
       [&](const std::string& d) {
         // The target is a sound file with mode 0600, so the link is the only reason to refuse.
         WriteFile(d + "/target", bytes);
         symlink((d + "/target").c_str(), (d + "/link").c_str());
         return d + "/link";
       }},
      {"a directory at the file's name",
       [&](const std::string& d) {
         mkdir((d + "/dir").c_str(), 0700);
         return d + "/dir";
       }},
      {"a relative path", [&](const std::string&) { return std::string("config/registry"); }},
      {"an empty path", [&](const std::string&) { return std::string(); }},
  };
  for (const auto& c : cases) {
    const std::string path = c.prepare(dir.Path());
    RegistryFileStore store(path);
    int32_t answer = -1;
    Get(store, &answer);
    EXPECT_EQ(answer, ERROR_ACCESS_DENIED) << c.what;
    // The tree offered is empty and would change the bytes of any file it reached, which gives the
    // check of `target` after the loop its meaning.
    EXPECT_EQ(Put(store, RegistryNode()), ERROR_ACCESS_DENIED) << c.what;
  }
  EXPECT_EQ(ReadFile(dir.Path() + "/target"), bytes); // nothing was written through the link
}

TEST(RegistryFileStore, DefaultPathFollowsTheUsersConfigurationDirectory) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // The values are copied before the first `setenv`, which may invalidate the pointers. After that
  // the pointers serve only to tell whether a variable was set.
  const std::string savedConfig = oldConfig ? oldConfig : "", savedHome = oldHome ? oldHome : "";
  const struct {
    const char* config;
    const char* home;
    const char* path;
  } cases[] = {
      {"/conf", "/home/u", "/conf/vertal/registry"},
      {"relative", "/home/u", "/home/u/.config/vertal/registry"},
      {nullptr, "/home/u", "/home/u/.config/vertal/registry"},
      {"", "/home/u", "/home/u/.config/vertal/registry"},
  };
  for (const auto& c : cases) {
    if (c.config)
      setenv("XDG_CONFIG_HOME", c.config, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(DefaultRegistryPath(), c.path) << (c.config ? c.config : "unset");
  }
  // A variable that was unset is removed again, because leaving it empty would not be the same
  // environment.
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST(RegistryFileStore, AReplaceThatCannotBeWrittenKeepsTheOldValues) {
  // The links of a key rewritten while the disk gives out: either all new or all old, never none.
  TempDir dir;
  const std::string path = dir.Path() + "/registry";
  // The sample tree takes far more than 40 bytes even without its fields, so this store can read
  // the file but not rewrite it. The starting tree is therefore written through `plain`.
  StoppingStore store(path, 40);
  RegistryFileStore plain(path);
  ASSERT_EQ(Put(plain, SampleTree()), ERROR_SUCCESS);
  RegistryStore* old = SetRegistryStore(&store);
  HKEY fields = nullptr;
  // Opening a key only reads, so it succeeds with full access on a store that can't write; the
  // failure comes with the first change.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "ODMA32.Vertal5\\Fields", KEY_ALL_ACCESS, &fields),
            ERROR_SUCCESS);
  EXPECT_EQ(RegReplaceValues(fields, nullptr, {RegistryValue::Dword("Other", 0x40000007u)}), ERROR_CANTWRITE);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "ODMA32.Vertal5\\Fields"), ERROR_CANTWRITE);
  RegCloseKey(fields);
  // `store` is a local object, so it must stop being the current store before it is destroyed.
  SetRegistryStore(old);
  EXPECT_EQ(Get(plain), SampleTree());
}

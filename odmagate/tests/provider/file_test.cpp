/*
 * Drives XFile over real files in temporary directories and compares what the object reports with
 * what stat, access and ReadWhole find on disk. The usual path is Open, then Seek with Read or
 * Write, then Close; in write mode the length on disk is checked after Close, because an open file
 * may be longer than its logical size. Sizes that matter are computed from XFile::ViewSize(), so
 * reads and writes fall on or across view boundaries on the machine at hand. lastFileError is
 * shared by the XFile objects, so it must be read before another call changes it.
 */
#include "odmagate/provider/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "odmagate/provider/file_error.h"
#include "odmagate/tests/provider/temp_directory.h"

using odmagate_test::ReadWhole;
using odmagate_test::TempDirectory;

namespace {

// Bytes that differ from place to place, so that a byte read from the wrong place shows.
std::string Pattern(size_t n, uint32_t seed) {
  // The standard fixes the output of mt19937, so a seed gives the same bytes in every run and a
  // failure can be repeated.
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

// A missing file also gives 0, so a result of 0 does not prove that the file is there.
uint64_t LengthOnDisk(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

} // namespace

TEST(XFile, ViewIsTwiceTheAllocationGranularity) {
  EXPECT_EQ(XFile::ViewSize() % 65536, 0u);
  // This is a lower bound: 131072 passes, and so does a larger multiple of 65536.
  EXPECT_GE(XFile::ViewSize(), 2u * 65536);
  // mmap accepts only file offsets that are multiples of the page size, so views can follow one
  // another only if a view is a whole number of pages.
  EXPECT_EQ(XFile::ViewSize() % static_cast<uint32_t>(sysconf(_SC_PAGESIZE)), 0u);
}

TEST(XFile, RefusesReservedDeviceNamesInAnyCase) {
  const TempDirectory dir;
  struct Case {
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {"COM3", true},         {"com3", true},   {"Com3.txt", true}, {"COM1.dat", true}, {"COM4", true},
      {"LPT1", true},         {"lpt9.x", true}, {"PRN", true},      {"aux.log", true},  {"CON", false},
      {"con.txt", false},     {"NUL", false},   {"COM5", false},    {"COM3x", false},   {"LPT10", false},
      {"COM3.tar.gz", false}, // its base name is COM3.tar
  };
  for (const Case& c : cases) {
    XFile file;
    const std::string path = dir / c.name;
    // readWrite alone creates a missing file. A refusal that came after the file system was
    // reached would therefore leave a file behind, which the Exists check below would show.
    const int32_t code = file.Open(path.c_str(), XFile::readWrite);
    if (c.refused) {
      EXPECT_EQ(code, fileInvalid) << c.name;
      EXPECT_EQ(lastFileError, fileInvalid) << c.name;
      EXPECT_FALSE(file.IsOpen()) << c.name;
      EXPECT_FALSE(Exists(path)) << c.name; // nothing was touched
    } else {
      EXPECT_EQ(code, fileOk) << c.name;
      EXPECT_TRUE(file.IsOpen()) << c.name;
    }
  }
}

TEST(XFile, OpenReportsWhatStandsInTheWay) {
  const TempDirectory dir;
  const std::string empty = dir.Write("empty.bin", "");
  const std::string some = dir.Write("some.bin", "abc");
  // A blocking open of a FIFO for reading waits until the other end is opened for writing. Nothing
  // here does that, so an Open that waited would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string name;
    uint32_t flags;
    int32_t code;
  };
  // Flags of 0 ask for read mode, which needs an existing file. readWrite creates the file but not
  // its directory, hence fileNotFound for missing/x.bin. No row may create missing.bin, because a
  // later row relies on its absence.
  const Case cases[] = {
      {dir / "missing.bin", 0, fileNotFound},
      {empty, 0, fileDeviceError}, // an empty file cannot be mapped
      {dir.Path(), 0, fileAccessDenied},
      {dir / "pipe", 0, fileInvalid}, // and it does not wait for a writer
      {dir / "pipe", XFile::readWrite, fileInvalid},
      {dir.Path() + "/", 0, fileInvalid}, // no file name
      {"", 0, fileInvalid},
      {"   ", 0, fileInvalid},
      {dir / "missing/x.bin", XFile::readWrite, fileNotFound},
      {some, XFile::readWrite | XFile::Disposition(XFile::createNew), fileSystemError},
      {dir / "missing.bin", XFile::readWrite | XFile::Disposition(XFile::truncateExisting), fileNotFound},
      {some, XFile::Disposition(XFile::truncateExisting), fileInvalid}, // read mode never truncates
      {some, XFile::Disposition(XFile::createAlways), fileInvalid},
      {some, XFile::Disposition(9), fileInvalid},
      {some, 0, fileOk},
      {some, XFile::Disposition(XFile::openExisting) | XFile::shareMask, fileOk}, // share modes ignored
  };
  for (const Case& c : cases) {
    XFile file;
    EXPECT_EQ(file.Open(c.name.c_str(), c.flags), c.code) << c.name << " " << std::hex << c.flags;
    EXPECT_EQ(file.IsOpen(), c.code == fileOk) << c.name;
  }
  XFile file;
  EXPECT_EQ(file.Open(nullptr, 0), fileInvalid);
  // Read after the whole table has run, this shows that the refused truncateExisting, createAlways
  // and createNew opens left the contents alone, and did not cut the file before reporting the
  // error.
  EXPECT_EQ(ReadWhole(some), "abc");
  EXPECT_EQ(LengthOnDisk(empty), 0u);
}

TEST(XFile, KeepsTheNameWithoutBlanks) {
  const TempDirectory dir;
  const std::string path = dir.Write("named.bin", "x");
  XFile file;
  // The blanks and the tab must be dropped before the file is looked up, or no such file would be
  // found. GetName then gives the trimmed path, and an empty string once the file is closed.
  ASSERT_EQ(file.Open(("  " + path + " \t").c_str(), 0), fileOk);
  EXPECT_EQ(file.GetName(), path);
  EXPECT_FALSE(file.IsWriteMode());
  EXPECT_EQ(file.Close(), fileOk);
  EXPECT_EQ(file.GetName(), "");
}

TEST(XFile, ReadIsCutAtTheEnd) {
  const TempDirectory dir;
  const std::string content = Pattern(1000, 1);
  const std::string path = dir.Write("data.bin", content);
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), 0), fileOk);
  uint64_t size = 0;
  EXPECT_EQ(file.Size(&size), fileOk);
  EXPECT_EQ(size, 1000u);
  // Origin 2 counts from the end, so the position becomes 1000 - 10 = 990 and only 10 of the 512
  // bytes asked for below can be read.
  ASSERT_EQ(file.Seek(-10, 2), fileOk);
  char buffer[512];
  uint32_t done = 0;
  EXPECT_EQ(file.Read(buffer, sizeof buffer, &done), fileOk);
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(std::string(buffer, done), content.substr(990));
  EXPECT_TRUE(file.AtEnd());
  // Reading at the end is a success with a count of 0, so a caller must look at the count, not the
  // code, to know when to stop.
  EXPECT_EQ(file.Read(buffer, sizeof buffer, &done), fileOk);
  EXPECT_EQ(done, 0u);
  // A null result pointer gives fileNoMemory here, unlike the null name in Open, which gives
  // fileInvalid.
  EXPECT_EQ(file.Size(nullptr), fileNoMemory);
}

TEST(XFile, ReadsAcrossViewsInOrder) {
  const TempDirectory dir;
  const uint32_t view = XFile::ViewSize();
  const std::string content = Pattern(3 * view + view / 2 + 17, 2);
  const std::string path = dir.Write("big.bin", content);
  // Chunks of view - 1 and view + 1 bytes shift by one byte against the view boundary with each
  // read, a chunk of view bytes stays aligned with it, and 3 * view makes one read span several
  // views.
  for (uint32_t chunk : {1u, 7777u, view - 1, view, view + 1, 3 * view}) {
    XFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0), fileOk);
    std::string read;
    std::string buffer(chunk, '\0');
    uint32_t done = 0;
    // The last chunk may be short, so only a read of 0 bytes ends the loop.
    do {
      ASSERT_EQ(file.Read(buffer.data(), chunk, &done), fileOk);
      read.append(buffer, 0, done);
    } while (done > 0);
    EXPECT_EQ(read.size(), content.size()) << chunk;
    // EXPECT_EQ would print both strings, hundreds of kilobytes long, on a mismatch.
    EXPECT_TRUE(read == content) << chunk;
  }
}

TEST(XFile, ReadsAtRandomPlacesAsTheFileHoldsThem) {
  const TempDirectory dir;
  const uint32_t view = XFile::ViewSize();
  const std::string content = Pattern(5 * view + 123, 3);
  const std::string path = dir.Write("random.bin", content);
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), XFile::randomAccess), fileOk);
  std::mt19937 random(4);
  std::string buffer(2 * view + 10, '\0');
  for (int i = 0; i < 300; ++i) {
    // The + 1 lets the position equal the file size, a valid place to seek to, where the read must
    // give 0 bytes.
    const uint64_t at = random() % (content.size() + 1);
    // The count is at most 2 * view + 9, one less than the buffer. Starting on the last byte of a
    // view, such a read touches four views: 1 byte, two full views and 8 bytes.
    const uint32_t count = random() % (2 * view + 10);
    uint64_t position = 0;
    ASSERT_EQ(file.Seek(static_cast<int64_t>(at), 0, &position), fileOk);
    ASSERT_EQ(position, at);
    uint32_t done = 0;
    ASSERT_EQ(file.Read(buffer.data(), count, &done), fileOk);
    const size_t expected = std::min<size_t>(count, content.size() - at);
    ASSERT_EQ(done, expected) << at << " " << count;
    ASSERT_EQ(buffer.compare(0, done, content, at, done), 0) << at << " " << count;
    ASSERT_EQ(file.Position(), at + done);
  }
}

TEST(XFile, SeekMovesWithinTheRulesOfItsMode) {
  const TempDirectory dir;
  const std::string path = dir.Write("seek.bin", Pattern(100, 5));
  struct Case {
    bool write;
    uint64_t start;
    int64_t offset;
    int32_t origin;
    int32_t code;
    uint64_t position; // afterwards
  };
  // The file has 100 bytes. Read mode limits each origin to 0..100: 50 - 80 gives -30 and becomes
  // 0, while 50 + 51 is refused. Write mode keeps that limit for origin 0 but lets origins 1 and 2
  // pass the end, as 50 + 100 = 150 and 100 + 7 = 107 show. INT64_MAX added to 50 does not fit in
  // an int64_t and must be refused, not wrapped.
  const Case cases[] = {
      {false, 50, 10, 0, fileOk, 10},
      {false, 50, 100, 0, fileOk, 100},
      {false, 50, 101, 0, fileBadPosition, 50},
      {false, 50, -5, 0, fileOk, 0}, // a negative result becomes 0
      {false, 50, 20, 1, fileOk, 70},
      {false, 50, 51, 1, fileBadPosition, 50},
      {false, 50, -80, 1, fileOk, 0},
      {false, 50, -10, 2, fileOk, 90},
      {false, 50, 1, 2, fileBadPosition, 50},
      {false, 50, 0, 3, fileBadPosition, 50},
      {false, 50, 0, -1, fileBadPosition, 50},
      {true, 50, 101, 0, fileBadPosition, 50},
      {true, 50, 100, 1, fileOk, 150}, // write mode accepts beyond the end from here
      {true, 50, 7, 2, fileOk, 107},
      {true, 50, INT64_MAX, 1, fileBadPosition, 50},
      {true, 50, 0, 7, fileBadPosition, 50},
  };
  for (const Case& c : cases) {
    XFile file;
    ASSERT_EQ(file.Open(path.c_str(), c.write ? uint32_t{XFile::readWrite} : 0u), fileOk);
    ASSERT_EQ(file.Seek(static_cast<int64_t>(c.start), 0), fileOk);
    // No row ends at 12345, so finding it unchanged shows that a failed Seek does not write its
    // result.
    uint64_t reported = 12345;
    EXPECT_EQ(file.Seek(c.offset, c.origin, &reported), c.code) << c.offset << " from " << c.origin;
    EXPECT_EQ(file.Position(), c.position) << c.offset << " from " << c.origin;
    EXPECT_EQ(reported, c.code == fileOk ? c.position : 12345u);
    // A successful Seek sets lastFileError to fileOk too, so an older code does not survive it.
    EXPECT_EQ(lastFileError, c.code);
  }
}

TEST(XFile, WritesPastAViewAndClosesAtTheLogicalSize) {
  const TempDirectory dir;
  const uint32_t view = XFile::ViewSize();
  const std::string content = Pattern(view + view / 2 + 3, 6);
  const std::string path = dir / "written.bin";
  {
    XFile file;
    ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite), fileOk);
    EXPECT_TRUE(file.IsWriteMode());
    size_t at = 0;
    // The sizes run 1000, 3001, 9004, 27013, 31040 and so on. The remainder keeps them at 50000 or
    // less, and the + 1 keeps them above 0, without which the loop could stop advancing.
    for (uint32_t chunk = 1000; at < content.size(); chunk = chunk * 3 % 50000 + 1) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunk, content.size() - at));
      uint32_t done = 0;
      ASSERT_EQ(file.Write(content.data() + at, n, &done), fileOk);
      ASSERT_EQ(done, n);
      at += n;
    }
    // Size must report the bytes written, although the file on disk is longer while it is open.
    uint64_t size = 0;
    EXPECT_EQ(file.Size(&size), fileOk);
    EXPECT_EQ(size, content.size());
    EXPECT_GE(LengthOnDisk(path), 2u * view); // the room the mapping keeps: the view holding the end
    EXPECT_EQ(file.Close(), fileOk);
  }
  // Close has to cut off the spare room, or the file would keep bytes that were never written.
  EXPECT_EQ(LengthOnDisk(path), content.size());
  EXPECT_TRUE(ReadWhole(path) == content);
}

TEST(XFile, WriteModeKeepsAndOverwritesAnExistingFile) {
  const TempDirectory dir;
  const std::string path = dir.Write("existing.bin", "0123456789");
  XFile file;
  // Without a disposition, readWrite opens an existing file with its contents intact.
  ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite), fileOk);
  ASSERT_EQ(file.Seek(3, 0), fileOk);
  uint32_t done = 0;
  ASSERT_EQ(file.Write("abc", 3, &done), fileOk);
  char buffer[16];
  ASSERT_EQ(file.Seek(0, 0), fileOk);
  ASSERT_EQ(file.Read(buffer, sizeof buffer, &done), fileOk);
  EXPECT_EQ(std::string(buffer, done), "012abc6789");
  // Beyond the end from the current position: the gap reads as zeros.
  ASSERT_EQ(file.Seek(5, 1), fileOk);
  ASSERT_EQ(file.Write("!", 1, &done), fileOk);
  // The read above stopped at the end, 10, so the seek went to 15 and the write ended at 16. Bytes
  // 10 to 14 are the gap.
  EXPECT_EQ(file.Position(), 16u);
  ASSERT_EQ(file.Close(), fileOk);
  EXPECT_EQ(ReadWhole(path), std::string("012abc6789") + std::string(5, '\0') + "!");

  ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite | XFile::Disposition(XFile::createAlways)), fileOk);
  uint64_t size = 1;
  EXPECT_EQ(file.Size(&size), fileOk);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(file.Close(), fileOk);
  // Nothing was written since the open, so Close must leave a length of 0, whatever room the file
  // had while it was open.
  EXPECT_EQ(LengthOnDisk(path), 0u);
}

TEST(XFile, FarSeekInWriteModeStaysMapped) {
  const TempDirectory dir;
  const uint32_t view = XFile::ViewSize();
  const std::string path = dir / "far.bin";
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite), fileOk);
  // Several views past the end: the view there must lie inside the file.
  ASSERT_EQ(file.Seek(5 * static_cast<int64_t>(view) + 7, 1), fileOk);
  uint32_t done = 0;
  ASSERT_EQ(file.Write("xy", 2, &done), fileOk);
  ASSERT_EQ(file.Close(), fileOk);
  const std::string content = ReadWhole(path);
  ASSERT_EQ(content.size(), 5u * view + 9);
  EXPECT_EQ(content.substr(5u * view + 7), "xy");
  // The first byte that is not zero is the x itself, so the whole stretch before it reads as
  // zeros.
  EXPECT_EQ(content.find_first_not_of('\0'), 5u * view + 7);
}

TEST(XFile, TemporaryFileGoesAtClose) {
  const TempDirectory dir;
  const std::string path = dir / "scratch.tmp";
  {
    XFile file;
    ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite | XFile::temporary), fileOk);
    EXPECT_EQ(file.WriteText("scratch"), fileOk);
    EXPECT_TRUE(Exists(path));
  }
  EXPECT_FALSE(Exists(path));

  // A temporary file whose name has come to name another file leaves that one alone.
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite | XFile::temporary), fileOk);
  // The open file is now called moved.tmp, and the next line puts a different file under the old
  // name. Removing by name alone at Close would delete that one.
  ASSERT_EQ(std::rename(path.c_str(), (dir / "moved.tmp").c_str()), 0);
  dir.Write("scratch.tmp", "someone else's");
  EXPECT_EQ(file.Close(), fileOk);
  EXPECT_EQ(ReadWhole(path), "someone else's");
}

TEST(XFile, TypedValuesGoBothWays) {
  const TempDirectory dir;
  const std::string path = dir / "typed.bin";
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite), fileOk);
  EXPECT_EQ(file.WriteByte(0xA5), fileOk);
  EXPECT_EQ(file.WriteWord(0xBEEF), fileOk);
  EXPECT_EQ(file.WriteDword(0xDEADBEEFu), fileOk);
  EXPECT_EQ(file.WriteQword(0x0123456789ABCDEFull), fileOk);
  EXPECT_EQ(file.WriteText("line one\nline two"), fileOk);
  // The text counts 17 bytes, 8 + 1 + 8, so WriteText does not store the terminating NUL.
  EXPECT_EQ(file.Position(), 1u + 2 + 4 + 8 + 17);
  EXPECT_EQ(file.WriteText(nullptr), fileInvalid);
  ASSERT_EQ(file.Close(), fileOk);

  ASSERT_EQ(file.Open(path.c_str(), 0), fileOk);
  uint8_t b = 0;
  uint16_t w = 0;
  uint32_t d = 0;
  uint64_t q = 0;
  // The file holds no type marks, so the reads must follow the order and widths of the writes.
  EXPECT_EQ(file.ReadByte(b), fileOk);
  EXPECT_EQ(file.ReadWord(w), fileOk);
  EXPECT_EQ(file.ReadDword(d), fileOk);
  EXPECT_EQ(file.ReadQword(q), fileOk);
  EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(w, 0xBEEF);
  EXPECT_EQ(d, 0xDEADBEEFu);
  EXPECT_EQ(q, 0x0123456789ABCDEFull);
  char line[64];
  uint32_t count = 0;
  EXPECT_EQ(file.ReadLine(line, sizeof line, &count), fileOk);
  EXPECT_STREQ(line, "line one\n");
  // The newline is kept in the line and counted: 8 characters and 1.
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(file.ReadLine(line, sizeof line, &count), fileOk);
  EXPECT_STREQ(line, "line two"); // the last line ends at the end of the file
  EXPECT_EQ(file.ReadLine(line, sizeof line, &count), fileEnd);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(file.Seek(-3, 2), fileOk);
  d = 7;
  EXPECT_EQ(file.ReadDword(d), fileEnd); // three bytes left
  // A typed read is all or nothing. Unlike Read, which would deliver the three bytes, it fails and
  // leaves the variable as it was.
  EXPECT_EQ(d, 7u);
  EXPECT_EQ(file.WriteByte(1), fileAccessDenied);
}

TEST(XFile, ReadLineStopsAtTheBufferAndAcrossViews) {
  const TempDirectory dir;
  const uint32_t view = XFile::ViewSize();
  std::string content = "short\n";
  // The filler is view - 9 bytes long, so the newline after bc is the last byte of the first view
  // and tail starts on the first byte of the second.
  content += std::string(view - content.size() - 3, 'a') + "bc\n" + "tail";
  const std::string path = dir.Write("lines.txt", content);
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), 0), fileOk);
  char small[4];
  uint32_t count = 0;
  EXPECT_EQ(file.ReadLine(small, sizeof small, &count), fileOk);
  EXPECT_STREQ(small, "sho"); // size - 1 bytes; the rest stays
  EXPECT_EQ(file.ReadLine(small, sizeof small, &count), fileOk);
  EXPECT_STREQ(small, "rt\n");
  std::string big(2 * view, '\0');
  // From view - 10 there are seven a's, then bc and the newline, 10 bytes that end exactly at the
  // view boundary. The next ReadLine must therefore start in a new view.
  ASSERT_EQ(file.Seek(view - 10, 0), fileOk);
  EXPECT_EQ(file.ReadLine(big.data(), static_cast<uint32_t>(big.size()), &count), fileOk);
  EXPECT_EQ(std::string(big.data()), "aaaaaaabc\n");
  EXPECT_EQ(file.ReadLine(big.data(), static_cast<uint32_t>(big.size()), &count), fileOk);
  EXPECT_EQ(std::string(big.data()), "tail");
  EXPECT_EQ(file.ReadLine(nullptr, 10, &count), fileInvalid);
  // A size of 0 leaves no room even for the terminating NUL.
  EXPECT_EQ(file.ReadLine(small, 0, &count), fileInvalid);
}

TEST(XFile, SetSizeCutsAndGrowsTheFile) {
  const TempDirectory dir;
  const std::string path = dir.Write("sized.bin", "0123456789");
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), 0), fileOk);
  EXPECT_EQ(file.SetSize(3), fileAccessDenied);
  ASSERT_EQ(file.Close(), fileOk);

  ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite), fileOk);
  ASSERT_EQ(file.Seek(8, 0), fileOk);
  EXPECT_EQ(file.SetSize(4), fileOk);
  // The position was 8, beyond the new end, so it is pulled back to 4. Growing the file further
  // down does not move it.
  EXPECT_EQ(file.Position(), 4u);
  EXPECT_TRUE(file.AtEnd());
  uint32_t done = 0;
  EXPECT_EQ(file.Write("xy", 2, &done), fileOk);
  EXPECT_EQ(file.SetSize(8), fileOk);
  EXPECT_EQ(file.Position(), 6u);
  ASSERT_EQ(file.Close(), fileOk);
  // The write at 4 made the size 6, and SetSize(8) added two bytes. They must be zeros: the digits
  // 6 and 7 that stood there before the cut must not come back.
  EXPECT_EQ(ReadWhole(path), std::string("0123xy") + std::string(2, '\0'));
}

TEST(XFile, SetTimesSetsAccessAndWriteTimes) {
  const TempDirectory dir;
  const std::string path = dir.Write("timed.bin", "t");
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), 0), fileOk);
  const timespec access = {1000000000, 5000}, write = {1200000000, 0};
  // The order is creation, access, write, and a null pointer leaves that time as it is. Read mode
  // is enough to set them.
  EXPECT_EQ(file.SetTimes(nullptr, &access, &write), fileOk);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, access.tv_sec);
  EXPECT_EQ(st.st_atim.tv_nsec, access.tv_nsec);
  EXPECT_EQ(st.st_mtim.tv_sec, write.tv_sec);
  const timespec later = {1300000000, 0};
  EXPECT_EQ(file.SetTimes(&later, nullptr, &later), fileOk); // creation ignored, access kept
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, access.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_sec, later.tv_sec);
}

TEST(XFile, ClosedFileRefusesEverything) {
  XFile file;
  char buffer[4];
  uint32_t done = 9;
  uint64_t size = 0;
  EXPECT_EQ(file.Read(buffer, 4, &done), fileInvalid);
  // The count is reset even when the call is refused, so a caller never adds up a stale 9.
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(file.Write(buffer, 4, &done), fileInvalid);
  EXPECT_EQ(file.Seek(0, 0), fileInvalid);
  EXPECT_EQ(file.Size(&size), fileInvalid);
  EXPECT_EQ(file.SetSize(0), fileInvalid);
  EXPECT_EQ(file.SetTimes(nullptr, nullptr, nullptr), fileInvalid);
  // Closing a file that is not open keeps the code a caller may still want to read.
  lastFileError = fileNotFound;
  EXPECT_EQ(file.Close(), fileOk);
  EXPECT_EQ(lastFileError, fileNotFound);
}

TEST(XFile, ClosingKeepsTheCodeOfAnEarlierFailure) {
  const TempDirectory dir;
  const std::string path = dir.Write("kept.bin", "data");
  {
    XFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0), fileOk);
    EXPECT_EQ(file.Seek(10, 0), fileBadPosition);
  } // destroyed, and closed, here
  // The destructor closes the file successfully, yet the code of the failed Seek must remain. The
  // second half checks the same for an explicit Close.
  EXPECT_EQ(lastFileError, fileBadPosition);
  XFile file;
  ASSERT_EQ(file.Open(path.c_str(), XFile::readWrite), fileOk);
  EXPECT_EQ(file.Write(nullptr, 1, nullptr), fileInvalid);
  EXPECT_EQ(file.Close(), fileOk);
  EXPECT_EQ(lastFileError, fileInvalid);
}

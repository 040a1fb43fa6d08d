// XFile: a file read or written through a mapped view that slides along it, so that large files are
// read without loading them and without a system call per read.
//
// The view is ViewSize() bytes (twice an allocation granularity of 64 KiB) at a multiple of its
// size. Read mode maps no more than the file holds. Write mode lengthens the file, whenever the view
// moves, to one view beyond its logical size and to the end of the view, so that writing at the end
// needs no call per write, and cuts the file to its logical size when it is closed.
//
// Every operation returns a module code (file_error.h) and keeps it in lastFileError (Close only
// when it fails). An operation on a file that is not open gives 7.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

class XFile {
public:
  // Bits of the flags word.
  enum : uint32_t {
    readWrite = 0x1,      // read and write mode; without it read mode
    randomAccess = 0x100, // read mode: the file is read at random places rather than in order
    temporary = 0x8000,   // write mode: the file is deleted when it is closed
    dispositionMask = 0xFF0000,
    shareMask = 0xFF000000, // share modes mean nothing here: ignored
  };
  // Creation dispositions, placed in bits 16 to 23 by Disposition(). 0 is openAlways in write mode
  // and openExisting in read mode.
  enum : uint32_t { createNew = 1, createAlways = 2, openExisting = 3, openAlways = 4, truncateExisting = 5 };
  static constexpr uint32_t Disposition(uint32_t disposition) { return disposition << 16; }

  // The view size, read once per process: 128 KiB, or two pages when pages are larger than 64 KiB.
  static uint32_t ViewSize();

  XFile();
  // Closes the file.
  ~XFile();
  XFile(const XFile&) = delete;
  XFile& operator=(const XFile&) = delete;

  // Opens `name` (leading and trailing blanks removed; the name is kept so) with `flags`; an open file
  // is closed first. Refused with 7, and nothing opened, when the name has no file name to form a
  // base name from, or its base name (the file name without extension) is one of the reserved device
  // names PRN, AUX, LPT1 to LPT9 and COM1 to COM4 in any letter case (CON and NUL are not refused),
  // or the disposition is unknown, or read mode is asked to truncate (createAlways, truncateExisting).
  // Only regular files open (a directory gives 9, any other kind 7), without blocking on a pipe.
  // - write mode: read and write access; the size is the file's size; the file is lengthened by one
  //   view and a writable view is mapped at offset 0. A new file gets mode 0666 (0600 when
  //   temporary) less the process's umask.
  // - read mode: read access; the size is the file's size; a view of the smaller of the view size and
  //   the file size is mapped at offset 0. An empty file cannot be mapped: 12.
  // Any failure closes what was opened.
  int32_t Open(const char* name, uint32_t flags);
  bool IsOpen() const { return fd_ >= 0; }
  // The name as opened (trimmed); empty when not open.
  const std::string& GetName() const { return name_; }
  uint32_t GetFlags() const { return flags_; }
  bool IsWriteMode() const { return (flags_ & readWrite) != 0; }

  // The logical size into `size`; 2 when `size` is null.
  int32_t Size(uint64_t* size);
  // The current position.
  uint64_t Position() const { return position_; }
  // Moves the position: origin 0 from the start, 1 from the current position, 2 from the end; a
  // negative result becomes 0. A position beyond the end is refused with 4 in read mode for every
  // origin and in write mode for origin 0 (write mode accepts it from origins 1 and 2); any other
  // origin gives 4. On success the new position goes to `position` when that is not null.
  int32_t Seek(int64_t offset, int32_t origin, uint64_t* position = nullptr);

  // Copies up to `count` bytes from the position on, cut to the bytes left before the end, and moves
  // the position past them; `done` (when not null) receives the bytes copied. 0 also when the count
  // was cut; 12 when a view cannot be mapped (with the bytes copied before). Without a mapping (after
  // SetSize could not map again) it reads through the system, and fewer bytes than asked give 5.
  int32_t Read(void* buffer, uint32_t count, uint32_t* done);
  // Write mode: copies `count` bytes at the position through the view, moves the position past them
  // and raises the logical size to it; `done` receives the bytes written. 12 when a view cannot be
  // mapped, 3 when the file cannot be lengthened for lack of room; without a mapping it writes
  // through the system, and fewer bytes than asked give 12. Read mode: 9.
  int32_t Write(const void* buffer, uint32_t count, uint32_t* done);

  // Unmaps the view; in write mode cuts the file to its logical size, and deletes a temporary file
  // (when its name still names the file opened); closes the file. The first failure is returned and
  // kept in lastFileError; a close that succeeds, or of a file that is not open, leaves lastFileError
  // as it was, so that the destructor never hides the failure of an earlier call.
  int32_t Close();

  // Reads exactly 1, 2, 4 or 8 bytes (native byte order); 5 when fewer came, the value then unchanged.
  int32_t ReadByte(uint8_t& value);
  int32_t ReadWord(uint16_t& value);
  int32_t ReadDword(uint32_t& value);
  int32_t ReadQword(uint64_t& value);
  // Writes exactly 1, 2, 4 or 8 bytes; fewer written give 3 for one byte and 5 for the others.
  int32_t WriteByte(uint8_t value);
  int32_t WriteWord(uint16_t value);
  int32_t WriteDword(uint32_t value);
  int32_t WriteQword(uint64_t value);
  // Reads bytes up to and including a line feed into `buffer` of `size` bytes, at most size - 1 of
  // them (the rest of a longer line stays for the next call), and ends them with a NUL; `count`
  // receives their number. 5 (and an empty text) at the end of the file; 7 for no buffer.
  int32_t ReadLine(char* buffer, uint32_t size, uint32_t* count);
  // Writes the text without its NUL; 12 when fewer bytes were written.
  int32_t WriteText(const char* text);

  // Write mode: the file's end and the logical size become `size`; the position is cut to it and the
  // view mapped again there. Read mode: 9.
  int32_t SetSize(uint64_t size);
  // The position equals the logical size.
  bool AtEnd() const { return position_ == size_; }
  // Sets the times of last access and last write (null: unchanged). This system keeps no creation
  // time: `creation` is ignored.
  int32_t SetTimes(const timespec* creation, const timespec* access, const timespec* write);

private:
  // Maps the view that holds the position in place of the view before (in read mode none at the end
  // of the file); in write mode the file is first lengthened to cover the view and one view beyond
  // the logical size.
  int32_t Remap();
  // Remap when no view holds the position; 12 when none can (at the end of the file in read mode).
  int32_t ViewAtPosition();
  // Unmaps the view and gives up its region.
  void Unmap();
  bool ViewHolds(uint64_t position) const {
    return view_ && position >= viewOffset_ && position < viewOffset_ + viewLength_;
  }
  // Copies `count` bytes between `data` and the file at the position through the view (into the view
  // when `toView`), moving the view along and the position past them; `copied` receives the bytes
  // copied. The code of a view that cannot be mapped.
  int32_t CopyThroughView(char* data, uint32_t count, bool toView, uint32_t& copied);
  // The same through the system's reads or writes, up to the first failure or the end of the file.
  void TransferBySystem(char* data, uint32_t count, bool toFile, uint32_t& copied);
  int32_t ReadExactly(void* value, uint32_t count);
  int32_t WriteExactly(const void* value, uint32_t count, int32_t shortCode);

  int fd_;
  uint32_t flags_;
  uint64_t position_;
  uint64_t size_;       // logical size
  uint64_t fileLength_; // the file's length on disk while open in write mode
  bool mapped_;         // false after SetSize could not map again: the system's reads and writes serve
  char* region_;        // ViewSize() bytes of addresses where the views are mapped, null when none
  char* view_;          // region_ while a view is mapped there, else null
  uint64_t viewOffset_;
  uint64_t viewLength_;
  std::string name_;
  dev_t device_; // of the file opened, so that a temporary file is deleted only while its name names it
  ino_t inode_;
};

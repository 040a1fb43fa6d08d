// Operations on files and directories on disk.
//
// Each function returns a module code (file_error.h), also kept in lastFileError: 0 on success, 7
// for a missing (null) argument, else the code of the system's failure.
#pragma once

#include <cstdint>
#include <ctime>

// What IoGetFileInfo tells of a file.
struct IoFileInfo {
  uint64_t size;
  timespec writeTime; // of the last write, since 1970-01-01 00:00 UTC
};

// The size and last-write time of the file (or directory) `name`; `info` unchanged on failure.
int32_t IoGetFileInfo(const char* name, IoFileInfo* info);
// 0 for an existing directory, 6 for something else that exists, the code of the failure (6 when
// nothing is there) otherwise. A path ending in "/" is tested as the directory it names.
int32_t IoIsDirectory(const char* path);

// Copies the regular file `from` to `to` with its permission bits and last-write time; with
// `failIfExists` an existing `to` is refused (11), else it is replaced. Copying a file onto itself
// is refused with 8 and changes nothing. A copy that fails part way is deleted.
int32_t IoCopyFile(const char* from, const char* to, bool failIfExists);
// Deletes the file (a directory gives 9).
int32_t IoDeleteFile(const char* name);
// Moves (renames) a file or directory; an existing `to` is refused (11) and left as it is. A file is
// moved to another file system by a copy and a delete.
int32_t IoMoveFile(const char* from, const char* to);

// Makes the directory `path` (blanks around it removed) and every missing directory above it; 0
// also when it exists already. A file where a directory should be gives 7 (11 for the last one).
// The current directory is never changed.
int32_t IoCreateDirectories(const char* path);
// Removes an empty directory.
int32_t IoRemoveDirectory(const char* path);
// The current directory into `buffer` of `size` bytes: 26 without a buffer, 2 (and an empty text)
// when it does not fit.
int32_t IoGetCurrentDirectory(char* buffer, int32_t size);
int32_t IoSetCurrentDirectory(const char* path);

// Whether the file `name` may be written: 9 for a file without write permission for anyone or that
// this process may not write. A missing file is no failure here. With `tryCreate` a temporary file
// named by the seconds and milliseconds of the current time in hexadecimal and ".tmp" is created
// (exclusively, mode 0600; the next millisecond's name when one exists) in the file's directory and
// deleted again, and its failure is the answer.
int32_t IoTestWritable(const char* name, bool tryCreate);
// Opens the file for writing and closes it again, to learn whether it can be written, leaving its
// size and times as they were (restored when opening changed them); a file the test created is
// deleted again. A directory gives 9.
int32_t IoTouchTest(const char* name);

// Finding a file by a string of location codes.
#pragma once

#include <cstdint>

// Looks for the file `name` and copies the path found, with a NUL, into `result` of `size` bytes;
// returns a module code (file_error.h), also kept in lastFileError.
//
// - A null or empty name, or a null buffer: 7.
// - A name that holds a "/" is a path: its full path (absolute against the current directory and
//   normalised; 7 when that cannot be formed) is copied, with 0 when a file exists there and 28 when
//   none does (the result is filled all the same).
// - Otherwise each code of `locations` in turn gives a directory, the name is joined to it by
//   IoPathStr::AppendPath, and the first path where a file exists is copied with 0:
//     1  the directory of the host program (2 when it cannot be told)
//     2  the current directory (2 when it cannot be obtained)
//     3  /etc and 4 /usr/lib, the system's directories of settings and libraries
//     5  as 6 (there is no SYSTEM directory here)
//     6  the current directory, then each directory of PATH in order (relative ones taken against
//        the current directory); nothing found goes on with the next code
//   Other characters are skipped; a null `locations` has no codes. When the codes are used up: 6.
// "A file exists" means something that is not a directory. A path found that does not fit the
// buffer gives 2; every result but 0 and 28 leaves an empty text in the buffer.
int32_t FindFileByLocations(const char* name, char* result, int32_t size, const char* locations);

// Temporary files of the process, each under a name nobody else can guess or take.
//
// The files lie in a directory of the user's own: "vertal-<uid>" in $TMPDIR (when it is an
// absolute path; otherwise /tmp), made with mode 0700 and used only while it is a directory (not a
// link) that the user owns and nobody else may enter. Each file is created empty with O_EXCL and
// mode 0600 under a random name, so a name is given only with its file. The names given are held
// until released; those still held when the library unloads (at the latest when the process ends
// normally) are deleted then, so no file is left behind.
#pragma once

#include <string>

// The path of a new empty file as above; empty when none could be made (the directory cannot be
// made or is not the user's own, or the file system refuses). The flag of the original form
// (whether the file is to be created) is taken as true in either case: a name without its file
// could be taken by another process.
std::string GetUniqueSystemFileName(bool create);
// Deletes the file of a name that GetUniqueSystemFileName gave and forgets the name; false, and
// nothing deleted, for any other name.
bool ReleaseUniqueFileName(const std::string& name);

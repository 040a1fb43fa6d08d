#pragma once

// Every document file the stream library opens for reading (a catalog, a stream file) is first shown
// to the gate a process may install; a path the gate refuses is not opened and reads as missing.
// Without a gate every path may be read.
namespace vw3doc {

using FileReadGate = bool (*)(const char* path);

// Installs gate (null removes it) and answers the one it replaces.
FileReadGate SetFileReadGate(FileReadGate gate);

// Whether path may be opened for reading.
bool MayReadFile(const char* path);

} // namespace vw3doc

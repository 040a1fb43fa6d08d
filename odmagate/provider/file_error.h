// The module error codes of the provider's file and path utilities. Every function of those
// utilities reports a failure as one of these codes (0 is success) and keeps the code it returns
// in lastFileError.
#pragma once

#include <cstdint>

enum : int32_t {
  fileOk = 0,
  fileNoMemory = 2,     // out of memory, or a result longer than the caller's buffer
  fileDiskFull = 3,     // no room left on the device
  fileBadPosition = 4,  // a position outside the file
  fileEnd = 5,          // end of file, or fewer bytes read or written than asked
  fileNotFound = 6,     // no such file
  fileInvalid = 7,      // an invalid name or argument, a missing argument, a reserved device name
  fileShared = 8,       // the file or device is busy
  fileAccessDenied = 9, // access denied, a read-only file or file system
  fileSystemError = 11, // any other error of the system
  fileDeviceError = 12, // a device or input/output error, also a fault of a mapped view
  fileNetworkError = 13,
  fileTooManyOpen = 14,
  fileNoBuffer = 26,    // no buffer given for the current directory
  filePathMissing = 28, // an explicitly given path that does not exist
};

// The module code of a system error number (errno): ENOENT 6; EACCES, EPERM, EROFS and EISDIR 9;
// ENOSPC, EDQUOT and EFBIG 3; EMFILE and ENFILE 14; ENOMEM 2; EIO, ENXIO and ENODEV 12; EBUSY and
// ETXTBSY 8; EINVAL, ENAMETOOLONG and ENOTDIR 7; ENETDOWN and ENETUNREACH 13; 0 gives 0 and every
// other number 11.
int32_t FileErrorCode(int32_t systemError);

// The code the last utility call returned; a close that succeeds leaves it (see XFile::Close).
extern int32_t lastFileError;

/*
 * Checks the translation of errno values into the module's own file codes, and the numbers behind
 * those codes. The other file tests expect results from this same set of codes.
 */
#include "odmagate/provider/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>

// Several system errors share one code, so the original cannot be recovered from it. Whatever has
// no code of its own becomes fileSystemError, including values that are no errno at all, such as
// -1 and 100000.
TEST(FileErrorCode, MapsSystemErrorsToModuleCodes) {
  struct Case {
    int32_t systemError;
    int32_t code;
  };
  const Case cases[] = {
      {0, fileOk},
      {ENOENT, fileNotFound},
      {EACCES, fileAccessDenied},
      {EPERM, fileAccessDenied},
      {EROFS, fileAccessDenied},
      {EISDIR, fileAccessDenied},
      {ENOSPC, fileDiskFull},
      {EDQUOT, fileDiskFull},
      {EFBIG, fileDiskFull},
      {EMFILE, fileTooManyOpen},
      {ENFILE, fileTooManyOpen},
      {ENOMEM, fileNoMemory},
      {EIO, fileDeviceError},
      {ENXIO, fileDeviceError},
      {ENODEV, fileDeviceError},
      {EBUSY, fileShared},
      {ETXTBSY, fileShared},
      {EINVAL, fileInvalid},
      {ENAMETOOLONG, fileInvalid},
      {ENOTDIR, fileInvalid},
      {ENETDOWN, fileNetworkError},
      {ENETUNREACH, fileNetworkError},
      {EEXIST, fileSystemError},
      {EAGAIN, fileSystemError},
      {ENOTEMPTY, fileSystemError},
      {-1, fileSystemError},
      {100000, fileSystemError},
  };
  for (const Case& c : cases) EXPECT_EQ(FileErrorCode(c.systemError), c.code) << c.systemError;
}

TEST(FileErrorCode, CodesHaveTheirFixedValues) {
  // Callers and stored settings compare these numbers.
  const int32_t codes[] = {fileOk,           fileNoMemory,    fileDiskFull,    fileBadPosition,
                           fileEnd,          fileNotFound,    fileInvalid,     fileShared,
                           fileAccessDenied, fileSystemError, fileDeviceError, fileNetworkError,
                           fileTooManyOpen,  fileNoBuffer,    filePathMissing};
  // Paired with the codes above by position: index 9 is fileSystemError and must be 11. The loop
  // takes its length from the first array, so both need the same 15 entries in the same order.
  const int32_t values[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 26, 28};
  for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) EXPECT_EQ(codes[i], values[i]);
}

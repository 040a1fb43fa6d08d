#include "odmagate/provider/file_error.h"

#include <cerrno>

int32_t FileErrorCode(int32_t systemError) {
  switch (systemError) {
  case 0:
    return fileOk;
  case ENOENT:
    return fileNotFound;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR: // a directory opened as a file is refused as access, as the original system does
    return fileAccessDenied;
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return fileDiskFull;
  case EMFILE:
  case ENFILE:
    return fileTooManyOpen;
  case ENOMEM:
    return fileNoMemory;
  case EIO:
  case ENXIO:
  case ENODEV:
    return fileDeviceError;
  case EBUSY:
  case ETXTBSY:
    return fileShared;
  case EINVAL:
  case ENAMETOOLONG:
  case ENOTDIR: // a file where a directory of the path should be: the path is invalid
    return fileInvalid;
  case ENETDOWN:
  case ENETUNREACH:
    return fileNetworkError;
  default:
    return fileSystemError;
  }
}

int32_t lastFileError = fileOk;

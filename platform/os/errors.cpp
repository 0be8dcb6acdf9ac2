/*
 * Turns an errno value into the DOS error number that File's calls return, so every failure a
 * caller sees uses one numbering.
 */
#include "platform/os/errors.h"

#include <cerrno>

namespace os {

int dosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case EROFS: return kWriteProtected;
    case EAGAIN: return kLockViolation;
    case ENOSPC: case EDQUOT: case EFBIG: return kDiskFull;
    case EIO: return kDiskRead;
    // Any errno without a case of its own, zero included, falls back to general failure 31.
    default: return kGeneralFailure;
  }
}

}  // namespace os

#pragma once
// Maps operating-system error numbers to the DOS numbers the engine's texts are written for.
#include <stdexcept>
#include <string>

namespace os {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kWriteProtected = 19;
constexpr int kGeneralFailure = 31;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kInvalidParameter = 87;
constexpr int kDiskRead = 100;
constexpr int kDiskFull = 101;

// errno -> DOS number (ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4, EACCES/EPERM/EISDIR 5, EBADF 6,
// ENOMEM 8, EROFS 19, EAGAIN 33, ENOSPC/EDQUOT/EFBIG 101, EIO 100, other 31). A lock attempt
// refused with EACCES is a conflict, 33: File::lock maps that itself.
int dosErrorFromErrno(int err);

// A failure of a file operation, with its text and DOS number.
class DosError : public std::runtime_error {
 public:
  DosError(const std::string& text, int dosError) : std::runtime_error(text), dosError_(dosError) {}
  int dosError() const { return dosError_; }

 private:
  int dosError_;
};

}  // namespace os

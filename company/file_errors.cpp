/*
 * Maps the DOS error numbers of file operations to short phrases for messages.
 */
#include "company/file_errors.h"

#include "platform/os/errors.h"

namespace company {

std::string FileErrorReason(int dosError) {
  switch (dosError) {
    case os::kFileNotFound: return "the file does not exist";
    case os::kPathNotFound: return "the folder does not exist";
    case os::kAccessDenied: return "access denied";
    case os::kWriteProtected: return "the disk is write-protected";
    case os::kDiskRead: return "the disk could not be read";
    case os::kDiskFull: return "the disk is full";
    // Any number without a phrase still yields a reason, so a message never ends empty.
    default: return "error " + std::to_string(dosError);
  }
}

}  // namespace company

#include "company/file_copy.h"

#include <cstring>

#include "platform/os/errors.h"
#include "platform/os/replacing_file.h"

namespace company {
namespace {

std::string reason(int dosError) {
  switch (dosError) {
    case os::kFileNotFound: return "the file does not exist";
    case os::kPathNotFound: return "the folder does not exist";
    case os::kAccessDenied: return "access denied";
    case os::kWriteProtected: return "the disk is write-protected";
    case os::kDiskFull: return "the disk is full";
    case os::kInvalidParameter: return "a file cannot be copied onto itself";
    default: return "error " + std::to_string(dosError);
  }
}

}  // namespace

void CopyFileContents(const std::filesystem::path& source, const std::filesystem::path& target) {
  if (int error = os::copyFileReplacing(source, target))
    throw FileCopyError("Cannot copy \"" + source.string() + "\" to \"" + target.string() + "\": " +
                            reason(error) + ".",
                        error);
}

}  // namespace company

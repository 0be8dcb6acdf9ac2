#pragma once
// Copies a whole file for the company layer (template tables, saved reports, work copies).
#include <filesystem>

#include "platform/os/errors.h"

namespace company {

class FileCopyError : public os::DosError {
 public:
  using os::DosError::DosError;
};

// Copies every byte of `source` over `target`. The copy is written beside the target and
// renamed over it, so a failed copy leaves the old target as it was; copying a file onto
// itself is refused. Failures (missing source, folder not writable, disk full) throw
// FileCopyError naming both files.
void CopyFileContents(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace company

/*
 * Runs os::copyFileReplacing and turns any nonzero DOS error it returns into a FileCopyError whose
 * message names both files and a reason.
 */
#include "company/file_copy.h"

#include <cstring>

#include "company/file_errors.h"
#include "platform/os/codepage.h"
#include "platform/os/errors.h"
#include "platform/os/replacing_file.h"

namespace company {
namespace {

// The copy reports a file onto itself as os::kInvalidParameter, as the test expects; every other
// number gets FileErrorReason's phrase.
std::string reason(int dosError) {
  return dosError == os::kInvalidParameter ? "a file cannot be copied onto itself" : FileErrorReason(dosError);
}

}  // namespace

void CopyFileContents(const std::filesystem::path& source, const std::filesystem::path& target) {
  // Zero means copied; the error number is kept in the exception.
  if (int error = os::copyFileReplacing(source, target))
    throw FileCopyError("Cannot copy \"" + os::pathText(source) + "\" to \"" + os::pathText(target) + "\": " +
                            reason(error) + ".",
                        error);
}

}  // namespace company

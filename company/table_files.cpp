/*
 * Deletes a table's .dbf, .dbt and .mdx files in every letter case found. Each file is first
 * opened alone, so a file held by another open stops the removal and is kept.
 */
#include "company/table_files.h"

#include <system_error>

#include "platform/os/errors.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"

namespace fs = std::filesystem;

namespace company {
namespace {

TableRemoval::Outcome removeUnheld(const fs::path& file) {
  os::File held;
  const int rc = held.open(file, os::Access::ReadWrite, os::Share::Exclusive);
  // A file found by the search but gone by the time it is opened counts as removed.
  if (rc == os::kFileNotFound) return TableRemoval::Removed;
  if (rc == os::kSharingViolation) return TableRemoval::Held;
  if (rc != 0) return TableRemoval::Failed;
  std::error_code failed;
  // Deleted while the exclusive handle is still open, so no other open can take the file between
  // the check and the deletion.
  fs::remove(file, failed);
  held.close();
  return failed ? TableRemoval::Failed : TableRemoval::Removed;
}

}  // namespace

TableRemoval RemoveTableFiles(const fs::path& dbfPath) {
  for (const char* extension : {".dbf", ".dbt", ".mdx"})
    for (const fs::path& file : os::findEveryCase(fs::path(dbfPath).replace_extension(extension)))
      if (const TableRemoval::Outcome outcome = removeUnheld(file); outcome != TableRemoval::Removed)
        return {outcome, file};
  // Every file removed, or none existed: Removed, with an empty path.
  return {};
}

}  // namespace company

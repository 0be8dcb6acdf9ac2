/*
 * Splits, completes and expands file names, tests for and erases files, and asks the platform
 * layer for temporary names and free space. Each name goes through slashed before use, so
 * backslash separators work on Linux. Existing files are located through os::findExisting.
 * Outcomes are reported through the engine's shared FindResult, ErrorCode and SetError rather than
 * by exceptions.
 */
#include "engine/storage/file_names.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace fs = std::filesystem;

namespace qn {

namespace {

// Stored names and commands write folders with backslashes; Linux wants slashes.
std::string slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

SplitName SplitPath(const std::string& name) {
  const std::string path = slashed(name);
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder. For "/a/b.c/name", base is 7 and dot is
  // 4, so the extension is empty and the name is "name".
  const std::size_t ext = dot == std::string::npos || dot < base ? path.size() : dot;
  return {path.substr(0, base), path.substr(base, ext - base), path.substr(ext)};
}

std::string DefaultExt(const std::string& name, const std::string& ext) {
  const SplitName parts = SplitPath(name);
  if (!parts.ext.empty()) return parts.dir + parts.name + parts.ext;
  // An existing extension is kept as it is. Only a missing one is added, after trailing blanks are
  // trimmed: "CLIENTS  " becomes "CLIENTS.DBF".
  return parts.dir + RTrim(parts.name) + "." + ext;
}

std::string ForceExt(const std::string& name, const std::string& ext) {
  const SplitName parts = SplitPath(name);
  // No trimming here, so "CLIENTS  " becomes "CLIENTS  .DBF".
  return parts.dir + parts.name + "." + ext;
}

std::string JustName(const std::string& name) { return SplitPath(name).name; }

std::string FullPath(const std::string& name) {
  std::error_code error;
  const fs::path full = fs::absolute(slashed(name), error);
  // If the path cannot be made absolute, the slashed name comes back unchanged. Otherwise "." and
  // ".." segments and doubled slashes are removed lexically, without following links.
  return error ? slashed(name) : full.lexically_normal().string();
}

bool FileExist(const std::string& name) {
  std::error_code error;
  const bool found = !name.empty() && fs::is_regular_file(os::findExisting(slashed(name)), error);
  // A folder or an empty name also counts as not found.
  FindResult = found ? 0 : os::kFileNotFound;
  return found;
}

void EraseFiles(const std::string& mask) {
  ErrorCode = 0;
  // A name without wildcards is unlinked directly. A failure's errno is turned into the engine's
  // code by os::dosErrorFromErrno.
  if (mask.find_first_of("*?") == std::string::npos) {
    const fs::path file = os::findExisting(slashed(mask));
    if (::unlink(file.c_str()) != 0)
      SetError(static_cast<std::uint16_t>(os::dosErrorFromErrno(errno)), "Error erasing " + mask);
    return;
  }
  const fs::path full = FullPath(mask);
  const fs::path folder = os::findExisting(full.parent_path());
  int searchResult = 0;
  // The search result becomes both FindResult and ErrorCode. A mask that matches nothing therefore
  // leaves the not-found code set without calling SetError.
  const auto names = os::matchFiles(folder, full.filename().string(), searchResult);
  FindResult = searchResult;
  ErrorCode = static_cast<std::uint16_t>(searchResult);
  // Every match is attempted even after a failure. The failures are counted and reported once as
  // error 5.
  const auto failed = std::count_if(names.begin(), names.end(), [&](const fs::path& entry) {
    return ::unlink((folder / entry.filename()).c_str()) != 0;
  });
  if (failed > 0) SetError(5, "Could not erase " + std::to_string(failed) + " files like " + mask);
}

std::string UniqueFilename() {
  int error = 0;
  const fs::path name = os::uniqueTempFile(error);
  // On failure the caller gets an empty string, with the platform's error code set.
  if (error != 0) {
    SetError(static_cast<std::uint16_t>(error),
             "Error requesting unique file name [UniqueFilename]");
    return {};
  }
  return name.string();
}

std::uint64_t DiskFreeKB(const std::string& path) {
  // An empty path asks about the current folder.
  return os::diskFreeKB(path.empty() ? fs::path(".") : fs::path(slashed(path)));
}

}  // namespace qn

#include "platform/os/paths.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/os/codepage.h"
#include "platform/os/errors.h"

namespace fs = std::filesystem;

namespace os {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && upper1252(a) == upper1252(b);
}

// The names of `folder`'s entries that are `name` up to case, sorted so the answer does not
// depend on directory order.
std::vector<fs::path> entriesNamed(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec))
    if (sameIgnoringCase(it->path().filename().native(), name)) found.push_back(it->path().filename());
  std::sort(found.begin(), found.end());
  return found;
}

// DOS mask match with * (any run) and ? (one character), case-insensitive. Greedy with
// one backtrack point, so it stays linear-ish on any mask.
bool globMatch(std::string_view name, std::string_view mask) {
  std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || upper1252(mask[m]) == upper1252(name[n]))) {
      ++n, ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++, starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1, n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// As on DOS, a mask ending in ".*" also matches names without an extension, so "*.*"
// matches every name.
bool maskMatch(std::string_view name, std::string_view mask) {
  if (globMatch(name, mask)) return true;
  return mask.ends_with(".*") && name.find('.') == std::string_view::npos &&
         globMatch(name, mask.substr(0, mask.size() - 2));
}

}  // namespace

fs::path findExisting(const fs::path& path) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) return path;
  fs::path found = path.root_path();
  bool searching = true;  // false once a component is missing: nothing below it exists
  for (const fs::path& part : path.relative_path()) {
    const fs::path exact = found / part;
    if (searching && !fs::exists(fs::symlink_status(exact, ec))) {
      // The smallest of several names that differ only in case.
      if (const std::vector<fs::path> entries = entriesNamed(found, part.native()); !entries.empty()) {
        found /= entries.front();
        continue;
      }
      searching = false;
    }
    found = exact;
  }
  return found;
}

std::vector<fs::path> findEveryCase(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? findExisting(path.parent_path()) : fs::path();
  std::vector<fs::path> found = entriesNamed(folder, path.filename().native());
  for (fs::path& name : found) name = folder / name;
  return found;
}

fs::path folderPath(const fs::path& folder) {
  return folder.has_filename() || !folder.has_relative_path() ? folder : folder.parent_path();
}

fs::path tempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

fs::path uniqueTempFile(int& error) {
  std::string name = (tempFolder() / "QNPXXXXXX.tmp").native();
  const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    error = dosErrorFromErrno(errno);
    return {};
  }
  ::close(fd);
  error = 0;
  return name;
}

std::uint64_t diskFreeKB(const fs::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return 0x7FFFFFFF;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize / 1024;
}

std::vector<fs::path> matchFiles(const fs::path& folder, const std::string& mask, int& error) {
  std::vector<fs::path> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && maskMatch(it->path().filename().native(), mask))
      names.push_back(it->path().filename());
  }
  std::sort(names.begin(), names.end());
  error = names.empty() ? kFileNotFound : 0;
  return names;
}

}  // namespace os

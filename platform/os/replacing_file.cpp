#include "platform/os/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "platform/os/errors.h"
#include "platform/os/file.h"

namespace fs = std::filesystem;

namespace os {
namespace {

int lastError() { return dosErrorFromErrno(errno); }

// The process's umask. Reading it means setting it, which races with other threads creating
// files, so it is read once, while the program loads (see below), before any thread runs.
mode_t processUmask() {
  static const mode_t mask = [] {
    const mode_t read = ::umask(0);
    ::umask(read);
    return read;
  }();
  return mask;
}
[[maybe_unused]] const mode_t kUmaskReadAtLoad = processUmask();

// What open(O_CREAT, 0666) would give: mkostemp makes its files private.
mode_t newFileMode() { return 0666 & ~processUmask(); }

// The read and write bits of the regular file being replaced, or the usual ones for a new
// file. The rename replaces a link, not what it points to, so a link's target lends nothing;
// set-id bits never pass to new content.
mode_t inheritedMode(const fs::path& target) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 0777;
  return newFileMode();
}

// The name open() gives a temporary file of `target`: mkostemp's six letters or digits.
bool isTemporaryOf(const std::string& name, const std::string& target) {
  const std::string prefix = "." + target + ".";
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.end() - 6, name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Removes what writes of `target` killed mid-way left behind. A live write keeps its file's
// time fresh; one untouched this long belongs to a dead process.
void sweepStaleTemporaries(const fs::path& target) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string name = target.filename().string();
  const auto cutoff = fs::file_time_type::clock::now() - kStaleTemporaryAge;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code failed;
    if (!isTemporaryOf(it->path().filename().string(), name) ||
        it->symlink_status(failed).type() != fs::file_type::regular)
      continue;
    const auto written = it->last_write_time(failed);
    if (!failed && written < cutoff) fs::remove(it->path(), failed);
  }
}

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) {
    std::error_code ignored;
    fs::remove(temp_, ignored);
  }
  temp_.clear();
}

int ReplacingFile::open(const fs::path& target, Readers readers) {
  discard();
  target_ = target;
  sweepStaleTemporaries(target);
  // A hidden name beside the target: same file system, so the rename is atomic.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) return lastError();
  temp_ = pattern;
  ::fchmod(fd_, readers == Readers::OwnerOnly ? S_IRUSR | S_IWUSR : inheritedMode(target));
  return 0;
}

int ReplacingFile::write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return kInvalidHandle;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    if (n == 0) return kDiskFull;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

int ReplacingFile::write(std::string_view bytes) {
  return write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

int ReplacingFile::commit() {
  if (fd_ < 0) return kInvalidHandle;
  int result = ::fsync(fd_) == 0 ? 0 : lastError();
  if (result == 0 && ::close(fd_) != 0) result = lastError();
  else if (result != 0) ::close(fd_);
  fd_ = -1;
  if (result == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) result = lastError();
  if (result != 0) {
    discard();
    return result;
  }
  temp_.clear();
  return syncFolder(target_.parent_path());
}

int replaceFileContents(const fs::path& target, std::string_view bytes, Readers readers) {
  ReplacingFile file;
  if (int error = file.open(target, readers)) return error;
  if (int error = file.write(bytes)) return error;
  return file.commit();
}

int copyFileReplacing(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return kInvalidParameter;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return lastError();
  ReplacingFile out;
  int result = out.open(target);
  std::array<std::uint8_t, 1 << 16> buffer;
  while (result == 0) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = lastError();
    if (n <= 0) break;
    result = out.write(std::span(buffer.data(), static_cast<std::size_t>(n)));
  }
  ::close(in);
  return result == 0 ? out.commit() : result;
}

}  // namespace os

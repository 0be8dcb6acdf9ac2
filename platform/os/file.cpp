#include "platform/os/file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "platform/os/errors.h"

namespace os {
namespace {

// Builds the description of a byte range for the open-file-description lock calls; l_pid
// must be 0 for them.
struct flock lockRange(short type, std::uint64_t offset, std::uint64_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0;
  return range;
}

// One attempt at an open-file-description lock; a conflict is 33.
int setLock(int fd, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock range = lockRange(type, offset, length);
  if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return 0;
  return errno == EAGAIN || errno == EACCES ? kLockViolation : dosErrorFromErrno(errno);
}

bool validRange(std::uint64_t offset, std::uint64_t length) {
  return length > 0 && offset < kShareByte && length <= kShareByte - offset;
}

}  // namespace

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      reservedEnd_(std::exchange(other.reservedEnd_, 0)),
      reserveStep_(std::exchange(other.reserveStep_, 0)),
      writable_(other.writable_),
      share_(other.share_),
      path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    reservedEnd_ = std::exchange(other.reservedEnd_, 0);
    reserveStep_ = std::exchange(other.reserveStep_, 0);
    writable_ = other.writable_;
    share_ = other.share_;
    path_ = std::move(other.path_);
  }
  return *this;
}

int File::takeShareLock(bool exclusive) {
  const int error = setLock(fd_, exclusive ? F_WRLCK : F_RDLCK, kShareByte, 1);
  if (error == 0) share_ = exclusive ? Share::Exclusive : Share::DenyNone;
  return error == kLockViolation ? kSharingViolation : error;
}

int File::open(const std::filesystem::path& path, Access access, Share share) {
  close();
  writable_ = access == Access::ReadWrite;
  const int fd = ::open(path.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return dosErrorFromErrno(errno);
  fd_ = fd;
  path_ = path;
  int error = takeShareLock(share == Share::Exclusive && writable_);
  if (error == 0 && share == Share::Exclusive && !writable_ && heldByOthers())
    error = kSharingViolation;
  if (error != 0) close();
  return error;
}

int File::create(const std::filesystem::path& path, Share share) {
  close();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return dosErrorFromErrno(errno);
  fd_ = fd;
  writable_ = true;
  path_ = path;
  // Linux would truncate a file others hold open: holding the share byte exclusively first
  // proves nobody does.
  int error = takeShareLock(true);
  if (error == 0 && ::ftruncate(fd_, 0) != 0) error = dosErrorFromErrno(errno);
  if (error == 0 && share == Share::DenyNone) error = takeShareLock(false);
  if (error != 0) close();
  return error;
}

int File::createUnnamed(const std::filesystem::path& folder) {
  close();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, its name taken away at once.
    std::string name = (folder / "corrindel-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) return dosErrorFromErrno(errno);
  fd_ = fd;
  writable_ = true;
  share_ = Share::Exclusive;
  path_ = folder;
  return 0;
}

int File::setShare(Share share) {
  if (fd_ < 0) return kInvalidHandle;
  // Others who join meanwhile may cut the file back: space taken ahead is not counted on.
  reservedEnd_ = 0;
  return takeShareLock(share == Share::Exclusive && writable_);
}

int File::close() {
  if (fd_ < 0) return 0;
  // Space taken ahead and never written would stay allocated beyond the end; only an open
  // that holds the file alone may cut it to its size (another writer's end could move).
  std::uint64_t end = 0;
  if (reservedEnd_ > 0 && share_ == Share::Exclusive && writable_ && size(end) == 0 && end < reservedEnd_)
    cutBack(end);
  reservedEnd_ = reserveStep_ = 0;
  // The descriptor is gone even when close reports an error, so it is never retried.
  const int result = ::close(std::exchange(fd_, -1));
  path_.clear();
  return result == 0 ? 0 : dosErrorFromErrno(errno);
}

int File::readAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& got) const {
  got = 0;
  while (got < data.size()) {
    const ssize_t n = ::pread(fd_, data.data() + got, data.size() - got,
                              static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dosErrorFromErrno(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int File::writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (fd_ >= 0 && !writable_) return kAccessDenied;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dosErrorFromErrno(errno);
    if (n == 0) return kDiskFull;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int File::writeAt(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> pieces) {
  if (fd_ >= 0 && !writable_) return kAccessDenied;
  std::array<iovec, kMaxPieces> vector{};
  while (!pieces.empty()) {
    const std::size_t count = std::min(pieces.size(), kMaxPieces);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
      vector[i] = {const_cast<std::uint8_t*>(pieces[i].data()), pieces[i].size()};
      total += pieces[i].size();
    }
    // A short write leaves the rest of the vector to go again from where it stopped.
    std::size_t first = 0;
    while (total > 0) {
      const ssize_t n = ::pwritev(fd_, vector.data() + first, static_cast<int>(count - first), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return dosErrorFromErrno(errno);
      if (n == 0) return kDiskFull;
      auto done = static_cast<std::size_t>(n);
      offset += done;
      total -= done;
      while (first < count && done >= vector[first].iov_len) done -= vector[first++].iov_len;
      if (done > 0) {
        vector[first].iov_base = static_cast<std::uint8_t*>(vector[first].iov_base) + done;
        vector[first].iov_len -= done;
      }
    }
    pieces = pieces.subspan(count);
  }
  return 0;
}

int File::allocate(std::uint64_t offset, std::uint64_t length) {
  int rc = 0;
  do {
    rc = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return 0;
  return dosErrorFromErrno(errno);
}

int File::reserve(std::uint64_t offset, std::uint64_t length) {
  if (fd_ >= 0 && !writable_) return kAccessDenied;
  return allocate(offset, length);
}

int File::reserveAhead(std::uint64_t offset, std::uint64_t length) {
  if (fd_ >= 0 && !writable_) return kAccessDenied;
  const std::uint64_t end = offset + length;
  if (offset <= reservedEnd_ && end <= reservedEnd_) return 0;
  // From where the space taken stops, when the span starts inside it.
  const std::uint64_t from = offset <= reservedEnd_ ? reservedEnd_ : offset;
  reserveStep_ = std::clamp(reserveStep_ * 2, kReserveAheadLeast, kReserveAheadMost);
  if (allocate(from, end - from + reserveStep_) == 0) {
    reservedEnd_ = end + reserveStep_;
    return 0;
  }
  // A disk too full for the step may still hold the span itself.
  reserveStep_ = 0;
  const int rc = allocate(from, end - from);
  if (rc == 0) reservedEnd_ = end;
  return rc;
}

int File::size(std::uint64_t& bytes) const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return dosErrorFromErrno(errno);
  bytes = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int File::truncate(std::uint64_t bytes) {
  if (fd_ >= 0 && !writable_) return kAccessDenied;
  if (heldByOthers()) return kSharingViolation;
  return cutBack(bytes);
}

int File::cutBack(std::uint64_t bytes) {
  if (fd_ >= 0 && !writable_) return kAccessDenied;
  // Cutting drops the space allocated beyond the new end too.
  reservedEnd_ = std::min(reservedEnd_, bytes);
  return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0 ? 0 : dosErrorFromErrno(errno);
}

int File::sync() { return ::fdatasync(fd_) == 0 ? 0 : dosErrorFromErrno(errno); }

int File::lock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
  if (fd_ < 0) return kInvalidHandle;
  if (!validRange(offset, length)) return kInvalidParameter;
  if (exclusive && !writable_) return kAccessDenied;
  return setLock(fd_, exclusive ? F_WRLCK : F_RDLCK, offset, length);
}

int File::unlock(std::uint64_t offset, std::uint64_t length) {
  if (fd_ < 0) return kInvalidHandle;
  if (!validRange(offset, length)) return kInvalidParameter;
  return setLock(fd_, F_UNLCK, offset, length);
}

// Asks whether an exclusive lock on the share byte would be refused. Our own lock never
// conflicts with itself, so only other holders answer; asking instead of upgrading never
// makes another open fail in the meantime, and works on read-only descriptors too. When the
// question cannot be asked, the file counts as held: callers truncate only on a clear "no".
bool File::heldByOthers() {
  if (fd_ < 0 || share_ == Share::Exclusive) return false;
  return lockedByOthers(kShareByte, 1);
}

bool File::lockedByOthers(std::uint64_t offset, std::uint64_t length) const {
  if (fd_ < 0) return false;
  struct flock range = lockRange(F_WRLCK, offset, length);
  return ::fcntl(fd_, F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK;
}

bool File::sameFileAs(const File& other) const {
  struct stat mine {}, theirs {};
  return fd_ >= 0 && other.fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::fstat(other.fd_, &theirs) == 0 &&
         mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool File::stillNamed() const {
  struct stat mine {}, named {};
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && mine.st_nlink > 0 && ::stat(path_.c_str(), &named) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool File::onLocalDisk() const {
  struct statfs volume {};
  if (::fstatfs(fd_, &volume) != 0) return false;
  switch (static_cast<unsigned long>(volume.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

bool LockedByAnyone(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock range = lockRange(F_WRLCK, offset, length);
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

int syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dosErrorFromErrno(errno);
  const int rc = ::fsync(fd) == 0 ? 0 : dosErrorFromErrno(errno);
  ::close(fd);
  return rc;
}

const BootId& bootId() {
  static const BootId id = [] {
    BootId read{};
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string text;
    if (!std::getline(in, text)) return read;
    std::erase(text, '-');
    if (text.size() != 2 * read.size()) return read;
    for (std::size_t i = 0; i < read.size(); ++i) {
      const char* digits = text.data() + 2 * i;
      if (std::from_chars(digits, digits + 2, read[i], 16).ptr != digits + 2) return BootId{};
    }
    return read;
  }();
  return id;
}

}  // namespace os

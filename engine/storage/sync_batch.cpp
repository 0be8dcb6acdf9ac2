#include "engine/storage/sync_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/errors.h"

namespace qn {

namespace {

SyncBatch* open = nullptr;

// A sync through any descriptor of a file writes all of its data, also what the engine wrote
// through a descriptor it has closed since; a plain descriptor takes no share lock, so a
// file another program holds alone is synced too.
int syncFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os::dosErrorFromErrno(errno);
  const int rc = ::fdatasync(fd) == 0 ? 0 : os::dosErrorFromErrno(errno);
  ::close(fd);
  return rc;
}

}  // namespace

SyncBatch::SyncBatch() : outer_(open) { open = this; }

SyncBatch::~SyncBatch() {
  if (open == this) open = outer_;
}

int SyncBatch::Finish() {
  if (open == this) open = outer_;
  int failure = 0;
  for (const std::filesystem::path& path : files_)
    if (const int rc = syncFile(path); failure == 0) failure = rc;
  files_.clear();
  return failure;
}

bool SyncBatch::Defer(const std::filesystem::path& file) {
  if (!open) return false;
  open->files_.insert(file);
  return true;
}

bool SyncBatch::Open() { return open != nullptr; }

}  // namespace qn

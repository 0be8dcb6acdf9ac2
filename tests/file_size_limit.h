#pragma once
// Test support: a full disk for the process that writes.
#include <sys/resource.h>

#include <cstdint>

namespace testing_support {

// A full disk's stand-in for as long as it lives: any write of this process that would make a
// file longer than `bytes` is refused (EFBIG, with SIGXFSZ ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uintmax_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int) = nullptr;
};

}  // namespace testing_support

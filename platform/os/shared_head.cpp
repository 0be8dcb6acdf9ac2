/*
 * Maps a file's first bytes shared and writable, then serves each read or write from that memory
 * when the whole span lies inside the mapping, and otherwise through the file's readAt or writeAt.
 */
#include "platform/os/shared_head.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include "platform/os/errors.h"

namespace os {

SharedHead::~SharedHead() { unmap(); }

int SharedHead::map(const File& file, std::size_t bytes) {
  // Any earlier mapping is dropped first, so a failed map always leaves the head unmapped.
  unmap();
  if (!file.isOpen() || !file.writable_) return kAccessDenied;
  std::uint64_t size = 0;
  if (const int error = file.size(size)) return error;
  // A page wholly past the end would fault on its first touch: a short file is damaged.
  if (bytes == 0 || size < bytes) return kDiskRead;
  // The mapping starts at offset 0 and is shared, so stores reach the file's pages, which other
  // processes see.
  void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd_, 0);
  if (data == MAP_FAILED) return dosErrorFromErrno(errno);
  data_ = static_cast<std::uint8_t*>(data);
  bytes_ = bytes;
  return 0;
}

void SharedHead::unmap() {
  if (data_) ::munmap(data_, bytes_);
  data_ = nullptr;
  bytes_ = 0;
}

int SharedHead::read(const File& file, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) const {
  // A span that reaches even one byte past the mapping goes wholly through the file and is never
  // split.
  if (!holds(offset, out.size())) return file.readAt(offset, out, got);
  std::memcpy(out.data(), data_ + offset, out.size());
  got = out.size();
  return 0;
}

int SharedHead::write(File& file, std::uint64_t offset, std::span<const std::uint8_t> in) {
  if (!holds(offset, in.size())) return file.writeAt(offset, in);
  std::memcpy(data_ + offset, in.data(), in.size());
  return 0;
}

}  // namespace os

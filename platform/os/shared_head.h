#pragma once
// The first bytes of an open file on a local disk, mapped into memory and shared: every
// process of this machine that has the file open sees the same pages, so a read or a write
// through the head is the file's at once, without a system call. For the small counters a
// shared file keeps at its start and changes under a lock. Nobody may cut the file below the
// mapped bytes while they are mapped.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/os/file.h"

namespace os {

class SharedHead {
 public:
  SharedHead() = default;
  ~SharedHead();
  SharedHead(const SharedHead&) = delete;
  SharedHead& operator=(const SharedHead&) = delete;

  // Maps the first `bytes` of `file`, which must be open for writing, lie on a local disk
  // (File::onLocalDisk) and be at least that long: 0 or a DOS error, the head then unmapped.
  int map(const File& file, std::size_t bytes);
  void unmap();
  bool isMapped() const { return data_ != nullptr; }

  // Bytes of `file` (the file this head maps, if it maps one) at `offset`: in memory when
  // they are mapped, else through the file. As File::readAt and File::writeAt.
  int read(const File& file, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) const;
  int write(File& file, std::uint64_t offset, std::span<const std::uint8_t> in);

 private:
  bool holds(std::uint64_t offset, std::size_t length) const { return data_ && offset + length <= bytes_; }

  std::uint8_t* data_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace os

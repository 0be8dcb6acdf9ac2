#pragma once
// A stream over one blob (memo) value of a dataset's current record: a read or a write of
// the whole value, made by DataSet::CreateBlobStream and finished when it is destroyed.
#include <cstddef>
#include <cstdint>

namespace data {

enum class BlobStreamMode : std::uint8_t { Read, Write, ReadWrite };
enum class SeekOrigin : std::uint8_t { Begin, Current, End };

class BlobStream {
 public:
  virtual ~BlobStream() = default;
  // Bytes actually read or written.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // The new position.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
};

}  // namespace data

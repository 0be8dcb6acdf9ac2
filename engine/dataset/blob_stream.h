#pragma once
// TQnBlobStream: one read or one write of the memo of a dataset's active record, through
// the engine's memo stream. A write stores its text as a new memo when the stream is
// destroyed and puts the dataset into edit state with the new block in the record; a
// write of nothing clears the memo. The record reaches the table when the dataset posts.
#include <cstdint>

#include "platform/data/blob_stream.h"
#include "platform/data/field.h"

namespace qn {

class TQnDataSet;

class TQnBlobStream : public data::BlobStream {
 public:
  TQnBlobStream(TQnDataSet& dataSet, data::Field& field, data::BlobStreamMode mode, bool oemText);
  ~TQnBlobStream() override;
  TQnBlobStream(const TQnBlobStream&) = delete;
  TQnBlobStream& operator=(const TQnBlobStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, data::SeekOrigin origin) override;

 private:
  std::uint8_t* slot() const;
  TQnDataSet& dataSet_;
  data::Field& field_;
  data::BlobStreamMode mode_;
  bool written_ = false;
};

}  // namespace qn

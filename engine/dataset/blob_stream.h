#pragma once
// TQnBlobStream: one read or one write of the memo of a dataset's active record, through
// the engine's memo stream. A read of a memo that cannot be found (a block beyond the memo
// file, a damaged length) raises EQuenError with the record number. A write stores its text
// as a new memo when the stream is destroyed and puts the dataset into edit state with the
// new block in the record; a write of nothing clears the memo. A write the engine refuses
// (the memo lock, a damaged memo file, a full disk) leaves the record's block as it was
// and is told to the dataset, whose next post raises it. The record reaches the table when
// the dataset posts.
#include <cstdint>

#include "engine/dataset/qn_data_set.h"
#include "platform/data/blob_stream.h"
#include "platform/data/field.h"

namespace qn {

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
  std::int32_t previous_ = 0;  // the record's block before a write
  bool refused_ = false;
  MemoRefusal error_;
};

}  // namespace qn

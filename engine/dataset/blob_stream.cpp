/*
 * Streams one memo field of the dataset's active record through the engine's blob descriptor. The
 * constructor remembers the record's current block and opens the descriptor. Read, Write and Seek
 * each reselect the dataset's work area before calling the engine. The destructor closes the
 * descriptor and settles the record's block. It then tells the dataset the outcome.
 */
#include "engine/dataset/blob_stream.h"

#include "engine/dataset/qn_data_set.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/memo_stream.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"

namespace qn {

TQnBlobStream::TQnBlobStream(TQnDataSet& dataSet, data::Field& field, data::BlobStreamMode mode, bool oemText)
    : dataSet_(dataSet), field_(field), mode_(mode) {
  dataSet_.SelectArea("CreateBlobStream");
  // Kept so that a refused write can put the original block back.
  previous_ = SlotInt(slot());
  if (mode_ == data::BlobStreamMode::Read) {
    CreateBlobDescriptor(oemText, previous_, BlobMode::Read);
    if (ErrorCode != 0) RaiseEngineError(GetErrorText());
    return;
  }
  const std::int32_t block = CreateBlobDescriptor(oemText, previous_, BlobMode::Write);
  // A zero block from a write descriptor means refusal. The error is stored for the dataset, not
  // raised here.
  refused_ = block == 0;
  if (refused_)
    error_ = {ErrorCode, GetErrorText()};
  else
    SetSlotInt(slot(), block);
}

TQnBlobStream::~TQnBlobStream() {
  try {
    dataSet_.SelectArea("DestroyBlobStream");
    if (mode_ == data::BlobStreamMode::Write) {
      // Closing the descriptor can fail too, which turns the write into a refusal.
      if (!refused_ && !DestroyBlobDescriptor()) {
        refused_ = true;
        error_ = {ErrorCode, GetErrorText()};
      }
      if (refused_) {
        SetSlotInt(slot(), previous_);
      } else if (!written_ && SlotInt(slot()) != 0) {
        SetSlotInt(slot(), 0);
        written_ = true;
      }
      // Passes the final block, and the error only on refusal, before the dataset resumes field
      // writes.
      dataSet_.MemoWriteEnded(field_.FieldNo(), SlotInt(slot()), refused_ ? &error_ : nullptr);
      dataSet_.BeginFieldWrite();
    } else {
      DestroyBlobDescriptor();
    }
    if (written_ && !refused_) dataSet_.DataEvent(data::DataEvent::FieldChange, &field_);
  } catch (const std::exception& e) {
    // Destructors are implicitly noexcept, so an escaping exception would terminate the program.
    HandleException(e);
  }
}

std::uint8_t* TQnBlobStream::slot() const { return dataSet_.slot(dataSet_.ActiveBuffer(), field_.FieldNo()); }

std::size_t TQnBlobStream::Read(void* buffer, std::size_t count) {
  dataSet_.SelectArea("ReadBlobStream");
  return ReadBlobStream({static_cast<std::uint8_t*>(buffer), count});
}

std::size_t TQnBlobStream::Write(const void* buffer, std::size_t count) {
  dataSet_.SelectArea("WriteBlobStream");
  const std::size_t n = WriteBlobStream({static_cast<const std::uint8_t*>(buffer), count});
  if (n > 0) written_ = true;
  return n;
}

std::int64_t TQnBlobStream::Seek(std::int64_t offset, data::SeekOrigin origin) {
  dataSet_.SelectArea("SeekBlobStream");
  return SeekBlobStream(offset, static_cast<int>(origin));
}

}  // namespace qn

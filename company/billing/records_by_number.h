#pragma once
// Reads records of a table by their numbers alone: one read of the file each, without the
// index's bracket, the index's step or the neighbouring records a dataset's move fetches.
// For runs that already know which records they want (pass 2's slips, the finalize's work rows).
#include <cstdint>

#include "engine/dataset/qn_table.h"

namespace company::billing {

class RecordsByNumber {
 public:
  // The table's controls are off while the reads last, so it takes each record into its
  // buffer as it is read; it is in step with its area again when they end.
  explicit RecordsByNumber(qn::TQnTable& table);
  ~RecordsByNumber();
  RecordsByNumber(const RecordsByNumber&) = delete;
  RecordsByNumber& operator=(const RecordsByNumber&) = delete;

  // Makes record `record` the table's current one (RecNo, fields, RecordDeleted). False when
  // the file held no such record as the reads began; throws qn::EQuenError when it cannot be read.
  bool Read(std::int32_t record);

 private:
  qn::TQnTable& table_;
  std::int32_t count_ = 0;
};

}  // namespace company::billing

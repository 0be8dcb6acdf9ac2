#pragma once
// The records of one virtual file and where a new record goes in them.
//
// Records are copies of the caller's typed record, kept in file order: record n is
// records[n - 1], so record numbers are positions and shift when a record is added or
// removed before them. The append mode decides where a new record goes; the sorted modes
// order records by the byte-wise order of their keys.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/work_area.h"

namespace qn {

using VRecord = std::vector<std::uint8_t>;
// With the virtual file's area current, the key text of the record in its typed record.
using KeyMaker = std::function<std::string()>;
// The key of one record (the caller loads it where its key maker reads it).
using RecordKey = std::function<std::string(const VRecord&)>;

constexpr std::size_t kVFileKeyMax = 100;

inline bool IsSortedMode(LStatusType mode) {
  return mode == LStatusType::ASCENDING || mode == LStatusType::DESCENDING;
}

// The per-area state of a virtual file.
struct VFileList : LayerState {
  std::vector<VRecord> records;
  KeyMaker keyMaker;

  std::int32_t count() const { return static_cast<std::int32_t>(records.size()); }

  // Places a new record by `mode`, with `current` the area's current record number, and
  // returns the record's number. keyOf is called only in the sorted modes.
  std::int32_t add(VRecord record, LStatusType mode, std::int32_t current, const RecordKey& keyOf);

  // Writes record n. In the sorted modes the record is taken out and placed again, so a
  // changed key moves it; the result is its new number. Nothing changes when keyOf throws.
  std::int32_t rewrite(std::int32_t n, VRecord record, LStatusType mode, const RecordKey& keyOf);

  // Removes record n and returns the number that becomes current: the same number (the
  // next record), the new last record when n was the last, 0 when the list is empty.
  std::int32_t remove(std::int32_t n);
};

}  // namespace qn

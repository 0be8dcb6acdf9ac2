#include "engine/storage/vfile_list.h"

#include <algorithm>
#include <utility>

namespace qn {

namespace {

// Where a new record with key `key` goes in a sorted list of two or more records whose
// end keys it lies strictly between: the number of the record it goes after. Equal keys
// found on the way stop the search there, so the placement among equal keys is the one
// this halving reaches, not the first or last of them.
std::int32_t halvingPlace(const std::vector<VRecord>& records, const std::string& key, bool descending,
                          const RecordKey& keyOf) {
  const auto keyAt = [&](std::int32_t n) { return keyOf(records[static_cast<std::size_t>(n - 1)]); };
  const auto comesAfter = [&](const std::string& a, const std::string& b) { return descending ? a < b : a > b; };
  std::int32_t lo = 1;
  std::int32_t hi = static_cast<std::int32_t>(records.size());
  std::int32_t mid = (hi + 1) / 2;
  for (;;) {
    const std::string m = keyAt(mid);
    if (comesAfter(m, key))
      hi = mid;
    else if (m != key)
      lo = mid;
    else
      return mid;
    if (hi - lo <= 1) break;  // also ends on keys that contradict the ends' order
    mid = lo + (hi - lo) / 2;
  }
  const std::string h = keyAt(hi);
  if (descending) return key > h ? lo : hi;
  return key >= h ? hi : lo;
}

// The number of the record a new record goes after in a sorted list (0: first).
std::int32_t sortedPlace(const std::vector<VRecord>& records, const VRecord& record, bool descending,
                         const RecordKey& keyOf) {
  const auto count = static_cast<std::int32_t>(records.size());
  const std::string key = keyOf(record);
  const std::string first = keyOf(records.front());
  if (descending ? key >= first : key <= first) return 0;
  if (count == 1) return count;
  const std::string last = keyOf(records.back());
  if (descending ? key <= last : key >= last) return count;
  return halvingPlace(records, key, descending, keyOf);
}

}  // namespace

std::int32_t VFileList::add(VRecord record, LStatusType mode, std::int32_t current, const RecordKey& keyOf) {
  std::int32_t after = count();  // FIFO, and any list that is empty
  if (!records.empty()) {
    switch (mode) {
      case LStatusType::FIFO: break;
      case LStatusType::LIFO: after = 0; break;
      // The new record takes the current record's place (at the end beyond the last).
      case LStatusType::INSERTION: after = current <= 1 ? 0 : std::min(current, count() + 1) - 1; break;
      case LStatusType::ASCENDING:
      case LStatusType::DESCENDING:
        after = sortedPlace(records, record, mode == LStatusType::DESCENDING, keyOf);
        break;
    }
  }
  records.insert(records.begin() + after, std::move(record));
  return after + 1;
}

std::int32_t VFileList::rewrite(std::int32_t n, VRecord record, LStatusType mode, const RecordKey& keyOf) {
  const auto at = records.begin() + (n - 1);
  if (!IsSortedMode(mode)) {
    *at = std::move(record);
    return n;
  }
  VRecord old = std::move(*at);
  records.erase(at);
  try {
    return add(std::move(record), mode, n, keyOf);
  } catch (...) {
    records.insert(records.begin() + (n - 1), std::move(old));
    throw;
  }
}

std::int32_t VFileList::remove(std::int32_t n) {
  records.erase(records.begin() + (n - 1));
  return std::min(n, count());
}

}  // namespace qn

/*
 * Keeps record, append and database-semaphore locks as byte ranges far above the table's data.
 * Each area has a list of locked records, newest first, and a lockState. That state is None,
 * Append or Records; Append and Records never hold together. Only shared areas ask the system: an
 * exclusive area just keeps the list and the state. Entries borrowed through ShareRLock are marked
 * in sharedRecords, so releasing them gives nothing back to the system. LockRecord refuses a
 * record another area of this program holds before the system is asked.
 */
#include "engine/storage/locks.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace qn {

// Holds the last nonzero result of LockRegion; nothing here sets it back to 0.
int LastLockError = 0;

namespace {

constexpr std::uint64_t kSemaphoreByte = LockBase;
constexpr std::uint64_t kAppendByte = LockBase + 1;

// For a 129-byte header and 30-byte records, record 5's lock starts 129 + 4 * 30 = 249 bytes above
// LockBase.
std::uint64_t recordLockOffset(const TWorkArea& area, std::int32_t n) {
  return LockBase + area.recordOffset(n);
}

// Records areas list under another area's lock (ShareRLock): the system holds nothing of
// theirs to give back.
std::set<std::pair<const TWorkArea*, std::int32_t>> sharedRecords;

// Another area of this program on the same table holds record n under a lock of its own. The
// system would refuse it too, after walking every lock of the file.
bool heldByAnotherArea(const TWorkArea& area, std::int32_t n) {
  // Skips virtual areas, other files and borrowed entries, since a borrowed entry stands on the
  // holder's lock.
  for (const auto& other : WorkAreas)
    if (other && other.get() != &area && !other->isVirtual && other->fileName == area.fileName &&
        HoldsLock(*other, n) && !sharedRecords.contains({other.get(), n}))
      return true;
  return false;
}

// Unlocks one listed record and drops it from the list; 0 or the system error.
int releaseRecord(TWorkArea& area, std::size_t index) {
  const std::int32_t n = area.lockedRecords[index];
  int rc = 0;
  // A borrowed entry, or one in an exclusive area, releases no system lock; the entry is dropped
  // from the list all the same.
  if (sharedRecords.erase({&area, n}) == 0 && area.shared())
    rc = LockRegion(true, area.file, recordLockOffset(area, n), area.recordLength);
  area.lockedRecords.erase(area.lockedRecords.begin() + static_cast<std::ptrdiff_t>(index));
  // An empty list returns the area to None, which lets ALock succeed again.
  if (area.lockedRecords.empty()) area.lockState = LockState::None;
  return rc;
}

}  // namespace

bool HoldsLock(const TWorkArea& area, std::int32_t n) {
  return std::find(area.lockedRecords.begin(), area.lockedRecords.end(), n) != area.lockedRecords.end();
}

int LockRegion(bool unlock, os::File& file, std::uint64_t offset, std::uint64_t length) {
  // Both directions use the same offset and length, so an unlock must name exactly the range its
  // lock took.
  const int rc = unlock ? file.unlock(offset, length) : file.lock(offset, length);
  if (rc != 0) LastLockError = rc;
  return rc;
}

bool ALock() {
  if (NoDatabaseInUse("ALock")) return false;
  TWorkArea& area = *Area();
  if (area.isVirtual) {
    SetError(1100, " [ALock]");
    return false;
  }
  // Repeating ALock succeeds; while record locks are held it is refused without an error.
  if (area.lockState == LockState::Append) return true;
  if (area.lockState == LockState::Records) return false;
  if (area.shared() && LockRegion(false, area.file, kAppendByte, 1) != 0) return false;
  area.lockState = LockState::Append;
  return true;
}

int ReleaseAppendLock(TWorkArea& area) {
  if (area.lockState != LockState::Append) return 0;
  area.lockState = LockState::None;
  return area.shared() ? LockRegion(true, area.file, kAppendByte, 1) : 0;
}

bool RLock() {
  if (NoDatabaseInUse("RLock")) return false;
  return LockRecord(Area()->recNo);
}

bool LockRecord(std::int32_t n) {
  if (NoDatabaseInUse("LockRecord")) return false;
  TWorkArea& area = *Area();
  if (area.isVirtual) {
    SetError(1100, " [RLock]");
    return false;
  }
  // A record already held answers true without a second list entry.
  if (area.lockState == LockState::Records && HoldsLock(area, n)) return true;
  if (area.lockState == LockState::Append) return false;
  // Another area's hold is checked first, so that refusal needs no system call.
  if (area.shared() && (heldByAnotherArea(area, n) ||
                        LockRegion(false, area.file, recordLockOffset(area, n), area.recordLength) != 0))
    return false;
  sharedRecords.erase({&area, n});  // a mark left by an area closed on an error
  // Inserted at the front: locking 1, 2 and 3 leaves {3, 2, 1}.
  area.lockedRecords.insert(area.lockedRecords.begin(), n);
  area.lockState = LockState::Records;
  return true;
}

bool ShareRLock(const TWorkArea& holder) {
  if (NoDatabaseInUse("ShareRLock")) return false;
  TWorkArea& area = *Area();
  const std::int32_t n = area.recNo;
  // Any failed condition returns false before the list or the state changes.
  if (&area == &holder || area.isVirtual || area.lockState == LockState::Append || !HoldsLock(holder, n) ||
      !area.file.sameFileAs(holder.file))
    return false;
  // The holder's lock belongs to its own open file description: releasing this area's
  // entry unlocks nothing the holder took.
  if (!HoldsLock(area, n)) {
    area.lockedRecords.insert(area.lockedRecords.begin(), n);
    sharedRecords.insert({&area, n});
  }
  area.lockState = LockState::Records;
  return true;
}

bool IsLocked(std::int32_t n) {
  if (NoDatabaseInUse("IsLocked")) return false;
  const TWorkArea& area = *Area();
  if (area.isVirtual) {
    SetError(1100, "[IsLocked]");
    return false;
  }
  return HoldsLock(area, n);
}

bool UnlockRec(std::int32_t n) {
  ErrorCode = 0;
  TWorkArea* area = Area();
  if (!area) return true;
  auto& list = area->lockedRecords;
  auto release = [&](std::size_t index) {
    const int rc = releaseRecord(*area, index);
    if (rc != 0) ErrorCode = static_cast<std::uint16_t>(rc);
    return rc == 0;
  };
  if (n > 0) {
    const auto it = std::find(list.begin(), list.end(), n);
    if (it == list.end()) {
      ErrorCode = 220;
      ErrorDetail = "Record not locked. [UnlockRec(" + std::to_string(n) + ")]";
      return false;
    }
    return release(static_cast<std::size_t>(it - list.begin()));
  }
  // Releasing the oldest or newest entry of an empty list is no error.
  if ((n == -1 || n == -2) && list.empty()) return true;
  // -2 takes the front entry, the newest; -1 takes the back entry, the oldest.
  if (n == -2) return release(0);
  if (n == -1) return release(list.size() - 1);
  if (n == -3) {
    // One call gives every record back: one by one, each would walk the file's locks.
    std::int32_t low = 0, high = 0;
    // Only the records this area locked itself set the range. With 2 and 5 and 30-byte records,
    // one unlock covers recordOffset(6) - recordOffset(2) = 120 bytes.
    for (const std::int32_t record : list)
      if (sharedRecords.erase({area, record}) == 0) {
        low = low == 0 ? record : std::min(low, record);
        high = std::max(high, record);
      }
    list.clear();
    area->lockState = LockState::None;
    // When high stays 0, every entry was borrowed and nothing goes to the system.
    const int rc = area->shared() && high > 0
                       ? LockRegion(true, area->file, recordLockOffset(*area, low),
                                    area->recordOffset(high + 1) - area->recordOffset(low))
                       : 0;
    // Set even on success, which clears any code from earlier.
    ErrorCode = static_cast<std::uint16_t>(rc);
    return rc == 0;
  }
  // Reached for 0 and for any value below -3.
  ErrorCode = 220;
  ErrorDetail = "[UnlockRec(" + std::to_string(n) + ")]";
  return false;
}

void Unlock() {
  ErrorCode = 0;
  if (NoDatabaseInUse("Unlock")) return;
  TWorkArea& area = *Area();
  if (area.isVirtual || area.lockState == LockState::None) return;
  if (area.lockState == LockState::Records) {
    UnlockRec(-3);
  } else {
    ErrorCode = static_cast<std::uint16_t>(ReleaseAppendLock(area));
  }
  // The state is None even when the system unlock failed; the error is left in ErrorCode.
  area.lockState = LockState::None;
}

bool LockDatabase() {
  if (NoDatabaseInUse("LockDatabase")) return false;
  // One attempt at the semaphore byte, taken on exclusive tables too.
  return LockRegion(false, Area()->file, kSemaphoreByte, 1) == 0;
}

void UnlockDatabase() {
  if (NoDatabaseInUse("UnlockDatabase")) return;
  const int rc = LockRegion(true, Area()->file, kSemaphoreByte, 1);
  if (rc != 0)
    SetError(static_cast<std::uint16_t>(rc), "Error attempting to UNLOCK file " + Area()->fileName +
                                                  " in Workarea " + std::to_string(CurrentArea));
}

}  // namespace qn

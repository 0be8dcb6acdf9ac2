#pragma once
// Record and append locks of the current area: byte-range locks on the table file far above
// its data (LockBase), so they never block reading or writing. One attempt each, no waiting:
// a lock held by someone else answers false without an error, and the caller decides.
//   LockBase       database semaphore byte
//   LockBase + 1   append lock
//   LockBase + header length + (n - 1) * record length, record length bytes: record n
#include <cstdint>

#include "platform/os/file.h"

namespace qn {

extern int LastLockError;

struct TWorkArea;
// Record n is in the area's list of locked records.
bool HoldsLock(const TWorkArea& area, std::int32_t n);

int LockRegion(bool unlock, os::File& file, std::uint64_t offset, std::uint64_t length);
bool ALock();
// Gives back the append lock of `area` (any area, not only the current one); 0 or the
// system's error.
int ReleaseAppendLock(TWorkArea& area);
// RLock of the current record; LockRecord of record n, without moving to it. A record
// another area of this program on the same table holds is refused at once: its lock
// belongs to that area's open file.
bool RLock();
bool LockRecord(std::int32_t n);
// Takes the current record as locked under the lock `holder` (another area of this program
// on the same file) holds on it, so this area may write it while that hold lasts; its
// release leaves the holder's lock in place and asks nothing of the system. False,
// changing nothing, when the holder is another file or does not hold the record.
bool ShareRLock(const TWorkArea& holder);
bool IsLocked(std::int32_t n);
// n > 0 that record; -1 the oldest lock, -2 the newest, -3 all.
bool UnlockRec(std::int32_t n);
void Unlock();
bool LockDatabase();
void UnlockDatabase();

}  // namespace qn

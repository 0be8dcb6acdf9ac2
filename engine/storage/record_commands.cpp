#include "engine/storage/record_commands.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/storage/dates.h"
#include "engine/storage/dbf.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

void writeBracket(bool ordered, bool on) {
  if (ordered && IndexHooks.LockSemaphore) IndexHooks.LockSemaphore(on);
}

// Writes the raw record image `stored` back over the current record; the typed record
// keeps the values that could not be stored. The first error stays.
void restoreRecord(TWorkArea& area, const std::vector<std::uint8_t>& stored) {
  const std::uint16_t code = ErrorCode;
  const std::string detail = ErrorDetail;
  std::copy(stored.begin(), stored.end(), area.raw);
  PutDbfRecord(area, area.recNo);
  ErrorCode = code;
  ErrorDetail = detail;
}

// Makes the typed record hold the new values as the file will give them back (numbers
// rounded to their field, text through the table's code page): the keys are made from it.
void asStored(TWorkArea& area) {
  PackRecord(area, area.typed);
  TranslateRecord(true, area.oem, area.writeFilter, area.recordLength, area.recordLength, area.raw);
  TranslateRecord(false, area.oem, area.readFilter, area.recordLength, area.recordLength, area.raw);
  UnpackRecord(area, area.typed);
}

// Inside the write bracket, right before the record is written as `n`: the index layer
// learns which keys change and readies itself for them. False when nothing may be written.
bool keysReady(std::int32_t n) {
  if (ErrorCode == 0 && IndexHooks.BeforeWrite) IndexHooks.BeforeWrite(n);
  return ErrorCode == 0;
}

// Writes the current record with every tag following it: `prepare` puts the new record
// into the buffers, `store` writes it. The old keys come from the record as stored, and the
// write happens only under the index's write lock. False when that lock was refused
// (nothing written).
bool rewrite(TWorkArea& area, const std::function<void()>& prepare, const std::function<void()>& store) {
  const bool ordered = IndexActive() && !area.isVirtual;
  if (!ordered) return prepare(), store(), true;
  writeBracket(true, true);
  if (ErrorCode != 0) {
    writeBracket(true, false);
    if (ErrorCheck) ErrorHandler();
    return false;
  }
  std::memcpy(area.swap.data(), area.typed, area.typedSize);
  GetDbfRecord(area, area.recNo);
  if (ErrorCode != 0) {
    std::memcpy(area.typed, area.swap.data(), area.typedSize);
    writeBracket(true, false);
    return false;
  }
  const std::vector<std::uint8_t> stored(area.raw, area.raw + area.recordLength);
  UnpackRecord(area, area.typed);
  CallHook(IndexHooks.BeforeReplace);
  std::memcpy(area.typed, area.swap.data(), area.typedSize);
  prepare();
  if (keysReady(area.recNo)) {
    store();
    if (ErrorCode == 0) {
      CallHook(IndexHooks.AfterReplace);
      // Keys that could not be stored (a full disk): the stored record is put back.
      if (ErrorCode != 0) restoreRecord(area, stored);
    }
  }
  writeBracket(true, false);
  return true;
}

// Sets the deletion flag of the current record (DeleteRec, RecallRec). Tags whose key or
// FOR condition asks DELETED() follow it like any replace.
void markDeleted(bool deleted, const char* routine) {
  if (NoDatabaseInUse(routine)) return;
  TWorkArea& area = *Area();
  ErrorCode = 0;
  const std::string bracket = std::string("[") + routine + "]";
  if (area.shared() && !HoldsLock(area, area.recNo)) {
    return SetError(1200, deleted ? area.fileName + " " + "Record not locked " + bracket
                                  : "Record not locked " + bracket);
  }
  if (!deleted) RefreshRecCount();
  if (area.recNo < 1 || area.recNo > area.recordCount)
    return SetError(1103, area.fileName + " at EOF " + bracket);
  if (area.isVirtual) return VFileOperation(area, deleted ? TVFileOp::Delete : TVFileOp::Recall, area.recNo, routine);
  rewrite(
      area,
      [&] {
        area.typed[0] = deleted ? 1 : 0;
        area.raw[0] = deleted ? '*' : ' ';
      },
      [&] { PutDeleteFlag(area, area.recNo); });
}


}  // namespace

void ClearRecord() {
  TWorkArea* area = Area();
  if (!area) return;
  if (area->isVirtual && area->fields.empty()) {
    std::memset(area->typed, 0, area->typedSize);
    return;
  }
  if (area->isVirtual) {
    // Raw and typed record are one buffer: blank each slot in place.
    area->typed[0] = 0;
    for (const auto& f : area->fields) {
      std::uint8_t* slot = area->typed + f.offset;
      std::memset(slot, 0, SlotSize(f.type, f.width, f.decimals));
      if (f.type == 'C') {
        slot[0] = f.width;
        std::memset(slot + 1, ' ', f.width);
      } else if (f.type == 'D') {
        SetSlotString(slot, BlankDate(DateStyle), 10);
      }
    }
    return;
  }
  std::memset(area->raw, ' ', area->recordLength);
  UnpackRecord(*area, area->typed);
}

void Append() {
  if (NoDatabaseInUse("APPEND")) return;
  TWorkArea& area = *Area();
  ErrorCode = 0;
  if (area.shared() && area.lockState != LockState::Append)
    return SetError(5, "File must be locked to append: " + area.fileName + " [APPEND]");
  RefreshRecCount();
  const bool ordered = IndexActive() && !area.isVirtual;
  if (!area.isVirtual) asStored(area);
  writeBracket(ordered, true);
  // Without the index's write lock no record is written: its keys could not follow.
  const std::int32_t n = area.recordCount + 1;
  if (ErrorCode == 0 && (!ordered || keysReady(n))) {
    PutDbfRecord(area, n);
    if (ordered && ErrorCode == 0) {
      CallHook(IndexHooks.AfterAppend);
      // Keys that could not be stored (a full disk): the record goes again, so an append
      // that fails leaves nothing behind.
      if (ErrorCode != 0) TakeBackAppend(area, n);
    }
    area.bof = area.eof = false;
  }
  writeBracket(ordered, false);
  if (ErrorCode != 0 && ErrorCheck) ErrorHandler();
  AfterMove();
}

void Replace() {
  if (NoDatabaseInUse("REPLACE")) return;
  TWorkArea& area = *Area();
  ErrorCode = 0;
  if (area.recNo < 1) return SetError(212, DatabaseInMessage(area) + " is empty." + " [REPLACE]");
  if (area.recNo > area.recordCount)
    return SetError(212, DatabaseInMessage(area) + " is at EOF." + " [REPLACE]");
  if (area.shared() && !HoldsLock(area, area.recNo))
    return SetError(1200, "Record #" + std::to_string(area.recNo) + " in " + area.fileName + " [REPLACE]");
  if (!rewrite(
          area, [&] { if (!area.isVirtual) asStored(area); }, [&] { PutDbfRecord(area, area.recNo); }))
    return;
  if (ErrorCode != 0 && ErrorCheck) ErrorHandler();
  AfterMove();
}

void DeleteRec() { markDeleted(true, "DeleteRec"); }
void RecallRec() { markDeleted(false, "RecallRec"); }

}  // namespace qn

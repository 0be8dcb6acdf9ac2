/*
 * Backs virtual files: work areas whose records live in a VFileList in memory instead of on disk.
 * StartVirtualFiles installs VFileDispatch as VFileHook. The dispatcher serves the area's vfileOp,
 * using vfileTarget as the record number, and copies the current record into the typed buffer
 * after each move or write. The public routines act on the current area and report 1100 when it is
 * not virtual; they set fields, the key maker and the append mode, remove the current record or
 * resort the file. Keys are made by copying each record into the typed buffer and running the key
 * maker there, so that buffer is overwritten while keys are made.
 */
#include "engine/storage/vfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"

namespace qn {

namespace {

VFileList& listOf(TWorkArea& area) {
  // The list is made on first use, so a routine can reach an area that no Open request has set up.
  if (!area.vfile) area.vfile = std::make_unique<VFileList>();
  return static_cast<VFileList&>(*area.vfile);
}

// The current area when it holds a virtual file; otherwise reports why not.
TWorkArea* virtualArea(const std::string& routine) {
  if (NoDatabaseInUse(routine)) return nullptr;
  TWorkArea* area = Area();
  if (area->isVirtual) return area;
  SetError(1100, area->alias + " is not a virtual file." + " [" + routine + "]");
  return nullptr;
}

void setEmpty(TWorkArea& area) {
  // The empty state has no records, record number 0, and both BOF and EOF set.
  area.recordCount = 0;
  area.recNo = 0;
  area.bof = area.eof = true;
}

void toTyped(TWorkArea& area, const VRecord& record) {
  // Copies at most the typed buffer's size. A shorter record leaves the rest of the buffer as it
  // was.
  std::memcpy(area.typed, record.data(), std::min<std::size_t>(record.size(), area.typedSize));
}

// The typed record shows the record the area stands on.
void showCurrent(TWorkArea& area, const VFileList& list) {
  // recNo is 1-based; callers check it is in range before calling.
  toTyped(area, list.records[static_cast<std::size_t>(area.recNo - 1)]);
}

// Keys are made in the area's typed record, where the key maker reads them.
RecordKey keyOf(TWorkArea& area, const KeyMaker& keyMaker) {
  // The lambda holds area and keyMaker by reference, so it must not outlive them. Keys longer than
  // kVFileKeyMax are cut, so records differing only past that length make equal keys.
  return [&area, &keyMaker](const VRecord& record) {
    toTyped(area, record);
    std::string key = keyMaker();
    if (key.size() > kVFileKeyMax) key.resize(kVFileKeyMax);
    return key;
  };
}

void reportBeyond(const TWorkArea& area, std::int32_t n, std::int32_t count) {
  SetError(212, "Attempted to position to record number " + std::to_string(n) + "  Database record count is " +
                    std::to_string(count) + area.alias + " [VFiles]");
}

void go(TWorkArea& area, VFileList& list) {
  const std::int32_t n = area.vfileTarget;
  // An out-of-range target reports 212 and leaves the area where it was.
  if (n < 1 || n > list.count()) return reportBeyond(area, n, list.count());
  area.recNo = n;
  showCurrent(area, list);
}

// A target within the records rewrites one; beyond them it adds one (an append).
void write(TWorkArea& area, VFileList& list) {
  const std::int32_t n = area.vfileTarget;
  if (n < 1) return reportBeyond(area, n, list.count());
  // A sorted mode needs keys to place the record, so it is refused without a key maker.
  if (IsSortedMode(area.appendMode) && !list.keyMaker)
    return SetError(1100, area.alias + " is a \"Sorted\" virtual file with no keymaker function." +
                              " [Append/InsertRec/PushRec]");
  // The record is taken from the typed buffer before keyOf can overwrite that buffer.
  VRecord record(area.typed, area.typed + area.recordLength);
  const RecordKey key = keyOf(area, list.keyMaker);
  // With 3 records, a target of 2 rewrites record 2, and a target of 4 or more appends. recNo
  // takes whatever position the list returns for the record.
  if (n <= list.count()) {
    area.recNo = list.rewrite(n, std::move(record), area.appendMode, key);
  } else {
    area.recNo = list.add(std::move(record), area.appendMode, area.recNo, key);
    area.eof = false;
  }
  area.recordCount = list.count();
  // Making keys overwrote the typed record, so it is reloaded from the stored record now current.
  showCurrent(area, list);
}

void markDeleted(TWorkArea& area, VFileList& list, std::uint8_t flag) {
  if (area.recNo < 1 || area.recNo > list.count()) return SetError(1103, area.alias + " at EOF [VFiles]");
  // The flag goes into byte 0 of both the stored and the typed record, so the two agree without a
  // reload.
  list.records[static_cast<std::size_t>(area.recNo - 1)][0] = flag;
  area.typed[0] = flag;
}

}  // namespace

void StartVirtualFiles() { VFileHook = VFileDispatch; }

void VFileDispatch(TWorkArea& area) {
  switch (area.vfileOp) {
    case TVFileOp::Open:
      area.vfile = std::make_unique<VFileList>();
      area.memoryPool = 1;
      return setEmpty(area);
    case TVFileOp::Close:
      // Close drops the records and the field list along with them.
      area.vfile.reset();
      area.fields.clear();
      return setEmpty(area);
    case TVFileOp::Delete: return markDeleted(area, listOf(area), 1);
    case TVFileOp::Recall: return markDeleted(area, listOf(area), 0);
    case TVFileOp::Go: return go(area, listOf(area));
    case TVFileOp::Write: return write(area, listOf(area));
    // None reaches the 1103 report below, as does any value not listed.
    case TVFileOp::None: break;
  }
  SetError(1103, area.alias + " [VFiles]");
}

void AddStru(const std::vector<TFieldDef>& defs) {
  TWorkArea* area = virtualArea("AddStru");
  if (!area) return;
  const std::string where = " in VFile field list. Alias= " + area->alias + " [AddStru]";
  // At most 255 fields are accepted.
  if (defs.size() > 255) return SetError(211, "Too many fields" + where);
  std::vector<TFieldDesc> fields;
  for (const TFieldDef& def : defs) {
    TFieldDesc f;
    // Names lose trailing blanks, are upper-cased and are cut to 10 characters.
    f.name = Upper(RTrim(def.name)).substr(0, 10);
    f.type = UpperChar(def.type);
    f.width = def.width;
    f.offset = def.offset;
    switch (f.type) {
      // Character and numeric fields need a width; only the numeric types keep their decimals.
      case 'C': case 'F': case 'N':
        if (f.width == 0) return SetError(211, "Invalid length, field name: \"" + f.name + "\"" + where);
        if (f.type != 'C') f.decimals = def.decimals;
        break;
      case 'D': f.width = 8; break;
      case 'L': f.width = 1; break;
      case 'M':  // the slot holds the block number
        f.type = 'N';
        f.width = 10;
        break;
      default: return SetError(211, "Invalid type \"" + std::string(1, f.type) + "\"" + where);
    }
    // Field access reads the slot at this offset, so it must lie within the caller's record.
    if (f.offset < 1 || f.offset + SlotSize(f.type, f.width, f.decimals) > area->typedSize)
      return SetError(211, "Invalid offset, field name: \"" + f.name + "\"" + where);
    fields.push_back(std::move(f));
  }
  // The field list is replaced only after every definition passes, so a bad one leaves the
  // previous list in place.
  area->fields = std::move(fields);
}

void Set_VFileKey_To(KeyMaker keyMaker) {
  if (TWorkArea* area = virtualArea("Set_VFileKey_To")) listOf(*area).keyMaker = std::move(keyMaker);
}

void Set_VFileMode_To(LStatusType mode) {
  TWorkArea* area = virtualArea("Set_VFileMode_To");
  if (!area) return;
  // Any mode past DESCENDING is rejected as invalid.
  if (static_cast<int>(mode) > static_cast<int>(LStatusType::DESCENDING))
    return SetError(220, "Invalid append mode " + std::to_string(static_cast<int>(mode)) + " for " + area->alias +
                             " [(Set_VFileMode_To) VFiles]");
  // With fewer than 2 records there is no order to break, so any mode is allowed; re-setting the
  // current mode is allowed too.
  if (listOf(*area).count() >= 2 && IsSortedMode(mode) && mode != area->appendMode)
    return SetError(1100, "Cannot set a sort mode on a virtual file containing records. (" + area->alias +
                              ") [(Set_VFileMode_To) VFiles]");
  area->appendMode = mode;
}

void SnipRec() {
  // ErrorCode is cleared first, so the caller can test it afterwards whatever path is taken.
  ErrorCode = 0;
  TWorkArea* area = virtualArea("SnipRec");
  if (!area) return;
  VFileList& list = listOf(*area);
  if (area->recNo < 1 || area->recNo > list.count()) return SetError(1103, area->alias + " at EOF [SnipRec]");
  // remove returns the record to stand on next, or 0; at 0 the area is set to BOF and EOF and the
  // record is cleared.
  area->recNo = list.remove(area->recNo);
  area->recordCount = list.count();
  if (area->recNo > 0) return showCurrent(*area, list);
  area->bof = area->eof = true;
  ClearRecord();
}

// The key maker runs with the sorted area current, its field table in place, so one that
// reads fields of the current area reads the record being placed.
void SortVFile(LStatusType mode) {
  TWorkArea* area = virtualArea("SortVFile");
  if (!area) return;
  VFileList& list = listOf(*area);
  if (!list.keyMaker) return SetError(1100, area->alias + " has no KeyMaker.  Records cannot be sorted. [SortVFile]");
  if (!IsSortedMode(mode))
    return SetError(220, "Sort mode not ASCENDING or DESCENDING for " + area->alias + " [(SortVFile) VFiles]");
  // Every record is placed, hidden ones too; a key maker that throws leaves the old order.
  VFileList sorted;
  const RecordKey key = keyOf(*area, list.keyMaker);
  // Each record is placed into a fresh list with a position hint of 0; the old list is replaced
  // only after the loop.
  for (const VRecord& record : list.records) sorted.add(record, mode, 0, key);
  list.records = std::move(sorted.records);
  area->appendMode = mode;
  area->recordCount = list.count();
  // recNo and the BOF and EOF flags are set for the new order before GoTop moves the area.
  area->recNo = list.records.empty() ? 0 : 1;
  area->bof = area->eof = list.records.empty();
  GoTop();
}

}  // namespace qn

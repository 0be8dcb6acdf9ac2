/*
 * Packs the current table in one pass. Each record is loaded. A record whose first raw byte is '*'
 * has its memos released and is skipped. Every other record is written down to the next free
 * record number. After the pass the count, the end-of-file mark, the file length and the header
 * are updated, the file is flushed and the area goes to its first record.
 */
#include "engine/dataset/pack_table.h"

#include "engine/storage/dbf.h"
#include "engine/storage/dbf_format.h"
#include "engine/storage/field_access.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

// Gives the memos of the loaded record back.
void releaseMemos(TWorkArea& area) {
  // A table without a memo file has no blocks to release. A block number of 0 means the memo field
  // is empty.
  if (!area.hasMemo) return;
  for (int n = 1; n <= FieldCount(); ++n)
    if (FieldType(n) == 'M')
      if (const std::int32_t block = SlotInt(FieldAddress(n)); block != 0) ReleaseMemo(block);
}

}  // namespace

void PackTable() {
  if (NoDatabaseInUse("PackTable")) return;
  TWorkArea& area = *Area();
  // A memory table and a shared table are both refused with error 225.
  if (area.isVirtual || area.shared()) return SetError(225, area.fileName + " [PackTable]");
  // ErrorCode is reset so that the loop sees only errors raised during this pack.
  ErrorCode = 0;
  std::int32_t kept = 0;
  const std::int32_t count = area.recordCount;
  for (std::int32_t n = 1; n <= count && ErrorCode == 0; ++n) {
    GetDbfRecord(area, n);
    if (ErrorCode != 0) break;
    if (area.raw[0] == '*') {
      // The deleted record is unpacked first, because releaseMemos reads its block numbers from
      // the unpacked field slots.
      UnpackCurrentRecord();
      releaseMemos(area);
      continue;
    }
    // kept equals n until the first deleted record, so records before it are not rewritten.
    // Example: with records 1 to 4 and record 2 deleted, 1 stays, 3 goes to 2 and 4 goes to 3,
    // giving kept = 3.
    if (++kept != n) PutDbfRecord(area, kept);
  }
  // After a read or write error the count, the end mark and the file length are not updated.
  if (ErrorCode != 0) return;
  area.recordCount = kept;
  // The mark goes right after the last kept record, and the file is cut one byte later. With kept
  // = 0 that is where record 1 would start.
  const std::uint64_t end = area.recordOffset(kept + 1);
  const std::uint8_t mark = dbf::kFileEnd;
  int rc = area.file.writeAt(end, {&mark, 1});
  if (rc == 0) rc = area.file.truncate(end + 1);
  // A non-zero rc from the write or the truncate becomes the error code.
  if (rc != 0) return SetError(static_cast<std::uint16_t>(rc), "File:  " + area.fileName + " [PackTable]");
  WriteHeader(area);
  if (ErrorCode == 0) FlushFile(area.file);
  area.changeState = ChangeState::Unchanged;
  GoTop();
}

}  // namespace qn

#pragma once
// DBF tables of a work area: open and read the header, create a table with its empty memo
// file, read and write single records, the header update and the end-of-file mark at close.
// Errors go through SetError with the table's file name and the routine in brackets.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/work_area.h"
#include "platform/os/file.h"

namespace qn {

// The open mode USE chose for the next OpenDbf (an engine open-mode value).
extern int FileMode;

// Opening takes the record count from the file size, not from the header: a header is
// rewritten only when a writer finishes, so after a writer died it may be stale, and a
// damaged one may claim more records than the file holds.
void OpenDbf(TWorkArea& area, const std::string& fileName);
// Sets the area's record count to the whole records the file holds (a record cut short by
// a failed write does not count); nothing when the size cannot be had or is below the header.
void CountRecordsFromFile(TWorkArea& area);
// The most records an area counts, so that one past the last still fits the record number.
constexpr std::int32_t kMaxRecordCount = 0x7FFFFFFE;
void CreateDbf(TWorkArea& area, const std::string& fileName, const std::vector<TFieldDef>& defs);
// A record beyond the count of a shared area may have been appended by another process
// since the count was taken: the count is refreshed before such a number is refused.
void GetDbfRecord(TWorkArea& area, std::int32_t n);
// Inside a read run the records are read in pieces, not a record at a time, and kept up to
// `budget` bytes (a table of at most that size is read once, the slip table of 100 000
// records among them); any write of this process lets go of them.
constexpr std::size_t kHeldRecordBytes = std::size_t{32} << 20;
void HoldRecords(TWorkArea& area, std::size_t budget = kHeldRecordBytes);
void ReleaseRecords(TWorkArea& area);
// Appending writes the record and the end-of-file mark after it in one write.
void PutDbfRecord(TWorkArea& area, std::int32_t n);
// Takes back the record just appended as record n (the append lock or exclusive use keeps
// every other appender out): the file ends at record n - 1 and its mark again.
int TakeBackAppend(TWorkArea& area, std::int32_t n);
void PutDeleteFlag(TWorkArea& area, std::int32_t n);
void WriteHeader(TWorkArea& area);
// Writes the header and, after appends, the end-of-file mark of a changed table; 0 or the
// I/O error. Closing calls it while the area's locks are still held.
int FinishDbf(TWorkArea& area);
void CloseDbf(TWorkArea& area);
// Inside a write run (qn::WriteRun) a writer leaves its table's header and end mark to the
// run's end instead of finishing the table after each post: one append lock and one header
// write per table and run. A kill between the posts leaves whole records, each with its end
// mark, after a stale count, which the next opener counts from the file's size.
void FinishLater(TWorkArea& area);
// Finishes every table left to the run's end (FinishDbf, then a flush of what it wrote) and
// gives back the append lock each kept for the run; 0 or the first error.
int FinishPostponed();

// OEM translation and filters over whole records, after the deletion flag.
void TranslateRecord(bool writing, bool oem, const RecordFilter& filter, std::size_t byteCount,
                     std::size_t recordLength, std::uint8_t* buffer);

void CreateMemoFile(const std::string& name, std::uint8_t memoType, std::uint16_t blockSize,
                    const std::string& caller);
void FlushFile(os::File& file);
// The record written last on disk: the table's sync, unless the memo file's log holds it.
void FlushRecord(TWorkArea& area);

std::uint32_t SwapLong(std::uint32_t v);
std::uint16_t SwapWord(std::uint16_t v);

// Opens `name` with an engine open mode (18 exclusive, 66 deny none, ...); 0 or a DOS error.
int OpenWithMode(os::File& file, const std::string& name, int mode);

}  // namespace qn

#pragma once
// The memo file of a work area: opening and closing it (the memo hooks Open and Close), the
// memo lock, finding where a memo's text lies, and writing and releasing whole memos.
//
// Several processes may write one memo file: a writer takes the lock byte at offset 10 and
// then finds the end of the file (and, in a dBase IV file, the free chain) afresh, so two
// writers never share a block; a writer that has the file alone keeps both from its last
// write. Readers take no lock.
//
// A write never touches the memo that the stored record points to: new text always goes
// to blocks that were free. The caller writes the record with the new block number and only
// then gives the old memo back with ReleaseMemo; when the record is cancelled or refused it
// releases the new one instead (or leaves it for a pack). So a record that is not written
// still finds its memo intact.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/memo_format.h"
#include "engine/storage/memo_free_chain.h"
#include "engine/storage/memo_post_log.h"
#include "engine/storage/work_area.h"
#include "platform/os/file.h"
#include "platform/os/shared_head.h"

namespace qn {

// One read or one write of one memo through the stream calls (memo_stream.h).
struct TBlobDescriptor {
  enum class Mode : std::uint8_t { None = 0, Read = 1, Write = 2 };
  Mode mode = Mode::None;
  std::int32_t block = 0;        // the memo's first block
  std::uint64_t dataStart = 0;   // byte offset of its text in the file
  std::uint64_t length = 0;      // read: the text's length
  std::uint64_t position = 0;    // read position within the text
  int oemState = 0;              // 0 off, 1 translating, -1 decided by the first piece
  std::vector<std::uint8_t> written;  // write: the text so far, stored when the access ends
};

// The memo state of a work area.
struct TMemoDescriptor : LayerState {
  os::File file;
  std::string fileName;
  memo::Format format = memo::Format::DBase4;
  std::uint16_t blockSize = memo::kDbt3BlockSize;
  bool shared = false;  // only shared tables take the memo lock
  bool alone = false;   // opened exclusively: nobody else writes the file
  bool locked = false;
  TBlobDescriptor blob;
  // The file's length and its free chain as this area knows them without reading them again:
  // what its last write left in a file it has alone, or what it read or left under the memo
  // lock in a file it shares. A shared dBase IV file on a local disk keeps a count in header
  // bytes 56..63. An area that read the file afresh under the lock advances the count before
  // it writes anything, and keeps what it knows past the lock only once it has: so only the
  // last area to advance it holds a copy the count still vouches for. While the count stands
  // that area keeps what it knows from one lock to the next and writes without advancing it;
  // any other reads the file afresh at its next lock. On other shared files letting go of the
  // lock drops what the area knows; an error always does.
  struct Known {
    std::uint64_t size = 0;
    memo::FreeChain chain;
  };
  std::optional<Known> known;
  std::optional<bool> localDisk;  // asked of the system when first needed
  os::SharedHead head;         // the file's head up to the count, in memory
  std::uint64_t changes = 0;   // the count as this area last read or wrote it
  bool countOwed = false;      // read afresh under this lock: the count moves before a write
  // A release's changes to the free chain wait for the next write's sync or the close: lost
  // to a power cut, its blocks only stay taken (a chain torn on disk ends at its first bad link).
  bool releaseUnsynced = false;
  // Where a post's new memos and its record go on disk with one sync.
  MemoPostLog postLog;

  // The first block after the header.
  std::uint32_t firstBlock() const;
  // On a local disk, whose pages every process that opens the file shares.
  bool onLocalDisk();
  // Shared, dBase IV and on a local disk: the file keeps the count.
  bool countsChanges();
};

// Where a memo's text lies in the file.
struct MemoExtent {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// Read and write filters see the memo text in chunks of this size, counted from its start.
constexpr std::size_t kFilterChunk = 512;

void OpenMemofile(const std::string& dbfBaseName);
void CloseMemofile();
// Before a record of `area` is written: the post's waiting memos (MemoHooks.BeforeRecordWrite).
int MemoBeforeRecordWrite(TWorkArea& area, std::int32_t record, bool appending, bool& logged);
// The memo format of the current area (0x83, 0x8B or 0xF5); 0 without a table.
std::uint8_t GetMemoType();

// The memo state of the current area, or nullptr after error 215 (no table) or 1019 (no
// memo file) for `routine`.
TMemoDescriptor* CurrentMemo(const std::string& routine);
// Releases the memo lock, then reports `code` with the memo file name and `detail`.
void MemoError(TMemoDescriptor& memo, std::uint16_t code, const std::string& detail);
// " Record # <n> [<routine>]" for error details.
std::string RecordContext(const std::string& routine);

// How long a writer waits for another's memo lock before 1017 (10 seconds, as long as the
// index's lock waits: a writer holds the lock only while it stores one memo).
extern std::chrono::milliseconds MemoLockWait;

// The memo lock of a shared table, tried until MemoLockWait has passed, then 1017.
bool LockMemo(TMemoDescriptor& memo, const std::string& routine);
void UnlockMemo(TMemoDescriptor& memo, const std::string& routine);  // 1018 when refused
// Locks and answers the block at the end of the file, where new text goes (the file is
// padded to a whole block); 0 on failure.
std::uint32_t LockMemoPadAndSeekEOF(TMemoDescriptor& memo, const std::string& routine);
// With the lock held and `end` from LockMemoPadAndSeekEOF: stores `text` (as written by the
// caller, before the write filter) as a new memo, in the first free run that holds it when
// `reuseFree` (dBase IV), else at `end`; brings the next-free word or the free chain up to
// date, releases the lock and flushes, or leaves the flush to the post whose record the
// memo file's post log takes (memo_post_log.h). Answers the memo's block, 0 after an error. A write
// that fails (a full disk) leaves the file as it was: the text written at the end is cut
// off again, and the free chain is changed only after the text is in place.
std::uint32_t StoreMemo(TMemoDescriptor& memo, std::uint32_t end, std::span<const std::uint8_t> text,
                        bool reuseFree, const std::string& routine);

// With the lock held, before the area writes the file: advances the count of a file that
// keeps one when the area read it afresh under this lock, so that whoever kept the file
// before, and everyone after a writer killed half way, reads it afresh. 0 or the write error.
int ChangingFile(TMemoDescriptor& memo);

// Finds the text of the memo at `block` (its absolute value; 0 is the empty memo). A block
// outside the file or a length that runs past its end is error 1003 with `context`.
bool FindMemo(TMemoDescriptor& memo, std::int32_t block, const std::string& context, MemoExtent& extent);
// Reads text bytes from `offset` of a memo into `out`, through the area's read filter; answers
// 0 or an I/O error and the count read in `got` (short at the memo's end).
int ReadMemoBytes(const TMemoDescriptor& memo, const TWorkArea& area, const MemoExtent& extent,
                  std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got);

// Writes `text` (stored form) as a new memo of the current area and answers its block, 0
// on failure. A dBase IV file takes the first free run that holds it.
std::int32_t WriteMemo(const std::string& text);
// Gives the blocks of the memo at `block` back to a dBase IV file's free chain (nothing for
// the other formats, which are reclaimed by packing). Call it only when no stored record
// points to that memo any more.
void ReleaseMemo(std::int32_t block);

}  // namespace qn

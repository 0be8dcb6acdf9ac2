#pragma once
// One sync for a post that writes new memos. Its notes and its record go to the memo file,
// the record into a slot of a log kept there, and the memo file's sync puts both on disk
// before the record is written to the table, whose write is left behind. After a power cut,
// the first to open the table writes again each logged record the table lost.
//
// The log lies in blocks of a dBase IV memo file that no record names, found through header
// bytes the format leaves unused (bytes 24..55 of block 0):
//   24..27  "QnPl"
//   28..31  the log's first block
//   32..33  blocks a slot takes
//   34..35  the record length the slots were made for
//   36..39  epoch: the number of the latest time the mark was set
//   40..55  the mark: the run of the system (boot id) that has records written behind, or
//           all zero when every record is on disk
// Its first block reads as a memo ("Corrindel post log") that no record names; the slots
// follow. It is split into lanes; an open takes a lane by a lock, syncs the table (what an open that
// died in the lane wrote behind), and fills its slots in turn, syncing the table before it
// comes round to its first slot again and when it lets the lane go. A slot holds the epoch,
// the time of the post, the record's number, each new note's place and hash, and the record
// before and after the post, under a hash of the whole slot.
//
// Recovery takes the slots of the mark's epoch record by record, in the order the posts were
// made, following each post that goes on from the record as the table holds it (the first
// from a mix of before and after too, a write torn by the cut), and writes the record of the
// last of them whose notes are whole; a record as the posts left it, or changed since by a
// post that synced the table, is left.
//
// Only a rewrite is logged: an append syncs its memos, then the table, as before. So does
// every post on a network folder, whose client may keep a table's writes from the server
// while the memo file's sync goes through, and every post inside a SyncBatch.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qn {

struct TWorkArea;
struct TMemoDescriptor;

class MemoPostLog {
 public:
  // Under the memo lock, before a new memo is stored: whether it may wait for its post's
  // record to be logged.
  void prepare(TMemoDescriptor& memo);
  // The memo just stored as `image` at `block`: true when it waits for its post (no sync
  // now), false when the caller syncs it.
  bool noteStored(std::uint32_t block, std::span<const std::uint8_t> image);

  // Before record `n` of `area` is written (its raw record as stored): a rewrite that has
  // waiting memos logs the record and syncs the memo file, and answers true in `logged`
  // (the table's sync is then not needed); an append syncs the memo file. 0 or an error.
  int beforeRecordWrite(TMemoDescriptor& memo, TWorkArea& area, std::int32_t n, bool appending, bool& logged);

  // At the close: syncs the table if this open wrote behind, lets the lane go, and when
  // nobody else holds the file, syncs the table and clears the mark. 0 or an error.
  int close(TMemoDescriptor& memo, TWorkArea& area);

  // At the open, after a power cut (the mark names a run of the system that is over) and
  // when nobody else holds the file: redoes the logged records the table lost, syncs the
  // table and clears the mark. Answers how many records were written again; an error is
  // left in ErrorCode.
  static int Recover(TMemoDescriptor& memo, TWorkArea& area);

  // Where the mark lies in the file's first block.
  static constexpr std::size_t kMarkAt = 40;
  static constexpr int kLanes = 4;
  static constexpr int kSlotsPerLane = 32;
  static constexpr std::size_t kMostNotes = 4;  // a post with more syncs as before

  // A new note as stored: where, how long, and the hash of its bytes.
  struct Note {
    std::uint32_t block = 0;
    std::uint32_t bytes = 0;
    std::uint64_t hash = 0;
  };

 private:
  // The log, a lane and the mark, taken under the memo lock at this open's first logged post.
  bool ready(TMemoDescriptor& memo, const TWorkArea& area);
  bool claim(TMemoDescriptor& memo, const TWorkArea& area, std::uint64_t end);

  std::optional<bool> usable_;  // a dBase IV file on a local disk, with no records of another run behind
  bool ready_ = false;     // the log, a lane and the mark are this open's
  bool noteWaits_ = false; // what prepare told of the memo being written
  std::uint32_t ring_ = 0;
  std::uint16_t slotBlocks_ = 0;
  std::uint32_t epoch_ = 0;
  std::optional<int> lane_;
  int used_ = 0;         // slots of the lane written since the table's last sync
  bool behind_ = false;  // records of this open the table may not hold on disk yet
  std::vector<Note> waiting_;
};

}  // namespace qn

#pragma once
// The chain of free runs in a dBase IV memo file, and the next-free word of every format.
//
// The header's first word heads the chain; the first 8 bytes of each run hold the next run's
// block and the run's length in blocks. Runs are kept in block order without overlap, and
// the chain ends at a block number at or past the file's end, which is also where the next
// memo at the end of the file goes. The other formats have no chain: their header word is
// only the end. A caller loads the chain under the memo lock, changes it and stores it back
// before releasing the lock.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/storage/memo_format.h"
#include "platform/os/file.h"

namespace qn::memo {

class FreeChain {
 public:
  FreeChain(Format format, std::uint16_t blockSize) : format_(format), blockSize_(blockSize) {}

  // At most this many runs are kept; runs past them are dropped from the chain.
  static constexpr std::size_t kMaxRuns = 100;

  // Reads the chain of a file of `fileBlocks` blocks. The chain ends before the first link
  // that leaves block order, overlaps a run, points into the header or at a memo, or names a
  // run that is empty or runs past the file's end; the next Store writes it so. Answers 0,
  // 1003 for a header too short to hold the chain's head, or the read error.
  int Load(const os::File& file, std::uint32_t fileBlocks);
  // Takes `blocks` blocks from the first run that holds them and answers the first of them,
  // or 0 when no run is long enough.
  std::uint32_t Take(std::uint32_t blocks);
  // Adds a run of free blocks; false when it overlaps a free run or the header, or lies past
  // the file's end as loaded or last stored. Neighbouring runs are merged.
  bool Release(std::uint32_t block, std::uint32_t blocks);
  // Writes the runs' links, the last pointing at `end` (the file's length in blocks after
  // the caller's write), and then the header word: those that differ from what the file holds
  // as loaded or last stored, so a sync has only the changed blocks to write. Answers 0 or a
  // write error.
  int Store(os::File& file, std::uint32_t end);

  struct Run {
    std::uint32_t block = 0;
    std::uint32_t blocks = 0;
  };
  const std::vector<Run>& runs() const { return runs_; }
  // The end of the file in blocks as the chain was last stored (the last link, or the
  // header word): beyond the file's length only when the file was cut short since.
  std::uint32_t recordedEnd() const { return recordedEnd_; }

 private:
  Format format_;
  std::uint16_t blockSize_;
  std::vector<Run> runs_;
  std::uint32_t fileBlocks_ = 0;
  std::uint32_t firstBlock_ = 1;
  std::uint32_t recordedEnd_ = 0;
  // The links and the header word the file holds, by block, as loaded or last stored.
  std::map<std::uint32_t, FreeRun> linksOnFile_;
  std::optional<std::uint32_t> headOnFile_;
};

}  // namespace qn::memo

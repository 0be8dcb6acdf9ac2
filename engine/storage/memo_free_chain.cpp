#include "engine/storage/memo_free_chain.h"

#include <algorithm>
#include <array>

#include "engine/storage/memo_format.h"

namespace qn::memo {
namespace {

constexpr int kInvalidMemoAddress = 1003;

}  // namespace

int FreeChain::Load(const os::File& file, std::uint32_t fileBlocks) {
  runs_.clear();
  linksOnFile_.clear();
  headOnFile_.reset();
  fileBlocks_ = fileBlocks;
  firstBlock_ = static_cast<std::uint32_t>(BlocksFor(kDbt4HeaderSize, blockSize_));
  std::array<std::uint8_t, kNextFreeSize> head{};
  std::size_t got = 0;
  if (int error = file.readAt(0, head, got)) return error;
  if (got < head.size()) return kInvalidMemoAddress;
  std::uint64_t block = recordedEnd_ = DecodeNextFree(format_, head);
  headOnFile_ = recordedEnd_;
  if (format_ != Format::DBase4) return 0;
  // Each run must end before the next begins, so the walk ends within the file. The chain
  // ends at the first link that cannot be trusted, and the runs from there on stay unused
  // until a pack: a writer killed after its text but before the chain names the blocks that
  // text now holds, and giving them out again would overwrite memos.
  while (block < fileBlocks && runs_.size() < kMaxRuns) {
    std::array<std::uint8_t, kBlockHeaderSize> bytes{};
    got = 0;
    if (block >= firstBlock_) {
      if (int error = file.readAt(block * blockSize_, bytes, got)) return error;
    }
    const FreeRun run = FreeRun::Decode(bytes);
    const bool trusted = got == bytes.size() && !Dbt4BlockHeader::Decode(bytes) && run.blocks > 0 &&
                         block + run.blocks <= fileBlocks && run.next >= block + run.blocks;
    if (!trusted) {
      recordedEnd_ = fileBlocks;
      break;
    }
    runs_.push_back({static_cast<std::uint32_t>(block), run.blocks});
    linksOnFile_[static_cast<std::uint32_t>(block)] = run;
    block = recordedEnd_ = run.next;
  }
  return 0;
}

std::uint32_t FreeChain::Take(std::uint32_t blocks) {
  auto run = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.blocks >= blocks; });
  if (run == runs_.end()) return 0;
  const std::uint32_t block = run->block;
  if (run->blocks == blocks) {
    runs_.erase(run);
  } else {
    run->block += blocks;
    run->blocks -= blocks;
  }
  // The caller writes its text over the blocks taken, and their links with them.
  linksOnFile_.erase(linksOnFile_.lower_bound(block), linksOnFile_.lower_bound(block + blocks));
  return block;
}

bool FreeChain::Release(std::uint32_t block, std::uint32_t blocks) {
  const std::uint64_t end = static_cast<std::uint64_t>(block) + blocks;
  if (blocks == 0 || block < firstBlock_ || end > fileBlocks_) return false;
  auto next = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.block >= block; });
  if (next != runs_.end() && next->block < end) return false;
  if (next != runs_.begin() && std::prev(next)->block + std::prev(next)->blocks > block) return false;
  next = runs_.insert(next, {block, blocks});
  if (std::next(next) != runs_.end() && std::next(next)->block == end) {
    next->blocks += std::next(next)->blocks;
    runs_.erase(std::next(next));
  }
  if (next != runs_.begin() && std::prev(next)->block + std::prev(next)->blocks == block) {
    std::prev(next)->blocks += next->blocks;
    runs_.erase(next);
  }
  return true;
}

int FreeChain::Store(os::File& file, std::uint32_t end) {
  fileBlocks_ = end;
  // Back to front: a run's link is in place before anything points at it, so a writer killed
  // between two of these writes leaves a chain that holds.
  for (std::size_t i = runs_.size(); i-- > 0;) {
    const FreeRun run{i + 1 < runs_.size() ? runs_[i + 1].block : end, runs_[i].blocks};
    const auto held = linksOnFile_.find(runs_[i].block);
    if (held != linksOnFile_.end() && held->second.next == run.next && held->second.blocks == run.blocks) continue;
    if (int error = file.writeAt(static_cast<std::uint64_t>(runs_[i].block) * blockSize_, run.Encode())) {
      linksOnFile_.erase(runs_[i].block);  // a failed write leaves the block's bytes unknown
      return error;
    }
    linksOnFile_[runs_[i].block] = run;
  }
  const std::uint32_t head = runs_.empty() ? end : runs_.front().block;
  if (headOnFile_ == head) return 0;
  if (int error = file.writeAt(0, EncodeNextFree(format_, head))) {
    headOnFile_.reset();
    return error;
  }
  headOnFile_ = head;
  return 0;
}

}  // namespace qn::memo

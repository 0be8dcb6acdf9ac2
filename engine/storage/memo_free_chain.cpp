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
  fileBlocks_ = fileBlocks;
  firstBlock_ = static_cast<std::uint32_t>(BlocksFor(kDbt4HeaderSize, blockSize_));
  std::array<std::uint8_t, kNextFreeSize> head{};
  std::size_t got = 0;
  if (int error = file.readAt(0, head, got)) return error;
  if (got < head.size()) return kInvalidMemoAddress;
  std::uint64_t block = recordedEnd_ = DecodeNextFree(format_, head);
  if (format_ != Format::DBase4) return 0;
  // Each run must lie after the one before it, so the walk ends within the file.
  while (block < fileBlocks && runs_.size() < kMaxRuns) {
    if (block < firstBlock_) return kInvalidMemoAddress;
    std::array<std::uint8_t, kBlockHeaderSize> bytes{};
    if (int error = file.readAt(block * blockSize_, bytes, got)) return error;
    if (got < bytes.size()) return kInvalidMemoAddress;
    const FreeRun run = FreeRun::Decode(bytes);
    if (run.blocks == 0 || block + run.blocks > fileBlocks || run.next < block + run.blocks)
      return kInvalidMemoAddress;
    runs_.push_back({static_cast<std::uint32_t>(block), run.blocks});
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

int FreeChain::Store(os::File& file, std::uint32_t end) const {
  const auto head = EncodeNextFree(format_, runs_.empty() ? end : runs_.front().block);
  if (int error = file.writeAt(0, head)) return error;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const FreeRun run{i + 1 < runs_.size() ? runs_[i + 1].block : end, runs_[i].blocks};
    if (int error = file.writeAt(static_cast<std::uint64_t>(runs_[i].block) * blockSize_, run.Encode()))
      return error;
  }
  return 0;
}

}  // namespace qn::memo

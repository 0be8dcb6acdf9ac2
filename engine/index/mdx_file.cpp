#include "engine/index/mdx_file.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "engine/index/index_error.h"
#include "engine/index/semaphore.h"
#include "engine/storage/runtime.h"
#include "engine/storage/sync_batch.h"
#include "platform/os/errors.h"

namespace qn::mdx {

namespace {

// Entries of the node cache (a power of two): enough for the leaves a bulk append into the
// eleven tags of 100 000 slips keeps touching. A node held flat costs about a kilobyte, so a
// full cache holds about 17 MB, each entry 32 bytes more.
constexpr std::size_t kCacheEntries = 16384;
constexpr std::size_t kWays = 2;
constexpr std::uint32_t kPageBlocks = kPageBytes / kBlockBytes;
// Held nodes written in one batch once this many wait.
constexpr std::size_t kHeldLimit = 4096;

std::string corrupt(const std::string& where, const std::string& what) {
  return "Corrupted index file " + where + ": " + what;
}

}  // namespace

int MdxFile::open(const std::filesystem::path& path, bool shared) {
  const int rc = file_.open(path, os::Access::ReadWrite, shared ? os::Share::DenyNone : os::Share::Exclusive);
  if (rc != 0) return rc;
  exclusive_ = !shared;
  endFresh_ = false;
  unsynced_ = true;
  try {
    readHeader();
  } catch (...) {
    file_.close();
    throw;
  }
  return 0;
}

int MdxFile::create(const std::filesystem::path& path, const std::string& baseName) {
  const int rc = file_.create(path, os::Share::DenyNone);
  if (rc != 0) return rc;
  exclusive_ = false;
  end_ = 0;
  endFresh_ = false;
  unsynced_ = true;
  clearCache();
  header = NewMdxHeader(baseName);
  // Marked from the first byte: a build that dies leaves a file known to be unfinished.
  if (const int locked = file_.lock(kUpdateLock, 1); locked != 0) {
    file_.close();
    return locked;
  }
  updating_ = true;
  writeFailed_ = false;
  header.updating = true;
  headerChanged = true;
  putHeader();
  return 0;
}

int MdxFile::sync() {
  if (!unsynced_) return 0;
  const int rc = file_.sync();
  unsynced_ = rc != 0;
  return rc;
}

int MdxFile::close() {
  if (!file_.isOpen()) return 0;
  int rc = 0;
  try {
    flush();
    putHeader();
  } catch (const EQuenError&) {
    rc = ErrorCode;
  }
  clearCache();
  held_.clear();
  released_.clear();
  updating_ = markHeld_ = lost_ = exclusive_ = endFresh_ = false;
  end_ = 0;
  const int closed = file_.close();
  return rc != 0 ? rc : closed;
}

std::uint64_t MdxFile::blocks() const {
  if (!endFresh_ || !endTrusted()) {
    std::uint64_t bytes = 0;
    const bool asked = file_.size(bytes) == 0;
    end_ = asked ? bytes : 0;
    endFresh_ = asked && endTrusted();
  }
  return end_ / kBlockBytes;
}

void MdxFile::readHeader() {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  std::size_t got = 0;
  const std::string name = path().string();
  const int rc = file_.readAt(0, bytes, got);
  if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Unable to open index: " + name);
  endFresh_ = false;  // others may have added pages
  const std::uint64_t fileBlocks = blocks();
  // A usable file holds the header and at least one page.
  if (got < kHeaderBytes || fileBlocks < kFirstPageBlock + kPageBlocks)
    IndexError(kCorruptIndex, "Unable to open index: " + name);
  std::string error;
  auto decoded = DecodeMdxHeader(bytes, fileBlocks, error);
  if (!decoded) IndexError(kCorruptIndex, corrupt(name, error));
  header = std::move(*decoded);
  asLastSeen_ = false;
  // A run of the system gone since may have kept the mark and lost pages it covered.
  if (BehindLost(header, file_)) header.updating = true;
  headerChanged = false;
  clearCache();
}

void MdxFile::rereadHeader() { readHeader(); }

void MdxFile::writeHeader() {
  if (!updating_ && !markHeld_) putHeader();
}

void MdxFile::putHeader() {
  if (!headerChanged) return;
  const auto bytes = EncodeMdxHeader(header);
  const int rc = writable().writeAt(0, bytes);
  if (rc != 0) {
    writeFailed_ = true;
    IndexError(static_cast<std::uint16_t>(rc), "Error writing index file: " + path().string());
  }
  headerChanged = false;
}

std::string MdxFile::unfinishedText() const {
  return "Corrupted index file " + path().string() + ": an update of it was never finished";
}

bool MdxFile::unfinished() const {
  return marked() && !file_.lockedByOthers(kUpdateLock, 1);
}

bool MdxFile::markedOnDisk() const {
  if (updating_ || markHeld_) return false;
  std::array<std::uint8_t, kUpdateMark.size()> mark{};
  std::size_t got = 0;
  return file_.readAt(kUpdateMarkAt, mark, got) == 0 && got == mark.size() && mark == kUpdateMark;
}

int MdxFile::readMark(MdxHeader& found, bool known) const {
  MarkBytes mark = EncodeMark(header);
  if (!known) {
    std::size_t got = 0;
    if (const int rc = file_.readAt(kUpdateMarkAt, mark, got); rc != 0) return rc;
    if (got != mark.size()) return kCorruptIndex;
  }
  DecodeMark(mark, found);
  return 0;
}

void MdxFile::writeMark() {
  const int rc = writable().writeAt(kUpdateMarkAt, EncodeMark(header));
  if (rc != 0) {
    writeFailed_ = true;
    IndexError(static_cast<std::uint16_t>(rc), "Error writing index file: " + path().string());
  }
}

// The mark reaches the disk before anything it covers is written: after a power cut a file
// whose update was half written still carries it. A batch's updates are covered so too.
void MdxFile::syncMark() {
  if (const int rc = sync(); rc != 0) {
    writeFailed_ = true;
    IndexError(static_cast<std::uint16_t>(rc), "Unable to flush file " + path().string());
  }
}

void MdxFile::beginUpdate() { begin(false); }

void MdxFile::beginRepair() { begin(true); }

void MdxFile::begin(bool repairing) {
  if (updating_) return;
  if (markHeld_) {  // the mark and its lock are still in place
    updating_ = true;
    writeFailed_ = false;
    return;
  }
  // A file held alone, or one nobody else wrote since, has the mark and the end last seen
  // here; another's size seen before the bracket may be old.
  const bool known = exclusive_ || asLastSeen_;
  endFresh_ = endFresh_ && known;
  // Writers of a table take turns (the semaphore's write bracket, or an exclusive table), so
  // the lock is free unless another area of this process writes the same file right now, or
  // a close is putting written-behind pages on disk for a moment.
  int rc = 0;
  if (!Retry(RegionLockWait, [&] { return (rc = file_.lock(kUpdateLock, 1)) != os::kLockViolation; }) || rc != 0)
    IndexError(static_cast<std::uint16_t>(rc), "Cannot lock index for update: " + path().string());
  MdxHeader found;
  rc = readMark(found, known);
  if (rc != 0 || (found.updating && !repairing)) {
    file_.unlock(kUpdateLock, 1);
    header.updating = found.updating;
    if (rc != 0 && rc != kCorruptIndex)
      IndexError(static_cast<std::uint16_t>(rc), "Error reading index file: " + path().string());
    IndexError(kCorruptIndex, header.updating ? unfinishedText() : "Unable to read index: " + path().string());
  }
  // A mark that stands already stands on disk too: it was synced when it replaced none.
  const bool markOnDisk = found.updating || found.writtenBehind;
  updating_ = true;
  writeFailed_ = false;
  header.updating = true;
  try {
    writeMark();
    if (!markOnDisk) syncMark();
  } catch (...) {
    updating_ = false;
    file_.unlock(kUpdateLock, 1);
    throw;
  }
  // Nobody else reads the file before the update ends (the write bracket): a node the update
  // changes twice (a key out of a leaf and into it again) is written once, at its end.
  if (!exclusive_) holding_ = runHolding_ = true;
}

void MdxFile::endUpdate(bool complete) {
  if (!updating_) return;
  if (std::exchange(runHolding_, false)) {
    holding_ = false;
    try {
      writeHeld();
    } catch (...) {
      endUpdate(false);  // the mark stays
      throw;
    }
  }
  updating_ = false;
  lost_ |= !released_.empty();
  released_.clear();
  if (lost_) complete = false;
  markHeld_ = holding_ && complete && !writeFailed_ && !held_.empty();
  if (markHeld_) return;
  struct Unlock {
    os::File& file;
    ~Unlock() { file.unlock(kUpdateLock, 1); }
  } unlock{file_};
  if (!complete || writeFailed_) return;  // the mark stays, in the file and in memory
  header.updating = false;
  header.writtenBehind = os::bootId();
  try {
    // The header of the update, written once, turns the mark with it.
    if (headerChanged)
      putHeader();
    else
      writeMark();
  } catch (...) {
    header.updating = true;
    throw;
  }
}

void MdxFile::settle(const std::function<bool()>& tableOnDisk) {
  if (updating_ || SyncBatch::Open()) return;
  flush();  // what still waits (held nodes, a changed header) is written before the sync
  if (!header.writtenBehind || header.updating || markHeld_) return;
  // Others that hold the file go on writing behind, and the last to close settles; an update
  // under way, or another close settling, is left to finish.
  if (!exclusive_ && file_.heldByOthers()) return;
  if (file_.lock(kUpdateLock, 1) != 0) return;
  struct Unlock {
    os::File& file;
    ~Unlock() { file.unlock(kUpdateLock, 1); }
  } unlock{file_};
  MdxHeader found;
  // Syncing through any descriptor of the file puts every process's writes of it on disk.
  if (readMark(found, exclusive_) != 0 || !found.writtenBehind || !tableOnDisk() || file_.sync() != 0) return;
  unsynced_ = false;
  header.writtenBehind.reset();
  writeMark();
}

void MdxFile::writeHeld() {
  std::vector<std::uint32_t> blocks;  // in file order
  blocks.reserve(held_.size());
  for (const auto& entry : held_) blocks.push_back(entry.first);
  std::sort(blocks.begin(), blocks.end());
  std::vector<Page> pages;
  std::vector<std::span<const std::uint8_t>> pieces;
  // Each run of adjacent pages goes in one write.
  for (std::size_t first = 0, last = 0; first < blocks.size(); first = last) {
    for (last = first + 1; last < blocks.size() && blocks[last] == blocks[last - 1] + kPageBlocks;) ++last;
    pages.resize(last - first);
    pieces.clear();
    for (std::size_t i = first; i < last; ++i) {
      const Held& held = held_.at(blocks[i]);
      pages[i - first] = EncodeNode(*held.node, held.layout);
      pieces.emplace_back(pages[i - first]);
    }
    if (const int rc = writable().writeAt(blocks[first] * kBlockBytes, pieces); rc != 0) {
      writeFailed_ = true;
      IndexError(static_cast<std::uint16_t>(rc), "Error writing index file: " + path().string() + " [SeekAndWrite]");
    }
  }
  for (const std::uint32_t block : blocks) {
    const Held& held = held_.at(block);
    cache(Cached{block, held.layout.keyLength, held.layout.itemLength, held.node});
  }
  held_.clear();
}

void MdxFile::flush() {
  if (runHolding_) return;  // the update's nodes wait for its end
  writeHeld();
  if (markHeld_ && !updating_) {
    markHeld_ = false;
    updating_ = true;
    endUpdate(true);
  }
  writeHeader();
}

void MdxFile::readPage(std::uint32_t block, Page& page, const std::string& where) const {
  if (memoryOnly_) throw NotInMemory{};
  if (!PageInFile(block, knownBlocks(block))) IndexError(kCorruptIndex, corrupt(where, "block " + std::to_string(block) + " outside the file"));
  std::size_t got = 0;
  const int rc = file_.readAt(block * kBlockBytes, page, got);
  if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Error reading index file: " + where + " [SeekAndRead]");
  if (got != page.size()) IndexError(kCorruptIndex, corrupt(where, "short page at block " + std::to_string(block)));
}

void MdxFile::writePage(std::uint32_t block, const Page& page, const std::string& where) {
  writePages(block, page, where);
}

void MdxFile::writePages(std::uint32_t block, std::span<const std::uint8_t> pages, const std::string& where) {
  for (std::uint64_t b = block; b < block + pages.size() / kBlockBytes; b += kPageBytes / kBlockBytes)
    dropCached(static_cast<std::uint32_t>(b));
  const int rc = writable().writeAt(block * kBlockBytes, pages);
  if (rc != 0) {
    writeFailed_ = true;
    IndexError(static_cast<std::uint16_t>(rc), "Error writing index file: " + where + " [SeekAndWrite]");
  }
}

std::uint32_t MdxFile::appendPage(const Page& page, const std::string& where) { return appendPages(page, where); }

std::uint32_t MdxFile::appendPages(std::span<const std::uint8_t> pages, const std::string& where) {
  const auto block = static_cast<std::uint32_t>(blocks());
  writePages(block, pages, where);
  grownTo(block + static_cast<std::uint32_t>(pages.size() / kBlockBytes));
  return block;
}

void MdxFile::grownTo(std::uint32_t next) {
  header.nextBlock = next;
  end_ = std::uint64_t{header.nextBlock} * kBlockBytes;
  headerChanged = true;
  growCache();
}

void MdxFile::reserve(std::uint64_t pages) {
  if (const int rc = writable().reserveAhead(blocks() * kBlockBytes, pages * kPageBytes); rc != 0)
    IndexError(static_cast<std::uint16_t>(rc), "Not enough disk space for index file: " + path().string());
}

void MdxFile::growCache() const {
  // Sized by the file: a small file needs few entries, and is opened often. A file that grows
  // while open (an import into an empty table) grows its cache too, keeping what it holds.
  const std::uint64_t pages = (end_ > 0 ? end_ / kBlockBytes : blocks()) / kPageBlocks;
  const std::size_t wanted = std::bit_ceil(std::clamp<std::uint64_t>(pages, 16, kCacheEntries));
  if (cache_.size() >= wanted) return;
  std::vector<Cached> old(wanted);
  old.swap(cache_);
  std::vector<std::uint8_t> oldEvict(wanted / kWays);
  oldEvict.swap(evict_);
  // The way to be replaced next goes in first, so each set keeps its order.
  for (std::size_t set = 0; set < oldEvict.size(); ++set) {
    for (const std::size_t way : {std::size_t{oldEvict[set]}, std::size_t{1u - oldEvict[set]}}) {
      Cached& entry = old[set * kWays + way];
      if (entry.node) cache(std::move(entry));
    }
  }
}

MdxFile::Cached* MdxFile::cached(std::uint32_t block) const {
  if (cache_.empty()) return nullptr;
  const std::size_t set = (block / kPageBlocks) & (evict_.size() - 1);
  for (std::size_t way = 0; way < kWays; ++way) {
    Cached& entry = cache_[set * kWays + way];
    if (entry.node && entry.block == block) {
      evict_[set] = static_cast<std::uint8_t>(1 - way);
      return &entry;
    }
  }
  return nullptr;
}

void MdxFile::cache(Cached entry) const {
  if (cache_.empty()) growCache();
  const std::size_t set = (entry.block / kPageBlocks) & (evict_.size() - 1);
  Cached* ways = &cache_[set * kWays];
  // The block's own entry is replaced (never left stale beside a new one), else a free way,
  // else the one used least recently.
  std::size_t way = evict_[set];
  if (ways[0].node && ways[0].block == entry.block)
    way = 0;
  else if (ways[1].node && ways[1].block == entry.block)
    way = 1;
  else if (!ways[0].node || !ways[1].node)
    way = ways[0].node ? 1 : 0;
  ways[way] = std::move(entry);
  evict_[set] = static_cast<std::uint8_t>(1 - way);
}

void MdxFile::clearCache() const {
  cache_.clear();
  evict_.clear();
}

std::uint64_t MdxFile::knownBlocks(std::uint32_t block) const {
  // Within the size last seen the block is there (the file never shrinks while open); beyond
  // it only a size asked anew can tell, unless the size is trusted.
  if (PageInFile(block, end_ / kBlockBytes)) return end_ / kBlockBytes;
  return blocks();
}

void MdxFile::forget(std::uint32_t block) {
  if (held_.erase(block) != 0) released_.push_back(block);
  dropCached(block);
}

void MdxFile::dropCached(std::uint32_t block) const {
  if (Cached* entry = cached(block)) {
    *entry = Cached{};
    // The emptied way is the one to fill next.
    const std::size_t set = (block / kPageBlocks) & (evict_.size() - 1);
    evict_[set] = static_cast<std::uint8_t>(entry - &cache_[set * kWays]);
  }
}

NodeRef MdxFile::readNode(std::uint32_t block, const KeyLayout& layout, const std::string& where) const {
  // A node is decoded for its tag's layout; another layout (a damaged file) decodes anew.
  const auto sameLayout = [&](std::uint16_t keyLength, std::uint16_t itemLength) {
    return keyLength == layout.keyLength && itemLength == layout.itemLength;
  };
  // The cache holds the latest node of its block (every write and forget passes through it),
  // so it is asked before the held nodes, which only an entry taken by other blocks hides.
  if (const Cached* entry = cached(block); entry && sameLayout(entry->keyLength, entry->itemLength)) return entry->node;
  const auto held = held_.find(block);
  if (held != held_.end() && sameLayout(held->second.layout.keyLength, held->second.layout.itemLength))
    return held->second.node;
  Page page;
  if (held != held_.end())
    page = EncodeNode(*held->second.node, held->second.layout);
  else
    readPage(block, page, where);
  std::string error;
  auto node = DecodeNode(page, layout, end_ / kBlockBytes, error);
  if (!node && !(endFresh_ && endTrusted())) {  // children others appended
    endFresh_ = false;
    node = DecodeNode(page, layout, blocks(), error);
  }
  if (!node) IndexError(kCorruptIndex, corrupt(where, error + " at block " + std::to_string(block)));
  NodeRef decoded = std::make_shared<const Node>(std::move(*node));
  cache(Cached{block, layout.keyLength, layout.itemLength, decoded});
  return decoded;
}

void MdxFile::writeNode(std::uint32_t block, NodeRef node, const KeyLayout& layout, const std::string& where) {
  if (holding_) {
    std::erase(released_, block);
    held_[block] = Held{node, layout};
    cache(Cached{block, layout.keyLength, layout.itemLength, std::move(node)});
    if (held_.size() >= kHeldLimit) writeHeld();
    return;
  }
  writePage(block, EncodeNode(*node, layout), where);
  cache(Cached{block, layout.keyLength, layout.itemLength, std::move(node)});
}

std::uint32_t MdxFile::appendNode(const Node& node, const KeyLayout& layout, const std::string& where) {
  if (!holding_) return appendPage(EncodeNode(node, layout), where);
  // Held like a changed node: the end moves now, the page is written with its neighbours.
  const auto block = static_cast<std::uint32_t>(blocks());
  grownTo(block + kPageBlocks);
  writeNode(block, std::make_shared<const Node>(node), layout, where);
  return block;
}

TagHeader MdxFile::readTagHeader(std::uint32_t block, const std::string& where) const {
  Page page;
  readPage(block, page, where);
  std::string error;
  auto tag = DecodeTagHeader(page, blocks(), error);
  if (!tag) IndexError(kCorruptIndex, "Invalid dBASE key expression or corrupted index file " + where + ": " + error);
  return std::move(*tag);
}

void MdxFile::writeTagHeader(std::uint32_t block, const TagHeader& tag, const std::string& where) {
  dropCached(block);
  const auto bytes = EncodeTagHeader(tag);
  const int rc = writable().writeAt(block * kBlockBytes, std::span<const std::uint8_t>(bytes));
  if (rc != 0) {
    writeFailed_ = true;
    IndexError(static_cast<std::uint16_t>(rc), "Error writing index file:  " + where + " [WriteAnchor]");
  }
}

bool BehindLost(const MdxHeader& header, os::File& file) {
  if (!header.writtenBehind) return false;
  const bool thisRun = *header.writtenBehind == os::bootId() && os::bootId() != os::BootId{};
  // Another system sharing the folder may still hold its pages: the file is in use.
  return !thisRun && !file.heldByOthers();
}

}  // namespace qn::mdx

#include "engine/index/mdx_file.h"

#include <algorithm>
#include <bit>

#include "engine/index/index_error.h"
#include "engine/storage/runtime.h"

namespace qn::mdx {

namespace {

// Slots of the direct-mapped node cache (a power of two): enough for the leaves a bulk append
// into the eleven tags of 100 000 slips keeps touching; a node held flat costs about a kilobyte.
constexpr std::size_t kCacheSlots = 16384;
// Held nodes written in one batch once this many wait.
constexpr std::size_t kHeldLimit = 4096;

std::string corrupt(const std::string& where, const std::string& what) {
  return "Corrupted index file " + where + ": " + what;
}

}  // namespace

int MdxFile::open(const std::filesystem::path& path, bool shared) {
  const int rc = file_.open(path, os::Access::ReadWrite, shared ? os::Share::DenyNone : os::Share::Exclusive);
  if (rc != 0) return rc;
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
  writeHeader();
  return 0;
}

int MdxFile::close() {
  if (!file_.isOpen()) return 0;
  int rc = 0;
  try {
    flush();
    writeHeader();
  } catch (const EQuenError&) {
    rc = ErrorCode;
  }
  clearCache();
  held_.clear();
  released_.clear();
  updating_ = markHeld_ = lost_ = false;
  const int closed = file_.close();
  return rc != 0 ? rc : closed;
}

std::uint64_t MdxFile::blocks() const {
  std::uint64_t bytes = 0;
  return file_.size(bytes) == 0 ? bytes / kBlockBytes : 0;
}

void MdxFile::readHeader() {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  std::size_t got = 0;
  const std::string name = path().string();
  const int rc = file_.readAt(0, bytes, got);
  if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Unable to open index: " + name);
  // A usable file holds the header and at least one page.
  if (got < kHeaderBytes || blocks() < kFirstPageBlock + kPageBytes / kBlockBytes)
    IndexError(kCorruptIndex, "Unable to open index: " + name);
  std::string error;
  auto decoded = DecodeMdxHeader(bytes, blocks(), error);
  if (!decoded) IndexError(kCorruptIndex, corrupt(name, error));
  header = std::move(*decoded);
  headerChanged = false;
  clearCache();
}

void MdxFile::rereadHeader() { readHeader(); }

void MdxFile::writeHeader() {
  if (!headerChanged) return;
  const auto bytes = EncodeMdxHeader(header);
  const int rc = file_.writeAt(0, bytes);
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
  return header.updating && !updating_ && !markHeld_ && !file_.lockedByOthers(kUpdateLock, 1);
}

void MdxFile::writeMark() {
  std::array<std::uint8_t, kUpdateMark.size()> bytes{};
  if (header.updating) bytes = kUpdateMark;
  const int rc = file_.writeAt(kUpdateMarkAt, bytes);
  if (rc != 0) {
    writeFailed_ = true;
    IndexError(static_cast<std::uint16_t>(rc), "Error writing index file: " + path().string());
  }
}

void MdxFile::beginUpdate() {
  if (updating_) return;
  if (markHeld_) {  // the mark and its lock are still in place
    updating_ = true;
    writeFailed_ = false;
    return;
  }
  // Writers of a table take turns (the semaphore's write bracket, or an exclusive table), so
  // the lock is free unless another area of this process writes the same file right now.
  if (const int rc = file_.lock(kUpdateLock, 1); rc != 0)
    IndexError(static_cast<std::uint16_t>(rc), "Cannot lock index for update: " + path().string());
  std::array<std::uint8_t, kUpdateMark.size()> mark{};
  std::size_t got = 0;
  const int rc = file_.readAt(kUpdateMarkAt, mark, got);
  if (rc != 0 || got != mark.size() || mark == kUpdateMark) {
    file_.unlock(kUpdateLock, 1);
    header.updating = mark == kUpdateMark;
    if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Error reading index file: " + path().string());
    IndexError(kCorruptIndex, header.updating ? unfinishedText() : "Unable to read index: " + path().string());
  }
  updating_ = true;
  writeFailed_ = false;
  header.updating = true;
  try {
    writeMark();
  } catch (...) {
    updating_ = false;
    file_.unlock(kUpdateLock, 1);
    throw;
  }
}

void MdxFile::endUpdate(bool complete) {
  if (!updating_) return;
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
  writeMark();
}

void MdxFile::writeHeld() {
  std::vector<std::uint32_t> blocks;  // in file order
  blocks.reserve(held_.size());
  for (const auto& entry : held_) blocks.push_back(entry.first);
  std::sort(blocks.begin(), blocks.end());
  for (const std::uint32_t block : blocks) {
    const Held& held = held_.at(block);
    writePage(block, EncodeNode(*held.node, held.layout), path().string());
    slot(block) = Cached{block, held.layout.keyLength, held.layout.itemLength, held.node};
  }
  held_.clear();
}

void MdxFile::flush() {
  writeHeld();
  if (!markHeld_ || updating_) return;
  markHeld_ = false;
  updating_ = true;
  endUpdate(true);
}

void MdxFile::readPage(std::uint32_t block, Page& page, const std::string& where) const {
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
  const int rc = file_.writeAt(block * kBlockBytes, pages);
  if (rc != 0) {
    writeFailed_ = true;
    IndexError(static_cast<std::uint16_t>(rc), "Error writing index file: " + where + " [SeekAndWrite]");
  }
}

std::uint32_t MdxFile::appendPage(const Page& page, const std::string& where) { return appendPages(page, where); }

std::uint32_t MdxFile::appendPages(std::span<const std::uint8_t> pages, const std::string& where) {
  const auto block = static_cast<std::uint32_t>(blocks());
  writePages(block, pages, where);
  header.nextBlock = block + static_cast<std::uint32_t>(pages.size() / kBlockBytes);
  knownBlocks_ = header.nextBlock;
  headerChanged = true;
  return block;
}

void MdxFile::reserve(std::uint64_t pages) {
  if (const int rc = file_.reserve(blocks() * kBlockBytes, pages * kPageBytes); rc != 0)
    IndexError(static_cast<std::uint16_t>(rc), "Not enough disk space for index file: " + path().string());
}

MdxFile::Cached& MdxFile::slot(std::uint32_t block) const {
  // Sized by the file: a small file needs few slots, and is opened often. A file that grows
  // while open (an import into an empty table) grows its cache too, starting afresh.
  if (cache_.empty() && knownBlocks_ == 0) knownBlocks_ = blocks();
  const std::size_t wanted = std::bit_ceil(std::clamp<std::uint64_t>(knownBlocks_ / 2, 16, kCacheSlots));
  if (cache_.size() < wanted) cache_.assign(wanted, Cached{});
  // Pages take two blocks each.
  return cache_[(block / (kPageBytes / kBlockBytes)) % cache_.size()];
}

void MdxFile::clearCache() const {
  cache_.clear();
  knownBlocks_ = 0;
}

std::uint64_t MdxFile::knownBlocks(std::uint32_t block) const {
  if (!PageInFile(block, knownBlocks_)) knownBlocks_ = blocks();
  return knownBlocks_;
}

void MdxFile::forget(std::uint32_t block) {
  if (held_.erase(block) != 0) released_.push_back(block);
  dropCached(block);
}

void MdxFile::dropCached(std::uint32_t block) const {
  if (cache_.empty()) return;
  Cached& entry = slot(block);
  if (entry.block == block) entry = Cached{};
}

NodeRef MdxFile::readNode(std::uint32_t block, const KeyLayout& layout, const std::string& where) const {
  // A node is decoded for its tag's layout; another layout (a damaged file) decodes anew.
  const auto sameLayout = [&](std::uint16_t keyLength, std::uint16_t itemLength) {
    return keyLength == layout.keyLength && itemLength == layout.itemLength;
  };
  // The slot holds the latest node of its block (every write and forget passes through it),
  // so it is asked before the held nodes, which only a slot taken by another block hides.
  Cached& entry = slot(block);
  if (entry.node && entry.block == block && sameLayout(entry.keyLength, entry.itemLength)) return entry.node;
  const auto held = held_.find(block);
  if (held != held_.end() && sameLayout(held->second.layout.keyLength, held->second.layout.itemLength))
    return held->second.node;
  Page page;
  if (held != held_.end())
    page = EncodeNode(*held->second.node, held->second.layout);
  else
    readPage(block, page, where);
  std::string error;
  auto node = DecodeNode(page, layout, knownBlocks_, error);
  if (!node) node = DecodeNode(page, layout, knownBlocks_ = blocks(), error);  // children others appended
  if (!node) IndexError(kCorruptIndex, corrupt(where, error + " at block " + std::to_string(block)));
  entry = Cached{block, layout.keyLength, layout.itemLength, std::make_shared<const Node>(std::move(*node))};
  return entry.node;
}

void MdxFile::writeNode(std::uint32_t block, NodeRef node, const KeyLayout& layout, const std::string& where) {
  if (holding_) {
    std::erase(released_, block);
    held_[block] = Held{node, layout};
    slot(block) = Cached{block, layout.keyLength, layout.itemLength, std::move(node)};
    if (held_.size() >= kHeldLimit) writeHeld();
    return;
  }
  writePage(block, EncodeNode(*node, layout), where);
  slot(block) = Cached{block, layout.keyLength, layout.itemLength, std::move(node)};
}

std::uint32_t MdxFile::appendNode(const Node& node, const KeyLayout& layout, const std::string& where) {
  return appendPage(EncodeNode(node, layout), where);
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
  const int rc = file_.writeAt(block * kBlockBytes, std::span<const std::uint8_t>(bytes));
  if (rc != 0) {
    writeFailed_ = true;
    IndexError(static_cast<std::uint16_t>(rc), "Error writing index file:  " + where + " [WriteAnchor]");
  }
}

}  // namespace qn::mdx

#include "engine/storage/memo_post_log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/memo_file.h"
#include "engine/storage/runtime.h"
#include "engine/storage/sync_batch.h"
#include "platform/os/bytes.h"
#include "platform/os/errors.h"

namespace qn {

namespace {

constexpr std::size_t kHeaderAt = 24;
constexpr std::size_t kMarkInHeader = MemoPostLog::kMarkAt - kHeaderAt;
constexpr std::size_t kHeaderBytes = 32;
constexpr std::array<std::uint8_t, 4> kHeaderMagic{'Q', 'n', 'P', 'l'};
// A slot: "QnPs", the epoch (4 bytes), the time of the post (8), the record's number (4), the
// record length (2), the count of notes (2); each note's block (4), length (4) and hash (8);
// the record before the post and after it; a hash of all that (8).
constexpr std::array<std::uint8_t, 4> kSlotMagic{'Q', 'n', 'P', 's'};
constexpr std::size_t kSlotHead = 24;
constexpr std::size_t kNoteBytes = 16;
constexpr std::size_t kHashBytes = 8;
// Lane locks: bytes of the memo file's lock space far past its memo lock and any data.
constexpr std::uint64_t kLaneLockBase = 0x7FFF'0000;

std::uint64_t hashOf(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a: torn and lost writes, not tampering
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ULL;
  return hash;
}

std::size_t slotBytes(std::uint16_t recordLength) {
  return kSlotHead + MemoPostLog::kMostNotes * kNoteBytes + 2u * recordLength + kHashBytes;
}

// The log's first block reads as a memo that no record names, so the file stays one that
// any reader takes for a dBase IV memo file; the slots follow it.
constexpr std::string_view kLogTitle = "Corrindel post log";

std::uint32_t allSlotsBlocks(std::uint16_t slotBlocks) {
  return std::uint32_t{slotBlocks} * MemoPostLog::kLanes * MemoPostLog::kSlotsPerLane;
}
std::uint32_t ringBlocks(std::uint16_t slotBlocks) { return 1 + allSlotsBlocks(slotBlocks); }

struct LogHeader {
  bool present = false;
  std::uint32_t ring = 0;
  std::uint16_t slotBlocks = 0;
  std::uint16_t recordLength = 0;
  std::uint32_t epoch = 0;
  os::BootId mark{};

  bool marked() const { return mark != os::BootId{}; }

  static int Read(const TMemoDescriptor& memo, LogHeader& header) {
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    std::size_t got = 0;
    header = {};
    if (const int rc = memo.file.readAt(kHeaderAt, bytes, got); rc != 0) return rc;
    if (got < bytes.size() || !std::equal(kHeaderMagic.begin(), kHeaderMagic.end(), bytes.begin())) return 0;
    header.present = true;
    header.ring = os::get32(&bytes[4]);
    header.slotBlocks = os::get16(&bytes[8]);
    header.recordLength = os::get16(&bytes[10]);
    header.epoch = os::get32(&bytes[12]);
    std::copy_n(bytes.begin() + kMarkInHeader, header.mark.size(), header.mark.begin());
    return 0;
  }
  int write(TMemoDescriptor& memo) const {
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    std::copy(kHeaderMagic.begin(), kHeaderMagic.end(), bytes.begin());
    os::put32(&bytes[4], ring);
    os::put16(&bytes[8], slotBlocks);
    os::put16(&bytes[10], recordLength);
    os::put32(&bytes[12], epoch);
    std::copy(mark.begin(), mark.end(), bytes.begin() + kMarkInHeader);
    return memo.file.writeAt(kHeaderAt, bytes);
  }
  // Slots made for this table's records, as this program sizes them.
  bool madeFor(const TMemoDescriptor& memo, std::uint16_t length) const {
    return present && recordLength == length &&
           slotBlocks == memo::BlocksFor(slotBytes(recordLength), memo.blockSize);
  }
  // A log of this table that the file holds whole, its first block as a new log begins.
  bool usable(const TMemoDescriptor& memo, std::uint16_t length, std::uint64_t fileBlocks) const {
    if (!madeFor(memo, length) || ring < memo.firstBlock() || std::uint64_t{ring} + ringBlocks(slotBlocks) > fileBlocks)
      return false;
    const auto start = title();
    std::vector<std::uint8_t> found(start.size());
    std::size_t got = 0;
    return memo.file.readAt(std::uint64_t{ring} * memo.blockSize, found, got) == 0 && got == found.size() &&
           std::equal(found.begin(), found.end(), start.begin());
  }
  // The log's first block: a memo that no record names.
  static std::vector<std::uint8_t> title() {
    const auto header = memo::Dbt4BlockHeader{static_cast<std::uint32_t>(memo::kBlockHeaderSize + kLogTitle.size())}.Encode();
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), kLogTitle.begin(), kLogTitle.end());
    return bytes;
  }
};

// A slot as read back: the post it logs.
struct Slot {
  std::uint64_t time = 0;
  std::int32_t record = 0;
  std::vector<MemoPostLog::Note> notes;
  std::span<const std::uint8_t> before, after;
};

std::optional<Slot> decodeSlot(std::span<const std::uint8_t> bytes, std::uint32_t epoch, std::uint16_t recordLength) {
  if (!std::equal(kSlotMagic.begin(), kSlotMagic.end(), bytes.begin()) || os::get32(&bytes[4]) != epoch ||
      os::get16(&bytes[20]) != recordLength)
    return std::nullopt;
  const std::size_t notes = os::get16(&bytes[22]);
  const std::size_t end = kSlotHead + notes * kNoteBytes + 2u * recordLength;
  if (notes > MemoPostLog::kMostNotes || end + kHashBytes > bytes.size() ||
      os::getLE(&bytes[end], 8) != hashOf(bytes.first(end)))
    return std::nullopt;
  Slot slot;
  slot.time = os::getLE(&bytes[8], 8);
  slot.record = static_cast<std::int32_t>(os::get32(&bytes[16]));
  for (std::size_t at = kSlotHead; at < kSlotHead + notes * kNoteBytes; at += kNoteBytes)
    slot.notes.push_back({os::get32(&bytes[at]), os::get32(&bytes[at + 4]), os::getLE(&bytes[at + 8], 8)});
  const std::size_t images = kSlotHead + notes * kNoteBytes;
  slot.before = bytes.subspan(images, recordLength);
  slot.after = bytes.subspan(images + recordLength, recordLength);
  return slot;
}

// Every note the slot names lies in the file as its post wrote it.
bool notesWhole(const TMemoDescriptor& memo, const Slot& slot) {
  std::uint64_t size = 0;
  if (memo.file.size(size) != 0) return false;
  for (const MemoPostLog::Note& note : slot.notes) {
    if (std::uint64_t{note.block} * memo.blockSize + note.bytes > size) return false;
    std::vector<std::uint8_t> image(note.bytes);
    std::size_t got = 0;
    if (memo.file.readAt(std::uint64_t{note.block} * memo.blockSize, image, got) != 0 || got != image.size() ||
        hashOf(image) != note.hash)
      return false;
  }
  return true;
}

// The record as the table holds it after the posts the slots of one record log, in the order
// they were made: each post goes on from the record its slot holds as before the post (the
// first also from a mix of before and after, its write torn by the cut), and the record to
// write is the last such post's whose notes are whole. A post's notes are whole but where a
// later post's release took them back, which comes only after the later post's sync.
std::optional<std::span<const std::uint8_t>> recordToWrite(const TMemoDescriptor& memo,
                                                           std::span<const std::uint8_t> stored,
                                                           const std::vector<const Slot*>& posts) {
  const auto same = [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  };
  const auto mixOf = [](std::span<const std::uint8_t> now, const Slot& slot) {
    for (std::size_t i = 0; i < now.size(); ++i)
      if (now[i] != slot.before[i] && now[i] != slot.after[i]) return false;
    return true;
  };
  std::optional<std::span<const std::uint8_t>> last;
  std::span<const std::uint8_t> now = stored;
  for (const Slot* slot : posts) {
    const bool goesOn = now.data() == stored.data() ? mixOf(now, *slot) : same(now, slot->before) || same(now, slot->after);
    if (!goesOn) continue;
    now = slot->after;
    if (notesWhole(memo, *slot)) last = slot->after;
  }
  if (last && same(*last, stored)) return std::nullopt;
  return last;
}

}  // namespace

void MemoPostLog::prepare(TMemoDescriptor& memo) {
  if (!usable_) usable_ = memo.format == memo::Format::DBase4 && memo.onLocalDisk();
  noteWaits_ = *usable_ && !SyncBatch::Open();
}

bool MemoPostLog::ready(TMemoDescriptor& memo, const TWorkArea& area) {
  if (ready_) return true;
  const std::uint64_t end = LockMemoPadAndSeekEOF(memo, "PostLog");
  noteWaits_ = false;  // that lock was for the log, no memo follows it
  if (end == 0) {
    ErrorCode = 0;  // the post syncs its memos as before
    return false;
  }
  ready_ = claim(memo, area, end);
  UnlockMemo(memo, "PostLog");
  return ready_;
}

bool MemoPostLog::claim(TMemoDescriptor& memo, const TWorkArea& area, std::uint64_t end) {
  if (!memo.known) return false;
  LogHeader header;
  if (LogHeader::Read(memo, header) != 0) return false;
  if (header.marked() && header.mark != os::bootId()) {
    usable_ = false;  // records another run wrote behind wait for their recovery
    return false;
  }
  if (!header.usable(memo, area.recordLength, end)) {
    // A new log at the end of the file: its blocks are taken before the header names them,
    // so a write cut short loses blocks, never gives the log's blocks to a memo.
    header.slotBlocks = static_cast<std::uint16_t>(memo::BlocksFor(slotBytes(area.recordLength), memo.blockSize));
    header.recordLength = area.recordLength;
    header.ring = static_cast<std::uint32_t>(end);
    const std::uint32_t blocks = ringBlocks(header.slotBlocks);
    std::vector<std::uint8_t> log(std::size_t{blocks} * memo.blockSize, 0);
    const std::vector<std::uint8_t> title = LogHeader::title();
    std::copy(title.begin(), title.end(), log.begin());
    if (ChangingFile(memo) != 0 || memo.file.writeAt(end * memo.blockSize, log) != 0 ||
        memo.known->chain.Store(memo.file, static_cast<std::uint32_t>(end + blocks)) != 0) {
      memo.file.cutBack(end * memo.blockSize);
      return false;
    }
    memo.known->size = (end + blocks) * memo.blockSize;
    header.present = true;
    header.mark = {};
  }
  for (int lane = 0; lane < kLanes && !lane_; ++lane)
    if (memo.file.lock(kLaneLockBase + static_cast<std::uint64_t>(lane), 1) == 0) lane_ = lane;
  if (!lane_) return false;  // every lane taken: this post syncs as before
  if (!header.marked()) {
    ++header.epoch;
    header.mark = os::bootId();
  }
  if (header.write(memo) != 0) {
    memo.file.unlock(kLaneLockBase + static_cast<std::uint64_t>(*lane_), 1);
    lane_.reset();
    return false;
  }
  ring_ = header.ring;
  slotBlocks_ = header.slotBlocks;
  epoch_ = header.epoch;
  used_ = kSlotsPerLane;  // an open that died in the lane may have left records behind
  return true;
}

bool MemoPostLog::noteStored(std::uint32_t block, std::span<const std::uint8_t> image) {
  if (!std::exchange(noteWaits_, false)) return false;
  waiting_.push_back({block, static_cast<std::uint32_t>(image.size()), hashOf(image)});
  return true;
}

int MemoPostLog::beforeRecordWrite(TMemoDescriptor& memo, TWorkArea& area, std::int32_t n, bool appending,
                                   bool& logged) {
  logged = false;
  if (waiting_.empty()) return 0;
  const std::vector<Note> notes = std::exchange(waiting_, {});
  if (appending || notes.size() > kMostNotes || !ready(memo, area)) {
    const int rc = memo.file.sync();
    if (rc == 0) memo.releaseUnsynced = false;
    return rc;
  }
  // The lane comes round to its first slot: the posts its slots hold must be on disk first.
  if (used_ == kSlotsPerLane) {
    if (const int rc = area.file.sync(); rc != 0) return rc;
    used_ = 0;
    behind_ = false;
  }
  std::vector<std::uint8_t> slot(std::size_t{slotBlocks_} * memo.blockSize, 0);
  std::copy(kSlotMagic.begin(), kSlotMagic.end(), slot.begin());
  os::put32(&slot[4], epoch_);
  os::putLE(&slot[8], static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()), 8);
  os::put32(&slot[16], static_cast<std::uint32_t>(n));
  os::put16(&slot[20], area.recordLength);
  os::put16(&slot[22], static_cast<std::uint16_t>(notes.size()));
  std::size_t at = kSlotHead;
  for (const Note& note : notes) {
    os::put32(&slot[at], note.block);
    os::put32(&slot[at + 4], note.bytes);
    os::putLE(&slot[at + 8], note.hash, 8);
    at += kNoteBytes;
  }
  std::size_t got = 0;
  const auto before = std::span(slot).subspan(at, area.recordLength);
  if (const int rc = area.file.readAt(area.recordOffset(n), before, got); rc != 0) return rc;
  if (got != before.size()) return 213;
  at += area.recordLength;
  std::copy_n(area.raw, area.recordLength, slot.begin() + static_cast<std::ptrdiff_t>(at));
  at += area.recordLength;
  os::putLE(&slot[at], hashOf(std::span(slot).first(at)), 8);
  const std::uint64_t place =
      (std::uint64_t{ring_} + 1 + std::uint64_t{slotBlocks_} * (static_cast<std::uint64_t>(*lane_) * kSlotsPerLane +
                                                           static_cast<std::uint64_t>(used_))) *
      memo.blockSize;
  int rc = memo.file.writeAt(place, slot);
  if (rc == 0) rc = memo.file.sync();
  if (rc != 0) return rc;
  memo.releaseUnsynced = false;
  ++used_;
  behind_ = logged = true;
  return 0;
}

int MemoPostLog::close(TMemoDescriptor& memo, TWorkArea& area) {
  int rc = 0;
  const bool tableSynced = std::exchange(behind_, false);
  if (tableSynced) rc = area.file.sync();
  if (lane_) {
    memo.file.unlock(kLaneLockBase + static_cast<std::uint64_t>(*lane_), 1);
    lane_.reset();
  }
  // Memos no record was written for yet go on disk as a memo written alone does.
  if (rc == 0 && !waiting_.empty()) rc = memo.file.sync();
  ready_ = noteWaits_ = false;
  waiting_.clear();
  if (rc != 0 || memo.format != memo::Format::DBase4 || memo.file.heldByOthers()) return rc;
  // The last to hold the file: what anyone wrote behind goes on disk before the mark goes.
  LogHeader header;
  if (LogHeader::Read(memo, header) != 0 || !header.marked() || header.mark != os::bootId()) return 0;
  if (!LockMemo(memo, "CloseMemofile")) return ErrorCode;
  rc = tableSynced ? 0 : area.file.sync();
  header.mark = {};
  if (rc == 0) rc = header.write(memo);
  UnlockMemo(memo, "CloseMemofile");
  return rc;
}

int MemoPostLog::Recover(TMemoDescriptor& memo, TWorkArea& area) {
  LogHeader header;
  if (memo.format != memo::Format::DBase4 || LogHeader::Read(memo, header) != 0 || !header.marked() ||
      header.mark == os::bootId() || !header.madeFor(memo, area.recordLength) || memo.file.heldByOthers())
    return 0;
  if (!LockMemo(memo, "Recover")) return 0;
  struct Unlock {
    TMemoDescriptor& memo;
    ~Unlock() { UnlockMemo(memo, "Recover"); }
  } unlock{memo};
  std::vector<std::uint8_t> ring(std::size_t{allSlotsBlocks(header.slotBlocks)} * memo.blockSize);
  std::size_t got = 0;
  if (const int rc = memo.file.readAt((std::uint64_t{header.ring} + 1) * memo.blockSize, ring, got); rc != 0) {
    SetError(static_cast<std::uint16_t>(rc), memo.fileName + " [Recover]");
    return 0;
  }
  const std::size_t slotSize = std::size_t{header.slotBlocks} * memo.blockSize;
  std::vector<Slot> slots;
  for (std::size_t at = 0; slotSize > 0 && at + slotSize <= got; at += slotSize)
    if (auto slot = decodeSlot(std::span(ring).subspan(at, slotSize), header.epoch, header.recordLength)) slots.push_back(*slot);
  std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.time < b.time; });
  std::map<std::int32_t, std::vector<const Slot*>> byRecord;
  for (const Slot& slot : slots)
    if (slot.record >= 1 && slot.record <= area.recordCount) byRecord[slot.record].push_back(&slot);
  int redone = 0;
  std::vector<std::uint8_t> stored(area.recordLength);
  for (const auto& [record, posts] : byRecord) {
    int rc = area.file.readAt(area.recordOffset(record), stored, got);
    if (rc == 0 && got != stored.size()) continue;
    const auto write = rc == 0 ? recordToWrite(memo, stored, posts) : std::nullopt;
    if (rc == 0 && !write) continue;
    if (rc == 0) rc = area.file.writeAt(area.recordOffset(record), *write);
    if (rc == os::kAccessDenied) return redone;  // opened to read only: the next writer redoes them
    if (rc != 0) {
      SetError(static_cast<std::uint16_t>(rc), area.fileName + " [Recover]");
      return redone;
    }
    ++redone;
  }
  int rc = redone > 0 ? area.file.sync() : 0;
  header.mark = {};
  if (rc == 0) rc = header.write(memo);
  if (rc != 0) SetError(static_cast<std::uint16_t>(rc), memo.fileName + " [Recover]");
  return redone;
}

}  // namespace qn

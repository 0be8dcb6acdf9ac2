#include "engine/storage/memo_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <thread>

#include "engine/storage/dbf.h"
#include "engine/storage/memo_free_chain.h"
#include "engine/storage/runtime.h"
#include "engine/storage/sync_batch.h"
#include "platform/os/bytes.h"
#include "platform/os/paths.h"

namespace qn {

std::chrono::milliseconds MemoLockWait{10'000};

namespace {

constexpr std::uint16_t kInvalidMemoAddress = 1003;
constexpr std::uint16_t kDiskFull = 1004;
constexpr std::uint16_t kMemoAlreadyOpen = 1007;
constexpr std::uint16_t kCannotLock = 1017;
constexpr std::uint16_t kCannotUnlock = 1018;
constexpr std::uint16_t kNoMemoFile = 1019;
constexpr std::uint16_t kInsufficientMemory = 217;

// The memo lock: one byte of the memo file itself.
constexpr std::uint64_t kMemoLockOffset = 10;
// The change count of a shared dBase IV file (TMemoDescriptor::Known): header bytes the
// format leaves unused, past the post log's.
constexpr std::uint64_t kChangesAt = 56;
constexpr int kChangesBytes = 8;
constexpr auto kLockPause = std::chrono::milliseconds(1);

// dBase IV block sizes are whole multiples of this; any other size is a damaged header, and
// would read memos from the middle of other text.
constexpr std::uint16_t kDbt4BlockUnit = 64;

std::uint16_t headerBlockSize(TMemoDescriptor& memo) {
  std::array<std::uint8_t, memo::kDbt4HeaderSize> bytes{};
  const std::size_t need = memo.format == memo::Format::DBase4 ? memo::kDbt4HeaderSize : memo::kFptReadSize;
  std::size_t got = 0;
  if (memo.file.readAt(0, std::span(bytes).first(need), got) != 0 || got < need) return 0;
  if (memo.format == memo::Format::DBase4) {
    const auto size = memo::Dbt4Header::Decode(bytes).blockSize;
    return size % kDbt4BlockUnit != 0 ? 0 : size;
  }
  return memo::FptHeader::Decode(std::span(bytes).first<memo::kFptReadSize>()).blockSize;
}

// A dBase IV memo mark at a 64-byte step of `length` bytes from `from` that is no multiple of
// the stated block size: a memo, or the remains of one, written with another block size.
bool marksOffBlockSize(const TMemoDescriptor& memo, std::uint64_t from, std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::size_t got = 0;
  if (memo.file.readAt(from, bytes, got) != 0) return false;  // the reads that follow report it
  for (std::size_t at = (kDbt4BlockUnit - from % kDbt4BlockUnit) % kDbt4BlockUnit;
       at + memo::kDbt4BlockMark.size() <= got; at += kDbt4BlockUnit)
    if ((from + at) % memo.blockSize != 0 &&
        std::equal(memo::kDbt4BlockMark.begin(), memo::kDbt4BlockMark.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
      return true;
  return false;
}

// Memo numbers of up to kSampledRecords records spread over the table.
constexpr std::int32_t kSampledRecords = 16;
std::vector<std::uint64_t> sampledMemoBlocks(const TWorkArea& area) {
  std::vector<std::uint64_t> blocks;
  const std::int32_t count = area.recordCount;
  const std::int32_t samples = std::min(count, kSampledRecords);
  std::vector<std::uint8_t> record(area.recordLength);
  for (std::int32_t i = 0; i < samples; ++i) {
    const std::int32_t n = samples == 1 ? 1 : 1 + static_cast<std::int32_t>(std::int64_t{count - 1} * i / (samples - 1));
    std::size_t got = 0;
    if (area.file.readAt(area.recordOffset(n), record, got) != 0 || got < record.size()) break;
    for (const TFieldDesc& field : area.fields) {
      if (field.type != 'M' || field.offset + std::size_t{field.width} > record.size()) continue;
      std::uint64_t number = 0;
      const auto* text = reinterpret_cast<const char*>(record.data() + field.offset);
      const auto* first = std::find_if(text, text + field.width, [](char c) { return c != ' '; });
      if (std::from_chars(first, text + field.width, number).ec == std::errc{} && number > 0) blocks.push_back(number);
    }
  }
  return blocks;
}

// Bounded work at the open: a dBase IV file must show no memo written with another block size
// than its header states in its first and last blocks, the free chain's first run and the
// blocks a sample of records names. Read with a wrong size, records would get other memos'
// text or none. The first block after the header must hold something: a memo or a free run (a
// writer stores its first memo there).
constexpr std::uint64_t kEndBlocks = 8;
bool blockSizeFits(const TMemoDescriptor& memo, const TWorkArea& area) {
  const std::uint64_t blockSize = memo.blockSize;
  std::array<std::uint8_t, memo::kBlockHeaderSize> first{};
  std::size_t got = 0;
  if (memo.file.readAt(blockSize * memo.firstBlock(), first, got) != 0) return true;
  if (got == first.size() && std::all_of(first.begin(), first.end(), [](std::uint8_t b) { return b == 0; }))
    return false;
  std::array<std::uint8_t, memo::kNextFreeSize> head{};
  std::uint64_t size = 0;
  if (memo.file.readAt(0, head, got) != 0 || memo.file.size(size) != 0) return true;
  const std::uint64_t fileBlocks = memo::BlocksFor(size, memo.blockSize);
  const auto window = static_cast<std::size_t>(kEndBlocks * blockSize);
  if (marksOffBlockSize(memo, 0, window) ||
      marksOffBlockSize(memo, (fileBlocks - std::min(fileBlocks, kEndBlocks)) * blockSize, window))
    return false;
  std::vector<std::uint64_t> sampled = sampledMemoBlocks(area);
  sampled.push_back(memo::DecodeNextFree(memo.format, head));
  return std::none_of(sampled.begin(), sampled.end(), [&](std::uint64_t block) {
    return block < fileBlocks && marksOffBlockSize(memo, block * blockSize, static_cast<std::size_t>(blockSize));
  });
}

// Blocks lost by a cut are restored only up to this many bytes: a larger claim is no
// plausible end but a damaged header, which would pad the file by hundreds of megabytes.
constexpr std::uint64_t kMostLostBytes = std::uint64_t{65536} * 512;

// A block header whose length runs past any file: reading it is error 1003.
std::array<std::uint8_t, memo::kBlockHeaderSize> damagedBlock(const TMemoDescriptor& memo) {
  constexpr std::uint32_t kEndless = 0xFFFFFFFF;
  if (memo.format == memo::Format::FoxPro) return memo::FptBlockHeader{memo::kFptTextType, kEndless}.Encode();
  return memo::Dbt4BlockHeader{kEndless}.Encode();
}

std::uint64_t fileSize(const TMemoDescriptor& memo, int& error) {
  std::uint64_t size = 0;
  error = memo.file.size(size);
  return size;
}

// The file's length: as the area knows it while nobody else can change it, else asked.
std::uint64_t currentSize(const TMemoDescriptor& memo, int& error) {
  error = 0;
  return memo.known && (memo.alone || memo.locked) ? memo.known->size : fileSize(memo, error);
}

// With the lock held: keeps what the area knows of a file that counts its changes while the
// count stands; otherwise the area reads the file afresh and owes the count a move. 0 or the
// read error.
int checkKnown(TMemoDescriptor& memo) {
  if (!memo.countsChanges()) return 0;
  std::array<std::uint8_t, kChangesBytes> bytes{};
  // Read and written in memory once the file's head is mapped: the first lock maps it.
  if (!memo.head.isMapped()) memo.head.map(memo.file, kChangesAt + kChangesBytes);
  std::size_t got = 0;
  const int error = memo.head.read(memo.file, kChangesAt, bytes, got);
  const std::uint64_t changes = got == bytes.size() ? os::getLE(bytes.data(), kChangesBytes) : 0;
  memo.countOwed = error || !memo.known || changes != memo.changes;
  if (memo.countOwed) memo.known.reset();
  memo.changes = changes;
  return error;
}

// The memo as stored: its block header or terminator around the text, which has been
// through the area's write filter chunk by chunk.
std::vector<std::uint8_t> memoImage(const TMemoDescriptor& memo, const TWorkArea& area,
                                    std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> image;
  const auto length = static_cast<std::uint32_t>(text.size());
  if (memo.format == memo::Format::DBase4) {
    const auto header = memo::Dbt4BlockHeader{length + static_cast<std::uint32_t>(memo::kBlockHeaderSize)}.Encode();
    image.assign(header.begin(), header.end());
  } else if (memo.format == memo::Format::FoxPro) {
    const auto header = memo::FptBlockHeader{memo::kFptTextType, length}.Encode();
    image.assign(header.begin(), header.end());
  }
  const std::size_t textStart = image.size();
  image.insert(image.end(), text.begin(), text.end());
  if (area.writeFilter)
    for (std::size_t at = textStart; at < image.size(); at += kFilterChunk)
      area.writeFilter(image.data() + at, std::min(kFilterChunk, image.size() - at));
  if (memo.format == memo::Format::DBase3) image.insert(image.end(), 2, memo::kMemoEnd);
  return image;
}

}  // namespace

std::uint32_t TMemoDescriptor::firstBlock() const {
  switch (format) {
    case memo::Format::DBase3: return 1;
    case memo::Format::DBase4: return static_cast<std::uint32_t>(memo::BlocksFor(memo::kDbt4HeaderSize, blockSize));
    case memo::Format::FoxPro: return static_cast<std::uint32_t>(memo::BlocksFor(memo::kFptHeaderSize, blockSize));
  }
  return 1;
}

bool TMemoDescriptor::onLocalDisk() {
  if (!localDisk) localDisk = file.onLocalDisk();
  return *localDisk;
}

bool TMemoDescriptor::countsChanges() {
  return shared && !alone && format == memo::Format::DBase4 && onLocalDisk();
}

void OpenMemofile(const std::string& dbfBaseName) {
  TWorkArea* area = Area();
  if (!area) {
    NoDatabaseInUse("USE");
    return;
  }
  auto memo = std::make_unique<TMemoDescriptor>();
  memo->format = memo::FormatOfVersion(area->version());
  memo->fileName = os::findExisting(dbfBaseName + "." + memo::ExtensionOf(memo->format)).string();
  if (area->memo) {
    SetError(kMemoAlreadyOpen, memo->fileName + " [USE]");
    return;
  }
  memo->shared = NetworkOn && area->shared();
  const int mode = OpenModeOverride != -1 ? OpenModeOverride
                   : memo->shared         ? kOpenReadWriteDenyNone
                                          : kOpenReadWriteExclusive;
  memo->alone = mode == kOpenReadWriteExclusive;
  if (int error = OpenWithMode(memo->file, memo->fileName, mode)) {
    SetError(static_cast<std::uint16_t>(error), "Memo file not found: " + memo->fileName + " [USE]");
    return;
  }
  if (memo->format != memo::Format::DBase3) memo->blockSize = headerBlockSize(*memo);
  if (memo->blockSize == 0) {
    SetError(kInvalidMemoAddress, memo->fileName + " has a damaged header [USE]");
    return;
  }
  if (memo->format == memo::Format::DBase4 && !blockSizeFits(*memo, *area)) {
    SetError(kInvalidMemoAddress, memo->fileName + " holds memos written with another block size than the " +
                                      std::to_string(memo->blockSize) + " bytes its header states [USE]");
    return;
  }
  MemoPostLog::Recover(*memo, *area);
  if (ErrorCode == 0) area->memo = std::move(memo);
}

void CloseMemofile() {
  TWorkArea* area = Area();
  if (!area || !area->memo) return;
  auto& memo = static_cast<TMemoDescriptor&>(*area->memo);
  const std::string name = memo.fileName;
  int error = memo.postLog.close(memo, *area);
  if (error == 0 && memo.releaseUnsynced && !SyncBatch::Defer(memo.file.path())) error = memo.file.sync();
  if (const int closed = memo.file.close(); error == 0) error = closed;
  area->memo.reset();
  if (error) SetError(static_cast<std::uint16_t>(error), name + " [CloseMemofile]");
}

int MemoBeforeRecordWrite(TWorkArea& area, std::int32_t record, bool appending, bool& logged) {
  auto* memo = dynamic_cast<TMemoDescriptor*>(area.memo.get());
  return memo ? memo->postLog.beforeRecordWrite(*memo, area, record, appending, logged) : 0;
}

std::uint8_t GetMemoType() {
  const TWorkArea* area = Area();
  return area ? static_cast<std::uint8_t>(memo::FormatOfVersion(area->version())) : 0;
}

TMemoDescriptor* CurrentMemo(const std::string& routine) {
  if (NoDatabaseInUse(routine)) return nullptr;
  TWorkArea* area = Area();
  auto* memo = dynamic_cast<TMemoDescriptor*>(area->memo.get());
  if (!memo) SetError(kNoMemoFile, area->fileName + " No Memo Field [" + routine + "]");
  return memo;
}

void MemoError(TMemoDescriptor& memo, std::uint16_t code, const std::string& detail) {
  memo.known.reset();
  if (memo.locked) {
    memo.file.unlock(kMemoLockOffset, 1);
    memo.locked = false;
  }
  SetError(code, memo.fileName + detail);
}

std::string RecordContext(const std::string& routine) {
  const TWorkArea* area = Area();
  return " Record # " + std::to_string(area ? area->recNo : 0) + " [" + routine + "]";
}

bool LockMemo(TMemoDescriptor& memo, const std::string& routine) {
  if (!memo.shared || memo.locked) return true;
  const auto deadline = std::chrono::steady_clock::now() + MemoLockWait;
  while (memo.file.lock(kMemoLockOffset, 1) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      MemoError(memo, kCannotLock, " [" + routine + "]");
      return false;
    }
    std::this_thread::sleep_for(kLockPause);
  }
  memo.countOwed = true;  // until the count shows that what the area knows still holds
  return memo.locked = true;
}

void UnlockMemo(TMemoDescriptor& memo, const std::string& routine) {
  if (!memo.locked) return;
  memo.locked = false;
  // Others may write now: only what the count vouches for stays.
  if (!memo.alone && (!memo.countsChanges() || memo.countOwed)) memo.known.reset();
  if (memo.file.unlock(kMemoLockOffset, 1) != 0) MemoError(memo, kCannotUnlock, " [" + routine + "]");
}

std::uint32_t LockMemoPadAndSeekEOF(TMemoDescriptor& memo, const std::string& routine) {
  if (!LockMemo(memo, routine)) return 0;
  int error = checkKnown(memo);
  const std::uint64_t size = error ? 0 : currentSize(memo, error);
  if (error) {
    MemoError(memo, static_cast<std::uint16_t>(error), " [" + routine + "]");
    return 0;
  }
  // A new dBase III file: its end mark at 512 gives way to the first memo.
  if (memo.format == memo::Format::DBase3 && size == memo::kDbt3HeaderSize) return 1;
  std::uint64_t end = std::max<std::uint64_t>(memo::BlocksFor(size, memo.blockSize), memo.firstBlock());
  // The chain tells whether the file was cut short; a chain that cannot be read stops the
  // write before anything is written.
  memo::FreeChain chain(memo.format, memo.blockSize);
  error = end > INT32_MAX / 2 ? kInvalidMemoAddress
          : memo.known    ? 0  // as this area left it: not cut short
                              : chain.Load(memo.file, static_cast<std::uint32_t>(end));
  if (error) {
    MemoError(memo, static_cast<std::uint16_t>(error), " [" + routine + "]");
    return 0;
  }
  // A file cut short since its last write: records may still name the blocks it lost. They
  // come back as blocks that read as damaged, so no new memo is ever found under such a name.
  const std::uint64_t lost = chain.recordedEnd() > end ? chain.recordedEnd() - end : 0;
  if (lost * memo.blockSize > kMostLostBytes) {
    MemoError(memo, kInvalidMemoAddress, " [" + routine + "]");
    return 0;
  }
  // Up to the block's end the file reads as zeros without a write: the text written at `end`
  // fills the gap. Only the blocks a cut-short file lost are written, as damaged blocks.
  if (lost > 0 && memo.blockSize >= memo::kBlockHeaderSize) {
    std::vector<std::uint8_t> fill(end * memo.blockSize - size, 0);
    const auto damaged = damagedBlock(memo);
    for (std::uint64_t b = 0; b < lost; ++b) {
      fill.insert(fill.end(), damaged.begin(), damaged.end());
      fill.resize(fill.size() + memo.blockSize - damaged.size(), 0);
    }
    end += lost;
    if (ChangingFile(memo) != 0 || memo.file.writeAt(size, fill) != 0) {
      memo.file.cutBack(size);
      MemoError(memo, kInsufficientMemory, " [LockMemoPadAndSeekEOF]");
      return 0;
    }
  }
  if (memo.known)
    memo.known->size = end * memo.blockSize;
  else if (memo.locked && lost == 0)
    memo.known = {end * memo.blockSize, std::move(chain)};
  memo.postLog.prepare(memo);
  return static_cast<std::uint32_t>(end);
}

std::uint32_t StoreMemo(TMemoDescriptor& memo, std::uint32_t end, std::span<const std::uint8_t> text,
                        bool reuseFree, const std::string& routine) {
  const auto image = memoImage(memo, *Area(), text);
  const auto blocks = static_cast<std::uint32_t>(memo::BlocksFor(image.size(), memo.blockSize));
  // A failed write drops what the last one left: the kept chain can go into this one.
  memo::FreeChain chain = memo.known ? std::move(memo.known->chain) : memo::FreeChain(memo.format, memo.blockSize);
  int error = memo.known ? 0 : chain.Load(memo.file, end);
  std::uint32_t block = error || !reuseFree ? 0 : chain.Take(blocks);
  if (block == 0) block = end;
  // The text first: until the chain is stored a failed write leaves every block as it was.
  if (!error) error = ChangingFile(memo);
  if (!error) error = memo.file.writeAt(std::uint64_t{block} * memo.blockSize, image);
  if (!error) error = chain.Store(memo.file, std::max(end, block + blocks));
  if (error) {
    // Nobody else writes at the end while the lock is held.
    memo.file.cutBack(std::uint64_t{end} * memo.blockSize);
    MemoError(memo, static_cast<std::uint16_t>(error), RecordContext(routine));
    return 0;
  }
  if (memo.alone || memo.known) {
    const std::uint64_t size = std::max<std::uint64_t>(std::uint64_t{end} * memo.blockSize,
                                                       std::uint64_t{block} * memo.blockSize + image.size());
    memo.known = {size, std::move(chain)};
  }
  const bool waits = memo.postLog.noteStored(block, image);
  UnlockMemo(memo, routine);
  if (waits) return block;
  FlushFile(memo.file);
  if (ErrorCode == 0) memo.releaseUnsynced = false;  // that sync took the releases' changes too
  return block;
}

int ChangingFile(TMemoDescriptor& memo) {
  if (!memo.countsChanges() || !memo.countOwed) return 0;
  std::array<std::uint8_t, kChangesBytes> bytes{};
  os::putLE(bytes.data(), memo.changes + 1, kChangesBytes);
  if (int error = memo.head.write(memo.file, kChangesAt, bytes)) return error;
  ++memo.changes;
  memo.countOwed = false;
  return 0;
}

bool FindMemo(TMemoDescriptor& memo, std::int32_t block, const std::string& context, MemoExtent& extent) {
  extent = {};
  const std::uint64_t number = memo::BlockOf(block);
  if (number == 0) return true;
  int error = 0;
  // A release holds the lock: the length the area knows is the file's, give or take the last
  // block's unwritten end, where no memo starts.
  const std::uint64_t size = memo.locked && memo.known ? memo.known->size : fileSize(memo, error);
  const std::uint64_t start = number * memo.blockSize;
  if (!error && (number < memo.firstBlock() || start >= size)) error = kInvalidMemoAddress;
  std::array<std::uint8_t, memo::kBlockHeaderSize> header{};
  std::size_t got = 0;
  if (!error) error = memo.file.readAt(start, header, got);
  if (error) {
    MemoError(memo, static_cast<std::uint16_t>(error), context);
    return false;
  }
  const bool whole = got == header.size();
  std::uint64_t length = 0;
  if (memo.format == memo::Format::FoxPro) {
    if (!whole) error = kInvalidMemoAddress;
    length = memo::FptBlockHeader::Decode(header).length;
    extent = {start + memo::kBlockHeaderSize, length};
  } else if (auto dbt4 = whole ? memo::Dbt4BlockHeader::Decode(header) : std::nullopt) {
    if (dbt4->totalLength < memo::kBlockHeaderSize) error = kInvalidMemoAddress;
    extent = {start + memo::kBlockHeaderSize, dbt4->totalLength - std::uint64_t{memo::kBlockHeaderSize}};
  } else {
    // dBase III text: up to its end mark. Text that runs to the end of the file has lost its
    // end mark, or the block is not where a memo begins.
    std::vector<std::uint8_t> piece(4096);
    std::uint64_t at = start;
    for (;;) {
      if ((error = memo.file.readAt(at, piece, got)) != 0) break;
      if (got == 0) {
        error = kInvalidMemoAddress;
        break;
      }
      const auto end = std::find(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got), memo::kMemoEnd);
      at += static_cast<std::uint64_t>(end - piece.begin());
      if (end != piece.begin() + static_cast<std::ptrdiff_t>(got)) break;
    }
    extent = {start, at - start};
  }
  if (!error && extent.start + extent.length > size) error = kInvalidMemoAddress;
  if (error) {
    extent = {};
    MemoError(memo, static_cast<std::uint16_t>(error), context);
    return false;
  }
  return true;
}

int ReadMemoBytes(const TMemoDescriptor& memo, const TWorkArea& area, const MemoExtent& extent,
                  std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got) {
  got = 0;
  if (offset >= extent.length) return 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), extent.length - offset));
  if (!area.readFilter) return memo.file.readAt(extent.start + offset, out.first(count), got);
  // The filter sees whole chunks counted from the text's start.
  std::array<std::uint8_t, kFilterChunk> chunk{};
  for (std::uint64_t from = offset / kFilterChunk * kFilterChunk; got < count; from += kFilterChunk) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kFilterChunk, extent.length - from));
    std::size_t read = 0;
    if (int error = memo.file.readAt(extent.start + from, std::span(chunk).first(size), read)) return error;
    area.readFilter(chunk.data(), read);
    const std::size_t skip = static_cast<std::size_t>(offset + got - from);
    if (read <= skip) break;
    const std::size_t take = std::min(read - skip, count - got);
    std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(skip), take, out.begin() + static_cast<std::ptrdiff_t>(got));
    got += take;
  }
  return 0;
}

std::int32_t WriteMemo(const std::string& text) {
  TMemoDescriptor* memo = CurrentMemo("WriteMemo");
  if (!memo) return 0;
  ErrorCode = 0;
  // A text under 1 KB would be refused only on a disk without a KB free, where its write
  // fails all the same: only a longer one asks the disk first.
  if (text.size() >= 1024 && text.size() / 1024 >= os::diskFreeKB(memo->file.path())) {
    MemoError(*memo, kDiskFull, RecordContext("WriteMemo"));
    return 0;
  }
  const std::uint32_t end = LockMemoPadAndSeekEOF(*memo, "WriteMemo");
  if (end == 0) return 0;
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return static_cast<std::int32_t>(StoreMemo(*memo, end, bytes, true, "WriteMemo"));
}

void ReleaseMemo(std::int32_t block) {
  TMemoDescriptor* memo = CurrentMemo("ReleaseMemo");
  if (!memo || memo->format != memo::Format::DBase4 || block == 0) return;
  ErrorCode = 0;
  if (!LockMemo(*memo, "ReleaseMemo")) return;
  const std::string context = RecordContext("ReleaseMemo");
  MemoExtent extent;
  if (int error = checkKnown(*memo)) {
    MemoError(*memo, static_cast<std::uint16_t>(error), context);
    return;
  }
  if (!FindMemo(*memo, block, context, extent)) return;
  int error = 0;
  const std::uint64_t size = currentSize(*memo, error);
  const auto fileBlocks = static_cast<std::uint32_t>(memo::BlocksFor(size, memo->blockSize));
  const std::uint64_t first = memo::BlockOf(block);
  const auto blocks = static_cast<std::uint32_t>(memo::BlocksFor(extent.start + extent.length, memo->blockSize) - first);
  memo::FreeChain chain = memo->known ? std::move(memo->known->chain) : memo::FreeChain(memo->format, memo->blockSize);
  if (!error && !memo->known) error = chain.Load(memo->file, fileBlocks);
  if (!error && !chain.Release(static_cast<std::uint32_t>(first), blocks)) error = kInvalidMemoAddress;
  if (!error) error = ChangingFile(*memo);
  if (!error) error = chain.Store(memo->file, fileBlocks);
  if (error) {
    MemoError(*memo, static_cast<std::uint16_t>(error), context);
    return;
  }
  memo->known = {size, std::move(chain)};
  UnlockMemo(*memo, "ReleaseMemo");
  // Lost to a power cut, a release only keeps its blocks taken: its sync waits for the next
  // write's or the close's, or goes with a batch's.
  if (!SyncBatch::Defer(memo->file.path())) memo->releaseUnsynced = true;
}

}  // namespace qn

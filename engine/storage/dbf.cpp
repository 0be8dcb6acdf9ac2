#include "engine/storage/dbf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "engine/storage/dates.h"
#include "engine/storage/file_names.h"
#include "engine/storage/locks.h"
#include "engine/storage/memo_format.h"
#include "engine/storage/record.h"
#include "engine/storage/runtime.h"
#include "engine/storage/sync_batch.h"
#include "engine/storage/text.h"
#include "platform/os/codepage.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace qn {

int FileMode = kOpenReadWriteDenyNone;

namespace {

using namespace dbf;

std::string nameAndExt(const std::string& file) {
  const SplitName parts = SplitPath(file);
  return parts.name + parts.ext;
}

void resetTable(TWorkArea& area) {
  area.file.close();
  area.fields.clear();
  area.ownRaw.clear();
  area.raw = nullptr;
  area.changeState = ChangeState::Closed;
}

// Reads the header and field descriptors (the file is open). Returns false after reporting.
bool readHeader(TWorkArea& area, std::uint64_t fileSize) {
  const std::string& file = area.fileName;
  auto fail = [&](std::uint16_t code, const std::string& detail) {
    resetTable(area);
    SetError(code, detail);
    return false;
  };
  std::size_t got = 0;
  int rc = area.file.readAt(0, area.prolog, got);
  if (rc != 0) return fail(static_cast<std::uint16_t>(rc), "Error reading " + file + " [Use/OpenDbf]");
  if (got < kPrologSize && !(got >= kVersion2PrologSize && area.prolog[0] == 2))
    return fail(210, file + " is not a dBASE database. (Prolog is less than 32 bytes) [USE/OpenDBF]");
  const std::uint8_t version = area.prolog[0];
  if (!acceptedVersion(version))
    return fail(210, file + " is not a dBASE database.(Invalid version byte)+ [USE/OpenDBF]");

  const PrologFields prolog = decodeProlog(area.prolog);
  std::vector<std::uint8_t> descriptors;
  std::size_t descriptorSize, maxFields, descriptorsAt;
  if (version == 2) {
    if (fileSize <= 520)
      return fail(210, file + " is not a dBASE database.(Header is less than 521 bytes) [Use/OpenDBF]");
    descriptorSize = kVersion2DescriptorSize;
    maxFields = kVersion2MaxFields;
    descriptorsAt = kVersion2PrologSize;
    descriptors.resize(512);
  } else {
    descriptorSize = version == 4 ? kVersion4DescriptorSize : kDescriptorSize;
    maxFields = (std::max<int>(prolog.headerLength, kPrologSize) - kPrologSize) / descriptorSize;
    if (maxFields == 0 || maxFields > 255)
      return fail(210, nameAndExt(file) +
                           " is not a dBASE database. (Number of fields is out of range) [Use/OpenDbf]");
    // Version 4 keeps 36 more header bytes before its descriptors.
    descriptorsAt = kPrologSize + (version == 4 ? kVersion4ExtraHeader : 0);
    if (prolog.headerLength < descriptorsAt || fileSize < prolog.headerLength)
      return fail(100, "Error reading " + file + " [Use/OpenDbf] (the file is shorter than its header)");
    descriptors.resize(prolog.headerLength - descriptorsAt);
  }
  rc = area.file.readAt(descriptorsAt, descriptors, got);
  if (rc == 0 && got < descriptors.size()) rc = 100;
  if (rc != 0) return fail(static_cast<std::uint16_t>(rc), "Error reading " + file + " [Use/OpenDbf]");

  std::vector<TFieldDesc> fields;
  std::uint32_t offset = 1;
  bool terminated = false;
  for (std::size_t i = 0; i < maxFields && (i + 1) * descriptorSize <= descriptors.size(); ++i) {
    const auto bytes = std::span<const std::uint8_t>(descriptors).subspan(i * descriptorSize, descriptorSize);
    if (bytes[0] == kHeaderEnd) {
      terminated = true;
      break;
    }
    Descriptor d = decodeDescriptor(version, bytes);
    if (d.type == 'B' || d.type == 'G' || d.type == 'P') d.type = 'M';
    if (std::string_view("CDFLMN").find(d.type) == std::string_view::npos || d.type == '\0') {
      SetError(211, "Field: " + d.name + " [" + std::string(1, d.type) + "] in " + file +
                        " is not a valid field type");
      return fail(211, "Error reading " + file + " [Use/OpenDbf]");
    }
    fields.push_back({d.name, d.type, d.width, d.decimals, static_cast<std::uint16_t>(offset), 0});
    offset += d.width;
  }
  if (fields.empty()) {
    if (terminated) return fail(222, "Error reading " + file + " [Use/OpenDbf]");
    return fail(210, nameAndExt(file) +
                         " is not a dBASE database.(Number of fields is out of range) [Use/OpenDbf]");
  }
  if (version == 2 && !terminated)
    return fail(210, nameAndExt(file) +
                         " is not a dBASE database.(Number of fields is out of range) [Use/OpenDbf]");
  // Widths that do not add up to the record length would read every field from the wrong
  // place (dBase II records are not checked beyond their fields fitting).
  if (prolog.recordLength < offset || (version != 2 && prolog.recordLength != offset))
    return fail(210, file + " is not a dBASE database. (Record length " + std::to_string(prolog.recordLength) +
                         " does not match its fields, " + std::to_string(offset) + ") [Use/OpenDbf]");

  area.hasMemo = version != 2 && hasMemo(version);
  area.headerLength = prolog.headerLength;
  area.recordLength = prolog.recordLength;
  area.recordCount = static_cast<std::int32_t>(std::min<std::uint32_t>(prolog.recordCount, kMaxRecordCount));
  area.ownRaw.assign(area.recordLength, ' ');
  area.raw = area.ownRaw.data();
  area.changeState = ChangeState::Unchanged;
  LayoutSlots(fields);
  area.fields = std::move(fields);
  return true;
}

// The file ends with the end mark right after its last whole record.
bool endsAfterLastRecord(const TWorkArea& area, std::uint64_t size) {
  std::array<std::uint8_t, 1> last{};
  std::size_t got = 0;
  return size == area.recordOffset(area.recordCount + 1) + 1 && area.file.readAt(size - 1, last, got) == 0 &&
         got == 1 && last[0] == kFileEnd;
}

// Refuses writes to the read-only version 2.
bool writable(TWorkArea& area, const std::string& context) {
  if (area.version() != 2) return true;
  SetError(5, "File:  " + area.fileName + " " + context + " (dBASE II tables are read only)");
  return false;
}

}  // namespace

int OpenWithMode(os::File& file, const std::string& name, int mode) {
  const os::Access access = (mode & 3) == 0 ? os::Access::ReadOnly : os::Access::ReadWrite;
  const int share = mode & 0x70;
  return file.open(name, access, share == 0 || share == 0x40 ? os::Share::DenyNone : os::Share::Exclusive);
}

void OpenDbf(TWorkArea& area, const std::string& fileName) {
  area.fileName = os::findExisting(DefaultExt(fileName, "DBF")).string();
  const int rc = OpenWithMode(area.file, area.fileName, FileMode);
  if (rc != 0) {
    SetError(static_cast<std::uint16_t>(rc), "Failure to open " + area.fileName + " [USE/OpenDbf]");
    return;
  }
  std::uint64_t size = 0;
  area.file.size(size);
  if (!readHeader(area, size)) return;
  const std::int32_t headerCount = area.recordCount;
  CountRecordsFromFile(area);
  // Records past the header's count are an append that died before raising it; fewer
  // records than it counts mean a file cut short, which is refused rather than read short.
  // Only a pack or a taken-back append shortens a file, and it ends the file with the end
  // mark right after its last record before the header catches up.
  if (area.recordCount < headerCount && !endsAfterLastRecord(area, size)) {
    const std::string detail = "Error reading " + area.fileName + " [Use/OpenDbf] (the file holds " +
                               std::to_string(area.recordCount) + " of the " + std::to_string(headerCount) +
                               " records its header counts: it was cut short)";
    resetTable(area);
    SetError(100, detail);
    return;
  }
  // A header left stale by a writer that died is written anew at close, with the end mark.
  if (area.recordCount != headerCount && (FileMode & 3) != 0 && area.version() != 2)
    area.changeState = ChangeState::Appended;
  const bool empty = area.recordCount < 1;
  area.recNo = empty ? 0 : 1;
  area.eof = area.bof = empty;
}

void CountRecordsFromFile(TWorkArea& area) {
  if (area.isVirtual || area.recordLength == 0) return;
  std::uint64_t size = 0;
  if (area.file.size(size) != 0 || size < area.headerLength) return;
  const std::uint64_t records = (size - area.headerLength) / area.recordLength;
  area.recordCount = static_cast<std::int32_t>(std::min<std::uint64_t>(records, kMaxRecordCount));
}

namespace {

constexpr std::size_t kHeldPiece = 4096;
// Pieces read in one call when the walk stays near the record it read last (a tag that
// follows the order of the appends, a natural-order walk).
constexpr std::size_t kRunPieces = 16;

// The slot of a piece (the slots are a power of two).
std::size_t slotOf(const HeldRecords& held, std::size_t piece) { return piece & (held.pieces.size() - 1); }

bool isHeld(const HeldRecords& held, std::size_t piece) {
  return held.pieces[slotOf(held, piece)] == static_cast<std::int64_t>(piece);
}

// The pieces to read for a missing one: it alone, or, when the walk stays near, with the
// pieces not held yet beside it in the walk's direction, within one stretch of slots.
std::pair<std::size_t, std::size_t> piecesToRead(const HeldRecords& held, std::size_t piece, bool near, bool forward) {
  const std::size_t pieceCount = (held.size + kHeldPiece - 1) / kHeldPiece;
  std::size_t first = piece, end = piece + 1;
  while (near && forward && end - first < kRunPieces && end < pieceCount && slotOf(held, end) != 0 &&
         !isHeld(held, end))
    ++end;
  while (near && !forward && end - first < kRunPieces && slotOf(held, first) != 0 && !isHeld(held, first - 1)) --first;
  return {first, end - first};
}

// Reads `count` pieces from `first` into their slots in one call.
bool readPieces(TWorkArea& area, std::size_t first, std::size_t count) {
  HeldRecords& held = *area.heldRecords;
  // Let go of the slots first: a failed read leaves none of them claiming a piece.
  for (std::size_t i = 0; i < count; ++i) held.pieces[slotOf(held, first + i)] = -1;
  const std::size_t from = first * kHeldPiece;
  const std::size_t length = std::min(count * kHeldPiece, held.size - from);
  std::size_t got = 0;
  if (area.file.readAt(area.recordOffset(1) + from, {held.bytes.get() + slotOf(held, first) * kHeldPiece, length}, got) != 0 ||
      got != length)
    return false;
  for (std::size_t i = 0; i < count; ++i) held.pieces[slotOf(held, first + i)] = static_cast<std::int64_t>(first + i);
  held.piecesRead += count;
  return true;
}

// The slots start as one run of pieces and double while the run reads more than they hold,
// up to its budget: a run that positions on a record or two takes little memory, and none
// maps and unmaps the budget's worth each time. The pieces held so far are read again when
// asked for.
void giveSlots(HeldRecords& held, std::size_t slots) {
  held.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(slots * kHeldPiece);
  held.pieces.assign(slots, -1);
}

void makeRoom(HeldRecords& held, std::size_t count) {
  std::size_t slots = held.pieces.size();
  while (held.piecesRead + count > slots && slots < held.maxSlots) slots *= 2;
  if (slots != held.pieces.size()) giveSlots(held, slots);
}

// Record n from the held records, reading the pieces it lies in; false when it is to be read
// alone, lies beyond them, a piece cannot be read (the plain read then reports it) or the
// slots are too few.
bool readHeld(TWorkArea& area, std::int32_t n) {
  HeldRecords& held = *area.heldRecords;
  const std::size_t at = static_cast<std::size_t>(n - 1) * area.recordLength;
  const std::size_t end = at + area.recordLength;
  if (end > held.size) return false;
  const bool near = held.last != 0 && static_cast<std::size_t>(std::abs(n - held.last)) * area.recordLength <=
                                          kRunPieces * kHeldPiece;
  const bool forward = n >= held.last;
  held.last = n;
  // A table the slots hold whole is read once, in runs of pieces. A larger one gets its
  // pieces while the walk stays near, or while the slots hold half of it or more (a piece
  // read then likely serves more of its records before it goes); beyond that a record far
  // from the last one is read alone, since its piece would go before another record of it
  // is read.
  const std::size_t room = held.maxSlots * kHeldPiece;
  const bool whole = held.size <= room;
  for (std::size_t piece = at / kHeldPiece; piece * kHeldPiece < end; ++piece) {
    if (isHeld(held, piece)) continue;
    if (!near && held.size > 2 * room) return false;
    const auto [first, count] = piecesToRead(held, piece, near || whole, forward);
    makeRoom(held, count);
    if (!readPieces(area, first, count)) return false;
  }
  for (std::size_t from = at; from < end;) {
    const std::size_t piece = from / kHeldPiece;
    if (!isHeld(held, piece)) return false;  // a record spanning more pieces than the slots
    const std::size_t within = from % kHeldPiece;
    const std::size_t part = std::min(kHeldPiece - within, end - from);
    std::memcpy(area.raw + (from - at), held.bytes.get() + slotOf(held, piece) * kHeldPiece + within, part);
    from += part;
  }
  return true;
}

}  // namespace

void HoldRecords(TWorkArea& area, std::size_t budget) {
  const std::size_t size = static_cast<std::size_t>(std::max(area.recordCount, 0)) * area.recordLength;
  if (area.isVirtual || size == 0) return;
  auto held = std::make_unique<HeldRecords>();
  held->maxSlots = std::min(std::bit_ceil((size + kHeldPiece - 1) / kHeldPiece),
                            std::bit_floor(std::max(budget / kHeldPiece, std::size_t{1})));
  giveSlots(*held, std::min(held->maxSlots, kRunPieces));
  held->size = size;
  area.heldRecords = std::move(held);
}

void ReleaseRecords(TWorkArea& area) { area.heldRecords.reset(); }

void GetDbfRecord(TWorkArea& area, std::int32_t n) {
  if (n > area.recordCount && area.shared()) CountRecordsFromFile(area);
  if (n > area.recordCount || n < 1) {
    SetError(212, "Invalid record number = " + std::to_string(n) + " (" + area.fileName + ")  [GetDbfRecord]");
    return;
  }
  area.eof = area.bof = false;
  if (area.isVirtual) return VFileOperation(area, TVFileOp::Go, n, "GetDbfRecord");
  if (area.heldRecords && readHeld(area, n)) {
    area.recNo = n;
    TranslateRecord(false, area.oem, area.readFilter, area.recordLength, area.recordLength, area.raw);
    return;
  }
  std::size_t got = 0;
  int rc = area.file.readAt(area.recordOffset(n), {area.raw, area.recordLength}, got);
  if (rc == 0 && got < area.recordLength) rc = 213;
  if (rc != 0) {
    area.eof = true;
    SetError(static_cast<std::uint16_t>(rc), "File:  " + area.fileName + "  [GetDbfRecord]");
    return;
  }
  area.recNo = n;
  TranslateRecord(false, area.oem, area.readFilter, area.recordLength, area.recordLength, area.raw);
}

void PutDbfRecord(TWorkArea& area, std::int32_t n) {
  const bool appending = n > area.recordCount;
  if (appending) n = area.recordCount + 1;
  if (area.isVirtual) return VFileOperation(area, TVFileOp::Write, n, "PutDbfRecord");
  ReleaseRecords(area);
  if (!writable(area, "[Replace/Append/PutDbfRecord]")) return;
  TranslateRecord(true, area.oem, area.writeFilter, area.recordLength, area.recordLength, area.raw);
  area.recordLogged = false;
  int rc = area.memo && MemoHooks.BeforeRecordWrite ? MemoHooks.BeforeRecordWrite(area, n, appending, area.recordLogged) : 0;
  if (rc == 0 && appending) {
    // The mark goes with the record, so finishing the table later needs no new space. The
    // space is taken first: a write cut short by a full disk would leave a part of a record
    // (or a whole one without its mark) that others count from the file's size. Another
    // appender of a shared table may cut the file back (a record it takes back) and with it
    // the space taken ahead, so only a table held alone takes space ahead.
    const std::uint8_t mark = kFileEnd;
    const std::array<std::span<const std::uint8_t>, 2> bytes{std::span<const std::uint8_t>(area.raw, area.recordLength),
                                                             std::span<const std::uint8_t>(&mark, 1)};
    const std::uint64_t at = area.recordOffset(n);
    rc = area.shared() ? area.file.reserve(at, area.recordLength + 1u) : area.file.reserveAhead(at, area.recordLength + 1u);
    if (rc == 0) rc = area.file.writeAt(at, bytes);
  } else if (rc == 0) {
    rc = area.file.writeAt(area.recordOffset(n), {area.raw, area.recordLength});
  }
  TranslateRecord(false, area.oem, area.readFilter, area.recordLength, area.recordLength, area.raw);
  if (rc != 0) {
    // The count is raised only for a record that is really there.
    SetError(static_cast<std::uint16_t>(rc), "File:  " + area.fileName + " [Replace/Append/PutDbfRecord]");
    return;
  }
  if (appending) area.recordCount = n;
  area.recNo = n;
  if (appending)
    area.changeState = ChangeState::Appended;
  else if (area.changeState != ChangeState::Appended)
    area.changeState = ChangeState::Rewritten;
}

int TakeBackAppend(TWorkArea& area, std::int32_t n) {
  ReleaseRecords(area);
  const std::uint64_t at = area.recordOffset(n);
  int rc = area.file.cutBack(at + 1);
  const std::uint8_t mark = kFileEnd;
  if (rc == 0) rc = area.file.writeAt(at, {&mark, 1});
  if (rc == 0) area.recordCount = n - 1;
  return rc;
}

void PutDeleteFlag(TWorkArea& area, std::int32_t n) {
  ReleaseRecords(area);
  area.recordLogged = false;
  if (!writable(area, "[DeleteRec/RecallRec]")) return;
  if (n > area.recordCount) {
    SetError(212, "Invalid record number = " + std::to_string(n) + " (" + area.fileName + ")  [DeleteRec/RecallRec]");
    return;
  }
  const int rc = area.file.writeAt(area.recordOffset(n), {area.raw, 1});
  if (rc != 0) {
    SetError(static_cast<std::uint16_t>(rc), "File:  " + area.fileName + " [DeleteRec/RecallRec]");
    return;
  }
  area.recNo = n;
  if (area.changeState != ChangeState::Appended) area.changeState = ChangeState::Rewritten;
}

namespace {

std::size_t prologSize(const TWorkArea& area) { return area.version() == 2 ? kVersion2PrologSize : kPrologSize; }

std::int32_t dayOf(const SystemDate& date) { return date.year * 10000 + date.month * 100 + date.day; }

void stampToday(TWorkArea& area) {
  const SystemDate today = GetDate();
  stampProlog(area.prolog, static_cast<std::uint32_t>(area.recordCount), today.year, today.month, today.day);
  area.headerDay = 0;  // until the file holds it
}

// The file already holds the area's header (a post on the day of the last one, the count
// unchanged): writing it again would only give the table's sync a page more to write.
bool headerHeld(TWorkArea& area) {
  stampToday(area);
  Prolog stored{};
  std::size_t got = 0;
  const std::size_t size = prologSize(area);
  return area.file.readAt(0, {stored.data(), size}, got) == 0 && got == size &&
         std::equal(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(size), area.prolog.begin());
}

}  // namespace

void WriteHeader(TWorkArea& area) {
  stampToday(area);
  const int rc = area.file.writeAt(0, {area.prolog.data(), prologSize(area)});
  if (rc != 0) {
    ErrorCode = static_cast<std::uint16_t>(rc);
    if (ErrorCheck) ErrorHandler();
  }
}

int FinishDbf(TWorkArea& area) {
  if (area.isVirtual || (area.changeState != ChangeState::Rewritten && area.changeState != ChangeState::Appended))
    return 0;
  // A rewrite changes no count, and the header already holds today's date. A count a killed
  // appender left behind is mended by the next append and by every open.
  const std::int32_t today = dayOf(GetDate());
  if (area.changeState == ChangeState::Rewritten && area.headerDay == today) {
    area.changeState = ChangeState::Unchanged;
    return 0;
  }
  // On a shared table the append lock keeps other appenders out while the count is taken
  // from the file and the mark is written after the last record; when another process
  // holds it, that process writes both when it closes.
  const bool takeLock = area.shared() && area.lockState != LockState::Append;
  if (takeLock && area.file.lock(LockBase + 1, 1) != 0) return 0;
  if (area.shared()) CountRecordsFromFile(area);
  const bool check = SetErrorCheck(false);
  if (!headerHeld(area)) WriteHeader(area);
  SetErrorCheck(check);
  int rc = ErrorCode;
  if (rc == 0 && area.changeState == ChangeState::Appended) {
    const std::uint8_t mark = kFileEnd;
    rc = area.file.writeAt(area.recordOffset(area.recordCount + 1), {&mark, 1});
  }
  if (takeLock) area.file.unlock(LockBase + 1, 1);
  if (rc == 0) {
    area.changeState = ChangeState::Unchanged;
    area.headerDay = today;
  }
  return rc;
}

namespace {

std::vector<TWorkArea*>& postponed() {
  static std::vector<TWorkArea*> areas;
  return areas;
}

}  // namespace

void FinishLater(TWorkArea& area) {
  if (std::find(postponed().begin(), postponed().end(), &area) == postponed().end()) postponed().push_back(&area);
}

int FinishPostponed() {
  int first = 0;
  for (TWorkArea* area : std::exchange(postponed(), {})) {
    // An area closed on an error, without CloseDbf, is gone.
    if (std::none_of(WorkAreas.begin(), WorkAreas.end(), [&](const auto& open) { return open.get() == area; })) continue;
    int rc = FinishDbf(*area);
    if (rc == 0 && !SyncBatch::Defer(area->file.path())) rc = area->file.sync();
    if (const int unlocked = ReleaseAppendLock(*area); rc == 0) rc = unlocked;
    if (first == 0) first = rc;
  }
  return first;
}

void CloseDbf(TWorkArea& area) {
  ErrorCode = 0;
  std::erase(postponed(), &area);
  if (area.isVirtual) return VFileOperation(area, TVFileOp::Close, 0, "CloseDbf");
  int rc = FinishDbf(area);
  const int closeRc = area.file.close();
  if (rc == 0) rc = closeRc;
  const std::string file = area.fileName;
  resetTable(area);
  if (rc != 0) SetError(static_cast<std::uint16_t>(rc), "File:  " + file + " [CloseDbf(" + file + ")]");
}

void TranslateRecord(bool writing, bool oem, const RecordFilter& filter, std::size_t byteCount,
                     std::size_t recordLength, std::uint8_t* buffer) {
  if (!oem && !filter) return;
  if (recordLength < 2) return;
  for (std::size_t at = 0; at + recordLength <= byteCount; at += recordLength) {
    std::uint8_t* data = buffer + at + 1;
    const std::size_t length = recordLength - 1;
    auto convert = [&](char (*table)(char)) {
      for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<std::uint8_t>(table(static_cast<char>(data[i])));
    };
    if (writing) {
      if (oem) convert(os::ansiToOem);
      if (filter) filter(data, length);
    } else {
      if (filter) filter(data, length);
      if (oem) convert(os::oemToAnsi);
    }
  }
}

void CreateDbf(TWorkArea& area, const std::string& fileName, const std::vector<TFieldDef>& defs) {
  area = TWorkArea{};
  ErrorCode = 0;
  const std::string name = AllTrim(DefaultExt(fileName, "DBF"));
  auto invalid = [&] { SetError(211, "Invalid dBASE field definition [CreateDBF]"); };
  if (defs.empty() || defs.size() > 255) return invalid();

  const std::size_t headerLength = kDescriptorSize * defs.size() + kPrologSize + 1;
  std::vector<std::uint8_t> header(headerLength, 0);
  header[headerLength - 1] = kHeaderEnd;
  std::uint32_t recordLength = 1;
  bool memo = false;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    Descriptor d;
    d.name = Upper(LTrim(RTrim(defs[i].name).substr(0, 10)));
    if (d.name.empty()) {
      SetError(220, "Empty field name [CreateDbf(" + fileName + ")]");
      return invalid();
    }
    d.type = UpperChar(defs[i].type);
    d.width = defs[i].width;
    switch (d.type) {
      case 'C': case 'F': case 'N':
        if (d.width == 0) return invalid();
        d.decimals = d.type == 'C' ? 0 : defs[i].decimals;
        break;
      case 'D': d.width = 8; break;
      case 'L': d.width = 1; break;
      case 'M': d.width = 10; memo = true; break;
      default: return invalid();
    }
    recordLength += d.width;
    encodeDescriptor(d, std::span<std::uint8_t, kDescriptorSize>(&header[kPrologSize + i * kDescriptorSize], kDescriptorSize));
  }
  if (recordLength > 0xFFFF) return invalid();
  header[0] = memo ? MemoType : 3;
  // ANSI tables hold Windows-1252; an OEM table keeps the byte 0 it always had.
  if (AnsiTables) header[kLanguageDriver] = kLanguageDriver1252;
  put16(&header[8], static_cast<std::uint16_t>(headerLength));
  put16(&header[10], static_cast<std::uint16_t>(recordLength));

  area.fileName = name;
  int rc = area.file.create(name, os::Share::Exclusive);
  if (rc == 0) rc = area.file.writeAt(0, header);
  if (rc != 0) {
    area.file.close();
    SetError(static_cast<std::uint16_t>(rc), "Error writing " + fileName + ". [CreateDbf]");
    return;
  }
  std::copy_n(header.begin(), kPrologSize, area.prolog.begin());
  area.headerLength = static_cast<std::uint16_t>(headerLength);
  area.recordLength = static_cast<std::uint16_t>(recordLength);
  area.recordCount = 0;
  area.changeState = ChangeState::Appended;
  CloseDbf(area);
  if (memo && ErrorCode == 0)
    CreateMemoFile(ForceExt(name, MemoType == 0xF5 ? "FPT" : "DBT"), MemoType, MemoBlockSize, "CreateDbf()");
}

void CreateMemoFile(const std::string& name, std::uint8_t memoType, std::uint16_t blockSize,
                    const std::string& caller) {
  const std::string file = DefaultExt(name, memoType == 0xF5 ? "FPT" : "DBT");
  std::vector<std::uint8_t> header;
  if (memoType == 0x8B)
    header = memo::Dbt4Header{1, JustName(file), blockSize}.Encode();
  else if (memoType == 0xF5)
    header = memo::FptHeader{static_cast<std::uint32_t>(511 / blockSize + 1), blockSize}.Encode();
  else
    header = memo::Dbt3Header{}.Encode();
  os::File memo;
  int rc = memo.create(file, os::Share::Exclusive);
  if (rc != 0) {
    SetError(static_cast<std::uint16_t>(rc), "Cannot create memo file " + name + " [" + caller + "]");
    return;
  }
  rc = memo.writeAt(0, header);
  const int closeRc = memo.close();
  if (rc == 0) rc = closeRc;
  if (rc != 0) SetError(static_cast<std::uint16_t>(rc), name + " [" + caller + "]");
}

void FlushFile(os::File& file) {
  if (SyncBatch::Defer(file.path())) return;
  const int rc = file.sync();
  if (rc != 0) SetError(static_cast<std::uint16_t>(rc), "Unable to flush file [FlushFile]");
}

void FlushRecord(TWorkArea& area) {
  if (!std::exchange(area.recordLogged, false)) FlushFile(area.file);
}

std::uint32_t SwapLong(std::uint32_t v) { return __builtin_bswap32(v); }
std::uint16_t SwapWord(std::uint16_t v) { return __builtin_bswap16(v); }

}  // namespace qn

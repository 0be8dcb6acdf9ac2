/*
 * Serves the memo stream calls through the single blob descriptor of the current area's memo.
 * CreateBlobDescriptor always resets that descriptor first. It then either finds an existing
 * memo's extent for a read, or takes the memo lock and the end-of-file block for a write. Reads
 * and seeks move a position inside the extent. Writes gather translated bytes in memory, and
 * DestroyBlobDescriptor stores them at the reserved block before dropping the access. Read, Write
 * and Seek act only while the descriptor's mode is Read or Write, which only a successful
 * CreateBlobDescriptor sets.
 */
#include "engine/storage/memo_stream.h"

#include <algorithm>

#include "engine/storage/runtime.h"
#include "platform/os/codepage.h"

namespace qn {
namespace {

// The first piece decides whether an OEM access translates: binary data holds zero bytes.
void translate(TBlobDescriptor& blob, std::span<std::uint8_t> piece, bool writing) {
  // An oemState of -1 means the choice is still open, and the first piece settles it for good: 1
  // (translate) when the piece holds no zero byte, 0 otherwise. For example, "caf\xe9" gives 1,
  // while "\xe9\0\xe9" gives 0 and stays untranslated whatever follows.
  if (blob.oemState == -1) blob.oemState = std::find(piece.begin(), piece.end(), 0) == piece.end() ? 1 : 0;
  if (blob.oemState != 1) return;
  for (auto& byte : piece) {
    const char c = static_cast<char>(byte);
    byte = static_cast<std::uint8_t>(writing ? os::ansiToOem(c) : os::oemToAnsi(c));
  }
}

// Drops an access without storing anything.
void resetAccess(TMemoDescriptor& memo, const std::string& routine) {
  UnlockMemo(memo, routine);
  memo.blob = {};
}

}  // namespace

std::int32_t CreateBlobDescriptor(bool oemText, std::int32_t block, BlobMode mode) {
  TMemoDescriptor* memo = CurrentMemo("CreateBlobDescriptor");
  if (!memo) return 0;
  ErrorCode = 0;
  // The reset lets go of any earlier access's lock and collected text before this one begins.
  resetAccess(*memo, "CreateBlobDescriptor");
  TBlobDescriptor& blob = memo->blob;
  blob.oemState = oemText ? -1 : 0;
  if (mode == BlobMode::Read) {
    MemoExtent extent;
    if (!FindMemo(*memo, block, RecordContext("CreateBlobDescriptor"), extent)) return 0;
    blob.dataStart = extent.start;
    blob.length = extent.length;
    blob.block = block;
  } else if (mode == BlobMode::Write) {
    // A result of 0 means failure. On success the lock stays held until DestroyBlobDescriptor.
    blob.block = static_cast<std::int32_t>(LockMemoPadAndSeekEOF(*memo, "CreateBlobDescriptor"));
    if (blob.block == 0) return 0;
  } else {
    // Any other mode fails after the reset, leaving no access open.
    return 0;
  }
  blob.mode = mode;
  return blob.block;
}

bool DestroyBlobDescriptor() {
  TMemoDescriptor* memo = CurrentMemo("DestroyBlobDescriptor");
  if (!memo) return false;
  TBlobDescriptor& blob = memo->blob;
  bool stored = true;
  // A write of nothing never reaches StoreMemo, so the answered block is not used and the next
  // write answers it again.
  if (blob.mode == BlobMode::Write && !blob.written.empty()) {
    ErrorCode = 0;
    stored = StoreMemo(*memo, static_cast<std::uint32_t>(blob.block), blob.written, false, "DestroyBlobDescriptor") != 0;
  }
  resetAccess(*memo, "DestroyBlobDescriptor");  // a failed store has let the lock go already
  return stored;
}

std::size_t ReadBlobStream(std::span<std::uint8_t> buffer) {
  TMemoDescriptor* memo = CurrentMemo("ReadBlobStream");
  if (!memo || memo->blob.mode != BlobMode::Read || buffer.empty()) return 0;
  TBlobDescriptor& blob = memo->blob;
  std::size_t got = 0;
  if (int error = ReadMemoBytes(*memo, *Area(), {blob.dataStart, blob.length}, blob.position, buffer, got)) {
    MemoError(*memo, static_cast<std::uint16_t>(error), RecordContext("ReadBlobStream"));
    return 0;
  }
  // Only the bytes actually read are translated. At the memo's end, got is 0, which ends a read
  // loop.
  translate(blob, buffer.first(got), false);
  blob.position += got;
  return got;
}

std::size_t WriteBlobStream(std::span<const std::uint8_t> buffer) {
  TMemoDescriptor* memo = CurrentMemo("WriteBlobStream");
  if (!memo || memo->blob.mode != BlobMode::Write || buffer.empty()) return 0;
  TBlobDescriptor& blob = memo->blob;
  const std::size_t start = blob.written.size();
  blob.written.insert(blob.written.end(), buffer.begin(), buffer.end());
  // Only the newly appended part is translated, so earlier bytes are never translated twice.
  translate(blob, std::span(blob.written).subspan(start), true);
  return buffer.size();
}

std::int64_t SeekBlobStream(std::int64_t offset, int origin) {
  TMemoDescriptor* memo = CurrentMemo("SeekBlobStream");
  if (!memo) return 0;
  TBlobDescriptor& blob = memo->blob;
  // During a write the offset and origin are ignored.
  if (blob.mode == BlobMode::Write) return static_cast<std::int64_t>(blob.written.size());
  if (blob.mode != BlobMode::Read) return 0;
  const auto position = static_cast<std::int64_t>(blob.position);
  const std::int64_t base = origin == 0 ? 0 : origin == 2 ? static_cast<std::int64_t>(blob.length) : position;
  // Negative targets are clamped to 0. For example, from position 8, a seek of (-20, 1) gives -12,
  // which becomes 0.
  const std::int64_t target = origin >= 0 && origin <= 2 ? base + offset : position;
  blob.position = static_cast<std::uint64_t>(std::max<std::int64_t>(target, 0));
  return static_cast<std::int64_t>(blob.position);
}

}  // namespace qn

#pragma once
// Streamed access to one memo of the current area: the memo stream of the table component
// reads, writes and seeks through these calls, one access at a time per area.
//
// A read starts at the memo's first byte and ends at its length (a dBase III memo ends at
// its 0x1A). A write collects the text and stores it when the access ends, as a new memo at
// the end of the file: the block it answers is where that memo will be, and the memo lock is
// held from the start of the write to its end so no other writer can take that block. The
// old memo stays untouched (see ReleaseMemo in memo_file.h). A write of nothing stores
// nothing. Seeks move the read position; a write only appends, and a seek during a write
// answers the bytes written so far.
//
// With `oemText` the text is translated OEM <-> ANSI unless the first piece read or written
// holds a zero byte (binary data is never translated). The area's read and write filters
// see the stored text in chunks of 512 bytes counted from the text's start.
#include <cstdint>
#include <span>

#include "engine/storage/memo_file.h"

namespace qn {

using BlobMode = TBlobDescriptor::Mode;

// Starts a read or write of the memo at `block`; answers the block to keep in the record
// (for a write the new memo's block), 0 on failure or for no memo.
std::int32_t CreateBlobDescriptor(bool oemText, std::int32_t block, BlobMode mode);
// Ends the access; a write stores its text. False when that store failed (the error is in
// ErrorCode and nothing of the text stays in the file).
bool DestroyBlobDescriptor();
std::size_t ReadBlobStream(std::span<std::uint8_t> buffer);
std::size_t WriteBlobStream(std::span<const std::uint8_t> buffer);
// Origin 0 from the start, 1 from the current position, 2 from the end; answers the new
// position (never below 0).
std::int64_t SeekBlobStream(std::int64_t offset, int origin);

}  // namespace qn

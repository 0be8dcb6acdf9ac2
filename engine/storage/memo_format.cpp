/*
 * Encodes and decodes the headers, memo block headers and free-run links of the three memo
 * formats, and picks the format and file extension from a DBF version byte. Each Encode fills a
 * zeroed buffer, so any byte it does not set stays zero. Each Decode takes a fixed-size span, so
 * callers must supply exactly that many bytes. Little-endian fields go through the dbf put and get
 * helpers, and FoxPro fields go through the local big-endian pair.
 */
#include "engine/storage/memo_format.h"

#include <algorithm>

#include "engine/storage/dbf_format.h"
#include "engine/storage/runtime.h"

namespace qn::memo {
namespace {

// Big-endian read: the bytes 01 02 03 04 give 0x01020304.
std::uint32_t getBig32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Inverse of getBig32: byte i takes bits 31-8i downward, so 0x01020304 is written 01 02 03 04.
void putBig32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

Format FormatOfVersion(std::uint8_t version) {
  switch (version) {
    case 0x83: return Format::DBase3;
    case 0xF5: return Format::FoxPro;
    case 0x8B: return Format::DBase4;
    // Any version other than the three memo versions takes its format from MemoType, cast as it
    // stands.
    default: return static_cast<Format>(MemoType);
  }
}

std::string ExtensionOf(Format format) { return format == Format::FoxPro ? "FPT" : "DBT"; }

// Only FoxPro stores this word big-endian: block 8 encodes as 00 00 00 08 there and as 08 00 00 00
// otherwise.
std::array<std::uint8_t, kNextFreeSize> EncodeNextFree(Format format, std::uint32_t block) {
  std::array<std::uint8_t, kNextFreeSize> bytes{};
  if (format == Format::FoxPro)
    putBig32(bytes.data(), block);
  else
    dbf::put32(bytes.data(), block);
  return bytes;
}

std::uint32_t DecodeNextFree(Format format, std::span<const std::uint8_t, kNextFreeSize> bytes) {
  return format == Format::FoxPro ? getBig32(bytes.data()) : dbf::get32(bytes.data());
}

std::vector<std::uint8_t> Dbt3Header::Encode() const {
  std::vector<std::uint8_t> bytes(kDbt3HeaderSize, 0);
  dbf::put32(bytes.data(), nextFree);
  // kDbt3BlockSize serves as an index here. The end mark goes in byte 512, the first byte past
  // block 0, which is why the header is 513 bytes.
  bytes[kDbt3BlockSize] = kMemoEnd;
  return bytes;
}

// Only the next-free word is read, since the rest of the header holds nothing but zeros and the
// end mark.
Dbt3Header Dbt3Header::Decode(std::span<const std::uint8_t, kNextFreeSize> bytes) {
  return {dbf::get32(bytes.data())};
}

std::vector<std::uint8_t> Dbt4Header::Encode() const {
  std::vector<std::uint8_t> bytes(kDbt4HeaderSize, 0);
  dbf::put32(bytes.data(), nextFree);
  // Names longer than 8 bytes are cut, so LONGERNAME is stored as LONGERNA. Shorter names leave
  // the zeroed tail as NUL padding.
  std::copy_n(name.begin(), std::min(name.size(), kDbt4NameSize), bytes.begin() + kDbt4NameOffset);
  // put16 of 0x0102 stores the bytes 02 01 at offsets 18 and 19.
  dbf::put16(bytes.data() + kDbt4MarkOffset, kDbt4Mark);
  dbf::put16(bytes.data() + kDbt4BlockSizeOffset, blockSize);
  return bytes;
}

Dbt4Header Dbt4Header::Decode(std::span<const std::uint8_t, kDbt4HeaderSize> bytes) {
  Dbt4Header header;
  header.nextFree = dbf::get32(bytes.data());
  const auto* name = bytes.data() + kDbt4NameOffset;
  // The name ends at the first NUL, or after all 8 bytes when there is none. The mark is not
  // checked.
  header.name.assign(name, std::find(name, name + kDbt4NameSize, 0));
  header.blockSize = dbf::get16(bytes.data() + kDbt4BlockSizeOffset);
  return header;
}

std::vector<std::uint8_t> FptHeader::Encode() const {
  std::vector<std::uint8_t> bytes(kFptHeaderSize, 0);
  putBig32(bytes.data(), nextFree);
  // The block size is stored high byte first, so 512 gives 02 00 at bytes 6 and 7.
  bytes[kFptBlockSizeOffset] = static_cast<std::uint8_t>(blockSize >> 8);
  bytes[kFptBlockSizeOffset + 1] = static_cast<std::uint8_t>(blockSize);
  return bytes;
}

FptHeader FptHeader::Decode(std::span<const std::uint8_t, kFptReadSize> bytes) {
  const auto* size = bytes.data() + kFptBlockSizeOffset;
  return {getBig32(bytes.data()), static_cast<std::uint16_t>((size[0] << 8) | size[1])};
}

std::array<std::uint8_t, kBlockHeaderSize> Dbt4BlockHeader::Encode() const {
  std::array<std::uint8_t, kBlockHeaderSize> bytes{};
  std::copy(kDbt4BlockMark.begin(), kDbt4BlockMark.end(), bytes.begin());
  dbf::put32(bytes.data() + 4, totalLength);
  return bytes;
}

std::optional<Dbt4BlockHeader> Dbt4BlockHeader::Decode(
    std::span<const std::uint8_t, kBlockHeaderSize> bytes) {
  // Without the FF FF 08 00 mark this returns nullopt, which is how dBase III text is told apart
  // from a dBase IV memo.
  if (!std::equal(kDbt4BlockMark.begin(), kDbt4BlockMark.end(), bytes.begin())) return std::nullopt;
  return Dbt4BlockHeader{dbf::get32(bytes.data() + 4)};
}

std::array<std::uint8_t, kBlockHeaderSize> FptBlockHeader::Encode() const {
  std::array<std::uint8_t, kBlockHeaderSize> bytes{};
  // Both words are big-endian: type 1 with length 300 encodes as 00 00 00 01 00 00 01 2C.
  putBig32(bytes.data(), type);
  putBig32(bytes.data() + 4, length);
  return bytes;
}

FptBlockHeader FptBlockHeader::Decode(std::span<const std::uint8_t, kBlockHeaderSize> bytes) {
  return {getBig32(bytes.data()), getBig32(bytes.data() + 4)};
}

std::array<std::uint8_t, kBlockHeaderSize> FreeRun::Encode() const {
  std::array<std::uint8_t, kBlockHeaderSize> bytes{};
  // Free-run links are little-endian: the next run's block first, then this run's length in
  // blocks.
  dbf::put32(bytes.data(), next);
  dbf::put32(bytes.data() + 4, blocks);
  return bytes;
}

FreeRun FreeRun::Decode(std::span<const std::uint8_t, kBlockHeaderSize> bytes) {
  return {dbf::get32(bytes.data()), dbf::get32(bytes.data() + 4)};
}

}  // namespace qn::memo

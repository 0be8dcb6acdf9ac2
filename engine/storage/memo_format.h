#pragma once
// Byte layouts of the three memo file formats, with explicit encode and decode.
//
// A memo starts at byte (block number x block size); block 0 is the header. Integers are
// little-endian except in the FoxPro .FPT, where they are big-endian.
//
//   dBase III .DBT (0x83), block size always 512; as created 513 bytes:
//     0..3    next free block
//     4..511  zero
//     512     0x1A
//     a memo: its text, ended by 0x1A
//   dBase IV .DBT (0x8B), 24 bytes:
//     0..3    next free block, or the head of the chain of free runs
//     4..7    zero
//     8..15   the table's base name, at most 8 characters, NUL-padded
//     16..17  zero
//     18..19  0x0102 (stored 02 01)
//     20..21  block size
//     22..23  zero
//     a memo: FF FF 08 00, total length (text + 8), then the text
//     a free run: next run's block, the run's length in blocks
//   FoxPro .FPT (0xF5), 512 bytes:
//     0..3    next free block (big-endian)
//     4..5    zero
//     6..7    block size (big-endian)
//     8..511  zero
//     a memo: block type (big-endian, 1 = text), text length (big-endian), then the text
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qn::memo {

enum class Format : std::uint8_t { DBase3 = 0x83, DBase4 = 0x8B, FoxPro = 0xF5 };

// The memo format of a table from its DBF version byte; other versions take the engine's
// default memo type.
Format FormatOfVersion(std::uint8_t version);
// "FPT" for FoxPro, else "DBT".
std::string ExtensionOf(Format format);

constexpr std::uint8_t kMemoEnd = 0x1A;
constexpr std::size_t kNextFreeSize = 4;        // bytes 0..3 of every header
constexpr std::size_t kBlockHeaderSize = 8;     // dBase IV and FoxPro memos, and free runs
constexpr std::uint16_t kDbt3BlockSize = 512;
constexpr std::size_t kDbt3HeaderSize = 513;
constexpr std::size_t kDbt4HeaderSize = 24;
constexpr std::size_t kDbt4NameOffset = 8;
constexpr std::size_t kDbt4NameSize = 8;
constexpr std::size_t kDbt4MarkOffset = 18;
constexpr std::uint16_t kDbt4Mark = 0x0102;
constexpr std::size_t kDbt4BlockSizeOffset = 20;
constexpr std::size_t kFptHeaderSize = 512;
constexpr std::size_t kFptBlockSizeOffset = 6;
constexpr std::size_t kFptReadSize = 8;         // what a reader needs of an .FPT header
constexpr std::uint32_t kFptTextType = 1;
constexpr std::array<std::uint8_t, 4> kDbt4BlockMark{0xFF, 0xFF, 0x08, 0x00};

// Blocks taken by `bytes` bytes of memo (block header and terminator included).
inline std::uint64_t BlocksFor(std::uint64_t bytes, std::uint16_t blockSize) {
  return (bytes + blockSize - 1) / blockSize;
}

// The block a record's memo number names: negative numbers mark memos written with a block
// header into a dBase III file and name the same block.
inline std::uint64_t BlockOf(std::int32_t number) {
  return number < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(number)) : static_cast<std::uint64_t>(number);
}

// The next-free word at bytes 0..3 of any header.
std::array<std::uint8_t, kNextFreeSize> EncodeNextFree(Format format, std::uint32_t block);
std::uint32_t DecodeNextFree(Format format, std::span<const std::uint8_t, kNextFreeSize> bytes);

struct Dbt3Header {
  std::uint32_t nextFree = 1;
  std::vector<std::uint8_t> Encode() const;  // the 513 bytes of a new file
  static Dbt3Header Decode(std::span<const std::uint8_t, kNextFreeSize> bytes);
};

struct Dbt4Header {
  std::uint32_t nextFree = 1;
  std::string name;  // cut to 8 characters
  std::uint16_t blockSize = 512;
  std::vector<std::uint8_t> Encode() const;
  static Dbt4Header Decode(std::span<const std::uint8_t, kDbt4HeaderSize> bytes);
};

struct FptHeader {
  std::uint32_t nextFree = 1;
  std::uint16_t blockSize = 512;
  std::vector<std::uint8_t> Encode() const;
  static FptHeader Decode(std::span<const std::uint8_t, kFptReadSize> bytes);
};

// The 8 bytes in front of a dBase IV memo. Decode answers nothing when the block does not
// begin FF FF 08 00 (then it is dBase III text).
struct Dbt4BlockHeader {
  std::uint32_t totalLength = kBlockHeaderSize;  // text + 8
  std::array<std::uint8_t, kBlockHeaderSize> Encode() const;
  static std::optional<Dbt4BlockHeader> Decode(std::span<const std::uint8_t, kBlockHeaderSize> bytes);
};

struct FptBlockHeader {
  std::uint32_t type = kFptTextType;
  std::uint32_t length = 0;  // text only
  std::array<std::uint8_t, kBlockHeaderSize> Encode() const;
  static FptBlockHeader Decode(std::span<const std::uint8_t, kBlockHeaderSize> bytes);
};

// The first 8 bytes of a free run in a dBase IV file.
struct FreeRun {
  std::uint32_t next = 0;    // block of the next run; at or past the file's end: none
  std::uint32_t blocks = 0;  // length of this run
  std::array<std::uint8_t, kBlockHeaderSize> Encode() const;
  static FreeRun Decode(std::span<const std::uint8_t, kBlockHeaderSize> bytes);
};

}  // namespace qn::memo

#pragma once
// Byte layouts of a DBF file's header and field descriptors, with explicit encode and decode.
//
// Versions 3, 0x83, 0x8B, 0xF5 (and 4, with a longer header and 48-byte descriptors):
//   0      version byte            (bit 7: the table has a memo file)
//   1..3   date of last update     (year - 1900, month, day)
//   4..7   record count            (32-bit little-endian)
//   8..9   header length           (offset of the first record)
//   10..11 record length           (deletion flag included)
//   28     production index flag   (non-zero: an MDX belongs to the table)
//   32..   descriptors, then 0x0D
// Version 2 (read only): an 8-byte prolog, 16-byte descriptors, records from offset 521.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/os/bytes.h"

namespace qn::dbf {

constexpr std::size_t kPrologSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::size_t kVersion4ExtraHeader = 36;      // bytes 32..67 of a version-4 header
constexpr std::size_t kVersion4DescriptorSize = 48;
constexpr std::size_t kVersion2PrologSize = 8;
constexpr std::size_t kVersion2DescriptorSize = 16;
constexpr std::size_t kVersion2MaxFields = 32;
constexpr std::uint16_t kVersion2HeaderLength = 521;
constexpr std::uint8_t kHeaderEnd = 0x0D;
constexpr std::uint8_t kFileEnd = 0x1A;
constexpr std::size_t kProductionIndexFlag = 28;
// The language driver: what code page the table's text is in, for readers of other makes.
constexpr std::size_t kLanguageDriver = 29;
constexpr std::uint8_t kLanguageDriver1252 = 0x03;

bool acceptedVersion(std::uint8_t version);
inline bool hasMemo(std::uint8_t version) { return (version & 0x80) != 0; }

using Prolog = std::array<std::uint8_t, kPrologSize>;

// The fields of a prolog that the engine reads and writes. Version 2 keeps its own layout.
struct PrologFields {
  std::uint8_t version = 0;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
};
PrologFields decodeProlog(const Prolog& prolog);
// Writes count and date of last update into the prolog (the version-2 layout for version 2).
void stampProlog(Prolog& prolog, std::uint32_t recordCount, int year, int month, int day);
void encodeRecordLength(Prolog& prolog, std::uint16_t recordLength);
void encodeHeaderLength(Prolog& prolog, std::uint16_t headerLength);

// One parsed field descriptor.
struct Descriptor {
  std::string name;  // up to the first NUL, upper case, at most 10 characters
  char type = ' ';
  std::uint8_t width = 0;
  std::uint8_t decimals = 0;
};
// `bytes` holds exactly one descriptor of the version's size.
Descriptor decodeDescriptor(std::uint8_t version, std::span<const std::uint8_t> bytes);
// A 32-byte descriptor of a version-3 style header.
void encodeDescriptor(const Descriptor& field, std::span<std::uint8_t, kDescriptorSize> bytes);

using os::get16;
using os::get32;
using os::put16;
using os::put32;

}  // namespace qn::dbf

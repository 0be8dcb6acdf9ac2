/*
 * Converts a DBF prolog or field descriptor between raw bytes and engine values, choosing byte
 * positions by the version byte: version 2 has its own layout, version 4 wider descriptors, and
 * all others the version-3 one.
 */
#include "engine/storage/dbf_format.h"

#include <algorithm>

#include "platform/os/codepage.h"

namespace qn::dbf {

bool acceptedVersion(std::uint8_t version) {
  switch (version) {
    case 2: case 3: case 4: case 0x83: case 0x8B: case 0xF5: return true;
    default: return false;
  }
}

PrologFields decodeProlog(const Prolog& prolog) {
  PrologFields f;
  f.version = prolog[0];
  // Version 2 keeps a 16-bit count at byte 1 and the record length at byte 6; its header length is
  // not stored but fixed at 521.
  if (f.version == 2) {
    f.recordCount = get16(&prolog[1]);
    f.recordLength = get16(&prolog[6]);
    f.headerLength = kVersion2HeaderLength;
  } else {
    f.recordCount = get32(&prolog[4]);
    f.headerLength = get16(&prolog[8]);
    f.recordLength = get16(&prolog[10]);
  }
  return f;
}

// Version 2 keeps only the count's low 16 bits; the year takes one byte as year - 1900, so 2026
// becomes 126.
void stampProlog(Prolog& prolog, std::uint32_t recordCount, int year, int month, int day) {
  if (prolog[0] == 2) {
    put16(&prolog[1], static_cast<std::uint16_t>(recordCount));
    prolog[3] = static_cast<std::uint8_t>(month);
    prolog[4] = static_cast<std::uint8_t>(day);
    prolog[5] = static_cast<std::uint8_t>(year - 1900);
    return;
  }
  prolog[1] = static_cast<std::uint8_t>(year - 1900);
  prolog[2] = static_cast<std::uint8_t>(month);
  prolog[3] = static_cast<std::uint8_t>(day);
  put32(&prolog[4], recordCount);
}

void encodeRecordLength(Prolog& prolog, std::uint16_t recordLength) { put16(&prolog[10], recordLength); }
void encodeHeaderLength(Prolog& prolog, std::uint16_t headerLength) { put16(&prolog[8], headerLength); }

Descriptor decodeDescriptor(std::uint8_t version, std::span<const std::uint8_t> bytes) {
  // Name length, then the positions of type, width and decimals by version.
  std::size_t nameBytes = 11, typeAt = 11, widthAt = 16, decimalsAt = 17;
  if (version == 4) {
    nameBytes = 32, typeAt = 32, widthAt = 33, decimalsAt = 34;
  } else if (version == 2) {
    typeAt = 11, widthAt = 12, decimalsAt = 15;
  }
  Descriptor d;
  // The name ends at the first NUL or after nameBytes, then is cut to 10 characters and
  // upper-cased.
  const auto nameEnd = std::find(bytes.begin(), bytes.begin() + nameBytes, 0);
  d.name = os::upper1252(std::string(bytes.begin(), nameEnd).substr(0, 10));
  d.type = static_cast<char>(bytes[typeAt]);
  d.width = bytes[widthAt];
  d.decimals = bytes[decimalsAt];
  return d;
}

void encodeDescriptor(const Descriptor& field, std::span<std::uint8_t, kDescriptorSize> bytes) {
  // Zeroing first leaves byte 10 as NUL, so a 10-character name stays terminated.
  std::fill(bytes.begin(), bytes.end(), 0);
  std::copy_n(field.name.begin(), std::min<std::size_t>(field.name.size(), 10), bytes.begin());
  bytes[11] = static_cast<std::uint8_t>(field.type);
  bytes[16] = field.width;
  bytes[17] = field.decimals;
}

}  // namespace qn::dbf

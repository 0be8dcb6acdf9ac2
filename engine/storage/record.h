#pragma once
// The typed record (TRecordBuffer) that callers exchange with the engine, and its conversion
// from and to the raw record as stored.
//
// Layout: byte 0 the deletion flag (0 or 1), then one slot per field in descriptor order:
//   C  length byte (the width) + the characters        width + 1
//   D  length byte (8, or 10 with CenturyOn) + date text in the current style   11
//   N, F with decimals: 8-byte double; without decimals: 32-bit signed integer
//   L  one byte (0 or 1)
//   M  32-bit signed memo block number (0 none, negative a BLOB)
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/work_area.h"

namespace qn {

std::uint16_t SlotSize(char type, std::uint8_t width, std::uint8_t decimals);
// Gives each field its typed-record slot and returns the record's size.
std::uint16_t LayoutSlots(std::vector<TFieldDesc>& fields);
std::uint16_t RecordBufferSize(const TWorkArea& area);

void UnpackRecord(TWorkArea& area, std::uint8_t* typed);
void PackRecord(TWorkArea& area, const std::uint8_t* typed);

// Typed slot access for the engine's own use (stored little-endian, unaligned).
double SlotDouble(const std::uint8_t* slot);
std::int32_t SlotInt(const std::uint8_t* slot);
void SetSlotDouble(std::uint8_t* slot, double v);
void SetSlotInt(std::uint8_t* slot, std::int32_t v);
std::string SlotString(const std::uint8_t* slot);  // C and D slots
void SetSlotString(std::uint8_t* slot, const std::string& text, std::size_t capacity);

// The stored text of a number in a field: right-aligned, "." as point, '*' when too wide.
std::string NumberFieldText(double value, std::uint8_t width, std::uint8_t decimals);

}  // namespace qn

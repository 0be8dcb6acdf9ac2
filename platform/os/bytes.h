#pragma once
// Little-endian unsigned integers in byte buffers, unaligned: the way every file we read and
// write stores them (table, memo and index headers, the index sort's runs, the company
// journal, report files).
#include <cstdint>

namespace os {

// The `width`-byte value at p (1 to 8).
inline std::uint64_t getLE(const std::uint8_t* p, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}
inline void putLE(std::uint8_t* p, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(getLE(p, 2)); }
inline std::uint32_t get32(const std::uint8_t* p) { return static_cast<std::uint32_t>(getLE(p, 4)); }
inline void put16(std::uint8_t* p, std::uint16_t v) { putLE(p, v, 2); }
inline void put32(std::uint8_t* p, std::uint32_t v) { putLE(p, v, 4); }

}  // namespace os

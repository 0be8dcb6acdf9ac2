#pragma once
// The dBase IV numeric index key and the key comparisons of the index layer.
//
// TNumKey, 12 bytes as MDX files store them:
//   0      exponent: 52 + digits before the point (52 - zeros after the point below 1);
//          the value is 0.d1d2d3... x 10^(byte0 - 52)
//   1      bit 7 negative, bits 2-6 significant digit count (0-20), bit 0 always set
//   2..11  up to 20 decimal digits, two per byte, first digit in the high nibble
// Zero is 52, 1 and ten zero bytes. Keys order by CompareNumKeys, not by their bytes.
#include <array>
#include <cstdint>
#include <string_view>

namespace qn {

using TNumKey = std::array<std::uint8_t, 12>;

// The key of a number text (blanks, sign, digits, one point); text without digits gives zero.
// `decimals` decides whether trailing zeros after the point count as digits.
TNumKey NumKeyFromText(std::string_view text, int decimals);
// The key of `value` written with `decimals` decimals.
TNumKey NumKeyFromDouble(double value, int decimals);

// -1, 0 or 1 in numeric order; the arguments point at 12-byte keys.
int CompareNumKeys(const std::uint8_t* a, const std::uint8_t* b);
int CompareNumKeysDesc(const std::uint8_t* a, const std::uint8_t* b);

// 0 when the first `count` bytes are equal, else a[i] - b[i] at the first difference.
int CompareKeyBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);
int CompareKeyBytesDesc(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);

// 0 equal, 1 when a > b, -1 otherwise.
int CompareDoubles(double a, double b);
int CompareDoublesDesc(double a, double b);

}  // namespace qn

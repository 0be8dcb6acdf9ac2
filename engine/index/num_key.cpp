/*
 * Builds the 12-byte numeric index key from number text or from a double, and orders keys, raw
 * byte runs and doubles with three-way comparisons. NumKeyFromDouble writes the value as text and
 * passes it to NumKeyFromText, which packs the sign, exponent, digit count and digit nibbles.
 * CompareNumKeys then orders keys by sign, exponent and digits, not by their raw bytes. Each Desc
 * variant swaps its arguments.
 */
#include "engine/index/num_key.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/index/decimal_text.h"

namespace qn {

namespace {

constexpr std::uint8_t kExponentBase = 52;
constexpr std::uint8_t kNegative = 0x80;
// Twenty digits fill the ten bytes 2..11 at two nibbles each.
constexpr int kMaxDigits = 20;
constexpr int kMinCount = 10;  // digit count given to a number without decimals
constexpr std::size_t kMaxDoubleText = 50;
constexpr int kMaxExponentShift = 400;  // past a double's range; the key's byte clamps anyway

int DigitCount(const std::uint8_t* key) { return (key[1] >> 2) & 0x1F; }
bool IsNegative(const std::uint8_t* key) { return (key[1] & kNegative) != 0; }
// A key with no digits compares as exponent 0, below the lowest byte 1 that any nonzero key can
// carry.
int Exponent(const std::uint8_t* key) { return DigitCount(key) == 0 ? 0 : key[0]; }

}  // namespace

TNumKey NumKeyFromText(std::string_view text, int decimals) {
  TNumKey key{};
  std::size_t i = 0;
  // Past the end this yields '\0', so every scan stops there without a separate bounds check.
  auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
  while (at(i) == ' ') ++i;
  std::uint8_t sign = 0;
  if (at(i) == '+') {
    ++i;
  } else if (at(i) == '-') {
    sign = kNegative;
    ++i;
  }
  while (at(i) == ' ' || at(i) == '0') ++i;
  int exponent = kExponentBase;
  bool point = false;
  if (at(i) == '.') {
    point = true;
    ++i;
    // Each zero right after the point lowers the exponent: "0.05" ends at 51.
    while (at(i) == '0') {
      --exponent;
      ++i;
    }
  }
  int digits = 0;
  int trailingZeros = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    // Digits past the 20th are dropped, but they still place the point.
    if (digits < kMaxDigits) {
      const int nibble = c - '0';
      // Even digit positions take the high nibble, so "12" packs as 0x12.
      key[2 + static_cast<std::size_t>(digits / 2)] |= static_cast<std::uint8_t>(digits % 2 == 0 ? nibble << 4 : nibble);
      ++digits;
      // Only stored digits are counted, so dropped digits past the 20th never count as trailing
      // zeros.
      trailingZeros = nibble == 0 ? trailingZeros + 1 : 0;
    }
    if (!point) ++exponent;
  }
  // A power of ten after the digits ("1e+05", as a double's shortest text puts it) moves the point.
  if ((at(i) == 'e' || at(i) == 'E') && digits > 0) {
    int power = 0;
    const char* from = text.data() + i + 1;
    // std::from_chars does not accept a leading '+', so it is skipped first; a failed parse, as in
    // "1e", leaves the exponent unchanged.
    if (from < text.data() + text.size() && *from == '+') ++from;
    if (std::from_chars(from, text.data() + text.size(), power).ec == std::errc())
      exponent += std::clamp(power, -kMaxExponentShift, kMaxExponentShift);
  }
  int count = 0;
  if (digits > 0) {
    // "123.45" with decimals 2 keeps count 5; with decimals 0 it takes max(5, 10) = 10.
    if (point && trailingZeros < decimals) {
      count = digits;
    } else {
      count = std::max(digits - trailingZeros, kMinCount);
    }
    count = std::min(count, kMaxDigits);
  }
  // Text with no digits becomes the single zero key, so "-0" and "0.000" give the same bytes as
  // "0".
  if (count == 0) {
    sign = 0;
    exponent = kExponentBase;
  }
  key[0] = static_cast<std::uint8_t>(std::clamp(exponent, 1, 255));
  // Bit 0 is always set; the count sits in bits 2-6.
  key[1] = static_cast<std::uint8_t>(sign | (count << 2) | 1);
  return key;
}

TNumKey NumKeyFromDouble(double value, int decimals) {
  decimals = std::clamp(decimals, 0, static_cast<int>(kMaxDoubleText));
  std::string text = FixedText(value, decimals);
  if (text.size() > kMaxDoubleText) text.resize(kMaxDoubleText);
  return NumKeyFromText(text, decimals);
}

int CompareNumKeys(const std::uint8_t* a, const std::uint8_t* b) {
  const int r = IsNegative(a) ? -1 : 1;
  if (IsNegative(a) != IsNegative(b)) return r;
  const int ea = Exponent(a);
  const int eb = Exponent(b);
  if (ea != eb) return ea < eb ? -r : r;
  const auto bytes = static_cast<std::size_t>((std::max(DigitCount(a), DigitCount(b)) + 1) / 2);
  // For negatives the digits compare swapped, so a larger magnitude sorts lower.
  const int c = r < 0 ? CompareKeyBytes(b + 2, a + 2, bytes) : CompareKeyBytes(a + 2, b + 2, bytes);
  return (c > 0) - (c < 0);
}

int CompareNumKeysDesc(const std::uint8_t* a, const std::uint8_t* b) { return CompareNumKeys(b, a); }

int CompareKeyBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
  return std::memcmp(a, b, count);
}

int CompareKeyBytesDesc(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
  return CompareKeyBytes(b, a, count);
}

int CompareDoubles(double a, double b) {
  // A NaN on either side fails both tests and gives -1.
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

int CompareDoublesDesc(double a, double b) { return CompareDoubles(b, a); }

}  // namespace qn

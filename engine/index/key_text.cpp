/*
 * Small text and byte helpers for keys: ASCII-only uppercasing, zero-padded decimal numbers, and
 * reversing or rotating byte ranges in place.
 */
#include "engine/index/key_text.h"

#include <algorithm>
#include <charconv>

namespace qn {

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string ZeroPad(long long n, int width) {
  // 24 characters hold any long long's 19 digits plus a sign.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  std::string text(buf, res.ptr);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

void ReverseBytes(std::uint8_t* buf, std::size_t n) { std::reverse(buf, buf + n); }

// Swaps a block of n1 bytes with the n2 after it using three reversals. For example, "ABcde" with
// n1 = 2 becomes "BAedc", then "cdeAB".
void RotateBytes(std::uint8_t* buf, std::size_t n1, std::size_t n2) {
  if (n1 == 0 || n2 == 0) return;
  ReverseBytes(buf, n1);
  ReverseBytes(buf + n1, n2);
  ReverseBytes(buf, n1 + n2);
}

}  // namespace qn

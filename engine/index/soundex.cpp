/*
 * Builds a four-character phonetic code from at most the first 100 characters, uppercased, and
 * pads it with '0' when too few letters follow; empty text gives all zeros.
 */
#include "engine/index/soundex.h"

#include "engine/index/key_text.h"

namespace qn {

namespace {

constexpr std::size_t kMaxInput = 100;
constexpr std::size_t kCodeLength = 4;
constexpr char kCodes[] = "01230120022455012623010202";  // A..Z

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string Soundex(std::string_view text) {
  const std::string upper = UpperAscii(text.substr(0, kMaxInput));
  std::string code(kCodeLength, '0');
  if (upper.empty()) return code;
  code[0] = upper[0];
  char last = IsLetter(upper[0]) ? kCodes[upper[0] - 'A'] : '0';
  std::size_t filled = 1;
  for (std::size_t i = 1; i < upper.size() && filled < kCodeLength; ++i) {
    if (!IsLetter(upper[i])) continue;
    const char c = kCodes[upper[i] - 'A'];
    if (c == last) continue;
    // A zero code is never written but still resets last, so a repeated code after it counts
    // again.
    if (c != '0') code[filled++] = c;
    last = c;
  }
  return code;
}

}  // namespace qn

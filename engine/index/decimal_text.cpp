/*
 * Formats and reads decimal numbers without relying on the C locale. DecimalDigits takes the
 * shortest round-trip digits from to_chars. FixedText rounds those decimal digits half away from
 * zero and lays them out with the requested number of decimals. RoundHalfAway reads that text back
 * through ParseNumber. ParseNumber accepts an optionally signed number after leading blanks and
 * turns a too-large or too-small exponent into infinity or zero.
 */
#include "engine/index/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qn {

namespace {

// Shortest round-trip digits of |value| and the place of the decimal point: the value is
// 0.digits x 10^point.
struct Digits {
  std::string digits;
  int point = 0;
  bool negative = false;
};

// For 8.25, to_chars gives "8.25e+00", so the digits are "825" and point is 0 + 1 = 1, meaning
// 0.825 x 10^1.
Digits DecimalDigits(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));  // "-d.ddde+xx"
  Digits d;
  if (!text.empty() && text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  for (char c : text.substr(0, e))
    if (c != '.') d.digits += c;
  int exponent = 0;
  std::string_view exp = text.substr(e + 1);
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  d.point = exponent + 1;
  return d;
}

}  // namespace

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) {
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
  }
  Digits d = DecimalDigits(value);
  // For 8.25 with 1 decimal, keep is 1 + 1 = 2. Digit [2] is '5', so "82" rounds up to "83", which
  // gives "8.3".
  const int keep = d.point + decimals;  // digits that stay
  // When even the first digit lies beyond the last kept place, nothing rounds up: 0.000123 at 2
  // decimals has point -3, so keep is -1 and the result is zero.
  if (keep < 0) {
    d.digits.clear();
  } else if (keep < static_cast<int>(d.digits.size())) {
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      int i = keep - 1;
      // Trailing nines carry: 999.995 at 2 decimals keeps "99999", which becomes "00000". Then a
      // '1' is put in front and point grows to 4, which gives "1000.00".
      for (; i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9'; --i) d.digits[static_cast<std::size_t>(i)] = '0';
      if (i >= 0) {
        ++d.digits[static_cast<std::size_t>(i)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
      }
    }
  }
  // Places outside the digits read as '0'. This pads 1e20 (digits "1", point 21) out to 21 digits,
  // and it pads negative decimal counts such as 1234.5 at -2 to "1200".
  auto digitAt = [&](int i) {
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
  };
  std::string out;
  // A value below one gets a single leading zero before the point.
  if (d.point <= 0) out = "0";
  for (int i = 0; i < d.point; ++i) out += digitAt(i);
  if (decimals > 0) {
    out += '.';
    for (int i = 0; i < decimals; ++i) out += digitAt(d.point + i);
  }
  // The sign is added only when a non-zero digit remains, so -0.4 at 0 decimals gives "0" and
  // -0.0001 at 2 decimals gives "0.00".
  if (d.negative && out.find_first_not_of("0.") != std::string::npos) out.insert(out.begin(), '-');
  return out;
}

double RoundHalfAway(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const std::string text = FixedText(value, decimals);
  // Going through the text makes the result the double nearest to the rounded decimal value:
  // RoundHalfAway(8.25, 1) is 8.3.
  return ParseNumber(text);
}

double ParseNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  auto isDigit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  // A digit, or a point followed by a digit, must come first. This makes "inf", "-" and "abc" give
  // 0 even though from_chars would accept "inf".
  if (!isDigit(i) && !(i < text.size() && text[i] == '.' && isDigit(i + 1))) return 0;
  double value = 0;
  // from_chars stops at the first character that cannot continue the number, so "12abc" reads as
  // 12.
  auto res = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the sign of the exponent tells which.
    const std::string_view number(text.data() + i, static_cast<std::size_t>(res.ptr - (text.data() + i)));
    const auto e = number.find_first_of("eE");
    // On a range error the matched text is checked: "1e999" becomes HUGE_VAL and "1e-999" becomes
    // 0.
    value = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-' ? 0.0 : HUGE_VAL;
  }
  return negative ? -value : value;
}

}  // namespace qn

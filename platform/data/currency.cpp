/*
 * Holds an amount as a signed 64-bit count of ten-thousandths, so four decimals are exact.
 * Parsing, printing and every operator work through 128-bit intermediates, and checked() turns any
 * result outside the 64-bit range into an overflow_error. Rounding is always half away from zero,
 * and conversion to or from double goes through decimal text.
 */
#include "platform/data/currency.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/data/date_time.h"

namespace data {

namespace {

// __extension__ lets the 128-bit type through pedantic builds; it is wide enough for a 64-bit
// amount times a 64-bit factor.
__extension__ typedef __int128 Wide;

std::int64_t checked(Wide value) {
  if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min())
    throw std::overflow_error("Currency overflow");
  return static_cast<std::int64_t>(value);
}

// value / divisor, half away from zero.
Wide divideRounded(Wide value, Wide divisor) {
  const Wide half = divisor / 2;
  // The sign is split off so ties move away from zero: 25/10 gives (25+5)/10 = 3 and -25/10 gives
  // -3. An odd divisor's half is truncated. The divisor must be positive.
  return value >= 0 ? (value + half) / divisor : -((-value + half) / divisor);
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<Currency> Currency::Parse(std::string_view text) {
  std::string_view s = trimmed(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  Wide whole = 0;
  Wide fraction = 0;  // the first five decimals, for rounding the fourth
  int decimals = 0;
  bool point = false, digits = false, roundUp = false;
  for (const char c : s) {
    // A second point falls through to the rejecting branch, so "1.2.3" is refused.
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        whole = whole * 10 + (c - '0');
        // Checked after every digit, so the whole part never grows far past the 64-bit range
        // before the later multiply.
        if (whole > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
      } else if (decimals < 4) {
        fraction = fraction * 10 + (c - '0');
        ++decimals;
      } else if (decimals++ == 4) {
        roundUp = c >= '5';
      }
    } else {
      return std::nullopt;
    }
  }
  // Rejects text with no digits at all, such as "", "-" or ".".
  if (!digits) return std::nullopt;
  // Pads short fractions to four places: "1.5" gives fraction 5000.
  for (; decimals < 4; ++decimals) fraction *= 10;
  Wide units = whole * kScale + fraction + (roundUp ? 1 : 0);
  if (negative) units = -units;
  if (units > std::numeric_limits<std::int64_t>::max() || units < std::numeric_limits<std::int64_t>::min())
    return std::nullopt;
  return Currency(static_cast<std::int64_t>(units));
}

Currency Currency::FromDouble(double value) {
  char text[400];
  // Fixed notation keeps the value in plain digits that Parse accepts. The 400-byte buffer holds
  // the longest finite double in this form.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  const std::optional<Currency> amount = std::isfinite(value) ? Parse(std::string_view(text, end)) : std::nullopt;
  if (!amount) throw ConvertError("'" + std::string(text, end) + "' is not a valid currency amount");
  return *amount;
}

double Currency::ToDouble() const {
  // Through the decimal text, so the double is the one nearest to the amount.
  const std::string text = ToString();
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Decimals are clamped to 0..4. With 12345 units (1.2345) and 2 decimals, scale is 100, rounding
// gives 123, and the text is "1.23".
std::string Currency::ToString(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  Wide scale = 1;
  for (int i = decimals; i < 4; ++i) scale *= 10;
  Wide rounded = divideRounded(units_, scale);
  const bool negative = rounded < 0;
  if (negative) rounded = -rounded;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rounded % 10)));
    rounded /= 10;
  } while (rounded > 0);
  // Ensures a digit before the point: 5 units at 4 decimals gives "5", padded to "00005" and
  // printed as "0.0005".
  if (digits.size() <= static_cast<std::size_t>(decimals))
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  if (decimals > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  return negative ? "-" + digits : digits;
}

// 12350 units (1.235) gives (12350+50)/100 = 124, so the result is 12400, which is 1.24.
Currency Currency::RoundedToCents() const { return Currency(checked(divideRounded(units_, 100) * 100)); }

Currency Currency::operator-() const { return Currency(checked(-static_cast<Wide>(units_))); }
Currency Currency::operator+(Currency other) const { return Currency(checked(static_cast<Wide>(units_) + other.units_)); }
Currency Currency::operator-(Currency other) const { return Currency(checked(static_cast<Wide>(units_) - other.units_)); }
Currency Currency::operator*(std::int64_t factor) const { return Currency(checked(static_cast<Wide>(units_) * factor)); }

Currency Currency::operator/(Currency divisor) const {
  if (divisor.units_ == 0) throw std::domain_error("Currency division by zero");
  // The dividend is scaled up so the quotient keeps four decimals. The sign moves to the dividend
  // because divideRounded needs a positive divisor.
  Wide value = static_cast<Wide>(units_) * kScale, by = divisor.units_;
  if (by < 0) value = -value, by = -by;
  return Currency(checked(divideRounded(value, by)));
}

Currency Currency::operator*(Currency other) const {
  // The raw product carries eight decimals, so dividing by the scale brings it back to four,
  // rounded.
  return Currency(checked(divideRounded(static_cast<Wide>(units_) * other.units_, kScale)));
}

}  // namespace data

#pragma once
// Currency: an amount of money as a 64-bit count of ten-thousandths, exact.
//
// Sums and differences are exact; a product is rounded to ten-thousandths, and
// RoundedToCents to hundredths, half away from zero. No step runs in double: a double
// (a stored N field) enters only through FromDouble, which reads the shortest decimal text
// of the value, so 8.125 stays 8.125 and not the binary fraction below it. Texts in and
// out are locale-free ("-1234.5", "." as the decimal point). Overflow raises
// std::overflow_error rather than wrapping.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace data {

class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromUnits(std::int64_t tenThousandths) { return Currency(tenThousandths); }
  static constexpr Currency FromCents(std::int64_t cents) { return Currency(cents * (kScale / 100)); }
  // An optional sign, digits with at most one ".", blanks around; decimals beyond the
  // fourth are rounded. nullopt for anything else or an amount out of range.
  static std::optional<Currency> Parse(std::string_view text);
  // ConvertError for NaN, infinities and amounts out of range.
  static Currency FromDouble(double value);

  constexpr std::int64_t Units() const { return units_; }
  double ToDouble() const;
  // With exactly `decimals` decimals (0 to 4), rounded half away from zero.
  std::string ToString(int decimals = 4) const;
  Currency RoundedToCents() const;

  Currency operator-() const;
  Currency operator+(Currency other) const;
  Currency operator-(Currency other) const;
  Currency operator*(Currency other) const;  // rounded to ten-thousandths
  Currency operator*(std::int64_t factor) const;
  // Rounded to ten-thousandths half away from zero; std::domain_error for a zero divisor.
  Currency operator/(Currency divisor) const;
  Currency& operator+=(Currency other) { return *this = *this + other; }
  Currency& operator-=(Currency other) { return *this = *this - other; }
  constexpr auto operator<=>(const Currency&) const = default;

 private:
  constexpr explicit Currency(std::int64_t units) : units_(units) {}
  std::int64_t units_ = 0;
};

}  // namespace data

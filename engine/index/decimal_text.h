#pragma once
// Number text that never depends on the process locale: the decimal digits of a double,
// rounding half away from zero on those digits, and the dialect's reading of a number.
//
// Rounding works on the shortest decimal text that reads back as the same double, so a
// value typed as 8.25 rounds as 8.25 and not as the binary fraction just below it.
#include <string>
#include <string_view>

namespace qn {

// `value` with exactly `decimals` decimals (none when decimals <= 0; a negative count
// rounds to tens, hundreds, ...), half away from zero, "-" only for a non-zero result.
// Infinities and NaN come back as "inf", "-inf" and "nan".
std::string FixedText(double value, int decimals);

// The value of FixedText(value, decimals).
double RoundHalfAway(double value, int decimals);

// The number at the start of `text` after leading blanks: an optional sign, digits with at
// most one point and an optional exponent. 0 when no number starts there.
double ParseNumber(std::string_view text);

}  // namespace qn

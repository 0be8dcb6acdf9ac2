#pragma once
// Number texts for the screen by a format picture, and the user's money format.
//
// A picture has up to three sections, positive;negative;zero. In a section "0" is a digit
// always shown, "#" a digit shown when significant, "." the place of the decimal separator,
// "," anywhere before it asks for thousands separators; other characters (and text in
// quotes) are copied, "%" too: a stored percent is shown as it is, never times 100. A
// negative section shows the amount without its sign. Examples: "####.00" 0.5 -> ".50";
// ",0.00" 1234.5 -> "1,234.50"; "#0.00%" 5.5 -> "5.50%". Rounding is half away from zero
// on the shortest decimal text of the value; separators come from the settings.
#include <string>

#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace data {

// The shortest text that reads back as `value`, in fixed notation: 100000 is "100000", never
// the "1e+05" of the shortest general form, which a number field or key would misread.
std::string ShortestFixedText(double value);
std::string FormatNumber(const std::string& picture, double value,
                         const FormatSettings& settings = DefaultFormatSettings());
std::string FormatNumber(const std::string& picture, Currency value,
                         const FormatSettings& settings = DefaultFormatSettings());
// The amount in the user's money format: currency symbol, its place, the negative form and
// the money decimals of the settings, with thousands separators.
std::string FormatMoney(Currency value, const FormatSettings& settings = DefaultFormatSettings());
// A number the user typed: "." and the user's decimal separator both read as the decimal
// point; the thousands separator (unless it is "."), the currency symbol and blanks are
// ignored; "(…)" or a sign makes it negative. ConvertError when no number is left.
double ParseTypedNumber(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());
Currency ParseTypedMoney(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());

}  // namespace data

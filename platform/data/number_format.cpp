/*
 * Formats numbers as text using picture strings and the user's money forms, and reads typed
 * numbers and amounts back. A value is first turned into plain decimal text (ShortestFixedText or
 * Currency::ToString) and split into sign, whole digits and fraction digits. Rounding and padding
 * then work on those digits, so no binary rounding happens after the first step. A picture may
 * hold up to three ';'-separated sections, for positive, negative and zero; each section is read
 * into a prefix, digit counts, a grouping flag and a suffix. Typed text has the currency symbol,
 * spaces, grouping and sign marks removed, then is parsed as fixed notation.
 */
#include "platform/data/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace data {

namespace {

// A decimal as text: sign, integer digits, fraction digits.
struct Decimal {
  bool negative = false;
  std::string whole;
  std::string fraction;
};

// Expects plain fixed text with '.' as the point: "-123.45" gives negative, "123" and "45";
// without a point the fraction is empty.
Decimal decimalOf(const std::string& text) {  // "-123.45"
  Decimal d;
  std::string_view s = text;
  if (!s.empty() && s.front() == '-') {
    d.negative = true;
    s.remove_prefix(1);
  }
  const auto point = s.find('.');
  d.whole = std::string(s.substr(0, point));
  if (point != std::string_view::npos) d.fraction = std::string(s.substr(point + 1));
  return d;
}


// Rounds to `decimals` fraction digits, half away from zero (the sign is apart).
void roundTo(Decimal& d, std::size_t decimals) {
  if (d.fraction.size() <= decimals) return;
  // Only the first dropped digit decides: "1.005" at 2 decimals becomes "1.01".
  const bool up = d.fraction[decimals] >= '5';
  d.fraction.resize(decimals);
  if (!up) return;
  // The carry runs over whole and fraction digits together: "9.995" at 2 decimals gives digits
  // "999", all nines turn to "000", and a leading 1 yields whole "10" and fraction "00".
  std::string digits = d.whole + d.fraction;
  int i = static_cast<int>(digits.size()) - 1;
  for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
  if (i < 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[static_cast<std::size_t>(i)];
  d.whole = digits.substr(0, digits.size() - decimals);
  d.fraction = digits.substr(digits.size() - decimals);
}

bool isZero(const Decimal& d) {
  // Empty digit strings count as zero.
  return d.whole.find_first_not_of('0') == std::string::npos && d.fraction.find_first_not_of('0') == std::string::npos;
}

std::vector<std::string> sections(const std::string& picture) {
  // Splits at ';' outside quotes and keeps the quote characters in each section for readPicture;
  // "0;;" gives three sections, the last two empty.
  std::vector<std::string> out(1);
  char quote = 0;
  for (const char c : picture) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

// One section of a picture, read.
struct Picture {
  std::string prefix, suffix;
  std::size_t wholeMin = 0, fractionMin = 0, fractionMax = 0;
  bool thousands = false;
};

Picture readPicture(const std::string& section) {
  // Placeholders and separators after the first run of placeholders are literal suffix text.
  // ",0.00" gives thousands, wholeMin 1, fractionMin 2, fractionMax 2; "0.##" gives wholeMin 1,
  // fractionMin 0, fractionMax 2.
  Picture p;
  bool inNumber = false, pastNumber = false, point = false;
  char quote = 0;
  for (const char c : section) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        (pastNumber ? p.suffix : p.prefix) += c;
      continue;
    }
    const bool placeholder = c == '0' || c == '#';
    if (placeholder || (inNumber && (c == '.' || c == ','))) {
      if (pastNumber) {  // a second number block: its literals stay in place
        p.suffix += c;
        continue;
      }
      inNumber = true;
      if (c == '.') point = true;
      // A comma turns on grouping only before the point; where it stands does not matter, since
      // grouped always groups by three.
      if (c == ',' && !point) p.thousands = true;
      if (c == '0') (point ? p.fractionMin : p.wholeMin)++;
      if (placeholder && point) p.fractionMax++;
      continue;
    }
    if (c == '.' && !inNumber && !pastNumber) {  // ".00": the number starts at the point
      inNumber = point = true;
      continue;
    }
    if (c == ',' && !inNumber && !pastNumber) {  // ",0.00"
      p.thousands = true;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      // A quote after digits ends the number block, so later placeholders go to the suffix.
      if (inNumber) inNumber = false, pastNumber = true;
      continue;
    }
    if (inNumber) {
      inNumber = false;
      pastNumber = true;
    }
    (pastNumber ? p.suffix : p.prefix) += c;
  }
  return p;
}

std::string grouped(const std::string& whole, char separator) {
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // Puts the separator wherever a multiple of three digits remains: "1234567" gives "1,234,567".
    if (i > 0 && (whole.size() - i) % 3 == 0) out += separator;
    out += whole[i];
  }
  return out;
}

std::string format(const std::string& picture, const std::string& number, const FormatSettings& settings) {
  const std::vector<std::string> parts = sections(picture);
  Decimal value = decimalOf(number);
  // Rounds to fractionMax, drops trailing zeros down to fractionMin, then pads; leading whole
  // zeros are removed and refilled only up to wholeMin, so 0.5 under "#.##" shows as ".5".
  auto shaped = [&](const Picture& p, Decimal d) {
    roundTo(d, p.fractionMax);
    while (d.fraction.size() > p.fractionMin && d.fraction.back() == '0') d.fraction.pop_back();
    d.fraction.resize(std::max(d.fraction.size(), p.fractionMin), '0');
    d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
    if (d.whole.size() < p.wholeMin) d.whole.insert(0, p.wholeMin - d.whole.size(), '0');
    return d;
  };
  Picture picked = readPicture(parts[0]);
  Decimal shown = shaped(picked, value);
  bool sign = value.negative;
  // The zero test uses the first section's rounding, so -0.001 under "0.00" prints "0.00" with no
  // minus; a third section replaces it only when present and not empty.
  if (isZero(shown)) {
    sign = false;
    if (parts.size() >= 3 && !parts[2].empty()) {
      picked = readPicture(parts[2]);
      shown = shaped(picked, value);
    }
  } else if (value.negative && parts.size() >= 2 && !parts[1].empty()) {
    // A negative section carries its own sign marks in its literals, so no minus is added; it is
    // shaped again because its digit counts may differ.
    picked = readPicture(parts[1]);
    shown = shaped(picked, value);
    sign = false;
  }
  std::string out = picked.prefix + (sign ? "-" : "");
  out += picked.thousands ? grouped(shown.whole, settings.thousandSeparator) : shown.whole;
  // With no fraction digits allowed, the fraction is empty and no decimal separator is written.
  if (!shown.fraction.empty()) out += settings.decimalSeparator + shown.fraction;
  return out + picked.suffix;
}

// The typed text as "-1234.5", or "" when it holds no number.
std::string cleanTyped(const std::string& text, const FormatSettings& settings) {
  std::string s = text;
  // The check is needed because find of an empty string matches at 0 each time, and the loop would
  // never end.
  if (!settings.currencyString.empty())
    for (std::size_t at; (at = s.find(settings.currencyString)) != std::string::npos;)
      s.erase(at, settings.currencyString.size());
  bool negative = false;
  std::string digits;
  for (const char c : s) {
    // A thousand separator is skipped only when it is not '.' and not the decimal separator; with
    // '.' as the thousand separator, "1.000" keeps its point and reads as 1.
    if (c == ' ' || (c == settings.thousandSeparator && c != '.' && c != settings.decimalSeparator)) continue;
    // Parentheses and minus signs only mark the value negative; any other character is kept, so
    // letters reach the parser and fail there.
    if (c == '(' || c == ')' || c == '-') {
      negative = true;
      continue;
    }
    if (c == '+') continue;
    digits += c == settings.decimalSeparator ? '.' : c;
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

std::string ShortestFixedText(double value) {
  char text[400];  // the longest finite double in fixed notation needs about 330
  // to_chars in fixed form without a precision writes the shortest digits that read back to the
  // same double, so 100000 gives "100000" and 1e-6 gives "0.000001", never an exponent.
  return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

std::string FormatNumber(const std::string& picture, double value, const FormatSettings& settings) {
  return format(picture, ShortestFixedText(value), settings);
}

std::string FormatNumber(const std::string& picture, Currency value, const FormatSettings& settings) {
  return format(picture, value.ToString(), settings);
}

std::string FormatMoney(Currency value, const FormatSettings& settings) {
  // The Windows money forms: "$" stands for the symbol and "1" for the amount.
  static constexpr std::array<const char*, 4> kPositive = {"$1", "1$", "$ 1", "1 $"};
  static constexpr std::array<const char*, 16> kNegative = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$",
                                                            "1-$",  "1$-", "-1 $", "-$ 1", "1 $-", "$ 1-",
                                                            "$ -1", "1- $", "($ 1)", "(1 $)"};
  // Decimals outside 0..4 are clamped; 2 gives the picture ",0.00".
  const int decimals = std::clamp(settings.currencyDecimals, 0, 4);
  const std::string picture = ",0" + (decimals > 0 ? "." + std::string(static_cast<std::size_t>(decimals), '0') : "");
  // An amount that rounds to zero at these decimals counts as positive, so it never shows a
  // negative form.
  const bool negative = value < Currency() && value.ToString(decimals).find_first_of("123456789") != std::string::npos;
  // The amount is formatted without a sign; the chosen form supplies the sign marks.
  const std::string amount = format(picture, (negative ? -value : value).ToString(), settings);
  // Form indexes out of range are clamped into the tables.
  const char* form = negative ? kNegative[static_cast<std::size_t>(std::clamp(settings.negativeCurrencyFormat, 0, 15))]
                              : kPositive[static_cast<std::size_t>(std::clamp(settings.currencyFormat, 0, 3))];
  std::string out;
  // With symbol "$" and negative form 0, -1234.5 becomes "($1,234.50)".
  for (const char* c = form; *c; ++c) out += *c == '$' ? settings.currencyString : *c == '1' ? amount : std::string(1, *c);
  return out;
}

double ParseTypedNumber(const std::string& text, const FormatSettings& settings) {
  const std::string clean = cleanTyped(text, settings);
  double value = 0;
  // Fixed format rejects exponents, and the whole cleaned text must be consumed, so "12a" and ""
  // are refused, with the text as typed in the message.
  const auto r = std::from_chars(clean.data(), clean.data() + clean.size(), value, std::chars_format::fixed);
  if (clean.empty() || r.ec != std::errc() || r.ptr != clean.data() + clean.size())
    throw ConvertError("'" + text + "' is not a valid number");
  return value;
}

Currency ParseTypedMoney(const std::string& text, const FormatSettings& settings) {
  // Currency::Parse reads the cleaned text; an empty result means the text held no amount.
  const std::optional<Currency> amount = Currency::Parse(cleanTyped(text, settings));
  if (!amount) throw ConvertError("'" + text + "' is not a valid amount");
  return *amount;
}

}  // namespace data

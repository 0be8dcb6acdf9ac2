/*
 * Implements the engine's string and number helpers: trimming, match counting and lookup, integer
 * parsing, fixed-point formatting and option-word removal. Case work goes through the codepage
 * module. Parsing and formatting read the global DecimalPoint, and the thousands separator is
 * derived from it, so the point must be set before a call. ValLongText builds on CleanNumber, and
 * StrFloat on a private formatter that rounds the decimal digits of a double's shortest text
 * rather than the binary value.
 */
#include "engine/storage/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/storage/dates.h"
#include "platform/os/codepage.h"

namespace qn {

namespace {

// Any byte from 0 to 32 is blank. The unsigned cast keeps bytes above 127 from reading as
// negative, which would make them blank too.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Positions of the non-overlapping occurrences of sub in s, left to right.
std::vector<std::size_t> occurrences(std::string_view sub, std::string_view s) {
  std::vector<std::size_t> found;
  // An empty sub would match at every position without advancing, so it yields no matches.
  if (sub.empty()) return found;
  // The search resumes after the whole match, so "ana" occurs once in "banana", not twice.
  for (std::size_t at = s.find(sub); at != std::string_view::npos;
       at = s.find(sub, at + sub.size()))
    found.push_back(at);
  return found;
}

// The thousands separator the number parsers drop: ',' unless the decimal point is one.
char thousandsSeparator() { return DecimalPoint == '.' ? ',' : '.'; }

void cutAt(std::string& s, std::size_t at) {
  // npos means the delimiter was not found, and the text stays whole.
  if (at != std::string::npos) s.resize(at);
}

std::string rightAligned(std::string text, int width) {
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  // Pads on the left only. Text already at least as wide, or any width up to 0, comes back
  // unchanged.
  if (text.size() < w) text.insert(0, w - text.size(), ' ');
  return text;
}

// x in fixed notation with `decimals` places. The shortest text that reads back as x is
// rounded half away from zero, so 2.675 gives 2.68 as its decimal value says, although the
// double nearest to it lies just below.
std::string fixedText(double x, int decimals) {
  char buffer[400];  // the longest shortest-fixed double needs about 330 characters
  // With no precision given, to_chars writes the shortest text that reads back as x, such as
  // "2.675", instead of the double's exact expansion.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  // Infinity and NaN are returned as to_chars wrote them, with no rounding or padding.
  if (!std::isfinite(x)) return text;
  const bool negative = text.front() == '-';
  if (negative) text.erase(0, 1);
  std::size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  // The point is dropped from the digits, so "2.675" becomes "2675" with the point at 1.
  std::string digits = text.substr(0, point) + (point < text.size() ? text.substr(point + 1) : "");
  const std::size_t keep = point + static_cast<std::size_t>(decimals);
  // keep = point + decimals; for 2.675 at 2 places, keep is 3 and digits[3] is '5', so the value
  // rounds up to 268.
  const bool roundUp = digits.size() > keep && digits[keep] >= '5';
  // Pads with zeros when there are fewer decimals than asked. For example, 42 at 3 places becomes
  // "42000" with the point at 2.
  digits.resize(keep, '0');
  if (roundUp) {
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(0, 1, '1');
      ++point;
    } else {
      ++digits[i - 1];
    }
  }
  std::string out = digits.substr(0, point);
  if (decimals > 0) out += "." + digits.substr(point);
  // A result that rounds to zero loses its sign, so -0.001 at 2 places gives 0.00, not -0.00.
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  return negative && !zero ? "-" + out : out;
}

}  // namespace

std::string Upper(std::string_view s) { return os::upper1252(s); }
char UpperChar(char c) { return os::upper1252(c); }
char LowerChar(char c) { return os::lower1252(c); }
// Only the first character is tested, so "a1" counts as alpha and "1a" does not.
bool IsAlpha(std::string_view s) { return !s.empty() && os::isAlpha1252(s.front()); }

std::string RTrim(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string LTrim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return std::string(s);
}

std::string AllTrim(std::string_view s) { return LTrim(RTrim(s)); }

int Occurs(std::string_view sub, std::string_view s) {
  return static_cast<int>(occurrences(sub, s).size());
}

int AtNth(int n, std::string_view sub, std::string_view s) {
  const auto found = occurrences(sub, s);
  const auto count = static_cast<int>(found.size());
  // A negative n counts from the end. With 3 matches, -1 gives index 2 and -3 gives index 0; -4
  // falls out of range and returns 0.
  const int index = n > 0 ? n - 1 : count + n;  // -1 is the last one
  if (n == 0 || index < 0 || index >= count) return 0;
  return static_cast<int>(found[static_cast<std::size_t>(index)]) + 1;
}

std::string Replicate(char ch, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), ch);
}

std::int16_t ValInt(std::string_view s) {
  std::string t = LTrim(s);
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  t = LTrim(t);
  // With DecimalPoint ',', the separator is '.', so "1.234" reads 1234, while a ',' stays and ends
  // the digits, so "1,5" reads 1.
  std::erase(t, thousandsSeparator());
  if (const auto dollar = t.find('$'); dollar != std::string::npos) t.erase(dollar, 1);
  // The second LTrim skips blanks after a '+', but any later space ends the number, so "12 34"
  // reads 12.
  cutAt(t, t.find(' '));
  cutAt(t, t.find_first_not_of("0123456789-"));
  // A well-formed number keeps its sign; anything else ('-12-3') gives its leading digits.
  const bool negative = !t.empty() && t.front() == '-' && t.find('-', 1) == std::string::npos;
  std::string_view digits(t);
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  // Digits stop at the next minus, so "12-3" reads 12.
  digits = digits.substr(0, std::min(digits.find('-'), digits.size()));
  long value = 0;
  // Saturating at 32768 stops long digit runs from overflowing long. That value still negates to
  // -32768, and the clamp turns the positive 32768 into 32767.
  for (const char c : digits) value = std::min(value * 10 + (c - '0'), 32768L);
  return static_cast<std::int16_t>(std::clamp(negative ? -value : value, -32768L, 32767L));
}

std::string StrFloat(double x, int width, int decimals) {
  // Negative decimals are treated as 0, so 7.25 with -1 prints "7".
  decimals = std::max(decimals, 0);
  std::string text = fixedText(x, decimals);
  // Only a fractional result has a point to localize; with 0 decimals the text has none.
  if (decimals > 0) std::replace(text.begin(), text.end(), '.', DecimalPoint);
  return rightAligned(std::move(text), width);
}

std::string StrInt(long long n, int width) { return rightAligned(std::to_string(n), width); }

void CleanNumber(std::string& s) {
  std::erase(s, '$');
  // Leading blanks and plus signs go first.
  s.erase(0, std::min(s.find_first_not_of(" +"), s.size()));
  if (!s.empty() && s.front() == '-') {
    // A leading minus absorbs the blanks, pluses and minuses after it. For example, "-+-.5"
    // becomes ".5", then "0.5", then "-0.5".
    s.erase(0, std::min(s.find_first_not_of(" +-"), s.size()));
    if (!s.empty() && s.front() == DecimalPoint) s.insert(0, 1, '0');
    s.insert(0, 1, '-');
  }
  std::erase(s, thousandsSeparator());
  if (DecimalPoint != '.') {
    // Only the first localized point becomes '.'; a second one is cut off below as a non-number
    // character.
    if (const auto point = s.find(DecimalPoint); point != std::string::npos) s[point] = '.';
  }
  if (!s.empty() && s.front() == '.') s.insert(0, 1, '0');
  cutAt(s, s.find(' '));
  cutAt(s, s.find_first_not_of("0123456789-."));
  // Any minus after the first character ends the number, so "1-2" becomes "1".
  cutAt(s, s.find('-', 1));
  // A trailing point is dropped, so "12." becomes "12".
  if (!s.empty() && s.back() == '.') s.pop_back();
}

long ValLongText(std::string_view s) {
  std::string t(s);
  CleanNumber(t);
  cutAt(t, t.find('.'));  // CleanNumber leaves '.' as the point whatever DecimalPoint is
  long value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars gives no value on overflow, so the sign picks the matching limit.
  if (ec == std::errc::result_out_of_range)
    return t.front() == '-' ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
  // An empty or lone "-" remainder fails to parse and yields 0.
  return ec == std::errc() && end == t.data() + t.size() ? value : 0;
}

bool RemoveWord(std::string_view word, std::string& s) {
  // s comes back upper-cased and trimmed even when nothing is removed.
  s = Upper(s);
  const std::string w = Upper(word);
  bool removed = false;
  if (!w.empty()) {
    // After an erase, the search restarts at the same spot, where the following text has shifted;
    // after a skip it moves on one character.
    for (std::size_t at = s.find(w); at != std::string::npos; at = s.find(w, at)) {
      const std::size_t next = at + w.size();
      // A match followed by a letter, digit, backslash or underscore is part of a longer name and
      // stays. For example, " TAG" is not removed from " TAG1".
      const bool partOfName =
          next < s.size() && (IsAlpha(std::string_view(s).substr(next)) || isDigit(s[next]) ||
                              s[next] == '\\' || s[next] == '_');
      if (partOfName) {
        ++at;
      } else {
        s.erase(at, w.size());
        removed = true;
      }
    }
  }
  s = AllTrim(s);
  return removed;
}

void RemoveText(std::string& s, std::string_view word) {
  // Only the first 12 characters of word count, and only the first case-sensitive match is erased.
  word = word.substr(0, 12);
  if (word.empty()) return;
  if (const auto at = s.find(word); at != std::string::npos) s.erase(at, word.size());
}

}  // namespace qn

/*
 * Converts between calendar dates and day numbers counted from 1899-12-30, and between those
 * numbers and short-date text. EncodeDate counts the days from 0001-01-01 and subtracts kDelta.
 * DecodeDate undoes this by peeling off 400-, 100-, 4- and 1-year cycles. DateToStr and StrToDate
 * follow the format and separator in FormatSettings.
 */
#include "platform/data/date_time.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace data {

namespace {

// Days from 0001-01-01 (day 1) of the proleptic Gregorian calendar to 1899-12-30.
constexpr long kDelta = 693594;

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Left-pads with zeros to the given width, which may be 4 as well as 1 or 2. Longer numbers are
// kept whole.
std::string twoDigits(int n, int width) {
  std::string s = std::to_string(n);
  return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

}  // namespace

FormatSettings& DefaultFormatSettings() {
  static FormatSettings settings;
  return settings;
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

TDateTime EncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) throw ConvertError("Invalid argument to date encode");
  long y = year - 1;
  // Worked check for 1899-12-30: y=1898 gives 692770+474-18+4+30 = 693260. Adding 334 days for
  // January to November gives 693594, and subtracting kDelta gives 0.
  long days = y * 365 + y / 4 - y / 100 + y / 400 + day;
  for (int m = 1; m < month; ++m) days += daysInMonth(year, m);
  return static_cast<TDateTime>(days - kDelta);
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  // Day 0 gives n=693593 and peels to 4·400 + 2·100 + 24·4 + 2 = 1898 years, so the year is 1899.
  // The remaining 363 days give December 30.
  long n = static_cast<long>(std::floor(date)) + kDelta - 1;  // days since 0001-01-01
  // Non-finite or out-of-range numbers decode to 0/0/0 instead of throwing.
  if (!std::isfinite(date) || n < 0 || n >= 3652059) {
    year = month = day = 0;
    return;
  }
  long y400 = n / 146097;
  n %= 146097;
  // The cap at 3 keeps the last day of a 400-year (or 4-year) cycle in its leap year, instead of
  // rolling into a fifth century or year.
  long y100 = std::min(n / 36524, 3L);
  n -= y100 * 36524;
  long y4 = n / 1461;
  n %= 1461;
  long y1 = std::min(n / 365, 3L);
  n -= y1 * 365;
  year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  month = 1;
  while (n >= daysInMonth(year, month)) n -= daysInMonth(year, month++);
  day = static_cast<int>(n + 1);
}

std::string DateToStr(TDateTime date, const FormatSettings& settings) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  const std::string& f = settings.shortDateFormat;
  std::string out;
  // The format is read in runs of one letter: "MM/dd/yy" becomes MM, /, dd, /, yy. Day 0 formats
  // as "12/30/99".
  for (std::size_t i = 0; i < f.size();) {
    const char c = f[i];
    std::size_t run = 1;
    while (i + run < f.size() && f[i + run] == c) ++run;
    switch (c) {
      case 'd': out += twoDigits(d, run >= 2 ? 2 : 1); break;
      case 'M': out += twoDigits(m, run >= 2 ? 2 : 1); break;
      // Up to two y's give the last two digits of the year; three or more give four digits.
      case 'y': out += run <= 2 ? twoDigits(y % 100, 2) : twoDigits(y, 4); break;
      case '/': out.append(run, settings.dateSeparator); break;
      default: out.append(run, c);
    }
    i += run;
  }
  return out;
}

TDateTime StrToDate(const std::string& text, const FormatSettings& settings) {
  std::string order;
  // The field order comes from the first d, M and y seen in the format. A format lacking one of
  // them falls back to month-day-year.
  for (char c : settings.shortDateFormat)
    if ((c == 'd' || c == 'M' || c == 'y') && order.find(c) == std::string::npos) order += c;
  if (order.size() != 3) order = "Mdy";
  std::vector<std::pair<int, std::size_t>> parts;  // value, digit count
  std::size_t i = 0;
  const std::string invalid = "'" + text + "' is not a valid date";
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) break;
    int value = 0;
    // from_chars reads no sign other than '-', and a negative value is rejected just after it.
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (r.ec != std::errc() || value < 0) throw ConvertError(invalid);
    parts.emplace_back(value, static_cast<std::size_t>(r.ptr - (text.data() + i)));
    i = static_cast<std::size_t>(r.ptr - text.data());
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size()) {
      // A separator is required between numbers, and anything after the third number is an error.
      if (text[i] != settings.dateSeparator || parts.size() == 3) throw ConvertError(invalid);
      ++i;
    }
  }
  if (parts.size() != 3) throw ConvertError(invalid);
  int y = 0, m = 0, d = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const int v = parts[k].first;
    if (order[k] == 'd') d = v;
    if (order[k] == 'M') m = v;
    // Only years typed with one or two digits are windowed: 49 becomes 2049 and 50 becomes 1950.
    // "049" has three digits and stays year 49.
    if (order[k] == 'y') y = parts[k].second <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
  }
  if (!IsValidDate(y, m, d)) throw ConvertError(invalid);
  return EncodeDate(y, m, d);
}

}  // namespace data

/*
 * Converts between calendar dates, "YYYYMMDD" text, date text in the current style and Julian day
 * numbers held as doubles. A day number is kJulianBeforeYear1 plus DaysBeforeYear plus DayOfYear.
 * The reverse guesses the year from the day count and steps forward a year at a time. Style text
 * is first normalized to "MM/DD/YYYY" with CenturyOn forced on, then read at fixed positions.
 * Invalid parts give kBlankJulian or blanks.
 */
#include "engine/index/julian.h"

#include <charconv>
#include <cmath>

#include "engine/index/key_text.h"
#include "engine/storage/dates.h"

namespace qn {

namespace {

// Days before each month in a common year; entry 12 is the year's length.
constexpr int kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

int YearLength(int year) { return IsLeapYear(year) ? 366 : 365; }

// The number in `text`, or 0 when it is not all digits (blanks around are allowed).
int Number(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  // Blanks on both sides are trimmed, so " 07 " parses as 7. Text with any other character gives
  // 0, which later rejects the date.
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  int value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return res.ec == std::errc() && res.ptr == text.data() + text.size() ? value : 0;
}

// The range excludes kJulianBeforeYear1 itself and includes kLastJulian; kBlankJulian lies outside
// it.
bool InRange(double julian) { return julian > kJulianBeforeYear1 && julian <= kLastJulian; }

struct Ymd {
  int year, month, day;
};

// Only for day numbers in range.
Ymd YmdFromJulian(double julian) {
  // n counts days from 1 January of year 1 as day 1. No year exceeds 366 days, so n / 366 never
  // overshoots, and the loop only steps forward. For example, day 2451545 gives n 730120 and a
  // first guess of 1994; six years stepped off leave day 1 of 2000.
  long n = static_cast<long>(std::trunc(julian)) - kJulianBeforeYear1;
  int year = static_cast<int>(n / 366);
  if (year < 1) year = 1;
  n -= DaysBeforeYear(year);
  while (n > YearLength(year)) n -= YearLength(year++);
  const MonthDay md = MonthDayFromDayOfYear(static_cast<int>(n), IsLeapYear(year));
  return {year, md.month, md.day};
}

// The canonical 'MM/DD/YYYY' of a date text in the current style.
std::string CanonicalWithCentury(std::string_view text) {
  // Ten characters is the length of a canonical date with century.
  std::string canonical(text.substr(0, 10));
  const bool century = CenturyOn;
  // CenturyOn is a global. It is forced on so that NormalizeDate writes four-digit years, then put
  // back.
  CenturyOn = true;
  NormalizeDate(canonical);
  CenturyOn = century;
  return canonical;
}

Ymd CanonicalParts(const std::string& canonical) {
  auto part = [&](std::size_t pos, std::size_t len) {
    return pos < canonical.size() ? Number(std::string_view(canonical).substr(pos, len)) : 0;
  };
  // MM sits at 0, DD at 3 and YYYY at 6. A part past the end reads 0, and month 0 makes
  // JulianFromYMD return blank.
  return {part(6, 4), part(0, 2), part(3, 2)};
}

}  // namespace

int DayOfYear(int year, int month, int day) {
  if (year < 0 || month < 1 || month > 12 || day < 1) return -1;
  // The leap day shifts only months after February. For example, 2024-03-01 is 59 + 1 + 1 = 61.
  const int leap = month > 2 && IsLeapYear(year) ? 1 : 0;
  const int length = kDaysBefore[month] - kDaysBefore[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day > length) return -1;
  return kDaysBefore[month - 1] + leap + day;
}

long DaysBeforeYear(int year) {
  if (year <= 1) return 0;
  const long n = year - 1;
  // Gregorian leap days of the years before `year`. For 2000, n = 1999 gives 729635 + 499 + 4 - 19
  // = 730119.
  return 365 * n + n / 4 + n / 400 - n / 100;
}

double JulianFromYMD(int year, int month, int day) {
  const int dayOfYear = DayOfYear(year, month, day);
  // A result of -1 marks an invalid date, which becomes blank.
  if (dayOfYear <= 0) return kBlankJulian;
  // For 2000-01-01: 1 + 730119 + 1721425 = 2451545.
  return static_cast<double>(dayOfYear + DaysBeforeYear(year) + kJulianBeforeYear1);
}

double JulianFromDtos(std::string_view text) {
  text = text.substr(0, 8);
  if (text.size() < 8) return kBlankJulian;
  // A non-digit part reads 0: "2026x101" has month "x1", hence month 0, hence blank.
  return JulianFromYMD(Number(text.substr(0, 4)), Number(text.substr(4, 2)), Number(text.substr(6, 2)));
}

std::string JulianToDtos(double julian) {
  if (!InRange(julian)) return std::string(8, ' ');
  const Ymd d = YmdFromJulian(julian);
  return ZeroPad(d.year, 4) + ZeroPad(d.month, 2) + ZeroPad(d.day, 2);
}

std::string JulianToDtoc(double julian) {
  if (!InRange(julian)) return BlankDate(DateStyle);
  const Ymd d = YmdFromJulian(julian);
  // With CenturyOn off, only the last two digits of the year are written.
  const std::string yy = CenturyOn ? ZeroPad(d.year, 4) : ZeroPad(d.year % 100, 2);
  const std::string mm = ZeroPad(d.month, 2);
  const std::string dd = ZeroPad(d.day, 2);
  switch (DateStyle) {
    case 1: return yy + "." + mm + "." + dd;
    case 2: case 8: return dd + "/" + mm + "/" + yy;
    case 3: return dd + "-" + mm + "-" + yy;
    case 4: case 5: case 6: case 7: return dd + "." + mm + "." + yy;
    default: return mm + "/" + dd + "/" + yy;
  }
}

double CtodToJulian(std::string_view text) {
  const Ymd d = CanonicalParts(CanonicalWithCentury(text));
  return JulianFromYMD(d.year, d.month, d.day);
}

std::string DateTextToDtos(std::string_view text) {
  const Ymd d = CanonicalParts(CanonicalWithCentury(text));
  const std::string dtos = ZeroPad(d.year, 4) + ZeroPad(d.month, 2) + ZeroPad(d.day, 2);
  // "00000000" means no part was read, which is the blank date.
  return dtos == "00000000" ? std::string(8, ' ') : dtos;
}

MonthDay MonthDayFromDayOfYear(int dayOfYear, bool leap) {
  if (leap && dayOfYear == 60) return {2, 29};
  // A leap year's later days drop by one so the common-year table applies. For example, day 61
  // becomes 60, which is 1 March.
  if (leap && dayOfYear > 60) --dayOfYear;
  int month = 1;
  while (month < 12 && dayOfYear > kDaysBefore[month]) ++month;
  return {month, dayOfYear - kDaysBefore[month - 1]};
}

}  // namespace qn

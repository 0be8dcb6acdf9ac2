#pragma once
// Dates as Julian day numbers, the form of date-typed index keys: an eight-byte double,
// 1 January of year 1 (proleptic Gregorian) being day 1721426. A blank or invalid date is
// kBlankJulian, which sorts after every real date.
#include <string>
#include <string_view>

namespace qn {

constexpr double kBlankJulian = 1e100;
constexpr long kJulianBeforeYear1 = 1721425;  // the day before 0001-01-01
constexpr long kLastJulian = 5373484;         // 9999-12-31

// Day within the year, or -1 for a year below 0 or a month or day out of range.
int DayOfYear(int year, int month, int day);
long DaysBeforeYear(int year);
double JulianFromYMD(int year, int month, int day);

// "YYYYMMDD" (the first 8 characters) to a day number; blanks or an invalid date: blank.
double JulianFromDtos(std::string_view text);
// "YYYYMMDD", or eight blanks outside the valid range.
std::string JulianToDtos(double julian);
// Date text in the current date style, or the style's blank date outside the valid range.
std::string JulianToDtoc(double julian);
// Date text in the current style to a day number (years completed by the century window).
double CtodToJulian(std::string_view text);
// Date text in the current style to "YYYYMMDD"; a blank date gives eight blanks.
std::string DateTextToDtos(std::string_view text);

struct MonthDay {
  int month;
  int day;
};
MonthDay MonthDayFromDayOfYear(int dayOfYear, bool leap);

}  // namespace qn

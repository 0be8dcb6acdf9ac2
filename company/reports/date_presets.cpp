/*
 * Computes calendar ranges for report presets. The helpers decode a day number into year, month
 * and day and encode month starts and ends, quarters and years. AddMonths shifts through a single
 * month index, so year carries come from division. PresetRange floors today first so a time of day
 * never reaches a range.
 */
#include "company/reports/date_presets.h"

#include <algorithm>
#include <cmath>

namespace company::reports {

namespace {

// Gregorian rule: years divisible by 4 are leap except centuries, unless divisible by 400.
bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month must be 1 to 12 for the table lookup; only February depends on the year.
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

data::TDateTime monthStart(data::TDateTime date) {
  int y, m, d;
  data::DecodeDate(date, y, m, d);
  return data::EncodeDate(y, m, 1);
}

data::TDateTime monthEnd(data::TDateTime date) {
  int y, m, d;
  data::DecodeDate(date, y, m, d);
  return data::EncodeDate(y, m, daysIn(y, m));
}

DateRange quarterOf(data::TDateTime date) {
  int y, m, d;
  data::DecodeDate(date, y, m, d);
  // For August, m = 8 gives (7) / 3 * 3 + 1 = 7, so the quarter runs from July 1 to the 30th of
  // September.
  const int first = (m - 1) / 3 * 3 + 1;
  return {data::EncodeDate(y, first, 1), data::EncodeDate(y, first + 2, daysIn(y, first + 2))};
}

DateRange yearOf(data::TDateTime date) {
  int y, m, d;
  data::DecodeDate(date, y, m, d);
  return {data::EncodeDate(y, 1, 1), data::EncodeDate(y, 12, 31)};
}

}  // namespace

data::TDateTime AddMonths(data::TDateTime date, int months) {
  int y, m, d;
  data::DecodeDate(date, y, m, d);
  // Counting months from year 0 lets one division carry years. January 31 moved by -2 gives index
  // 12y - 2, which is year y - 1, month 11 and day min(31, 30) = 30.
  const int index = y * 12 + (m - 1) + months;
  const int year = index / 12, month = index % 12 + 1;
  return data::EncodeDate(year, month, std::min(d, daysIn(year, month)));
}

DateRange AllDatesRange(data::TDateTime today) { return {today - 3650, today + 3650}; }

std::optional<DateRange> PresetRange(DatePreset preset, data::TDateTime today) {
  // A fraction like 0.4 (a time of day) would otherwise be carried into Today and the to-date
  // ends.
  today = std::floor(today);
  switch (preset) {
    case DatePreset::All:
    case DatePreset::Custom: return std::nullopt;
    case DatePreset::Today: return DateRange{today, today};
    case DatePreset::ThisMonth: return DateRange{monthStart(today), monthEnd(today)};
    case DatePreset::ThisMonthToDate: return DateRange{monthStart(today), today};
    case DatePreset::ThisQuarter: return quarterOf(today);
    case DatePreset::ThisQuarterToDate: return DateRange{quarterOf(today).first, today};
    case DatePreset::ThisYear: return yearOf(today);
    case DatePreset::ThisYearToDate: return DateRange{yearOf(today).first, today};
    case DatePreset::LastMonth: {
      const data::TDateTime month = AddMonths(today, -1);
      return DateRange{monthStart(month), monthEnd(month)};
    }
    // March 31 minus 3 months is December 31 of the year before, whose quarter is October to
    // December.
    case DatePreset::LastQuarter: return quarterOf(AddMonths(today, -3));
    case DatePreset::LastYear: return yearOf(AddMonths(today, -12));
    case DatePreset::LastYearToDate: {
      // From February 29 the end clamps to February 28 of the year before, and the start is that
      // year's January 1.
      const data::TDateTime yearAgo = AddMonths(today, -12);
      return DateRange{yearOf(yearAgo).first, yearAgo};
    }
  }
  // Reached only for a value outside the listed enumerators.
  return std::nullopt;
}

}  // namespace company::reports

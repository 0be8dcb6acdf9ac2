/*
 * Checks PresetRange and AddMonths against fixed days by comparing results as year-month-day text,
 * so a failure prints readable days. The cases cover leap Februaries, quarter edges and year
 * rollovers. All and Custom must give no range, and AllDatesRange must span 3650 days either side.
 */
#include "company/reports/date_presets.h"

#include <gtest/gtest.h>

namespace company::reports {
namespace {

// Zero padding makes the output match the case literals exactly, for example 2024-02-01 rather
// than 2024-2-1.
std::string text(data::TDateTime date) {
  int y, m, d;
  data::DecodeDate(date, y, m, d);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return buffer;
}

data::TDateTime day(int y, int m, int d) { return data::EncodeDate(y, m, d); }

TEST(DatePresetsTest, RangesAgainstFixedDays) {
  struct Case {
    data::TDateTime today;
    DatePreset preset;
    const char *from, *to;
  };
  const Case cases[] = {
      {day(2024, 2, 29), DatePreset::Today, "2024-02-29", "2024-02-29"},
      {day(2024, 2, 29), DatePreset::ThisMonth, "2024-02-01", "2024-02-29"},
      {day(2023, 2, 10), DatePreset::ThisMonth, "2023-02-01", "2023-02-28"},
      {day(2024, 2, 29), DatePreset::ThisMonthToDate, "2024-02-01", "2024-02-29"},
      {day(2024, 2, 29), DatePreset::ThisQuarter, "2024-01-01", "2024-03-31"},
      {day(2026, 6, 30), DatePreset::ThisQuarter, "2026-04-01", "2026-06-30"},
      {day(2026, 10, 1), DatePreset::ThisQuarter, "2026-10-01", "2026-12-31"},
      {day(2026, 8, 15), DatePreset::ThisQuarterToDate, "2026-07-01", "2026-08-15"},
      {day(2026, 8, 15), DatePreset::ThisYear, "2026-01-01", "2026-12-31"},
      {day(2026, 8, 15), DatePreset::ThisYearToDate, "2026-01-01", "2026-08-15"},
      {day(2026, 3, 31), DatePreset::LastMonth, "2026-02-01", "2026-02-28"},
      {day(2026, 1, 15), DatePreset::LastMonth, "2025-12-01", "2025-12-31"},
      {day(2024, 3, 30), DatePreset::LastMonth, "2024-02-01", "2024-02-29"},
      {day(2026, 5, 31), DatePreset::LastQuarter, "2026-01-01", "2026-03-31"},
      {day(2026, 1, 1), DatePreset::LastQuarter, "2025-10-01", "2025-12-31"},
      {day(2026, 3, 31), DatePreset::LastQuarter, "2025-10-01", "2025-12-31"},
      {day(2026, 12, 31), DatePreset::LastYear, "2025-01-01", "2025-12-31"},
      {day(2024, 2, 29), DatePreset::LastYearToDate, "2023-01-01", "2023-02-28"},
      {day(2026, 12, 13), DatePreset::LastYearToDate, "2025-01-01", "2025-12-13"},
  };
  for (const Case& c : cases) {
    // Indexing kDatePresetNames by the enum's value relies on the array listing names in
    // DatePreset order.
    SCOPED_TRACE(std::string(kDatePresetNames[static_cast<std::size_t>(c.preset)]) + " on " + text(c.today));
    // A time of day in "today" changes nothing.
    const auto range = PresetRange(c.preset, c.today + 0.4);
    ASSERT_TRUE(range);
    EXPECT_EQ(text(range->first), c.from);
    EXPECT_EQ(text(range->second), c.to);
  }
  EXPECT_FALSE(PresetRange(DatePreset::All, day(2026, 1, 1)));
  EXPECT_FALSE(PresetRange(DatePreset::Custom, day(2026, 1, 1)));
}

TEST(DatePresetsTest, MonthsClampToTheMonthsEnd) {
  const struct {
    data::TDateTime date;
    int months;
    const char* expected;
  } cases[] = {
      {day(2026, 3, 31), -1, "2026-02-28"}, {day(2024, 3, 31), -1, "2024-02-29"},
      {day(2026, 1, 31), -2, "2025-11-30"}, {day(2024, 2, 29), -12, "2023-02-28"},
      {day(2024, 2, 29), 48, "2028-02-29"}, {day(2026, 5, 15), -3, "2026-02-15"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(AddMonths(c.date, c.months)), c.expected) << text(c.date);
  // Ten years is taken as a flat 3650 days, not calendar years.
  const DateRange all = AllDatesRange(day(2026, 12, 13));
  EXPECT_EQ(all.first, day(2026, 12, 13) - 3650);
  EXPECT_EQ(all.second, day(2026, 12, 13) + 3650);
}

}  // namespace
}  // namespace company::reports

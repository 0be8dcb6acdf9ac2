/*
 * Tests the slip hour helpers against tables of typed input and expected results. They cover typed
 * "h:mm" text turned into decimal hours, the timer that adds a minute per tick, times of day
 * written and read back, hours counted since a saved stamp, and begin-to-end spans. Each failing
 * check reports the input that caused it.
 */
#include "company/slip_hours.h"

#include <gtest/gtest.h>

namespace company {
namespace {

TEST(SlipHoursTest, HoursTextsConvertFromHoursAndMinutes) {
  struct Case {
    const char* typed;
    const char* converted;
    double hours;
  };
  // Minutes past 59 carry into hours ("1:90" is 1 + 90/60 = 2.5). "2:05" is 2.0833, kept as 2.08.
  // A missing part counts as zero (":15", "3:"). Text that is not a time ("abc", "") stays as
  // typed and reads as 0.
  for (const Case& c : {Case{"1:45", "1.75", 1.75}, {"2:05", "2.08", 2.08}, {"1:30", "1.5", 1.5}, {"0:20", "0.33", 0.33},
                        {"1:90", "2.5", 2.5}, {" 1.5 ", "1.5", 1.5}, {":15", "0.25", 0.25}, {"3:", "3", 3},
                        {"abc", "abc", 0}, {"", "", 0}, {"100000:00", "100000", 100000},
                        {"1000000:30", "1000000.5", 1000000.5}}) {
    EXPECT_EQ(ConvertHoursText(c.typed), c.converted) << c.typed;
    EXPECT_DOUBLE_EQ(ReadHours(c.typed), c.hours) << c.typed;
  }
  // With a comma as decimal separator, the converted text uses the comma, and reading accepts both
  // the comma and a typed point.
  data::FormatSettings comma;
  comma.decimalSeparator = ',';
  comma.thousandSeparator = '.';
  EXPECT_EQ(ConvertHoursText("1:45", comma), "1,75") << "shown with the user's separator";
  EXPECT_DOUBLE_EQ(ReadHours("1,75", comma), 1.75);
  EXPECT_DOUBLE_EQ(ReadHours("1.75", comma), 1.75) << "a typed point is read too";
  // Two decimals are shown, so 0.5499999 rounds up to "0,55".
  EXPECT_EQ(HoursText(0.5499999, comma), "0,55");
}

TEST(SlipHoursTest, TheTimerAddsAMinutePerTickAndShowsTwoDecimals) {
  SlipTimer timer;
  // Three ticks add 3/60 = 0.05 hours to 0.50, giving 0.55. Fifty-seven more make sixty ticks in
  // all, exactly one hour.
  timer.start(ReadHours("0.50"));
  for (int i = 0; i < 3; ++i) timer.tick();
  EXPECT_EQ(HoursText(timer.hours()), "0.55");
  for (int i = 0; i < 57; ++i) timer.tick();
  EXPECT_EQ(HoursText(timer.hours()), "1.50") << "sixty ticks are an hour, without drift";
}

TEST(SlipHoursTest, TimesOfDayAreWrittenAndReadBack) {
  struct Case {
    const char* text;
    std::optional<double> minutes;  // of the day
  };
  // "12:00:00 AM" is midnight (0 minutes) and "12:30:00 PM" is 750. A 24-hour "14:30" is accepted,
  // and seconds count as a fraction of a minute (59/60). "13:00 PM", "24:00" and "10:60" are out
  // of range and give nothing.
  for (const Case& c : {Case{"10:00:00 AM", 600}, {"12:00:00 AM", 0}, {"12:30:00 PM", 750}, {"9:05 pm", 21 * 60 + 5},
                        {"14:30", 870}, {"14:30:59", 870 + 59 / 60.0}, {"13:00 PM", std::nullopt},
                        {"24:00", std::nullopt}, {"10:60", std::nullopt}, {"10", std::nullopt}, {"", std::nullopt},
                        {"1:2:3:4", std::nullopt}, {"a:bc", std::nullopt}}) {
    const std::optional<data::TDateTime> time = ReadTimeOfDay(c.text);
    ASSERT_EQ(time.has_value(), c.minutes.has_value()) << c.text;
    if (time) {
      // A time of day is a fraction of a day, so times 1440 gives minutes of the day.
      EXPECT_NEAR(*time * 1440, *c.minutes, 1e-9) << c.text;
    }
  }
  // Each time written by TimeOfDayText must read back to the same minute.
  for (double minutes : {0.0, 600.0, 750.0, 1439.0}) {
    EXPECT_NEAR(*ReadTimeOfDay(TimeOfDayText(minutes / 1440)) * 1440, minutes, 1e-9);
  }
  EXPECT_EQ(TimeOfDayText(13.5 / 24), "1:30:00 PM");
}

TEST(SlipHoursTest, ARunningSlipReopenedLaterCountsTheTimeSinceItsStamp) {
  const data::TDateTime day = data::EncodeDate(2026, 3, 2);
  // Saved at 10:00 with 1.00 hours, reopened at 11:30: 2.5 hours.
  const std::optional<double> since = HoursSinceStamp(day, TimeOfDayText(10.0 / 24), day + 11.5 / 24);
  ASSERT_TRUE(since);
  EXPECT_NEAR(1.0 + *since, 2.5, 1e-9);
  // A stamp of 11 PM reopened at 1 AM the next day counts 2 hours across midnight.
  EXPECT_NEAR(*HoursSinceStamp(day, "11:00 PM", day + 1 + 1.0 / 24), 2, 1e-9) << "over midnight";
  // A zero date or an empty stamp time gives nothing to add.
  EXPECT_EQ(HoursSinceStamp(0, "10:00:00 AM", day), std::nullopt) << "no date";
  EXPECT_EQ(HoursSinceStamp(day, "", day), std::nullopt) << "no time";
}

TEST(SlipHoursTest, BeginEndSpans) {
  struct Case {
    double begin, end;  // hours of the day
    double hours;
  };
  // Seconds are dropped: 9:00:30 to 9:45:59 counts 45 minutes, 0.75. 9:00 to 10:20 is 80 minutes,
  // shown as 1.33.
  for (const Case& c : {Case{9, 10 + 20 / 60.0, 1.33}, {10, 9.5, -30}, {9, 9, 0}, {8, 17, 9},
                        {9 + 30.5 / 3600, 9 + 45 / 60.0 + 59 / 3600.0, 0.75}})
    EXPECT_DOUBLE_EQ(BeginEndHours(c.begin / 24, c.end / 24), c.hours) << c.begin << "-" << c.end;
  EXPECT_EQ(HoursText(BeginEndHours(10.0 / 24, 9.5 / 24)), "-30.00");
}

}  // namespace
}  // namespace company

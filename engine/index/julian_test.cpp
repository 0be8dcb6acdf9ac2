/*
 * Checks the Julian conversions: every day from year 1 through 9999 against std::chrono's civil
 * calendar, in both directions and through "YYYYMMDD". Also covers invalid and blank inputs, the
 * day-of-year helpers, and style texts with and without century.
 */
#include "engine/index/julian.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "engine/index/key_text.h"
#include "engine/storage/dates.h"
#include "tests/testing.h"

namespace {

using namespace qn;
namespace chr = std::chrono;

// The day number of 1970-01-01, the epoch of sys_days, so a sys_days count plus this is the
// expected Julian day.
constexpr long kJulianOf1970 = 2440588;

TEST(JulianTest, EveryDayAgainstTheCalendar) {
  const chr::sys_days first = chr::year{1} / 1 / 1;
  const chr::sys_days last = chr::year{9999} / 12 / 31;
  // Covers about 3.65 million days; each ASSERT stops at the first mismatch and names its date.
  for (chr::sys_days day = first; day <= last; day += chr::days{1}) {
    const chr::year_month_day ymd{day};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    const double julian = JulianFromYMD(y, m, d);
    ASSERT_EQ(julian, static_cast<double>(day.time_since_epoch().count() + kJulianOf1970)) << y << "-" << m << "-" << d;
    const std::string dtos = ZeroPad(y, 4) + ZeroPad(m, 2) + ZeroPad(d, 2);
    ASSERT_EQ(JulianToDtos(julian), dtos);
    ASSERT_EQ(JulianFromDtos(dtos), julian);
  }
  EXPECT_EQ(JulianFromYMD(1, 1, 1), kJulianBeforeYear1 + 1);
  EXPECT_EQ(JulianFromYMD(9999, 12, 31), kLastJulian);
}

TEST(JulianTest, BlankAndInvalidDates) {
  // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 is divisible by 400,
  // so it does.
  EXPECT_EQ(JulianFromYMD(1900, 2, 29), kBlankJulian);
  EXPECT_EQ(JulianFromYMD(2000, 2, 29), JulianFromYMD(2000, 3, 1) - 1);
  EXPECT_EQ(JulianFromYMD(2000, 1, 1), 2451545);
  EXPECT_EQ(JulianFromYMD(2026, 13, 1), kBlankJulian);
  EXPECT_EQ(JulianFromYMD(2026, 4, 31), kBlankJulian);
  EXPECT_EQ(JulianToDtos(kBlankJulian), "        ");
  EXPECT_EQ(JulianToDtos(kJulianBeforeYear1), "        ");
  EXPECT_EQ(JulianFromDtos("        "), kBlankJulian);
  EXPECT_EQ(JulianFromDtos("2026"), kBlankJulian);
  EXPECT_EQ(JulianFromDtos("2026x101"), kBlankJulian);
  const double blank = kBlankJulian;
  // Pins the stored bytes of kBlankJulian in host memory order, so blank date keys keep one exact
  // image.
  const unsigned char expected[] = {0x7D, 0xC3, 0x94, 0x25, 0xAD, 0x49, 0xB2, 0x54};
  unsigned char bytes[8];
  std::memcpy(bytes, &blank, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}

TEST(JulianTest, DayOfYearAndMonthDay) {
  EXPECT_EQ(DayOfYear(2024, 3, 1), 61);
  EXPECT_EQ(DayOfYear(2023, 3, 1), 60);
  EXPECT_EQ(DayOfYear(-1, 1, 1), -1);
  EXPECT_EQ(DayOfYear(2023, 2, 29), -1);
  EXPECT_EQ(MonthDayFromDayOfYear(60, true).month, 2);
  EXPECT_EQ(MonthDayFromDayOfYear(60, true).day, 29);
  EXPECT_EQ(MonthDayFromDayOfYear(61, true).month, 3);
  EXPECT_EQ(MonthDayFromDayOfYear(365, false).day, 31);
}

class JulianTextTest : public testing_support::EngineTest {};

TEST_F(JulianTextTest, StyleTexts) {
  const double julian = JulianFromYMD(2026, 3, 9);
  const struct {
    int style;
    bool century;
    const char* text;
    const char* blank;
  } cases[] = {
      {0, false, "03/09/26", "  /  /  "},   {0, true, "03/09/2026", "  /  /    "},
      {1, false, "26.03.09", "  .  .  "},   {2, false, "09/03/26", "  /  /  "},
      {3, true, "09-03-2026", "  -  -    "}, {5, false, "09.03.26", "  .  .  "},
  };
  for (const auto& c : cases) {
    // CenturyOn and the style are globals read by both directions, so each case sets them before
    // converting.
    CenturyOn = c.century;
    SetDateStyle(c.style);
    EXPECT_EQ(JulianToDtoc(julian), c.text) << c.style;
    EXPECT_EQ(JulianToDtoc(kBlankJulian), c.blank) << c.style;
    // Reading back a two-digit year relies on the century window to give 2026.
    EXPECT_EQ(CtodToJulian(c.text), julian) << c.style;
    EXPECT_EQ(DateTextToDtos(c.text), "20260309") << c.style;
    EXPECT_EQ(CtodToJulian(c.blank), kBlankJulian) << c.style;
    EXPECT_EQ(DateTextToDtos(c.blank), "        ") << c.style;
  }
}

}  // namespace

/*
 * Checks that FixedText rounds half away from zero on decimal digits, including carries, negative
 * decimal counts and a negative result that rounds to zero. Also checks the forms ParseNumber
 * accepts and the fallbacks it gives, and that the bytes do not change under a locale that uses a
 * comma as the decimal mark.
 */
#include "engine/index/decimal_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

using namespace qn;

TEST(DecimalTextTest, FixedTextRoundsHalfAwayOnTheDecimalDigits) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {8.25, 1, "8.3"},     {1.15, 1, "1.2"},      {1.005, 2, "1.01"},   {-2.5, 0, "-3"},
      {2.567, 2, "2.57"},   {-0.4, 0, "0"},        {0, 2, "0.00"},       {999.995, 2, "1000.00"},
      {1234.5, -2, "1200"}, {1e20, 0, "100000000000000000000"},          {0.000123, 5, "0.00012"},
      {3.14159, 2, "3.14"}, {-0.0001, 2, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  EXPECT_EQ(RoundHalfAway(8.25, 1), 8.3);
  // 1.15 already has two decimals, so rounding leaves the same double.
  EXPECT_EQ(RoundHalfAway(1.15, 2), 1.15);
}

TEST(DecimalTextTest, ParseNumber) {
  const std::pair<const char*, double> cases[] = {
      {"  12.5  ", 12.5}, {"-3", -3}, {"+4", 4}, {".5", 0.5}, {"1E3", 1000}, {"12abc", 12},
      {"abc", 0},         {"", 0},    {"-", 0},  {"1e999", HUGE_VAL}, {"1e-999", 0}, {"inf", 0},
  };
  for (auto [text, value] : cases) EXPECT_EQ(ParseNumber(text), value) << text;
}

TEST(DecimalTextTest, SameBytesUnderAnyLocale) {
  // The test is skipped where that locale is missing, because only a comma-decimal locale can show
  // a dependence on the locale.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(FixedText(1234.5, 2), "1234.50");
  EXPECT_EQ(ParseNumber("1.5"), 1.5);
  // Sets the "C" locale back so that later tests run under it.
  std::setlocale(LC_ALL, "C");
}

}  // namespace

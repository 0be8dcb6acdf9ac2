// Money: exact ten-thousandths, rounding half away from zero, locale-free text.
#include "platform/data/currency.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "platform/data/date_time.h"
#include "platform/data/number_format.h"

namespace {

using data::Currency;

// Each text maps to its count of ten-thousandths. "1.00005" has a fifth decimal of exactly one
// half, so it rounds away from zero to 10001, and "-1.00005" goes to -10001. "1.00004999" stays
// 10000 because the digits past the fourth decimal are below one half. The last good case is the
// int64 maximum itself.
TEST(CurrencyTest, ParsesTextExactlyAndRejectsTheRest) {
  const struct {
    const char* text;
    std::int64_t units;
  } cases[] = {{"0", 0},           {"12.5", 125000},   {" -0.0001 ", -1},  {"+3", 30000},
               {".5", 5000},       {"1.00005", 10001}, {"-1.00005", -10001}, {"1.00004999", 10000},
               {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()}};
  for (const auto& c : cases) {
    const auto amount = Currency::Parse(c.text);
    ASSERT_TRUE(amount.has_value()) << c.text;
    EXPECT_EQ(amount->Units(), c.units) << c.text;
  }
  // Each of these must give nullopt: an empty text, a sign or point alone, two points, a comma,
  // letters, an exponent, and amounts one unit or far above the int64 maximum.
  for (const char* bad : {"", "-", ".", "1.2.3", "1,5", "12a", "1e3", "922337203685477.5808", "99999999999999999999"})
    EXPECT_FALSE(Currency::Parse(bad).has_value()) << bad;
}

// 2.345 becomes 2.35 because its third decimal is a half; -0.0049 rounds to zero cents and prints
// "0.00" with no sign.
TEST(CurrencyTest, CentsRoundHalfAwayFromZero) {
  const struct {
    const char* amount;
    const char* cents;
  } cases[] = {{"2.345", "2.35"}, {"-2.345", "-2.35"}, {"2.3449", "2.34"}, {"0.005", "0.01"}, {"-0.0049", "0.00"}};
  for (const auto& c : cases)
    EXPECT_EQ(Currency::Parse(c.amount)->RoundedToCents().ToString(2), c.cents) << c.amount;
  // The default text has four decimals. 1.23456 is read as 12346 units, because the fifth decimal
  // 6 rounds up.
  EXPECT_EQ(Currency::Parse("1.23456")->ToString(), "1.2346");
  EXPECT_EQ(Currency::Parse("-7")->ToString(0), "-7");
}

TEST(CurrencyTest, DoublesEnterThroughTheirShortestText) {
  // 8.125 and 1.005 are not exact in binary; their texts are what the user typed.
  EXPECT_EQ(Currency::FromDouble(1.005).RoundedToCents().ToString(2), "1.01");
  // Read from its shortest text, -8.125 is exactly -81250 units.
  EXPECT_EQ(Currency::FromDouble(-8.125).ToString(), "-8.1250");
  EXPECT_EQ(Currency::FromDouble(0.1).ToDouble(), 0.1);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::infinity()), data::ConvertError);
  // 1e300 is finite but beyond the int64 range, so it raises ConvertError rather than
  // overflow_error.
  EXPECT_THROW(Currency::FromDouble(1e300), data::ConvertError);
}

TEST(CurrencyTest, ArithmeticIsExactAndOverflowRaises) {
  Currency sum;
  for (int i = 0; i < 10; ++i) sum += *Currency::Parse("0.1");
  EXPECT_EQ(sum, *Currency::Parse("1"));
  // 1.5 × 0.3333 is exactly 0.49995, which rounds up to 0.5000; the next line shows the same
  // result with the opposite sign.
  EXPECT_EQ((*Currency::Parse("1.5") * *Currency::Parse("0.3333")).ToString(), "0.5000");  // 0.49995
  EXPECT_EQ((*Currency::Parse("-1.5") * *Currency::Parse("0.3333")).ToString(), "-0.5000");
  EXPECT_EQ((*Currency::Parse("2.25") * 3).ToString(2), "6.75");
  const Currency most = Currency::FromUnits(std::numeric_limits<std::int64_t>::max());
  EXPECT_THROW(most + Currency::FromUnits(1), std::overflow_error);
  EXPECT_THROW(most * 2, std::overflow_error);
  EXPECT_THROW(-Currency::FromUnits(std::numeric_limits<std::int64_t>::min()), std::overflow_error);
  // Division rounds half away from zero whatever the signs; zero and overflow raise.
  EXPECT_EQ((*Currency::Parse("1") / *Currency::Parse("3")).ToString(), "0.3333");
  // 0.0001 / 2 is a half unit, so it rounds away from zero to 0.0001.
  EXPECT_EQ((*Currency::Parse("0.0001") / *Currency::Parse("2")).ToString(), "0.0001");
  EXPECT_EQ((*Currency::Parse("0.0001") / *Currency::Parse("-2")).ToString(), "-0.0001");
  EXPECT_EQ((*Currency::Parse("-10") / *Currency::Parse("-4")).ToString(2), "2.50");
  EXPECT_THROW(*Currency::Parse("1") / Currency(), std::domain_error);
  // Dividing by 0.5 doubles the int64 maximum, which overflows.
  EXPECT_THROW(most / *Currency::Parse("0.5"), std::overflow_error);
}

}  // namespace

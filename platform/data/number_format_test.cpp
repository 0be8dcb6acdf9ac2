// Number pictures, the money format and typed numbers, with English and German separators.
#include "platform/data/number_format.h"

#include <gtest/gtest.h>

namespace {

using namespace data;

// Separators swapped against the defaults and a currency text of "EUR"; with these currency
// formats the money tests expect the amount first and the sign before it, as in "-1.234,50 EUR".
FormatSettings german() {
  FormatSettings s;
  s.decimalSeparator = ',';
  s.thousandSeparator = '.';
  s.currencyString = "EUR";
  s.currencyFormat = 3;
  s.negativeCurrencyFormat = 8;
  return s;
}

// Every picture runs with the default settings and with german(), so each pair of expected texts
// differs only in the separators, never in rounding or section choice.
TEST(NumberFormatTest, Pictures) {
  const struct {
    const char* picture;
    double value;
    const char* english;
    const char* german;
  } cases[] = {
      {"####.00", 0.5, ".50", ",50"},
      {"####.00", 1234.567, "1234.57", "1234,57"},
      {"####.00", -2.005, "-2.01", "-2,01"},  // half away on the typed digits
      {",0.00", 1234567.5, "1,234,567.50", "1.234.567,50"},
      {",0.00", 0, "0.00", "0,00"},
      {",0.00", -0.004, "0.00", "0,00"},  // no sign on a zero shown
      {"#0.00%", 5.5, "5.50%", "5,50%"},  // a stored percent, shown as stored
      {"0.000%", 0.12345, "0.123%", "0,123%"},
      {"0.0#", 2.5, "2.5", "2,5"},
      {"0.0#", 2.567, "2.57", "2,57"},
      {"0", 999.5, "1000", "1000"},
      {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)", "(1.234,50)"},
      {"0.00;-0.00;'nil'", 0, "nil", "nil"},
      {"'Hours: '0.00", 7.25, "Hours: 7.25", "Hours: 7,25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.picture, c.value), c.english) << c.picture << " " << c.value;
    EXPECT_EQ(FormatNumber(c.picture, c.value, german()), c.german) << c.picture << " " << c.value;
  }
  // The units read back as -1234567.8901, as the expected text shows; a one-section picture rounds
  // that to .89 and puts a plain minus in front.
  EXPECT_EQ(FormatNumber(",0.00", Currency::FromUnits(-12345678901)), "-1,234,567.89");
}

// Default settings put "$" in front and a negative amount in parentheses; -0.004 rounds to zero
// and, as with pictures, loses its sign.
TEST(NumberFormatTest, MoneyInTheUsersFormat) {
  EXPECT_EQ(FormatMoney(*Currency::Parse("1234.565")), "$1,234.57");
  EXPECT_EQ(FormatMoney(*Currency::Parse("-1234.5")), "($1,234.50)");
  EXPECT_EQ(FormatMoney(*Currency::Parse("-0.004")), "$0.00");
  EXPECT_EQ(FormatMoney(*Currency::Parse("-1234.5"), german()), "-1.234,50 EUR");
  EXPECT_EQ(FormatMoney(*Currency::Parse("5"), german()), "5,00 EUR");
}

TEST(NumberFormatTest, TypedNumbersTakeEitherDecimalSeparator) {
  EXPECT_EQ(ParseTypedNumber("1,234.5"), 1234.5);
  EXPECT_EQ(ParseTypedNumber(" 12.5 "), 12.5);
  EXPECT_EQ(ParseTypedNumber("12,5", german()), 12.5);
  EXPECT_EQ(ParseTypedNumber("12.5", german()), 12.5);
  EXPECT_EQ(ParseTypedNumber("(3.25)"), -3.25);
  // Parsed money keeps every decimal it was given, here four, and is not rounded to the money
  // decimals of the settings.
  EXPECT_EQ(ParseTypedMoney("$1,234.565").ToString(), "1234.5650");
  EXPECT_EQ(ParseTypedMoney("-7,10 EUR", german()).ToString(2), "-7.10");
  // Each text leaves no number, or has a second decimal point or a trailing letter, and both
  // parsers refuse it alike.
  for (const char* bad : {"", "abc", "1.2.3", "$", "12x"}) {
    EXPECT_THROW(ParseTypedNumber(bad), ConvertError) << bad;
    EXPECT_THROW(ParseTypedMoney(bad), ConvertError) << bad;
  }
}

}  // namespace

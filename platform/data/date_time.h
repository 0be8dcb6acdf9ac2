#pragma once
// Calendar dates as the dataset model carries them: a TDateTime is a day number counted from
// 1899-12-30 (fraction = time of day), 0 meaning "no date" for the fields that treat it so.
// Texts follow a short date format such as "MM/dd/yy" or "dd.MM.yyyy" (d, dd, M, MM, yy, yyyy;
// anything else is copied). Numbers here never go through the process locale.
#include <stdexcept>
#include <string>

namespace data {

using TDateTime = double;

// A text that is not a valid value for the conversion asked for.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user's conventions that the field model formats with; the program sets them at start.
struct FormatSettings {
  std::string shortDateFormat = "MM/dd/yy";
  char dateSeparator = '/';
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  std::string currencyString = "$";
  int currencyFormat = 0;          // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int negativeCurrencyFormat = 0;  // 0 "($1)", 1 "-$1", ... as the Windows money forms
  int currencyDecimals = 2;
  std::string trueText = "True";
  std::string falseText = "False";
};
FormatSettings& DefaultFormatSettings();

TDateTime EncodeDate(int year, int month, int day);  // ConvertError for an impossible date
void DecodeDate(TDateTime date, int& year, int& month, int& day);
bool IsValidDate(int year, int month, int day);

std::string DateToStr(TDateTime date, const FormatSettings& settings = DefaultFormatSettings());
// Day, month and year in the order of the format, separated by its separator; a one- or
// two-digit year is taken in the window of 50 years around 2000.
TDateTime StrToDate(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());

}  // namespace data

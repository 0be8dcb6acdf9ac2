/*
 * Converts between a slip's hour and time texts and their numbers. Typed hours pass through
 * ConvertHoursText, which turns "h:mm" into decimal hours, before ReadHours parses them. HoursText
 * and CleanHoursText shape the text the hours box shows. TimeOfDayText writes "h:mm:ss AM" and
 * ReadTimeOfDay reads it back; HoursSinceStamp uses the reader for a running slip's stamp, and
 * BeginEndHours counts whole minutes between two times.
 */
#include "company/slip_hours.h"

#include <charconv>
#include <cmath>

#include "company/helpers.h"
#include "platform/data/number_format.h"

namespace company {
namespace {

constexpr double kMinutesPerDay = 24 * 60;

// The small addition keeps a day fraction stored a hair under a whole minute from dropping to the
// minute before; 0.5 gives 720.
long wholeMinutes(data::TDateTime time) { return std::lround(std::floor(time * kMinutesPerDay + 1e-7)); }

// Digits only, none missing; nullopt otherwise.
std::optional<int> digitsValue(std::string_view text) {
  // At most two characters are allowed, and from_chars must consume all of them, so "7x" and "123"
  // are refused.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string ConvertHoursText(std::string_view text, const data::FormatSettings& settings) {
  const std::string trimmed = Trim(text);
  const std::size_t colon = trimmed.find(':');
  if (colon == std::string::npos) return trimmed;
  // "0:20" gives 0 + Round2(0.333...) = 0.33, shown as "0.33". "3:00" gives "3", because "0.##"
  // drops empty decimals.
  const int hours = IntValue(std::string_view(trimmed).substr(0, colon));
  const int minutes = IntValue(std::string_view(trimmed).substr(colon + 1));
  // Fixed, never with an exponent: the text becomes the slip's hours.
  return data::FormatNumber("0.##", hours + Round2(minutes / 60.0), settings);
}

double ReadHours(std::string_view text, const data::FormatSettings& settings) {
  try {
    // Only a conversion error becomes 0; any other exception passes to the caller.
    return data::ParseTypedNumber(ConvertHoursText(text, settings), settings);
  } catch (const data::ConvertError&) {
    return 0;
  }
}

std::string CleanHoursText(std::string_view text, const data::FormatSettings& settings) {
  std::string typed(text);
  // Mapping the user's separator to "." lets CleanNumberText work on one form. Mapping back
  // afterwards makes a typed "." come out as the user's separator.
  for (char& c : typed)
    if (c == settings.decimalSeparator) c = '.';
  std::string cleaned = CleanNumberText(typed);
  for (char& c : cleaned)
    if (c == '.') c = settings.decimalSeparator;
  return cleaned;
}

std::string HoursText(double hours, const data::FormatSettings& settings) {
  return data::FormatNumber("0.00", Round2(hours), settings);
}

std::string TimeOfDayText(data::TDateTime time) {
  // The modulo folds a time that rounds up to a whole day back to midnight: 23:59:59.6 gives
  // "12:00:00 AM". The value 0.75 gives 64800 seconds, "6:00:00 PM".
  const long seconds = std::lround((time - std::floor(time)) * 86400) % 86400;
  const long hour = seconds / 3600;
  const long hour12 = hour % 12 == 0 ? 12 : hour % 12;
  // Minutes and seconds are padded to two digits; the hour is not.
  const auto two = [](long v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); };
  std::string text = std::to_string(hour12) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
  text += hour < 12 ? " AM" : " PM";
  return text;
}

std::optional<data::TDateTime> ReadTimeOfDay(std::string_view text) {
  std::string rest = Trim(text);
  int pm = -1;  // -1 no AM/PM marker, 0 AM, 1 PM
  if (rest.size() >= 2) {
    const std::string marker = rest.substr(rest.size() - 2);
    // Both letters must be the same case; "Am" is not taken as a marker.
    if (marker == "AM" || marker == "am" || marker == "PM" || marker == "pm") {
      pm = marker[0] == 'P' || marker[0] == 'p';
      rest = Trim(rest.substr(0, rest.size() - 2));
    }
  }
  int parts[3] = {0, 0, 0};
  int count = 0;
  for (std::size_t from = 0; count < 3;) {
    const std::size_t colon = rest.find(':', from);
    const std::optional<int> value = digitsValue(std::string_view(rest).substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (colon == std::string::npos) break;
    from = colon + 1;
    // A colon after the third part means a fourth part, which is refused.
    if (count == 3) return std::nullopt;
  }
  int hour = parts[0];
  // Hours and minutes are both required, so "9" alone is refused; missing seconds stay 0.
  if (count < 2 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  if (pm >= 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // 12 AM becomes 0 and 12 PM stays 12. "1:30 PM" gives hour 13, which is (13*60+30)*60 = 48600
    // seconds, 0.5625 of a day.
    hour = hour % 12 + (pm ? 12 : 0);
  } else if (hour > 23) {
    return std::nullopt;
  }
  return ((hour * 60 + parts[1]) * 60 + parts[2]) / 86400.0;
}

std::optional<double> HoursSinceStamp(data::TDateTime stampDate, std::string_view stampTime, data::TDateTime now) {
  const std::optional<data::TDateTime> time = ReadTimeOfDay(stampTime);
  if (stampDate == 0 || !time) return std::nullopt;
  // floor drops any time part the date carries before the stamp's time is added. With the stamp at
  // 9:00:00 AM (0.375) and now half a day into the same date, (0.5 - 0.375) * 24 gives 3 hours.
  return (now - (std::floor(stampDate) + *time)) * 24;
}

double BeginEndHours(data::TDateTime begin, data::TDateTime end) {
  const double minutes = static_cast<double>(wholeMinutes(end) - wholeMinutes(begin));
  // 9:00 to 10:20 is 80 minutes, giving 1.33 hours. 10:00 to 9:00 gives -60, and equal times give
  // 0.
  return minutes > 0 ? Round2(minutes / 60) : minutes;
}

}  // namespace company

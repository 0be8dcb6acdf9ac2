#pragma once
// The hours of a slip: the hours box's text (decimal hours or hours and minutes), the timer's
// count, the stamp a running slip is saved with, and the span of a begin and an end time.
// Texts shown use the user's decimal separator; typed texts are read with "." and the user's
// separator alike.
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/date_time.h"

namespace company {

// "h:mm" as decimal hours, the minutes' fraction rounded to two decimals ("1:45" "1.75",
// "2:05" "2.08", "1:90" "2.5"); a text without ":" comes back trimmed and unchanged.
std::string ConvertHoursText(std::string_view text, const data::FormatSettings& settings = data::DefaultFormatSettings());
// The hours box's value: converted, then read as a typed number; 0 when it is no number.
double ReadHours(std::string_view text, const data::FormatSettings& settings = data::DefaultFormatSettings());
// Typed hours kept to digits and the decimal separator (a leading "-" when the text held
// "(", ")" or "-"; "0" when nothing is left), "." and the user's separator both read as it:
// "1,5" stays "1,5" where the user writes decimals with a comma.
std::string CleanHoursText(std::string_view text, const data::FormatSettings& settings = data::DefaultFormatSettings());
// Hours rounded to two decimals with both decimals shown ("0.55", "-30.00").
std::string HoursText(double hours, const data::FormatSettings& settings = data::DefaultFormatSettings());

// The running count of a slip's timer: a minute per tick, kept unrounded.
class SlipTimer {
 public:
  static constexpr int kTickMs = 60000;
  void start(double hours) { hours_ = hours; }
  void tick() { hours_ += 1.0 / 60.0; }
  double hours() const { return hours_; }

 private:
  double hours_ = 0;
};

// The time of day as a slip stores it (SL_TMRTIME, SL_TIMEBEG, SL_TIMEEND): "h:mm:ss AM".
std::string TimeOfDayText(data::TDateTime time);
// Reads "h:mm[:ss] [AM|PM]" (12 or 24 hours) as the fraction of a day; nullopt when invalid.
std::optional<data::TDateTime> ReadTimeOfDay(std::string_view text);
// The hours since a running slip was saved (SL_TMRDATE and SL_TMRTIME); nullopt when the
// stamp is no valid date and time.
std::optional<double> HoursSinceStamp(data::TDateTime stampDate, std::string_view stampTime, data::TDateTime now);
// The span from `begin` to `end` (times of day, seconds dropped): the hours rounded to two
// decimals when positive, else the difference in minutes (negative for an end before the
// begin; such a span is refused).
double BeginEndHours(data::TDateTime begin, data::TDateTime end);

}  // namespace company

#pragma once
// The date ranges a report's options offer, computed against a given "today" (a day number
// without time). Month arithmetic keeps the day where the target month has it and otherwise
// takes that month's last day; quarters are calendar quarters.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/data/date_time.h"

namespace company::reports {

enum class DatePreset {
  All, Today, ThisMonth, ThisMonthToDate, ThisQuarter, ThisQuarterToDate, ThisYear, ThisYearToDate,
  LastMonth, LastQuarter, LastYear, LastYearToDate, Custom,
};

// The presets' texts, in the order of DatePreset (the order of the list the user picks from).
inline constexpr std::array<std::string_view, 13> kDatePresetNames{
    "All",       "Today",      "This Month", "This Month-To-Date", "This Quarter", "This Quarter-To-Date",
    "This Year", "This Year-To-Date", "Last Month", "Last Quarter", "Last Year", "Last Year-To-Date", "Custom"};

using DateRange = std::pair<data::TDateTime, data::TDateTime>;

// From and to of a preset; nothing for "All" (no dates) and "Custom" (the user's own).
std::optional<DateRange> PresetRange(DatePreset preset, data::TDateTime today);

// `date` moved by whole months (negative: earlier), the day clamped to the month's end.
data::TDateTime AddMonths(data::TDateTime date, int months);

// The run's range for "All": ten years either side of today.
DateRange AllDatesRange(data::TDateTime today);

}  // namespace company::reports

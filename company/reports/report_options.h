#pragma once
// What the user chose in a report's options dialog, as the report code reads it: the code
// ranges, the client cycles, the activity types and slip statuses to include, the date range
// of the run and the subtitle. Codes are Windows-1252 text as the tables hold them.
#include <array>
#include <string>

#include "platform/data/date_time.h"

namespace company::reports {

struct ReportOptions {
  std::string ClientFrom, ClientTo;
  int CycleFrom = 1, CycleTo = 10;
  bool IncludeInactives = false;
  std::string ActivityFrom, ActivityTo;
  bool IncludeBillable = true, IncludeExpense = true;
  std::string ProjectFrom, ProjectTo;
  bool IncludeUnassigned = true;
  std::string StaffFrom, StaffTo;
  // Pending, on hold, ready to bill and billed slips (statuses 0, 1, 2 and 9).
  std::array<bool, 4> IncludeStatus{true, true, true, true};
  // The run's inclusive range (ReportStartDate, ReportEndDate).
  data::TDateTime StartDate = 0, EndDate = 0;
  std::string Subtitle;
};

// The slip statuses the options name, in the order of IncludeStatus.
inline constexpr std::array<int, 4> kReportStatuses{0, 1, 2, 9};

}  // namespace company::reports

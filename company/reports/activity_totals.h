#pragma once
// Activity totals: each activity of the range with the hours and billings of its slips that
// pass the filter. An activity whose slips bill 0 or less is neither shown nor counted.
#include <functional>

#include "company/reports/slip_listing.h"

namespace company::reports {

// The hours and money of the current activity's slips that pass the filter (the slip table
// on SL_ACTONLY).
SlipTotals SumActivitySlips(ReportTables& tables, RecordWalkers& walkers);

// From the activity table's current record on: `shown` for each activity that bills more
// than 0, the activity table standing on it; returns the sums of the activities shown.
SlipTotals WalkActivityTotals(ReportTables& tables, RecordWalkers& walkers,
                              const std::function<void(const SlipTotals&)>& shown);

}  // namespace company::reports

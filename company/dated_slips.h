#pragma once
// The slips of a date range, read without reading the rest of the table.
//
// The Slip table has no tag that leads by date alone, but SL_CDATE (client + date) holds each
// client's slips in date order: the walk enters every client's run at the first day by a
// seek, reads to the last day and seeks on to the next client. Its cost follows the slips in
// range plus two seeks per client, not the table's whole history.
#include <functional>

#include "engine/dataset/qn_table.h"
#include "platform/data/date_time.h"

namespace company {

// Calls `visit` with `slips` on each slip dated `from` to `to` (both included; a slip without
// a date is never in range), clients in key order and each client's slips by date. `slips` is
// an open Slip table; its order is set to SL_CDATE. `visit` must not move the table.
void VisitSlipsDated(qn::TQnTable& slips, data::TDateTime from, data::TDateTime to,
                     const std::function<void()>& visit);

}  // namespace company

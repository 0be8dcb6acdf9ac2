#pragma once
// The rules of one invoice run that need no table: the detail orders the window offers and
// the codes they stand for, the criteria a run is given, due dates from a client's terms
// and the tax of one slip.
#include <string>
#include <string_view>
#include <vector>

#include "company/session.h"
#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace company::billing {

// One entry of the detail-order list. `code` (1 to 6) picks the slip order and the summary
// key; `summarize` is the caption of the summarize choice, empty where it is not offered.
struct DetailOrder {
  std::string text;
  int code = 0;
  std::string summarize;
};

// The orders offered: the first two only without separate invoices per project, since every
// order of a separate-invoice run must keep one project's slips together.
std::vector<DetailOrder> DetailOrders(const Terminology& terms, bool invoicePerProject);
// The position of `text` in `orders`, else 0 (the first).
int DetailOrderIndex(const std::vector<DetailOrder>& orders, const std::string& text);

// The parts of a code's order after the client, as its slip tag has them (SL_CPRJACT,
// SL_CPROJ, SL_CACT, SL_CDATE, SL_CPROJDT; SL_CLIENT has none): its lines come in that order
// and are summarized by them.
struct OrderKey {
  bool project, activity, date;
};
OrderKey OrderKeyOf(int code);
// A summary row's description: "Total Billings for " + the activity, project or date text.
std::string SummaryText(int code, const std::string& project, const std::string& activity, const std::string& dateText);

struct InvoiceCriteria {
  std::string beginClient, endClient;  // client IDs, inclusive, compared without case
  int beginCycle = 1, endCycle = 10;
  bool includeInactive = false;
  bool previousBalanceOnly = false;
  data::TDateTime beginDate = 0, endDate = 0;  // slip dates, inclusive (already resolved)
  int detailOrderCode = 2;
  bool summarize = false;  // only where the chosen order offers it
  bool invoicePerProject = false;
  data::Currency minimum;  // a client's ready total must exceed it (a negative total passes)
  data::TDateTime today = 0;
};

// The slip date range of a run: an empty picker reaches ten years back or ahead of today.
data::TDateTime RangeBegin(data::TDateTime picked, data::TDateTime today);
data::TDateTime RangeEnd(data::TDateTime picked, data::TDateTime today);

// The invoice's due date: today for "DUE ON RECEIPT" (any case), otherwise today plus the
// number the trimmed terms end with ("NET 120" gives 120 days; none gives 0).
data::TDateTime DueDate(std::string_view terms, data::TDateTime today);

// A taxable slip's tax: the rate in per cent of its amount, rounded to cents.
data::Currency SlipTax(data::Currency amount, data::Currency ratePercent);
// A Y/N or T/F field read as a truth: "Y" or "T" first, either case.
bool ReadsTrue(std::string_view text);

}  // namespace company::billing

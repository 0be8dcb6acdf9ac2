#pragma once
// The "Proforma Auto Entry Report": the automatic billings a run would generate, one line
// per slot (client name, activity, project, rate, hours, amount, timekeeper, cycle), with
// the totals of hours and amounts at the end; landscape, "Page n of n" in the footer.
#include <vector>

#include "company/auto_billing.h"
#include "company/session.h"
#include "report/engine.h"

namespace timeentry {

void SetUpProformaListing(report::ReportDefinition& report, const company::Session& session,
                          std::vector<company::AutoBillingEntry> entries);

}  // namespace timeentry

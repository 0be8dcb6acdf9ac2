#pragma once
// The "Update Ledger Balances Report": the detail pages (each transaction with its postings,
// the signed amounts and their accounts) and then the journal entry page (one line per
// account in the Debit or Credit column, and the two sums under a rule). Portrait, company
// and title centred on every page, "Page n" and the date and user in the footer.
#include "company/billing/gl_journal.h"
#include "company/session.h"
#include "report/engine.h"

namespace billing {

// The report draws `journal` while it runs, page by page: the journal must outlive the run.
void SetUpGlReport(report::ReportDefinition& report, const company::Session& session,
                   const company::billing::GlJournal& journal);

}  // namespace billing

#pragma once
// The "Update Ledger Balances Report": the detail pages (each transaction with its postings,
// the signed amounts and their accounts) and then the journal entry page (one line per
// account in the Debit or Credit column, and the two sums under a rule). Portrait, company
// and title centred on every page, "Page n" and the date and user in the footer.
#include <functional>

#include "company/billing/gl_journal.h"
#include "company/session.h"
#include "report/engine.h"

namespace billing {

// Computes a journal: hands each transaction to the sink as it is computed and returns the
// journal entry (GlUpdate::Calculate).
using GlJournalRun = std::function<company::billing::GlJournal(const company::billing::GlDetailSink&)>;

// The report computes the journal through `run` while it draws: each transaction is printed as
// it arrives, then the journal entry, so no more of the journal is held than one transaction.
void SetUpGlReport(report::ReportDefinition& report, const company::Session& session, GlJournalRun run);

}  // namespace billing

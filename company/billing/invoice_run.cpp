/*
 * Drives one run: Pass1 reads the next invoice number from the track table, then fills the work
 * tables through the generator, and Finalize hands them, with the number after pass 1's last
 * invoice, to FinalizeInvoices.
 */
#include "company/billing/invoice_run.h"

#include "company/catalogue.h"
#include "company/counters.h"

namespace company::billing {

InvoiceRun::InvoiceRun(const Session& session) : session_(session), work_(session), generator_(session) {}

bool InvoiceRun::Pass1(const InvoiceCriteria& criteria, const std::function<void()>& onClient) {
  qn::TQnTable track("TblTrack");
  if (!generator_.OpenTables() || !OpenTrackTable(session_, track)) return false;
  const long first = ReadCounters(track).nextInvoice;
  track.Close();
  generator_.OnClient = onClient;
  struct Reset {
    InvoiceGenerator& generator;
    ~Reset() { generator.OnClient = nullptr; }
  } reset{generator_};
  next_ = generator_.Pass1(criteria, first, work_);
  return true;
}

FinalizeResult InvoiceRun::Finalize(bool queueLabels, const FinalizeProgress& progress) {
  return FinalizeInvoices(session_, generator_, work_, next_, queueLabels, progress);
}

}  // namespace company::billing

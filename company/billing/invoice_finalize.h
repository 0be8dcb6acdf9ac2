#pragma once
// Finalizing an invoice run the user has seen printed: the slips are billed (pass 2), the
// invoices appended to the company's Invoice table with their whole total unpaid, the
// invoice counter NEXTINV raised above every number the run gave, the invoiced clients
// queued for labels (once each) and the printed invoices archived row for row in ArchiveH
// and ArchiveD, headers still carrying the previous balance they printed.
#include <functional>
#include <string>
#include <vector>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company::billing {

class InvoiceGenerator;
class InvoiceWorkTables;

// Stores `next` as NEXTINV under the Track record's lock (waiting RecordLockWaitMs for it,
// then once more a second later); a counter already higher stays. False when it could not
// be written.
bool StoreNextInvoiceNumber(qn::TQnTable& track, long next);
// What the user is told when StoreNextInvoiceNumber failed.
std::string CounterNotStoredText(long next);

struct FinalizeProgress {
  std::function<void(const std::string& label, int maximum)> stage;
  std::function<void()> step;
};

struct FinalizeResult {
  // Slips pass 2 did not bill and steps that failed, one line each; empty when all went well.
  std::vector<std::string> problems;
  bool counterStored = true;
};

// The finalizing steps after pass 1 filled `work` and the user confirmed; `next` is the
// number after the run's last invoice.
FinalizeResult FinalizeInvoices(const Session& session, InvoiceGenerator& generator, InvoiceWorkTables& work, long next,
                                bool queueLabels, const FinalizeProgress& progress = {});

}  // namespace company::billing

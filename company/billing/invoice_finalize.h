#pragma once
// Finalizing an invoice run the user has seen printed: the slips are billed (pass 2), the
// invoices appended to the company's Invoice table with their whole total unpaid, the
// invoice counter NEXTINV raised above every number the run gave, the invoiced clients
// queued for labels (once each) and the printed invoices archived row for row in ArchiveH
// and ArchiveD, headers still carrying the previous balance they printed.
//
// A run is finalized in batches of whole clients, each one transaction: after a kill, a
// crash or a full disk the company holds every batch whole or not at all, NEXTINV above
// the numbers of the batches it holds. Running the invoices again bills the slips of the
// batches it lacks, under the numbers that follow, as the whole run would have.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "company/session.h"

namespace company::billing {

class InvoiceGenerator;
class InvoiceWorkTables;

// Why a finalize was refused when the program had too few open tables (work areas) left.
inline constexpr const char* kCloseOtherWindows =
    "Too many windows are open.  Close the other windows, then print the invoices again and finalize them.";

// The most slips one batch bills (a client with more is a batch of its own): it bounds
// the journal of a batch and the record locks it holds, which the system walks on every
// lock taken in the file. Tests lower it.
extern std::size_t FinalizeBatchSlips;

struct FinalizeProgress {
  std::function<void(const std::string& label, int maximum)> stage;
  std::function<void()> step;
};

struct FinalizeResult {
  // False when no invoice was finalized (problems says why): the run may be finalized again.
  // True when some were: problems names the printed invoices of the batches after them that
  // were not, and any invoice that lost all its slips and was not written.
  bool finalized = false;
  long firstInvoice = 0, lastInvoice = 0;  // the numbers the finalized invoices carry
  // Slips pass 2 did not bill and what else the user must know, one line each; empty when
  // all went well.
  std::vector<std::string> problems;
};

// The finalizing steps after pass 1 filled `work` and the user confirmed; `next` is the
// number after the run's last invoice.
FinalizeResult FinalizeInvoices(const Session& session, InvoiceGenerator& generator, InvoiceWorkTables& work, long next,
                                bool queueLabels, const FinalizeProgress& progress = {});

}  // namespace company::billing

#pragma once
// One invoice run as the "Print Invoices" window drives it: the company's work tables, held
// alone for as long as the run lives (a second workstation cannot run invoices meanwhile),
// the generator over the company's tables, pass 1 numbered from the invoice counter and the
// finalize of what pass 1 built.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "company/billing/invoice_finalize.h"
#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_rules.h"
#include "company/billing/invoice_work_tables.h"
#include "company/session.h"

namespace company::billing {

class InvoiceRun {
 public:
  explicit InvoiceRun(const Session& session);

  // Makes the work tables afresh and takes them alone (the last run's go).
  InvoiceWorkTables::Outcome PrepareWorkTables() { return work_.Prepare(); }
  // The generator's tables; false when one cannot be opened (the catalogue has said why).
  bool OpenTables() { return generator_.OpenTables(); }
  std::vector<std::string> ClientIds() { return generator_.ClientIds(); }
  int ClientCount() { return generator_.ClientCount(); }

  // Pass 1 into the prepared work tables, numbered from NEXTINV as it is now; `onClient` is
  // called once per client walked. False when the counter or a table of pass 1 cannot be
  // read (nothing built; the catalogue has said why).
  // Throws what a refused write of the work tables throws.
  bool Pass1(const InvoiceCriteria& criteria, const std::function<void()>& onClient = {});
  std::size_t InvoiceCount() const { return generator_.InvoiceCount(); }
  InvoiceWorkTables& Work() { return work_; }

  // Finalizes what the last Pass1 built.
  FinalizeResult Finalize(bool queueLabels, const FinalizeProgress& progress = {});

 private:
  const Session& session_;
  InvoiceWorkTables work_;
  InvoiceGenerator generator_;
  long next_ = 0;  // the number after the last one pass 1 gave
};

}  // namespace company::billing

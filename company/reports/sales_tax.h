#pragma once
// The sales tax report: each invoice dated within the report's range with the sales of its
// slips split into taxable and non-taxable, and its tax.
#include "engine/dataset/qn_table.h"
#include "platform/data/currency.h"

namespace company::reports {

struct InvoiceSales {
  data::Currency taxable, nonTaxable;
};

// The slips billed on `invoiceNumber` (the slip table on SL_INVOICE): SL_TOTAL of those with
// SL_TAXABLE "Y" as taxable sales, of all others as non-taxable; 0.00 both for no slips.
InvoiceSales SalesOfInvoice(qn::TQnTable& slip, int invoiceNumber);

}  // namespace company::reports

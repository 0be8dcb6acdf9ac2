/*
 * Adds up the slips billed on one invoice, found through ForEachWithNumber on SL_INVOICE, putting
 * each SL_TOTAL into the taxable or the non-taxable sum.
 */
#include "company/reports/sales_tax.h"

#include "company/number_search.h"
#include "engine/storage/text.h"

namespace company::reports {

InvoiceSales SalesOfInvoice(qn::TQnTable& slip, int invoiceNumber) {
  InvoiceSales sales;
  ForEachWithNumber(slip, "SL_INVOICE", invoiceNumber, "invoice", [&] {
    const data::Currency total = slip.FieldByName("SL_TOTAL").AsCurrency();
    (qn::AllTrim(slip.FieldByName("SL_TAXABLE").AsString()) == "Y" ? sales.taxable : sales.nonTaxable) += total;
  });
  return sales;
}

}  // namespace company::reports

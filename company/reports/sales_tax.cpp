#include "company/reports/sales_tax.h"

#include "engine/storage/text.h"

namespace company::reports {

InvoiceSales SalesOfInvoice(qn::TQnTable& slip, int invoiceNumber) {
  InvoiceSales sales;
  if (!slip.FindKey(slip.KeyOf({{"SL_INVOICE", std::to_string(invoiceNumber)}}))) return sales;
  for (; !slip.Eof() && slip.FieldByName("SL_INVOICE").AsInteger() == invoiceNumber; slip.Next()) {
    const data::Currency total = slip.FieldByName("SL_TOTAL").AsCurrency();
    (qn::AllTrim(slip.FieldByName("SL_TAXABLE").AsString()) == "Y" ? sales.taxable : sales.nonTaxable) += total;
  }
  return sales;
}

}  // namespace company::reports

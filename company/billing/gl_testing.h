#pragma once
// Test support of the general-ledger update: the sample company with one taxed invoice and
// its slip, the check that pays it, a new deposit and a fund record already posted, and
// the accounts 1200 (receivables), 1000 (cash), 2100 (prepaid), 2200 (sales tax), none for
// adjustments; CONSULT earns to 4000, TRAVEL has no account.
#include <fstream>
#include <iterator>

#include "company/sample_company_testing.h"
#include "company/table_writer.h"

namespace company::billing {

// The entry of those records on either basis: the check pays the whole invoice.
inline const char* const kAccrualFile =
    "Account Number,Debit Amount,Credit Amount\r\n"
    "1000,307.00,0.00\r\n"
    "2100,0.00,200.00\r\n"
    "2200,0.00,7.00\r\n"
    "4000,0.00,100.00\r\n";

class GlCompanyFixture : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    writeRecords(2);
  }

  // One taxed invoice with its slip, the check that pays it, a deposit, and a fund record the
  // payment window wrote (already posted).
  void writeRecords(int accountingType) {
    write(Table::Setup, [&](TableWriter& w) {
      w.number("ACCTGTYPE", accountingType).text("GLAR", "1200").text("GLCASH", "1000").text("GLPREPAY", "2100");
      w.text("GLSALESTAX", "2200").append();
    });
    write(Table::Activity, [](TableWriter& w) {
      w.text("ACTIVITY", "CONSULT").text("ACTGLACCT", "4000").append();
      w.text("ACTIVITY", "TRAVEL").append();
    });
    write(Table::Invoice, [](TableWriter& w) {
      w.text("INV_CLIENT", "ANDERSON").number("INV_NUMBER", 1001).date("INV_DATE", 2002, 3, 1);
      w.number("INV_OTOTAL", 107).number("INV_TAXAMT", 7).number("POSTEDSTAT", 0).append();
    });
    write(Table::Slip, [](TableWriter& w) {
      w.number("SL_NUMBER", 1).text("SL_CLIENT", "ANDERSON").text("SL_ACT", "CONSULT").number("SL_TOTAL", 100);
      w.number("SL_INVOICE", 1001).number("SL_STATUS", 9).append();
    });
    write(Table::PaymentH, [](TableWriter& w) {
      w.number("PMT_UNIQUE", 1).text("PMT_CLIENT", "ANDERSON").text("PMT_CHECK", "1234").date("PMT_DATE", 2002, 3, 9);
      w.number("PMT_AMOUNT", 107).number("POSTEDSTAT", 0).append();
    });
    write(Table::PaymentD, [](TableWriter& w) { w.number("UNIQUE", 1).number("INVNUM", 1001).number("AMTPOSTED", 107).append(); });
    write(Table::Fund, [](TableWriter& w) {
      w.date("DATE", 2002, 3, 10).text("DESC", "Retainer").number("AMOUNT", 200).text("CLIENT", "BAKER");
      w.number("POSTEDSTAT", 0).append();
      w.date("DATE", 2002, 3, 9).text("DESC", "Funds used").number("AMOUNT", -50).text("CLIENT", "ANDERSON");
      w.number("POSTEDSTAT", 1).append();
    });
  }

  template <class Fill>
  void write(Table kind, Fill fill) {
    const TableLayout& layout = Layout(kind);
    TableWriter w(session.CompanyFolder, "Sample_" + layout.name + ".dbf", layout);
    fill(w);
    if (!layout.tags.empty()) w.buildIndex();
    w.close();
  }

  // The POSTEDSTAT of the invoices, the payments and the fund records: one line each.
  std::string statuses() {
    return dbfread("[[r['POSTEDSTAT'] for r in t(n)] for n in ('Invoice', 'PaymentH', 'Fund')]");
  }

  std::string entryFile() {
    std::ifstream in(session.InstalledFolder / "glentry.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace company::billing

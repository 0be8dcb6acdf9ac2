#pragma once
// Test support of invoice numbers past 100000: the small sample company after an invoice run
// numbered from 99990, so that invoice 100000 is one of its invoices (finalized: billed,
// owed and archived), and beside them invoice 1 of the client PAYCO, owing 75.00, with a
// slip billed on it and its archived copy.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "company/billing/invoice_finalize.h"
#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_testing.h"
#include "company/billing/payment_testing.h"
#include "company/counters.h"
#include "company/helpers.h"

namespace company::billing {

class HighInvoiceNumbersFixture : public ReceivablesFixture {
 protected:
  static constexpr long kHigh = 100000;
  static constexpr long kInvoice1Slip = 7000001;

  void SetUp() override {
    sample.slips = 300;
    ReceivablesFixture::SetUp();
    set(OpenTrackTable, "NEXTINV", 99990);
    runInvoices();
    if (HasFatalFailure()) return;
    addInvoice("PAYCO", 1, "75.00", "75.00");
    append(OpenActivityTable, [](data::DataSet& r) { r.FieldByName("ACTIVITY").SetAsString(kInvoice1Activity); });
    for (Opener open : {OpenSlipTable, OpenArchiveDTable})
      append(open, [](data::DataSet& r) {
        r.FieldByName("SL_NUMBER").SetAsFloat(kInvoice1Slip);
        r.FieldByName("SL_CLIENT").SetAsString("PAYCO");
        r.FieldByName("SL_ACT").SetAsString(kInvoice1Activity);
        r.FieldByName("SL_TOTAL").SetAsCurrency(Money("75.00"));
        r.FieldByName("SL_STATUS").SetAsInteger(9);
        r.FieldByName("SL_INVOICE").SetAsFloat(1);
        r.FieldByName("SL_DESCCLN").SetAsString("Work of invoice one");
      });
    append(OpenArchiveHTable, [](data::DataSet& r) {
      r.FieldByName("INV_CLIENT").SetAsString("PAYCO");
      r.FieldByName("INV_NUMBER").SetAsFloat(1);
      r.FieldByName("INV_OTOTAL").SetAsCurrency(Money("75.00"));
      r.FieldByName("INV_UTOTAL").SetAsCurrency(Money("75.00"));
    });
  }

  using Opener = bool (*)(const Session&, qn::TQnTable&);
  template <class Fill>
  void append(Opener open, Fill fill) {
    qn::TQnTable table("TblAppend");
    ASSERT_TRUE(open(session, table));
    table.Append();
    fill(table);
    table.Post();
  }
  // Sets a number field of the first record of a one-record table.
  void set(Opener open, const char* field, double value) {
    qn::TQnTable table("TblSet");
    ASSERT_TRUE(open(session, table));
    table.First();
    table.Edit();
    table.FieldByName(field).SetAsFloat(value);
    table.Post();
  }

  // Every client's ready slips billed from NEXTINV on; invoice 100000 must be one of them.
  void runInvoices() {
    InvoiceWorkTables work(session);
    ASSERT_EQ(work.Prepare(), InvoiceWorkTables::Outcome::Ready) << work.error();
    InvoiceGenerator generator(session);
    ASSERT_TRUE(generator.OpenTables());
    InvoiceCriteria c;
    const std::vector<std::string> ids = generator.ClientIds();
    c.beginClient = ids.front();
    c.endClient = ids.back();
    c.today = CurrentDate();
    c.beginDate = RangeBegin(0, c.today);
    c.endDate = RangeEnd(0, c.today);
    qn::TQnTable track("TblTrack");
    ASSERT_TRUE(OpenTrackTable(session, track));
    const long next = generator.Pass1(c, ReadCounters(track).nextInvoice, work);
    track.Close();
    for (const InvoiceRow& row : ReadInvoices(work.invoices()))
      if (row.number == kHigh) highClient = row.client;
    ASSERT_FALSE(highClient.empty()) << "the run has no invoice " << kHigh;
    const FinalizeResult result = FinalizeInvoices(session, generator, work, next, false);
    ASSERT_TRUE(result.finalized);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  }

  // A Python list of the facts of invoice `number` in the company's table `table`.
  std::string invoiceFacts(const std::string& table, long number, const std::string& fields) {
    return dbfread("[(" + fields + ") for r in t('" + table + "') if r['INV_NUMBER'] == " + IntText(number) + "]");
  }
  // The activities of the slips billed on invoice `number`.
  std::set<std::string> activitiesOf(long number) {
    qn::TQnTable slips("TblSlipRead");
    EXPECT_TRUE(OpenSlipTable(session, slips));
    std::set<std::string> codes;
    for (slips.First(); !slips.Eof(); slips.Next())
      if (slips.FieldByName("SL_INVOICE").AsFloat() == number) codes.insert(Trim(slips.FieldByName("SL_ACT").AsString()));
    return codes;
  }

  static constexpr const char* kInvoice1Activity = "ONEONLY";
  std::string highClient;  // the client of invoice 100000
};

}  // namespace company::billing

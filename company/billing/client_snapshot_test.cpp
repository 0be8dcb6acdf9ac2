// The client snapshot: billed totals by period, unbilled slips and aged receivables.
#include "company/billing/client_snapshot.h"

#include "company/billing/payment_testing.h"

namespace company::billing {
namespace {

using data::Currency;

class ClientSnapshotTest : public ReceivablesFixture {
 protected:
  // Opens fresh slip and invoice tables on the fixture's session at each call, so a snapshot sees
  // every slip and invoice added before it; then computes client PAYCO's snapshot at noon of the
  // test day.
  ClientSnapshot snapshot() {
    qn::TQnTable slips("TblSlipShadow"), invoices("TblInvoice");
    EXPECT_TRUE(OpenSlipTable(session, slips));
    EXPECT_TRUE(OpenInvoiceTable(session, invoices));
    return ComputeClientSnapshot(slips, invoices, "PAYCO", now);
  }
  static std::string sums(const PeriodSums& s) {
    return s.monthToDate.ToString(2) + " " + s.yearToDate.ToString(2) + " " + s.overall.ToString(2);
  }
  // 15 June 2026: a slip dated later than noon of this day counts only overall.
  const data::TDateTime today = data::EncodeDate(2026, 6, 15);
  const data::TDateTime now = today + 0.5;  // noon
};

// Slips of status 0 and 1 both count as unbilled: PAYCO's hours are 2 + 1 = 3 and its amounts 100
// + 50 = 150, while OTHER's slip counts nowhere.
TEST_F(ClientSnapshotTest, UnbilledSlipsCountByStatusAndNothingIsBilled) {
  addSlip({9001, "PAYCO", "", 0, -1, today, "2", "100", "0"});  // Pending
  addSlip({9002, "PAYCO", "", 1, -1, today, "1", "50", "0"});   // On Hold
  addSlip({9003, "OTHER", "", 0, -1, today, "5", "500", "0"});
  const ClientSnapshot s = snapshot();
  EXPECT_DOUBLE_EQ(s.unbilledHours, 3.0);
  EXPECT_EQ(s.unbilledAmount, Money("150"));
  for (const PeriodSums* p : {&s.billing, &s.expense, &s.hours}) EXPECT_EQ(sums(*p), "0.00 0.00 0.00");
  EXPECT_EQ(s.aging.total(), Currency());
}

TEST_F(ClientSnapshotTest, BilledSlipsCountInThePeriodsTheirDateFalls) {
  addSlip({9001, "PAYCO", "", 9, 1, data::EncodeDate(2026, 6, 1), "1.5", "150", "0"});     // this month
  addSlip({9002, "PAYCO", "", 9, 1, data::EncodeDate(2026, 5, 10), "0", "40", "40"});      // expense last month
  addSlip({9003, "PAYCO", "", 9, 1, data::EncodeDate(2026, 6, 20), "2", "200", "0"});      // in the future
  addSlip({9004, "PAYCO", "", 9, 1, data::EncodeDate(2025, 12, 31), "0.25", "25", "0"});   // last year
  addSlip({9005, "PAYCO", "", 9, 1, now, "0.3333", "10", "0"});                            // today
  const ClientSnapshot s = snapshot();
  // Month to date is 150 + 10, from 1 June and today. The 2025 slip adds 25 and the 20 June slip
  // adds 200 only overall, giving 385. The May slip goes to expense instead of billing.
  EXPECT_EQ(sums(s.billing), "160.00 160.00 385.00");
  EXPECT_EQ(sums(s.expense), "0.00 40.00 40.00");
  // Hours of 1.5 + 0.3333 = 1.8333 print as 1.83; overall adds 2 and 0.25, giving 4.0833, shown as
  // 4.08.
  EXPECT_EQ(sums(s.hours), "1.83 1.83 4.08");
  EXPECT_DOUBLE_EQ(s.unbilledHours, 0);
}

TEST_F(ClientSnapshotTest, OpenInvoicesAgeByTheirDueDate) {
  addInvoice("PAYCO", 9001, "100", "100", today - 30);  // current to the day
  addInvoice("PAYCO", 9002, "70", "70", today - 31);
  addInvoice("PAYCO", 9003, "90", "0", today - 200);   // paid: left out
  addInvoice("PAYCO", 9004, "20", "20", today - 61);
  addInvoice("PAYCO", 9005, "30", "-5", today - 95);   // a credit over 90
  addInvoice("OTHER", 9006, "999", "999", today - 31);
  const ClientSnapshot s = snapshot();
  const AgingColumn columns[] = {AgingColumn::Current, AgingColumn::Over30, AgingColumn::Over60, AgingColumn::Over90};
  std::string aged;
  for (AgingColumn c : columns) aged += s.aging.column(c).ToString(2) + " ";
  // Thirty days past due is still current and thirty-one is Over30. The paid invoice and OTHER's
  // add nothing, and the -5 credit brings the total to 100 + 70 + 20 - 5 = 185.
  EXPECT_EQ(aged, "100.00 70.00 20.00 -5.00 ");
  EXPECT_EQ(s.aging.total(), Money("185"));
}

}  // namespace
}  // namespace company::billing

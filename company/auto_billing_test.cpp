// Automatic billings on the sample company: which slots a client range and a cycle range
// take, the slips a run appends (read back by python3-dbfread), and the slot texts of the
// client window.
#include "company/auto_billing.h"

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/auto_billing_testing.h"
#include "company/sample_company_testing.h"
#include "company/transaction_testing.h"

namespace company {
namespace {

// Sorts after every sample client ID, so it is the last ID of the list, and its length tests that
// the ending ID is compared whole.
constexpr const char* kLongId = "ZZ-LONG-CLIENT-IDENTIFIER-ABCDEFGHIJ";  // 36 characters

class AutoBillingTest : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    // Every slot of every client is emptied first, so only the slots set below can be taken by a
    // run.
    SampleCompanyFixture::SetUp();
    qn::TQnTable clients("Clients");
    ASSERT_TRUE(OpenClientTable(session, clients));
    clients.SetIndexName("NUMBER");
    ClearEverySlot(clients);
    // Appended before any SetSlot, so that SetSlot can find it by key.
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString(kLongId);
    clients.FieldByName("NAME").SetAsString("Long Identifier Holdings");
    clients.Post();
    SetSlot(clients, "ANDERSON", 1, "CONSULT", 1, 1.5, 150, 225);
    SetSlot(clients, "ANDERSON", 3, "TAXPREP", 5, 2, 125, 250);
    SetSlot(clients, "BRIGHTSIDE", 2, "TRAVEL", 4, 0, 0, 80);
    SetSlot(clients, "BRIGHTSIDE", 4, "GONE", 1, 1, 10, 10);  // no such activity
    // A lowercase code, taken because the activity lookup uppercases it.
    SetSlot(clients, "CAFEJOSE", 1, "consult", 10, 1, 150, 150);
    // Cycle 1 puts this slot inside every range below that reaches this client.
    SetSlot(clients, kLongId, 1, "BOOKKEEP", 1, 4, 65, 260);
  }
};

TEST_F(AutoBillingTest, ARunTakesTheSetSlotsOfTheClientAndCycleRanges) {
  struct Case {
    AutoBillingRange range;
    std::vector<std::string> taken;  // client ID / slot
  };
  // Traced by hand: ANDERSON..ANDERSON with cycles 1..4 takes slot 1 (cycle 1) but not slot 3
  // (cycle 5). BRIGHTSIDE..CAFEJOSE with cycles 1..3 takes nothing: TRAVEL's cycle is 4, GONE has
  // no activity, and CAFEJOSE's cycle is 10.
  const Case cases[] = {
      {{"ANDERSON", "ANDERSON", 1, 4}, {"ANDERSON/1"}},
      {{"ANDERSON", "CAFEJOSE", 1, 10}, {"ANDERSON/1", "ANDERSON/3", "BRIGHTSIDE/2", "CAFEJOSE/1"}},
      {{"ANDERSON", "BRIGHTSIDE", 5, 5}, {"ANDERSON/3"}},
      {{"anderson", "anderson", 1, 1}, {"ANDERSON/1"}},
      {{"BRIGHTSIDE", "CAFEJOSE", 1, 3}, {}},
      // A beginning that names no client starts at the next one after it.
      {{"ANDERSO", "BRIGHTSIDE", 1, 10}, {"ANDERSON/1", "ANDERSON/3", "BRIGHTSIDE/2"}},
      // The ending ID counts whole, however long.
      {{"YORKTOWN", kLongId, 1, 10}, {std::string(kLongId) + "/1"}},
      {{"CAFEJOSE", "CAFEJOSE", 10, 10}, {"CAFEJOSE/1"}},
  };
  AutoBillingRun run(session);
  ASSERT_TRUE(run.OpenTables());
  const std::vector<std::string> ids = run.ClientIds();
  // The sample clients plus the appended long-ID client.
  ASSERT_EQ(ids.size(), 27u);
  EXPECT_EQ(ids.front(), "ANDERSON");
  EXPECT_EQ(ids.back(), kLongId);
  for (const Case& c : cases) {
    // Every case's range is in order, so none of them gets a warning.
    EXPECT_EQ(AutoBillingRangeError(c.range), "");
    std::vector<std::string> taken;
    for (const AutoBillingEntry& e : run.Entries(c.range)) taken.push_back(e.clientId + "/" + std::to_string(e.slot));
    EXPECT_EQ(taken, c.taken) << c.range.beginId << ".." << c.range.endId << " cycles " << c.range.fromCycle << ".."
                              << c.range.toCycle;
  }
  // "carver" uppercases to CARVER, which sorts above BRIGHTSIDE, so the range is out of order.
  EXPECT_EQ(AutoBillingRangeError({"carver", "BRIGHTSIDE", 1, 10}), "Ending Range must be greater than Beginning.");
}

TEST_F(AutoBillingTest, GeneratingAppendsOneNumberedSlipPerSlotEachRun) {
  AutoBillingRun run(session);
  ASSERT_TRUE(run.OpenTables());
  qn::TQnTable track("Track");
  ASSERT_TRUE(OpenTrackTable(session, track));
  // The counter before the run; the slips should take the numbers from here on, in entry order.
  const long next = static_cast<long>(track.FieldByName("NEXTSLIP").AsFloat());
  const AutoBillingRange range{"ANDERSON", "BRIGHTSIDE", 1, 10};
  AutoBillingResult result = run.Generate(range);
  // ANDERSON/1, ANDERSON/3 and BRIGHTSIDE/2; GONE has no activity and CAFEJOSE lies outside the
  // client range.
  EXPECT_EQ(result.generated, 3);
  EXPECT_TRUE(result.failed.empty());
  track.Refresh();
  // The counter moves by exactly the three slips stored.
  EXPECT_EQ(track.FieldByName("NEXTSLIP").AsFloat(), next + 3);

  const std::string today = DateToYyyymmdd(CurrentDate());
  const std::string n = std::to_string(next);
  // Rows are numbered relative to the counter before the run. Only TRAVEL's row has SL_EXPAMT
  // equal to its total, which by Generate's rule means its activity has type 3. Every row has
  // invoice -1, status 2 and today's date.
  EXPECT_EQ(dbfread("[(int(s['SL_NUMBER']) - " + n + ", s['SL_CLIENT'], s['SL_ACT'], s['SL_PROJECT'], s['SL_EMPLOY'],"
                   " s['SL_HOURS'], s['SL_RATE'], s['SL_TOTAL'], s['SL_EXPAMT'], s['SL_STATUS'], int(s['SL_INVOICE']),"
                   " s['SL_TIMERON'], s['SL_TAXABLE'], s['SL_DATEBEG'].strftime('%Y%m%d') == '" + today + "')"
                   " for s in t('Slip') if s['SL_NUMBER'] >= " + n + "]"),
            "(0, 'ANDERSON', 'CONSULT', 'P1', 'JB', 1.5, 150.0, 225.0, 0.0, 2, -1, 0, 'N', True)\n"
            "(1, 'ANDERSON', 'TAXPREP', 'P3', 'JB', 2.0, 125.0, 250.0, 0.0, 2, -1, 0, 'N', True)\n"
            "(2, 'BRIGHTSIDE', 'TRAVEL', 'P2', 'JB', 0.0, 0.0, 80.0, 80.0, 2, -1, 0, 'N', True)\n");
  // The client's rate source goes with each slip.
  EXPECT_EQ(dbfread("[c['B_RATESRC'] == s['SL_RATESRC'] for s in t('Slip') if s['SL_NUMBER'] >= " + n +
                   " for c in t('Client') if c['NUMBER'] == s['SL_CLIENT']]"),
            "True\nTrue\nTrue\n");

  // The same range run again takes the same slots again: nothing marks a slot as already billed.
  result = run.Generate(range);
  EXPECT_EQ(result.generated, 3);
  EXPECT_EQ(dbfread("[len([s for s in t('Slip') if s['SL_NUMBER'] >= " + n + "])]"), "6\n");
  // A range with no entries generates nothing.
  EXPECT_EQ(run.Generate({"BRIGHTSIDE", "CAFEJOSE", 1, 3}).generated, 0);
}

// The slip counter held by another user: no slip of the run is stored and no number taken,
// the user is told why, and the run goes through once the counter is free.
TEST_F(AutoBillingTest, ACounterHeldByAnotherUserGeneratesNothing) {
  AutoBillingRun run(session);
  ASSERT_TRUE(run.OpenTables());
  const std::string before = dbfread("[t('Track'), len(t('Slip'))]");
  qn::TQnTable track("TblTrackOther");
  ASSERT_TRUE(OpenTrackTable(session, track));
  // Another table holds the slip counter for as long as this object keeps it.
  HeldByAnotherUser other(track);
  const AutoBillingRange range{"ANDERSON", "BRIGHTSIDE", 1, 10};
  const AutoBillingResult refused = run.Generate(range);
  EXPECT_EQ(refused.generated, 0);
  EXPECT_TRUE(refused.failed.empty());
  // Generate's own refusal message wraps the transaction's reason.
  EXPECT_EQ(refused.problem,
            "The automatic billing was not done: The next slip number is in use by another user.  Nothing was changed.");
  // The Track record and the slip count read exactly as they did before the refused run.
  EXPECT_EQ(dbfread("[t('Track'), len(t('Slip'))]"), before);
  other.Release();
  // Once the counter is released, the same range goes through in full.
  const AutoBillingResult result = run.Generate(range);
  EXPECT_EQ(result.generated, 3);
  EXPECT_EQ(result.problem, "");
}

TEST_F(AutoBillingTest, TheClientWindowsSlotTexts) {
  qn::TQnTable clients("Clients");
  ASSERT_TRUE(OpenClientTable(session, clients));
  clients.SetIndexName("NUMBER");
  ASSERT_TRUE(clients.FindKey("ANDERSON"));
  EXPECT_EQ(AutoBillingListLine(clients, 2), "Auto Billing 2 Not Set");
  const std::string line = AutoBillingListLine(clients, 3);
  std::vector<std::string> values;
  // NextTabField sets `at` to 0 after the last field, which ends the loop.
  for (int at = 1; at != 0;) values.push_back(NextTabField(line, at));
  // The trailing TAB after the seventh value yields an eighth, empty field.
  ASSERT_EQ(values.size(), 8u) << line;  // seven values, each closed by a TAB
  EXPECT_EQ(values[0], "TAXPREP");
  EXPECT_EQ(values[1], "2.00");
  // Rate and total are only checked to contain the amount, since the money format may surround it
  // with other text.
  EXPECT_NE(values[2].find("125.00"), std::string::npos);
  EXPECT_NE(values[3].find("250.00"), std::string::npos);
  // Cycle 5, timekeeper "JB" and project "P3" as SetSlot wrote them, followed by the empty field
  // after the last TAB.
  EXPECT_EQ((std::vector<std::string>{values[4], values[5], values[6], values[7]}),
            (std::vector<std::string>{"5", "JB", "P3", ""}));

  clients.Edit();
  // The record must be in edit while the slot is cleared, as the header requires.
  ClearAutoBillingSlot(clients, 3);
  clients.Post();
  EXPECT_EQ(AutoBillingListLine(clients, 3), "Auto Billing 3 Not Set");
  // A cleared number field reads back as 0.
  EXPECT_EQ(ReadAutoBillingSlot(clients, 3).cycle, 0);
  EXPECT_EQ(AutoBillingCaption(3), "Auto Billing: Three");
  // Seven is outside 1..5 and falls back to the first word.
  EXPECT_EQ(AutoBillingCaption(7), "Auto Billing: One");
}

}  // namespace
}  // namespace company

/*
 * Checks the slip rules in two ways. The pure rules (totals, the taxable flag, status names,
 * matching rate texts) are called directly. The rules that read and write records run against the
 * company's table layouts, which the fixture opens. Each fixture test first fills one record per
 * table with put, then applies a rule to an appended slip and compares the fields that rule set.
 * The slip is cancelled at the end, so no test stores it.
 */
#include "company/slip_rules.h"

#include <map>

#include "company/catalogue_testing.h"

namespace company {
namespace {

using data::Currency;
using Values = std::map<std::string, std::string>;

// Dereferences Parse's result without a check, so every text passed here must be a valid amount.
Currency money(const char* text) { return *Currency::Parse(text); }

// The company's tables with one record each, the fields given as texts.
class SlipRulesTest : public CompanyFixture {
 protected:
  // The rules reach fields by name, so the fixture opens the real client, activity, staff and slip
  // tables; ASSERT_TRUE stops the test when one of them fails to open.
  void SetUp() override {
    CompanyFixture::SetUp();
    ASSERT_TRUE(OpenClientTable(session, client));
    ASSERT_TRUE(OpenActivityTable(session, activity));
    ASSERT_TRUE(OpenStaffTable(session, staff));
    ASSERT_TRUE(OpenSlipTable(session, slip));
  }
  // The first call on an empty table appends its one record; later calls edit that same record, so
  // only the named fields change and the rest stay (the ACTTYPE loop below relies on this).
  static void put(qn::TQnTable& table, const Values& values) {
    if (table.IsEmpty()) table.Append(); else table.Edit();
    for (const auto& [field, value] : values) table.FieldByName(field).SetAsString(value);
    table.Post();
  }
  qn::TQnTable client{"TblClient"}, activity{"TblActivity"}, staff{"TblStaff"}, slip{"TblSlip"};
};

TEST(SlipRulesPure, TotalsAreHoursTimesRateInExactMoney) {
  struct Case {
    double hours;
    const char* rate;
    const char* total;
  };
  // 0.33 x 33.33 is 10.9989 exactly to four decimals; 1.005 shows the hours are taken to four
  // decimals and stay 1.0050; zero hours give 0.0000 and a negative rate gives a negative total.
  for (const Case& c : {Case{1.75, "80", "140.0000"}, {0.33, "33.33", "10.9989"}, {2.08, "125.5", "261.0400"},
                        {0.1, "0.3", "0.0300"}, {1.005, "1", "1.0050"}, {0, "99", "0.0000"}, {1.5, "-40", "-60.0000"}})
    EXPECT_EQ(SlipTotal(c.hours, money(c.rate)).ToString(), c.total) << c.hours << " x " << c.rate;
}

TEST(SlipRulesPure, TaxableOnlyWhenClientAndActivityAreBoth) {
  struct Case {
    bool client;
    const char* activity;
    const char* taxable;
  };
  // The activity's flag is compared exactly, so an empty "" and a lower-case "y" both count as not
  // taxable.
  for (const Case& c : {Case{true, "Y", "Y"}, {true, "N", "N"}, {false, "Y", "N"}, {true, "", "N"}, {true, "y", "N"}})
    EXPECT_EQ(SlipTaxable(c.client, c.activity), c.taxable) << c.client << c.activity;
}

// One table of names serves the slip window's lists and Fieldclock (window spelling), the
// review and client grids (a code without a name shows as its number) and the listings (blank).
TEST(SlipRulesPure, StatusNamesInBothSpellingsAndWhatACodeWithoutOneShows) {
  struct Case {
    int status;
    const char* window;  // the name in the slip window's spelling, "" for none
    const char* grid;
    const char* windowText;
    const char* gridText;
  };
  // Billed (9) has a name only in the grid spelling, so in the window spelling SlipStatusName
  // gives "" and SlipStatusText falls back to "9"; 5 and -1 have no name in either spelling.
  for (const Case& c : {Case{0, "Pending", "Pending", "Pending", "Pending"},
                        {1, "On Hold", "On Hold", "On Hold", "On Hold"},
                        {2, "Ready To Bill", "Ready to Bill", "Ready To Bill", "Ready to Bill"},
                        {9, "", "Billed", "9", "Billed"},
                        {5, "", "", "5", "5"},
                        {-1, "", "", "-1", "-1"}}) {
    EXPECT_EQ(SlipStatusName(c.status, StatusNames::Window), c.window) << c.status;
    EXPECT_EQ(SlipStatusName(c.status, StatusNames::Grid), c.grid) << c.status;
    EXPECT_EQ(SlipStatusText(c.status, StatusNames::Window), c.windowText) << c.status;
    EXPECT_EQ(SlipStatusText(c.status, StatusNames::Grid), c.gridText) << c.status;
  }
  const auto texts = [](const std::vector<CodeItem>& items) {
    std::vector<std::pair<std::string, int>> out;
    for (const CodeItem& i : items) out.emplace_back(i.text, i.code);
    return out;
  };
  using Items = std::vector<std::pair<std::string, int>>;
  // The window's list has no Billed, since only invoicing sets it; the view list adds Billed for a
  // slip already billed.
  EXPECT_EQ(texts(SlipWindowStatusItems()), (Items{{"Pending", 0}, {"On Hold", 1}, {"Ready To Bill", 2}}));
  EXPECT_EQ(texts(SlipViewStatusItems()),
            (Items{{"Pending", 0}, {"On Hold", 1}, {"Ready To Bill", 2}, {"Billed", 9}}));
}

TEST(SlipRulesPure, RateEntriesAreMatchedByTheirTextsLastFirst) {
  const std::vector<RateEntry> entries{{1, money("80"), "$80.00 - Partner"},
                                       {2, money("60"), "$60.00 - Associate"},
                                       {3, money("80"), "$80.00 - Senior"}};
  // Entries 0 and 2 both start with "$80.00"; the search returns 2, so a text that several rates
  // share selects the last of them.
  EXPECT_EQ(FindRateEntry(entries, "$80.00"), 2) << "the last match wins";
  EXPECT_EQ(FindRateEntry(entries, "$60.00"), 1);
  EXPECT_EQ(FindRateEntry(entries, "$70.00"), -1);
  const RateEntry oneTime = OneTimeRateEntry(money("80"));
  EXPECT_EQ(oneTime.text, "$80.00 - One-Time Rate");
  EXPECT_EQ(oneTime.number, 0);
  // OneTimeRateEntry formats the amount with the settings it is given: a trailing currency text
  // and swapped separators turn 1234.5 into "1.234,50 EUR".
  data::FormatSettings euro;
  euro.currencyString = "EUR";
  euro.currencyFormat = 3;
  euro.decimalSeparator = ',';
  euro.thousandSeparator = '.';
  EXPECT_EQ(OneTimeRateEntry(money("1234.5"), euro).text, "1.234,50 EUR - One-Time Rate");
}

TEST_F(SlipRulesTest, RateListsHoldTheNonZeroRatesAndTheDefaultIsTheRateNumber) {
  // B_RATE1 is zero and has no entry, so rates 2 and 3 sit at list positions 0 and 1; B_RATEDEF 3
  // is mapped through EntryOfRate to position 1, not to position 3.
  put(client, {{"NUMBER", "C1"}, {"B_RATE1", "0"}, {"B_RATE2", "100"}, {"B_RATE3", "150"}, {"B_RATE2D", "Senior"},
               {"B_RATE3D", "Partner"}, {"B_RATEDEF", "3"}});
  // Only ACTRATE5 is set, so the activity's single entry keeps its rate number, 5.
  put(activity, {{"ACTIVITY", "A1"}, {"ACTRATE5", "42.5"}, {"ACTRATED5", "Fifth"}});
  put(staff, {{"EMPNUMBER", "001"}, {"EMPRATE1", "75"}, {"EMPRATE1D", "Standard"}});

  const std::vector<RateEntry> clientRates = RateEntries(RateSource::Client, client);
  ASSERT_EQ(clientRates.size(), 2u) << "a zero rate 1 has no entry";
  EXPECT_EQ(clientRates[0].text, "$100.00 - Senior");
  const int chosen = EntryOfRate(clientRates, client.FieldByName("B_RATEDEF").AsInteger());
  ASSERT_EQ(chosen, 1) << "B_RATEDEF 3 is rate three, not list position three";
  EXPECT_EQ(clientRates[chosen].rate, money("150"));
  EXPECT_EQ(EntryOfRate(clientRates, 5), -1) << "no fifth rate: nothing is selected";

  const std::vector<RateEntry> activityRates = RateEntries(RateSource::Activity, activity);
  ASSERT_EQ(activityRates.size(), 1u);
  EXPECT_EQ(activityRates[0].text, "$42.50 - Fifth");
  EXPECT_EQ(activityRates[0].number, 5);
  const std::vector<RateEntry> staffRates = RateEntries(RateSource::Timekeeper, staff);
  ASSERT_EQ(staffRates.size(), 1u);
  EXPECT_EQ(staffRates[0].text, "$75.00 - Standard");
  EXPECT_TRUE(RateEntries(RateSource::FixedAmount, activity).empty());
}

TEST_F(SlipRulesTest, NewSlipDefaultsByRateSource) {
  put(activity, {{"ACTIVITY", "TRAVEL"}, {"FLATAMOUNT", "250"}, {"TAXABLE", "Y"}});
  put(staff, {{"EMPNUMBER", "007"}});
  const data::TDateTime today = data::EncodeDate(2026, 5, 4), last = data::EncodeDate(2026, 4, 30);
  struct Case {
    const char* source;
    const char* taxable;
    data::TDateTime lastSlipDate;
    double rate, total;
    const char* slipTaxable;
    data::TDateTime date;
  };
  // First case: source 4 (fixed amount), client TAXABLE "T", no last slip. The preset rate 12 is
  // cleared, FLATAMOUNT 250 becomes the total, the slip is taxable, and the date is today. Second
  // case: source 1, client "F", last slip 30 April. The rate 12 stays, the total is 0, the slip is
  // not taxable, and the date is the last slip's.
  for (const Case& c : {Case{"4", "T", 0, 0, 250, "Y", today}, {"1", "F", last, 12, 0, "N", last}}) {
    put(client, {{"NUMBER", "ACME"}, {"B_RATESRC", c.source}, {"TAXABLE", c.taxable}});
    slip.Append();
    // Setting SL_RATE before FillNewSlip shows which sources clear it: only the fixed-amount one
    // does.
    slip.FieldByName("SL_RATE").SetAsFloat(12);
    FillNewSlip(slip, client, activity, staff, c.lastSlipDate, today);
    EXPECT_EQ(slip.FieldByName("SL_CLIENT").AsString(), "ACME");
    EXPECT_EQ(slip.FieldByName("SL_ACT").AsString(), "TRAVEL");
    EXPECT_EQ(slip.FieldByName("SL_EMPLOY").AsString(), "007");
    EXPECT_EQ(slip.FieldByName("SL_INVOICE").AsFloat(), -1);
    EXPECT_EQ(slip.FieldByName("SL_STATUS").AsInteger(), ReadyToBill);
    EXPECT_EQ(slip.FieldByName("SL_TIMERON").AsInteger(), 0);
    EXPECT_EQ(slip.FieldByName("SL_RATESRC").AsString(), c.source);
    EXPECT_EQ(slip.FieldByName("SL_RATE").AsFloat(), c.rate);
    EXPECT_EQ(slip.FieldByName("SL_TOTAL").AsFloat(), c.total);
    EXPECT_EQ(slip.FieldByName("SL_TAXABLE").AsString(), c.slipTaxable);
    EXPECT_EQ(slip.FieldByName("SL_DATEBEG").AsDateTime(), c.date);
    // Cancelling drops the new slip, so the next case appends afresh.
    slip.Cancel();
  }
}

TEST_F(SlipRulesTest, ActivityDefaultsAndTheStoreRules) {
  // A fixed-amount client with an expense activity. ApplyActivityDefaults clears the typed rate
  // 160 and takes FLATAMOUNT 19.99 as the total. DEFSTAT 1 gives OnHold, and DEFNOTE replaces the
  // old note.
  put(client, {{"NUMBER", "ACME"}, {"B_RATESRC", "4"}, {"TAXABLE", "T"}});
  put(activity, {{"ACTIVITY", "COPY"}, {"FLATAMOUNT", "19.99"}, {"TAXABLE", "Y"}, {"DEFSTAT", "1"},
                 {"DEFNOTE", "Copies made"}, {"ACTTYPE", "3"}});
  slip.Append();
  slip.FieldByName("SL_RATESRC").SetAsInteger(4);
  slip.FieldByName("SL_RATE").SetAsFloat(160);
  slip.FieldByName("SL_DESCCLN").SetAsString("old note");
  ApplyActivityDefaults(slip, client, activity);
  EXPECT_EQ(slip.FieldByName("SL_TOTAL").AsFloat(), 19.99);
  EXPECT_EQ(slip.FieldByName("SL_RATE").AsFloat(), 0) << "a fixed amount has no hourly rate";
  EXPECT_EQ(slip.FieldByName("SL_STATUS").AsInteger(), OnHold);
  EXPECT_EQ(slip.FieldByName("SL_DESCCLN").AsString(), "Copies made");
  EXPECT_EQ(slip.FieldByName("SL_TAXABLE").AsString(), "Y");

  // Stored with a total of 42 and, before the rules, a rate of 160 and an expense amount of 5.
  struct Case {
    int source;
    const char* actType;
    double rate, expense;  // after the rules
  };
  // Fixed amount (source 4) clears SL_RATE whatever the activity type, and the other sources keep
  // 160. Activity type 3 copies the total 42 into SL_EXPAMT, while types 1 and 2 leave the 5 set
  // before. The total itself never changes.
  for (const Case& c : {Case{4, "3", 0, 42}, {2, "3", 160, 42}, {4, "1", 0, 5}, {1, "1", 160, 5}, {3, "2", 160, 5}}) {
    // put edits the one activity record, so only ACTTYPE changes and COPY's other fields stay.
    put(activity, {{"ACTTYPE", c.actType}});
    slip.FieldByName("SL_RATESRC").SetAsInteger(c.source);
    slip.FieldByName("SL_RATE").SetAsFloat(160);
    slip.FieldByName("SL_TOTAL").SetAsFloat(42);
    slip.FieldByName("SL_EXPAMT").SetAsFloat(5);
    ApplyStoreRules(slip, activity);
    SCOPED_TRACE(testing::Message() << "source " << c.source << ", type " << c.actType);
    EXPECT_EQ(slip.FieldByName("SL_RATE").AsFloat(), c.rate);
    EXPECT_EQ(slip.FieldByName("SL_EXPAMT").AsFloat(), c.expense);
    EXPECT_EQ(slip.FieldByName("SL_TOTAL").AsFloat(), 42) << "a typed fixed amount stays";
  }
  slip.Cancel();
}

}  // namespace
}  // namespace company

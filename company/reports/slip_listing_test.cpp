/*
 * Builds a small company on the sample fixture and checks the slip listing walk and the activity
 * totals as text. Each case starts from DefaultOptions with a whole-year date range, makes a new
 * RecordWalkers, orders the slip table as its grouping needs, and takes the group walker's first
 * step before walking. A Recorder turns the sink's calls into text, so the expected strings show
 * which groups start, which slips they hold and what they add up to. The slips are chosen so that
 * an inactive client, a client and an activity missing from their tables, and an activity netting
 * to nothing each change a case.
 */
#include "company/reports/slip_listing.h"

#include <gtest/gtest.h>

#include <functional>

#include "company/layouts.h"
#include "company/reports/activity_totals.h"
#include "company/sample_company_testing.h"
#include "company/slip_rules.h"
#include "company/table_writer.h"
#include "engine/storage/text.h"
#include "platform/data/number_format.h"

namespace company::reports {
namespace {

// Three clients (COLE inactive), three activities (WRITEOFF's slips net to nothing), two
// timekeepers; slips of a client missing from its table (GHOST) and of an activity missing
// from its table (BILLX), which shows no type.
class SlipReportTest : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    const std::filesystem::path folder = session.CompanyFolder;
    {
      // Every table is written and indexed before Open, so Open finds the indexes built here.
      TableWriter t(folder, "Sample_Client.dbf", Layout(Table::Client));
      for (const auto& [number, active] :
           std::vector<std::pair<std::string, std::string>>{{"ADAMS", "Y"}, {"BAKER", "Y"}, {"COLE", "N"}}) {
        t.text("NUMBER", number).text("NAME", number + " Ltd").number("CYCLE", 1).text("ACTIVE", active);
        t.append();
      }
      t.buildIndex();
    }
    {
      TableWriter t(folder, "Sample_Activity.dbf", Layout(Table::Activity));
      for (const auto& [code, type] :
           std::vector<std::pair<std::string, int>>{{"ADMIN", 1}, {"COPY", 3}, {"WRITEOFF", 1}}) {
        t.text("ACTIVITY", code).text("DESC", code + " work").number("ACTTYPE", type);
        t.append();
      }
      t.buildIndex();
    }
    {
      // Staff is written to the installed folder, not to the company folder.
      TableWriter t(session.InstalledFolder, "Staff.dbf", Layout(Table::Staff));
      for (const char* number : {"000", "001"}) {
        t.text("EMPNUMBER", number).text("EMPNAME", std::string("Keeper ") + number);
        t.append();
      }
      t.buildIndex();
    }
    struct Slip {
      int number;
      const char *client, *activity, *staff;
      int status;
      double hours, total;
    };
    // Worked by client: ADAMS holds slips 1, 2 and 7 for 1.5 + 0 + 0.5 = 2.00 hours and 150 + 20 +
    // 50 = 220.00; BAKER holds 3, 6 and 8 for 2 + 1 + 1 = 4.00 hours and 200 - 50 + 10 = 160.00;
    // the report totals 6.00 and 380.00.
    const Slip slips[] = {
        {1, "ADAMS", "ADMIN", "000", 0, 1.5, 150}, {2, "ADAMS", "COPY", "001", 9, 0, 20},
        {3, "BAKER", "ADMIN", "001", 1, 2, 200},   {4, "COLE", "ADMIN", "000", 0, 3, 300},
        {5, "GHOST", "ADMIN", "000", 0, 4, 400},   {6, "BAKER", "WRITEOFF", "000", 0, 1, -50},
        {7, "ADAMS", "WRITEOFF", "001", 2, 0.5, 50}, {8, "BAKER", "BILLX", "000", 0, 1, 10},
    };
    {
      TableWriter t(folder, "Sample_Slip.dbf", Layout(Table::Slip));
      for (const Slip& s : slips) {
        t.number("SL_NUMBER", s.number).text("SL_CLIENT", s.client).text("SL_ACT", s.activity);
        // Slip n is dated on day n of the month, well inside the year the options cover.
        t.text("SL_EMPLOY", s.staff).number("SL_STATUS", s.status).date("SL_DATEBEG", 2026, 3, s.number);
        t.number("SL_HOURS", s.hours).number("SL_RATE", 100).number("SL_TOTAL", s.total);
        t.append();
      }
      t.buildIndex();
    }
    ASSERT_TRUE(tables.Open(session));
  }
  // The options as the dialog starts, widened to the whole year the slips fall in, and then
  // changed as the case asks.
  ReportOptions options(const std::function<void(ReportOptions&)>& set) {
    ReportOptions o = DefaultOptions(tables);
    o.StartDate = data::EncodeDate(2026, 1, 1);
    o.EndDate = data::EncodeDate(2026, 12, 31);
    if (set) set(o);
    return o;
  }
  ReportTables tables;
};

// The walk as text: "[key" when a group starts, the slip numbers ("?" after one showing no
// type), "key hours money]" at its end.
class Recorder : public SlipReportSink {
 public:
  Recorder(ReportTables& tables, SlipGrouping grouping) : tables_(tables), grouping_(grouping) {}
  void groupStart() override { text += "[" + SlipGroupKey(tables_, grouping_) + " "; }
  // A slip whose activity is missing has type 0 and is marked with "?".
  void slip(const SlipLine& s) override { text += std::to_string(s.number) + (s.type ? " " : "? "); }
  void groupEnd(const SlipTotals& t) override {
    text += SlipGroupKey(tables_, grouping_) + " " + data::FormatNumber("0.00", t.hours) + " " +
            t.money.ToString(2) + "] ";
  }
  std::string text;

 private:
  ReportTables& tables_;
  SlipGrouping grouping_;
};

// The slip index each walk needs so that a group's slips lie together; SL_NUMBER for the walk by
// number.
const char* slipOrder(SlipGrouping grouping) {
  switch (grouping) {
    case SlipGrouping::ByClient: return "SL_CLIENT";
    case SlipGrouping::ByActivity: return "SL_ACTONLY";
    case SlipGrouping::ByTimekeeper: return "SL_EMPLOY";
    case SlipGrouping::BySlip: break;
  }
  return "SL_NUMBER";
}

TEST_F(SlipReportTest, GroupsShowOnlyTheirSlipsThatPassAndAddUp) {
  // IncludeStatus holds pending, on hold, ready to bill and billed in that order; pending only
  // keeps slips 1, 6 and 8 of the two listed clients, so BAKER adds 1 + 1 = 2.00 hours and -50 +
  // 10 = -40.00.
  const auto pendingOnly = [](ReportOptions& o) { o.IncludeStatus = {true, false, false, false}; };
  const struct Case {
    const char* what;
    SlipGrouping grouping;
    std::function<void(ReportOptions&)> set;
    std::string walk, totals;
  } cases[] = {
      // COLE is inactive and GHOST has no client: their slips are never reached.
      {"by client", SlipGrouping::ByClient, {}, "[ADAMS 1 2 7 ADAMS 2.00 220.00] [BAKER 3 6 8? BAKER 4.00 160.00] ",
       "6.00 380.00"},
      {"by client, pending only", SlipGrouping::ByClient, pendingOnly,
       "[ADAMS 1 ADAMS 1.50 150.00] [BAKER 6 8? BAKER 2.00 -40.00] ", "3.50 110.00"},
      {"by client, billed left out", SlipGrouping::ByClient,
       [](ReportOptions& o) { o.IncludeStatus[3] = false, o.ClientTo = "ADAMS"; }, "[ADAMS 1 7 ADAMS 2.00 200.00] ",
       "2.00 200.00"},
      // A group without a slip that passes has neither a start nor an end.
      {"by client, on hold only", SlipGrouping::ByClient,
       [](ReportOptions& o) { o.IncludeStatus = {false, true, false, false}; }, "[BAKER 3 BAKER 2.00 200.00] ",
       "2.00 200.00"},
      {"by client, expenses left out", SlipGrouping::ByClient, [](ReportOptions& o) { o.IncludeExpense = false; },
       "[ADAMS 1 7 ADAMS 2.00 200.00] [BAKER 3 6 8? BAKER 4.00 160.00] ", "6.00 360.00"},
      // BILLX is missing from the activity table; every client's slips count.
      {"by activity", SlipGrouping::ByActivity, {},
       "[ADMIN 1 3 4 5 ADMIN 10.50 1050.00] [COPY 2 COPY 0.00 20.00] [WRITEOFF 6 7 WRITEOFF 1.50 0.00] ",
       "12.00 1070.00"},
      {"by timekeeper 001", SlipGrouping::ByTimekeeper, [](ReportOptions& o) { o.StaffFrom = o.StaffTo = "001"; },
       "[001 2 3 7 001 2.50 270.00] ", "2.50 270.00"},
      {"by number: one group of every slip", SlipGrouping::BySlip, {}, "[ 1 2 3 4 5 6 7 8?  13.00 1080.00] ",
       "13.00 1080.00"},
      {"by number, pending only", SlipGrouping::BySlip, pendingOnly, "[ 1 4 5 6 8?  10.50 810.00] ", "10.50 810.00"},
      {"nothing passes", SlipGrouping::ByClient, [](ReportOptions& o) { o.IncludeStatus = {}; }, "", "0.00 0.00"},
  };
  // By activity, slip 8 (BILLX) is never reached, while COLE's and GHOST's slips count: ADMIN is
  // 1.5 + 2 + 3 + 4 = 10.50 hours. By number every slip counts: 13.00 hours and 1080.00.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReportOptions o = options(c.set);
    RecordWalkers walkers(tables, o);
    // Set after the walkers are made and before the first step, since the walk relies on this
    // order.
    tables.Slip.SetIndexName(slipOrder(c.grouping));
    Recorder recorder(tables, c.grouping);
    const bool found = FirstSlipGroup(tables, walkers, c.grouping);
    // When no first record is found, only a case expecting no output may pass; WalkSlipReport is
    // then not called and the totals are the zero SlipTotals.
    ASSERT_TRUE(found || c.walk.empty());
    const SlipTotals totals = found ? WalkSlipReport(tables, walkers, c.grouping, recorder) : SlipTotals{};
    EXPECT_EQ(recorder.text, c.walk);
    EXPECT_EQ(data::FormatNumber("0.00", totals.hours) + " " + totals.money.ToString(2), c.totals);
  }
}

// The totals come from WalkActivityTotals, which calls back once for each activity it shows.
// WRITEOFF's slips 6 and 7 bill -50 + 50 = 0.00 and never appear, and COPY drops out when its
// billed slip 2 is left out.
TEST_F(SlipReportTest, ActivitiesBillingNothingAreNeitherShownNorCounted) {
  const struct Case {
    const char* what;
    std::function<void(ReportOptions&)> set;
    std::string shown, totals;
  } cases[] = {
      // WRITEOFF nets to 0.00 and its 1.50 hours stay out of the totals.
      {"all slips", {}, "ADMIN 10.50 1050.00; COPY 0.00 20.00; ", "10.50 1070.00"},
      {"billed left out", [](ReportOptions& o) { o.IncludeStatus[3] = false; }, "ADMIN 10.50 1050.00; ",
       "10.50 1050.00"},
      // Without the ready-to-bill slip WRITEOFF bills -50.00.
      {"ready to bill left out", [](ReportOptions& o) { o.IncludeStatus[2] = false; },
       "ADMIN 10.50 1050.00; COPY 0.00 20.00; ", "10.50 1070.00"},
      {"from COPY", [](ReportOptions& o) { o.ActivityFrom = "COPY"; }, "COPY 0.00 20.00; ", "0.00 20.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReportOptions o = options(c.set);
    RecordWalkers walkers(tables, o);
    tables.Slip.SetIndexName("SL_ACTONLY");
    // The activity walker's first step is taken here, as FirstSlipGroup does for a listing;
    // WalkActivityTotals goes on from that record.
    ASSERT_TRUE(walkers.NextActivityInRange(true));
    std::string shown;
    // The callback reads the Activity record that is current, so it is called while the shown
    // activity is current.
    const SlipTotals totals = WalkActivityTotals(tables, walkers, [&](const SlipTotals& t) {
      shown += qn::RTrim(tables.Activity.FieldByName("ACTIVITY").AsString()) + " " +
               data::FormatNumber("0.00", t.hours) + " " + t.money.ToString(2) + "; ";
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(data::FormatNumber("0.00", totals.hours) + " " + totals.money.ToString(2), c.totals);
  }
}

// Only types 1 and 3 and statuses 0, 1, 2 and 9 have names; 5 shows as blank.
TEST(SlipTexts, TypesAndStatusesOutsideTheKnownOnesShowBlank) {
  EXPECT_EQ(SlipTypeText(1), "Billable");
  EXPECT_EQ(SlipTypeText(3), "Expense");
  EXPECT_EQ(SlipTypeText(0), "");
  EXPECT_EQ(SlipStatusName(0), "Pending");
  EXPECT_EQ(SlipStatusName(1), "On Hold");
  EXPECT_EQ(SlipStatusName(2), "Ready to Bill");
  EXPECT_EQ(SlipStatusName(9), "Billed");
  EXPECT_EQ(SlipStatusName(5), "");
}

}  // namespace
}  // namespace company::reports

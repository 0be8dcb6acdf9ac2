/*
 * Checks the record walkers and SlipFailsFilter against small tables written into the fixture's
 * folders. SetUp writes client, activity, project and staff masters plus an empty slip table. A
 * test may rewrite the slips with writeSlips before open() opens ReportTables on the session. Most
 * tests start from DefaultOptions, change a few fields per case, and compare the codes or slip
 * numbers a walker accepts. They also check where the walk leaves its table: on another master's
 * record or at Eof.
 */
#include "company/reports/record_walkers.h"

#include <gtest/gtest.h>

#include <functional>

#include "company/layouts.h"
#include "company/sample_company_testing.h"
#include "company/table_writer.h"
#include "engine/storage/text.h"

namespace company::reports {
namespace {

// A zero `year` leaves the slip's date unwritten.
struct SlipRow {
  int number;
  std::string client, project, activity, staff;
  int year, month, day, status;
};

// Small master tables whose codes differ in case, so that the walkers' comparisons show.
class RecordWalkersTest : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    const std::filesystem::path folder = session.CompanyFolder;
    {
      TableWriter t(folder, "Sample_Client.dbf", Layout(Table::Client));
      // Chosen so each case leaves someone out: COLE is inactive, dunn is on cycle 5, and adams
      // and Evans share cycle 1.
      for (const auto& [number, cycle, active] : std::vector<std::tuple<std::string, int, std::string>>{
               {"adams", 1, "Y"}, {"Baker", 2, "Y"}, {"COLE", 3, "N"}, {"dunn", 5, "Y"}, {"Evans", 1, "Y"}}) {
        t.text("NUMBER", number).number("CYCLE", cycle).text("ACTIVE", active);
        t.append();
      }
      t.buildIndex();
    }
    {
      TableWriter t(folder, "Sample_Activity.dbf", Layout(Table::Activity));
      for (const auto& [code, type] : std::vector<std::pair<std::string, int>>{
               {"ADMIN", 1}, {"Copy", 3}, {"FILING", 0}, {"research", 1}}) {
        t.text("ACTIVITY", code).number("ACTTYPE", type);
        t.append();
      }
      t.buildIndex();
    }
    {
      TableWriter t(folder, "Sample_Project.dbf", Layout(Table::Project));
      for (const auto& [code, client] : std::vector<std::pair<std::string, std::string>>{
               {"p1", "adams"}, {"P2", "adams"}, {"P3", "Baker"}, {"x9", "adams"}}) {
        t.text("PJ_CODE", code).text("PJ_CLIENT", client);
        t.append();
      }
      t.buildIndex();
    }
    {
      // The staff table is written to the installed folder, not the company folder.
      TableWriter t(session.InstalledFolder, "Staff.dbf", Layout(Table::Staff));
      for (const char* number : {"000", "001", "002", "003"}) {
        t.text("EMPNUMBER", number);
        t.append();
      }
      t.buildIndex();
    }
    // Every test starts from an empty slip table unless it writes its own.
    writeSlips({});
  }
  void writeSlips(const std::vector<SlipRow>& rows) {
    TableWriter t(session.CompanyFolder, "Sample_Slip.dbf", Layout(Table::Slip));
    for (const SlipRow& r : rows) {
      t.number("SL_NUMBER", r.number).text("SL_CLIENT", r.client).text("SL_PROJECT", r.project);
      t.text("SL_ACT", r.activity).text("SL_EMPLOY", r.staff).number("SL_STATUS", r.status);
      if (r.year) t.date("SL_DATEBEG", r.year, r.month, r.day);
      t.append();
    }
    t.buildIndex();
  }
  void open() { ASSERT_TRUE(tables.Open(session)); }

  // Every code a walker accepts, from the first call on.
  static std::vector<std::string> walk(qn::TQnTable& table, const char* field, const std::function<bool(bool)>& next) {
    std::vector<std::string> codes;
    // Loops until Eof rather than until a false return, because false can mean only that the
    // current record is left out.
    for (bool found = next(true); !table.Eof(); found = next(false))
      if (found) codes.push_back(qn::RTrim(table.FieldByName(field).AsString()));
    return codes;
  }

  ReportTables tables;
};

using Codes = std::vector<std::string>;

TEST_F(RecordWalkersTest, MasterWalkersKeepTheirRangesAsTheyCompare) {
  open();
  // DefaultOptions spans each master from its first to its last record, so the client range is
  // "adams".."Evans".
  ReportOptions options = DefaultOptions(tables);
  EXPECT_EQ(options.ClientFrom, "adams");
  EXPECT_EQ(options.ClientTo, "Evans");
  RecordWalkers walkers(tables, options);
  struct Case {
    const char* what;
    std::function<void(ReportOptions&)> set;
    qn::TQnTable& table;
    const char* field;
    std::function<bool(bool)> next;
    Codes expected;
  };
  const auto clients = [&](bool first) { return walkers.NextClientInRange(first); };
  const auto activities = [&](bool first) { return walkers.NextActivityInRange(first); };
  const auto staff = [&](bool first) { return walkers.NextStaffInRange(first); };
  const auto projects = [&](bool first) { return walkers.NextProjectInRange(first); };
  // Traces: "d".."b" seeks "D" and ends at once since "DUNN" > "B"; activities "b".."R" seek "B",
  // passing ADMIN, and end on research; projects from "y" seek past x9 straight to Eof.
  const Case cases[] = {
      {"clients: upper-cased, inactive left out", [](ReportOptions& o) { o.ClientFrom = "b", o.ClientTo = "d"; },
       tables.Client, "NUMBER", clients, {"Baker"}},
      {"clients with inactives", [](ReportOptions& o) { o.ClientFrom = "B", o.ClientTo = "dunn", o.IncludeInactives = true; },
       tables.Client, "NUMBER", clients, {"Baker", "COLE", "dunn"}},
      {"clients of cycle 1", [](ReportOptions& o) { o.CycleFrom = o.CycleTo = 1; }, tables.Client, "NUMBER", clients,
       {"adams", "Evans"}},
      {"clients: start after end", [](ReportOptions& o) { o.ClientFrom = "d", o.ClientTo = "b"; }, tables.Client,
       "NUMBER", clients, {}},
      // Activities compare as stored: "research" lies above "R".
      {"activities as stored", [](ReportOptions& o) { o.ActivityFrom = "b", o.ActivityTo = "R"; }, tables.Activity,
       "ACTIVITY", activities, {"Copy", "FILING"}},
      {"every activity", [](ReportOptions&) {}, tables.Activity, "ACTIVITY", activities,
       {"ADMIN", "Copy", "FILING", "research"}},
      {"timekeepers", [](ReportOptions& o) { o.StaffFrom = "001", o.StaffTo = "002"; }, tables.Staff, "EMPNUMBER",
       staff, {"001", "002"}},
      {"projects upper-cased", [](ReportOptions& o) { o.ProjectFrom = "p2", o.ProjectTo = "p3"; }, tables.Project,
       "PJ_CODE", projects, {"P2", "P3"}},
      {"projects beyond every code", [](ReportOptions& o) { o.ProjectFrom = "y"; }, tables.Project, "PJ_CODE",
       projects, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The walker holds a reference to `options`, so each reset and change takes effect without a
    // new walker.
    options = DefaultOptions(tables);
    c.set(options);
    EXPECT_EQ(walk(c.table, c.field, c.next), c.expected);
    EXPECT_TRUE(c.table.Eof()) << "the walk ends at the table's end";
    // A call at Eof moves nowhere and returns false.
    EXPECT_FALSE(c.next(false)) << "a call after the end stays there";
    EXPECT_TRUE(c.table.Eof());
  }
}

TEST_F(RecordWalkersTest, ClientProjectsStopAtAnotherClientOrTheRangeEnd) {
  open();
  ReportOptions options = DefaultOptions(tables);
  RecordWalkers walkers(tables, options);
  // Walking a client's projects needs the PJ_CLIENT order; Open leaves Project on PJ_CODE.
  tables.Project.SetIndexName("PJ_CLIENT");
  const auto projectsOf = [&](const std::string& client, const std::string& from, const std::string& to) {
    EXPECT_TRUE(tables.Client.FindKey(qn::Upper(client)));
    options.ProjectFrom = from;
    options.ProjectTo = to;
    Codes codes;
    for (bool found = walkers.NextClientProjectInRange(true); found; found = walkers.NextClientProjectInRange(false))
      codes.push_back(qn::RTrim(tables.Project.FieldByName("PJ_CODE").AsString()));
    return codes;
  };
  // "Baker" sorts before "adams" by character code: its list ends on adams's first project.
  EXPECT_EQ(projectsOf("Baker", "", "ZZ"), Codes{"P3"});
  EXPECT_FALSE(tables.Project.Eof()) << "another client's project ends the list without moving";
  EXPECT_EQ(qn::RTrim(tables.Project.FieldByName("PJ_CLIENT").AsString()), "adams");
  // p1 lies below the range and is skipped; x9 lies above it and ends the list.
  EXPECT_EQ(projectsOf("adams", "P2", "p5"), Codes{"P2"});
  // x9 lying above "P5" ended the whole table, not just adams's list.
  EXPECT_TRUE(tables.Project.Eof());
  EXPECT_EQ(projectsOf("dunn", "", "ZZ"), Codes{}) << "a client without projects";
}

TEST_F(RecordWalkersTest, SlipFilterTable) {
  // Each row differs from slip 1 in one field, so each case isolates one check.
  const std::vector<SlipRow> rows = {
      {1, "adams", "P1", "ADMIN", "001", 2026, 3, 1, 0},   {2, "adams", "P1", "ADMIN", "001", 2025, 12, 31, 0},
      {3, "adams", "P1", "ADMIN", "001", 2026, 12, 31, 0}, {4, "adams", "P1", "zzz", "001", 2026, 3, 1, 0},
      {5, "adams", "P1", "copy", "001", 2026, 3, 1, 0},    {6, "adams", "P1", "ADMIN", "", 2026, 3, 1, 0},
      {7, "adams", "P1", "ADMIN", "003", 2026, 3, 1, 0},   {8, "adams", "P1", "ADMIN", "000", 2026, 3, 1, 0},
      {9, "adams", "  ", "ADMIN", "001", 2026, 3, 1, 0},   {10, "adams", "p2", "ADMIN", "001", 2026, 3, 1, 0},
      {11, "adams", "x9", "ADMIN", "001", 2026, 3, 1, 0},  {12, "adams", "P1", "ADMIN", "001", 2026, 3, 1, 9},
      {13, "adams", "P1", "ADMIN", "001", 2026, 3, 1, 5},  {14, "adams", "P1", "Copy", "001", 2026, 3, 1, 0},
      {15, "adams", "P1", "FILING", "001", 2026, 3, 1, 1}, {16, "adams", "P1", "nothing", "001", 2026, 3, 1, 2},
  };
  writeSlips(rows);
  open();
  // Ranges that every field of slip 1 falls inside; the dates cover 2026 inclusive.
  const auto base = [&] {
    ReportOptions o = DefaultOptions(tables);
    o.StartDate = data::EncodeDate(2026, 1, 1);
    o.EndDate = data::EncodeDate(2026, 12, 31);
    o.ActivityFrom = "ADMIN";
    o.ActivityTo = "RESEARCH";
    o.StaffFrom = "001";
    o.StaffTo = "002";
    o.ProjectFrom = "P1";
    o.ProjectTo = "P3";
    return o;
  };
  const auto none = [](ReportOptions&) {};
  struct Case {
    int slip;
    const char* what;
    std::function<void(ReportOptions&)> set;
    bool fails;
  };
  // Worked cases: slip 3's last day passes since EndDate is inclusive; slip 5's "copy" compares as
  // "COPY"; slip 12 has status 9, fourth in kReportStatuses, so IncludeStatus[3] governs it; slip
  // 13's status 5 passes even with every IncludeStatus false; slip 15's FILING has type 0,
  // untouched by either type switch.
  const Case cases[] = {
      {1, "inside every range", none, false},
      {2, "dated before the range", none, true},
      {3, "on the range's last day", none, false},
      {4, "activity above the range", none, true},
      {5, "activity in other case", none, false},
      {6, "no timekeeper passes the lower bound", none, false},
      {6, "no timekeeper: blank start of range", [](ReportOptions& o) { o.StaffFrom = ""; }, false},
      {7, "timekeeper above the range", none, true},
      {8, "timekeeper below the range", none, true},
      {9, "unassigned, included", none, false},
      {9, "unassigned, not included", [](ReportOptions& o) { o.IncludeUnassigned = false; }, true},
      {10, "project in other case", none, false},
      {11, "project above the range", none, true},
      {12, "billed slips left out", [](ReportOptions& o) { o.IncludeStatus[3] = false; }, true},
      {12, "billed slips included", none, false},
      {13, "a status the options do not name", [](ReportOptions& o) { o.IncludeStatus = {}; }, false},
      {14, "expense activity, expenses left out", [](ReportOptions& o) { o.IncludeExpense = false; }, true},
      {1, "billable activity, billable left out", [](ReportOptions& o) { o.IncludeBillable = false; }, true},
      {15, "activity of no type, both types left out",
       [](ReportOptions& o) { o.IncludeBillable = o.IncludeExpense = false; }, false},
      {15, "on hold left out", [](ReportOptions& o) { o.IncludeStatus[1] = false; }, true},
      {1, "activity range whose start lies after its end",
       [](ReportOptions& o) { o.ActivityFrom = "R", o.ActivityTo = "B"; }, true},
      {1, "date range whose start lies after its end", [](ReportOptions& o) { std::swap(o.StartDate, o.EndDate); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.slip) + ": " + c.what);
    ReportOptions options = base();
    c.set(options);
    // Open puts Slip on SL_NUMBER, so FindKey takes the slip number as text.
    ASSERT_TRUE(tables.Slip.FindKey(std::to_string(c.slip)));
    EXPECT_EQ(SlipFailsFilter(options, tables.Slip, tables.ActivityLookup), c.fails);
  }
  // A missing activity leaves the lookup where it was: the type of the record it stands on
  // decides (here an expense activity).
  ReportOptions noExpenses = base();
  noExpenses.ActivityTo = "ZZZZ";
  noExpenses.IncludeExpense = false;
  // Parks the lookup on Copy, type 3, before moving to the slip whose activity has no record.
  ASSERT_TRUE(tables.ActivityLookup.FindKey("COPY"));
  ASSERT_TRUE(tables.Slip.FindKey("16"));
  EXPECT_TRUE(SlipFailsFilter(noExpenses, tables.Slip, tables.ActivityLookup));
}

TEST_F(RecordWalkersTest, SlipWalksFollowTheChosenOrder) {
  // Slip 3 is dated 2020, so every walk drops it; slip 4 is timekeeper 002's only slip.
  writeSlips({{1, "adams", "", "ADMIN", "001", 2026, 3, 1, 0},
              {2, "Baker", "", "ADMIN", "001", 2026, 3, 1, 0},
              {3, "adams", "", "ADMIN", "001", 2020, 3, 1, 0},
              {4, "adams", "", "Copy", "002", 2026, 3, 2, 0},
              {5, "COLE", "", "Copy", "001", 2026, 3, 2, 0}});
  open();
  ReportOptions options = DefaultOptions(tables);
  options.StartDate = data::EncodeDate(2026, 1, 1);
  options.EndDate = data::EncodeDate(2026, 12, 31);
  RecordWalkers walkers(tables, options);
  const auto slips = [&](const char* order) {
    // NextSlipInRange picks its start and stop from the tag set here.
    tables.Slip.SetIndexName(order);
    Codes numbers;
    // Stops at the first false, since a slip walk returns false at another master's slip without
    // reaching Eof.
    for (bool found = walkers.NextSlipInRange(true); found; found = walkers.NextSlipInRange(false))
      numbers.push_back(qn::RTrim(tables.Slip.FieldByName("SL_NUMBER").AsString()));
    return numbers;
  };
  // By character code "Baker" and "COLE" come before "adams".
  ASSERT_TRUE(tables.Client.FindKey("BAKER"));
  EXPECT_EQ(slips("SL_CLIENT"), Codes{"2"});
  EXPECT_FALSE(tables.Slip.Eof()) << "stops on the next client's slip";
  EXPECT_EQ(qn::RTrim(tables.Slip.FieldByName("SL_CLIENT").AsString()), "COLE");
  ASSERT_TRUE(tables.Client.FindKey("ADAMS"));
  EXPECT_EQ(slips("SL_CLIENT"), (Codes{"1", "4"})) << "slip 3 lies outside the dates";
  ASSERT_TRUE(tables.Activity.FindKey("COPY"));
  // Slips 4 and 5 follow each other on the activity tag though their clients differ.
  EXPECT_EQ(slips("SL_ACTONLY"), (Codes{"4", "5"}));
  ASSERT_TRUE(tables.Staff.FindKey("002"));
  EXPECT_EQ(slips("SL_EMPLOY"), (Codes{"4"}));
  ASSERT_TRUE(tables.Client.FindKey("DUNN"));
  EXPECT_EQ(slips("SL_CLIENT"), Codes{}) << "a client without slips";
  // With no master, SL_NUMBER walks every slip in the dates through to Eof.
  EXPECT_EQ(slips("SL_NUMBER"), (Codes{"1", "2", "4", "5"}));
  EXPECT_TRUE(tables.Slip.Eof());
}

// A timekeeper's slips of the date range, in record order whatever their clients, without a
// walk through the slips of his years outside it.
TEST_F(RecordWalkersTest, ATimekeepersSlipsOfTheRangeAreReadWithoutHisHistory) {
  std::vector<SlipRow> rows;
  int number = 0;
  // 312 slips of timekeeper 001 before the range, switching between adams and Baker by month.
  for (int year = 2000; year < 2026; ++year)
    for (int month = 1; month <= 12; ++month) rows.push_back({++number, month % 2 ? "adams" : "Baker", "", "ADMIN", "001", year, month, 5, 0});
  // Slip 313 is dated after slip 314 yet comes first: the walk gives record order.
  rows.push_back({++number, "adams", "", "ADMIN", "001", 2026, 3, 31, 0});
  rows.push_back({++number, "Baker", "", "ADMIN", "001", 2026, 3, 1, 0});
  // Timekeeper 002's slip in the range must not appear in 001's walk.
  rows.push_back({++number, "adams", "", "ADMIN", "002", 2026, 3, 15, 0});
  writeSlips(rows);
  open();
  ReportOptions options = DefaultOptions(tables);
  options.StartDate = data::EncodeDate(2026, 3, 1);
  options.EndDate = data::EncodeDate(2026, 3, 31);
  RecordWalkers walkers(tables, options);
  tables.Slip.SetIndexName("SL_EMPLOY");
  int read = 0;
  // Counts each record the table reads through the callback, to show the walk skips 001's earlier
  // slips.
  tables.Slip.SetFilterCallback([&read](qn::TQnTable&) { return ++read, true; });
  ASSERT_TRUE(tables.Staff.FindKey("001"));
  Codes numbers;
  for (bool found = walkers.NextSlipInRange(true); found; found = walkers.NextSlipInRange(false))
    numbers.push_back(qn::RTrim(tables.Slip.FieldByName("SL_NUMBER").AsString()));
  // `number` is 315 here, so the expected slips are 313 and 314.
  EXPECT_EQ(numbers, (Codes{std::to_string(number - 2), std::to_string(number - 1)}));
  EXPECT_TRUE(tables.Slip.Eof());
  // A few records about each client's seeks and the walk's end, not his 312 slips before.
  EXPECT_LT(read, 50) << "of " << number << " slips";
}

}  // namespace
}  // namespace company::reports

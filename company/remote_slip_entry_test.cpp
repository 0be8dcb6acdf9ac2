/*
 * Checks the slip-form rules: first the hours and money arithmetic as plain functions, then, on a
 * small remote data file the fixture loads, a new slip's defaults, the order of the checks before
 * storing, and a form's trip through a stored slip, a save and a reload. NewSlip, RateEntries,
 * CheckSlip and LoadSlip work on the tables' current records, so the tests place those records
 * with Locate, First or Last before each call.
 */
#include "company/remote_slip_entry.h"

#include "company/helpers.h"
#include "engine/dataset/dataset_testing.h"
#include "platform/data/number_format.h"
#include "platform/os/replacing_file.h"

namespace company {
namespace {

// Each case gives the same hours and rate text to both functions. The total is compared in cents
// times 100, because a Currency counts ten-thousandths: FromUnits(17500 * 100) is 175.00. The
// total uses the converted, rounded hours. 2:20 becomes 2.33, and 2.33 × 90 is 209.70, not the
// 210.00 of exact thirds. In the same way, 1:01 rounds to 1.02 hours, and 1.02 × 0.10 is 0.102, so
// 10 cents.
TEST(RemoteSlipArithmetic, HoursAndTotals) {
  struct Case {
    const char* hours;
    const char* rate;
    const char* converted;
    std::int64_t totalCents;
  };
  const Case cases[] = {
      {"1:45", "100", "1.75", 17500},     {"1.75", "$100.00", "1.75", 17500}, {"2:20", "90", "2.33", 20970},
      {" 1:30 ", "$1,000.00", "1.5", 150000}, {"0:00", "100", "0", 0},        {"", "100", "", 0},
      {"1:01", "0.10", "1.02", 10},       {"abc", "100", "abc", 0},          {"1:45", "x", "1.75", 0},
      {"0.5", "0.01", "0.5", 1},  // half a cent rounds away from zero
      // The product is money first (four decimals: 0.0050), then cents.
      {"0.333", "0.015", "0.333", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertHoursText(c.hours), c.converted) << c.hours;
    EXPECT_EQ(SlipTotal(c.hours, c.rate), data::Currency::FromUnits(c.totalCents * 100)) << c.hours << " x " << c.rate;
  }
}

// Position and code map both ways for the four sources: code 1 sits at position 1, code 4 at the
// fixed-amount position, and code 0 has no position. EntryRate drops the money sign and the
// grouping, so "$1,250.50" is 12505000 ten-thousandths, and it gives zero for text that holds no
// rate. SelectRate finds a listed rate without growing the list. A rate that is not listed is
// appended as a one-time entry, whose text here keeps two leading blanks.
TEST(RemoteSlipArithmetic, RateSourcesAndEntries) {
  for (int code : {2, 1, 3, 4}) EXPECT_EQ(RateSourceCode(RateSourcePosition(code)), code);
  EXPECT_EQ(RateSourcePosition(0), -1);
  EXPECT_EQ(RateSourcePosition(1), 1);
  EXPECT_EQ(RateSourcePosition(4), kFixedAmountPosition);

  EXPECT_EQ(EntryRate("$1,250.50 - Partner"), data::Currency::FromUnits(12505000));
  EXPECT_EQ(EntryRate("garbage"), data::Currency());

  std::vector<std::string> entries = {"$100.00 - Standard", "$150.00 - Senior"};
  EXPECT_EQ(SelectRate(entries, "$150.00"), 1);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(SelectRate(entries, "$75.00"), 2);
  EXPECT_EQ(entries[2], "  $75.00 - One-Time Rate");
}

// Before each test, loads a file whose terminology renames client, activity and timekeeper, so the
// check messages show those words. C1 is taxable and carries the fixed-amount source (code 4). C2
// is not taxable and uses client rates. The third client's 25-character ID tests how a project's
// client is compared. RES is taxable, with a fixed amount of 250. TRV is the activity the store
// test treats as an expense. P1, P2 and P3 belong to C1, C2 and the long client, and the file has
// no slips.
class RemoteSlipEntryTest : public dataset_testing::DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    const std::string text =
        "[Terminology]\r\nClient=Matter\r\nActivity=Task\r\nTimekeeper=Lawyer\r\n[Company Settings]\r\n"
        "CompanyName=Acme\r\n[Clients]\r\n"
        "C1\tFixed Co\t\t\t\t\t\t\t\t\tY\tO\t100\t150\t0\t0\t0\tStandard\tSenior\t\t\t\t2\t4\r\n"
        "C2\tHourly Co\t\t\t\t\t\t\t\t\tN\tO\t120\t0\t0\t0\t0\tStandard\t\t\t\t\t1\t1\r\n"
        "LONGCLIENTIDENTIFIER12345\tLong Co\t\t\t\t\t\t\t\t\tN\tO\t120\t0\t0\t0\t0\tStandard\t\t\t\t\t1\t1\r\n"
        "[Activities]\r\n"
        "RES\tResearch\tY\tO\t250\t2\t1.5\t90\t0\t0\t0\t0\tHourly\t\t\t\t\t1\r\n"
        "TRV\tTravel\tN\tO\t0\t1\t0\t0\t0\t0\t0\t0\t\t\t\t\t\t3\r\n"
        "[Timekeepers]\r\nAnn Lee\tAL\tO\t200\t0\t0\t0\t0\tPartner\t\t\t\t\r\n"
        "[Projects]\r\nP1\tAudit\tC1\tO\r\nP2\tMove\tC2\tO\r\nP3\tLong\tLONGCLIENTIDENTIFIER12345\tO\r\n[Slips]\r\n";
    path = dir.path() / "field.tim";
    ASSERT_EQ(os::replaceFileContents(path, text), 0);
    owner = std::make_unique<RemoteTables>();
    const RemoteFileResult loaded = owner->Load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.detail;
  }
  // This form passes every check once its client and project agree. It uses timekeeper AL, the
  // client-rate source at position 1, and a rate, hours and total that match: 1:45 at $100.00 is
  // $175.00. Each case changes one field to reach one check.
  RemoteSlipForm filled(const char* client, const char* activity, const char* project) {
    RemoteSlipForm form;
    form.client = client;
    form.activity = activity;
    form.project = project;
    form.timekeeper = "AL";
    form.rateSource = 1;
    form.rate = "$100.00";
    form.hours = "1:45";
    form.total = "$175.00";
    return form;
  }
  std::filesystem::path path;
  std::unique_ptr<RemoteTables> owner;  // made once the engine runs
};

// For C1, whose source is the fixed amount, the rate is zero money and the total is RES's fixed
// 250.00 (2500000 units). RateEntries lists the nonzero rates of the current timekeeper (position
// 0), client (position 1) or activity (position 2), and C1's zero rates are skipped.
TEST_F(RemoteSlipEntryTest, NewSlipFollowsTheClientsRateSource) {
  RemoteTables& tables = *owner;
  ASSERT_TRUE(tables.VClients.Locate("NUMBER", {"C1"}, 0));
  ASSERT_TRUE(tables.VActivities.Locate("ACTIVITY", {"RES"}, 0));
  const RemoteSlipForm fixed = NewSlip(tables, data::EncodeDate(2026, 3, 15));
  EXPECT_EQ(fixed.rateSource, kFixedAmountPosition);
  EXPECT_EQ(fixed.rate, MoneyText({}));
  EXPECT_EQ(fixed.total, MoneyText(data::Currency::FromUnits(2500000)));
  EXPECT_EQ(fixed.date, data::EncodeDate(2026, 3, 15));
  EXPECT_EQ(fixed.status, 2);
  EXPECT_TRUE(fixed.taxable);
  EXPECT_EQ(RateEntries(tables, kFixedAmountPosition), std::vector<std::string>{});
  EXPECT_EQ(RateEntries(tables, 1), (std::vector<std::string>{"$100.00 - Standard", "$150.00 - Senior"}));
  EXPECT_EQ(RateEntries(tables, 0), std::vector<std::string>{"$200.00 - Partner"});
  EXPECT_EQ(RateEntries(tables, 2), std::vector<std::string>{"$90.00 - Hourly"});

  // Only the client moves here and RES stays current, so the untaxed slip is due to C2 alone. A
  // last-slip date of 0 gives today.
  ASSERT_TRUE(tables.VClients.Locate("NUMBER", {"C2"}, 0));
  const RemoteSlipForm hourly = NewSlip(tables, 0);
  EXPECT_EQ(hourly.rateSource, 1);
  EXPECT_EQ(hourly.date, CurrentDate());
  EXPECT_FALSE(hourly.taxable);  // the client is not taxable
}

// CheckSlip reports only the first problem. An empty form names the missing activity before the
// client. Next come the timekeeper, then a project of another client or a project that does not
// exist, then a total too large for a slip. The nouns in the messages come from the file's
// terminology, and a blank project passes.
TEST_F(RemoteSlipEntryTest, ChecksComeInOrderWithTheFilesWords) {
  RemoteTables& tables = *owner;
  struct Case {
    RemoteSlipForm form;
    SlipProblem::Field field;
    std::string message;
  };
  RemoteSlipForm noTimekeeper = filled("C1", "RES", "");
  noTimekeeper.timekeeper = "";
  RemoteSlipForm hugeTotal = filled("C1", "RES", "");
  hugeTotal.total = "123456.00";
  const Case cases[] = {
      {filled("", "", ""), SlipProblem::Activity,
       "The Form is incomplete.  An Task must be assigned to this slip prior to saving."},
      {filled("", "RES", ""), SlipProblem::Client,
       "The Form is incomplete.  A Matter must be assigned to this slip prior to saving."},
      {noTimekeeper, SlipProblem::Timekeeper,
       "The Form is incomplete.  A Lawyer must be assigned to this slip prior to saving."},
      {filled("C1", "RES", "P2"), SlipProblem::Project,
       "The selected project does not belong to the selected client.  Please select another project."},
      {filled("C1", "RES", "NOPE"), SlipProblem::Project,
       "The selected project does not belong to the selected client.  Please select another project."},
      {hugeTotal, SlipProblem::Total, "The total 123456.00 is too large for a slip."},
      {filled("C1", "RES", "P1"), SlipProblem::None, ""},
      {filled("C2", "RES", ""), SlipProblem::None, ""},
      // The project's client field holds 20 of the ID's 25 characters.
      {filled("LONGCLIENTIDENTIFIER12345", "RES", "P3"), SlipProblem::None, ""},
      {filled("C1", "RES", "P3"), SlipProblem::Project,
       "The selected project does not belong to the selected client.  Please select another project."},
  };
  for (const Case& c : cases) {
    const SlipProblem problem = CheckSlip(tables, c.form);
    EXPECT_EQ(problem.field, c.field) << c.message;
    EXPECT_EQ(problem.message, c.message);
  }
}

// Adding appends to VSlips, which keeps the order of entry, so First is the work slip and Last the
// travel slip. StoreSlip writes the converted hours back into the form. Only the expense activity
// TRV puts its total into SL_EXPAMT. LoadSlip moves the client list to the slip's client, so
// VClients shows C1 again after the C2 slip was stored.
TEST_F(RemoteSlipEntryTest, StoredSlipsReadBackAndExpensesCarryTheirTotal) {
  RemoteTables& tables = *owner;
  RemoteSlipForm work = filled("C1", "RES", "P1");
  work.date = data::EncodeDate(2026, 3, 15);
  work.note = "call\twith client";
  StoreSlip(tables, work, true);
  EXPECT_EQ(work.hours, "1.75");
  RemoteSlipForm travel = filled("C2", "TRV", "");
  travel.total = "$42.50";
  StoreSlip(tables, travel, true);
  ASSERT_EQ(tables.VSlips.RecordCount(), 2);

  tables.VSlips.First();
  EXPECT_EQ(tables.VSlips.GetRealField("SL_EXPAMT"), 0.0);
  const RemoteSlipForm back = LoadSlip(tables);
  EXPECT_EQ(back.client, "C1");
  EXPECT_EQ(back.project, "P1");
  EXPECT_EQ(back.hours, "1.75");
  EXPECT_EQ(back.rate, "$100.00");
  EXPECT_EQ(back.total, "$175.00");
  EXPECT_EQ(back.rateSource, 1);
  EXPECT_EQ(back.date, data::EncodeDate(2026, 3, 15));
  EXPECT_EQ(back.note, "call\twith client");
  EXPECT_EQ(tables.VClients.GetCField("NAME").substr(0, 8), "Fixed Co");  // the lists follow the slip

  tables.VSlips.Last();
  EXPECT_EQ(tables.VSlips.GetRealField("SL_EXPAMT"), 42.5);
  EXPECT_EQ(LoadSlip(tables).date, CurrentDate());  // no date given: today

  // An edit rewrites the current slip rather than adding one.
  RemoteSlipForm edited = LoadSlip(tables);
  // 0:30 is stored as 0.5 decimal hours, over the last slip.
  edited.hours = "0:30";
  StoreSlip(tables, edited, false);
  EXPECT_EQ(tables.VSlips.RecordCount(), 2);
  EXPECT_EQ(tables.VSlips.GetRealField("SL_HOURS"), 0.5);

  // Saved, every slip is "N" and the note's TAB became a blank.
  ASSERT_TRUE(tables.Save(path).ok());
  RemoteTables again;
  ASSERT_TRUE(again.Load(path).ok());
  again.VSlips.First();
  EXPECT_EQ(again.VSlips.GetCField("REMOTESTAT"), "N");
  EXPECT_EQ(Trim(again.VSlips.GetCField("NOTE")), "call with client");
}

}  // namespace
}  // namespace company

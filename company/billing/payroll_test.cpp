// The payroll time export over a few timekeepers and slips: which hours each form of the file
// takes for a range, the text of the hours, the bytes of the file and who may read it.
#include "company/billing/payroll.h"

#include "company/billing/payroll_testing.h"
#include "platform/os/codepage.h"

namespace company::billing {
namespace {


data::Currency H(const char* text) { return *data::Currency::Parse(text); }

using PayrollTest = PayrollCompanyFixture;

TEST_F(PayrollTest, EachFormTakesTheHoursOfTheRangeInSsnOrder) {
  const data::TDateTime march1 = data::EncodeDate(year, 3, 1), march31 = data::EncodeDate(year, 3, 31);
  struct Case {
    const char* name;
    PayrollCriteria criteria;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"summarized", {"ADAMS", "DIAZ", march1, march31, false}, {"111-11-1111\t\t10\t", "222-22-2222\t\t\t8.5"}},
      {"detailed",
       {"ADAMS", "DIAZ", march1, march31, true},
       {"111-11-1111\tD100\t6\t", "111-11-1111\tD200\t4\t", "222-22-2222\tD100\t\t7.5", "222-22-2222\t\t\t1"}},
      {"one timekeeper, named in lower case", {"baker ", " baker", march1, march31, false}, {"222-22-2222\t\t\t8.5"}},
      {"empty date pickers", {"ADAMS", "DIAZ", 0, 0, false}, {"111-11-1111\t\t10\t", "222-22-2222\t\t\t11.75"}},
      {"one day", {"ADAMS", "DIAZ", data::EncodeDate(year, 3, 5), data::EncodeDate(year, 3, 5), true}, {"111-11-1111\tD200\t4\t"}},
      {"nobody in the range", {"E", "Z", march1, march31, false}, {}},
  };
  PayrollExport payroll(session);
  ASSERT_TRUE(payroll.OpenTables());
  EXPECT_EQ(payroll.TimekeeperIds(), (std::vector<std::string>{"ADAMS", "BAKER", "CHEN", "DIAZ"}));
  for (const Case& c : cases) {
    int advanced = 0;
    EXPECT_EQ(payroll.Lines(c.criteria, '.', [&] { ++advanced; }), c.lines) << c.name;
    EXPECT_EQ(advanced, 4) << c.name;
  }
  EXPECT_EQ(payroll.Lines({"ADAMS", "DIAZ", march1, march31, false}, ','),
            (std::vector<std::string>{"111-11-1111\t\t10\t", "222-22-2222\t\t\t8,5"}));
}

// Slips of several clients: the range's first and last days count and the days around them
// do not, a timekeeper whose slips all lie outside writes no line, and the detailed lines
// of a timekeeper follow the slips' record order whatever their clients.
TEST_F(PayrollTest, TheRangeTakesItsFirstAndLastDaysOfEveryClient) {
  write(session.CompanyFolder, "Sample_Slip", Table::Slip, [this](TableWriter& w) {
    const auto slip = [&](const char* client, const char* who, const char* activity, double hours, int m, int d) {
      w.text("SL_CLIENT", client).text("SL_EMPLOY", who).text("SL_ACT", activity).number("SL_HOURS", hours);
      w.date("SL_DATEBEG", year, m, d).append();
    };
    slip("BETA", "ADAMS", "CONSULT", 2, 3, 31);
    slip("ALPHA", "ADAMS", "RESEARCH", 3, 3, 1);
    slip("ALPHA", "ADAMS", "CONSULT", 5, 2, 28);
    slip("BETA", "ADAMS", "CONSULT", 7, 4, 1);
    slip("ALPHA", "BAKER", "CONSULT", 1, 2, 28);
    slip("GAMMA", "BAKER", "CONSULT", 1, 4, 1);
    slip("GAMMA", "DIAZ", "CONSULT", 1.5, 3, 31);
    slip("ALPHA", "DIAZ", "RESEARCH", 0.5, 3, 1);
    slip("", "ADAMS", "CONSULT", 0.25, 3, 15);
  });
  PayrollExport payroll(session);
  ASSERT_TRUE(payroll.OpenTables());
  const data::TDateTime march1 = data::EncodeDate(year, 3, 1), march31 = data::EncodeDate(year, 3, 31);
  EXPECT_EQ(payroll.Lines({"ADAMS", "DIAZ", march1, march31, true}, '.'),
            (std::vector<std::string>{"000-00-0001\tD100\t\t1.5", "000-00-0001\tD200\t\t0.5", "111-11-1111\tD100\t2\t",
                                      "111-11-1111\tD200\t3\t", "111-11-1111\tD100\t0.25\t"}));
  EXPECT_EQ(payroll.Lines({"ADAMS", "DIAZ", march1, march31, false}, '.'),
            (std::vector<std::string>{"000-00-0001\t\t\t2", "111-11-1111\t\t5.25\t"}));
}

TEST_F(PayrollTest, TheFileIsWrittenWholeWithCrLfForItsOwnerOnly) {
  PayrollExport payroll(session);
  ASSERT_TRUE(payroll.OpenTables());
  EXPECT_EQ(payroll.FilePath(), session.InstalledFolder / "TimeCloc.txt");
  payroll.Write({"111-11-1111\t\t10\t", "222-22-2222\t\t\t8.5"});
  EXPECT_EQ(fileBytes(), "111-11-1111\t\t10\t\r\n222-22-2222\t\t\t8.5\r\n");
  EXPECT_EQ(fileMode(), 0600u);

  // A file others could read is replaced by one they cannot.
  ::chmod(payroll.FilePath().c_str(), 0644);
  payroll.Write({"222-22-2222\t\t\t1"});
  EXPECT_EQ(fileBytes(), "222-22-2222\t\t\t1\r\n");
  EXPECT_EQ(fileMode(), 0600u);

  // A file that cannot be written is reported, and the old one stays.
  ::chmod(session.InstalledFolder.c_str(), 0500);
  if (::access(session.InstalledFolder.c_str(), W_OK) != 0) {
    EXPECT_THROW(payroll.Write({"111-11-1111\t\t3\t"}), os::DosError);
    EXPECT_EQ(fileBytes(), "222-22-2222\t\t\t1\r\n");
  }
  ::chmod(session.InstalledFolder.c_str(), 0700);
}

// A field holding TAB, CR or LF would split its line: the export names the record and no
// line is handed on to be written. A timekeeper without hours in the range writes no line
// and is not refused.
TEST_F(PayrollTest, AFieldHoldingASeparatorRefusesTheExportNamingItsRecord) {
  const data::TDateTime march1 = data::EncodeDate(year, 3, 1), march31 = data::EncodeDate(year, 3, 31);
  const std::string end = ", which would break the lines of " + os::pathText(session.InstalledFolder / "TimeCloc.txt") + ".  Nothing was written.";
  struct Case {
    const char* name;
    const char* bakerSsn;
    const char* consultDepartment;
    bool detailed;
    std::string error;  // empty: exported
  };
  const Case cases[] = {
      {"tab in an SSN", "222\t22-2222", "D100", false, "The Social Security # of Timekeeper BAKER holds a tab or a line break" + end},
      {"line feed in an SSN", "222-22\n2222", "D100", true, "The Social Security # of Timekeeper BAKER holds a tab or a line break" + end},
      {"carriage return in an SSN", "222-22\r2222", "D100", false, "The Social Security # of Timekeeper BAKER holds a tab or a line break" + end},
      {"tab in a department", "222-22-2222", "D1\t00", true, "The PR Expense Account of Activity CONSULT holds a tab or a line break" + end},
      {"line break in a department", "222-22-2222", "D100\r\nX", true, "The PR Expense Account of Activity CONSULT holds a tab or a line break" + end},
      {"a department the summary leaves out", "222-22-2222", "D1\t00", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(session.InstalledFolder, "Staff", Table::Staff, [&](TableWriter& w) {
      w.text("EMPNUMBER", "BAKER").text("SSN", c.bakerSsn).text("EMPPAYTYPE", "H").append();
      w.text("EMPNUMBER", "ZORN").text("SSN", "999\t99").append();  // no slips: no line to refuse
    });
    write(session.CompanyFolder, "Sample_Activity", Table::Activity, [&](TableWriter& w) {
      w.text("ACTIVITY", "CONSULT").number("ACTTYPE", 1).text("ACTEXPACCT", c.consultDepartment).append();
    });
    PayrollExport payroll(session);
    ASSERT_TRUE(payroll.OpenTables());
    const PayrollCriteria criteria{"A", "Z", march1, march31, c.detailed};
    if (c.error.empty()) {
      EXPECT_EQ(payroll.Lines(criteria, '.'), (std::vector<std::string>{"222-22-2222\t\t\t8.5"}));
      continue;
    }
    try {
      payroll.Lines(criteria, '.');
      ADD_FAILURE() << "exported";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), c.error);
    }
  }
}

TEST(Payroll, HoursAreTheirShortestDecimalText) {
  struct Case {
    const char* hours;
    char separator;
    const char* text;
  };
  const Case cases[] = {{"7.5", '.', "7.5"}, {"8", '.', "8"},       {"0.25", '.', "0.25"},   {"10.00", '.', "10"},
                        {"100", '.', "100"}, {"7.5", ',', "7,5"},   {"1234.125", '.', "1234.125"}};
  for (const Case& c : cases) EXPECT_EQ(PayrollHoursText(H(c.hours), c.separator), c.text) << c.hours;
  EXPECT_EQ(PayrollLine("123-45-6789", "D1", true, H("8"), '.'), "123-45-6789\tD1\t8\t");
  EXPECT_EQ(PayrollLine("123-45-6789", "", false, H("8"), '.'), "123-45-6789\t\t\t8");
}

TEST(Payroll, TheDefaultRangeIsTheWholeMonth) {
  struct Case {
    int year, month, day, lastDay;
  };
  const Case cases[] = {{2002, 2, 14, 28}, {2004, 2, 29, 29}, {2002, 12, 31, 31}, {2002, 1, 1, 31}, {2002, 4, 15, 30}};
  for (const Case& c : cases) {
    const auto [first, last] = MonthOf(data::EncodeDate(c.year, c.month, c.day));
    EXPECT_EQ(first, data::EncodeDate(c.year, c.month, 1));
    EXPECT_EQ(last, data::EncodeDate(c.year, c.month, c.lastDay));
  }
}

}  // namespace
}  // namespace company::billing

// The conversion of the earlier version's tables, written by Debian's python3-dbf (dBase III
// with memos), into a new company, read back by python3-dbfread; indexes equal a rebuild and
// the source folder is left byte for byte as it was.
#include "company/conversion.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "company/catalogue_testing.h"
#include "company/conversion_testing.h"
#include "company/helpers.h"
#include "company/index_rebuild_testing.h"
#include "company/passwords.h"
#include "company/staff_testing.h"
#include "tests/file_bytes.h"
#include "tests/testing.h"

namespace company {
namespace {

namespace fs = std::filesystem;

class ConversionTest : public CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    session.Terms = {"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
    source = dir.path() / "v3";
    WriteVersion3Tables(source);
  }

  ConversionOutcome convert() {
    return ConvertData(session, source, [this](const std::string& text) { statuses.push_back(text); });
  }

  // The lines of `facts`, a Python expression over t(name) (a company table's records as
  // python3-dbfread reads them; "Staff" is the installed folder's) giving a list.
  std::string dbfread(const std::string& facts) {
    int exit = 0;
    const std::string out = testing_support::runPython(
        "import dbfread\n"
        "def m(memo): return memo.rstrip('\\x00') if memo else memo  # the blocks' padding\n"
        "def t(name):\n"
        "    path = " + testing_support::pythonQuote((session.InstalledFolder / "Staff.dbf").string()) + " if name == 'Staff' else " +
            testing_support::pythonQuote((session.CompanyFolder / "Acme_").string()) + " + name + '.dbf'\n"
        "    return list(dbfread.DBF(path, encoding='cp1252'))\n"
        "for line in " + facts + ":\n    print(line)\n",
        exit);
    EXPECT_EQ(exit, 0) << out;
    return out;
  }

  // Every file of the source folder with its bytes.
  std::map<std::string, std::string> sourceFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(source)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string{std::istreambuf_iterator<char>(in), {}};
    }
    return files;
  }

  fs::path source;
  std::vector<std::string> statuses;
};

TEST_F(ConversionTest, EveryStepMapsItsTableAndLeavesTheSourceAsItWas) {
  const auto before = sourceFiles();
  const ConversionOutcome outcome = convert();
  EXPECT_TRUE(outcome.complete()) << outcome.Summary();
  EXPECT_EQ(outcome.Summary(),
            "Company Settings: 1 record\n"
            "Activities: 2 records\n"
            "Clients: 2 records\n"
            "Timekeepers: 3 records; skipped 101 is already a timekeeper\n"
            "Unique Numbers: 1 record\n"
            "Projects: 1 record\n"
            "Time Slips: 4 records\n"
            "Invoices: 1 record\n"
            "Payments: 3 records");
  const std::vector<std::string>& steps = ConversionSteps();
  EXPECT_EQ(statuses, std::vector<std::string>(steps.begin() + 1, steps.end()));
  EXPECT_EQ(sourceFiles(), before);  // no byte changed, no index or other file made
  EXPECT_EQ(session.CurrentCompanyName, "Brandt & S\xf6hne");

  EXPECT_EQ(dbfread("[(r['COMPNAME'], r['COMPCITY'], r['USERFIELD1'], r['USERFIELD5'], r['USERFIELD6'], "
                    "r['DEFTAXRATE'], m(r['INVMESS1'])) for r in t('Setup')]"),
            "('Brandt & S\xc3\xb6hne', 'Springfield', 'Matter', 'Office', 'Custom Field 6', 6.25, "
            "'Thank you.\\r\\nPayment is due in 30 days.')\n");
  EXPECT_EQ(dbfread("[(r['ACTIVITY'], r['ACTTYPE'], r['TAXABLE'], r['FLATAMOUNT'], r['ACTRATE1'], r['ACTRATED1'], "
                    "r['ACTRATE5'], r['ACTRATED5'], r['TAXRATENO'], r['DEFSTAT'], r['DEFHOURS']) for r in t('Activity')]"),
            "('CONSULT', 1, 'Y', 0.0, 150.0, 'Partner', 75.5, 'Clerk', 0, 2, 0.0)\n"
            "('COPIES', 3, 'N', 12.5, 0.0, '', 0.0, '', 0, 2, 0.0)\n");
  EXPECT_EQ(dbfread("[(r['NUMBER'], r['ACTIVE'], r['TAXABLE'], r['MISC1'], r['MISC6'], r['MISC7'], m(r['MEMO']), "
                    "r['SETUPDATE'], r['B_RATE2'], r['B_RATE2D'], r['B_RATEDEF'], r['B_RATESRC'], r['TERMS'], "
                    "r['D_ACT3'], r['D_HOURS3'], r['D_TOTAL3'], r['D_CYCLE3'], r['D_EMPLOY3'], r['D_PROJECT3']) "
                    "for r in t('Client')]"),
            "('ACME', 'Y', True, 'one', 'four', 'five', 'Long-standing client.', datetime.date(1999, 3, 14), 120.0, "
            "'Senior', 2, 1, 'Net 30', 'CONSULT', 2.5, 375.0, 2, '101', 'AUDIT')\n"
            "('BAKER', 'N', True, '', '', '', None, None, 0.0, '', 0, 3, '', '', 0.0, 0.0, 0, '', '')\n");
  EXPECT_EQ(dbfread("[(r['PJ_CODE'], r['PJ_CLIENT'], r['PJ_ESTDATE'], r['PJ_ESTHOUR'], r['PJ_ESTCOST'], "
                    "r['PJ_STARTDT'], r['PJ_TOTHOUR'], r['PJ_DONEDT'], r['PJ_TOTCHG']) for r in t('Project')]"),
            "('AUDIT', 'ACME', datetime.date(2001, 6, 30), 40.0, 6000.0, datetime.date(2001, 1, 2), 12.5, None, "
            "1875.0)\n");
  EXPECT_EQ(dbfread("[(r['NEXTSLIP'], r['NEXTINV']) for r in t('Track')]"), "(505, 1207)\n");
  EXPECT_EQ(dbfread("[(r['INV_NUMBER'], r['INV_DATE'], r['INV_DUE'], r['INV_TAXAMT'], r['INV_OTOTAL'], "
                    "r['INV_UTOTAL'], r['POSTEDSTAT'], r['STMTPRINT']) for r in t('Invoice')]"),
            "(1200, datetime.date(2001, 3, 1), datetime.date(2001, 3, 31), 6.25, 100.0, 60.0, 0, False)\n");
  // Each payment gets the next number, in its header and in its one detail record.
  EXPECT_EQ(dbfread("[(r['PMT_UNIQUE'], r['PMT_CHECK'], r['PMT_AMOUNT'], r['PMT_DATE'], r['PMT_TYPE'], r['PMT_ADJ'], "
                    "r['PMT_FUND'], r['POSTEDSTAT'], r['STMTPRINT']) for r in t('PaymentH')] + "
                    "[(r['UNIQUE'], r['INVNUM'], r['AMTPOSTED']) for r in t('PaymentD')]"),
            "(1, '101', 10.0, datetime.date(2001, 4, 1), 1, 0.0, 0.0, 0, False)\n"
            "(2, '102', 20.5, datetime.date(2001, 4, 2), 1, 0.0, 0.0, 0, False)\n"
            "(3, '103', 9.5, datetime.date(2001, 4, 3), 1, 0.0, 0.0, 0, False)\n"
            "(1, 1200, 10.0)\n(2, 1200, 20.5)\n(3, 1200, 9.5)\n");
  for (Table kind : {Table::Activity, Table::Client, Table::Project, Table::Slip, Table::Invoice, Table::PaymentH,
                     Table::PaymentD})
    ExpectIndexEqualsARebuild(session.CompanyFolder, "Acme_" + Layout(kind).name, Layout(kind), dir.path() / "rebuilt");
  // The Staff table's index is made anew by the login's open.
  EXPECT_FALSE(ExpectEveryTimekeeperLogsIn(session, dir.path() / "rebuilt").empty());
}

// The old billed and done flags become the status; every other slip field is copied.
TEST_F(ConversionTest, SlipStatusFollowsTheBilledAndDoneFlags) {
  ASSERT_TRUE(convert().complete());
  EXPECT_EQ(dbfread("[(r['SL_NUMBER'], r['SL_STATUS'], r['SL_INVOICE']) for r in t('Slip')]"),
            "(1, 9, 1200)\n"   // billed and done
            "(2, 9, 1200)\n"   // billed
            "(3, 2, -1)\n"     // done: ready to bill
            "(4, 0, -1)\n");   // neither: pending
  EXPECT_EQ(dbfread("[(r['SL_CLIENT'], r['SL_ACT'], r['SL_RATESRC'], r['SL_DATEBEG'], r['SL_TIMEBEG'], "
                    "r['SL_TIMEEND'], r['SL_HOURS'], r['SL_RATE'], r['SL_TOTAL'], r['SL_EMPLOY'], r['SL_PROJECT'], "
                    "r['SL_TAXABLE'], m(r['SL_DESCINT']), m(r['SL_DESCCLN']), r['SL_EXPAMT'], r['SL_ACCTIME'], "
                    "r['SL_TIMERON']) for r in t('Slip')][:1]"),
            "('ACME', 'CONSULT', 1, datetime.date(2001, 2, 1), '9:00 AM', '10:30 AM', 1.5, 150.0, 225.0, '101', "
            "'AUDIT', 'Y', 'internal 1', 'for the client 1', 0.0, 0.0, 0)\n");
}

// "000" stays the installation's own administrator; levels come from the old security table
// within 1 to 9, and a timekeeper without a record there gets the lowest; passwords are
// hashed, never stored in the clear.
TEST_F(ConversionTest, TimekeepersTakeLevelsAndHashedPasswords) {
  ASSERT_TRUE(convert().complete());
  EXPECT_EQ(dbfread("[(r['EMPNUMBER'], r['EMPNAME'], r['EMPLEVEL'], r['EMPPASS'], r['EMPPAYTYPE'], r['SSN'], "
                    "r['EMPRATE1'], r['EMPRATE1D'], r['EMPRATE5'], r['EMPRATE5D']) for r in t('Staff')]"),
            "('000', 'Administrator', 9, '', 'S', '', 0.0, '', 0.0, '')\n"
            "('101', 'Ann Lee', 5, '', 'S', '123-45-6789', 200.0, 'Court', 90.0, 'Travel')\n"
            "('102', 'Bob Ray', 1, '', 'S', '', 0.0, '', 0.0, '')\n"
            "('103', 'Cy Fox', 9, '', 'S', '', 0.0, '', 0.0, '')\n");
  qn::TQnTable staff("TblStaff");
  ASSERT_TRUE(OpenStaffTable(session, staff));
  std::map<std::string, std::string> hashes;
  for (staff.First(); !staff.Eof(); staff.Next())
    hashes[Trim(staff.FieldByName("EMPNUMBER").AsString())] = Trim(staff.FieldByName(kPasswordHashField).AsString());
  EXPECT_TRUE(PasswordMatches(hashes["101"], "SECRET"));
  EXPECT_FALSE(PasswordMatches(hashes["101"], "other"));
  EXPECT_EQ(hashes["101"].find("secret"), std::string::npos);
  EXPECT_EQ(hashes["102"], "");  // sets a password at the first login
  EXPECT_EQ(hashes["103"], "");
}

TEST_F(ConversionTest, FindsTheSourceByItsSetupTableInAnyCase) {
  EXPECT_TRUE(HasSourceData(source));
  fs::rename(source / "crsetup.dbf", source / "CRSETUP.DBF");
  EXPECT_TRUE(HasSourceData(source));
  fs::remove(source / "CRSETUP.DBF");
  EXPECT_FALSE(HasSourceData(source));
  EXPECT_FALSE(HasSourceData(dir.path() / "nowhere"));
}

TEST_F(ConversionTest, OnlyAnEmptyCompanyIsConvertedInto) {
  EXPECT_EQ(CompanyContents(session), "");
  ASSERT_TRUE(convert().complete());
  EXPECT_EQ(CompanyContents(session),
            "The open company already holds data (Clients, Activities, Projects, Time Slips, Invoices, Payments).  "
            "Convert your v3.x data into a new, empty company, so that nothing is converted twice.");
}

// A damaged, a missing and an incomplete source table each fail their own step, named with
// the table and the reason; the other steps convert, and nothing is made in the source folder.
TEST_F(ConversionTest, AFailedStepIsNamedAndTheOthersConvert) {
  {
    std::ofstream damaged(source / "crclient.dbf", std::ios::binary | std::ios::trunc);
    damaged << "this is no table";
  }
  fs::remove(source / "crprojct.dbf");
  int exit = 0;
  const std::string out = testing_support::runPython(
      "import dbf\n"
      "t = dbf.Table(" + testing_support::pythonQuote((source / "crinvoic").string()) +
      ", 'INV_CLIENT C(40); INV_NUMBER N(10,0); INV_TOTAL N(12,2)',"
      " dbf_type='db3')\n"
      "t.open(dbf.READ_WRITE)\nt.append(dict(inv_client='ACME', inv_number=7, inv_total=5))\nt.close()\n",
      exit);
  ASSERT_EQ(exit, 0) << out;
  const auto before = sourceFiles();
  const ConversionOutcome outcome = convert();
  EXPECT_FALSE(outcome.complete());
  struct Expect {
    const char* step;
    int converted;
    const char* failureStart;  // empty: none
  };
  const Expect expected[] = {{"Company Settings", 1, ""}, {"Activities", 2, ""},    {"Clients", 0, "crclient.dbf: "},
                             {"Timekeepers", 3, ""},      {"Unique Numbers", 1, ""}, {"Projects", 0, "crprojct.dbf: "},
                             {"Time Slips", 4, ""},       {"Invoices", 0, "crinvoic.dbf: "}, {"Payments", 3, ""}};
  ASSERT_EQ(outcome.steps.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].step);
    const StepOutcome& step = outcome.steps[i];
    EXPECT_EQ(step.name, expected[i].step);
    EXPECT_EQ(step.converted, expected[i].converted);
    EXPECT_EQ(step.failure.rfind(expected[i].failureStart, 0), 0u) << step.failure;
    EXPECT_EQ(step.failure.empty(), *expected[i].failureStart == 0) << step.failure;
  }
  EXPECT_NE(outcome.steps[7].failure.find("INV_DATE"), std::string::npos) << outcome.steps[7].failure;
  EXPECT_NE(outcome.Summary().find("Clients: 0 records; FAILED: crclient.dbf: "), std::string::npos);
  EXPECT_EQ(sourceFiles(), before);
  EXPECT_EQ(dbfread("[len(t('Client')), len(t('Project')), len(t('Invoice')), len(t('Slip'))]"), "0\n0\n0\n4\n");
  for (Table kind : {Table::Client, Table::Invoice})
    ExpectIndexEqualsARebuild(session.CompanyFolder, "Acme_" + Layout(kind).name, Layout(kind), dir.path() / "rebuilt");
}

// A source record's field as a damaged or hand-edited table holds it.
void Poke(const fs::path& table, int record, const std::string& field, const std::string& bytes) {
  EXPECT_TRUE(testing_support::PokeField(table, record, field, bytes)) << "no field " << field << " in " << table;
}

// Records the company cannot hold as they are are refused and listed, never changed to fit:
// unreadable dates, IDs longer than the company's field (two that the cut would make one),
// doubled, holding control characters or, for a timekeeper, unfit for file names, a TAB in
// an SSN, a counter beyond the field, an over-long memo. The rest converts.
TEST_F(ConversionTest, RecordsTheCompanyCannotHoldAreRefusedAndListed) {
  int exit = 0;
  const std::string out = testing_support::runPython(
      "import dbf\nFOLDER = " + testing_support::pythonQuote(source.string()) + "\n"
      "t = dbf.Table(FOLDER + '/cract', 'ACTIVITY C(30); DESC C(60); TAXABLE C(1); TAXRATE N(7,3); "
      "FLATAMOUNT N(12,2); ACTRATE1 N(10,2); ACTRATE2 N(10,2); ACTRATE3 N(10,2); ACTRATE4 N(10,2); "
      "ACTRATE5 N(10,2); ACTRATED1 C(20); ACTRATED2 C(20); ACTRATED3 C(20); ACTRATED4 C(20); ACTRATED5 C(20); "
      "ACTTYPE C(1)', dbf_type='db3', codepage='cp1252')\n"
      "t.open(dbf.READ_WRITE)\n"
      "for code in ['CONSULT', 'A' * 20, 'A' * 20 + 'Y', 'consult']:\n"
      "    t.append({'activity': code, 'acttype': 'B'})\n"
      "t.close()\n"
      "t = dbf.Table(FOLDER + '/crclient')\nt.open(dbf.READ_WRITE)\n"
      "for r in t:\n"
      "    if r.number.strip() == 'BAKER': dbf.write(r, memo='x' * 70000)\n"
      "t.close()\n"
      "t = dbf.Table(FOLDER + '/cremploy')\nt.open(dbf.READ_WRITE)\nt.append({'empname': 'Lin Feed', 'empnumber': 'x'})\nt.close()\n",
      exit);
  ASSERT_EQ(exit, 0) << out;
  struct Case {
    const char* table;
    int record;
    const char* field;
    std::string bytes;
  };
  const Case pokes[] = {
      {"crslip.dbf", 1, "SL_DATEBEG", "20011345"},          {"crslip.dbf", 2, "SL_DATEBEG", "ABCDEFGH"},
      {"crslip.dbf", 3, "SL_DATEBEG", std::string(8, '\0')}, {"crprojct.dbf", 1, "PJ_ESTDATE", "20010230"},
      {"cremploy.dbf", 2, "SSN", "123\t45-6789"},           {"cremploy.dbf", 3, "EMPNUMBER", "a/b"},
      {"cremploy.dbf", 5, "EMPNUMBER", "../../evil"},        {"cremploy.dbf", 6, "EMPNUMBER", "x\ny"},
      {"crtrack.dbf", 1, "NEXTSLIP", "9999999999"},
  };
  for (const Case& c : pokes) Poke(source / c.table, c.record, c.field, c.bytes);
  const ConversionOutcome outcome = convert();
  EXPECT_FALSE(outcome.complete());
  EXPECT_EQ(outcome.Summary(),
            "Company Settings: 1 record\n"
            "Activities: 2 records; refused record 3 (\"AAAAAAAAAAAAAAAAAAAAY\"): ACTIVITY \"AAAAAAAAAAAAAAAAAAAAY\" is "
            "longer than the 20 characters it may have; refused record 4 (\"consult\"): an earlier record has the same ID\n"
            "Clients: 1 record; refused record 2 (\"BAKER\"): the memo MEMO is longer than the 65536 bytes a memo may hold\n"
            "Timekeepers: 1 record; refused record 2 (\"101\"): SSN \"123?45-6789\" holds a control character; refused "
            "record 3 (\"a/b\"): EMPNUMBER \"a/b\" is part of file names, so it cannot hold \"..\" or any of / \\ : * ? "
            "\" < > |; refused record 5 (\"../../evil\"): EMPNUMBER \"../../evil\" is part of file names, so it cannot "
            "hold \"..\" or any of / \\ : * ? \" < > |; refused record 6 (\"x?y\"): EMPNUMBER \"x?y\" holds a control "
            "character\n"
            "Unique Numbers: 0 records; refused record 1: NEXTSLIP \"9999999999\" is not a number from 0 to 99999999\n"
            "Projects: 0 records; refused record 1 (\"ACME\" \"AUDIT\"): PJ_ESTDATE \"20010230\" is no date\n"
            "Time Slips: 1 record; refused record 1: SL_DATEBEG \"20011345\" is no date; refused record 2: SL_DATEBEG "
            "\"ABCDEFGH\" is no date; refused record 3: SL_DATEBEG \"????????\" is no date\n"
            "Invoices: 1 record\n"
            "Payments: 3 records\n"
            "In all: 0 values changed, 12 records refused.");
  EXPECT_EQ(dbfread("[r['ACTIVITY'] for r in t('Activity')] + [r['NUMBER'] for r in t('Client')] + "
                    "[r['EMPNUMBER'] for r in t('Staff')] + [(r['NEXTSLIP'], r['NEXTINV']) for r in t('Track')] + "
                    "[r['SL_NUMBER'] for r in t('Slip')] + [len(t('Project'))]"),
            "CONSULT\nAAAAAAAAAAAAAAAAAAAA\nACME\n000\n103\n(1, 1)\n4\n0\n");
}

// Nothing is changed in silence: text longer than the company's field is cut, and control
// characters in text (a NUL, which would end it, TAB, CR, LF) become blanks, each listed with
// the old and the new value; numbers beyond the company's fields and codes out of range
// refuse their record. The list goes beside the converted company as well.
TEST_F(ConversionTest, EveryValueChangedOrRefusedIsListed) {
  int exit = 0;
  const std::string out = testing_support::runPython(
      "import dbf\nt = dbf.Table(" + testing_support::pythonQuote((source / "crclient").string()) + ")\n"
      "t.open(dbf.READ_WRITE)\nt.append({'number': 'CODES1', 'b_ratedef': 99})\n"
      "t.append({'number': 'CODES2', 'b_ratesrc': -9})\nt.close()\n",
      exit);
  ASSERT_EQ(exit, 0) << out;
  const std::string longName = std::string(60, 'A') + "BCDEFGHIJKLMNOP", longContact = "Contact " + std::string(42, 'c');
  struct Case {
    const char* table;
    int record;
    const char* field;
    std::string stored;
    std::string listed;  // what the step lists for it
  };
  const Case cases[] = {
      {"crclient.dbf", 1, "NAME", longName,
       "record 1 (\"ACME\"): NAME \"" + longName + "\" became \"" + std::string(60, 'A') + "\""},
      {"crclient.dbf", 1, "SCITY", "Springfield-on-the-Hudson",
       "record 1 (\"ACME\"): SCITY \"Springfield-on-the-Hudson\" became \"Springfield-on-th\""},
      {"crclient.dbf", 1, "PHONE", "555-0100 extension 12345",
       "record 1 (\"ACME\"): PHONE \"555-0100 extension 12345\" became \"555-0100 extension 1\""},
      {"crclient.dbf", 1, "CONTACT", longContact,
       "record 1 (\"ACME\"): CONTACT \"" + longContact + "\" became \"" + longContact.substr(0, 40) + "\""},
      {"crclient.dbf", 2, "NAME", std::string("Baker\0LLP", 9), "record 2 (\"BAKER\"): NAME \"Baker?LLP\" became \"Baker LLP\""},
      {"crclient.dbf", 2, "SADD", "1\tMain St", "record 2 (\"BAKER\"): SADD \"1?Main St\" became \"1 Main St\""},
      {"crclient.dbf", 2, "CONTACT", "Ann\r\nLee", "record 2 (\"BAKER\"): CONTACT \"Ann??Lee\" became \"Ann  Lee\""},
      {"crclient.dbf", 2, "MISC4", "Four\tFive", "record 2 (\"BAKER\"): MISC4 \"Four?Five\" became \"Four Five\" in MISC6"},
      {"crclient.dbf", 3, "B_RATEDEF", "99", "record 3 (\"CODES1\"): B_RATEDEF \"99\" is not a code from 1 to 5"},
      {"crclient.dbf", 4, "B_RATESRC", "-9", "record 4 (\"CODES2\"): B_RATESRC \"-9\" is not a code from 1 to 4"},
      {"crslip.dbf", 1, "SL_NUMBER", "9999999999",
       "record 1: SL_NUMBER \"9999999999\" is beyond the largest number the company holds there, 2147483647"},
      {"crslip.dbf", 2, "SL_INVOICE", "4294967296",
       "record 2: SL_INVOICE \"4294967296\" is beyond the largest number the company holds there, 2147483647"},
      {"crslip.dbf", 3, "SL_RATESRC", "-9", "record 3: SL_RATESRC \"-9\" is not a code from 1 to 4"},
      {"crinvoic.dbf", 1, "INV_NUMBER", "3000000000",
       "record 1: INV_NUMBER \"3000000000\" is beyond the largest number the company holds there, 2147483647"},
      {"crpmt.dbf", 2, "PMT_INVOIC", "2147483648",
       "record 2: PMT_INVOIC \"2147483648\" is beyond the largest number the company holds there, 2147483647"},
  };
  for (const Case& c : cases) Poke(source / c.table, c.record, c.field, c.stored);
  const ConversionOutcome outcome = convert();
  EXPECT_FALSE(outcome.complete());
  std::vector<std::string> listed;
  for (const StepOutcome& step : outcome.steps) {
    listed.insert(listed.end(), step.changed.begin(), step.changed.end());
    listed.insert(listed.end(), step.refused.begin(), step.refused.end());
  }
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.listed);
  EXPECT_EQ(listed, expected);
  const std::string summary = outcome.Summary();
  EXPECT_NE(summary.find("\nIn all: 8 values changed, 7 records refused."), std::string::npos) << summary;
  EXPECT_NE(summary.find("Clients: 2 records; changed record 1"), std::string::npos) << summary;
  EXPECT_EQ(dbfread("[(r['NAME'], r['SADD'], r['SCITY'], r['PHONE'], r['CONTACT'], r['MISC6']) for r in t('Client')] + "
                    "[r['SL_NUMBER'] for r in t('Slip')] + [len(t('Invoice')), len(t('PaymentH'))]"),
            "('" + std::string(60, 'A') + "', '', 'Springfield-on-th', '555-0100 extension 1', '" +
                longContact.substr(0, 40) + "', 'four')\n('Baker LLP', '1 Main St', '', '', 'Ann  Lee', 'Four Five')\n4\n0\n2\n");
  EXPECT_EQ(outcome.listFile, session.CompanyFolder / "Acme_Conversion.txt");
  std::ifstream list(outcome.listFile, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(list), {}), summary + "\n");
}

// The counters keep their numbers only where the company's field holds them.
TEST_F(ConversionTest, ACounterBeyondTheFieldIsRefused) {
  for (const char* stored : {"-5", "ABC", ""}) {
    SCOPED_TRACE(stored);
    Poke(source / "crtrack.dbf", 1, "NEXTINV", stored);
    const StepOutcome step = convert().steps[4];
    EXPECT_EQ(step.converted, 0);
    EXPECT_EQ(step.refused, std::vector<std::string>{"record 1: NEXTINV \"" + std::string(stored) +
                                                     "\" is not a number from 0 to 99999999"});
  }
}

// The conversion killed before one of its writes or renames, or refused one write (a full
// disk), in a child that strace stops there; then the next user opens the company's tables.
// The company holds exactly what it held before, or everything converted; a conversion that
// left it as it was runs again whole, and a refused one says why.
class ConversionCrashTest : public ConversionTest {
 protected:
  static constexpr const char* kConverted[] = {"Setup", "Activity", "Client", "Track", "Project",
                                               "Slip",  "Invoice",  "PaymentH", "PaymentD"};

  void SetUp() override {
    if (testing_support::childRole().empty()) return ConversionTest::SetUp();
    CatalogueFixture::SetUp();  // the engine only: every write of the child is the conversion's
    // A child: converts the company of its arguments; 0 when it is converted, 4 refused.
    const std::vector<std::string> args = testing_support::childArgs();
    const std::string &installedFolder = args.at(0), &companyFolder = args.at(1), &from = args.at(2);
    Session converting;
    converting.CompanyPrefix = "Acme";
    converting.InstalledFolder = installedFolder + "/";
    converting.CompanyFolder = companyFolder + "/";
    const ConversionOutcome outcome = ConvertData(converting, from, nullptr);
    std::ofstream(fs::path(companyFolder).parent_path() / "refusal.txt") << outcome.refusal;
    std::_Exit(outcome.refusal.empty() ? 0 : 4);
  }

  // Fresh copies of the installed folder and the company under `name`.
  fs::path copyOf(const std::string& name) {
    const fs::path root = dir.path() / name;
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(installed, root / "installed", fs::copy_options::recursive);
    fs::copy(company, root / "acme", fs::copy_options::recursive);
    return root;
  }

  int convertIn(const fs::path& root, const std::vector<std::string>& wrapper) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return testing_support::waitChild(testing_support::startChild(
        std::string(info->test_suite_name()) + "." + info->name(), "convert",
        {(root / "installed").string(), (root / "acme").string(), source.string()}, wrapper));
  }

  // The converted tables as python3-dbfread reads them; a password hash (salted anew by each
  // run) only as there or not.
  std::string contents(const fs::path& root) {
    std::string script =
        "import dbfread\ntables = [" + testing_support::pythonQuote((root / "installed/Staff.dbf").string()) + "]\n";
    for (const char* table : kConverted)
      script += "tables.append(" + testing_support::pythonQuote((root / "acme/Acme_").string() + table + ".dbf") + ")\n";
    script +=
        "for path in tables:\n"
        "    print(path.rsplit('/', 1)[1])\n"
        "    for r in dbfread.DBF(path, encoding='cp1252'):\n"
        "        if 'EMPPWHASH' in r: r['EMPPWHASH'] = bool(r['EMPPWHASH'].strip())\n"
        "        print(sorted((k, v.rstrip('\\0') if isinstance(v, str) else v) for k, v in r.items()))\n";
    int exit = 0;
    const std::string out = testing_support::runPython(script, exit);
    EXPECT_EQ(exit, 0) << out;
    return out;
  }

  // The next user logs in before any company is open, then opens every converted table,
  // which completes renames left undone.
  std::string afterNextOpen(const fs::path& root) {
    Session login;
    login.InstalledFolder = root / "installed";
    ExpectEveryTimekeeperLogsIn(login, dir.path() / "rebuilt");
    Session next = session;
    next.InstalledFolder = root / "installed";
    next.CompanyFolder = root / "acme";
    for (const char* name : kConverted) {
      qn::TQnTable table("TblNextUser");
      EXPECT_TRUE(OpenCompanyTableNamed(next, table, name)) << name;
    }
    qn::TQnTable staff("TblNextUser");
    EXPECT_TRUE(OpenStaffTable(next, staff));
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "acme"))
      EXPECT_NE(entry.path().extension(), ".jnl") << entry.path();
    return contents(root);
  }

  // Each traced call of a whole conversion: the syscall and its count among calls of its kind.
  // `journal` is the place of the journal's last write, `intoInstalled` those of the renames
  // into the installed folder.
  std::vector<std::pair<std::string, int>> callsOfAWholeRun(std::size_t& journal, std::set<std::size_t>* intoInstalled = nullptr) {
    const fs::path root = copyOf("whole"), trace = dir.path() / "trace";
    EXPECT_EQ(convertIn(root, {"strace", "-f", "-qq", "-y", "-o", trace.string(), "-e", "trace=pwrite64,rename"}), 0);
    std::vector<std::pair<std::string, int>> calls;
    std::map<std::string, int> counts;
    std::ifstream in(trace);
    journal = 0;
    for (std::string line; std::getline(in, line);)
      for (const char* call : {"pwrite64(", "rename("})
        if (line.find(call) != std::string::npos) {
          const std::string name(call, std::strlen(call) - 1);
          calls.emplace_back(name, ++counts[name]);
          if (line.find(".jtmp") != std::string::npos && name == "pwrite64") journal = calls.size();
          if (intoInstalled && name == "rename" && line.find(", \"" + (root / "installed/").string()) != std::string::npos)
            intoInstalled->insert(calls.size());
        }
    return calls;
  }
};

bool straceWorks() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

TEST_F(ConversionCrashTest, KilledAtAnyWriteTheCompanyIsAsItWasOrFullyConverted) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  const std::string before = afterNextOpen(copyOf("pristine"));
  std::size_t journal = 0;
  std::set<std::size_t> points;  // every rename into the installed folder, which the login reads alone
  const auto calls = callsOfAWholeRun(journal, &points);
  ASSERT_GT(journal, 0u) << "the conversion writes no journal";
  ASSERT_FALSE(points.empty()) << "the installed Staff table is not put in place";
  const std::string after = afterNextOpen(dir.path() / "whole");
  ASSERT_NE(after, before);
  // Spread over the copies and the steps, then the journal and each of the renames after it.
  const int rounds = testing_support::crashRounds(6);
  points.insert({1, journal, journal + 1, (journal + 1 + calls.size()) / 2, calls.size()});
  for (int i = 0; i < rounds; ++i) points.insert(1 + (journal - 1) * static_cast<std::size_t>(i) / static_cast<std::size_t>(rounds));
  bool convertedAgain = false;
  for (const std::size_t point : points) {
    const auto& [call, nth] = calls[point - 1];
    SCOPED_TRACE("killed at " + call + " " + std::to_string(nth) + " (call " + std::to_string(point) + " of " +
                 std::to_string(calls.size()) + ")");
    const fs::path root = copyOf("killed");
    EXPECT_EQ(convertIn(root, {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                               "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(nth)}),
              128 + 9);
    const std::string now = afterNextOpen(root);
    EXPECT_TRUE(now == before || now == after) << "half converted";
    // Left as it was, it converts again whole (once is enough to show it).
    if (now == before && point > 1 && !convertedAgain) {
      convertedAgain = true;
      EXPECT_EQ(convertIn(root, {}), 0);
      EXPECT_EQ(afterNextOpen(root), after);
    }
  }
  EXPECT_TRUE(convertedAgain);
}

TEST_F(ConversionCrashTest, AWriteRefusedChangesNothingAndSaysWhy) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace processes here";
  const std::string before = afterNextOpen(copyOf("pristine"));
  std::size_t journal = 0;
  const auto calls = callsOfAWholeRun(journal);
  ASSERT_GT(journal, 0u);
  const std::string after = afterNextOpen(dir.path() / "whole");
  const int writes = calls[journal - 1].second;  // up to the journal's
  const int rounds = testing_support::crashRounds(6) / 2;
  std::set<int> points{writes};
  for (int i = 0; i < rounds; ++i) points.insert(1 + (writes - 1) * i / rounds);
  for (const int nth : points) {
    SCOPED_TRACE("ENOSPC at write " + std::to_string(nth) + " of " + std::to_string(writes));
    const fs::path root = copyOf("refused");
    const int ended = convertIn(root, {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                                       "inject=pwrite64:error=ENOSPC:when=" + std::to_string(nth)});
    ASSERT_TRUE(ended == 0 || ended == 4) << "ended with " << ended;
    EXPECT_EQ(afterNextOpen(root), ended == 0 ? after : before) << "ended with " << ended;
    std::ifstream said(root / "refusal.txt");
    const std::string refusal{std::istreambuf_iterator<char>(said), {}};
    if (ended == 4) {
      EXPECT_TRUE(refusal.starts_with("The conversion was not done: ") && refusal.ends_with("Nothing was changed.")) << refusal;
    }
  }
}

}  // namespace
}  // namespace company

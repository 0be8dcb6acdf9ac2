/*
 * Tests the master-file rules: codes and IDs refused because they are taken or cannot name a file,
 * deletes refused while slips name the record, saves refused for a missing client or an export
 * file's separators, and the defaults a new record starts with. The fixture writes the installed
 * Staff table and a company's Project, Activity and Slip tables, then opens all four through the
 * session. Each test calls the rules on those open tables and compares the exact message, so every
 * expectation also checks which of the user's terms the message uses.
 */
#include "company/master_rules.h"

#include <gtest/gtest.h>

#include "company/catalogue_testing.h"
#include "company/table_writer.h"
#include "company/templates.h"
#include "tests/scratch_dir.h"

namespace company {
namespace {

namespace fs = std::filesystem;

// Every term differs from its word in the messages' fixed text, so each expected string shows
// which term a rule put in.
Terminology legalWords() {
  Terminology t;
  t.TermClient = "Matter";
  t.TermClients = "Matters";
  t.TermProject = "Case";
  t.TermProjects = "Cases";
  t.TermActivity = "Task";
  t.TermTimekeeper = "Lawyer";
  return t;
}

// A company "Acme" with a few projects, activities and slips, and the shared Staff table.
class MasterRulesTest : public CatalogueFixture {
 protected:
  // The Staff table goes to the installed folder and the others to the company folder; the inner
  // block ends the writers' lifetimes before the Open calls read the files.
  void SetUp() override {
    CatalogueFixture::SetUp();
    const fs::path installed = dir.path() / "installed";
    // The second ID is stored in lower case, so the refusal of "AB" below shows that the lookup
    // ignores case.
    WriteStaffTable(installed, {{"101", "Ann Lee", 5, 90, ""}, {"ab", "Bo Ray", 3, 70, ""}});
    const fs::path company = dir.path() / "acme";
    fs::create_directories(company);
    session.InstalledFolder = installed;
    session.CompanyFolder = company;
    session.CompanyPrefix = "Acme";
    {
      TableWriter projectRows(company, "Acme_Project.dbf", Layout(Table::Project));
      // The code is stored as "Audit" while the slips name "AUDIT", and both "AUDIT" and "audit"
      // must still count as taken.
      projectRows.text("PJ_CODE", "Audit").text("PJ_CLIENT", "BAKER").append();
      projectRows.text("PJ_CODE", "MOVE").text("PJ_CLIENT", "ZED").append();
      TableWriter activityRows(company, "Acme_Activity.dbf", Layout(Table::Activity));
      activityRows.text("ACTIVITY", "CONSULT").append();
      activityRows.text("ACTIVITY", "TRAVEL").append();
      TableWriter slipRows(company, "Acme_Slip.dbf", Layout(Table::Slip));
      // Slip 3 names project MOVE under BAKER: the project's client was changed since.
      const char* rows[][4] = {{"BAKER", "AUDIT", "CONSULT", "101"},
                               {"BAKER", "AUDIT", "CONSULT", "101"},
                               {"BAKER", "MOVE", "CONSULT", "101"},
                               {"ZEDD", "", "CONSULT", "1010"}};
      // Slips are numbered from 1, so the rows below are slips 1 to 4.
      int number = 0;
      for (const auto& row : rows)
        slipRows.number("SL_NUMBER", ++number).text("SL_CLIENT", row[0]).text("SL_PROJECT", row[1])
            .text("SL_ACT", row[2]).text("SL_EMPLOY", row[3]).append();
    }
    ASSERT_TRUE(OpenProjectTable(session, projects));
    ASSERT_TRUE(OpenActivityTable(session, activities));
    ASSERT_TRUE(OpenSlipTable(session, slips));
    ASSERT_TRUE(OpenStaffTable(session, staff));
  }

  testing_support::ScratchDir dir;
  Session session;
  qn::TQnTable projects{"Project"}, activities{"Activity"}, slips{"Slip"}, staff{"Staff"};
  const Terminology words = legalWords();
};

// Codes match whole and without case: "AUD" and "AUDITS" are free, and "move" is refused even
// though MOVE belongs to client ZED, not BAKER.
TEST_F(MasterRulesTest, NewCodesAreRefusedWhenTakenWhateverTheirCase) {
  struct Case {
    const char* code;
    bool taken;
  };
  for (const Case& c : {Case{"AUDIT", true}, Case{"audit", true}, Case{"move", true}, Case{"AUD", false},
                        Case{"AUDITS", false}}) {
    EXPECT_EQ(NewProjectRefusal(projects, c.code, words),
              c.taken ? "The selected Case Code is already in use." : "")
        << c.code << " (codes are unique whatever the client)";
  }
  for (const Case& c : {Case{"travel", true}, Case{"TRAVE", false}, Case{"TRAVELS", false}})
    EXPECT_EQ(NewActivityRefusal(activities, c.code), c.taken ? "The selected Activity Code is already in use." : "")
        << c.code;
  EXPECT_EQ(activities.FieldByName("ACTIVITY").AsString(), "CONSULT")
      << "a refused code shows the activity that has it";
  ASSERT_FALSE(NewActivityRefusal(activities, "consult").empty());
  // Whole-ID match again: "10" and "1011" lie on either side of "101" but are free.
  for (const Case& c : {Case{"000", true}, Case{"AB", true}, Case{"101", true}, Case{"10", false}, Case{"1011", false}})
    EXPECT_EQ(NewTimekeeperRefusal(staff, c.code, words),
              c.taken ? "The selected ID is already in use.  Please select a unique ID for each Lawyer." : "")
        << c.code;
}

// NewTimekeeperRefusal gives the same message as FileNameIdProblem, so a bad ID is refused before
// the Staff table is searched.
TEST_F(MasterRulesTest, IdsThatCannotNameAFileAreRefusedBeforeTheyAreLookedUp) {
  const std::string refused =
      "A Lawyer ID is part of file names, so it cannot hold \"..\" or any of / \\ : * ? \" < > |.";
  for (const char* id : {"a/b", "..", "x..y", "a\\b", "c:", "x*", "q?", "\"q\"", "<a>", "a|b", "tab\there"}) {
    EXPECT_EQ(FileNameIdProblem(id, words), refused) << id;
    EXPECT_EQ(NewTimekeeperRefusal(staff, id, words), refused) << id;
  }
  // A single dot, a non-ASCII byte, a space, a hyphen and an underscore are allowed; only the ".."
  // pair and the listed characters are refused.
  for (const char* id : {"000", "J.SMITH", "M\xDCLLER", "a b", "x-y_z"}) EXPECT_EQ(FileNameIdProblem(id, words), "") << id;
}

TEST_F(MasterRulesTest, RecordsNamedBySlipsCannotBeDeleted) {
  const std::string byPart = "This Case cannot be deleted.  Time Slips exist for this project.";
  // BAKER/AUDIT has slips 1 and 2, so the refusal names the client and project pair.
  EXPECT_EQ(ProjectDeleteRefusal(slips, "BAKER", "AUDIT", words), byPart);
  // Slip 3 names MOVE under BAKER, so the code is still in use and the message counts 1 slip.
  EXPECT_EQ(ProjectDeleteRefusal(slips, "ZED", "MOVE", words),
            "This Case cannot be deleted.  1 Time Slip names this Case.")
      << "a slip of another client still names the code";
  EXPECT_EQ(ProjectDeleteRefusal(slips, "ZED", "NEW", words), "");
  EXPECT_EQ(SlipsOfClientProject(slips, "BAKER", "AUDIT"), 2);
  // Client and project must match in full: "BAKE" does not find BAKER's slips.
  EXPECT_EQ(SlipsOfClientProject(slips, "BAKE", "AUDIT"), 0) << "the key is the whole client, not its start";

  EXPECT_EQ(ActivityDeleteRefusal(slips, "CONSULT"), "This Activity cannot be deleted.  Time Slips exist that use this activity.");
  EXPECT_EQ(ActivityDeleteRefusal(slips, "TRAVEL"), "");

  // Slips 1 to 3 name 101; slip 4's "1010" is not counted, so this is a whole-ID match.
  EXPECT_EQ(SlipsOfTimekeeper(slips, "101"), 3) << "1010 is another timekeeper";
  EXPECT_EQ(TimekeeperDeleteRefusal(&slips, "101", words), "This Lawyer cannot be deleted.  3 Time Slips name this Lawyer.");
  EXPECT_EQ(TimekeeperDeleteRefusal(&slips, "AB", words), "");
  EXPECT_EQ(TimekeeperDeleteRefusal(nullptr, "101", words), "") << "no company open: no slips to ask";
  // "000 " with a trailing blank is the supervisor, refused whether or not a slip table is open.
  for (qn::TQnTable* open : {&slips, static_cast<qn::TQnTable*>(nullptr)})
    EXPECT_EQ(TimekeeperDeleteRefusal(open, "000 ", words), "The Supervisor Record cannot be deleted.");
  EXPECT_EQ(TimekeeperDeleteRefusal(nullptr, "Administrator", words), "");
}

TEST_F(MasterRulesTest, SavesNeedAClientAndRemindOfAMissingSsn) {
  // A client of blanks counts as no client.
  EXPECT_EQ(ProjectSaveRefusal("   ", words),
            "Cases must be assigned a Matter.  Please select the Matter to be assigned to this Case.");
  EXPECT_EQ(ProjectSaveRefusal("BAKER", words), "");
  EXPECT_EQ(TimekeeperSaveReminder("", words), "Reminder: A Social Security Number has not been assigned to this Lawyer.");
  EXPECT_EQ(TimekeeperSaveReminder("123-45-6789", words), "");
}

// The SSN and the PR expense account go to TimeCloc.txt (TAB-separated), the billing account
// to glentry.txt (comma-separated); both files end their lines with CR LF.
TEST(MasterRules, FieldsOfTheExportFilesRefuseTheirFilesSeparators) {
  const std::string billing = "The Billing Account cannot hold a comma, a tab or a line break.";
  const std::string expense = "The PR Expense Account cannot hold a tab or a line break.";
  const std::string ssn = "The Social Security # cannot hold a tab or a line break.";
  struct Case {
    const char* ssn;
    const char* billing;
    const char* expense;
    std::string timekeeperRefusal, activityRefusal;
  };
  const Case cases[] = {
      {"123-45-6789", "4100", "D100", "", ""},
      {"123 45 6789", "4100.55 Fees", "D-100/2", "", ""},
      {"", "", "", "", ""},
      {"123\t45", "4100,55", "D1\t00", ssn, billing},
      {"123-45-6789\r", "41\n00", "D100", ssn, billing},
      {"\n123", "4100", "D100\r\n", ssn, expense},
      {"123-45-6789", "4100", "D,100", "", ""},  // a comma is no separator of TimeCloc.txt
  };
  for (const Case& c : cases) {
    // The three values joined by "|" identify the failing row in the test output.
    SCOPED_TRACE(testing::PrintToString(std::string(c.ssn) + "|" + c.billing + "|" + c.expense));
    EXPECT_EQ(TimekeeperSaveRefusal(c.ssn), c.timekeeperRefusal);
    EXPECT_EQ(ActivitySaveRefusal(c.billing, c.expense), c.activityRefusal);
  }
}

TEST_F(MasterRulesTest, NewRecordsStartWithTheirDefaults) {
  // FindKey below searches the current tag, so the ACTIVITY tag is chosen before the append.
  activities.SetIndexName("ACTIVITY");
  activities.Append();
  SetNewActivity(activities, "FILING");
  activities.Post();
  ASSERT_TRUE(activities.FindKey(activities.KeyOf({{"ACTIVITY", "FILING"}})));
  EXPECT_EQ(activities.FieldByName("ACTTYPE").AsInteger(), 1);
  EXPECT_EQ(activities.FieldByName("TAXABLE").AsString(), "N");
  EXPECT_EQ(activities.FieldByName("DEFSTAT").AsInteger(), 2) << "Ready To Bill";

  staff.Append();
  SetNewTimekeeper(staff, "NEW");
  staff.Post();
  // The new ID is stored as "NEW" and refused as "new", so it is in the table and found without
  // case.
  EXPECT_EQ(NewTimekeeperRefusal(staff, "new", words).empty(), false);
  EXPECT_EQ(staff.FieldByName("EMPPAYTYPE").AsString(), "H");
  EXPECT_EQ(staff.FieldByName("EMPLEVEL").AsInteger(), 1) << "the lowest level, never an administrator's";

  projects.Append();
  SetNewProject(projects, "LEASE", "ZED");
  projects.Post();
  EXPECT_FALSE(NewProjectRefusal(projects, "Lease", words).empty());
  EXPECT_EQ(projects.FieldByName("PJ_CLIENT").AsString(), "ZED");
}

}  // namespace
}  // namespace company

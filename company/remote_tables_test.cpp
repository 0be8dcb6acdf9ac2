/*
 * Tests RemoteTables on files written into the test folder. It covers the sorted load and the
 * exact saved text, values cut on loading, the status rules of edits and inserts, and the reset
 * after a merge. It also covers the refused save after a failed load, a failed save, a save cut
 * short by killing the process, and RemoteFields as the bridge for a company table. The helpers
 * build file text row by row, so a saved file can be compared with the text it should hold.
 */
#include "company/remote_tables.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "engine/dataset/dataset_testing.h"
#include "engine/storage/navigation.h"
#include "platform/os/codepage.h"
#include "platform/os/replacing_file.h"

namespace company {
namespace {

// The heading every file starts with. Save writes it back unchanged, so the round-trip comparisons
// include it.
const std::string kTerms =
    "[Terminology]\r\nClient=Client\r\nActivity=Activity\r\nProject=Project\r\nTimekeeper=Timekeeper\r\n"
    "Clients=Clients\r\nActivities=Activities\r\nProjects=Projects\r\nTimekeepers=Timekeepers\r\n"
    "[Company Settings]\r\nCompanyName=Acme\r\n";

// A taxable client row with the given ID and status. Its numbers are written as Save writes them,
// so a loaded and saved row comes back as the same text.
std::string client(const std::string& id, const std::string& status) {
  return id + "\tName " + id + "\t\t\t\t\t\t\t\t\tY\t" + status + "\t100\t0\t0\t0\t0\tStandard\t\t\t\t\t1\t1\r\n";
}

std::string activity(const std::string& id, const std::string& status) {
  return id + "\tResearch\tY\t" + status + "\t0\t2\t0\t90\t0\t0\t0\t0\tHourly\t\t\t\t\t1\r\n";
}

// A slip for RES and AL dated 20260315, the file's YYYYMMDD form, with 1.75 hours at 100, a total
// of 175 and the note "call".
std::string slip(const std::string& clientId, const std::string& status) {
  return clientId + "\tRES\t1\t20260315\t1.75\t100\t175\tAL\t2\t\tY\t0\t" + status + "\tcall\r\n";
}

// Builds the sections in the file's order, with one fixed timekeeper row. An empty argument leaves
// that section without rows.
std::string file(const std::string& clients, const std::string& activities, const std::string& projects,
                 const std::string& slips) {
  return kTerms + "[Clients]\r\n" + clients + "[Activities]\r\n" + activities +
         "[Timekeepers]\r\nAnn Lee\tAL\tO\t150\t0\t0\t0\t0\tStandard\t\t\t\t\r\n[Projects]\r\n" + projects +
         "[Slips]\r\n" + slips;
}

// Read in binary so the CRLF line ends are compared as they stand.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Drops a character field's blank padding. An all-blank field becomes empty, because npos + 1 is
// 0.
std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

class RemoteTablesTest : public dataset_testing::DatasetTest {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = dir.path() / name;
    EXPECT_EQ(os::replaceFileContents(path, text), 0);
    return path;
  }
  // The IDs and statuses of a table in its order: "A1:O B2:C".
  static std::string listed(qn::TQnVFile& table, const char* id) {
    std::string out;
    for (table.First(); !table.Eof(); table.Next())
      out += (out.empty() ? "" : " ") + trimmed(table.GetCField(id)) + ":" + table.GetCField("REMOTESTAT");
    return out;
  }
};

// Clients written as B2, the long ID and A1 load in ID order, while slips keep the file's order.
// Saving writes the same rows in that sorted order with every slip turned "N". OnSection runs once
// per section on the load and again on the save.
TEST_F(RemoteTablesTest, LoadsIntoSortedTablesAndSavesTheSameRecords) {
  // A 30-character ID that sorts after B2 and is also used as the project's client.
  const std::string longId = "C" + std::string(29, '7');
  const auto path = write("Field.tim", file(client("B2", "O") + client(longId, "O") + client("A1", "O"),
                                            activity("RES", "O"),
                                            "P1\tAudit\t" + longId + "\tO\r\n",
                                            slip("B2", "O") + slip("A1", "C")));
  RemoteTables tables;
  std::string steps;
  tables.OnSection = [&](RemoteSection s) { steps += RemoteSectionHeader(s); };
  const RemoteFileResult loaded = tables.Load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.detail;
  EXPECT_FALSE(tables.LoadFailed());
  EXPECT_EQ(steps, "[Clients][Activities][Timekeepers][Projects][Slips]");
  EXPECT_EQ(tables.Heading.CompanyName, "Acme");
  EXPECT_EQ(listed(tables.VClients, "NUMBER"), "A1:O B2:O " + longId + ":O");
  EXPECT_EQ(trimmed(tables.VProjects.GetCField("PJ_CLIENT")), longId);  // as wide as a client's ID
  EXPECT_TRUE(tables.Overlong().empty());
  tables.VSlips.First();
  // The file's 20260315 comes back in the engine's date style.
  EXPECT_EQ(tables.VSlips.GetDField("SL_DATEBEG"), "03/15/2026");
  EXPECT_DOUBLE_EQ(tables.VSlips.GetRealField("SL_HOURS"), 1.75);
  tables.VClients.First();
  EXPECT_TRUE(tables.VClients.GetLField("TAXABLE"));

  const auto copy = dir.path() / "Copy.tim";
  ASSERT_TRUE(tables.Save(copy).ok());
  EXPECT_EQ(steps, "[Clients][Activities][Timekeepers][Projects][Slips]" "[Clients][Activities][Timekeepers][Projects][Slips]");
  EXPECT_EQ(contents(copy), file(client("A1", "O") + client("B2", "O") + client(longId, "O"), activity("RES", "O"),
                                 "P1\tAudit\t" + longId + "\tO\r\n", slip("B2", "N") + slip("A1", "N")));
}

// Values longer than the fields are named on loading, before a save writes them shortened.
TEST_F(RemoteTablesTest, ValuesLongerThanTheirFieldsAreNamedOnLoading) {
  const std::string longNote = std::string(300, 'n');
  std::string longSlip = slip("A1", "N");
  // The slip's note "call" becomes 300 characters, longer than NOTE.
  longSlip.replace(longSlip.find("\tcall"), 5, "\t" + longNote);
  // The 7-character name after "B2\t" becomes 70 characters.
  const auto path = write("Field.tim", file(client("A1", "O") + client("B2", "O").replace(3, 7, std::string(70, 'x')),
                                            activity("RES", "O"), "", slip("A1", "N") + longSlip));
  RemoteTables tables;
  ASSERT_TRUE(tables.Load(path).ok());
  EXPECT_EQ(tables.Overlong(),
            (std::vector<std::string>{"[Clients] record 2 (B2): NAME", "[Slips] record 2 (A1): NOTE"}));
  // Loading another file empties the list of cut values.
  EXPECT_EQ(tables.Load(write("Short.tim", file(client("A1", "O"), "", "", ""))).ok(), true);
  EXPECT_TRUE(tables.Overlong().empty());
}

// The edits post through the tables' rules, and the appended client 0NEW sorts before A1 and gets
// the insert defaults. Its name goes in as Windows-1252, so the saved file holds those bytes, and
// converting them back gives the screen's UTF-8 text. A slip entered in the display date style is
// saved as "N" and reads back with the same date.
TEST_F(RemoteTablesTest, AddedRecordsAreNewAndChangedOnesChanged) {
  const auto path = write("Field.tim", file(client("A1", "O") + client("B2", "N"), activity("RES", "O"),
                                            "P1\tAudit\tA1\tO\r\n", ""));
  RemoteTables tables;
  ASSERT_TRUE(tables.Load(path).ok());
  auto& clients = tables.VClients;
  for (const char* id : {"A1", "A1", "B2"}) {  // the second edit of A1 keeps "C"; "N" stays "N"
    ASSERT_TRUE(clients.LocateRec("NUMBER", std::string(id)));
    clients.Edit();
    clients.FieldByName("NAME").SetAsString(std::string("Renamed ") + id);
    clients.Post();
  }
  const std::string name = "M\u00fcller & S\u00f6hne \u20ac";  // from the screen, in UTF-8
  clients.Append();
  clients.FieldByName("NUMBER").SetAsString("0NEW");
  clients.FieldByName("NAME").SetAsString(os::utf8To1252(name));
  clients.Post();
  EXPECT_EQ(listed(clients, "NUMBER"), "0NEW:N A1:C B2:N");
  clients.First();
  EXPECT_EQ(clients.GetLongField("B_RATESRC"), 1);
  EXPECT_EQ(clients.GetLongField("B_RATEDEF"), 1);

  tables.VActivities.Append();
  tables.VActivities.FieldByName("ACTIVITY").SetAsString("EXP");
  tables.VActivities.Post();
  EXPECT_EQ(tables.VActivities.GetCField("TAXABLE"), "Y");
  EXPECT_EQ(tables.VActivities.GetLongField("DEFSTAT"), 2);
  EXPECT_EQ(tables.VActivities.GetLongField("ACTTYPE"), 1);
  tables.VProjects.Append();
  tables.VProjects.FieldByName("PJ_CODE").SetAsString("P0");
  tables.VProjects.Post();
  tables.VSlips.Append();
  tables.VSlips.FieldByName("SL_CLIENT").SetAsString("A1");
  tables.VSlips.FieldByName("SL_DATEBEG").SetAsString("03/16/2026");
  tables.VSlips.Post();

  ASSERT_TRUE(tables.Save(path).ok());
  RemoteTables reread;
  ASSERT_TRUE(reread.Load(path).ok());
  EXPECT_EQ(listed(reread.VClients, "NUMBER"), "0NEW:N A1:C B2:N");
  EXPECT_EQ(listed(reread.VActivities, "ACTIVITY"), "EXP:N RES:O");
  EXPECT_EQ(listed(reread.VProjects, "PJ_CODE"), "P0:N P1:O");
  EXPECT_EQ(listed(reread.VSlips, "SL_CLIENT"), "A1:N");
  reread.VSlips.First();
  EXPECT_EQ(reread.VSlips.GetDField("SL_DATEBEG"), "03/16/2026");
  EXPECT_NE(contents(path).find("0NEW\tM\xfcller & S\xf6hne \x80\t"), std::string::npos);
  reread.VClients.First();
  EXPECT_EQ(os::utf8From1252(trimmed(reread.VClients.GetCField("NAME"))), name);
  ASSERT_TRUE(reread.VClients.LocateRec("NUMBER", std::string("A1")));
  EXPECT_EQ(trimmed(reread.VClients.GetCField("NAME")), "Renamed A1");
}

// Both client rows with the ID A1 are kept. After the reset the slips are gone and every list
// record is "O", and the saved file holds exactly that. A project appended afterwards is "N",
// which shows the insert rule is back.
TEST_F(RemoteTablesTest, ResetClearsSlipsAndSetsEveryListRecordBackToO) {
  const auto path = write("Field.tim", file(client("A1", "N") + client("A1", "C") + client("B2", "O"),
                                            activity("RES", "C"), "P1\tAudit\tA1\tN\r\n",
                                            slip("A1", "N") + slip("B2", "N")));
  RemoteTables tables;
  ASSERT_TRUE(tables.Load(path).ok());
  tables.ResetTimeEntries();
  EXPECT_TRUE(tables.VSlips.IsEmpty());
  EXPECT_EQ(listed(tables.VClients, "NUMBER"), "A1:O A1:O B2:O");
  EXPECT_EQ(listed(tables.VActivities, "ACTIVITY"), "RES:O");
  EXPECT_EQ(listed(tables.VProjects, "PJ_CODE"), "P1:O");
  ASSERT_TRUE(tables.Save(path).ok());
  EXPECT_EQ(contents(path), file(client("A1", "O") + client("A1", "O") + client("B2", "O"), activity("RES", "O"),
                                 "P1\tAudit\tA1\tO\r\n", ""));
  tables.VProjects.Append();  // the rules are back in place
  tables.VProjects.FieldByName("PJ_CODE").SetAsString("P2");
  tables.VProjects.Post();
  EXPECT_EQ(listed(tables.VProjects, "PJ_CODE"), "P1:O P2:N");
}

TEST_F(RemoteTablesTest, AFileThatFailedToLoadIsNeverOverwritten) {
  const std::string bad = file(client("A1", "O") + "\r\n" + client("B2", "O"), "", "", "");
  const auto path = write("Field.tim", bad);
  RemoteTables tables;
  int scrolls = 0;
  // A scroll handler like one a window would set. Quiet removes it while loading and puts it back
  // afterwards.
  tables.VClients.AfterScroll = [&](data::DataSet&) { ++scrolls; };
  const RemoteFileResult loaded = tables.Load(path);
  EXPECT_EQ(loaded.message, "Unable to load Remote Data from " + os::utf8To1252(path.string()));
  EXPECT_NE(loaded.detail.find("line 14:"), std::string::npos) << loaded.detail;
  EXPECT_TRUE(tables.LoadFailed());
  EXPECT_EQ(listed(tables.VClients, "NUMBER"), "A1:O");  // what came before the bad line

  for (const auto& target : {path, dir.path() / "Other.tim"}) {
    const RemoteFileResult saved = tables.Save(target);
    EXPECT_EQ(saved.message, "Unable to save Remote Data to " + os::utf8To1252(target.string()));
    EXPECT_NE(saved.detail.find("did not load completely"), std::string::npos);
  }
  EXPECT_EQ(contents(path), bad);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Other.tim"));

  // Loading a good file ends it; the window's scroll handler ran only when the table settled.
  const auto good = write("Good.tim", file(client("A1", "O"), "", "", ""));
  scrolls = 0;
  ASSERT_TRUE(tables.Load(good).ok());
  EXPECT_LE(scrolls, 1);
  EXPECT_FALSE(tables.LoadFailed());
  EXPECT_TRUE(tables.Save(good).ok());
  scrolls = 0;
  // Moving to the last record runs the restored handler exactly once.
  tables.VClients.Last();
  EXPECT_EQ(scrolls, 1);
}

// Saving into a missing folder fails with the writer's reason and the note that the file was left
// alone. It does not set LoadFailed, so the next save to a real path succeeds.
TEST_F(RemoteTablesTest, AFailedSaveSaysSoAndTheNextOneWorks) {
  const auto path = write("Field.tim", file(client("A1", "O"), "", "", ""));
  RemoteTables tables;
  ASSERT_TRUE(tables.Load(path).ok());
  const auto nowhere = dir.path() / "no folder" / "Field.tim";
  const RemoteFileResult failed = tables.Save(nowhere);
  EXPECT_EQ(failed.message, "Unable to save Remote Data to " + os::utf8To1252(nowhere.string()));
  EXPECT_EQ(failed.detail, "the folder does not exist. The file on disk was left as it was.");
  EXPECT_FALSE(tables.LoadFailed());
  EXPECT_TRUE(tables.Save(path).ok());
}

// The child saves the file again and again, a slip more each time, until it is killed.
TEST_F(RemoteTablesTest, AProcessKilledWhileSavingLeavesTheFileReadable) {
  // In the child, the test runs itself in the "saver" role: it loads the path, then appends, posts
  // and saves in a loop until it is killed.
  if (testing_support::childRole() == "saver") {
    RemoteTables tables;
    const std::filesystem::path path = testing_support::childArgs().at(0);
    ASSERT_TRUE(tables.Load(path).ok());
    for (;;) {
      tables.VSlips.Append();
      tables.VSlips.FieldByName("SL_CLIENT").SetAsString("A1");
      tables.VSlips.Post();
      ASSERT_TRUE(tables.Save(path).ok());
    }
  }
  std::string slips;
  // With 3000 slips, each save lasts long enough to be caught while its temporary file, named with
  // a leading dot, is in the folder.
  for (int i = 0; i < 3000; ++i) slips += slip("A1", "N");
  const auto path = write("Field.tim", file(client("A1", "O"), "", "", slips));
  const int child = testing_support::startChild(
      "RemoteTablesTest.AProcessKilledWhileSavingLeavesTheFileReadable", "saver", {path.string()});
  ASSERT_GT(child, 0);
  // Kill it once a save has begun (its temporary file is there) after it saved at least once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  const auto saving = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().filename().string().starts_with(".Field.tim.")) return true;
    return false;
  };
  // The file is longer than the starting file once the child has completed at least one save.
  const auto saved = [&] { return contents(path).size() > file(client("A1", "O"), "", "", slips).size(); };
  int exit = 0;
  // Waits until one save is done and another is under way, or until the deadline passes or the
  // child ends by itself.
  while (!(saved() && saving()) && std::chrono::steady_clock::now() < deadline && ::waitpid(child, &exit, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(child, SIGKILL);
  // An exit status of 128 + SIGKILL shows the child was killed rather than ending on its own.
  ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL) << "the child ended before it was killed";

  RemoteTables tables;
  const RemoteFileResult loaded = tables.Load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.detail;
  // The file loads completely and holds more than 3000 slips, so what is on disk is a whole save.
  EXPECT_GT(tables.VSlips.RecordCount(), 3000);
}

// The bridge a company table is exported through: only the file's fields leave it.
TEST_F(RemoteTablesTest, ATimekeeperLeavesWithoutPasswordLevelOrSsn) {
  std::vector<qn::TFieldDef> fields = {{"EMPNAME", 'C', 60, 0}, {"EMPNUMBER", 'C', 20, 0}, {"SSN", 'C', 11, 0},
                                      {"EMPLEVEL", 'N', 2, 0},  {"EMPPASS", 'C', 64, 0}};
  std::vector<std::string> row = {"Ann Lee", "AL", "123-45-6789", "9", "salted$hash$value"};
  for (int i = 1; i <= 5; ++i) {
    fields.push_back({"EMPRATE" + std::to_string(i), 'N', 8, 2});
    row.push_back(i == 1 ? "150" : "0");
  }
  for (int i = 1; i <= 5; ++i) {
    fields.push_back({"EMPRATE" + std::to_string(i) + "D", 'C', 20, 0});
    row.push_back(i == 1 ? "Standard" : "");
  }
  const std::string staff = table("Staff", fields, {row});
  // The bridge binds to the area selected when it is built and reads that area's current record,
  // hence Select, USE and GoTop first.
  qn::Select(0);
  qn::USE(staff);
  qn::GoTop();
  const RemoteFields bridge(RemoteSection::Timekeepers);
  ASSERT_EQ(bridge.error(), "");
  RemoteRecord record;
  bridge.Read(record);
  RemoteDataWriter writer;
  writer.Heading({DefaultRemoteTerms(), "Acme"});
  for (RemoteSection s : kRemoteSections) {
    writer.Section(s);
    if (s == RemoteSection::Timekeepers) writer.Record(record);
  }
  ASSERT_EQ(writer.Commit(), "");
  EXPECT_NE(writer.Text().find("[Timekeepers]\r\nAnn Lee\tAL\tO\t150\t0\t0\t0\t0\tStandard\t\t\t\t\r\n[Projects]"),
            std::string::npos)
      << writer.Text();
  // None of the extra fields' values appears: not the SSN, not the password text, and not the
  // level 9 between tabs.
  for (const char* secret : {"123-45-6789", "salted", "\t9\t"})
    EXPECT_EQ(writer.Text().find(secret), std::string::npos) << secret;

  // A table lacking a field of the file is refused by name.
  const RemoteFields clients(RemoteSection::Clients);
  EXPECT_EQ(clients.error(), "The table has no fitting field NUMBER for [Clients].");
  EXPECT_EQ(qn::ErrorCode, 220);
}

}  // namespace
}  // namespace company

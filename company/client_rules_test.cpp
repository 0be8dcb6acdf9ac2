/*
 * Exercises the client rules against a scratch company whose nine tables are written from
 * CompanyRows and read back through python3-dbfread, independently of the engine under test. The
 * tests cover ID checks, delete refusals, project deletion, an ID change reaching every table, and
 * refused changes. Two tests run themselves again as a child process. The child either keeps a
 * slip in edit or holds a read run on Labels, signals through a "ready" file and waits for a
 * "release" file. Meanwhile the parent checks that the change is refused or put back and that
 * every lock came back.
 */
#include "company/client_rules.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "company/catalogue_testing.h"
#include "company/layouts.h"
#include "company/table_writer.h"
#include "engine/index/semaphore.h"
#include "engine/storage/navigation.h"
#include "tests/testing.h"

namespace company {
namespace {

namespace fs = std::filesystem;

// Every table that names a client, with the rows each client has in it.
struct Row {
  const char* client;
  // Written into numberField when the table has one; 0 where it has none.
  double number;
};
struct TableRows {
  // Layout of the file written; ArchiveH and ArchiveD reuse the Invoice and Slip layouts.
  Table layout;
  // Gives the file name Acme_<name>.dbf.
  const char* name;
  // The field that holds the client ID, the one clientsOf reads back.
  const char* clientField;
  const char* numberField;  // nullptr: no number
  std::vector<Row> rows;
};

const std::vector<TableRows>& CompanyRows() {
  // Each delete refusal has its own client: INVONLY is only in Invoice, PAYONLY only in PaymentH,
  // FUNDONLY only in Fund. ACMEX starts like ACME, which shows that only the exact ID changes.
  // Labels lists BAKER first, so record order can be checked.
  static const std::vector<TableRows> rows = {
      {Table::Client, "Client", "NUMBER", nullptr, {{"ACME", 0}, {"BAKER", 0}, {"COLE", 0}, {"INVONLY", 0},
                                                    {"PAYONLY", 0}, {"FUNDONLY", 0}}},
      {Table::Project, "Project", "PJ_CLIENT", nullptr, {{"ACME", 0}, {"BAKER", 0}, {"ACME", 0}, {"COLE", 0}}},
      {Table::Slip, "Slip", "SL_CLIENT", "SL_NUMBER", {{"ACME", 1}, {"BAKER", 2}, {"ACME", 3}, {"ACMEX", 4}}},
      {Table::Invoice, "Invoice", "INV_CLIENT", "INV_NUMBER", {{"ACME", 100}, {"BAKER", 101}, {"INVONLY", 102}}},
      {Table::PaymentH, "PaymentH", "PMT_CLIENT", "PMT_UNIQUE", {{"ACME", 1}, {"PAYONLY", 2}}},
      {Table::Invoice, "ArchiveH", "INV_CLIENT", "INV_NUMBER", {{"ACME", 100}, {"BAKER", 101}}},
      {Table::Slip, "ArchiveD", "SL_CLIENT", "SL_NUMBER", {{"ACME", 1}, {"ACME", 5}}},
      {Table::Fund, "Fund", "CLIENT", nullptr, {{"ACME", 0}, {"FUNDONLY", 0}}},
      {Table::Labels, "Labels", "NUMBER", nullptr, {{"BAKER", 0}, {"ACME", 0}}},
  };
  return rows;
}

// A company "Acme" in the scratch folder holding the rows above; indexes are built by the
// catalogue on the first open.
class ClientRulesTest : public CatalogueFixture {
 protected:
  // Writes every table before each test, so each test starts from the same rows. The term
  // "Customer" appears in every expected message.
  void SetUp() override {
    CatalogueFixture::SetUp();
    company = dir.path() / "acme";
    fs::create_directories(company);
    for (const TableRows& table : CompanyRows()) write(table, table.rows);
    session.CompanyFolder = company;
    session.CompanyPrefix = "Acme";
    session.Terms.TermClient = "Customer";
  }
  // Used in SetUp and again in the delete test, where it gives Client the single row COLE.
  void write(const TableRows& table, const std::vector<Row>& rows) {
    TableWriter writer(company, "Acme_" + std::string(table.name) + ".dbf", Layout(table.layout));
    for (const Row& row : rows) {
      writer.text(table.clientField, row.client);
      if (table.numberField) writer.number(table.numberField, row.number);
      writer.append();
    }
  }
  // The client IDs of a table in record order, as python3-dbfread reads them.
  std::string clientsOf(const TableRows& table) {
    // Read by an outside reader so the expectations do not rest on the engine under test.
    std::ostringstream script;
    script << "import dbfread\n"
           << "t = dbfread.DBF("
           << testing_support::pythonQuote((company / ("Acme_" + std::string(table.name) + ".dbf")).string())
           << ", encoding='cp1252', ignore_missing_memofile=True)\n"
           << "print(','.join(r['" << table.clientField << "'] for r in t))\n";
    int exitCode = 0;
    std::string out = testing_support::runPython(script.str(), exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    // Drops print's trailing newline so results compare as "A,B".
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // A child process of `test` in `role` on this company, once it has done what the test
  // waits for (it writes the file "ready"); it goes on until the file "release" appears.
  int startChild(const std::string& test, const std::string& role) {
    // The child runs this same test in `role` and gets the company folder as its argument.
    const int child = testing_support::startChild("ClientRulesTest." + test, role, {company.string()});
    EXPECT_GT(child, 0);
    // The parent acts only after the child has its hold in place.
    EXPECT_TRUE(waitFor(company / "ready"));
    return child;
  }
  // In the child: the company of the parent, and the hold until the parent releases it.
  static fs::path childCompany(Session& session) {
    // The child reads the folder from its arguments rather than from SetUp's scratch folder.
    const fs::path folder = testing_support::childArgs().at(0);
    session.CompanyFolder = folder;
    return folder;
  }
  static void holdUntilReleased(const fs::path& folder) {
    // Written only after the hold is in place, so the parent never acts too early.
    std::ofstream(folder / "ready") << "1";
    waitFor(folder / "release");
  }
  static bool waitFor(const fs::path& file) {
    // Polls every 10 ms up to 3000 times, about 30 seconds, and returns whether the file appeared.
    for (int i = 0; i < 3000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
  }
  // One line per table, "Name:id,id,...", in CompanyRows order; compared whole before and after a
  // change.
  std::string everyTable() {
    std::string all;
    for (const TableRows& table : CompanyRows()) all += std::string(table.name) + ":" + clientsOf(table) + "\n";
    return all;
  }

  fs::path company;
  Session session;
};

// Lookups go through the NUMBER tag, which ignores case: "baker" is in use, while "BAKE" and
// "BAKERS" are free.
TEST_F(ClientRulesTest, ANewIdMustBeGivenAndUnusedWhateverItsCase) {
  qn::TQnTable clients("TblClientShadow");
  ASSERT_TRUE(OpenClientTable(session, clients));
  const struct {
    std::string id;
    ClientIdStatus status;
  } cases[] = {{"", ClientIdStatus::Empty},  {"   ", ClientIdStatus::Empty}, {"BAKER", ClientIdStatus::InUse},
               {"baker", ClientIdStatus::InUse}, {"BAKE", ClientIdStatus::Free},  {"BAKERS", ClientIdStatus::Free}};
  for (const auto& c : cases) EXPECT_EQ(CheckClientId(clients, c.id), c.status) << "'" << c.id << "'";
  ASSERT_EQ(CheckClientId(clients, "cole"), ClientIdStatus::InUse);
  // After a hit the table stands on the found client, whatever case was asked for.
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), "COLE") << "stands on the client that has the ID";
}

TEST_F(ClientRulesTest, AClientThatSlipsInvoicesPaymentsOrFundsNameIsKept) {
  const std::string kept = "This Customer cannot be deleted.  ";
  const struct {
    std::string id, refusal;
  } cases[] = {{"ACME", kept + "Time Slips exist for this Customer."},
               {"INVONLY", kept + "Invoices exist for this Customer."},
               {"PAYONLY", kept + "Payments exist for this Customer."},
               {"FUNDONLY", kept + "Funds exist for this Customer."},
               {"ACM", ""},  // only slips of longer IDs that start alike
               {"COLE", ""}};
  // "ACM" is free although the slip ACMEX starts with it; COLE has only a project, which does not
  // block.
  for (const auto& c : cases) EXPECT_EQ(ClientDeleteRefusal(session, c.id), c.refusal) << c.id;

  // Client is rewritten with COLE alone, so COLE becomes the last client.
  write(CompanyRows()[0], {{"COLE", 0}});
  // The old index is removed so the catalogue builds one for the new rows on the next open.
  fs::remove(company / "Acme_Client.mdx");
  EXPECT_EQ(ClientDeleteRefusal(session, "COLE"),
            "The last Customer on file cannot be deleted.  Please add a new Customer before deleting this one.");
}

// COLE has one project; after the delete, Client and Project lose only COLE's records and keep
// their order.
TEST_F(ClientRulesTest, DeletingAClientDeletesItsProjectsOnly) {
  {
    qn::TQnTable clients("TblClient");
    ASSERT_TRUE(OpenClientTable(session, clients));
    clients.SetIndexName("NUMBER");
    ASSERT_TRUE(clients.FindKey("COLE"));
    DeleteClient(session, clients);
  }
  // python3-dbfread leaves deleted records out.
  EXPECT_EQ(clientsOf(CompanyRows()[0]), "ACME,BAKER,INVONLY,PAYONLY,FUNDONLY");
  EXPECT_EQ(clientsOf(CompanyRows()[1]), "ACME,BAKER,ACME");
}

// ACME appears in every table; ACMEX in Slip keeps its ID, and record order stays the same.
TEST_F(ClientRulesTest, AChangedIdReachesEveryTableThatNamesTheClient) {
  ASSERT_EQ(ChangeClientId(session, "ACME", "ZED"), "");
  EXPECT_EQ(everyTable(),
            "Client:ZED,BAKER,COLE,INVONLY,PAYONLY,FUNDONLY\n"
            "Project:ZED,BAKER,ZED,COLE\n"
            "Slip:ZED,BAKER,ZED,ACMEX\n"
            "Invoice:ZED,BAKER,INVONLY\n"
            "PaymentH:ZED,PAYONLY\n"
            "ArchiveH:ZED,BAKER\n"
            "ArchiveD:ZED,ZED\n"
            "Fund:ZED,FUNDONLY\n"
            "Labels:BAKER,ZED\n");
  qn::TQnTable slips("TblSlip");
  ASSERT_TRUE(OpenSlipTable(session, slips));
  slips.SetIndexName("SL_CLIENT");
  // The index is updated too: the new key is found and the old one is gone.
  EXPECT_TRUE(slips.FindKey(slips.KeyOf({{"SL_CLIENT", "ZED"}}))) << "the index follows the new ID";
  EXPECT_FALSE(slips.FindKey(slips.KeyOf({{"SL_CLIENT", "ACME"}})));
}

// The ID is stored without the blanks typed around it, and a change of its case alone is
// the client's own, not another's ID in use.
TEST_F(ClientRulesTest, ACaseOnlyChangeIsAllowedAndBlanksAroundTheIdAreCut) {
  qn::TQnTable clients("TblClientShadow");
  ASSERT_TRUE(OpenClientTable(session, clients));
  EXPECT_EQ(CheckClientId(clients, "Acme", "ACME"), ClientIdStatus::Free);
  // A different client's ID stays in use even when it differs only in case.
  EXPECT_EQ(CheckClientId(clients, "baker", "ACME"), ClientIdStatus::InUse);
  EXPECT_EQ(CheckClientId(clients, " BAKER ", ""), ClientIdStatus::InUse);
  clients.Close();
  ASSERT_EQ(ChangeClientId(session, "ACME", "Acme"), "");
  // "  Baker Bros " is stored as "Baker Bros" in every table.
  ASSERT_EQ(ChangeClientId(session, "BAKER", "  Baker Bros "), "");
  EXPECT_EQ(everyTable(),
            "Client:Acme,Baker Bros,COLE,INVONLY,PAYONLY,FUNDONLY\n"
            "Project:Acme,Baker Bros,Acme,COLE\n"
            "Slip:Acme,Baker Bros,Acme,ACMEX\n"
            "Invoice:Acme,Baker Bros,INVONLY\n"
            "PaymentH:Acme,PAYONLY\n"
            "ArchiveH:Acme,Baker Bros\n"
            "ArchiveD:Acme,Acme\n"
            "Fund:Acme,FUNDONLY\n"
            "Labels:Baker Bros,Acme\n");
}

// Both refusals come from the check, before any table is locked.
TEST_F(ClientRulesTest, ARefusedIdChangesNothing) {
  const std::string before = everyTable();
  const struct {
    std::string newId, message;
  } cases[] = {{"", "The Customer ID was not changed: the new ID is empty."},
               {"baker", "The selected new ID is already in use.  Please select a unique ID."}};
  for (const auto& c : cases) EXPECT_EQ(ChangeClientId(session, "ACME", c.newId), c.message);
  EXPECT_EQ(everyTable(), before);
}

// A second process edits slip 3 of the client: the change is refused, names the slip's
// record and leaves every table as it was, also the tables before the slips.
TEST_F(ClientRulesTest, ASlipHeldByAnotherProcessStopsTheChangeBeforeAnythingChanges) {
  // Child: puts slip 3, an ACME slip, in edit and keeps it there until released.
  if (testing_support::childRole() == "holder") {
    const fs::path folder = childCompany(session);
    qn::TQnTable slips("TblSlip");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    slips.SetIndexName("SL_NUMBER");
    ASSERT_TRUE(slips.FindKey(slips.KeyOf({{"SL_NUMBER", "3"}})));
    slips.Edit();
    holdUntilReleased(folder);
    slips.Cancel();
    return;
  }
  const std::string before = everyTable();
  const int child = startChild("ASlipHeldByAnotherProcessStopsTheChangeBeforeAnythingChanges", "holder");

  // Slip comes third in References, so Client and Project have already been locked when slip 3 is
  // refused; nothing has been written.
  EXPECT_EQ(ChangeClientId(session, "ACME", "ZED"),
            "The Customer ID was not changed: record 3 of the Slip table is in use by another user or window.");
  std::ofstream(company / "release") << "1";
  EXPECT_EQ(testing_support::waitChild(child), 0);
  EXPECT_EQ(everyTable(), before);

  // A second change succeeds, which it could not do if a lock from the refused one were still
  // held.
  EXPECT_EQ(ChangeClientId(session, "ACME", "ZED"), "") << "every lock was given back";
}

// A second process reads the label queue for longer than a writer waits: the change has
// written the client, its projects, slips, invoices, payments, archives and funds when the
// label row cannot be written, and puts every one of them back.
TEST_F(ClientRulesTest, AWriteThatFailsPartWayPutsBackWhatWasWritten) {
  // Child: selects the Labels work area and holds a ReadRun open until released, so a write to
  // Labels has to wait on this reader.
  if (testing_support::childRole() == "reader") {
    const fs::path folder = childCompany(session);
    qn::TQnTable labels("TblLabels");
    ASSERT_TRUE(OpenLabelsTable(session, labels));
    labels.SetIndexName("NUMBER");
    labels.First();
    qn::Select(labels.AreaNumber());
    qn::ReadRun run;
    holdUntilReleased(folder);
    return;
  }
  const std::string before = everyTable();
  const int child = startChild("AWriteThatFailsPartWayPutsBackWhatWasWritten", "reader");

  // StaleWait is shortened to 300 ms so the write to Labels gives up quickly, and restored right
  // after so later tests see the old value.
  const auto savedWait = std::exchange(qn::StaleWait, std::chrono::milliseconds(300));
  const std::string failure = ChangeClientId(session, "ACME", "ZED");
  qn::StaleWait = savedWait;
  std::ofstream(company / "release") << "1";
  EXPECT_EQ(testing_support::waitChild(child), 0);
  EXPECT_EQ(failure.rfind("The Customer ID was not changed: ", 0), 0u) << failure;
  // Labels is the last reference, so every other table had been written when it failed; the
  // reader-timeout text replaces the engine's message.
  EXPECT_EQ(failure, "The Customer ID was not changed: the Labels table is in use by another user.  Please try again later.")
      << "the last table's write failed";
  EXPECT_EQ(everyTable(), before);
  {
    qn::TQnTable slips("TblSlip");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    slips.SetIndexName("SL_CLIENT");
    // The put-back also restores the SL_CLIENT index.
    EXPECT_TRUE(slips.FindKey(slips.KeyOf({{"SL_CLIENT", "ACME"}}))) << "the index is put back too";
    EXPECT_FALSE(slips.FindKey(slips.KeyOf({{"SL_CLIENT", "ZED"}})));
  }
  EXPECT_EQ(ChangeClientId(session, "ACME", "ZED"), "") << "every lock was given back";
}

}  // namespace
}  // namespace company

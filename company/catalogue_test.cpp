/*
 * Tests how the catalogue's openers find, check, create and repair a company's dBASE tables and
 * their production MDX indexes, working on a company copied from templates by CompanyFixture. Each
 * test reads the warnings and informations the fixture collects from the openers. Multi-process
 * cases re-run a test as a child started by testing_support::startChild. The child branches on
 * childRole, does its part and ends with std::_Exit, so its exit code alone carries the result and
 * no teardown runs. Crashes during an index update are staged by setting IndexHooks.AfterAppend to
 * raise SIGKILL, and parent and child coordinate through marker files in a signals folder.
 */
#include "company/catalogue.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "company/file_copy.h"
#include "company/layouts.h"
#include "company/table_writer.h"
#include "company/templates.h"
#include "company/catalogue_testing.h"
#include "company/index_rebuild_testing.h"
#include "engine/index/num_key.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/file_names.h"
#include "engine/storage/hooks.h"
#include "platform/os/codepage.h"
#include "engine/storage/text.h"
#include "platform/os/paths.h"
#include "tests/file_bytes.h"
#include "tests/file_size_limit.h"
#include "tests/mdx_checker.h"

namespace company {
namespace {

namespace fs = std::filesystem;

using Opener = std::function<bool(const Session&, qn::TQnTable&)>;

// Adds to the company fixture checks on the company folder's files and a writer of sample slips
// used by the index tests.
class CatalogueTest : public CompanyFixture {
 protected:
  // True when the company folder holds an MDX under any case of its extension; only the folder's
  // top level is scanned, and tests use it to prove a failed open left no index behind.
  bool anyIndexFile() const {
    for (const auto& entry : fs::directory_iterator(company))
      if (qn::Upper(entry.path().extension().string()) == ".MDX") return true;
    return false;
  }
  // Reads byte 28 of a table's header, which in the dBASE format flags a production index; gives
  // -1, end of file, when the file is shorter than 29 bytes.
  static int headerByte28(const fs::path& dbf) {
    std::ifstream in(dbf, std::ios::binary);
    in.seekg(28);
    return in.get();
  }
  // Slips 1..count over three clients, written into the company's Slip table.
  void writeSlips(int count) {
    TableWriter slips(company, "Acme_Slip.dbf", Layout(Table::Slip));
    for (int n = 1; n <= count; ++n) {
      // Fields cycle with n so later searches have known answers: for n = 7, 7 % 3 = 1 picks the
      // non-ASCII client, 7 % 4 = 3 gives P3, odd n gives CONSULT, 7 % 5 = 2 gives timekeeper 102,
      // the date is 2025-08-08, status is 9 and invoice is 1000 + 7 / 10 = 1000; every third slip
      // goes to the other client with status 0 and invoice -1.
      slips.number("SL_NUMBER", n).text("SL_CLIENT", n % 3 ? "M\xDCLLER" : "BAKER").text("SL_PROJECT", "P" + std::to_string(n % 4));
      slips.text("SL_ACT", n % 2 ? "CONSULT" : "TRAVEL").text("SL_EMPLOY", "10" + std::to_string(n % 5));
      slips.date("SL_DATEBEG", 2025, 1 + n % 12, 1 + n % 28).number("SL_STATUS", n % 3 ? 9 : 0);
      slips.number("SL_INVOICE", n % 3 ? 1000 + n / 10 : -1).number("SL_HOURS", 0.25 * n);
      slips.text("SL_DESCCLN", "note " + std::to_string(n)).append();
    }
  }
};

// Right-pads with spaces to width, the form character keys take in the index: padded("P3", 20) is
// P3 followed by 18 spaces.
std::string padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// The production index beside a table, whatever the case of its extension.
std::string mdxOf(const fs::path& dbf) { return os::findExisting(fs::path(dbf).replace_extension(".MDX")).string(); }

// Each opener must fail with exactly one warning naming the full path of the absent file, leave
// the dataset closed and create no index.
TEST_F(CatalogueTest, MissingFilesStopTheOpenerWithTheirFullPathAndCreateNothing) {
  struct Case {
    std::string missing;
    Opener open;
  } cases[] = {
      {"Client.dbf", OpenClientTable}, {"Client.dbt", OpenClientTable}, {"Slip.dbt", OpenSlipTable},
      {"ArchiveD.dbt", OpenArchiveDTable}, {"Setup.dbt", OpenSetupTable}, {"Labels.dbt", OpenLabelsTable},
      {"Track.dbf", OpenTrackTable}, {"PaymentD.dbf", OpenPaymentDTable}, {"Activity.dbt", OpenActivityTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    const fs::path path = file(c.missing);
    const fs::path kept = dir.path() / "kept";
    // Moving the file aside rather than deleting it lets the loop put it back, so each case lacks
    // exactly one file and later cases see a whole company.
    fs::rename(path, kept);
    warnings.clear();
    qn::TQnTable table("TblTest");
    EXPECT_FALSE(c.open(session, table));
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(warnings, std::vector<std::string>{"Missing File: " + os::pathText(path)});
    // The scan covers the whole folder, so an index made by any opener during the failed open
    // would fail the check.
    EXPECT_FALSE(anyIndexFile());
    fs::rename(kept, path);
  }
}

// Tables without memo fields open from their .dbf alone; opening them creates no memo file and
// reports nothing on either channel.
TEST_F(CatalogueTest, TablesWithoutMemoFieldsNeedNoMemoFile) {
  const Opener openers[] = {OpenInvoiceTable, OpenArchiveHTable, OpenPaymentHTable, OpenPaymentDTable, OpenFundTable};
  for (const Opener& open : openers) {
    qn::TQnTable table("TblTest");
    EXPECT_TRUE(open(session, table));
    EXPECT_TRUE(table.Active());
  }
  EXPECT_FALSE(fs::exists(file("Invoice.dbt")));
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(informations.empty());
}

TEST_F(CatalogueTest, WithNoOpenCompanyEveryOpenerReportsItsFirstFileMissing) {
  // A session with no company folder and an empty prefix, so each opener looks for an underscore
  // plus its table name and reports that bare name as missing.
  Session none;
  none.InstalledFolder = session.InstalledFolder;
  struct Case {
    Opener open;
    std::string reported;
  } cases[] = {
      {OpenClientTable, "_Client.dbf"},     {OpenTrackTable, "_Track.dbf"},       {OpenSetupTable, "_Setup.dbf"},
      {OpenActivityTable, "_Activity.dbf"}, {OpenActivityWkTable, "_ActivityWk.dbf"},
      {OpenProjectTable, "_Project.dbf"},   {OpenSlipTable, "_Slip.dbf"},         {OpenSlipwkTable, "_Slipwk.dbf"},
      {OpenArchiveDTable, "_ArchiveD.dbf"}, {OpenInvoiceTable, "_Invoice.dbf"},   {OpenInvoicewkTable, "_Invoicewk.dbf"},
      {OpenArchiveHTable, "_ArchiveH.dbf"}, {OpenPaymentHTable, "_PaymentH.dbf"}, {OpenPaymentDTable, "_PaymentD.dbf"},
      {OpenFundTable, "_Fund.dbf"},         {OpenLabelsTable, "_Labels.dbf"},
  };
  // A table of that name in the current folder must not be taken for the company's.
  const fs::path current = fs::current_path();
  fs::current_path(company);
  // This copy carries the very name the Client opener reports, so the open would succeed if the
  // bare name were resolved against the working folder.
  fs::copy_file(file("Client.dbf"), company / "_Client.dbf");
  for (const Case& c : cases) {
    warnings.clear();
    qn::TQnTable table("TblTest");
    EXPECT_FALSE(c.open(none, table)) << c.reported;
    EXPECT_EQ(warnings, std::vector<std::string>{"Missing File: " + os::pathText(c.reported)});
  }
  warnings.clear();
  qn::TQnTable table("TblTest");
  // OpenCompanyTable fails silently here: unlike the named openers it posts neither a warning nor
  // an information.
  EXPECT_FALSE(OpenCompanyTable(none, table, "Client.dbf"));
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(informations.empty());
  fs::current_path(current);
}

// A writer killed inside its index update (here: after the slip's record, before its keys)
// leaves the index marked unfinished. The next open of the Slip table gets the table with
// every slip in every tag: rebuilt when nobody else has the table, repaired in place while
// another user holds it, whose key searches then find the new slip too.
TEST_F(CatalogueTest, AnIndexAKilledWriterLeftUnfinishedIsMadeWholeByTheNextOpen) {
  // Child side, started below with the company folder and a slip number; the hook kills it after
  // the record is written and before its keys, leaving the index marked unfinished.
  if (testing_support::childRole() == "torn slip") {
    const std::vector<std::string> args = testing_support::childArgs();
    const Session child = StartCompanyChild(args);
    const int number = std::stoi(args.at(1));
    qn::TQnTable slips("TblSlip");
    ASSERT_TRUE(OpenSlipTable(child, slips));
    qn::IndexHooks.AfterAppend = [] { ::raise(SIGKILL); };
    slips.Append();
    slips.FieldByName("SL_NUMBER").SetAsString(std::to_string(number));
    slips.FieldByName("SL_CLIENT").SetAsString("BAKER");
    slips.Post();
    std::_Exit(1);  // not reached
  }
  // Thirty slips; the child then adds 31 while the table is free and 32 while the parent holds it,
  // so after the next open every tag must list exactly number keys.
  writeSlips(30);
  // SL_NUMBER and SL_INVOICE hold numeric keys, so they are checked in the engine's numeric order
  // over the raw key bytes; every other tag is checked in plain byte order.
  const auto numbers = [](const std::string& a, const std::string& b) {
    return qn::CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.data()), reinterpret_cast<const std::uint8_t*>(b.data()));
  };
  const auto bytes = [](const std::string& a, const std::string& b) { return a.compare(b); };
  for (const int number : {31, 32}) {
    const bool held = number == 32;
    SCOPED_TRACE(held ? "held by another" : "alone");
    qn::TQnTable holder("TblHolder");
    ASSERT_TRUE(OpenSlipTable(session, holder));
    // Closing at once gives the alone round; in the held round the holder keeps the table open
    // across the crash and the reopen.
    if (!held) holder.Close();
    const int child = testing_support::startChild("CatalogueTest.AnIndexAKilledWriterLeftUnfinishedIsMadeWholeByTheNextOpen",
                                                  "torn slip", {session.CompanyFolder.string(), std::to_string(number)});
    // The test expects waitChild to report 128 plus the signal number for a child ended by a
    // signal.
    ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
    const std::string mdx = mdxOf(file("Slip.dbf"));
    ASSERT_TRUE(qn::IndexUnfinished(mdx));
    qn::TQnTable slips("TblSlip");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    EXPECT_TRUE(informations.empty()) << informations.front();
    EXPECT_FALSE(qn::IndexUnfinished(mdx));
    for (const TagLayout& tag : Layout(Table::Slip).tags) {
      const bool numeric = tag.name == "SL_NUMBER" || tag.name == "SL_INVOICE";
      EXPECT_EQ(testing_support::CheckMdxTag(mdx, tag.name, numeric ? testing_support::MdxKeyOrder(numbers) : bytes).size(),
                static_cast<std::size_t>(number))
          << tag.name;
    }
    // The fresh opener and, when held, the holder must both find the crashed slip and an old one
    // through SL_NUMBER, so the holder sees the repaired index too.
    for (qn::TQnTable* table : {&slips, &holder}) {
      if (!table->Active()) continue;
      table->SetIndexName("SL_NUMBER");
      EXPECT_TRUE(table->FindKey(std::to_string(number))) << (table == &holder ? "holder" : "opener");
      EXPECT_TRUE(table->FindKey("7")) << (table == &holder ? "holder" : "opener");
    }
  }
}

// The installed folder's tables meet such an index as the company's do: the next open
// rebuilds it and says so, and nobody is locked out.
TEST_F(CatalogueTest, AnInstalledIndexAKilledWriterLeftUnfinishedIsRebuiltByTheNextOpen) {
  struct Case {
    std::string table, field;
    Opener open;
  } cases[] = {
      {"Staff", "EMPNUMBER", OpenStaffTable},
      {"Menu", "MENU_KEY", OpenMenuTable},
      {"Tutorial", "STEP", [](const Session& s, qn::TQnTable& t) { return OpenInstalledTable(s, t, "Tutorial.dbf"); }},
  };
  // Child side: its arguments are the installed folder and a table name; only the matching case
  // runs, and the kill after the record leaves that table's index unfinished.
  if (testing_support::childRole() == "torn record") {
    const std::vector<std::string> args = testing_support::childArgs();
    Session child = StartCompanyChild(args);
    child.InstalledFolder = args.at(0);
    for (const Case& c : cases) {
      if (c.table != args.at(1)) continue;
      qn::TQnTable table("TblTorn");
      ASSERT_TRUE(c.open(child, table));
      qn::IndexHooks.AfterAppend = [] { ::raise(SIGKILL); };
      table.Append();
      table.FieldByName(c.field).SetAsString("77");
      table.Post();
    }
    std::_Exit(1);  // not reached
  }
  WriteTutorial(installed, {"<p>One</p>", "<p>Two</p>"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    {
      // Opened in its own scope so the table closes again, leaving the table and its index in
      // place before the child writes to them.
      qn::TQnTable first("TblFirst");
      ASSERT_TRUE(c.open(session, first));
    }
    const int child = testing_support::startChild(
        "CatalogueTest.AnInstalledIndexAKilledWriterLeftUnfinishedIsRebuiltByTheNextOpen", "torn record",
        {installed.string(), c.table});
    ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
    const fs::path dbf = installed / (c.table + ".dbf");
    ASSERT_TRUE(qn::IndexUnfinished(mdxOf(dbf)));
    // For installed tables the rebuild is announced in status.warnings with the index's path, and
    // that list is cleared so only this open's message is compared.
    status.warnings.clear();
    qn::TQnTable table("TblNext");
    ASSERT_TRUE(c.open(session, table)) << (warnings.empty() ? "" : warnings.front());
    EXPECT_FALSE(qn::IndexUnfinished(mdxOf(dbf)));
    EXPECT_EQ(status.warnings, std::vector<std::string>{"The index " + mdxOf(dbf) +
                                                        " was left unfinished by an interrupted update and has been rebuilt"});
    table.Close();
    // The rebuilt index must match one built from scratch for the table's layout in a separate
    // folder.
    ExpectIndexEqualsARebuild(installed, c.table, Layout(c.table == "Staff" ? Table::Staff : c.table == "Menu" ? Table::Menu : Table::Tutorial),
                              dir.path() / "rebuilt");
  }
}

// A slip index removed while the header still flags it is rebuilt by the next open, which packs
// away deleted records and writes the Slip layout's tags in layout order.
TEST_F(CatalogueTest, ADeletedSlipIndexIsRebuiltWithItsElevenTagsInOrder) {
  writeSlips(60);
  qn::TQnTable slips("TblSlip");
  ASSERT_TRUE(OpenSlipTable(session, slips));
  slips.Last();
  slips.Delete();  // slip 60: the rebuild's pack removes it
  slips.Close();
  const std::string mdx = mdxOf(file("Slip.dbf"));
  ASSERT_TRUE(fs::exists(mdx));
  fs::remove(mdx);
  ASSERT_EQ(headerByte28(file("Slip.dbf")), 1) << "the header still names the deleted index";

  ASSERT_TRUE(OpenSlipTable(session, slips));
  EXPECT_EQ(slips.RecordCount(), 59);
  std::vector<std::string> expected;
  // ReadTagList is expected to give two entries per tag, the second empty; the first is the tag
  // name followed by ",F,F," and the key expression.
  for (const TagLayout& tag : Layout(Table::Slip).tags) expected.insert(expected.end(), {tag.name + ",F,F," + tag.key, ""});
  EXPECT_EQ(qn::ReadTagList(mdx), expected);

  const auto bytes = [](const std::string& a, const std::string& b) { return a.compare(b); };
  const auto numbers = [](const std::string& a, const std::string& b) {
    return qn::CompareNumKeys(reinterpret_cast<const std::uint8_t*>(a.data()), reinterpret_cast<const std::uint8_t*>(b.data()));
  };
  for (const TagLayout& tag : Layout(Table::Slip).tags) {
    const bool numeric = tag.name == "SL_NUMBER" || tag.name == "SL_INVOICE";
    // 59 keys per tag: the 60 slips written less slip 60, which the pack removed.
    EXPECT_EQ(testing_support::CheckMdxTag(mdx, tag.name, numeric ? testing_support::MdxKeyOrder(numbers) : bytes).size(), 59u)
        << tag.name;
  }

  // Slip 7: client MÜLLER, project P3, activity CONSULT, 2025-08-08, status 9, invoice 1000, timekeeper 102.
  const std::string client = padded("M\xDCLLER", 40), project = padded("P3", 20), act = padded("CONSULT", 20);
  // Each search is slip 7's key in that tag's form: character parts padded to their widths, the
  // date as YYYYMMDD and the status right-aligned in 10 characters, nine spaces then 9.
  struct Search {
    std::string tag, key;
  } searches[] = {
      {"SL_CLIENT", client},
      {"SL_INVOICE", "1000"},
      {"SL_NUMBER", "7"},
      {"SL_CPRJACT", client + project + act},
      {"SL_CPROJ", client + project},
      {"SL_CACT", client + act},
      {"SL_ACTONLY", act},
      {"SL_CDATE", client + "20250808"},
      {"SL_CSTATUS", client + "         9"},
      {"SL_EMPLOY", padded("102", 20)},
      {"SL_CPROJDT", client + project + "20250808"},
  };
  for (const Search& s : searches) {
    slips.SetIndexName(s.tag);
    EXPECT_TRUE(slips.FindKey(s.key)) << s.tag;
    EXPECT_EQ(slips.FieldByName("SL_CLIENT").AsString(), "M\xDCLLER") << s.tag;
    // A key that differs from slip 7's only in its last byte must not be found; numeric tags use
    // 99999, above every slip number (1 to 59) and every invoice (-1 or 1000 to 1005).
    const std::string missing = s.key.substr(0, s.key.size() - 1) + "~";
    EXPECT_FALSE(slips.FindKey(s.tag == "SL_NUMBER" || s.tag == "SL_INVOICE" ? "99999" : missing)) << s.tag;
  }
  // With the searches done, SL_NUMBER finds slip 7 again and its other fields read back as
  // writeSlips wrote them.
  slips.SetIndexName("SL_NUMBER");
  ASSERT_TRUE(slips.FindKey("7"));
  EXPECT_EQ(slips.FieldByName("SL_PROJECT").AsString(), "P3");
  EXPECT_EQ(slips.FieldByName("SL_DESCCLN").AsString(), "note 7");
  EXPECT_TRUE(warnings.empty());
}

// Each value is written, the table closed and reopened and the last record read: text one longer
// than its field is cut, 41 characters to 40 and 21 to 20, while the numeric values tested come
// back unchanged.
TEST_F(CatalogueTest, ValuesAtTheLayoutsLimitsFitAndLongerTextIsCut) {
  const std::string id41 = std::string(40, 'C') + "X", code21 = std::string(20, 'P') + "X";
  struct Case {
    Opener open;
    std::string field, value, stored;
  } cases[] = {
      {OpenClientTable, "NUMBER", id41, id41.substr(0, 40)},
      {OpenProjectTable, "PJ_CODE", code21, code21.substr(0, 20)},
      {OpenSlipTable, "SL_TOTAL", "-99999999.99", "-99999999.99"},
      {OpenSlipTable, "SL_HOURS", "9999999.99", "9999999.99"},
      {OpenSlipTable, "SL_INVOICE", "-1", "-1"},
      {OpenInvoiceTable, "INV_TAXRAT", "12.125", "12.125"},
      {OpenInvoiceTable, "INV_NUMBER", "999999999", "999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    qn::TQnTable table("TblTest");
    ASSERT_TRUE(c.open(session, table));
    table.Append();
    table.FieldByName(c.field).SetAsString(c.value);
    table.Post();
    table.Close();
    ASSERT_TRUE(c.open(session, table));
    table.Last();
    EXPECT_EQ(table.FieldByName(c.field).AsString(), c.stored);
  }
}

// Track and Setup have no tags: each open leaves one record, Track's two counters start at 1, no
// MDX appears and the header's index byte stays 0.
TEST_F(CatalogueTest, TablesWithoutTagsCreateNoIndex) {
  for (const Opener& open : {Opener(OpenTrackTable), Opener(OpenSetupTable)}) {
    qn::TQnTable table("TblTest");
    ASSERT_TRUE(open(session, table));
    EXPECT_EQ(table.RecordCount(), 1);
  }
  qn::TQnTable track("TblTrack");
  ASSERT_TRUE(OpenTrackTable(session, track));
  EXPECT_EQ(track.FieldByName("NEXTSLIP").AsInteger(), 1);
  EXPECT_EQ(track.FieldByName("NEXTINV").AsInteger(), 1);
  EXPECT_FALSE(anyIndexFile());
  EXPECT_EQ(headerByte28(file("Track.dbf")), 0);
}

// Staff is copied from the installed Startfiles on first open and holds a default employee 000 at
// level 9 with an empty password; the menu has 35 rows, all with Used set to Y.
TEST_F(CatalogueTest, StaffAndMenuAreCopiedFromTheTemplatesWhenMissing) {
  ASSERT_FALSE(fs::exists(installed / "Staff.dbf"));
  qn::TQnTable staff("TblStaff");
  ASSERT_TRUE(OpenStaffTable(session, staff));
  EXPECT_TRUE(fs::exists(installed / "Staff.dbf"));
  staff.SetIndexName("EMPNUMBER");
  ASSERT_TRUE(staff.FindKey(padded("000", 20)));
  EXPECT_EQ(staff.FieldByName("EMPLEVEL").AsInteger(), 9);
  EXPECT_EQ(staff.FieldByName("EMPPASS").AsString(), "");

  qn::TQnTable menu("TblMenu");
  ASSERT_TRUE(OpenMenuTable(session, menu));
  EXPECT_EQ(menu.RecordCount(), 35);
  menu.SetIndexName("Key");
  ASSERT_TRUE(menu.FindKey("O10  "));
  EXPECT_EQ(menu.FieldByName("MENU_DESC").AsString(), "Input Time & Expense Slips");
  menu.SetIndexName("Used");
  menu.SetRange("Y", "Y");
  int shown = 0;
  for (menu.First(); !menu.Eof(); menu.Next()) ++shown;
  EXPECT_EQ(shown, 35);

  // An existing table is the user's: it is opened, never copied over.
  menu.Close();
  staff.Close();
  // With the template gone the existing Staff table still opens, so no copy is attempted; once the
  // table is gone as well a copy is needed and throws FileCopyError.
  fs::remove(installed / "Startfiles" / "Staff.dbf");
  ASSERT_TRUE(OpenStaffTable(session, staff));
  staff.Close();
  fs::remove(installed / "Staff.dbf");
  EXPECT_THROW(OpenStaffTable(session, staff), FileCopyError);
}

// Work copies made from a family's templates under other names open with an MDX carrying that
// family's tags, so SetIndexName accepts a tag of each family.
TEST_F(CatalogueTest, WorkCopiesOpenWithTheirFamilysTags) {
  copyTemplate("Slip", "000_Slipwk");
  copyTemplate("Invoice", "Invoicewk");
  copyTemplate("Activity", "ActivityWk");
  struct Case {
    std::function<bool(qn::TQnTable&)> open;
    std::string table, tag;
  } cases[] = {
      {[&](qn::TQnTable& t) { return OpenSlipLikeTable(session, t, "000_Slipwk"); }, "000_Slipwk", "SL_CPROJDT"},
      {[&](qn::TQnTable& t) { return OpenInvoicewkTable(session, t); }, "Invoicewk", "CLIENT_DAT"},
      {[&](qn::TQnTable& t) { return OpenActivityWkTable(session, t); }, "ActivityWk", "ACTIVITY"},
  };
  for (const Case& c : cases) {
    qn::TQnTable table("TblTest");
    ASSERT_TRUE(c.open(table)) << c.table;
    EXPECT_TRUE(fs::exists(mdxOf(file(c.table + ".dbf")))) << c.table;
    EXPECT_NO_THROW(table.SetIndexName(c.tag)) << c.table;
  }
}

// Track tables written with other fields: a wrong type or a missing field refuses the open with
// one warning naming the field, while F in place of N, another field order and an extra field are
// all accepted.
TEST_F(CatalogueTest, ATableThatDoesNotMatchItsLayoutIsRefusedNamingTheField) {
  struct Case {
    std::vector<qn::TFieldDef> fields;
    std::string problem;
  } cases[] = {
      {{{"NEXTSLIP", 'C', 10}, {"NEXTINV", 'N', 10}}, "the field NEXTSLIP is of type C, not N"},
      {{{"NEXTSLIP", 'N', 10}}, "the field NEXTINV is missing"},
      {{{"NEXTINV", 'N', 10}, {"NEXTSLIP", 'F', 12, 0}, {"EXTRA", 'L'}}, ""},
  };
  for (const Case& c : cases) {
    testing_support::createTable(file("Track.dbf").string(), c.fields);
    warnings.clear();
    qn::TQnTable track("TblTrack");
    EXPECT_EQ(OpenTrackTable(session, track), c.problem.empty());
    EXPECT_EQ(track.Active(), c.problem.empty());
    const std::vector<std::string> expected =
        c.problem.empty() ? std::vector<std::string>{}
                          : std::vector<std::string>{"The table " + os::pathText(file("Track.dbf")) +
                                                     " does not match its layout: " + c.problem + "."};
    EXPECT_EQ(warnings, expected);
  }
}

// A table the engine refuses is reported with its path, the engine's reason and the repair
// that may mend it: a file cut short, a memo file whose header states another block size.
TEST_F(CatalogueTest, AnOpenFailureIsReportedWithTheTablesPathAndTheEnginesReason) {
  {
    // Opening Client and posting a record with a memo creates the Client index and puts text in
    // the memo file before that file's header is altered below.
    qn::TQnTable clients("TblClient");
    ASSERT_TRUE(OpenClientTable(session, clients));
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString("BAKER");
    clients.FieldByName("MEMO").SetAsString("A note in the memo file's first block.");
    clients.Post();
  }
  const auto indexFile = [&](const std::string& name) { return fs::exists(file(name + ".mdx")); };
  const std::string cutShort(600, 'x');
  struct Case {
    std::string file, bytes;
    std::size_t at;  // where `bytes` go; npos: they are the whole file
  };
  const Case cases[] = {{"Track.dbf", cutShort, std::string::npos},
                        {"Fund.dbf", cutShort, std::string::npos},
                        {"Client.dbf", cutShort, std::string::npos},
                        {"Client.dbt", std::string("\0\x04", 2), 20}};  // a block of 1 KB
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case saves the file's bytes and writes them back at the end of the loop, so no case
    // sees another's damage.
    const std::string original = testing_support::ReadWholeFile(file(c.file));
    // With npos the file is replaced by 600 bytes of x; otherwise the bytes overwrite the file in
    // place at offset at, here the memo header's block size at offset 20.
    if (c.at == std::string::npos) {
      std::ofstream(file(c.file), std::ios::trunc) << c.bytes;
    } else {
      std::fstream(file(c.file), std::ios::in | std::ios::out | std::ios::binary).seekp(static_cast<std::streamoff>(c.at)) << c.bytes;
    }
    const std::string name = c.file.substr(0, c.file.find('.'));
    informations.clear();
    qn::TQnTable table("TblTest");
    EXPECT_FALSE(OpenCompanyTableNamed(session, table, name));
    EXPECT_FALSE(table.Active());
    ASSERT_EQ(informations.size(), 1u);
    const std::string told = "Unable to open the file: " + os::pathText(file(name + ".dbf")) + "\nError # ";
    EXPECT_TRUE(informations[0].starts_with(told)) << informations[0];
    EXPECT_TRUE(informations[0].ends_with("\nOptions > Repair Database Files may mend it.")) << informations[0];
    // Client's index was made by the open above, so only the other tables are checked for a
    // partial index.
    if (name != "Client") {
      EXPECT_FALSE(indexFile(name)) << "no half index is left behind";
    }
    std::ofstream(file(c.file), std::ios::trunc | std::ios::binary) << original;
  }
  informations.clear();
  // OpenClientTableAt, given the prefix and folder directly, fails on the cut file but reports
  // nothing itself.
  std::ofstream(file("Client.dbf"), std::ios::trunc) << cutShort;
  qn::TQnTable client("TblClient");
  EXPECT_FALSE(OpenClientTableAt(client, "Acme", session.CompanyFolder));
  EXPECT_TRUE(informations.empty()) << "this opener's callers report it";
}

// On a full disk a table whose index must be made is refused once, saying the disk is full,
// whatever little room is left.
TEST_F(CatalogueTest, OnAFullDiskAnOpenThatMakesAnIndexSaysTheDiskIsFull) {
  // For rooms of 0, 1024 and 4096 bytes the open must fail with exactly one message; warnings and
  // informations are joined, so the channel does not matter but a second message does.
  for (const std::uintmax_t room : {0, 1024, 4096}) {
    SCOPED_TRACE(room);
    warnings.clear(), informations.clear();
    qn::TQnTable invoices("TblInvoice");
    {
      // The limit lasts only for this scope, so the final open below runs with room again.
      const testing_support::FileSizeLimit full(room);
      EXPECT_FALSE(OpenInvoiceTable(session, invoices));
    }
    EXPECT_FALSE(invoices.Active());
    std::vector<std::string> told = warnings;
    told.insert(told.end(), informations.begin(), informations.end());
    EXPECT_EQ(told, std::vector<std::string>{"Unable to open the file: " + os::pathText(file("Invoice.dbf")) +
                                             "\nThe disk is full.  Free some disk space, then try again."});
  }
  // With room again the table opens with its index whole.
  qn::TQnTable invoices("TblInvoice");
  EXPECT_TRUE(OpenInvoiceTable(session, invoices));
  // Selecting an Invoice tag shows the index was made whole once the disk had room.
  invoices.SetIndexName("INV_CLIENT");
}

// A NUL byte in a client's name (a table edited elsewhere): the index the open re-creates
// cannot be made. Each open is refused with the engine's error naming the table, the record
// and the field, and leaves no index file for the next open to take as whole.
TEST_F(CatalogueTest, ARecordThatMakesNoKeyIsNamedAndLeavesNoIndex) {
  {
    // Record 2 gets a name with an embedded NUL; the explicit length 9 keeps the bytes after it.
    TableWriter clients(company, "Acme_Client.dbf", Layout(Table::Client));
    clients.text("NUMBER", "ANDERSON").text("NAME", "Anderson & Co").append();
    clients.text("NUMBER", "BAKER").text("NAME", std::string("Baker\0Ltd", 9)).append();
  }
  // The layout opener and the prefix-and-folder opener must both refuse the table with one warning
  // naming record 2 and the field NAME.
  for (const bool layoutOpener : {true, false}) {
    SCOPED_TRACE(layoutOpener ? "OpenClientTable" : "OpenClientTableAt");
    warnings.clear();
    qn::TQnTable client("TblClient");
    EXPECT_FALSE(layoutOpener ? OpenClientTable(session, client) : OpenClientTableAt(client, "Acme", session.CompanyFolder));
    EXPECT_FALSE(client.Active());
    ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(informations);
    EXPECT_NE(warnings[0].find("The field NAME of record 2 of " + file("Client.dbf").string() +
                               " holds a NUL byte, which no index key can hold"),
              std::string::npos)
        << warnings[0];
    // No MDX may remain, so each open tries to make the index anew rather than taking a partial
    // one as whole.
    EXPECT_FALSE(anyIndexFile());
  }
}

// The second process of the rebuild test: holds the Slip table open with its index until
// told to go on, then adds a slip and finds it on its own index.
TEST(CatalogueChild, HoldsTheSlipTable) {
  // Skipped in a normal run; the parent starts it with role holder and passes the company folder
  // and the signals folder.
  if (testing_support::childRole() != "holder") GTEST_SKIP() << "runs only as a child of the catalogue tests";
  const std::vector<std::string> args = testing_support::childArgs();
  const Session session = StartCompanyChild(args);
  const std::string signals = args.at(1);
  qn::TQnTable slips("TblSlip");
  if (!OpenSlipTable(session, slips)) std::_Exit(3);
  // ready tells the parent the table and its index are open; the child then waits for go up to
  // 3000 polls of 10 ms, about 30 s, and exits 4 if it never comes.
  std::ofstream(signals + "/ready").close();
  for (int wait = 0; !fs::exists(signals + "/go"); ++wait) {
    if (wait > 3000) std::_Exit(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The append comes after the parent has removed the index and opened the table; exit codes 3 to
  // 7 tell the parent which step failed, and 0 comes only when the engine recorded no error.
  try {
    slips.Append();
    slips.FieldByName("SL_NUMBER").SetAsInteger(500);
    slips.FieldByName("SL_CLIENT").SetAsString("HOLDER");
    slips.Post();
    slips.SetIndexName("SL_NUMBER");
    if (!slips.FindKey("500") || slips.FieldByName("SL_CLIENT").AsString() != "HOLDER") std::_Exit(5);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "holder: %s\n", e.what());
    std::_Exit(6);
  }
  slips.Close();
  std::_Exit(qn::ErrorCode == 0 ? 0 : 7);
}

TEST_F(CatalogueTest, ARebuildWhileAnotherProcessHoldsTheTableLeavesItWorking) {
  // Twenty slips; the child holds the Slip table while the parent removes its MDX and opens the
  // table without an index.
  writeSlips(20);
  const fs::path signals = dir.path() / "signals";
  fs::create_directories(signals);
  const int child = testing_support::startChild("CatalogueChild.HoldsTheSlipTable", "holder",
                                                {session.CompanyFolder.string(), signals.string()});
  // Waits up to about 30 s for the child's ready marker.
  for (int wait = 0; !fs::exists(signals / "ready") && wait < 3000; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(signals / "ready"));
  const std::string mdx = mdxOf(file("Slip.dbf"));
  fs::remove(mdx);

  qn::TQnTable slips("TblSlip");
  EXPECT_TRUE(OpenSlipTable(session, slips)) << "the table opens without its index";
  EXPECT_EQ(slips.RecordCount(), 20);
  EXPECT_FALSE(fs::exists(mdxOf(file("Slip.dbf")))) << "no index is made while another process holds the table";
  std::ofstream(signals / "go").close();
  // The child must exit 0 within 60 s, having added slip 500 to the table.
  EXPECT_EQ(testing_support::waitChildren({child}, std::chrono::seconds(60)), std::vector<int>{0});
  slips.Close();

  // Once the table is free the next opening builds the index, with the holder's slip.
  ASSERT_TRUE(OpenSlipTable(session, slips));
  // 21 is the 20 slips written plus the holder's slip 500.
  EXPECT_EQ(slips.RecordCount(), 21);
  slips.SetIndexName("SL_NUMBER");
  EXPECT_TRUE(slips.FindKey("500"));
  EXPECT_EQ(slips.FieldByName("SL_CLIENT").AsString(), "HOLDER");
  EXPECT_TRUE(warnings.empty());
}


// A process of the simultaneous-open test: once "go" appears it opens and closes the Slip
// table a few times, each time finding all the slips.
TEST(CatalogueChild, OpensTheSlipTable) {
  // Roles 0 to 3 run this; an empty role or holder skips it.
  const std::string role = testing_support::childRole();
  if (role.empty() || role == "holder") GTEST_SKIP() << "runs only as a child of the catalogue tests";
  const std::vector<std::string> args = testing_support::childArgs();
  const Session session = StartCompanyChild(args);
  const std::string signals = args.at(1);
  const int records = std::stoi(args.at(2));
  std::ofstream(signals + "/ready-" + role).close();
  // Waits for go up to 30000 polls of 200 µs, about 6 s, exiting 4 otherwise; the short poll lets
  // the children start their opens close together.
  for (int wait = 0; !fs::exists(signals + "/go"); ++wait) {
    if (wait > 30000) std::_Exit(4);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Five open-close cycles, each expecting the record count passed as the third argument; exit 3
  // means a refused open, 5 a wrong count and 6 an error the engine recorded.
  for (int n = 0; n < 5; ++n) {
    qn::TQnTable slips("TblSlip");
    if (!OpenSlipTable(session, slips)) std::_Exit(3);
    if (slips.RecordCount() != records) std::_Exit(5);
    slips.Close();
  }
  std::_Exit(qn::ErrorCode == 0 ? 0 : 6);
}

// Six rounds of four children opening at once; odd rounds keep the index the previous round made,
// so both making the index and finding it are raced.
TEST_F(CatalogueTest, ProcessesOpeningATableAtTheSameInstantAllGetIt) {
  writeSlips(20);
  const std::string mdx = mdxOf(file("Slip.dbf"));
  for (int round = 0; round < 6; ++round) {
    // Even rounds start as a new company does, with no index: every process wants to make it.
    if (round % 2 == 0) fs::remove(mdxOf(file("Slip.dbf")));
    const fs::path signals = dir.path() / ("round" + std::to_string(round));
    fs::create_directories(signals);
    std::vector<int> children;
    for (int n = 0; n < 4; ++n)
      children.push_back(testing_support::startChild("CatalogueChild.OpensTheSlipTable", std::to_string(n),
                                                     {session.CompanyFolder.string(), signals.string(), "20"}));
    const auto allReady = [&] {
      for (int n = 0; n < 4; ++n)
        if (!fs::exists(signals / ("ready-" + std::to_string(n)))) return false;
      return true;
    };
    // go is written once every child is ready or after about 60 s, whichever comes first; all four
    // must then exit 0 within 120 s.
    for (int wait = 0; !allReady() && wait < 6000; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ofstream(signals / "go").close();
    ASSERT_EQ(testing_support::waitChildren(children, std::chrono::seconds(120)), std::vector<int>(4, 0)) << "round " << round;
  }

  // The index made in the rush is whole and finds every slip.
  EXPECT_EQ(testing_support::CheckMdxTag(mdx, "SL_NUMBER", testing_support::numericKeyOrder).size(), 20u);
  qn::TQnTable slips("TblSlip");
  ASSERT_TRUE(OpenSlipTable(session, slips));
  EXPECT_EQ(slips.RecordCount(), 20);
  slips.SetIndexName("SL_NUMBER");
  // Slip 17's description confirms the key leads to its own record.
  EXPECT_TRUE(slips.FindKey("17"));
  EXPECT_EQ(slips.FieldByName("SL_DESCCLN").AsString(), "note 17");
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace company

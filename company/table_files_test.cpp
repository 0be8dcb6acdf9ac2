// The files of the work tables: whatever letter case an earlier run, another program or the
// engine (".MDX") gave them, a new work table takes none of them over and none outlives it.
#include "company/table_files.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "company/billing/gl_update.h"
#include "company/billing/invoice_work_tables.h"
#include "company/billing/payment.h"
#include "company/sample_company_testing.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"

namespace company {
namespace {

namespace fs = std::filesystem;

class TableFilesTest : public SampleCompanyFixture {
 protected:
  // Every file of the table `base` (folder and name) in any letter case.
  static std::vector<fs::path> filesOf(const std::string& base) {
    std::vector<fs::path> files;
    for (const char* ext : {".dbf", ".dbt", ".mdx"})
      for (const fs::path& file : os::findEveryCase(base + ext)) files.push_back(file);
    return files;
  }
  // Index and memo files of the name in other cases, as a stale run would leave them.
  static void plantStale(const std::string& base) {
    const fs::path path(base);
    const std::string upper = (path.parent_path() / os::upper1252(path.filename().string())).string();
    for (const std::string& file : {base + ".MDX", upper + ".mdx", base + ".Dbt", upper + ".DBT"})
      std::ofstream(file) << "stale";
  }
};

TEST_F(TableFilesTest, NoWorkFileOfAnyCaseIsTakenOverOrOutlivesItsTable) {
  struct Case {
    const char* name;
    std::vector<std::string> tables;
    std::function<void()> run;
  };
  const std::string folder = session.CompanyFolder.string() + "/";
  const Case cases[] = {
      {"the G/L work copy", {folder + "Sample_ActivityWk"}, [&] {
         billing::GlUpdate update(session);
         ASSERT_TRUE(update.ReadSetup());
         ASSERT_EQ(update.OpenAlone(), billing::GlAccess::Held);
         ASSERT_TRUE(update.MakeWorkCopy());
       }},
      {"the payment work table", {folder + "Sample_000_Invoicewk"}, [&] {
         qn::TQnTable work("TblWork");
         std::string refusal;
         ASSERT_TRUE(billing::OpenPaymentWorkTable(session, work, refusal));
         EXPECT_EQ(work.RecordCount(), 0);
         work.Close();
         billing::DeletePaymentWorkTable(session);
       }},
      {"the invoice work tables", {folder + "Sample_Invoicewk", folder + "Sample_Slipwk"}, [&] {
         billing::InvoiceWorkTables work(session);
         ASSERT_EQ(work.Prepare(), billing::InvoiceWorkTables::Outcome::Ready) << work.error();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& table : c.tables) plantStale(table);
    c.run();
    EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings) << ": a stale file was opened";
    for (const std::string& table : c.tables) EXPECT_EQ(filesOf(table), std::vector<fs::path>{});
  }
}

// A file another open holds stops the removal there, and is kept.
TEST_F(TableFilesTest, AFileHeldElsewhereStopsTheRemoval) {
  const std::string base = session.CompanyFolder / "Sample_Activity";
  qn::TQnTable held("TblActivity");
  ASSERT_TRUE(OpenActivityTable(session, held));
  held.SetExclusive(true);
  const TableRemoval removal = RemoveTableFiles(base + ".dbf");
  EXPECT_EQ(removal.outcome, TableRemoval::Held);
  EXPECT_EQ(removal.file, fs::path(base + ".dbf"));
  EXPECT_EQ(filesOf(base).size(), 3u);
}

}  // namespace
}  // namespace company

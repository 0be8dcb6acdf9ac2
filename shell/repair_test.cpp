// Repair Database Files on a copy of the sample company: refused while another process
// holds one of its tables, otherwise every index goes and the catalogue rebuilds them.
#include <QMdiArea>
#include <chrono>
#include <fstream>
#include <thread>

#include "company/catalogue.h"
#include "engine/storage/file_names.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"
#include "shell/main_window_testing.h"
#include "shell/startup_rules.h"
#include "tests/file_bytes.h"
#include "tests/testing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::childArgs;
using testing_support::childRole;

bool waitFor(const fs::path& file) {
  for (int i = 0; i < 300 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(file);
}

// Holds the table at "<args>" open until "<args>.done" appears; "<args>.ready" says it holds it.
TEST(RepairChild, HoldTable) {
  if (childRole() != "hold") GTEST_SKIP() << "runs as a child of the tests below";
  const std::string path = childArgs().at(0);
  os::File table;
  ASSERT_EQ(table.open(path, os::Access::ReadWrite, os::Share::DenyNone), 0);
  std::ofstream(path + ".ready") << "x";
  EXPECT_TRUE(waitFor(path + ".done"));
}

class RepairTest : public main_window_testing::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    markSeen();
    fs::copy(fs::path(CORRINDEL_DATA_DIR) / "Sample", installed / "Sample", fs::copy_options::recursive);
    companyFolder = installed.string() + "/Sample/";
    companyPrefix = "SampleCompany";
    registerWindow("FrmClients", "C10");
    start();
    command("ViewClients1")->trigger();
  }
  std::vector<fs::path> indexFiles() {
    std::vector<fs::path> present;
    for (const fs::path& file : shell::RepairIndexFiles(shellSession))
      if (qn::FileExist(file.string())) present.push_back(file);
    return present;
  }
};

TEST_F(RepairTest, RefusedWhileAnotherProcessHoldsATable) {
  const std::string slip = companyFolder + "SampleCompany_Slip.dbf";
  ASSERT_EQ(indexFiles().size(), 13u);
  const int holder = testing_support::startChild("RepairChild.HoldTable", "hold", {slip});
  ASSERT_TRUE(waitFor(slip + ".ready"));
  command("CompressDataFiles1")->trigger();
  std::ofstream(slip + ".done") << "x";
  EXPECT_EQ(testing_support::waitChild(holder), 0);

  ASSERT_EQ(informed.size(), 1u);
  EXPECT_NE(informed[0].find("SampleCompany_Slip.dbf"), std::string::npos) << informed[0];
  EXPECT_EQ(indexFiles().size(), 13u) << "nothing deleted";
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->restartRequested());
}

TEST_F(RepairTest, DeletesEveryIndexAndTheNextStartRebuildsThem) {
  confirms = false;
  command("CompressDataFiles1")->trigger();
  EXPECT_TRUE(window->isVisible()) << "answered No";
  EXPECT_EQ(indexFiles().size(), 13u);

  confirms = true;
  command("CompressDataFiles1")->trigger();
  EXPECT_TRUE(informed.empty());
  EXPECT_TRUE(indexFiles().empty());
  EXPECT_TRUE(window->restartRequested());
  EXPECT_TRUE(window->workArea()->subWindowList().isEmpty());
  // The settings were written before the repair, with the client window still open.
  EXPECT_TRUE(company::Read(settings(), company::ini_keys::OpenClient));

  // The next start opens the tables through the catalogue, which rebuilds each index.
  using Opener = bool (*)(const company::Session&, qn::TQnTable&);
  const Opener openers[] = {company::OpenClientTable,   company::OpenActivityTable, company::OpenProjectTable,
                            company::OpenSlipTable,     company::OpenInvoiceTable,  company::OpenPaymentDTable,
                            company::OpenPaymentHTable, company::OpenFundTable,     company::OpenLabelsTable,
                            company::OpenArchiveHTable, company::OpenArchiveDTable, company::OpenStaffTable,
                            company::OpenMenuTable};
  for (Opener open : openers) {
    qn::TQnTable table("TblCheck");
    EXPECT_TRUE(open(shellSession, table)) << (warnings.empty() ? "" : warnings.back());
  }
  EXPECT_EQ(indexFiles().size(), 13u);
  qn::TQnTable slips("TblSlip");
  ASSERT_TRUE(company::OpenSlipTable(shellSession, slips));
  const int count = slips.RecordCount();
  slips.Close();
  const auto bytes = [](const std::string& a, const std::string& b) { return a.compare(b); };
  EXPECT_EQ(testing_support::CheckMdxTag(os::findExisting(companyFolder + "SampleCompany_Slip.mdx").string(), "SL_CLIENT", bytes).size(),
            static_cast<std::size_t>(count));
  EXPECT_TRUE(warnings.empty());
}

// A client name a hand edit gave a NUL byte: no index can hold it, so the record could never
// be saved. The repair blanks the byte and names the record; after the restart the name is
// corrected and saved.
TEST_F(RepairTest, ANulInAClientNameIsBlankedAndNamedSoTheRecordCanBeSaved) {
  const std::string clients = companyFolder + "SampleCompany_Client.dbf";
  ASSERT_TRUE(testing_support::PokeField(clients, 3, "NAME", std::string("Harbor\0View", 11)));
  confirms = true;
  command("CompressDataFiles1")->trigger();
  ASSERT_EQ(informed.size(), 1u);
  EXPECT_NE(informed[0].find("record 3 of SampleCompany_Client.dbf (NAME)"), std::string::npos) << informed[0];

  qn::TQnTable table("TblClient");
  ASSERT_TRUE(company::OpenClientTable(shellSession, table)) << (warnings.empty() ? "" : warnings.back());
  table.SetIndexName("");
  table.SetRecNo(3);
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "Harbor View");
  table.Edit();
  table.FieldByName("NAME").SetAsString("Harborview Partners");
  table.Post();
  table.SetIndexName("NAME");
  EXPECT_TRUE(table.FindKey("HARBORVIEW PARTNERS"));
}

}  // namespace

// The remote data file's export on the sample company: each table's walk reads as one read
// run, the run ends with the walk, and every record reaches the file.
#include "company/remote_export.h"

#include "company/catalogue.h"
#include "company/sample_company_testing.h"
#include "engine/index/semaphore.h"

namespace company {
namespace {

using RemoteExportTest = SampleCompanyFixture;

TEST_F(RemoteExportTest, EachTablesWalkIsOneReadRunThatAWriterFollowsAtOnce) {
  if (testing_support::childRole() == "writer") {
    qn::StaleWait = std::chrono::seconds(3);  // a count left behind fails the post
    session.CompanyFolder = testing_support::childArgs().at(0);
    qn::TQnTable clients("TblClientWriter");
    ASSERT_TRUE(OpenClientTable(session, clients));
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString("ZZ-AFTER");
    clients.FieldByName("NAME").SetAsString("Written after the export");
    clients.Post();
    return;
  }
  const std::filesystem::path file = dir.path() / "Sample.tim";
  RemoteExport exporter(session);
  ASSERT_TRUE(exporter.Opened());
  // The timekeepers live in the installed folder.
  const auto counted = [&] {
    return testing_support::countedReaders(session.CompanyFolder) + testing_support::countedReaders(session.InstalledFolder);
  };
  std::vector<int> readers;
  exporter.OnRecord = [&] { readers.push_back(counted()); };
  ASSERT_EQ(exporter.Write(file), "");
  EXPECT_EQ(static_cast<long>(readers.size()), exporter.RecordCount()) << "every record written";
  EXPECT_EQ(readers, std::vector<int>(readers.size(), 1)) << "the table walked, and only it, counted in once";
  EXPECT_EQ(counted(), 0);

  const int writer = testing_support::startChild("RemoteExportTest.EachTablesWalkIsOneReadRunThatAWriterFollowsAtOnce",
                                                 "writer", {session.CompanyFolder.string()});
  ASSERT_EQ(testing_support::waitChildren({writer}, std::chrono::seconds(60)), std::vector<int>{0});
  ASSERT_EQ(exporter.Write(file), "");
  EXPECT_EQ(static_cast<long>(readers.size()), 2 * exporter.RecordCount() - 1) << "the new client exported too";
}

}  // namespace
}  // namespace company

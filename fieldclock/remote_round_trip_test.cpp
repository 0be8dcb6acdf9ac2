// The road from the office and back: the sample company exported, loaded here, changed and
// saved, and the file read again as the office reads it.
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/remote_export.h"
#include "company/sample_company_testing.h"
#include "fieldclock/remote_list_window.h"
#include "fieldclock/remote_window.h"
#include "fieldclock/ui_remote_list_window.h"
#include "fieldclock/ui_remote_window.h"
#include "tests/file_bytes.h"
#include "ui/db_navigator.h"
#include "ui/ui_testing.h"

namespace fieldclock {
namespace {

// The records of one section of a file: ID (first column) to status.
struct Statuses : company::RemoteDataSink {
  // Headings are ignored; only each record's ID and status are kept.
  void Heading(const company::RemoteHeading&) override {}
  void Record(company::RemoteSection section, const company::RemoteRecord& record) override {
    // Timekeeper records keep their ID in column 1, every other section in column 0.
    const auto id = section == company::RemoteSection::Timekeepers ? 1 : 0;
    // Records are grouped by the section's integer value. The test reads of[0] for clients, of[2]
    // for timekeepers and of[4] for slips. For slips the first column is the client.
    of[static_cast<int>(section)].emplace_back(std::get<std::string>(record[id]),
                                               std::get<std::string>(record[company::RemoteStatusColumn(section)]));
  }
  std::string status(company::RemoteSection section, const std::string& id) const {
    for (const auto& [key, letter] : of[static_cast<int>(section)])
      if (key == id) return letter;
    // An ID that the section never held reads as missing.
    return "missing";
  }
  std::vector<std::pair<std::string, std::string>> of[5];
};

using RemoteRoundTripTest = ui_testing::KitTestOn<company::SampleCompanyFixture>;

// Exports the sample company to a file and loads it in the remote window. It adds a slip, changes
// a client and adds a project, then saves and reads the file back to check the status letters. It
// also checks that the staff values set below never reach the file.
TEST_F(RemoteRoundTripTest, StatusesTravelBackAndNoSecretLeaves) {
  const std::filesystem::path file = dir.path() / "Sample.tim";
  // A timekeeper with everything the office keeps secret.
  const std::vector<std::string> secrets = {"987-65-4321", "pw$x7Qz9"};
  {
    // Sets values on the first staff member so the export can be searched for them. The level 87
    // is checked later as a tab-delimited column.
    qn::TQnTable staff("TblStaff");
    ASSERT_TRUE(company::OpenStaffTable(session, staff));
    staff.First();
    staff.Edit();
    staff.FieldByName("SSN").SetAsString(secrets[0]);
    staff.FieldByName("EMPPASS").SetAsString(secrets[1]);
    staff.FieldByName("EMPLEVEL").SetAsInteger(87);
    staff.Post();
    staff.Close();
  }
  {
    company::RemoteExport exporter(session);
    ASSERT_TRUE(exporter.Opened());
    // Write returns an empty string on success.
    ASSERT_EQ(exporter.Write(file), "");
  }
  Statuses exported;
  ASSERT_TRUE(company::ReadRemoteDataFile(file, exported).ok());
  ASSERT_FALSE(exported.of[0].empty());
  // The first exported client gets the slip and the contact change. The last exported client is
  // left alone to show the O status.
  const std::string changedClient = exported.of[0].front().first, keptClient = exported.of[0].back().first;

  {
    // Every message the window shows is recorded and answered Yes, so any message at all fails the
    // test below.
    RemoteDialogs dialogs{[this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                            errors.push_back(text.toStdString());
                            return QMessageBox::Yes;
                          },
                          {}};
    TFrmRemote window(file.string(), dialogs);
    showActive(window);
    Ui::TFrmRemote& f = window.form();
    company::RemoteTables& tables = window.tables();
    EXPECT_EQ(tables.Heading.CompanyName, "Sample Company");

    // A slip.
    QTest::mouseClick(f.BtnNew, Qt::LeftButton);
    f.DBLupClient->setFocus();
    QTest::keyClicks(f.DBLupClient, QString::fromStdString(changedClient));
    f.DBLupActivity->setFocus();
    QTest::keyClick(f.DBLupActivity, Qt::Key_Down);
    f.DBLupTimekeeper->setFocus();
    QTest::keyClick(f.DBLupTimekeeper, Qt::Key_Down);
    retype(f.EdTotalTime, "1:30");
    QTest::mouseClick(f.BtnSave, Qt::LeftButton);
    // If the slip was not saved, the last message shown explains why.
    ASSERT_EQ(tables.VSlips.RecordCount(), 1) << (errors.empty() ? "" : errors.back());

    // A client changed, a project added.
    {
      TFrmRemoteList clients(tables, company::RemoteSection::Clients, &window);
      showActive(clients);
      clients.form().SearchBox->setFocus();
      // Typing the ID into the search box makes the changed client the current record before
      // CONTACT is edited and posted.
      QTest::keyClicks(clients.form().SearchBox, QString::fromStdString(changedClient));
      retype(clients.Control("CONTACT"), "Someone Else");
      QTest::mouseClick(clients.form().wwDBNavigator1->button(ui::DbNavigator::Post), Qt::LeftButton);
    }
    {
      TFrmRemoteList projects(tables, company::RemoteSection::Projects, &window);
      showActive(projects);
      // Insert puts the table in Insert state, which enables the ID edit so that FIELD-1 can be
      // typed.
      QTest::mouseClick(projects.form().wwDBNavigator1->button(ui::DbNavigator::Insert), Qt::LeftButton);
      retype(projects.IdEdit(), "FIELD-1");
      retype(projects.Control("PJ_DESC"), "Site visit");
      QTest::mouseClick(projects.form().wwDBNavigator1->button(ui::DbNavigator::Post), Qt::LeftButton);
    }
    window.close();  // saves
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(warnings, std::vector<std::string>{});

  Statuses back;
  ASSERT_TRUE(company::ReadRemoteDataFile(file, back).ok());
  using company::RemoteSection;
  // The letters read back: C for the changed client, O for the untouched one and N for the new
  // project.
  EXPECT_EQ(back.status(RemoteSection::Clients, changedClient), "C");
  EXPECT_EQ(back.status(RemoteSection::Clients, keptClient), "O");
  EXPECT_EQ(back.status(RemoteSection::Projects, "FIELD-1"), "N");
  // Exactly one slip returns, for the changed client and marked N.
  ASSERT_EQ(back.of[4].size(), 1u);
  EXPECT_EQ(back.of[4][0].first, changedClient);
  EXPECT_EQ(back.of[4][0].second, "N");
  // The client count and the timekeeper records come back as they were exported.
  EXPECT_EQ(back.of[0].size(), exported.of[0].size());
  EXPECT_EQ(back.of[2], exported.of[2]);  // timekeepers unchanged

  // Scans the whole saved file for the staff values set at the start and for the level between two
  // tabs.
  const std::string text = testing_support::ReadWholeFile(file);
  for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_EQ(text.find("\t87\t"), std::string::npos);
}

}  // namespace
}  // namespace fieldclock

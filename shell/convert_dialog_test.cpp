// The conversion dialog as a user works it: the folder box and its folder choice, the refusals
// that keep the dialog open, and a conversion with its status window and closing summary.
#include "shell/convert_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "company/catalogue.h"
#include "company/company_files.h"
#include "company/conversion.h"
#include "company/conversion_testing.h"
#include "company/menu_rights.h"
#include "shell/shell_testing.h"
#include "shell/window_registry.h"
#include "ui/status_form.h"

namespace shell {
namespace {

class ConvertDialogTest : public shell_testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    company::Session& session = host.session();
    const company::NewCompany fresh = company::MakeNewCompany("Fresh", dir.file("Fresh"));
    company::CreateCompany(session, fresh, [] {});
    session.CompanyFolder = fresh.folder;
    session.CompanyPrefix = fresh.prefix;
    session.CurrentCompanyName = "Fresh";
    session.CurrentUserID = "000";
    session.CurrentUserLevel = company::kAdministratorLevel;
    source = dir.file("v3");
    company::WriteVersion3Tables(source);
  }
  void click(const char* button) { QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton); }
  QLineEdit* folderBox() { return dialog.findChild<QLineEdit*>("EdFolder"); }
  int clients() {
    qn::TQnTable table("TblClient");
    EXPECT_TRUE(company::OpenClientTable(host.session(), table));
    int n = 0;
    for (table.First(); !table.Eof(); table.Next()) ++n;
    return n;
  }

  std::string source;
  TFrmConvert dialog{host};
};

TEST_F(ConvertDialogTest, OnlyTheAdministratorLevelMayOpenIt) {
  const WindowRegistry registry = ProgramWindows();
  const RegisteredWindow* entry = registry.find("FrmConvert");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, WindowKind::Modal);
  EXPECT_EQ(entry->level, company::kAdministratorLevel);
}

TEST_F(ConvertDialogTest, TheFolderStartsAtHomeAndBrowseChoosesAnother) {
  showActive(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Convert Data from Corrindel v3.0");
  EXPECT_EQ(folderBox()->text(), QDir::homePath());
  QString title, start;
  shell_testing::BoxAnswerer boxes;
  boxes.onModal = [&](QWidget* modal) {
    if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
      title = chooser->windowTitle();
      start = chooser->directory().absolutePath();
      EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
      chooser->setDirectory(QString::fromStdString(source));
      chooser->selectFile(QString::fromStdString(source));
      static_cast<QDialog*>(chooser)->accept();  // QFileDialog hides it
    }
  };
  click("Button3");
  EXPECT_EQ(title, "Select Folder");
  EXPECT_EQ(start, QDir::homePath());
  EXPECT_EQ(QDir(folderBox()->text()).canonicalPath(), QDir(QString::fromStdString(source)).canonicalPath());
}

// Neither refusal converts anything, and the dialog stays open for another try.
TEST_F(ConvertDialogTest, AFolderWithoutTheSetupTableOrACompanyWithDataIsRefused) {
  showActive(dialog);
  retype(dialog, "EdFolder", QString::fromStdString(dir.file("Installed")));
  {
    shell_testing::BoxAnswerer boxes;
    click("Button1");
    EXPECT_EQ(boxes.texts, std::vector<QString>{QString(company::kNoSourceData)});
  }
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.focusWidget(), folderBox());

  {
    qn::TQnTable activities("TblActivity");
    ASSERT_TRUE(company::OpenActivityTable(host.session(), activities));
    activities.Append();
    activities.FieldByName("ACTIVITY").SetAsString("ALREADY");
    activities.Post();
  }
  retype(dialog, "EdFolder", QString::fromStdString(source));
  {
    shell_testing::BoxAnswerer boxes;
    click("Button1");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith("The open company already holds data (Activities)")) << boxes.texts[0].toStdString();
  }
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(clients(), 0);
  EXPECT_EQ(host.session().CurrentCompanyName, "Fresh");
}

// A conversion closes the dialog with the summary, also when a step failed: the status and
// the box then say so and name the table, and the other steps still convert.
TEST_F(ConvertDialogTest, OkConvertsWithTheStatusOfEachStepAndCloses) {
  struct Case {
    const char* damaged;  // a source table made unreadable, or nullptr
    const char* lastStatus;
    const char* boxStart;
    const char* clientsLine;
    int clients;
  };
  const Case cases[] = {
      {nullptr, company::kConversionComplete, "The Conversion is complete.\n\nCompany Settings: 1 record\n",
       "Clients: 2 records\n", 2},
      {"crclient.dbf", company::kConversionIncomplete, "The Conversion is not complete",
       "Clients: 0 records; FAILED: crclient.dbf: ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastStatus);
    company::Session& session = host.session();
    const company::NewCompany fresh = company::MakeNewCompany("Fresh", dir.file(c.damaged ? "Damaged" : "Whole"));
    company::CreateCompany(session, fresh, [] {});
    session.CompanyFolder = fresh.folder;
    if (c.damaged) std::ofstream(source + "/" + c.damaged, std::ios::trunc) << "no table";
    TFrmConvert window(host);
    showActive(window);
    retype(window, "EdFolder", QString::fromStdString(source));
    // The status window's texts as the conversion shows them.
    std::vector<QString> shown;
    QTimer watch;
    watch.callOnTimeout([&] {
      for (QObject* child : window.children())  // the status window has no meta-object of its own
        if (auto* statusWindow = dynamic_cast<ui::TFrmStatus*>(child))
          if (statusWindow->isVisible() && (shown.empty() || shown.back() != statusWindow->Label1->text()))
            shown.push_back(statusWindow->Label1->text());
    });
    watch.start(0);
    shell_testing::BoxAnswerer boxes;
    QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    watch.stop();
    std::vector<QString> expected;
    for (const std::string& step : company::ConversionSteps()) expected.push_back(QString::fromStdString(step));
    expected.push_back(c.lastStatus);
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(boxes.texts.size(), 1u);
    const QString box = boxes.texts[0];
    EXPECT_TRUE(box.startsWith(c.boxStart)) << box.toStdString();
    EXPECT_TRUE(box.contains(c.clientsLine)) << box.toStdString();
    EXPECT_TRUE(box.endsWith("Payments: 3 records")) << box.toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(clients(), c.clients);
    EXPECT_EQ(session.CurrentCompanyName, "Brandt & S\xf6hne");
  }
}

}  // namespace
}  // namespace shell

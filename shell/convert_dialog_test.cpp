// The conversion dialog as a user works it: the folder box and its folder choice, the refusals
// that keep the dialog open, and a conversion with its status window and closing summary.
#include "shell/convert_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <fstream>
#include <iterator>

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

// Each test starts with a new company, Fresh, opened at administrator level, and a folder of
// version 3 tables to convert from; the dialog member is built with the fixture, before SetUp
// runs.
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
  // Counts client records by walking the table from First to Eof.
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

// Checks the window registry rather than the dialog: a modal window that needs administrator
// level.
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
  // onModal runs for each modal window as it opens; here it checks the folder chooser's title,
  // start folder and directory mode, then picks the source folder.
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
  // Canonical paths are compared because the chooser may return the same folder in another form.
  EXPECT_EQ(QDir(folderBox()->text()).canonicalPath(), QDir(QString::fromStdString(source)).canonicalPath());
}

// Neither refusal converts anything, and the dialog stays open for another try.
TEST_F(ConvertDialogTest, AFolderWithoutTheSetupTableOrACompanyWithDataIsRefused) {
  showActive(dialog);
  // Installed exists but holds no source data, so the first click must be refused with
  // kNoSourceData and focus sent back to the folder box.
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
    // One appended activity record makes the company hold data, the second refusal, whose message
    // names the Activities table.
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
  // No clients and an unchanged company name show that nothing was converted.
  EXPECT_EQ(clients(), 0);
  EXPECT_EQ(host.session().CurrentCompanyName, "Fresh");
}

// A conversion closes the dialog with the summary, also when a step failed: the status and
// the result window then say so and name the table, and the other steps still convert.
TEST_F(ConvertDialogTest, OkConvertsWithTheStatusOfEachStepAndCloses) {
  // A damaged table is overwritten with plain text, so its step fails and its client count is 0,
  // while the other steps still convert.
  struct Case {
    const char* damaged;  // a source table made unreadable, or nullptr
    const char* lastStatus;
    const char* heading;
    const char* clientsLine;
    int clients;
  };
  const Case cases[] = {
      {nullptr, company::kConversionComplete, "The Conversion is complete.", "Clients: 2 records\n", 2},
      {"crclient.dbf", company::kConversionIncomplete, "The Conversion is not complete",
       "Clients: 0 records\n    FAILED: crclient.dbf: ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastStatus);
    company::Session& session = host.session();
    // Each case gets its own new company, so the second starts empty.
    const company::NewCompany fresh = company::MakeNewCompany("Fresh", dir.file(c.damaged ? "Damaged" : "Whole"));
    company::CreateCompany(session, fresh, [] {});
    session.CompanyFolder = fresh.folder;
    // The damage goes into the shared source folder, so it is done only in the last case.
    if (c.damaged) std::ofstream(source + "/" + c.damaged, std::ios::trunc) << "no table";
    TFrmConvert window(host);
    showActive(window);
    retype(window, "EdFolder", QString::fromStdString(source));
    // The status window's texts as the conversion shows them.
    std::vector<QString> shown;
    // The timer samples the status label and records each new text once, so repeated samples of
    // the same step are not counted twice.
    QTimer watch;
    watch.callOnTimeout([&] {
      for (QObject* child : window.children())  // the status window has no meta-object of its own
        if (auto* statusWindow = dynamic_cast<ui::TFrmStatus*>(child))
          if (statusWindow->isVisible() && (shown.empty() || shown.back() != statusWindow->Label1->text()))
            shown.push_back(statusWindow->Label1->text());
    });
    watch.start(0);
    shell_testing::BoxAnswerer boxes;
    QString heading, summary;
    boxes.onModal = [&](QWidget* modal) {
      if (modal->objectName() != "ConversionResultWindow") return;
      heading = modal->findChild<QLabel*>("Heading")->text();
      summary = modal->findChild<QPlainTextEdit*>("Summary")->toPlainText();
      static_cast<QDialog*>(modal)->accept();
    };
    QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    watch.stop();
    std::vector<QString> expected;
    for (const std::string& step : company::ConversionSteps()) expected.push_back(QString::fromStdString(step));
    expected.push_back(c.lastStatus);
    // Expected: every step name in order, then the final complete or incomplete line.
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(heading.startsWith(c.heading)) << heading.toStdString();
    // The list file sits in the company folder, named by the prefix plus "_Conversion.txt".
    EXPECT_TRUE(heading.endsWith("This list is also in " +
                                 QString::fromStdString((session.CompanyFolder / "Fresh_Conversion.txt").string()) + "."))
        << heading.toStdString();
    EXPECT_TRUE(summary.startsWith("Company Settings: 1 record\n")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(c.clientsLine)) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith("Payments: 3 records")) << summary.toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(clients(), c.clients);
    // The company name now comes from the converted settings.
    EXPECT_EQ(session.CurrentCompanyName, "Brandt & S\xf6hne");
  }
}

// 400 refused slips: the result window fits the screen with its OK button on it, its list
// scrolls, and Save... writes the list to the file chosen.
TEST_F(ConvertDialogTest, ALongResultListScrollsInAWindowThatFitsTheScreen) {
  // Python's dbf module appends 400 slips to the source slip table, each with a tab in its client
  // code, so each one is refused.
  int exit = 0;
  const std::string out = testing_support::runPython(
      "import dbf\nt = dbf.Table(" + testing_support::pythonQuote(source + "/crslip") + ")\nt.open(dbf.READ_WRITE)\n"
      "for n in range(400):\n    t.append({'sl_client': 'AC\\tME', 'sl_number': 1000 + n})\nt.close()\n",
      exit);
  ASSERT_EQ(exit, 0) << out;
  showActive(dialog);
  retype(dialog, "EdFolder", QString::fromStdString(source));
  const QRect screen = dialog.screen()->availableGeometry();
  const std::string saved = dir.file("saved list.txt");
  bool seen = false;
  shell_testing::BoxAnswerer boxes;  // answers Save As while the result window waits for it
  boxes.onModal = [&](QWidget* modal) {
    if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
      chooser->selectFile(QString::fromStdString(saved));
      static_cast<QDialog*>(chooser)->accept();
    }
  };
  QTimer answer;  // any modal window, a message box too: the result window
  answer.callOnTimeout([&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Ignores the dialog itself, the status window and the file chooser, and acts only on the
    // first other modal window.
    if (!modal || modal == &dialog || dynamic_cast<ui::TFrmStatus*>(modal) || qobject_cast<QFileDialog*>(modal) || seen)
      return;
    seen = true;
    // The frame must fit the available screen, and the OK button must lie wholly on it.
    EXPECT_LE(modal->frameGeometry().height(), screen.height());
    EXPECT_LE(modal->frameGeometry().width(), screen.width());
    const auto* ok = modal->findChild<QPushButton*>("BtnOk");
    ASSERT_NE(ok, nullptr) << "no result window";
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    const auto* list = modal->findChild<QPlainTextEdit*>("Summary");
    ASSERT_NE(list, nullptr);
    // A positive scroll range shows the list is longer than its view.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(list->toPlainText().count("refused record"), 400);
    // Save is clicked while this window is open, and onModal then answers the Save As chooser with
    // the path saved.
    QTest::mouseClick(modal->findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
    static_cast<QDialog*>(modal)->accept();
  });
  answer.start(5);
  click("Button1");
  answer.stop();
  // If no window was seen but a box was, the failure reports that the list came in a message box
  // and how many lines it held.
  if (!seen && !boxes.texts.empty())
    ADD_FAILURE() << "the list came in a message box " << boxes.texts[0].count('\n') << " lines high";
  EXPECT_TRUE(seen);
  std::ifstream file(saved, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  EXPECT_TRUE(text.starts_with("The Conversion is not complete")) << text.substr(0, 200);
  // The saved list records the 4 slips that converted and shows the client code's control
  // character as "?".
  EXPECT_NE(text.find("Time Slips: 4 records\n    refused record 5: SL_CLIENT \"AC?ME\" holds a control character\n"),
            std::string::npos)
      << text.substr(0, 2000);
}

}  // namespace
}  // namespace shell

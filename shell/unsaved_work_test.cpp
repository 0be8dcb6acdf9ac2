// The main window over a company on disk with the program's own windows: a client edited and
// not saved is asked about when the company or the program closes.
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <memory>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/sample_company_testing.h"
#include "company/settings.h"
#include "shell/main_window.h"
#include "shell/program_services.h"
#include "shell/shell_testing.h"
#include "timeentry/client_window.h"
#include "timeentry/slip_window.h"
#include "ui/ui_testing.h"

namespace {

// Drives a real TMainForm over the sample company on disk. Login, rights checks and information
// messages are replaced by stubs, so no real dialogs appear.
class UnsavedWorkTest : public ui_testing::KitTestOn<company::SampleCompanyFixture> {
 protected:
  void SetUp() override {
    KitTestOn::SetUp();
    // Set before SettingsFile is built, so the drive path below goes into this ini.
    session.SettingsIniName = "Corrindel.ini";
    ini::IniFile settings = company::SettingsFile(session);
    company::Write(settings, company::ini_keys::DrivePath, session.InstalledFolder.string());
    ini::IniFile config = company::ConfigFile(session);
    company::Write(config, company::cfg_keys::IntroScreen, "46000");  // not the first run
    // A copy taken before start() clears the folder and prefix, so storedName can still reach the
    // company's tables after the main window has closed it.
    sample = session;
    // The company's .hxf file, passed to the main window in start() as the file to open.
    companyFile = session.CompanyFolder / (session.CompanyPrefix + ".hxf");
  }
  void TearDown() override {
    // The main window and its child windows are destroyed before the base fixture tears down.
    window.reset();
    KitTestOn::TearDown();
  }
  void start() {
    session.CompanyFolder.clear();  // the main window opens it
    session.CompanyPrefix.clear();
    shell::ShellServices services = shell::ProgramServices(session);
    // Signs in user "000" at level 9 with no login dialog.
    services.login = [this](QWidget*, shell::ShellTables&) {
      session.CurrentUserID = "000";
      session.CurrentUserLevel = 9;
      return true;
    };
    services.checkMenuRights = [](shell::ShellTables&, const std::string&) { return true; };
    // Messages are collected instead of shown; the tests expect none.
    services.information = [this](const std::string& text) { informed.push_back(text); };
    window = std::make_unique<shell::TMainForm>(session, shell::ProgramWindows(), services,
                                                 std::vector<std::string>{companyFile}, session.InstalledFolder);
    showActive(*window);
    QApplication::processEvents();
    // Fails the test unless the file given as the argument opened the company named "Sample".
    ASSERT_EQ(session.CompanyPrefix, "Sample");
  }
  // Opens the client window and types a new name for the client it shows; that client's ID.
  std::string editClientName(const QString& name) {
    window->findChild<QAction*>("ViewClients1")->trigger();
    QMdiSubWindow* frame = window->findChildWindow("FrmClients");
    EXPECT_NE(frame, nullptr);
    // A missing window returns an empty ID, which the callers assert against.
    if (!frame) return {};
    auto* clients = static_cast<timeentry::TFrmClients*>(frame->widget());
    retype(clients->findChild<QWidget*>("EdName"), name);
    // The ID of the record the client window is positioned on, trimmed of field padding.
    return company::Trim(clients->clients().FieldByName("NUMBER").AsString());
  }
  std::string storedName(const std::string& id) {
    qn::TQnTable clients("TblCheck");
    // These markers cannot match a typed name, and they read clearly in a failed comparison.
    if (!company::OpenClientTable(sample, clients)) return "<no table>";
    clients.SetIndexName("NUMBER");
    return clients.FindKey(id) ? company::Trim(clients.FieldByName("NAME").AsString()) : "<no client>";
  }
  bool companyOpen() {
    // Both the prefix and the visible Lists menu are required, so a half-closed company does not
    // count as open.
    return !session.CompanyPrefix.empty() && window->findChild<QMenu*>("Lists1")->menuAction()->isVisible();
  }

  company::Session sample;  // the company, for reading its tables
  std::string companyFile;
  std::unique_ptr<shell::TMainForm> window;
  std::vector<std::string> informed;
};

TEST_F(UnsavedWorkTest, CloseCompanyAndExitAskAboutAnEditedClient) {
  const struct {
    const char* what;
    std::function<bool(shell::TMainForm&)> close;  // true when it went through
  } closings[] = {
      {"Close Company",
       [](shell::TMainForm& main) {
         main.findChild<QAction*>("CloseCompany1")->trigger();
         // Close Company reports that it went through when the clients window is gone.
         return main.findChildWindow("FrmClients") == nullptr;
       }},
      {"Exit", [](shell::TMainForm& main) { return main.close(); }},
  };
  for (const auto& closing : closings) {
    SCOPED_TRACE(closing.what);
    // Each closing route gets a fresh main window; the previous one was reset at the end of the
    // last pass.
    start();
    const QString name = QString("Edited before ") + closing.what;
    const std::string id = editClientName(name);
    ASSERT_FALSE(id.empty());
    // Read from disk now, to prove that Cancel stored nothing.
    const std::string before = storedName(id);

    // Answers every message box with Cancel and records each box's text.
    shell_testing::BoxAnswerer boxes(QMessageBox::Cancel);
    EXPECT_FALSE(closing.close(*window));
    EXPECT_EQ(boxes.texts, std::vector<QString>{"Save changes to this Client?"});
    EXPECT_TRUE(companyOpen()) << "Cancel keeps the company open";
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->findChildWindow("FrmClients"), nullptr);
    EXPECT_EQ(storedName(id), before);

    // The second attempt asks the same question again (a second text), and Yes saves the edit
    // before the close goes through.
    boxes.answer = QMessageBox::Yes;
    EXPECT_TRUE(closing.close(*window));
    EXPECT_EQ(boxes.texts.size(), 2u);
    window.reset();
    EXPECT_EQ(storedName(id), name.toStdString());
    // gtest streams the message only on failure, so front() is called only when the list is not
    // empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(informed.empty()) << informed.front();
  }
}

// A slip typed and not saved: the question on Exit offers Cancel, which keeps the program,
// the window and the slip; No then lets the program go without it.
TEST_F(UnsavedWorkTest, ExitWithAnUnsavedSlipMayBeCancelled) {
  start();
  window->findChild<QAction*>("InputTimeExpenseEntries1")->trigger();
  QMdiSubWindow* frame = window->findChildWindow("FrmTimeSlip");
  ASSERT_NE(frame, nullptr);
  auto* slip = static_cast<timeentry::TFrmTimeSlip*>(frame->widget());
  slip->findChild<QPushButton*>("BtnNew")->click();
  // Typing a total time into the new slip leaves it unsaved.
  retype(slip->findChild<QWidget*>("EdTotalTime"), "2");

  shell_testing::BoxAnswerer boxes(QMessageBox::Cancel);
  EXPECT_FALSE(window->close());
  EXPECT_EQ(boxes.texts, std::vector<QString>{"Do you want to save changes to this Time Slip?"});
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(window->findChildWindow("FrmTimeSlip"), frame);
  // The dataset still in Insert state shows the unposted slip survived the cancelled Exit.
  EXPECT_EQ(slip->slips().State(), data::DataSetState::Insert) << "the slip is still there to save";

  // No discards the slip, so the second close goes through after the question is asked again.
  boxes.answer = QMessageBox::No;
  EXPECT_TRUE(window->close());
  EXPECT_EQ(boxes.texts.size(), 2u);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace

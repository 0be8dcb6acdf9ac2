/*
 * Tests of the main window, built on MainWindowFixture. Each test registers the windows it needs,
 * each with a rights key, and sets the fixture's switches: refused keys, companyOpens,
 * loginSucceeds, userLevel, confirms. It then calls start(), optionally with command-line words,
 * triggers menu actions by their object names, and checks what the fixture records: companies
 * opened, windows made, rights keys asked, messages shown and company closes. Settings and config
 * files are written before start() and read back after the window closes. settle() runs between
 * closing a child window and checking the result. Tests that skip markSeen() start as a first run.
 */
#include "shell/main_window.h"

#include <QKeySequence>
#include <QCloseEvent>
#include <QDate>
#include <fstream>
#include <functional>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "company/company_files.h"
#include "company/menu_rights.h"
#include "platform/data/date_time.h"
#include "platform/os/codepage.h"
#include "shell/main_window_testing.h"
#include "shell/shell_testing.h"
#include "shell/terminology_dialog.h"
#include "ui/window_host.h"

namespace {

using company::Read;
namespace fs = std::filesystem;
namespace keys = company::ini_keys;

// Adds helpers for registering the list windows, reading menu and status state, and collecting
// shown errors.
class MainWindowTest : public main_window_testing::MainWindowFixture {
 protected:
  // Registers six windows with their rights keys. Only FrmTimeSlip is NewChild, so each trigger
  // makes another slip window, while the others are restored when already open.
  void registerLists() {
    registerWindow("FrmActivities", "A10");
    registerWindow("FrmClients", "C10");
    registerWindow("FrmEmployee", "T10");
    registerWindow("FrmProject", "P10");
    registerWindow("FrmTimeSlip", "O10", shell::WindowKind::NewChild);
    registerWindow("FrmReports", "R10");
  }
  // The Lists menu stands for the company menus that SetCompanyMenus shows or hides together.
  bool companyMenusVisible() { return window->findChild<QMenu*>("Lists1")->menuAction()->isVisible(); }
  // The errors the program shows, recorded.
  void recordErrors() {
    // Starts from recorder()'s callbacks and replaces only handleException. Other status callbacks
    // keep recording, while exception texts land in `errors`.
    qn::StatusCallbacks callbacks = recorder();
    callbacks.handleException = [this](const std::exception& e) { errors.push_back(e.what()); };
    qn::SetStatusCallbacks(callbacks);
  }
  std::vector<std::string> errors;
  // The first status bar panel, which reads "File: " followed by the company path.
  QString statusFile() { return window->findChild<QLabel*>("Panel0")->text(); }
};

// A child window with unsaved work that the user keeps open while `keep` is set; it counts
// the notices that the company's Setup record changed.
class WorkWindow : public QWidget {
 public:
  // Holds references, so the test can flip `keep` after the window is made. The bool and the int
  // must outlive the window.
  explicit WorkWindow(const bool& keep, int& setupNotices) : keep_(keep), setupNotices_(setupNotices) {}

 protected:
  bool event(QEvent* event) override {
    // Counts each SetupChangedEvent, then passes every event on unchanged.
    if (event->type() == ui::SetupChangedEvent()) ++setupNotices_;
    return QWidget::event(event);
  }
  // Ignoring the close keeps the child window open, which is how CloseChildren comes to report
  // false.
  void closeEvent(QCloseEvent* event) override { keep_ ? event->ignore() : event->accept(); }

 private:
  const bool& keep_;
  int& setupNotices_;
};

// Values read from the settings file at start show in the window, and the display state and open
// windows are written back on close.
TEST_F(MainWindowTest, SettingsAreReadAtStartAndWrittenAtExit) {
  markSeen();
  registerLists();
  {
    ini::IniFile ini = settings();
    company::Write(ini, keys::Hints, false);
    company::Write(ini, keys::ToolBar, false);
    company::Write(ini, keys::ReportFont, "Courier New");
    company::Write(ini, keys::LoginName, "004");
    // The first recent company is the one opened when the command line names none.
    company::Write(ini, keys::Mru(1), "/firms/Last.hxf");
    company::Write(ini, keys::OpenSlip, true);
    company::Write(ini, keys::OpenClient, true);
  }
  // Terms in the config are stored in the table encoding; the status panel checked below shows the
  // converted word.
  config().WriteString("Terminology", "Timekeeper", "Employ\xE9");  // table text, as every term
  // The status path is built from the fixture's folder and prefix plus the extension, as the later
  // status test also shows.
  companyFolder = "/firms/";
  companyPrefix = "Last";
  start();
  EXPECT_EQ(opened, std::vector<std::string>{"/firms/Last.hxf"});
  EXPECT_EQ(window->windowTitle(), "Corrindel Time Billing - Test Company");
  // Hints and toolbar are off because the settings say so. The status bar stays visible because
  // its key was never written.
  EXPECT_FALSE(command("ShowHints1")->isChecked());
  EXPECT_FALSE(command("Toolbar1")->isChecked());
  EXPECT_FALSE(window->findChild<QToolBar*>("ToolBar2")->isVisible());
  EXPECT_TRUE(window->statusBar()->isVisible());
  EXPECT_EQ(shellSession.ReportFontName, "Courier New");
  EXPECT_EQ(shellSession.InstalledFolder, installed);
  EXPECT_EQ(window->findChild<QLabel*>("Panel0")->text(), "File: /firms/Last.hxf");
  const QDate today = QDate::currentDate();
  // The date panel uses the same short date format as the date fields, so the expectation is built
  // with DateToStr.
  EXPECT_EQ(window->findChild<QLabel*>("Panel1")->text().toStdString(),
            "Date: " + data::DateToStr(data::EncodeDate(today.year(), today.month(), today.day())))
      << "the short date of the date fields";
  EXPECT_EQ(window->findChild<QLabel*>("Panel2")->text(), QString::fromUtf8("Employé: 000"));
  // OpenClient and OpenSlip reopen both windows, in the registry's fixed order rather than the
  // order they were written.
  EXPECT_EQ(made, (std::vector<std::string>{"FrmClients", "FrmTimeSlip"}));

  // The user changes the display and the open windows, then leaves.
  command("Toolbar1")->trigger();
  // Toolbar1 toggles the toolbar from off to on and Statusbar1 toggles the status bar from on to
  // off, giving the inverted values checked after exit.
  command("Statusbar1")->trigger();
  window->findChildWindow("FrmClients")->close();
  // Lets the deferred close finish, so the Open* flags written at exit no longer count FrmClients.
  settle();
  command("ViewProjects1")->trigger();
  window->close();

  // Expected Open* flags: the client window closed (false), projects opened (true), the slip still
  // open (true) and activities never opened (false).
  const ini::IniFile ini = settings();
  EXPECT_TRUE(Read(ini, keys::ToolBar));
  EXPECT_FALSE(Read(ini, keys::StatusBar));
  EXPECT_FALSE(Read(ini, keys::Hints));
  EXPECT_EQ(Read(ini, keys::ReportFont), "Courier New");
  EXPECT_EQ(Read(ini, keys::LoginName), "004");
  // The installed path is written with a trailing separator.
  EXPECT_EQ(Read(ini, keys::InstalledPath), installed.string() + "/");
  EXPECT_FALSE(Read(ini, keys::OpenClient));
  EXPECT_TRUE(Read(ini, keys::OpenProject));
  EXPECT_TRUE(Read(ini, keys::OpenSlip));
  EXPECT_FALSE(Read(ini, keys::OpenActivity));
  EXPECT_FALSE(Read(ini, keys::Placement("MainForm")).empty());
}

// Settings files that cannot be written (a folder where the file belongs stops root too) are
// said once each and cost only their values: the first run goes on to the login, and Exit
// closes the window.
TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAreSaidOnceAndTheProgramRuns) {
  // A folder at the settings file's path makes the write fail for every user, because a folder
  // cannot be opened as a file.
  recordErrors();
  fs::create_directory(installed / "Corrindel.cfg");
  start();
  // Exactly one error, although the first run writes more than one value to that file.
  ASSERT_EQ(errors.size(), 1u);
  // rfind at position 0 is a starts-with check; the path is converted to the message text's
  // encoding, as every message is.
  EXPECT_EQ(errors[0].rfind("Unable to write to " + os::utf8To1252((installed / "Corrindel.cfg").string()), 0), 0u) << errors[0];
  EXPECT_EQ(shellSession.CurrentUserID, "000") << "logged in";
  EXPECT_TRUE(window->isVisible());

  // Swaps the settings file for a folder, so the write at exit fails while the start-up write has
  // already succeeded.
  const fs::path ini = settings().FileName();
  fs::remove(ini);
  fs::create_directory(ini);
  errors.clear();
  command("FileExitMn")->trigger();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Unable to write to " + os::utf8To1252(ini.string()), 0), 0u) << errors[0];
  // The failed write does not stop Exit from closing the window.
  EXPECT_FALSE(window->isVisible());
}

// Every toolbar button shows only an icon and has a tooltip, and the whole bar fits a
// 1024-pixel-wide screen.
TEST_F(MainWindowTest, TheToolbarShowsIconsNamedByTheirTipsAndFitsASmallScreen) {
  markSeen();
  start();
  auto* toolbar = window->findChild<QToolBar*>("ToolBar2");
  std::vector<QAction*> buttons;
  for (QAction* action : toolbar->actions())
    if (!action->isSeparator()) buttons.push_back(action);
  // Eighteen buttons, not counting separators.
  ASSERT_EQ(buttons.size(), 18u);
  for (QAction* action : buttons) {
    QWidget* button = toolbar->widgetForAction(action);
    auto* tool = qobject_cast<QToolButton*>(button);
    ASSERT_NE(tool, nullptr) << action->objectName().toStdString();
    // The icon must yield a pixmap at 24 pixels, so a missing resource fails here.
    EXPECT_FALSE(tool->icon().pixmap(24).isNull()) << tool->toolTip().toStdString();
    EXPECT_FALSE(tool->toolTip().isEmpty());
    EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonIconOnly);
  }
  EXPECT_LE(toolbar->sizeHint().width(), 1024);
}

// Reopened windows follow a fixed order. Each asks the user's rights, and a refused window is
// skipped without stopping the others.
TEST_F(MainWindowTest, WindowsReopenInTheFixedOrderEachBehindTheUsersRights) {
  markSeen();
  registerLists();
  {
    ini::IniFile ini = settings();
    for (const auto* key : {&keys::OpenReports, &keys::OpenSlip, &keys::OpenProject, &keys::OpenStaff,
                            &keys::OpenClient, &keys::OpenActivity})
      company::Write(ini, *key, true);
  }
  // The rights check fails for these keys, so the client and project windows are not made.
  refused = {"C10", "P10"};
  start();
  // All six keys are asked in the fixed order, whatever order the flags were written in.
  EXPECT_EQ(asked, (std::vector<std::string>{"A10", "C10", "T10", "P10", "O10", "R10"}));
  EXPECT_EQ(made, (std::vector<std::string>{"FrmActivities", "FrmEmployee", "FrmTimeSlip", "FrmReports"}));
  EXPECT_EQ(shellSession.TimeSlipMode, 4);
}

// The command-line words are joined with spaces into one path. When that company fails to open,
// the recent company is not tried instead.
TEST_F(MainWindowTest, TheCommandLineNamesTheCompanyUnlessNoneOpens) {
  markSeen();
  write(settings(), keys::Mru(1), "/firms/Last.hxf");
  companyOpens = false;
  start({"/home/ann/My", "Firm", "Files/Firm.hxf"});
  EXPECT_EQ(opened, std::vector<std::string>{"/home/ann/My Firm Files/Firm.hxf"});
  // The failure is said once, the company menus are hidden and the caption has no company name.
  EXPECT_EQ(informed, std::vector<std::string>{"Unable to load Company /home/ann/My Firm Files/Firm.hxf"});
  EXPECT_FALSE(companyMenusVisible());
  EXPECT_EQ(window->windowTitle(), "Corrindel Time Billing");
}

// With no command line and no recent company, the sample company under the installed folder opens.
TEST_F(MainWindowTest, WithoutARecentCompanyTheSampleOpens) {
  markSeen();
  start();
  EXPECT_EQ(opened, std::vector<std::string>{installed.string() + "/Sample/SampleCompany.hxf"});
  EXPECT_TRUE(companyMenusVisible());
}

// Every command tied to a rights key asks exactly that key. When refused it makes nothing; when
// allowed it makes its window.
TEST_F(MainWindowTest, EveryKeyedCommandIsRefusedBelowItsLevel) {
  markSeen();
  const struct {
    const char* command;
    const char* window;
    const char* key;
    shell::WindowKind kind;
  } commands[] = {
      {"NewCompany1", "FrmNewCompany", "F10", shell::WindowKind::Modal},
      {"CompanyPreferences1", "FrmCompanySetup", "S10", shell::WindowKind::Modal},
      {"CustomFieldDescriptions1", "FrmCustomFields", "S11", shell::WindowKind::Modal},
      {"InvoicePreferences1", "FrmInvoicePrefs", "S12", shell::WindowKind::Modal},
      {"TerminologyPreferences1", "FrmTerminology", "S13", shell::WindowKind::Modal},
      {"InputTimeExpenseEntries1", "FrmTimeSlip", "O10", shell::WindowKind::NewChild},
      {"GenerateAutoBillings2", "FrmGenerateTS", "O11", shell::WindowKind::Modal},
      {"ReviewTimeSlips1", "FrmSlipReview", "O12", shell::WindowKind::SingleChild},
      {"GenerateInvoices1", "FrmInvoices", "O20", shell::WindowKind::Modal},
      {"PrintClientStatements1", "FrmStatements", "O21", shell::WindowKind::Modal},
      {"PrintClientLettersForms1", "FrmPrintForms", "O22", shell::WindowKind::Modal},
      {"QueuedLabels1", "FrmPrintLabels", "O23", shell::WindowKind::Modal},
      {"UpdateBalancestoGL1", "FrmUpdateGL", "O30", shell::WindowKind::Modal},
      {"InputTimeDatatoPayroll1", "FrmPayroll", "O31", shell::WindowKind::Modal},
      {"ViewClients1", "FrmClients", "C10", shell::WindowKind::SingleChild},
      {"ViewActivities1", "FrmActivities", "A10", shell::WindowKind::SingleChild},
      {"ViewStaffMembers1", "FrmEmployee", "T10", shell::WindowKind::SingleChild},
      {"ViewProjects1", "FrmProject", "P10", shell::WindowKind::SingleChild},
      {"SlipListingbyNumber1", "FrmReports", "R10", shell::WindowKind::SingleChild},
  };
  // Each window is registered with the kind its command opens: modal, single child or new child.
  for (const auto& c : commands) registerWindow(c.window, c.key, c.kind);
  start();
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    asked.clear();
    // Only this command's key is refused, so any other key asked would show up in `asked`.
    refused = {c.key};
    ASSERT_TRUE(command(c.command)->isEnabled());
    command(c.command)->trigger();
    EXPECT_EQ(asked, std::vector<std::string>{c.key});
    EXPECT_TRUE(made.empty());
    refused.clear();  // the same command for a user who may run it
    command(c.command)->trigger();
    // Lets a window whose making waits on the event loop appear before `made` is checked.
    QApplication::processEvents();
    EXPECT_EQ(made, std::vector<std::string>{c.window});
    made.clear();
  }
  // Repair asks nothing and closes nothing for a user without the right.
  asked.clear();
  // With O40 refused, Repair stops at the rights check even though confirms would answer yes to
  // its question, so the program neither closes nor restarts.
  refused = {"O40"};
  confirms = true;
  command("CompressDataFiles1")->trigger();
  EXPECT_EQ(asked, std::vector<std::string>{"O40"});
  EXPECT_TRUE(window->isVisible());
}

// A command whose window is not in the registry is disabled. The tutorial and About commands stay
// enabled without a registration.
TEST_F(MainWindowTest, CommandsOfWindowsNotYetBuiltAreDisabled) {
  markSeen();
  registerWindow("FrmClients", "C10");
  start();
  EXPECT_TRUE(command("ViewClients1")->isEnabled());
  for (const char* name : {"ViewProjects1", "GenerateInvoices1", "ReceivePayments1", "CreateDataFilesforTIM1"})
    EXPECT_FALSE(command(name)->isEnabled()) << name;
  EXPECT_TRUE(command("QuickStartTutorial1")->isEnabled());
  EXPECT_TRUE(command("HelpAboutItem")->isEnabled());
}

// Each report command sets the session's ReportNode before the catalogue is made, and each one
// passes the R10 check.
TEST_F(MainWindowTest, AReportCommandHandsItsReportToTheCatalogue) {
  markSeen();
  std::vector<int> nodes;  // the node each catalogue was asked to start on
  registry.add({"FrmReports", "R10", shell::WindowKind::Modal, [&](ui::WindowHost& host) -> QWidget* {
                  nodes.push_back(host.session().ReportNode);
                  // The zero-delay accept ends the dialog's modal loop as soon as it starts, so
                  // each trigger returns.
                  auto* dialog = new QDialog;
                  QTimer::singleShot(0, dialog, &QDialog::accept);
                  return dialog;
                }});
  start();
  for (const char* name : {"AgedReceivablesReportSummary1", "ClientListing1", "PrintReportsButton",
                           "SalesTaxReport1", "SlipListingbyClient1"})
    command(name)->trigger();
  // The nodes follow the trigger order; the toolbar button names no report, so its node is 0.
  EXPECT_EQ(nodes, (std::vector<int>{10, 13, 0, 22, 1})) << "the toolbar button names no report";
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "R10"), 5) << "each behind the rights key";
}

// A single-child window that is already open is restored from minimized and activated instead of
// being made again.
TEST_F(MainWindowTest, ASingleInstanceWindowIsRestoredNotOpenedTwice) {
  markSeen();
  registerLists();
  start();
  command("ViewClients1")->trigger();
  window->findChildWindow("FrmClients")->showMinimized();
  command("ViewClients1")->trigger();
  EXPECT_EQ(made, std::vector<std::string>{"FrmClients"});
  EXPECT_FALSE(window->findChildWindow("FrmClients")->isMinimized());
  EXPECT_EQ(window->workArea()->activeSubWindow(), window->findChildWindow("FrmClients"));
  // A slip window is new on every call.
  command("InputTimeExpenseEntries1")->trigger();
  command("InputTimeExpenseEntries1")->trigger();
  // Three windows: one client window and two slip windows.
  EXPECT_EQ(window->workArea()->subWindowList().size(), 3);
}

// A child's QMenu marked mergeIntoMenuBar appears in the menu bar before Window only while that
// child is active.
TEST_F(MainWindowTest, TheActiveWindowsOwnMenuStandsInTheMenuBar) {
  markSeen();
  registerWindow("FrmProject", "P10");
  // The menu is a child of the widget, which is how the main window finds it when merging.
  registry.add({"FrmClients", "C10", shell::WindowKind::SingleChild, [](ui::WindowHost&) {
                  auto* clients = new QWidget;
                  auto* menu = new QMenu(QStringLiteral("Client"), clients);
                  menu->setProperty("mergeIntoMenuBar", true);
                  return clients;
                }});
  start();
  const auto titles = [this] {
    QStringList names;
    for (QAction* item : window->menuBar()->actions())
      if (item->isVisible()) names << item->text();
    return names.join(' ');
  };
  command("ViewClients1")->trigger();
  // The merged title has no ampersand, so it adds no Alt shortcut.
  EXPECT_EQ(titles(), "&File &Edit Sett&ings &Options &Lists &Reports Client &Window &Help");
  // Alt and a letter of the child windows' buttons presses the button, never opens a menu.
  for (QAction* item : window->menuBar()->actions())
    for (const char* button : {"&Save", "&Cancel", "&New", "&Delete", "S&pell Check", "Start &Timer"})
      EXPECT_NE(QKeySequence::mnemonic(item->text()), QKeySequence::mnemonic(button)) << item->text().toStdString();
  // Activating another child takes the merged menu out again.
  command("ViewProjects1")->trigger();
  EXPECT_EQ(titles(), "&File &Edit Sett&ings &Options &Lists &Reports &Window &Help");
  // Closing the active child also takes its merged menu out once the close has settled.
  command("ViewClients1")->trigger();
  window->findChildWindow("FrmClients")->close();
  settle();
  EXPECT_EQ(titles(), "&File &Edit Sett&ings &Options &Lists &Reports &Window &Help");
}

// Close Company closes the company's windows but keeps the tutorial, hides the company menus and
// toolbar, and clears the file panel's path.
TEST_F(MainWindowTest, ClosingTheCompanyKeepsOnlyTheTutorialOpen) {
  markSeen();
  registerLists();
  start();
  command("ViewClients1")->trigger();
  command("QuickStartTutorial1")->trigger();
  command("ViewActivities1")->trigger();
  command("CloseCompany1")->trigger();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(openChildren(), std::vector<std::string>{"FrmTutorial"});
  EXPECT_FALSE(companyMenusVisible());
  EXPECT_FALSE(window->findChild<QToolBar*>("ToolBar2")->isVisible());
  EXPECT_EQ(window->findChild<QLabel*>("Panel0")->text(), "File: ");
}

// While a child window refuses to close, none of the four ways of leaving closes the company,
// opens another one or ends the program.
TEST_F(MainWindowTest, AWindowKeptOpenWithItsWorkKeepsTheCompanyAndTheProgram) {
  markSeen();
  // The recent file exists, so MRU1 would open it once nothing blocks the switch.
  const std::string recent = scratch.file("Other.hxf");
  std::ofstream{recent};
  write(settings(), keys::Mru(1), recent);
  bool keep = true;
  int notices = 0;
  registry.add({"FrmClients", "C10", shell::WindowKind::SingleChild,
                [&](ui::WindowHost&) { return new WorkWindow(keep, notices); }});
  start();
  command("ViewClients1")->trigger();
  // The four ways of leaving the company: Close Company, a recent file, Exit and Repair.
  const struct {
    const char* what;
    std::function<void()> act;
  } switches[] = {
      {"Close Company", [this] { command("CloseCompany1")->trigger(); }},
      {"a recent company", [this] { command("MRU1")->trigger(); }},
      {"Exit", [this] { EXPECT_FALSE(window->close()); }},
      {"Repair", [this] { command("CompressDataFiles1")->trigger(); }},
  };
  for (const auto& change : switches) {
    SCOPED_TRACE(change.what);
    change.act();
    settle();
    // After each attempt: no company closed, only the first company opened, no message, and no
    // restart requested.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(informed.empty());
    EXPECT_NE(window->findChildWindow("FrmClients"), nullptr);
    EXPECT_TRUE(companyMenusVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->restartRequested());
  }
  // Let go, the window closes and the company changes.
  keep = false;
  command("MRU1")->trigger();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(opened.back(), recent);
  EXPECT_EQ(window->findChildWindow("FrmClients"), nullptr);
}

// A recent file that no longer exists is reported, and the open company stays open.
TEST_F(MainWindowTest, ARecentCompanyThatIsGoneIsReportedAndTheOpenOneStays) {
  markSeen();
  const std::string gone = scratch.file("Gone.hxf");
  write(settings(), keys::Mru(1), gone);
  start({"/firms/Open.hxf"});
  // The menu shows the file name as it is; the message, as all of them, is table text.
  EXPECT_EQ(command("MRU1")->text(), "&1 " + QString::fromStdString(gone));
  command("MRU1")->trigger();
  EXPECT_EQ(informed, std::vector<std::string>{"The selected company file, " + os::utf8To1252(gone) +
                                               ", Cannot be located.  Please select another company file."});
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(opened, std::vector<std::string>{"/firms/Open.hxf"});
  EXPECT_TRUE(companyMenusVisible());
}

// A company named without its extension still shows in the status bar with the extension. The Open
// dialog starts in the installed folder.
TEST_F(MainWindowTest, TheStatusNamesTheCompanyFileAndOpenStartsInTheInstalledFolder) {
  markSeen();
  companyFolder = "/firms/";
  companyPrefix = "NewCo";
  start({"/firms/NewCo"});  // as a new company is opened: without the extension
  EXPECT_EQ(statusFile(), "File: /firms/NewCo.hxf");

  QString startFolder;
  // The answerer sees each modal widget: it records the file dialog's folder and rejects it.
  shell_testing::BoxAnswerer boxes;
  boxes.onModal = [&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      startFolder = dialog->directory().absolutePath();
      dialog->reject();
    }
  };
  command("OpenCompany1")->trigger();
  EXPECT_EQ(startFolder.toStdString(), installed.string());
  // A rejected file dialog leaves the open company untouched.
  EXPECT_EQ(closes, 0) << "nothing chosen, nothing closed";
}

// After a preferences dialog the caption shows the changed Setup record, and every open window is
// told.
TEST_F(MainWindowTest, ChangedPreferencesReachTheCaptionAndTheOpenWindows) {
  markSeen();
  bool keep = false;
  int notices = 0;
  registry.add({"FrmClients", "C10", shell::WindowKind::SingleChild,
                [&](ui::WindowHost&) { return new WorkWindow(keep, notices); }});
  registry.add({"FrmCompanySetup", "S10", shell::WindowKind::Modal, [this](ui::WindowHost&) {
                  auto* dialog = new QDialog;
                  QTimer::singleShot(0, dialog, [this, dialog] {
                    // Stores the name as the dialog's OK would; the dialog is then accepted.
                    shellSession.CurrentCompanyName = "Renamed & Co";  // as its Ok stores the name
                    dialog->accept();
                  });
                  return dialog;
                }});
  registerWindow("FrmCustomFields", "S11", shell::WindowKind::Modal);
  start();
  command("ViewClients1")->trigger();
  command("CompanyPreferences1")->trigger();
  EXPECT_EQ(window->windowTitle(), "Corrindel Time Billing - Renamed & Co");
  command("CustomFieldDescriptions1")->trigger();
  // Two notices, because each of the two dialogs sends one to the open client window.
  EXPECT_EQ(notices, 2) << "each dialog tells the open windows";
}

// The first run opens no company, reopens no windows and shows only FrmSampleInfo. It applies the
// terms of the organisation type and writes them to the config.
TEST_F(MainWindowTest, TheFirstRunAppliesTheOrganisationsWordsAndWelcomes) {
  write(config(), company::cfg_keys::OrganizationType, "Legal Practice");
  // This flag would reopen the client window on a later start, but not on the first run.
  write(settings(), keys::OpenClient, true);
  registerLists();
  start({"/firms/Given.hxf"});
  EXPECT_TRUE(window->firstRun());
  EXPECT_TRUE(opened.empty()) << "no company opens on the first run";
  EXPECT_TRUE(informed.empty());
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(openChildren(), std::vector<std::string>{"FrmSampleInfo"});
  EXPECT_EQ(command("ViewProjects1")->text(), "Cases");
  EXPECT_EQ(command("ViewActivities1")->text(), "Tasks");
  EXPECT_EQ(command("ProjectsBudgettoActual1")->text(), "Case Budget to Actual");
  EXPECT_EQ(command("ViewClients1")->text(), "Clients");
  // The chosen terms are stored, so the next start shows them without applying the type again.
  EXPECT_EQ(config().ReadString("Terminology", "Projects", ""), "Cases");
  EXPECT_FALSE(Read(config(), company::cfg_keys::IntroScreen).empty());
  EXPECT_FALSE(companyMenusVisible());

  // The next start is not the first.
  window.reset();
  start();
  EXPECT_FALSE(window->firstRun());
  EXPECT_EQ(command("ViewProjects1")->text(), "Cases");
}

// A cancelled login ends the program before any settings are written: neither the placement nor
// the ToolBar key exists afterwards.
TEST_F(MainWindowTest, ACancelledLoginEndsWithoutSavingSettings) {
  markSeen();
  loginSucceeds = false;
  start();
  EXPECT_TRUE(window->appTerminating());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(Read(settings(), keys::Placement("MainForm")).empty());
  // The "missing" default comes back only when the key is absent.
  EXPECT_EQ(settings().ReadString("HXSettings", "ToolBar", "missing"), "missing");
}

// The items are disabled below the level, and the registry refuses the windows too, whoever
// asks for them.
TEST_F(MainWindowTest, SecurityItemsNeedTheAdministratorsLevel) {
  // Registered with an empty rights key, so only the level decides access.
  markSeen();
  registerWindow("FrmStaffSecurity", "", shell::WindowKind::Modal, company::kAdministratorLevel);
  registerWindow("FrmMenuSecurity", "", shell::WindowKind::Modal, company::kAdministratorLevel);
  // Level 8 is refused and level 9 is allowed, both for the menu items and for openWindow called
  // directly.
  for (int level : {8, 9}) {
    SCOPED_TRACE(level);
    userLevel = level;
    made.clear();
    informed.clear();
    start();
    EXPECT_EQ(command("StaffSecurity1")->isEnabled(), level > 8);
    EXPECT_EQ(command("MenuSecurity1")->isEnabled(), level > 8);
    window->openWindow("FrmStaffSecurity");
    window->openWindow("FrmMenuSecurity");
    if (level > 8) {
      EXPECT_EQ(made, (std::vector<std::string>{"FrmStaffSecurity", "FrmMenuSecurity"}));
      EXPECT_TRUE(informed.empty());
    } else {
      EXPECT_TRUE(made.empty());
      // Each refused openWindow says kInsufficientRights once.
      EXPECT_EQ(informed, (std::vector<std::string>(2, company::kInsufficientRights)));
    }
    // The window is destroyed before the next level's start, so every pass starts fresh.
    window.reset();
  }
}

// Records the addresses the program asks the desktop to open, for every scheme tried.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // setUrlHandler sends QDesktopServices::openUrl for these schemes to the slot named "open". That
  // is why the class is a QObject with a slot, generated by the moc include at the end of the
  // file.
  explicit UrlRecorder(const QStringList& schemes) : schemes_(schemes) {
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // The handlers are removed, so no scheme still points at a destroyed recorder.
  ~UrlRecorder() override {
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }
  QStringList opened;

 public slots:
  void open(const QUrl& url) { opened.push_back(url.toString()); }

 private:
  QStringList schemes_;
};

// Product Information opens the ProductPage setting only when it is an http or https address with
// a host. Any other value opens nothing and shows one message.
TEST_F(MainWindowTest, TheProductPageOpensOnlyAWebAddress) {
  markSeen();
  const struct {
    const char* address;
    bool opened;
  } cases[] = {
      {"https://corrindel.example.com/time-billing/", true},
      {"http://corrindel.example.com/", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"smb://server/share", false},
      {"https://", false},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    ini::IniFile file = settings();
    file.WriteString("HXSettings", "ProductPage", c.address);
    // A recorder for each case catches every scheme tried, so an address passed on under any of
    // them would show up in `opened`.
    UrlRecorder recorder({"http", "https", "file", "javascript", "smb"});
    informed.clear();
    command("ProductInformation1")->trigger();
    EXPECT_EQ(recorder.opened, c.opened ? QStringList{QString::fromLatin1(c.address)} : QStringList{});
    EXPECT_EQ(informed.size(), c.opened ? 0u : 1u);
  }
}

TEST_F(MainWindowTest, NewWordsRenameTheMenusAndHintsAtOnce) {
  markSeen();
  registry.add({"FrmTerminology", "S13", shell::WindowKind::Modal,
                [](ui::WindowHost& host) { return new shell::TFrmTerminology(host); }});
  start();
  shell_testing::BoxAnswerer boxes;
  // Called for each modal widget. It fills the terminology dialog once; after that the EdClients
  // check lets the box that OK shows fall through to the answerer.
  boxes.onModal = [](QWidget* dialog) {
    auto* clients = dialog->findChild<QLineEdit*>("EdClients");
    if (!clients || clients->text() == "Customers") return;
    clients->setText("Customers");
    // Clicked on a zero-delay timer, so the box shown by OK appears after this handler has
    // returned and can be answered.
    dialog->findChild<QLineEdit*>("EdProject")->setText("Matter");
    // Later: the answerer answers the box that OK shows only once this call is done.
    QTimer::singleShot(0, dialog->findChild<QPushButton*>("BtnOk"), &QPushButton::click);
  };
  command("TerminologyPreferences1")->trigger();
  // One box is answered: the one shown by OK.
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(command("ViewClients1")->text(), "Customers");
  // The toolbar's hint follows the renamed menu text.
  EXPECT_EQ(command("ViewClients1")->toolTip(), "Customers") << "the toolbar's hint";
  EXPECT_EQ(window->findChild<QMenu*>("ProjectAnalysisReports1")->title(), "Matter Analysis Reports");
  EXPECT_EQ(command("ProjectListing1")->text(), "Matter Listing");
}

// The Window menu is rebuilt each time it opens. Titles are numbered and have their ampersands
// doubled, and only the active window is checked.
TEST_F(MainWindowTest, TheWindowMenuListsTheOpenWindowsWithTheActiveOneChecked) {
  markSeen();
  registerLists();
  start();
  QMenu* menu = window->findChild<QMenu*>("Window1");
  const auto listed = [menu] {
    // Emitting aboutToShow triggers the same rebuild the menu runs before it shows.
    Q_EMIT menu->aboutToShow();
    QStringList items;
    for (QAction* item : menu->actions())
      if (item->isCheckable()) items << item->text() + (item->isChecked() ? " *" : "");
    return items.join(", ");
  };
  EXPECT_EQ(listed(), "");
  command("ViewClients1")->trigger();
  command("ViewProjects1")->trigger();
  window->findChildWindow("FrmClients")->widget()->setWindowTitle("Client - A & B Hardware");
  window->findChildWindow("FrmProject")->widget()->setWindowTitle("Project - Audit");
  // The doubled ampersand shows literally, and the window opened last is the active one.
  EXPECT_EQ(listed(), "&1 Client - A && B Hardware, &2 Project - Audit *");
  // The item restores the minimized window as well as activating it.
  window->findChildWindow("FrmClients")->showMinimized();
  for (QAction* item : menu->actions())
    if (item->text().startsWith("&1")) item->trigger();
  EXPECT_EQ(window->workArea()->activeSubWindow(), window->findChildWindow("FrmClients"));
  EXPECT_FALSE(window->findChildWindow("FrmClients")->isMinimized());
  // Listing again replaces the items rather than adding to them.
  EXPECT_EQ(listed(), "&1 Client - A && B Hardware *, &2 Project - Audit") << "listed once, anew";
}

TEST_F(MainWindowTest, CtrlF4ClosesTheActiveWindowOnly) {
  markSeen();
  registerLists();
  start();
  window->activateWindow();
  // Keys only arrive once the window is active, so the test stops here if activation fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  command("ViewClients1")->trigger();
  command("ViewProjects1")->trigger();
  // Ctrl+F4 in a child closes only that child, which is the active one.
  QTest::keyClick(window->findChildWindow("FrmProject")->widget(), Qt::Key_F4, Qt::ControlModifier);
  settle();
  EXPECT_EQ(openChildren(), std::vector<std::string>{"FrmClients"});
  window->setFocus();  // the focus in no child window: Ctrl+F4 still closes the active one
  QTest::keyClick(window.get(), Qt::Key_F4, Qt::ControlModifier);
  settle();
  EXPECT_EQ(openChildren(), std::vector<std::string>{});
}

// Tile and Cascade keep the main window's size and least size. Tiled windows start inside the work
// area; cascaded windows share one size and step down and right, with the active window on top.
TEST_F(MainWindowTest, TileAndCascadeKeepTheWindowsInTheWorkAreaEachTitleInSight) {
  markSeen();
  // Windows that cannot shrink far, as the client and slip windows.
  for (const char* name : {"FrmClients", "FrmProject", "FrmEmployee", "FrmActivities"})
    registry.add({name, "", shell::WindowKind::SingleChild, [name](ui::WindowHost&) {
                    // The least size stops the tiled windows from all fitting, which tests that
                    // the work area does not grow instead.
                    auto* child = new QWidget;
                    child->setWindowTitle(name);
                    child->setMinimumSize(420, 380);
                    return child;
                  }});
  start();
  window->resize(1000, 700);
  settle();
  for (const char* item : {"ViewClients1", "ViewProjects1", "ViewStaffMembers1", "ViewActivities1"})
    command(item)->trigger();
  const QSize size = window->size(), smallest = window->minimumSizeHint();
  QMdiSubWindow* active = window->workArea()->activeSubWindow();

  command("Tile1")->trigger();
  settle();
  EXPECT_EQ(window->size(), size);
  // An unchanged least size hint shows the work area asks for no more room after the tile.
  EXPECT_EQ(window->minimumSizeHint(), smallest) << "the work area does not ask for more room";
  const QRect area = window->workArea()->viewport()->rect();
  for (QMdiSubWindow* child : window->workArea()->subWindowList())
    EXPECT_TRUE(area.contains(child->geometry().topLeft())) << child->windowTitle().toStdString();

  command("Cascade1")->trigger();
  settle();
  EXPECT_EQ(window->size(), size);
  const QList<QMdiSubWindow*> stacked = window->workArea()->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(stacked.size(), 4);
  EXPECT_EQ(stacked.back(), active) << "the active window stays on top";
  for (int i = 1; i < stacked.size(); ++i) {
    const QRect below = stacked[i - 1]->geometry(), above = stacked[i]->geometry();
    EXPECT_EQ(above.size(), below.size());
    // The title bar of the one below shows above the next one.
    EXPECT_GT(above.top(), below.top());
    EXPECT_GT(above.left(), below.left());
  }
}

TEST_F(MainWindowTest, AWindowFirstShowsAtItsLaidOutSizeWithinTheWorkArea) {
  markSeen();
  // The help window fits the area and keeps its laid-out size. The tutorial is larger than the
  // area, so it is cut down to the viewport's size.
  for (const auto& [name, size] : {std::pair{"FrmHelp", QSize(760, 520)}, std::pair{"FrmTutorial", QSize(2000, 1500)}})
    registry.add({name, "", shell::WindowKind::SingleChild, [size = size](ui::WindowHost&) {
                    // A small least size, as a page of text has.
                    auto* child = new QWidget;
                    (new QVBoxLayout(child))->addWidget(new QLabel(QStringLiteral("text")));
                    // The laid-out size the window must first show at when it fits.
                    child->resize(size);
                    return child;
                  }});
  start();
  window->resize(1000, 700);
  settle();
  window->openWindow("FrmHelp");
  window->openWindow("FrmTutorial");
  settle();
  EXPECT_EQ(window->findChildWindow("FrmHelp")->widget()->size(), QSize(760, 520));
  const QSize area = window->workArea()->viewport()->size();
  EXPECT_EQ(window->findChildWindow("FrmTutorial")->size(), area) << "no larger than the work area";
}

// However many windows are open, a new one shows whole: its buttons along the bottom in sight.
TEST_F(MainWindowTest, EveryWindowOpensWhollyInTheWorkArea) {
  // Each window, with a least size of 520 by 420, opens with all of its frame inside the viewport,
  // even as five windows open in turn.
  markSeen();
  for (const char* name : {"FrmClients", "FrmProject", "FrmEmployee", "FrmActivities", "FrmReports"})
    registry.add({name, "", shell::WindowKind::SingleChild, [](ui::WindowHost&) {
                    auto* child = new QWidget;
                    child->setMinimumSize(520, 420);
                    return child;
                  }});
  start();
  window->resize(1000, 700);
  settle();
  const QRect area = window->workArea()->viewport()->rect();
  for (const char* name : {"FrmClients", "FrmProject", "FrmEmployee", "FrmActivities", "FrmReports"}) {
    window->openWindow(name);
    settle();
    EXPECT_TRUE(area.contains(window->findChildWindow(name)->geometry())) << name;
  }
}

}  // namespace

#include "main_window_test.moc"

/*
 * The main window of the time billing program. It builds the status panels and toolbar extras,
 * reads the settings, opens a startup company, and once it is on screen logs the user in, reopens
 * the remembered windows and restores its placement. Named windows come from a registry of makers:
 * menu actions carry a "window" property that runWindowCommand and openWindow turn into modal
 * dialogs or MDI children, checked first against menu rights and user level. Most methods share
 * session_, which holds company, user and terminology, and tables_, which holds the menu, staff
 * and track tables. Closing runs closeEvent, then CloseChildren, FormClose and FormDestroy in that
 * order; FormDestroy can also repair the database and set the flag that main reads to start a new
 * copy.
 */
#include "shell/main_window.h"

#include <QApplication>
#include <array>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "company/catalogue.h"
#include "company/company_files.h"
#include "company/login.h"
#include "company/menu_rights.h"
#include "company/recent_files.h"
#include "company/terminology.h"
#include "company/settings.h"
#include "platform/data/date_time.h"
#include "platform/os/codepage.h"
#include "shell/about_box.h"
#include "shell/help_window.h"
#include "shell/new_company_dialog.h"
#include "shell/startup_rules.h"
#include "shell/tutorial_window.h"
#include "shell/welcome_window.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/path_text.h"
#include "ui/settings_writes.h"
#include "ui/table_text.h"
#include "ui/window_arrangement.h"
#include "ui/window_placement.h"
#include "ui_main_window.h"

namespace shell {
namespace {

// The window title whenever no company is open; CloseCompany sets it back.
const char* const kProductTitle = "Corrindel Time Billing";
// The maker's product page; a site may point it elsewhere.
const company::TextSetting kProductPage{"HXSettings", "ProductPage", "https://corrindel.example.com/time-billing/"};

// Today's local calendar date as a data::TDateTime. It is used for the status bar's date panel and
// for MarkFirstRun.
data::TDateTime Today() {
  const QDate today = QDate::currentDate();
  return data::EncodeDate(today.year(), today.month(), today.day());
}

}  // namespace

// Only the members are set here. All setup is done by FormCreate after setupUi, because FormCreate
// reaches into the widgets that setupUi makes. placement_ is bound to this window; its entry and
// file are filled in by FormCreate.
TMainForm::TMainForm(company::Session& session, WindowRegistry registry, ShellServices services,
                       std::vector<std::string> arguments, std::filesystem::path shippedData, QWidget* splash)
    : ui_(std::make_unique<Ui::TMainForm>()),
      session_(session),
      registry_(std::move(registry)),
      services_(std::move(services)),
      arguments_(std::move(arguments)),
      shippedData_(std::move(shippedData)),
      splash_(splash),
      placement_(this) {
  // Makes the designer's MDI area the central widget; every child window and command works inside
  // it.
  ui_->setupUi(this);
  setCentralWidget(ui_->mdiArea);
  // Any exception from FormCreate leaves the constructor and reaches main's handler, which reports
  // it and ends the program.
  FormCreate();
}

TMainForm::~TMainForm() {
  // The work area outlives this part of the window and reports its children going.
  disconnect(workArea(), nullptr, this, nullptr);
}

QMdiArea* TMainForm::workArea() const { return ui_->mdiArea; }

// Finds an action by object name among all of the window's descendants. It returns null when there
// is none, so a caller that triggers the result needs the name to exist.
QAction* TMainForm::action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void TMainForm::FormCreate() {
  // These are set before the first SettingsFile(session_) call below.
  session_.EditionName = "Corrindel";
  session_.SettingsIniName = "Corrindel.ini";
  setWindowTitle(kProductTitle);
  // This separator stays in the menu; ApplySecurityItems makes it visible with the two security
  // items after login.
  ui_->N7->setSeparator(true);

  // Three panels: file path (at least 420 px), date (110) and user (50). Only the third gets
  // stretch 1, so it takes the width left over.
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    panels_[i]->setMinimumWidth(std::array{420, 110, 50}[i]);
    statusBar()->addWidget(panels_[i], i == 2 ? 1 : 0);
  }
  // There is no path until OpenCompany fills it in; CloseCompany puts back this bare label.
  panels_[0]->setText(QStringLiteral("File: "));

  // The Field Clock drop-down: the two remote-data commands again.
  auto* fieldClock = new QToolButton(this);
  fieldClock->setObjectName(QStringLiteral("ToolButton1"));
  fieldClock->setText(QStringLiteral("Field Clock Input Module"));
  fieldClock->setIcon(QIcon(QStringLiteral(":/icons/field-clock.svg")));
  fieldClock->setIconSize(ui_->ToolBar2->iconSize());
  fieldClock->setToolTip(fieldClock->text());
  // InstantPopup opens the menu on any click, because the button has no action of its own.
  fieldClock->setPopupMode(QToolButton::InstantPopup);
  auto* popup = new QMenu(fieldClock);
  popup->setObjectName(QStringLiteral("PopupMenu1"));
  popup->addAction(ui_->CreateDataFilesforTIM1);
  popup->addAction(ui_->RetrieveDatafromFieldCLOC1);
  fieldClock->setMenu(popup);
  const QList<QAction*> buttons = ui_->ToolBar2->actions();
  // The button goes in front of the action one place before GenerateInvoices1. For example, if
  // GenerateInvoices1 is at index 6, the button is inserted before the action at index 5.
  ui_->ToolBar2->insertWidget(buttons.at(buttons.indexOf(ui_->GenerateInvoices1) - 1), fieldClock);

  // placement_ gets its entry and file before FormShow calls RestorePlacement and FormDestroy
  // saves it.
  ini::IniFile settings = company::SettingsFile(session_);
  placement_.Entry = QStringLiteral("MainForm");
  placement_.IniFileName = settings.FileName();
  session_.ReportFontName = company::Read(settings, company::ini_keys::ReportFont);
  session_.LastLoginName = company::Read(settings, company::ini_keys::LoginName);
  // Found from the settings and the shipped data folder; the help folder and the sample company
  // path are built from it.
  session_.InstalledFolder = company::FindInstalledFolder(settings, shippedData_);
  // Settings that cannot be written cost their values, not the start: the user is told.
  // Written as it always was, with its trailing "/".
  ui::WriteSettingsNoThrow(
      [&] { company::Write(settings, company::ini_keys::InstalledPath, (session_.InstalledFolder / "").string()); });

  // Cached because eventFilter checks it on every tool tip event anywhere in the program; the
  // ShowHints1 toggle keeps it current.
  hints_ = company::Read(settings, company::ini_keys::Hints);
  ui_->ShowHints1->setChecked(hints_);
  ui_->Toolbar1->setChecked(company::Read(settings, company::ini_keys::ToolBar));
  ui_->Statusbar1->setChecked(company::Read(settings, company::ini_keys::StatusBar));
  // The toolbar follows the saved choice here, but SetCompanyMenus(false) below hides it again
  // until a company opens.
  ui_->ToolBar2->setVisible(ui_->Toolbar1->isChecked());
  statusBar()->setVisible(ui_->Statusbar1->isChecked());
  // Application-wide, so that tool tips are suppressed and F1 is caught in every window, dialogs
  // included.
  qApp->installEventFilter(this);

  // The short date of the program's date fields.
  panels_[1]->setText(QStringLiteral("Date: ") + ui::fromTable(data::DateToStr(Today())));
  // The first recent file is the default company; the command line and then the sample company can
  // replace it below.
  StartupCompanyPath = company::Read(settings, company::ini_keys::Mru(1));
  // A string of window letters. FormShow triggers the command of each reopenable window whose
  // letter appears in it.
  ReopenList = ReadReopenList(settings);
  ShowRecentFiles();

  ini::IniFile config = company::ConfigFile(session_);
  // The first-run test reads the config before MarkFirstRun writes to it on the next line.
  firstRun_ = company::Read(config, company::cfg_keys::IntroScreen).empty();
  ui::WriteSettingsNoThrow([&] { company::MarkFirstRun(config, Today()); });

  // Opened before login, because menu-rights checks read tables_.TblMenu.
  company::OpenMenuTable(session_, tables_.TblMenu);

  // The company menus stay hidden until OpenCompany succeeds.
  SetCompanyMenus(false);
  // On a first run no company is opened here; FormShow opens the sample information window
  // instead.
  if (!firstRun_) {
    // The order of precedence is the command line, then the most recent file, then the installed
    // sample company.
    const std::filesystem::path given = JoinCommandLine(arguments_);
    if (!given.empty()) StartupCompanyPath = given;
    if (StartupCompanyPath.empty()) StartupCompanyPath = session_.InstalledFolder / "Sample/SampleCompany.hxf";
    // A failed open clears the prefix, so FormShow reports UnableToLoad(StartupCompanyPath).
    if (!OpenCompany(StartupCompanyPath)) session_.CompanyPrefix.clear();
  }
  // Terminology is loaded after the company open, so that ApplyTermsToMenus uses the words of that
  // company.
  company::LoadTerminology(session_);
  ApplyTermsToMenus();
  // This comes before connectCommands, which enables each window command only if the registry
  // knows its window.
  registerShellWindows();
  connectCommands();
}

// Adds the shell's own windows to registry_ under fixed names. Each entry has a name, a rights
// key, a kind and a maker called with the host.
void TMainForm::registerShellWindows() {
  // A window the given registry already has (a test's stand-in) stays.
  WindowRegistry own;
  const std::filesystem::path sample = session_.InstalledFolder / "Sample/SampleCompany.hxf";
  // The sample information window gets three actions: open the tutorial, open the sample company,
  // and run New Company.
  own.add({"FrmSampleInfo", "", WindowKind::SingleChild, [this, sample](ui::WindowHost&) {
                   // Queued: closing the company closes the welcome window whose click runs these.
                   const auto later = [this](std::function<void()> step) { QTimer::singleShot(0, this, step); };
                   return new TFrmSampleInfo(session_.EditionName,
                                            {[this] { openWindow("FrmTutorial"); },
                                             [this, sample, later] { later([this, sample] { OpenCompany(sample); }); },
                                             [this, later] { later([this] { ui_->NewCompany1->trigger(); }); }});
                 }});
  // Modal and checked against rights key F10. The dialog hands back the new company's path, which
  // is then opened, with a message on failure.
  own.add({"FrmNewCompany", "F10", WindowKind::Modal, [this](ui::WindowHost& host) {
                   return new TFrmNewCompany(host, [this](const std::filesystem::path& path) { OpenCompanyOrSay(path); });
                 }});
  own.add({"FrmTutorial", "", WindowKind::SingleChild,
                 [this](ui::WindowHost&) { return new TFrmTutorial(session_); }});
  own.add({"FrmHelp", "", WindowKind::SingleChild, [this](ui::WindowHost&) {
                   return new HelpWindow(helpFolder());
                 }});
  own.add({"AboutBox", "", WindowKind::Modal,
                 [this](ui::WindowHost&) { return new TAboutBox(session_.EditionName); }});
  // A name is copied from own only when registry_ does not already have it, so an entry passed in
  // takes precedence.
  for (const char* name : {"FrmNewCompany", "FrmSampleInfo", "FrmTutorial", "FrmHelp", "AboutBox"})
    if (!registry_.find(name)) registry_.add(*own.find(name));
}

// Runs FormShow only on the first show. shown_ stops later show events, such as after a minimise,
// from logging in again.
void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // After the window is on the screen, as the login box belongs over it.
  QTimer::singleShot(0, this, &TMainForm::FormShow);
}

// Hides the splash, opens the staff table and logs in, then reopens windows or reports the failed
// startup company, restores the placement, and handles the first run.
void TMainForm::FormShow() {
  if (splash_) splash_->hide();
  bool staffOpened = false;
  // A missing template is shown: nobody can log in.
  ui::RunCommand([&] { staffOpened = company::OpenStaffTable(session_, tables_.TblStaff); });
  // Without a staff table or a login, appTerminating_ makes closeEvent skip the child questions
  // and the settings write, and makes FormDestroy skip saving the placement.
  if (!staffOpened || !services_.login(this, tables_)) {
    appTerminating_ = true;
    close();
    return;
  }
  ShowUser();
  ApplySecurityItems();
  // Windows are reopened only when a company is open, and only for letters that appear in
  // ReopenList.
  if (!session_.CompanyPrefix.empty()) {
    for (const ReopenedWindow& window : ReopenedWindows())
      if (ReopenList.find(window.letter) != std::string::npos) action(window.command)->trigger();
  } else if (!firstRun_) {
    services_.information(company::UnableToLoad(StartupCompanyPath));
  }
  placement_.RestorePlacement();
  if (splash_) splash_->close();
  // On a first run the organisation type is applied to the config and to session_.Terms, and the
  // menus take the new words before the sample information window opens.
  if (firstRun_) {
    ui::WriteSettingsNoThrow([this] {
      ini::IniFile config = company::ConfigFile(session_);
      company::ApplyOrganizationType(config, session_.Terms);
    });
    ApplyTermsToMenus();
    SetCompanyMenus(false);
    openWindow("FrmSampleInfo");
  }
}

// A refusal from any child leaves the program running. appTerminating_ (a failed login) skips the
// questions and the settings, but FormDestroy still runs.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (!appTerminating_) {
    // The names are taken before CloseChildren destroys the children, so FormClose can still
    // record which screens were open.
    const std::vector<std::string> open = openChildNames();
    // Each child asks about its unsaved work; one that is kept open keeps the program running.
    if (!CloseChildren(true)) return event->ignore();
    FormClose(open);
  }
  FormDestroy();
  event->accept();
}

// The object names are the registry names that openWindow gave the windows.
std::vector<std::string> TMainForm::openChildNames() const {
  std::vector<std::string> names;
  for (QMdiSubWindow* child : workArea()->subWindowList())
    if (child->widget()) names.push_back(child->widget()->objectName().toStdString());
  return names;
}

// With all false, the tutorial and help windows stay open; CloseCompany uses this. It stops and
// returns false at the first child that refuses to close.
bool TMainForm::CloseChildren(bool all) {
  // Guarded pointers, because closing one child can destroy another; that one is then null and
  // skipped.
  QList<QPointer<QMdiSubWindow>> children;
  for (QMdiSubWindow* child : workArea()->subWindowList()) children.push_back(child);
  for (QMdiSubWindow* child : children) {
    if (!child) continue;  // closed with another
    const QString name = child->widget() ? child->widget()->objectName() : QString();
    if (!all && (name == QLatin1String("FrmTutorial") || name == QLatin1String("FrmHelp"))) continue;
    if (!child->close()) return false;
    // Deleted at once instead of waiting for the deferred delete, so that the window is gone
    // before the company's tables are closed.
    discardChild(child);
  }
  return true;
}

void TMainForm::discardChild(QMdiSubWindow* child) {
  // The window goes before its frame, so that it still finds the frame's place to keep.
  delete child->widget();
  delete child;
}

// Writes the report font, login name, hints, toolbar and status bar choices, and the list of open
// screens.
void TMainForm::FormClose(const std::vector<std::string>& open) {
  ui::WriteSettingsNoThrow([&] {
    ini::IniFile settings = company::SettingsFile(session_);
    company::Write(settings, company::ini_keys::ReportFont, session_.ReportFontName);
    company::Write(settings, company::ini_keys::LoginName, session_.LastLoginName);
    company::Write(settings, company::ini_keys::Hints, ui_->ShowHints1->isChecked());
    company::Write(settings, company::ini_keys::ToolBar, ui_->Toolbar1->isChecked());
    company::Write(settings, company::ini_keys::StatusBar, ui_->Statusbar1->isChecked());
    WriteOpenScreens(settings, open);
  });
}

// Saves the placement, destroys the children and logs the user out. Only after a Repair request
// does it go on to close the tables, repair them and ask for a restart.
void TMainForm::FormDestroy() {
  if (!appTerminating_) ui::SavePlacementNoThrow(placement_);
  // The children go first: they hold tables of the company.
  for (QMdiSubWindow* child : workArea()->subWindowList()) discardChild(child);
  // Only when the staff table is still open; after a failed login it may never have been opened.
  if (tables_.TblStaff.Active()) company::Logout(tables_.TblStaff);  // the record lock that marks the user
  if (!repairRequested_) return;
  // This copy closes its own tables first, so that TableHeldByOthers sees only other users.
  tables_.TblTrack.Close();
  tables_.TblStaff.Close();
  tables_.TblMenu.Close();
  // Returns the name of a table that another user holds; an empty result means none.
  const std::string held = TableHeldByOthers(session_);
  if (!held.empty()) {
    services_.information("The database files cannot be repaired while another user has " + held +
                          " open. Make sure all users are logged out of the system, then choose "
                          "Repair Database Files again.");
  } else {
    std::string blanked;
    {
      const ui::WaitCursor wait;
      blanked = BlankRepairTablesNulText(session_);
      DeleteRepairIndexFiles(session_);  // a file left behind is rebuilt or repaired at the next start anyway
    }
    if (!blanked.empty()) services_.information(blanked);
  }
  // restartRequested_ is set in both branches, so the program restarts even when the repair could
  // not run. main releases the single-instance guard and starts a new copy after exec returns.
  hide();
  restartRequested_ = true;
}

// Returning true swallows the event. Tool tips are dropped while hints are off, and F1 opens help.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && !hints_) return true;
  // F1 anywhere in the program, dialogs included, which no shortcut of this window reaches. An
  // open menu keeps its keys: help over a popup would outlive it.
  auto* widget = qobject_cast<QWidget*>(watched);
  // The top-level window of the widget decides; keys inside an open popup menu pass through.
  if (event->type() == QEvent::KeyPress && widget && widget->window()->windowType() != Qt::Popup) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only plain F1; Shift+F1 and other combinations pass on.
    if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
      ShowHelpFor(widget);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// The help folder inside the installed folder, as text for the help windows.
QString TMainForm::helpFolder() const {
  return ui::fromPath(session_.InstalledFolder / company::kHelpFolder);
}

// Walks from the widget up through its parents. It returns the first top-level window or MDI child
// content that has a help page. For example, an edit in the "FrmClients" child reaches the widget
// whose parent is a QMdiSubWindow and returns "FrmClients" if that page exists. Reaching this
// window directly gives the active child's name, or "MainForm" when there is none.
QString TMainForm::helpTopicOf(const QWidget* widget) const {
  bool ownWindow = false;  // inside a window of its own: the main window's page is not its page
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w == this) {
      // A top-level window without a page was crossed on the way up, for example a dialog parented
      // straight to this window. The topic is then empty rather than the main window's page.
      if (ownWindow) break;
      const QMdiSubWindow* active = workArea()->activeSubWindow();
      return active && active->widget() ? active->widget()->objectName() : QStringLiteral("MainForm");
    }
    // A window without a page of its own, as a dialog a window opens, has the page of the window it serves.
    const bool window = w->isWindow();
    const bool childWindow = qobject_cast<const QMdiSubWindow*>(w->parentWidget()) != nullptr;
    if ((window || childWindow) && !HelpPageFile(helpFolder(), w->objectName()).isEmpty()) return w->objectName();
    ownWindow = ownWindow || window;
  }
  return QString();
}

// Help for a widget in the main window goes to the MDI help child. Help for any other window goes
// to a separate top-level help window owned by that window.
void TMainForm::ShowHelpFor(QWidget* widget) {
  const QString topic = helpTopicOf(widget);
  QWidget* window = widget->window();
  if (window == this) {
    ShowHelp(topic.toStdString());
    return;
  }
  // Over any other window its own help window, which a modal dialog does not block, as it is the dialog's.
  auto* help = qobject_cast<HelpWindow*>(window);
  // The window may itself be a help window; otherwise a help window directly under it is reused.
  if (!help) help = window->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
  const bool created = !help;
  if (created) {
    help = new HelpWindow(helpFolder(), window);
    help->setObjectName(QStringLiteral("FrmHelp"));
    // A top-level window owned by the window it serves; it deletes itself when closed.
    help->setWindowFlag(Qt::Window);
    help->setAttribute(Qt::WA_DeleteOnClose);
  }
  help->showTopic(topic);
  if (created) {
    // Beside the window it serves, narrowed (or that window moved aside) where the screen has
    // not the room, and wholly on its screen, with a frame like that window's.
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    // The frame thickness on each side. For example, frame (100,80)-(900,680) around inner
    // (108,110)-(892,672) gives margins 8, 30, 8, 8.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    constexpr int kLeastWidth = 480;  // the topics and a page still readable side by side
    const QRect screen = window->screen()->availableGeometry();
    const ui::SideBySide placed = ui::BesideWindow(frame, help->size(), screen, margins, kLeastWidth);
    // The served window is moved only when the placement had to shift it to make room.
    if (placed.served != frame) window->move(placed.served.topLeft());
    help->setGeometry(placed.beside);
  }
  help->show();
  help->raise();
  help->activateWindow();
}

// Every action with a "window" property opens that registry window through runWindowCommand; it is
// disabled when the registry has no such window. The remaining actions are wired by hand.
void TMainForm::connectCommands() {
  for (QAction* command : findChildren<QAction*>()) {
    const QString window = command->property("window").toString();
    if (window.isEmpty()) continue;
    command->setEnabled(registry_.find(window.toStdString()) != nullptr);
    connect(command, &QAction::triggered, this, [this, command] { runWindowCommand(command); });
  }
  connect(ui_->OpenCompany1, &QAction::triggered, this, &TMainForm::OpenCompanyFile);
  connect(ui_->CloseCompany1, &QAction::triggered, this, &TMainForm::CloseCompany);
  connect(ui_->FileExitMn, &QAction::triggered, this, &QWidget::close);
  for (QAction* mru : {ui_->MRU1, ui_->MRU2, ui_->MRU3, ui_->MRU4})
    connect(mru, &QAction::triggered, this, [this, mru] { OpenRecentFile(ui::toPath(mru->data().toString())); });
  connect(ui_->Cut1, &QAction::triggered, this, [this] { sendEditCommand("cut"); });
  connect(ui_->Copy1, &QAction::triggered, this, [this] { sendEditCommand("copy"); });
  connect(ui_->Paste1, &QAction::triggered, this, [this] { sendEditCommand("paste"); });
  connect(ui_->SelectAll1, &QAction::triggered, this, &TMainForm::SelectAll);
  connect(ui_->Toolbar1, &QAction::toggled, this,
          [this](bool on) { ui_->ToolBar2->setVisible(on && !session_.CompanyPrefix.empty()); });
  connect(ui_->Statusbar1, &QAction::toggled, statusBar(), &QWidget::setVisible);
  connect(ui_->ShowHints1, &QAction::toggled, this, [this](bool on) { hints_ = on; });
  connect(ui_->CompressDataFiles1, &QAction::triggered, this, &TMainForm::Repair);
  connect(ui_->Cascade1, &QAction::triggered, this, [this] { ui::CascadeChildWindows(*workArea()); });
  connect(ui_->Tile1, &QAction::triggered, this, [this] { ui::TileChildWindows(*workArea()); });
  connect(ui_->CloseWindow1, &QAction::triggered, workArea(), &QMdiArea::closeActiveSubWindow);
  // The list of windows is rebuilt each time the Window menu opens.
  connect(ui_->Window1, &QMenu::aboutToShow, this, &TMainForm::ListChildWindows);
  connect(ui_->ArrangeIcons1, &QAction::triggered, this, &TMainForm::ArrangeIcons);
  connect(ui_->MinimizeAll1, &QAction::triggered, this, [this] {
    for (QMdiSubWindow* child : workArea()->subWindowList()) child->showMinimized();
  });
  connect(ui_->HelpContentsItem, &QAction::triggered, this, [this] { ShowHelp(""); });
  connect(ui_->HelpButton, &QAction::triggered, this, [this] { ShowHelp(""); });
  connect(ui_->HelpSearchItem, &QAction::triggered, this, [this] {
    ShowHelp("");
    // The help child can be missing if openWindow declined to make it, so startSearch is called
    // only when it is found.
    if (QMdiSubWindow* help = findChildWindow("FrmHelp")) static_cast<HelpWindow*>(help->widget())->startSearch();
  });
  connect(ui_->HelpHowToUseItem, &QAction::triggered, this, [this] { ShowHelp("FrmHelp"); });
  connect(ui_->ProductInformation1, &QAction::triggered, this, &TMainForm::ProductInformation);
  // Merged menus follow the active child.
  connect(workArea(), &QMdiArea::subWindowActivated, this, &TMainForm::MergeChildMenus);
}

// The rights check runs against the menu table in tables_.
bool TMainForm::checkMenuRights(const std::string& key) { return services_.checkMenuRights(tables_, key); }

void TMainForm::runWindowCommand(QAction* command) {
  // The session fields below are set before openWindow, so they are in place when the window is
  // made.
  const std::string window = command->property("window").toString().toStdString();
  if (window == "FrmTimeSlip") {  // an empty slip
    session_.TimeSlipMode = 4;
    session_.TimeSlipNumber = 0;
    session_.TimeSlipClient.clear();
  }
  if (window == "FrmReports") session_.ReportNode = command->property("tag").toInt();  // the command's report
  openWindow(window);
  // These run after openWindow returns; for a Modal entry that is after its dialog has closed.
  if (window == "FrmCompanySetup" || window == "FrmCustomFields" || window == "FrmConvert") SetupChanged();
  if (window == "FrmTerminology") ApplyTermsToMenus();  // the menus take the new words at once
  if (window == "FrmInvoices")  // the balances changed: open client windows read them again
    if (QMdiSubWindow* clients = findChildWindow("FrmClients")) {
      // A WindowActivate event sent directly to the clients window, without activating it.
      QEvent activate(QEvent::WindowActivate);
      QApplication::sendEvent(clients->widget(), &activate);
    }
}

// Returns the first child whose content has this object name, or null.
QMdiSubWindow* TMainForm::findChildWindow(const std::string& name) const {
  for (QMdiSubWindow* child : workArea()->subWindowList())
    if (child->widget() && child->widget()->objectName().toStdString() == name) return child;
  return nullptr;
}

// An open single-child window is brought forward before any rights check. Otherwise the menu
// rights, then the user level, are checked before the maker runs. Modal windows run and are
// deleted here; the rest become MDI children.
void TMainForm::openWindow(const std::string& name) {
  const RegisteredWindow* entry = registry_.find(name);
  if (!entry) return;
  if (entry->kind == WindowKind::SingleChild)
    if (QMdiSubWindow* open = findChildWindow(name)) {
      open->showNormal();
      workArea()->setActiveSubWindow(open);
      return;
    }
  if (!entry->rightsKey.empty() && !checkMenuRights(entry->rightsKey)) return;
  if (session_.CurrentUserLevel < entry->level) {
    services_.information(company::kInsufficientRights);
    return;
  }
  QWidget* window = ui::Waiting([&] { return entry->make(*this); });
  // A maker may return null; nothing is shown then.
  if (!window) return;
  window->setObjectName(QString::fromStdString(name));
  if (entry->kind == WindowKind::Modal) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
      // Passing Qt::Dialog keeps the dialog a top-level window; setParent alone would embed it as
      // a child widget.
      dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
      dialog->exec();
    }
    delete window;
    return;
  }
  // Both the content and its frame delete themselves on close.
  window->setAttribute(Qt::WA_DeleteOnClose);
  const QSize designed = window->size();
  QMdiSubWindow* child = workArea()->addSubWindow(window);
  child->setAttribute(Qt::WA_DeleteOnClose);
  // Ctrl+F4 is the Window menu's Close, wherever the focus is: each frame's own Close with the
  // same keys would clash with it and with the other frames', and none would run.
  for (QAction* command : child->systemMenu()->actions()) command->setShortcuts({});
  // A window first shows at the size it was laid out for (its frame added), not at the least
  // its controls need, and within the work area; a stored placement may follow.
  const QMargins frame = child->contentsMargins();
  // Example: a window designed at 600x400 in a frame with margins 4, 24, 4, 4 becomes 608x428,
  // grows to the frame's minimum size hint if that is larger, and is cut to the viewport, so a
  // viewport 500 px wide gives 500x428.
  child->resize(designed.grownBy(frame).expandedTo(child->minimumSizeHint()).boundedTo(workArea()->viewport()->size()));
  // A window that closes itself takes its frame with it.
  connect(window, &QObject::destroyed, child, &QWidget::close);
  child->show();
  // Wherever the work area put it or its stored placement took it, it shows whole.
  if (!child->isMaximized() && !child->isMinimized())
    child->setGeometry(ui::OntoScreen(child->geometry(), {workArea()->viewport()->rect()}));
}

// Removes the menus merged from the previous child (null pointers are those already destroyed),
// then adds the new active child's menus marked mergeIntoMenuBar, in front of the Window menu.
void TMainForm::MergeChildMenus(QMdiSubWindow* active) {
  for (const QPointer<QAction>& merged : std::as_const(mergedMenus_))
    if (merged) menuBar()->removeAction(merged);
  mergedMenus_.clear();
  if (!active || !active->widget()) return;
  for (QMenu* menu : active->widget()->findChildren<QMenu*>())
    if (menu->property("mergeIntoMenuBar").toBool()) {
      menuBar()->insertAction(ui_->Window1->menuAction(), menu->menuAction());
      mergedMenus_.push_back(menu->menuAction());
    }
}

// The security items are shown to every logged-in user but enabled only when the user's level
// reaches the level registered for their window.
void TMainForm::ApplySecurityItems() {
  for (QAction* item : {ui_->N7, ui_->StaffSecurity1, ui_->MenuSecurity1}) item->setVisible(true);
  for (QAction* item : {ui_->StaffSecurity1, ui_->MenuSecurity1}) {
    const RegisteredWindow* entry = registry_.find(item->property("window").toString().toStdString());
    item->setEnabled(entry && session_.CurrentUserLevel >= entry->level);
  }
}

// Hides or shows the menus that need a company; the toolbar also needs its menu item checked.
void TMainForm::SetCompanyMenus(bool visible) {
  for (QMenu* menu : {ui_->Settings1, ui_->Options1, ui_->Lists1, ui_->Reports1, ui_->Window1})
    menu->menuAction()->setVisible(visible);
  ui_->ToolBar2->setVisible(visible && ui_->Toolbar1->isChecked());
}

// Rebuilds menu texts from the company's terms. For example, with TermClient "Customer" the
// statements item reads "Print Customer Statements...".
void TMainForm::ApplyTermsToMenus() {
  const company::Terminology& t = session_.Terms;
  const auto set = [](QAction* item, const std::string& text) { item->setText(ui::fromTable(text)); };
  set(ui_->StaffSecurity1, t.TermTimekeeper + " Security...");
  set(ui_->PrintClientStatements1, "Print " + t.TermClient + " Statements...");
  set(ui_->PrintClientLettersForms1, "Print " + t.TermClient + " Form Letters...");
  set(ui_->ViewClients1, t.TermClients);
  set(ui_->ViewActivities1, t.TermActivities);
  set(ui_->ViewProjects1, t.TermProjects);
  set(ui_->ViewStaffMembers1, t.TermTimekeepers);
  set(ui_->ActivityListing1, t.TermActivity + " Listing");
  set(ui_->ActivityTotals1, t.TermActivity + " Totals");
  set(ui_->StaffListing1, t.TermTimekeeper + " Listing");
  set(ui_->SlipListingbyTimekeeper1, "Slip Listing by " + t.TermTimekeeper);
  set(ui_->SlipListingbyActivity1, "Slip Listing by " + t.TermActivity);
  set(ui_->SlipListingbyClient1, "Slip Listing by " + t.TermClient);
  set(ui_->SlipSummarybyTimekeeper1, "Slip Summary by " + t.TermTimekeeper);
  set(ui_->SlipSummarybyActivity1, "Slip Summary by " + t.TermActivity);
  set(ui_->SlipSummarybyClient1, "Slip Summary by " + t.TermClient);
  ui_->ClientReports1->setTitle(ui::fromTable(t.TermClient + " Analysis Reports"));
  ui_->ProjectAnalysisReports1->setTitle(ui::fromTable(t.TermProject + " Analysis Reports"));
  set(ui_->ClientListing1, t.TermClient + " Listing");
  set(ui_->ProjectListing1, t.TermProject + " Listing");
  set(ui_->ProjectsBudgettoActual1, t.TermProject + " Budget to Actual");
  // The toolbar's buttons take the hints as their tool tips.
  const auto hint = [](QAction* item, const std::string& text) {
    // Both the icon text and the tool tip, which eventFilter suppresses while hints are off.
    item->setIconText(ui::fromTable(text));
    item->setToolTip(ui::fromTable(text));
  };
  hint(ui_->ViewClients1, t.TermClients);
  hint(ui_->ViewProjects1, t.TermProjects);
  hint(ui_->ViewActivities1, t.TermActivities);
  hint(ui_->ViewStaffMembers1, t.TermTimekeepers);
  hint(ui_->PrintClientStatements1, "Print " + t.TermClient + " Statements");
  // The user panel uses TermTimekeeper too, so it is refreshed, but only once someone is logged
  // in.
  if (!session_.CurrentUserID.empty()) ShowUser();
}

// For example, TermTimekeeper "Timekeeper" and user "ADMIN" give "Timekeeper: ADMIN".
void TMainForm::ShowUser() {
  panels_[2]->setText(ui::fromTable(session_.Terms.TermTimekeeper + ": " + session_.CurrentUserID));
}

// Read again from the settings file on each call. An empty path hides its item, and the submenu is
// disabled when every path is empty. The "&1" to "&4" prefixes give the items keyboard
// accelerators.
void TMainForm::ShowRecentFiles() {
  const auto paths = company::RecentFiles(company::SettingsFile(session_));
  bool any = false;
  const std::array items{ui_->MRU1, ui_->MRU2, ui_->MRU3, ui_->MRU4};
  for (int i = 0; i < company::kRecentFiles; ++i) {
    const std::filesystem::path& path = paths[i];
    items[i]->setVisible(!path.empty());
    items[i]->setText(QStringLiteral("&%1 ").arg(i + 1) + ui::fromPath(path));
    items[i]->setData(ui::fromPath(path));
    any = any || !path.empty();
  }
  ui_->PreviouslyOpenedCompanyFiles1->setEnabled(any);
}

// Closes the current company first; a child that refuses leaves it open and gives false. If the
// new company fails to open, the old one is already closed and the company menus are hidden.
bool TMainForm::OpenCompany(const std::filesystem::path& path) {
  if (!session_.CompanyPrefix.empty() && !CloseCompany()) return false;
  if (!services_.openCompany(tables_, path)) {
    SetCompanyMenus(false);
    return false;
  }
  ShowRecentFiles();
  ShowCompanyTitle();
  panels_[0]->setText(QStringLiteral("File: ") + ui::fromPath(session_.CompanyFolder / (session_.CompanyPrefix + ".hxf")));
  SetCompanyMenus(true);
  return true;
}

// For example, edition "Corrindel" and company "Acme" give "Corrindel Time Billing - Acme".
void TMainForm::ShowCompanyTitle() {
  setWindowTitle(ui::fromTable(session_.EditionName + " Time Billing - " + session_.CurrentCompanyName));
}

// Sends the custom setup-changed event to every child window so that each can reread the setup.
void TMainForm::SetupChanged() {
  if (!session_.CompanyPrefix.empty()) ShowCompanyTitle();
  for (QMdiSubWindow* child : workArea()->subWindowList()) {
    QEvent changed(ui::SetupChangedEvent());
    if (child->widget()) QApplication::sendEvent(child->widget(), &changed);
  }
}

// The tutorial and help windows stay open when the company closes.
bool TMainForm::CloseCompany() {
  if (!CloseChildren(false)) return false;
  services_.closeCompany(tables_);
  setWindowTitle(kProductTitle);
  panels_[0]->setText(QStringLiteral("File: "));
  SetCompanyMenus(false);
  return true;
}

// Starts in the installed folder and accepts only an existing .hxf file.
void TMainForm::OpenCompanyFile() {
  QFileDialog dialog(this, QStringLiteral("Select Company File to Open"), ui::fromPath(session_.InstalledFolder));
  dialog.setNameFilter(QStringLiteral("Vevi & Rizidar Data File (*.hxf)"));
  dialog.setDefaultSuffix(QStringLiteral("hxf"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() == QDialog::Accepted) OpenCompanyOrSay(ui::toPath(dialog.selectedFiles().value(0)));
}

// The close happens here so that a refusal returns silently; OpenCompany then finds no company
// open and does not close again.
void TMainForm::OpenCompanyOrSay(const std::filesystem::path& path) {
  // A window that keeps its unsaved work open keeps the company open: nothing to say then.
  if (!session_.CompanyPrefix.empty() && !CloseCompany()) return;
  if (!OpenCompany(path)) services_.information(company::UnableToLoad(path));
}

// The error_code overload makes a missing or unreadable path return false instead of throwing.
void TMainForm::OpenRecentFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return services_.information(company::CannotBeLocated(path));
  OpenCompanyOrSay(path);
}

// Checks rights key "O40" and asks for confirmation. close() then runs closeEvent, which leads to
// FormDestroy, where the repair and the restart happen.
void TMainForm::Repair() {
  if (!checkMenuRights("O40")) return;
  if (!services_.confirm(
          "This option will repair any damage to the database files that may have been caused by a system crash, or "
          "power outage.  Make sure ALL users are logged out of the system before performing this option.  Pressing "
          "Yes will repair the files, close the program and then reload the program.  Do you want to perform the "
          "repair?"))
    return;
  repairRequested_ = true;
  if (!close()) repairRequested_ = false;  // a window kept its unsaved work open
}

// Calls the named slot on the focused control of the active child. QMetaObject::invokeMethod
// returns false and does nothing when the control has no such slot.
void TMainForm::sendEditCommand(const char* slot) {
  if (workArea()->subWindowList().isEmpty()) return;
  QMdiSubWindow* active = workArea()->activeSubWindow();
  QWidget* control = active ? active->widget()->focusWidget() : nullptr;
  if (control) QMetaObject::invokeMethod(control, slot);  // edits and memos have these slots; others ignore it
}

// Acts on the control that has focus in any window; other kinds of control are left alone.
void TMainForm::SelectAll() {
  QWidget* control = QApplication::focusWidget();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  if (auto* memo = qobject_cast<QTextEdit*>(control)) memo->selectAll();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->selectAll();
}

// Deletes the items added last time, then appends a separator and one checkable item per child,
// with the active child checked.
void TMainForm::ListChildWindows() {
  for (QAction* item : std::as_const(windowItems_)) delete item;
  windowItems_.clear();
  const QList<QMdiSubWindow*> children = workArea()->subWindowList();
  if (children.isEmpty()) return;
  windowItems_.push_back(ui_->Window1->addSeparator());
  int number = 0;
  for (QMdiSubWindow* child : children) {
    ++number;
    // A literal "&" in a title is doubled so that it shows rather than marking an accelerator.
    const QString title = child->windowTitle().replace('&', QLatin1String("&&"));
    // Only the first nine items get the accelerators &1 to &9; the tenth reads "10 Clients".
    QAction* item = ui_->Window1->addAction(number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                                        : QStringLiteral("%1 %2").arg(number).arg(title));
    item->setCheckable(true);
    item->setChecked(child == workArea()->activeSubWindow());
    connect(item, &QAction::triggered, this, [this, child = QPointer<QMdiSubWindow>(child)] {
      if (!child) return;
      if (child->isMinimized()) child->showNormal();
      workArea()->setActiveSubWindow(child);
    });
    windowItems_.push_back(item);
  }
}

// For example, three minimised frames 160 px wide land at x = 0, 160 and 320, each with its bottom
// on the viewport's bottom.
void TMainForm::ArrangeIcons() {
  // Minimised windows in a row along the bottom of the work area.
  int x = 0;
  for (QMdiSubWindow* child : workArea()->subWindowList()) {
    if (!child->isMinimized()) continue;
    child->move(x, workArea()->viewport()->height() - child->height());
    x += child->width();
  }
}

// The address comes from a settings file anyone with the file can edit: only a web page is
// opened, never a program, a local file or another scheme's handler.
void TMainForm::ProductInformation() {
  // StrictMode rejects malformed addresses instead of repairing them. The message shows the
  // address converted from UTF-8 to code page 1252.
  const ini::IniFile settings = company::SettingsFile(session_);
  const std::string address = company::Read(settings, kProductPage);
  const QUrl page(QString::fromStdString(address), QUrl::StrictMode);  // a settings value: UTF-8
  if (!page.isValid() || (page.scheme() != QLatin1String("http") && page.scheme() != QLatin1String("https")) ||
      page.host().isEmpty())
    return services_.information("The product page address \"" + os::utf8To1252(address) + "\" is not a web page address.");
  QDesktopServices::openUrl(page);
}

// openWindow brings forward an open help child or makes one, subject to its checks; the topic is
// set only if a help child then exists.
void TMainForm::ShowHelp(const std::string& topic) {
  openWindow("FrmHelp");
  if (QMdiSubWindow* help = findChildWindow("FrmHelp"))
    static_cast<HelpWindow*>(help->widget())->showTopic(QString::fromStdString(topic));
}

}  // namespace shell

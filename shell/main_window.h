#pragma once
// The program's main window: a work area of child windows under the menus and toolbar from
// which every other window is opened through the window registry, each command behind its
// rights check. It runs the program from start to exit: settings and company at creation,
// login and reopened windows at the first showing, settings written back at closing, and
// the index repair that ends in a restart.
#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "company/session.h"
#include "shell/shell_services.h"
#include "shell/window_registry.h"
#include "ui/window_host.h"
#include "ui/window_placement.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;

namespace Ui {
class TMainForm;
}

namespace shell {

class TMainForm : public QMainWindow, public ui::WindowHost {
  Q_OBJECT

 public:
  // `arguments`: the command line without the program's name. `shippedData`: the data the
  // installed folder is seeded from. `splash` is hidden at the login and closed after the
  // first showing, unless the user closed it already.
  TMainForm(company::Session& session, WindowRegistry registry, ShellServices services,
             std::vector<std::string> arguments, std::filesystem::path shippedData, QWidget* splash = nullptr);
  ~TMainForm() override;

  company::Session& session() override { return session_; }
  const qn::TQnTable* loginStaff() override { return &tables_.TblStaff; }
  bool checkMenuRights(const std::string& key) override;
  void openWindow(const std::string& name) override;

  // Closes the open company (its windows first, the tutorial and help stay) and opens the
  // one at `path`; false when it fails, with the company menus hidden, or when a window of
  // the open company was kept open (its unsaved work), with the company still open.
  bool OpenCompany(const std::filesystem::path& path);
  // Closes the company's windows, each asking about its unsaved work, then the company;
  // false, with the company open, when one of them is kept open.
  bool CloseCompany();
  void SetCompanyMenus(bool visible);
  void ApplyTermsToMenus();
  // Opens the help window on the page of `topic` (a window name; empty: the contents).
  void ShowHelp(const std::string& topic);
  // F1 in `widget`: the page of its window, in the help window of the work area when it is
  // this window's, else in a help window over its window.
  void ShowHelpFor(QWidget* widget);
  const WindowRegistry& registry() const { return registry_; }

  QMdiArea* workArea() const;
  ShellTables& tables() { return tables_; }
  bool firstRun() const { return firstRun_; }
  bool appTerminating() const { return appTerminating_; }
  // The repair ran: the program is to be started again once this one has ended.
  bool restartRequested() const { return restartRequested_; }
  // The named child window when it is open.
  QMdiSubWindow* findChildWindow(const std::string& name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormClose(const std::vector<std::string>& open);
  void FormDestroy();
  void registerShellWindows();
  // The topic of F1 in `widget`: the innermost window around it that has a page, up to the
  // first window of its own; this window's active child or "MainForm"; empty: the contents.
  QString helpTopicOf(const QWidget* widget) const;
  QString helpFolder() const;
  void connectCommands();
  void runWindowCommand(QAction* action);
  // The menus of the active child window that asked for a place in the menu bar (QMenu
  // children with the property mergeIntoMenuBar set) stand before the Window menu.
  void MergeChildMenus(QMdiSubWindow* active);
  void ApplySecurityItems();
  void ShowRecentFiles();
  void OpenCompanyFile();
  void OpenCompanyOrSay(const std::filesystem::path& path);
  void OpenRecentFile(const std::filesystem::path& path);
  void ShowCompanyTitle();
  // The status bar's "Timekeeper: <user>" in the terms in use.
  void ShowUser();
  // After a dialog that may have changed the company's Setup record: the caption and the
  // open windows show it anew.
  void SetupChanged();
  // Closes the child windows (all, or all but the tutorial and help), each as its close
  // box would; false when one is kept open.
  bool CloseChildren(bool all);
  static void discardChild(QMdiSubWindow* child);
  std::vector<std::string> openChildNames() const;
  void Repair();
  void sendEditCommand(const char* slot);
  void SelectAll();
  // The Window menu ends with the open child windows, the active one checked.
  void ListChildWindows();
  void ArrangeIcons();
  void ProductInformation();
  QAction* action(const char* name) const;

  std::unique_ptr<Ui::TMainForm> ui_;
  company::Session& session_;
  WindowRegistry registry_;
  ShellServices services_;
  std::vector<std::string> arguments_;
  std::filesystem::path shippedData_;
  QPointer<QWidget> splash_;
  ShellTables tables_;
  ui::TPOAPlace placement_;
  QLabel* panels_[3];
  QList<QPointer<QAction>> mergedMenus_;
  QList<QAction*> windowItems_;

  std::filesystem::path StartupCompanyPath;
  std::string ReopenList;
  bool firstRun_ = false;
  bool appTerminating_ = false;
  bool repairRequested_ = false;
  bool restartRequested_ = false;
  bool shown_ = false;
  bool hints_ = true;
};

}  // namespace shell

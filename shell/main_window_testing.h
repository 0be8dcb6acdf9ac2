/*
 * Each test gets an installed folder copied from the shipped data and a settings location inside
 * its scratch folder. A test then registers windows, sets the answers the recording services give,
 * and calls start(), which hands the registry and a fresh services() set to the main window. SetUp
 * must run before settings() is used, because the settings name and XDG_CONFIG_HOME are set there.
 * The service lambdas and window factories write into the recording fields at the end of the
 * class, which tests read afterwards.
 */
#pragma once
// Test support of the shell: an installed folder and a settings folder of their own, the
// engine started as the program starts it, recording services and a registry of stand-in
// windows that record their making.
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "company/catalogue_testing.h"
#include "company/settings.h"
#include "shell/main_window.h"
#include "tests/scratch_dir.h"

namespace main_window_testing {

namespace fs = std::filesystem;

class MainWindowFixture : public company::CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    installed = scratch.path() / "installed";
    fs::create_directories(installed);
    const fs::path shipped = CORRINDEL_DATA_DIR;
    fs::copy(shipped / "Startfiles", installed / "Startfiles", fs::copy_options::recursive);
    fs::copy(shipped / "help", installed / "help", fs::copy_options::recursive);
    for (const char* file : {"Tutorial.dbf", "Tutorial.dbt", "Tutorial.MDX"}) fs::copy(shipped / file, installed / file);
    ::setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    shellSession.SettingsIniName = "Corrindel.ini";
    // The drive path keeps a trailing "/", as in "<scratch>/installed/".
    write(settings(), company::ini_keys::DrivePath, installed.string() + "/");
  }
  void TearDown() override {
    // The window is destroyed first, while the session, the registry and the fields its services
    // write into still exist.
    window.reset();
    ::unsetenv("XDG_CONFIG_HOME");
    CatalogueFixture::TearDown();
  }

  ini::IniFile settings() { return company::SettingsFile(shellSession); }
  template <typename Setting, typename Value>
  static void write(ini::IniFile file, const Setting& setting, const Value& value) {
    company::Write(file, setting, value);
  }
  ini::IniFile config() { return ini::IniFile(installed / "Corrindel.cfg"); }
  // Not the first run: the welcome window has been seen.
  void markSeen() { write(config(), company::cfg_keys::IntroScreen, "46000"); }

  // A stand-in window of `name` under `key`; a dialog closes itself as soon as it runs.
  void registerWindow(const std::string& name, const std::string& key,
                      shell::WindowKind kind = shell::WindowKind::SingleChild, int level = 0) {
    // name and kind are captured by value, so the factory stays valid after this call returns;
    // each build appends name to `made`, so opening a window twice records it twice.
    registry.add({name, key, kind, [this, name, kind](ui::WindowHost&) -> QWidget* {
                    made.push_back(name);
                    if (kind != shell::WindowKind::Modal) return new QWidget;
                    auto* dialog = new QDialog;
                    // The zero-delay timer fires once an event loop runs, such as the dialog's own
                    // exec(), so a modal window ends Accepted without a test pressing anything.
                    QTimer::singleShot(0, dialog, &QDialog::accept);
                    return dialog;
                  },
                  level});
  }

  shell::ShellServices services() {
    shell::ShellServices s;
    // Records every key asked, in order, and grants all keys except those in `refused`.
    s.checkMenuRights = [this](shell::ShellTables&, const std::string& key) {
      asked.push_back(key);
      return !refused.count(key);
    };
    // The user ID and level are set even when loginSucceeds is false.
    s.login = [this](QWidget*, shell::ShellTables&) {
      shellSession.CurrentUserID = "000";
      shellSession.CurrentUserLevel = userLevel;
      return loginSucceeds;
    };
    s.openCompany = [this](shell::ShellTables&, const std::filesystem::path& path) {
      opened.push_back(path.native());
      // A refused open leaves the session's company fields as they were.
      if (!companyOpens) return false;
      shellSession.CompanyFolder = companyFolder;
      shellSession.CompanyPrefix = companyPrefix;
      shellSession.CurrentCompanyName = "Test Company";
      return true;
    };
    s.closeCompany = [this](shell::ShellTables&) {
      ++closes;
      // Only the folder and the prefix are cleared; CurrentCompanyName keeps its last value.
      shellSession.CompanyFolder.clear();
      shellSession.CompanyPrefix.clear();
    };
    s.information = [this](const std::string& text) { informed.push_back(text); };
    s.confirm = [this](const std::string&) { return confirms; };
    return s;
  }

  // Makes the main window (its creation) and shows it (its first showing with the login).
  void start(std::vector<std::string> arguments = {}) {
    window = std::make_unique<shell::TMainForm>(shellSession, registry, services(), std::move(arguments), installed);
    window->show();
    // A second pass lets events posted during the first pass run before the test goes on.
    QApplication::processEvents();
    QApplication::processEvents();
  }
  // Lets queued work and the deletion of closed windows happen.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      // processEvents alone does not delete objects scheduled with deleteLater, so deferred
      // deletes are sent explicitly; three rounds cover deletions that queue further work.
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  QAction* command(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  std::vector<std::string> openChildren() {
    std::vector<std::string> names;
    // Names follow the work area's subWindowList order.
    for (QMdiSubWindow* child : window->workArea()->subWindowList())
      names.push_back(child->widget()->objectName().toStdString());
    return names;
  }

  testing_support::ScratchDir scratch;
  fs::path installed;
  company::Session shellSession;
  shell::WindowRegistry registry;
  std::unique_ptr<shell::TMainForm> window;

  // Tests set these answers before start() and read the recordings after it.
  std::set<std::string> refused;
  std::vector<std::string> asked, made, opened, informed;
  bool loginSucceeds = true, companyOpens = true, confirms = true;
  int userLevel = 9, closes = 0;
  std::string companyFolder = "/nowhere/", companyPrefix = "Test";
};

}  // namespace main_window_testing

/*
 * Builds the ShellServices the real program hands its main window. Each service lambda that needs
 * the session captures it by reference, so the session must outlive the returned set. Message
 * boxes open over the active window and show table text converted through fromTable. Company
 * opening, closing, rights checks and login are delegated to the company layer and to the login
 * dialog.
 */
#include "shell/program_services.h"

#include <QApplication>
#include <QMessageBox>

#include "company/company_files.h"
#include "company/menu_rights.h"
#include "company/settings.h"
#include "shell/login_dialog.h"
#include "ui/message_box.h"
#include "ui/settings_writes.h"
#include "ui/table_text.h"

namespace shell {

ShellServices ProgramServices(company::Session& session) {
  ShellServices services;
  services.information = [](const std::string& text) {
    ui::ShowMessage(QApplication::activeWindow(), QMessageBox::Information, QStringLiteral("Information"),
                    ui::fromTable(text));
  };
  services.confirm = [](const std::string& text) {
    return ui::ShowMessage(QApplication::activeWindow(), QMessageBox::Question, QStringLiteral("Confirm"),
                           ui::fromTable(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  services.checkMenuRights = [&session](ShellTables& tables, const std::string& key) {
    // Refusals are shown as a warning box from inside the rights check; the result tells the
    // caller whether to go on.
    return company::CheckMenuRights(&tables.TblMenu, session, key, [](const std::string& refusal) {
      ui::ShowMessage(QApplication::activeWindow(), QMessageBox::Warning, QStringLiteral("Warning"),
                      ui::fromTable(refusal));
    });
  };
  services.openCompany = [&session](ShellTables& tables, const std::filesystem::path& path) {
    // The settings file is fetched on each open.
    ini::IniFile settings = company::SettingsFile(session);
    try {
      return company::OpenCompany(session, settings, tables.TblTrack, path);
    } catch (const ini::IniFileError& error) {
      ui::ShowSettingsError(error);  // the company is open; only the recent-files list lacks it
      return true;
    }
  };
  services.closeCompany = [&session](ShellTables& tables) { company::CloseCompany(session, tables.TblTrack); };
  services.login = [&session](QWidget* parent, ShellTables& tables) {
    TFrmLogin login(session, tables.TblStaff, parent);
    // Any result other than Accepted, including closing the dialog, counts as a failed login.
    return login.exec() == QDialog::Accepted;
  };
  return services;
}

}  // namespace shell

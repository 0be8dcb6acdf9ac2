#include "shell/program_services.h"

#include <QApplication>
#include <QMessageBox>

#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "engine/storage/vfile.h"
#include "ui/status_windows.h"

namespace shell {

void StartEngineLayers() {
  qn::StartEngine();
  qn::StartMemo();
  qn::StartVirtualFiles();
  qn::StartExpressions();
  qn::IndexInit();
  qn::SetErrorCheck(false);
  qn::AnsiTables = true;
  ui::InstallStatusWindows();
}

ShellServices ProgramServices(company::Session& session) {
  ShellServices services;
  services.information = [](const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Information"), QString::fromStdString(text));
  };
  services.confirm = [](const std::string& text) {
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Confirm"), QString::fromStdString(text)) ==
           QMessageBox::Yes;
  };
  // Until the login and company steps are linked in, every step fails closed.
  services.checkMenuRights = [](ShellTables&, const std::string&) { return false; };
  services.login = [](QWidget* parent, ShellTables&) {
    QMessageBox::warning(parent, QStringLiteral("Login"), QStringLiteral("This build has no login yet."));
    return false;
  };
  services.openCompany = [](ShellTables&, const std::string&) { return false; };
  services.closeCompany = [](ShellTables&) {};
  (void)session;
  return services;
}

}  // namespace shell

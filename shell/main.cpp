// HX2002, the main program: the single-instance guard before any window, the splash, the
// main window, and the restart that ends an index repair.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSplashScreen>
#include <cstdio>

#include "company/catalogue.h"
#include "shell/main_window.h"
#include "shell/program_services.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/window_registry.h"
#include "ui/command_runner.h"
#include "ui/engine_start.h"
#include "ui/plain_labels.h"
#include "ui/message_box.h"
#include "ui/shipped_data.h"
#include "ui/table_text.h"

namespace {

// Every dialog the program shows is written to stderr as well (its title, and a message
// box's text): a start that stops at a question or a refusal says so on the terminal and in
// the session's log, even where no one sees the screen.
class DialogLog : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
        const auto* box = qobject_cast<QMessageBox*>(dialog);
        std::fprintf(stderr, "HX2002 shows \"%s\"%s%s\n", qPrintable(dialog->windowTitle()), box ? ": " : "",
                     box ? qPrintable(box->text()) : "");
      }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ui::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corrindel Time Billing"));
  QApplication::setDesktopFileName(QStringLiteral("corrindel-hx2002"));
  ui::ShowLabelsAsPlainText(app);
  DialogLog dialogLog;
  app.installEventFilter(&dialogLog);

  shell::SingleInstance guard(QApplication::applicationName());
  if (!guard.claim()) {
    if (guard.refusal().isEmpty()) return 0;  // the running copy shows itself
    ui::ShowMessage(nullptr, QMessageBox::Critical, QApplication::applicationName(), guard.refusal());
    return 1;
  }

  ui::StartEngineLayers();
  const auto box = [](QMessageBox::Icon icon, const QString& title) {
    return [icon, title](const std::string& text) { ui::ShowMessage(nullptr, icon, title, ui::fromTable(text)); };
  };
  company::SetCatalogueMessages(
      {box(QMessageBox::Warning, QStringLiteral("Warning")), box(QMessageBox::Information, QStringLiteral("Information"))});

  const QPointer<QSplashScreen> splash = shell::MakeSplash();
  splash->show();
  QApplication::processEvents();

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  company::Session session;
  int status = 0;
  bool restart = false;
  try {
    shell::TMainForm window(session, shell::ProgramWindows(), shell::ProgramServices(session), arguments,
                             ui::ShippedDataFolder(), splash);
    QObject::connect(&guard, &shell::SingleInstance::raiseRequested, &window, [&window] {
      if (window.isMinimized()) window.showNormal();
      window.raise();
      window.activateWindow();
    });
    // Without a window manager (a bare X server) maximising does nothing: fill the screen.
    window.setGeometry(QApplication::primaryScreen()->availableGeometry());
    window.showMaximized();
    status = app.exec();
    restart = window.restartRequested();
  } catch (const std::exception& error) {
    // What stops the program (an installed folder that cannot be made, or lacks the tables
    // and templates every start needs) is said, and the program ends.
    if (splash) splash->close();
    ui::ShowMessage(nullptr, QMessageBox::Critical, QApplication::applicationName(),
                    QStringLiteral("Corrindel Time Billing cannot run.\n\n") + ui::fromTable(error.what()));
    return 1;
  }
  if (restart) {
    guard.release();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
  }
  return status;
}

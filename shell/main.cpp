// HX2002, the main program: the single-instance guard before any window, the splash, the
// main window, and the restart that ends an index repair.
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>

#include "company/catalogue.h"
#include "shell/main_window.h"
#include "shell/program_services.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/window_registry.h"
#include "ui/engine_start.h"
#include "ui/shipped_data.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corrindel Time Billing"));
  QApplication::setDesktopFileName(QStringLiteral("corrindel-hx2002"));

  shell::SingleInstance guard(QApplication::applicationName());
  if (!guard.claim()) return 0;

  ui::StartEngineLayers();
  company::SetCatalogueMessages({
      [](const std::string& text) { QMessageBox::warning(nullptr, QStringLiteral("Warning"), QString::fromStdString(text)); },
      [](const std::string& text) {
        QMessageBox::information(nullptr, QStringLiteral("Information"), QString::fromStdString(text));
      }});

  QSplashScreen* splash = shell::MakeSplash();
  splash->show();
  QApplication::processEvents();

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  company::Session session;
  int status = 0;
  bool restart = false;
  {
    shell::MainWindow window(session, shell::ProgramWindows(), shell::ProgramServices(session), arguments,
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
  }
  if (restart) {
    guard.release();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
  }
  return status;
}

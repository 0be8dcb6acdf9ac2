/*
 * Implements the timed wait and installs the engine's status callbacks. Messages and captions
 * arrive as table text and are converted with fromTable before Qt shows them.
 */
#include "ui/status_windows.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include "engine/dataset/utilities.h"
#include "ui/message_box.h"
#include "ui/qn_msg.h"
#include "ui/table_text.h"

namespace ui {

void DelayWithMessages(int milliseconds) {
  // No wait is made during shutdown or for a zero or negative time.
  if (QCoreApplication::closingDown() || milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  // Quitting ends the wait early, so a pending delay never holds up application exit.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void InstallStatusWindows() {
  qn::StatusCallbacks callbacks;
  callbacks.warning = [](const std::string& text) {
    ui::ShowMessage(QApplication::activeWindow(), QMessageBox::Information, QApplication::applicationDisplayName(),
                    fromTable(text));
  };
  callbacks.progress = [](const std::string& caption) -> std::unique_ptr<qn::ProgressWindow> {
    // The progress window has no parent, and the engine owns it through the returned unique_ptr.
    return std::make_unique<TQnProgress100>(nullptr, fromTable(caption));
  };
  callbacks.delay = DelayWithMessages;
  callbacks.handleException = [](const std::exception& error) {
    ui::ShowMessage(QApplication::activeWindow(), QMessageBox::Critical, QApplication::applicationDisplayName(),
                    fromTable(error.what()));
  };
  qn::SetStatusCallbacks(std::move(callbacks));
}

}  // namespace ui

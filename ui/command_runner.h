#pragma once
// The one guard of every command, and the program's only wait cursor. A window's command
// runs through RunCommand: what it throws is shown as an error in the program's message box
// and goes no further, so no exception crosses the event loop. GuardedApplication is the
// backstop both programs run on: an exception that still escapes a slot is shown the same way
// and the program goes on.
#include <QApplication>
#include <functional>

namespace ui {

// The wait cursor while it lives; however the work ends, the cursor comes back.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs the command; false when it failed (its error is shown; a data::Abort, which leaves an
// operation quietly, is not). `waiting` shows the wait cursor while it runs, and gives the
// normal cursor back before the error shows.
bool RunCommand(const std::function<void()>& command, bool waiting = false);

// A slot that runs `command` (with the signal's arguments) through RunCommand.
template <class Command>
auto Guarded(Command command) {
  return [command = std::move(command)](auto&&... arguments) { RunCommand([&] { command(arguments...); }); };
}

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ui

#pragma once
// The one guard of every command, and the program's only wait cursor. A window's command
// runs through RunCommand: what it throws is shown as an error in the program's message box
// and goes no further, so no exception crosses the event loop. GuardedApplication is the
// backstop both programs run on: an exception that still escapes a slot is shown the same way
// and the program goes on.
#include <QApplication>
#include <functional>
#include <utility>

namespace ui {

// The wait cursor while it lives; however the work ends, the cursor comes back.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The normal cursor over a wait cursor while it lives: a message box asks for the user even
// in the middle of long work.
class NormalCursor {
 public:
  NormalCursor();
  ~NormalCursor();
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;

 private:
  bool pushed_;
};

// What `work` gives, worked out under the wait cursor.
template <class Work>
auto Waiting(Work&& work) {
  const WaitCursor wait;
  return work();
}

// Runs the command; false when it failed (its error is shown; a data::Abort, which leaves an
// operation quietly, is not). `waiting` shows the wait cursor while it runs, and gives the
// normal cursor back before the error shows.
bool RunCommand(const std::function<void()>& command, bool waiting = false);

// A slot that runs `command` through RunCommand, with as many of the signal's arguments as it
// takes.
template <class Command>
auto Guarded(Command command) {
  return [command = std::move(command)](auto&&... arguments) -> decltype(std::declval<const Command&>()(arguments...),
                                                                         void()) {
    RunCommand([&] { command(arguments...); });
  };
}

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ui

#include "ui/command_runner.h"

#include <optional>

#include "platform/data/data_set.h"
#include "ui/field_binding.h"

namespace ui {

namespace {

// Inside a handler: shows what was caught, unless it is the quiet Abort; anything that is
// not a std::exception goes on.
void ShowCaught() {
  try {
    throw;
  } catch (const data::Abort&) {
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

}  // namespace

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

NormalCursor::NormalCursor() : pushed_(QApplication::overrideCursor() != nullptr) {
  if (pushed_) QApplication::setOverrideCursor(Qt::ArrowCursor);
}

NormalCursor::~NormalCursor() {
  if (pushed_) QApplication::restoreOverrideCursor();
}

bool RunCommand(const std::function<void()>& command, bool waiting) {
  try {
    std::optional<WaitCursor> wait;
    if (waiting) wait.emplace();
    command();
    return true;
  } catch (...) {
    ShowCaught();
    return false;
  }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCaught();
    return false;
  }
}

}  // namespace ui

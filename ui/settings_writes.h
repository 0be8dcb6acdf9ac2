#pragma once
// Settings written where no exception may leave: a destructor, a close event, a slot, the
// start of the program. A settings file that cannot be written (a read-only folder, a full
// disk) costs the values, never the program: the error is shown once per run for each
// message, so a read-only settings folder is reported once, not by every closing window.
#include <exception>
#include <functional>

namespace ui {

// Shows the error of a settings write unless this run has shown the same message already.
void ShowSettingsError(const std::exception& error);
// Runs `write`; what it throws is shown (ShowSettingsError), not thrown on.
void WriteSettingsNoThrow(const std::function<void()>& write) noexcept;

}  // namespace ui

/*
 * Keeps failed settings writes from escaping: WriteSettingsNoThrow catches what the write throws
 * and passes it to ShowSettingsError, which remembers each message in a process-wide set and shows
 * only its first occurrence.
 */
#include "ui/settings_writes.h"

#include <set>
#include <string>

#include "ui/field_binding.h"

namespace ui {

void ShowSettingsError(const std::exception& error) {
  static std::set<std::string> shown;
  if (shown.insert(error.what()).second) ShowError(error);
}

void WriteSettingsNoThrow(const std::function<void()>& write) noexcept {
  try {
    write();
  } catch (const std::exception& error) {
    ShowSettingsError(error);
  }
}

}  // namespace ui

/*
 * Keeps the registered windows in a std::map keyed by name, so lookups are by exact name and
 * names() returns them sorted.
 */
#include "shell/window_registry.h"

namespace shell {

void WindowRegistry::add(RegisteredWindow window) {
  std::string name = window.name;
  // The name is copied first because moving window would leave window.name unusable as the key.
  windows_.insert_or_assign(std::move(name), std::move(window));
}

const RegisteredWindow* WindowRegistry::find(const std::string& name) const {
  const auto found = windows_.find(name);
  return found == windows_.end() ? nullptr : &found->second;
}

std::vector<std::string> WindowRegistry::names() const {
  std::vector<std::string> names;
  for (const auto& entry : windows_) names.push_back(entry.first);
  return names;
}

}  // namespace shell

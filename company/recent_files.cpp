#include "company/recent_files.h"

#include <vector>

#include "company/settings.h"

namespace company {

void AddToRecentFiles(ini::IniFile& settings, const std::string& path) {
  const std::array<std::string, kRecentFiles> old = RecentFiles(settings);
  if (old[0] == path) return;
  std::vector<std::string> list = {path};
  for (const std::string& entry : old)
    if (!entry.empty() && entry != path) list.push_back(entry);
  for (int n = 1; n <= kRecentFiles; ++n) Write(settings, ini_keys::Mru(n), "");
  for (int n = 1; n <= kRecentFiles && n <= static_cast<int>(list.size()); ++n)
    Write(settings, ini_keys::Mru(n), list[static_cast<std::size_t>(n - 1)]);
}

std::array<std::string, kRecentFiles> RecentFiles(const ini::IniFile& settings) {
  std::array<std::string, kRecentFiles> files;
  for (int n = 1; n <= kRecentFiles; ++n) files[static_cast<std::size_t>(n - 1)] = Read(settings, ini_keys::Mru(n));
  return files;
}

std::string RecentFileCaption(int number, const std::string& path) { return "&" + std::to_string(number) + " " + path; }

std::string MissingRecentFile(const std::string& path) {
  return "The selected company file, " + path + ", Cannot be located.  Please select another company file.";
}

}  // namespace company

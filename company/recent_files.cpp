/*
 * Keeps the most recently opened company paths in the settings keys ini_keys::Mru(1) to
 * Mru(kRecentFiles), newest first.
 */
#include "company/recent_files.h"

#include <vector>

#include "company/settings.h"

namespace company {

namespace fs = std::filesystem;

void AddToRecentFiles(ini::IniFile& settings, const fs::path& path) {
  const std::array<fs::path, kRecentFiles> old = RecentFiles(settings);
  // Reopening the newest path writes nothing.
  if (old[0] == path) return;
  std::vector<fs::path> list = {path};
  for (const fs::path& entry : old)
    if (!entry.empty() && entry != path) list.push_back(entry);
  // Every key is blanked first, so slots past the new list stay empty. Example: old A,B,C,D and
  // opening C gives C,A,B,D; opening E gives E,A,B,C, and D drops off.
  for (int n = 1; n <= kRecentFiles; ++n) Write(settings, ini_keys::Mru(n), fs::path());
  for (int n = 1; n <= kRecentFiles && n <= static_cast<int>(list.size()); ++n)
    Write(settings, ini_keys::Mru(n), list[static_cast<std::size_t>(n - 1)]);
}

std::array<fs::path, kRecentFiles> RecentFiles(const ini::IniFile& settings) {
  std::array<fs::path, kRecentFiles> files;
  for (int n = 1; n <= kRecentFiles; ++n) files[static_cast<std::size_t>(n - 1)] = Read(settings, ini_keys::Mru(n));
  return files;
}

}  // namespace company

#pragma once
// The recently opened company files, [MRUList] MRU1 (the newest) to MRU4 of the user's
// settings file.
#include <array>
#include <string>

#include "platform/ini/ini_file.h"

namespace company {

inline constexpr int kRecentFiles = 4;

// After a company opened: the path goes first, the older entries follow without it and
// without gaps, the fifth drops off. Opening the newest entry again changes nothing.
void AddToRecentFiles(ini::IniFile& settings, const std::string& path);
// MRU1 .. MRU4 (an empty text for an empty key).
std::array<std::string, kRecentFiles> RecentFiles(const ini::IniFile& settings);
// The caption of menu item `number` (1-4): "&" + number + " " + path.
std::string RecentFileCaption(int number, const std::string& path);
// The box for a recent file that no longer exists.
std::string MissingRecentFile(const std::string& path);

}  // namespace company

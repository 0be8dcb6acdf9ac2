#pragma once
// The recently opened company files, [MRUList] MRU1 (the newest) to MRU4 of the user's
// settings file.
#include <array>
#include <filesystem>

#include "platform/ini/ini_file.h"

namespace company {

inline constexpr int kRecentFiles = 4;

// After a company opened: the path goes first, the older entries follow without it and
// without gaps, the fifth drops off. Opening the newest entry again changes nothing.
void AddToRecentFiles(ini::IniFile& settings, const std::filesystem::path& path);
// MRU1 .. MRU4 (an empty path for an empty key).
std::array<std::filesystem::path, kRecentFiles> RecentFiles(const ini::IniFile& settings);

}  // namespace company

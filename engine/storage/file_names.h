#pragma once
// The engine's file utilities: name splitting, extensions, masks, temporary files.
// Paths keep any length; the folder part ends with the separator when not empty.
#include <cstdint>
#include <string>

namespace qn {

struct SplitName {
  std::string dir;   // with a trailing '/' when not empty
  std::string name;  // base name without extension
  std::string ext;   // with the leading '.', or empty
};
SplitName SplitPath(const std::string& name);
std::string DefaultExt(const std::string& name, const std::string& ext);
std::string ForceExt(const std::string& name, const std::string& ext);
std::string JustName(const std::string& name);
std::string FullPath(const std::string& name);  // expanded against the current folder

bool FileExist(const std::string& name);  // looked up case-insensitively
void EraseFiles(const std::string& mask);
std::string UniqueFilename();
std::uint64_t DiskFreeKB(const std::string& path);  // "" = the current folder

}  // namespace qn

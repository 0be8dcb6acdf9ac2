#pragma once
// File-system helpers: case-insensitive lookup, temporary files, free space, masks.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace os {

// The existing path whose components match `path` case-insensitively (ASCII and the
// Windows-1252 letters), or `path` unchanged when nothing matches. An exact match wins.
std::filesystem::path findExisting(const std::filesystem::path& path);

// Every existing entry of `path`'s folder whose name matches `path`'s case-insensitively, in
// name order; the folder itself is found as findExisting() finds it.
std::vector<std::filesystem::path> findEveryCase(const std::filesystem::path& path);

// A folder as the program holds it: the path of the folder itself, without the trailing "/"
// a typed or stored name may end with ("/" stays "/").
std::filesystem::path folderPath(const std::filesystem::path& folder);

// The temporary folder: $TMPDIR, or /tmp where it is not set.
std::filesystem::path tempFolder();

// Creates a new empty file named QNP<unique>.tmp in the temporary folder
// and returns its full name; `error` receives 0 or a DOS error (the result is then empty).
std::filesystem::path uniqueTempFile(int& error);

// Free space of the file system holding `path`, in KB; 0x7FFFFFFF when unknown.
std::uint64_t diskFreeKB(const std::filesystem::path& path);

// Names of the regular files in `folder` matching a DOS mask with * and ? (case-insensitive).
// `error` is 2 when the folder does not exist or nothing matches, else 0.
std::vector<std::filesystem::path> matchFiles(const std::filesystem::path& folder,
                                              const std::string& mask, int& error);

}  // namespace os

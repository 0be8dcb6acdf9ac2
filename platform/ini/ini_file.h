#pragma once
// A profile file: "[section]" lines and "key=value" lines in Windows-1252 bytes, read and
// written the way the Windows profile functions do, because the files are shared with what
// users and installers already edit by hand.
//
// Reading: sections and keys compare case-insensitively; keys may hold blanks; values are
// trimmed and one pair of enclosing quotes is taken off; nothing is escaped; the first of
// two equal sections or keys wins; lines that are neither are ignored, and so are keys
// before the first section. A missing or unreadable file reads as all defaults.
//
// Every call opens the file, reads or writes it and closes it again: nothing is cached, so
// a value another process wrote is seen at the next read.
//
// Writing replaces or adds one key and keeps every other byte. The file is locked for the
// write (an open-file-description lock, waited for), read again, and its new content goes
// to a temporary file renamed over the old one: two processes writing different keys never
// lose each other's, and a crash leaves the old file or the new one.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/errors.h"

namespace ini {

class IniFileError : public os::DosError {
 public:
  using os::DosError::DosError;
};

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // A value that is not a whole decimal integer of int's range gives the default.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // Any non-zero integer is true; a value that is no integer gives the default.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // Creates the file (not its folder) when missing. IniFileError when the file cannot be
  // written, or when a section, key or value cannot be stored as a profile line (a line
  // break anywhere, "=" in a key, "]" in a section, an empty key or section).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

 private:
  std::filesystem::path path_;
};

// The value of [section] key in profile text, as IniFile reads it; false when absent.
bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key, std::string& value);

// The profile text with [section] key set to value: the first such key's line replaced, or a
// line added after the section's last key, or the section added at the end.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

}  // namespace ini

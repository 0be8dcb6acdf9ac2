#pragma once
// 8-bit text tables: OEM (code page 437) <-> ANSI (Windows-1252), Windows-1252 case, and
// Windows-1252 <-> UTF-8 for the Qt boundary. Fixed tables: never the C locale, because the
// results go into index keys and stored files.
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

char ansiToOem(char c);
char oemToAnsi(char c);
std::string ansiToOem(std::string_view text);
std::string oemToAnsi(std::string_view text);

char upper1252(char c);
char lower1252(char c);
std::string upper1252(std::string_view text);
std::string lower1252(std::string_view text);
bool isAlpha1252(char c);

std::string utf8From1252(std::string_view text);
// Characters without a 1252 form become '?'.
std::string utf8To1252(std::string_view text);
// A file name as a message names it: messages are table text, file names the system's UTF-8.
std::string pathText(const std::filesystem::path& path);

}  // namespace os

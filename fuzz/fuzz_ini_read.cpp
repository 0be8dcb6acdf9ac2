// Feeds arbitrary bytes as a settings file to the profile reader and writer. The first byte
// picks the section and key; after setting a key, reading it must give the value set.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const sections[] = {"HXSettings", "Screens", "s", "Login Name"};
  static const char* const keys[] = {"Login Name", "MRU1", "k", "="};
  const char* section = sections[data[0] & 3];
  const char* key = keys[(data[0] >> 2) & 3];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string value;
  ini::FindProfileValue(text, section, key, value);
  if (key[0] == '=') return 0;  // no profile line can hold it
  const std::string changed = ini::SetProfileValue(text, section, key, "set value");
  if (!ini::FindProfileValue(changed, section, key, value) || value != "set value") std::abort();
  return 0;
}

#pragma once
// Text typed into a window on its way to a table: Windows-1252 or nothing, so a character
// the tables cannot hold is refused with a message instead of being stored as "?".
#include <QString>
#include <optional>
#include <string>

#include "ui/table_text.h"

namespace shell {

inline std::optional<std::string> TypedTableText(const QString& typed) {
  std::string bytes = ui::toTable(typed);
  if (ui::fromTable(bytes) != typed) return std::nullopt;
  return bytes;
}

inline constexpr const char* kNot1252 =
    "The text holds characters that cannot be stored. Please use only the characters of Western European languages.";

}  // namespace shell

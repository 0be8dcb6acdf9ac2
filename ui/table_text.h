#pragma once
// Table text is Windows-1252 bytes; Qt speaks Unicode. The conversion happens here, at the
// boundary, through our own 1252 table. A file name is no table text: it meets Qt through
// ui/path_text.h, and a path handed to these converters does not compile.
#include <QString>
#include <concepts>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/os/codepage.h"

namespace ui {

template <class T>
concept FilePath = std::derived_from<std::remove_cvref_t<T>, std::filesystem::path>;

inline QString fromTable(const std::string& bytes) { return QString::fromStdString(os::utf8From1252(bytes)); }
QString fromTable(const FilePath auto&) = delete;
// Characters without a 1252 form become '?'.
inline std::string toTable(const QString& text) { return os::utf8To1252(text.toStdString()); }

// The text without the blanks before and after it.
std::string WithoutOuterBlanks(const std::string& text);

// What the user typed cannot be stored as it stands; the message names the character.
class UnstorableText : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The table text of what the user typed into a field: a character without a 1252 form is
// refused (UnstorableText) rather than changed into '?' behind the user's back.
std::string toTableExactly(const QString& text);
// The same for a text no message may quote (a password): nothing when a character has no 1252
// form, to be refused with kNot1252.
std::optional<std::string> TypedTableText(const QString& typed);
inline constexpr const char* kNot1252 =
    "The text holds characters that cannot be stored. Please use only the characters of Western European languages.";

}  // namespace ui

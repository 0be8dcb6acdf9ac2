#pragma once
// Fields that export files carry: TimeCloc.txt separates its fields with TAB and glentry.txt
// with ","; both end their lines with CR LF. A field holding one of its file's separators
// would split its line or shift the fields after it, and the payroll or ledger program would
// import wrong numbers, so such a value is refused where it is typed and where it is written.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/codepage.h"

namespace company {

struct ExportField {
  std::string_view separators;
  const char* named;  // the separators as a message names them
};

// A Social Security number or a department of TimeCloc.txt.
inline constexpr ExportField kPayrollField{"\t\r\n", "a tab or a line break"};
// A G/L account of glentry.txt.
inline constexpr ExportField kAccountField{"\t\r\n,", "a comma, a tab or a line break"};

inline bool HoldsSeparator(std::string_view value, const ExportField& field) {
  return value.find_first_of(field.separators) != std::string_view::npos;
}

// Why `value` cannot be saved as the field the window labels `label`; empty when it can.
inline std::string ExportFieldRefusal(std::string_view value, const ExportField& field, const std::string& label) {
  if (!HoldsSeparator(value, field)) return {};
  return "The " + label + " cannot hold " + field.named + ".";
}

// Why an export writes nothing: `what` of `record` (say "Social Security #" of "Timekeeper
// ADAMS") holds one of `file`'s separators.
inline std::string ExportRecordRefusal(const std::string& what, const std::string& record, const ExportField& field,
                                       const std::filesystem::path& file) {
  return "The " + what + " of " + record + " holds " + field.named + ", which would break the lines of " + os::pathText(file) +
         ".  Nothing was written.";
}

}  // namespace company

#include "engine/dataset/date_field.h"

#include "engine/storage/dates.h"
#include "engine/storage/text.h"

namespace qn {

// Only the first 10 characters after leading blanks are parsed. Invalid text becomes 0, unless
// lenient and non-blank, when the whole text goes to StrToDate.
data::TDateTime DateTextToDateTime(const std::string& text, bool lenient) {
  std::string t = LTrim(text).substr(0, 10);
  if (!ValidDate(t)) return lenient && !AllTrim(text).empty() ? data::StrToDate(text) : 0;
  if (t == BlankDate(DateStyle)) return 0;
  if (t.size() <= 8) {
    // Style 1 starts with the year, so the century is prepended. Otherwise "12/31/99" becomes
    // "12/31/" + CenturyPrefix("99") + "99".
    if (DateStyle == 1)
      t = CenturyPrefix(t.substr(0, 2)) + t;
    else
      t = t.substr(0, 6) + CenturyPrefix(t.substr(6, 2)) + t.substr(6);
  }
  return data::StrToDate(t);
}

std::string TQnDateField::GetText() const {
  const std::string text = data::DateField::GetText();
  std::string first = text.substr(0, 10);
  return ValidDate(first) ? first : text;
}

void TQnDateField::SetAsString(const std::string& value) {
  // Blank date text clears the field instead of storing date 0.
  if (RTrim(value).substr(0, 10) == RTrim(BlankDate(DateStyle))) return Clear();
  SetAsDateTime(DateTextToDateTime(value, true));
}

}  // namespace qn

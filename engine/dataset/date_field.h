#pragma once
// Date fields that speak the engine's date texts (the current date style), and the reading
// of such a text into a TDateTime.
#include <string>

#include "platform/data/field.h"

namespace qn {

// A date text of the current style -> TDateTime; 0 for the blank date and for an invalid
// text, unless lenient, when an invalid non-empty text is read by the user's short date
// format (its ConvertError passes to the caller).
data::TDateTime DateTextToDateTime(const std::string& text, bool lenient);

class TQnDateField : public data::DateField {
 public:
  using data::DateField::DateField;
  // The text in the current date style when it is a valid date.
  std::string GetText() const override;
  // The blank date of the current style clears the field.
  void SetAsString(const std::string& value) override;
};

}  // namespace qn

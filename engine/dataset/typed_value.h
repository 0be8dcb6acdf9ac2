#pragma once
// One field's value as a dataset gives it, named by its field: writing it back through the
// dataset, or through TQnTable::ReplaceRecord and AppendRecord, gives the same stored bytes.
#include <cstdint>
#include <string>

namespace qn {

struct TypedValue {
  enum class Kind : std::uint8_t { Null, Text, Number, Boolean, Date };
  std::string field;
  Kind kind = Kind::Null;
  std::string text;   // Text (a memo's text too)
  double number = 0;  // Number; Date as the day number; Boolean as 0 or 1
  bool operator==(const TypedValue&) const = default;
};

}  // namespace qn

#pragma once
// The rows a form is filled from: a named data connection. The runner moves it with First and
// Next until Eof, asks ValidateRow exactly once for every row it reaches (validation may have
// side effects, such as queueing a mailing label) and prints only the rows it accepts, reading
// their values by the names the connection offers.
#include <optional>
#include <string>
#include <vector>

#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace report::forms {

// A value as the form sees it. Texts are UTF-8; numbers are exact (money, hours, counts).
struct FieldValue {
  enum class Type : std::uint8_t { Text, Number, Date, Boolean };
  Type type = Type::Text;
  std::string text;
  data::Currency number;
  bool money = false;        // a Number shown in the money format unless the form says otherwise
  data::TDateTime date = 0;  // 0: no date
  bool flag = false;

  static FieldValue Text(std::string s) { return FieldValue{Type::Text, std::move(s), {}, false, 0, false}; }
  static FieldValue Number(data::Currency n, bool isMoney = false) { return FieldValue{Type::Number, {}, n, isMoney, 0, false}; }
  static FieldValue Date(data::TDateTime d) { return FieldValue{Type::Date, {}, {}, false, d, false}; }
  static FieldValue Boolean(bool b) { return FieldValue{Type::Boolean, {}, {}, false, 0, b}; }
};

class DataConnection {
 public:
  virtual ~DataConnection() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  virtual bool ValidateRow() { return true; }
  // The current row's value of a field the connection offers; nullopt for any other name.
  virtual std::optional<FieldValue> Value(const std::string& field) = 0;
  // The names offered, as the designer lists them.
  virtual std::vector<std::string> FieldNames() const = 0;
};

}  // namespace report::forms

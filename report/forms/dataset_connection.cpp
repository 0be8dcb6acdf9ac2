/*
 * Builds the form-name table once from the dataset's fields and the rename pairs, then answers
 * each name through it, calculated values first. Each move falls back to the dataset unless its
 * handler is set.
 */
#include "report/forms/dataset_connection.h"

#include "platform/os/codepage.h"

namespace report::forms {

DataSetConnection::DataSetConnection(data::DataSet& dataSet, const std::vector<std::string>& pairs) : dataSet_(dataSet) {
  std::map<std::string, std::string> renamed;  // dataset field -> form name
  for (const std::string& pair : pairs) {
    const auto eq = pair.find('=');
    // A pair needs a non-empty name on both sides of its first '=': "COMPNAME=" throws, while
    // "A=B=C" renames A to "B=C".
    if (eq == std::string::npos || eq == 0 || eq + 1 == pair.size())
      throw std::invalid_argument("\"" + pair + "\" is not FIELD=Name");
    renamed[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  // Names are listed in the dataset's field order; a pair whose field the dataset lacks is
  // ignored.
  for (int i = 0; i < dataSet_.FieldCount(); ++i) {
    const std::string& field = dataSet_.Fields(i).FieldName();
    const auto it = renamed.find(field);
    const std::string name = it == renamed.end() ? field : it->second;
    fieldOf_[name] = i;
    names_.push_back(name);
  }
}

void DataSetConnection::AddCalculated(const std::string& name, std::function<FieldValue()> value) {
  // A name is listed once, even when a field already offers it; adding it again replaces the
  // function.
  if (!calculated_.count(name) && !fieldOf_.count(name)) names_.push_back(name);
  calculated_[name] = std::move(value);
}

void DataSetConnection::First() { OnFirst ? OnFirst() : dataSet_.First(); }
void DataSetConnection::Next() { OnNext ? OnNext() : dataSet_.Next(); }
bool DataSetConnection::Eof() { return OnEof ? OnEof() : dataSet_.Eof(); }
bool DataSetConnection::ValidateRow() { return OnValidateRow ? OnValidateRow() : true; }

std::optional<FieldValue> DataSetConnection::Value(const std::string& field) {
  // Calculated values are looked up before fields, so one added under a field's name hides that
  // field.
  if (const auto it = calculated_.find(field); it != calculated_.end()) return it->second();
  const auto it = fieldOf_.find(field);
  if (it == fieldOf_.end()) return std::nullopt;
  return ValueOf(dataSet_.Fields(it->second));
}

std::vector<std::string> DataSetConnection::FieldNames() const { return names_; }

FieldValue DataSetConnection::ValueOf(const data::Field& field) {
  switch (field.DataType()) {
    case data::FieldType::Integer:
    case data::FieldType::Float:
      return FieldValue::Number(field.AsCurrency(), field.Money);
    case data::FieldType::Boolean: return FieldValue::Boolean(field.AsBoolean());
    // A null date becomes 0, the FieldValue mark for no date.
    case data::FieldType::Date: return FieldValue::Date(field.IsNull() ? 0 : field.AsDateTime());
    case data::FieldType::String:
    case data::FieldType::Memo: break;
  }
  // String and Memo fields leave the switch and come out as text converted to UTF-8.
  return FieldValue::Text(os::utf8From1252(field.AsString()));
}

}  // namespace report::forms

#pragma once
// A data connection over a dataset component: the form's names map to the dataset's fields
// by the data modules' "FIELD=FormName" pairs (COMPNAME=CompanyName); fields without a pair
// are offered under their own names. Texts come from the tables' Windows-1252 as UTF-8; N
// fields are exact numbers, money where the field is marked Money. First, Next, Eof and
// ValidateRow are the dataset's own moves unless the data module sets its handlers (a detail
// found by key, its end where the key changes, a row filter with side effects), and values a
// module calculates are added by name.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/data/data_set.h"
#include "report/forms/data_connection.h"

namespace report::forms {

class DataSetConnection : public DataConnection {
 public:
  DataSetConnection(data::DataSet& dataSet, const std::vector<std::string>& pairs);

  std::function<void()> OnFirst, OnNext;
  std::function<bool()> OnEof, OnValidateRow;
  void AddCalculated(const std::string& name, std::function<FieldValue()> value);

  void First() override;
  void Next() override;
  bool Eof() override;
  bool ValidateRow() override;
  std::optional<FieldValue> Value(const std::string& field) override;
  std::vector<std::string> FieldNames() const override;

  // The value of one dataset field as a form sees it.
  static FieldValue ValueOf(const data::Field& field);

 private:
  data::DataSet& dataSet_;
  // Form name -> the dataset field's place: a look-up by name compares every field's name.
  std::map<std::string, int> fieldOf_;
  std::vector<std::string> names_;
  std::map<std::string, std::function<FieldValue()>> calculated_;
};

}  // namespace report::forms

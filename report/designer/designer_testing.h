/*
 * An in-memory DataConnection for tests: a cursor over rows, each a map from field name to value,
 * whose ValidateRow accepts every row and counts each call in a public counter.
 */
#pragma once
// Test support of the designer: a data connection over rows in memory that counts the row
// checks asked of it.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "report/forms/data_connection.h"

namespace designer_testing {

class MemoryRows : public report::forms::DataConnection {
 public:
  using Row = std::map<std::string, report::forms::FieldValue>;
  // names are the fields FieldNames reports and Value accepts; a row may leave any of them out.
  MemoryRows(std::vector<std::string> names, std::vector<Row> rows)
      : names_(std::move(names)), rows_(std::move(rows)) {}

  void First() override { at_ = 0; }
  void Next() override { ++at_; }
  bool Eof() override { return at_ >= rows_.size(); }
  bool ValidateRow() override {
    ++validated;
    return true;
  }
  // A name not listed gives nullopt; a listed field past the end, or absent from the row, gives
  // empty text.
  std::optional<report::forms::FieldValue> Value(const std::string& field) override {
    if (std::find(names_.begin(), names_.end(), field) == names_.end()) return std::nullopt;
    if (Eof()) return report::forms::FieldValue::Text("");
    const auto found = rows_[at_].find(field);
    return found == rows_[at_].end() ? report::forms::FieldValue::Text("") : found->second;
  }
  std::vector<std::string> FieldNames() const override { return names_; }

  // Calls of ValidateRow; a preview through PreviewConnection, which has no ValidateRow of its own
  // to forward, leaves it unchanged.
  int validated = 0;

 private:
  std::vector<std::string> names_;
  std::vector<Row> rows_;
  // Starts at 0, so rows can be read before First.
  std::size_t at_ = 0;
};

}  // namespace designer_testing

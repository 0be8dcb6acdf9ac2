#pragma once
// Fills a new table record by record at engine level, held exclusively: what the data
// generator uses to write the shipped templates and companies. No lock, sync or index work
// per record, so a million slips take seconds. Text is stored as given (Windows-1252).
// Every engine failure throws std::runtime_error naming the table.
#include <filesystem>
#include <string>

#include "company/layouts.h"

namespace company {

class TableWriter {
 public:
  // Creates `folder`/`fileName` (".dbf") and its ".dbt" memo file from the layout,
  // replacing any old ones, and opens it.
  TableWriter(const std::filesystem::path& folder, const std::string& fileName, const TableLayout& layout);
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Field values of the record being built (blank until set). C and M take text, F and S
  // numbers, D a date, L a Boolean.
  TableWriter& text(const std::string& field, const std::string& value);
  TableWriter& number(const std::string& field, double value);
  TableWriter& date(const std::string& field, int year, int month, int day);
  TableWriter& logical(const std::string& field, bool value);
  // Appends the record and starts a blank one.
  void append();
  // Builds the production index with the layout's tags (after the records are in).
  void buildIndex();
  // Closes the table; the destructor does it too, but cannot report a failure.
  void close();

 private:
  std::uint8_t* slot(const std::string& field, char type);
  void check(const std::string& what);

  std::string path_;
  const TableLayout& layout_;
  int area_ = 0;
};

}  // namespace company

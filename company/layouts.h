#pragma once
// The record layouts of every table of the main program and the index tags of each, as the
// one definition the templates, the sample company, the table catalogue and the structure
// check are made from. Windows reach fields by name, so names and kinds are what matter;
// the numeric widths are ours (amounts to 99 999 999.99, rates and hours with two
// decimals, tax rates with three, numbers and small integers without).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/work_area.h"

namespace company {

// C, D, L and M as in the file; F a number with decimals (or a slip, invoice or payment
// number: a number read as floating point), S a small integer. Both are N in the file.
struct FieldLayout {
  std::string name;
  char kind = 'C';
  std::uint8_t width = 0;
  std::uint8_t decimals = 0;
};

struct TagLayout {
  std::string name;
  std::string key;
};

struct TableLayout {
  std::string name;  // the file name without prefix and extension: "Client", "Staff"
  std::vector<FieldLayout> fields;
  std::vector<TagLayout> tags;  // in the order they are created

  bool hasMemo() const;
  std::vector<qn::TFieldDef> FieldDefs() const;
};

// The longest memo the company takes in (typed, pasted, converted), in bytes as stored: far
// above any real note (a long one is a few kilobytes), far below the size a text window can
// no longer lay out at once. A longer memo already in a table is shown cut, never whole.
inline constexpr std::size_t kLongestMemo = 64 * 1024;

enum class Table {
  Client, Project, Activity, Staff, Menu, Slip, Invoice, PaymentH, PaymentD, Fund, Labels, Track, Setup,
  Tutorial, CompanyFile
};

const TableLayout& Layout(Table table);

// The company's own tables, in the order the company templates are listed.
const std::vector<Table>& CompanyTables();

}  // namespace company

/*
 * Searches a numeric tag by putting the number's text in the key field and going to that key, then
 * checks that the record reached really holds the number, throwing NumberMismatch when it does
 * not. ForEachWithNumber starts where FindNumber lands and visits records in tag order while the
 * field still equals the number.
 */
#include "company/number_search.h"

#include "company/helpers.h"
#include "engine/storage/text.h"
#include "platform/data/number_format.h"

namespace company {
namespace {

// An exact comparison as doubles; the numbers used hold whole values.
bool Holds(const data::Field& field, std::int64_t number) { return field.AsFloat() == static_cast<double>(number); }

}  // namespace

void RequireNumber(data::DataSet& table, const char* field, std::int64_t number, const std::string& what) {
  const data::Field& value = table.FieldByName(field);
  if (Holds(value, number)) return;
  // Only the first letter of `what` is capitalised, e.g. "slip", 100000 and a found 1 give "Slip
  // 100000 could not be found: the search for it found slip 1.".
  throw NumberMismatch(qn::Upper(what.substr(0, 1)) + what.substr(1) + " " + IntText(number) +
                       " could not be found: the search for it found " + what + " " +
                       data::FormatNumber("0.##", value.AsFloat()) + ".");
}

bool FindNumber(qn::TQnTable& table, const char* field, std::int64_t number, const std::string& what) {
  // The key is set in place: KeyOf would first go back to the record it started from.
  table.SetKey();
  table.FieldByName(field).SetAsString(IntText(number));
  // When GotoKey finds no key, false is returned and no record is checked.
  if (!table.GotoKey()) return false;
  RequireNumber(table, field, number, what);
  return true;
}

void ForEachWithNumber(qn::TQnTable& table, const char* field, std::int64_t number, const std::string& what,
                       const std::function<void()>& visit) {
  if (!FindNumber(table, field, number, what)) return;
  const data::Field& value = table.FieldByName(field);
  // The walk ends at end of file or at the first record holding another number.
  for (; !table.Eof() && Holds(value, number); table.Next()) visit();
}

}  // namespace company

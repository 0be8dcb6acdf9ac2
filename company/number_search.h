#pragma once
// Finds records by a number on a numeric tag and proves that each record found holds it: a
// search key that disagrees with the keys the tag stores must never hand a caller, who
// writes next, another record in place of the one it asked for.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/dataset/qn_table.h"

namespace company {

// A search that landed on a record holding another number. what() names the number sought:
// "Invoice 100000 could not be found: the search for it found invoice 1."
class NumberMismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Goes to the first record, in the order of the table's current tag (an index on `field`),
// whose `field` holds `number`. False when the search finds none; throws NumberMismatch when
// it lands on a record that holds another number. `what` names such a record in the message
// ("invoice", "slip", "payment").
bool FindNumber(qn::TQnTable& table, const char* field, std::int64_t number, const std::string& what);

// Visits, in tag order, every record whose `field` holds `number`, starting where FindNumber
// finds the first; the walk ends at the first record that holds another number. `visit` may
// stage changes but must not move the table.
void ForEachWithNumber(qn::TQnTable& table, const char* field, std::int64_t number, const std::string& what,
                       const std::function<void()>& visit);

// Throws NumberMismatch unless the current record's `field` holds `number`.
void RequireNumber(data::DataSet& table, const char* field, std::int64_t number, const std::string& what);

}  // namespace company

#pragma once
// The search of a locate dialog: the next record, from the current one on, whose field
// text starts with the text sought, without regard to case or leading blanks.
#include <string>
#include <vector>

#include "platform/data/data_set.h"

namespace company {

// A field a locate dialog offers, under the caption the windows give it.
struct LocateField {
  std::string field, caption;
};

// `fromCurrent`: the current record is the first candidate, else the one after it. Found:
// the dataset is on the record; not found: it stays where it was.
bool LocateFrom(data::DataSet& table, const std::string& field, const std::string& text, bool fromCurrent);

}  // namespace company

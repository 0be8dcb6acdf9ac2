#pragma once
// The company's next slip and invoice numbers (the Track record), as the company preferences
// change them: they only ever grow, so a number once handed out is never handed out again.
#include <optional>
#include <string>
#include <string_view>

#include "engine/dataset/qn_table.h"

namespace company {

struct Counters {
  long nextSlip = 0, nextInvoice = 0;
};

// The numbers of Track's first record (zero when the table is closed or empty).
Counters ReadCounters(qn::TQnTable& track);

// A typed counter: 1 to 8 digits, blanks around them allowed; nothing else.
std::optional<long> ParseCounter(std::string_view text);
// The box for a text ParseCounter refuses.
std::string NotACounter(std::string_view text);

// Stores each typed number that is greater than the stored one. The stored numbers are
// read under the Track record's lock, at this moment, so a number another workstation took
// since the dialog opened is compared with, not the one the dialog showed. Returns the
// information to show (lines separated by LF CR CR), empty when nothing was lower. Throws
// (EQuenError, std::runtime_error) when the record cannot be read, locked or written; then
// nothing is stored and no lock is left.
std::string StoreCounters(qn::TQnTable& track, const Counters& typed);

}  // namespace company

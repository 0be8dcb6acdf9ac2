#pragma once
// Taking the next slip number from the company's counter record (Track NEXTSLIP) inside
// the record's lock, so two writers never receive the same number and the counter rises by
// exactly one per number taken.
#include <optional>

#include "engine/dataset/qn_table.h"

namespace company {

// Puts the Track record into edit (its lock, and the value as stored now), takes NEXTSLIP
// and posts it raised by one. While the lock is refused it tries again, with windows kept
// painted, for about `waitMs` at most. Nothing when it never came free: the caller must
// not store its slip.
std::optional<double> TakeSlipNumber(qn::TQnTable& track, int waitMs);

// Posts a new slip, waiting while another writer holds the table's append lock, for about
// `waitMs` at most; then the refusal passes on and the slip stays in insert.
void PostWaiting(qn::TQnTable& slips, int waitMs);

}  // namespace company

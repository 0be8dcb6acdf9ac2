/*
 * Numbers new slips from the Track record's NEXTSLIP within one transaction. The constructor locks
 * and reads the counter, each Stage gives a slip the next number and stages its append, and
 * StageCounter, called after the last Stage, stages the raised counter.
 */
#include "company/staged_slips.h"

namespace company {

StagedSlips::StagedSlips(Transaction& transaction, qn::TQnTable& track) : transaction_(transaction), track_(track) {
  track.First();
  if (track.Eof()) throw TransactionRefused("The company's Track table holds no counter record.");
  if (!transaction.Lock(track, "Waiting for the next slip number..."))
    throw TransactionRefused("The next slip number is in use by another user.");
  // Read again after the lock, so the numbers the previous holder took are not handed out twice.
  track.Refresh();  // as the last holder of the lock left it
  first_ = next_ = static_cast<std::int64_t>(track.FieldByName("NEXTSLIP").AsFloat());
}

void StagedSlips::Stage(qn::TQnTable& slip) {
  slip.FieldByName("SL_NUMBER").SetAsFloat(static_cast<double>(next_));
  transaction_.StageAppend(slip);
  ++next_;
}

void StagedSlips::StageCounter() {
  if (next_ == first_) return;
  track_.Edit();
  track_.FieldByName("NEXTSLIP").SetAsFloat(static_cast<double>(next_));
  transaction_.StageEdit(track_);
}

}  // namespace company

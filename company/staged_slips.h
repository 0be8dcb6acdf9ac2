#pragma once
// New slips written by a transaction (an automatic billing run, a merge of remote data). Their
// numbers come from NEXTSLIP, read under the counter record's lock, which the transaction keeps
// to its end; NEXTSLIP rises with the slips in the same transaction, so a run killed half-way
// has neither taken numbers nor stored slips.
#include <cstdint>

#include "company/transaction.h"
#include "engine/dataset/qn_table.h"

namespace company {

class StagedSlips {
 public:
  // Locks the counter record of `track` (the company's Track table) for `transaction`, waiting
  // while another user holds it; throws TransactionRefused when it stays locked.
  StagedSlips(Transaction& transaction, qn::TQnTable& track);
  // `slip`, a new slip in insert with every other field set, is staged under the next number.
  void Stage(qn::TQnTable& slip);
  // Stages NEXTSLIP past every number staged; nothing when no slip was.
  void StageCounter();

 private:
  Transaction& transaction_;
  qn::TQnTable& track_;
  std::int64_t first_ = 0, next_ = 0;
};

}  // namespace company

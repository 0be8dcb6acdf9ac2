#pragma once
// Test support of transactions: another user holding a record, with the wait for it cut short.
#include "company/transaction.h"
#include "engine/dataset/qn_table.h"

namespace company {

// The current record of `table` in edit, as another user holds it, until Release or the end of
// the scope; meanwhile a transaction waits only a moment for it.
class HeldByAnotherUser {
 public:
  explicit HeldByAnotherUser(qn::TQnTable& table) : table_(table), wait_(RecordLockWaitMs) {
    table.Edit();
    RecordLockWaitMs = 50;
  }
  ~HeldByAnotherUser() {
    Release();
    RecordLockWaitMs = wait_;
  }
  HeldByAnotherUser(const HeldByAnotherUser&) = delete;
  HeldByAnotherUser& operator=(const HeldByAnotherUser&) = delete;

  void Release() {
    if (table_.State() == data::DataSetState::Edit) table_.Cancel();
  }

 private:
  qn::TQnTable& table_;
  int wait_;
};

}  // namespace company

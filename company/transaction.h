#pragma once
// A business operation that writes several records as one transaction: after a kill, a crash,
// a full disk or an I/O error the next user finds the company exactly as before it or exactly
// as after all of it.
//
// The operation locks each record it will change (Lock), decides every change by leaving an
// edit or an append of its own tables unposted and staging it, then Commit writes every change
// to a journal file in the company folder (journal.h) and syncs it once, applies the changes
// through tables of its own that share the operation's locks, syncs each touched file once and
// removes the journal. A journal that cannot be written means nothing changed.
//
// A journal whose writer is gone (a kill, a crash, or an apply the disk cut short) is applied
// again by CompleteInterruptedWork before anyone uses the tables it names. Applying twice
// changes nothing: a replaced record is written only while it still holds the values it had
// (it may hold the new ones already), an append only when the records after the table's old
// end do not hold it yet, a delete only of a record still there. A record that another user
// changed meanwhile is left as that user left it, and named.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "company/journal.h"
#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "engine/storage/sync_batch.h"

namespace company {

// How long a record another user has locked is waited for (five seconds).
extern int RecordLockWaitMs;

// Calls `attempt` until it answers true or waitMs have passed (a status window with
// `waitText` once a second has passed); false when it never did.
bool WaitFor(const std::function<bool()>& attempt, int waitMs, const std::string& waitText);
// Puts the current record into edit, waiting while another user holds its lock.
bool EditWaiting(data::DataSet& record, int waitMs, const std::string& waitText);

// Nothing of the operation was written: the journal could not be made.
class TransactionRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The journal is written but applying it failed (the disk filled, a file could not be
// written): it stays, and the next open of the company's tables completes it.
class TransactionIncomplete : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Transaction {
 public:
  // `operation` names the work for the user: "invoice finalize".
  Transaction(const Session& session, std::string operation);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Locks the current record of `table` (a company table) for the whole transaction, waiting
  // `waitMs` while another user holds it; `table` edits it under that lock from now on. False
  // when it stayed locked. `table` must outlive the transaction.
  bool Lock(qn::TQnTable& table, const std::string& waitText, int waitMs = RecordLockWaitMs);
  // Locks record `record` of `table` the same way without reading it: the caller reads it
  // after, under the lock, and finds out then whether it still exists.
  bool Lock(qn::TQnTable& table, std::int32_t record, const std::string& waitText, int waitMs = RecordLockWaitMs);
  // Takes the append lock of `table` (a company table) for the transaction, waiting
  // RecordLockWaitMs: a number read from the table now (the last one plus one) stays free
  // until the transaction's first append to it. False when another user kept it.
  bool LockAppends(qn::TQnTable& table, const std::string& waitText);
  // A memo of the edit that the engine refused to write (a full disk) makes StageEdit and
  // StageAppend throw TransactionRefused, with the table still in its edit.
  //
  // `table` is in edit with its new values: the change is kept. A record locked through Lock
  // has its edit cancelled; one its table holds under its own lock (a window's record in
  // edit) is written under that lock and stays in edit until the transaction ends.
  void StageEdit(qn::TQnTable& table);
  // The current record of `table`, locked through Lock and read since, is to take
  // `values` (fields by name); the table stays as it is.
  void StageReplace(qn::TQnTable& table, std::vector<FieldValue> values);
  // `table` is in insert with the new record's values: the record is kept and the insert
  // cancelled.
  void StageAppend(qn::TQnTable& table);
  // A record of `table` holding `values` (each stored field of `table`, in its order) is to
  // be appended; the table stays as it is.
  void StageAppend(qn::TQnTable& table, std::vector<FieldValue> values);
  // The current record of `table`, locked through Lock, is to be deleted.
  void StageDelete(qn::TQnTable& table);
  // `path` is to be written whole with `bytes` (replacing the file).
  void StageFile(const std::filesystem::path& path, std::string bytes);
  // `from`, a file made whole and synced beside `to`, is to replace it by a rename, after
  // the records and files. Done again by a completion only while `from` is still there;
  // `from`'s folder goes once it is empty.
  void StageRename(const std::filesystem::path& from, const std::filesystem::path& to);

  const Journal& Changes() const { return journal_; }

  // Writes the journal, applies it and removes it; the locks are given back. Returns the
  // changes left alone because another user changed their record meanwhile (one line each).
  // Throws TransactionRefused when nothing was written, TransactionIncomplete when the
  // journal stays for the next open to complete.
  std::vector<std::string> Commit();

 private:
  struct Held;
  Held& held(qn::TQnTable& table);
  bool lock(qn::TQnTable& table, std::int32_t record, bool mustExist, const std::string& waitText, int waitMs);
  std::unique_ptr<qn::TQnTable> openShared(const std::string& name, const std::string& componentName);
  void release(bool endOwnEdits);
  void completeInterruptedWork();
  void checkReadsStand();

  const Session& session_;
  std::unique_ptr<qn::SyncBatch> batch_;
  Journal journal_;
  std::vector<qn::TQnTable*> owners_;  // tables whose own edit lock a change is written under
  std::vector<qn::TQnTable*> lockedTables_;  // tables editing under a lock of held_
  std::map<std::size_t, qn::TQnTable*> ownLocks_;  // by change
  std::map<std::string, std::unique_ptr<Held>> held_;  // by table name
  std::uint64_t completedBefore_;  // journals this program had completed when it began
  std::vector<std::string> completionProblems_;  // what completions during it left
};

// Completes the journals of the company's writers that are gone, each under a status window
// "Completing an interrupted <operation>..."; a journal whose writing never ended is dropped,
// and a damaged one is set aside. A journal that cannot be completed (another user holds one
// of its records, the disk is full) is tried once per company open: until
// RetryInterruptedWork its tables are refused at once, without waiting or trying again.
// Returns the tables that may not be used yet, each with why; adds to `problems` what the
// user is told now: why a journal could not be completed (once), a damaged journal, and
// records others changed meanwhile. Nothing happens while another completion runs in this
// program.
std::map<std::string, std::string> CompleteInterruptedWork(const Session& session, std::vector<std::string>& problems);

// The journals that could not be completed are tried again by the next open of a table that
// needs them. A company open calls it.
void RetryInterruptedWork();

}  // namespace company

#include "company/transaction.h"

#include <sodium.h>

#include <charconv>
#include <chrono>
#include <unordered_map>

#include "company/catalogue.h"
#include "company/slip_number.h"
#include "engine/dataset/utilities.h"
#include "engine/index/decimal_text.h"
#include "engine/index/semaphore.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"
#include "engine/storage/sync_batch.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"
#include "platform/os/codepage.h"
#include "platform/os/errors.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"
#include "platform/os/replacing_file.h"

namespace fs = std::filesystem;

namespace company {

int RecordLockWaitMs = 5000;

namespace {

constexpr int kPollMs = 50;
constexpr int kQuietMs = 1000;  // no status window before this
constexpr const char* kJournalFiles = "_*.j*";  // journals (.jnl) and unfinished ones (.jtmp)
constexpr const char* kWaitingForRecord = "Waiting for a record another user is editing...";

// The company table's name ("Slip", "ArchiveH") from its file name.
std::string tableName(const Session& session, const fs::path& file) {
  std::string name = file.stem().string();
  const std::string prefix = session.CompanyPrefix + "_";
  if (name.size() > prefix.size() && qn::Upper(name.substr(0, prefix.size())) == qn::Upper(prefix))
    name.erase(0, prefix.size());
  return name;
}

std::string tableName(const Session& session, const qn::TQnTable& table) {
  return tableName(session, fs::path(table.DbfFileName()));
}

std::string describe(const RecordChange& change) {
  return "Record " + std::to_string(change.record) + " of the " + change.table + " table";
}

// A value as the file keeps it: text cut to its field and without trailing blanks, numbers
// rounded to their decimals, an empty text the same as none.
void normalize(FieldValue& value, const qn::TDbfFieldProps& map, int n) {
  if (n == 0) return;
  if (value.kind == FieldValue::Kind::Text && map.FieldType(n) == 'C') {
    if (value.text.size() > static_cast<std::size_t>(map.FieldLen(n))) value.text.resize(static_cast<std::size_t>(map.FieldLen(n)));
    value.text.erase(value.text.find_last_not_of(' ') + 1);
  }
  if (value.kind == FieldValue::Kind::Text && value.text.empty()) value.kind = FieldValue::Kind::Null;
  if (value.kind == FieldValue::Kind::Number) value.number = qn::RoundHalfAway(value.number, map.FieldDec(n));
}

void normalize(FieldValue& value, const qn::TDbfFieldProps& map) { normalize(value, map, map.IndexOf(value.field)); }

FieldValue storedValue(qn::TQnTable& table, const data::Field& field) {
  FieldValue value = ReadFieldValue(field);
  normalize(value, *table.FieldMap());
  return value;
}

// Every stored field of the record the table shows (its edit buffer while editing, with what
// the controls bound to it hold).
std::vector<FieldValue> recordValues(qn::TQnTable& table) {
  if (table.State() == data::DataSetState::Edit || table.State() == data::DataSetState::Insert) {
    table.UpdateRecord();
    // A memo the engine refused to write is not in the buffer: staging the memo it still
    // holds would lose the text the user wrote.
    try {
      table.CheckMemoWrites();
    } catch (const qn::EQuenError& refusal) {
      qn::ErrorCode = 0;
      throw TransactionRefused(std::string(refusal.what()) + "  Nothing was changed.");
    }
  }
  std::vector<FieldValue> values;
  for (int i = 0; i < table.FieldCount(); ++i)
    if (table.Fields(i).Kind() == data::FieldKind::Data) values.push_back(storedValue(table, table.Fields(i)));
  return values;
}

// The current values of the named fields.
std::vector<FieldValue> valuesOf(qn::TQnTable& table, const std::vector<FieldValue>& fields) {
  std::vector<FieldValue> values;
  for (const FieldValue& field : fields) values.push_back(storedValue(table, table.FieldByName(field.field)));
  return values;
}

void writeValues(qn::TQnTable& table, const std::vector<FieldValue>& values) {
  for (const FieldValue& value : values) WriteFieldValue(value, table.FieldByName(value.field));
}

// One text per record image, to find appended records again.
std::string imageKey(const std::vector<FieldValue>& values) {
  std::string key;
  for (const FieldValue& value : values) {
    key += static_cast<char>('0' + static_cast<int>(value.kind));
    char number[32];
    key.append(number, std::to_chars(number, number + sizeof number, value.number).ptr);
    key += '\x1f' + std::to_string(value.text.size()) + ':' + value.text;
  }
  return key;
}

// Files of the company are named in a journal from its folder, so that a company moved or
// copied with a journal in it has the journal completed in its own place, never the old one.
std::string journalName(const Session& session, const fs::path& file) {
  const fs::path relative = file.lexically_relative(fs::path(session.CompanyFolder));
  return relative.empty() || *relative.begin() == ".." ? file.string() : relative.string();
}

// The tables of this program's running transactions, by table name. A completion run in the
// middle of one writes through its table, under its locks: it neither waits for a lock its own
// program holds nor needs another open table (a program has only so many).
struct RunningTable {
  qn::TQnTable* own = nullptr;
  const qn::TQnTable* locks = nullptr;
};
std::map<std::string, RunningTable>& runningTables() {
  static std::map<std::string, RunningTable> tables;
  return tables;
}

// Journals this program has completed: a transaction that saw one completed while it staged
// checks that what it read still stands.
std::uint64_t completedJournals = 0;

bool gotoRecord(qn::TQnTable& table, std::int32_t record) {
  qn::Select(table.AreaNumber());
  qn::RefreshRecCount();
  if (record < 1 || record > qn::RecCount()) return false;
  table.SetRecNo(record);
  return table.RecNo() == record && !table.RecordDeleted();
}

std::int32_t physicalCount(qn::TQnTable& table) {
  qn::Select(table.AreaNumber());
  qn::RefreshRecCount();
  return qn::RecCount();
}

// A record the apply must write is held by another user: the disk is not the cause.
class RecordInUse : public TransactionIncomplete {
 public:
  using TransactionIncomplete::TransactionIncomplete;
};

// Applies a journal through the tables `tableFor` gives. In a redo every change first looks
// whether it is in place already.
class Applier {
 public:
  // `folder` is the company's, which the journal's file names start from.
  Applier(fs::path folder, std::function<qn::TQnTable&(const RecordChange&)> tableFor, bool redo)
      : folder_(std::move(folder)), tableFor_(std::move(tableFor)), redo_(redo) {}

  // Writes every file of the journal beside its target, so that a file that cannot be
  // written refuses the transaction before anything changed; the apply then only puts each
  // in place. Throws TransactionRefused.
  void prepareFiles(const Journal& journal) {
    for (const FileChange& file : journal.files) {
      const fs::path path = folder_ / file.path;
      auto out = std::make_unique<os::ReplacingFile>();
      int rc = fs::is_directory(path) ? os::kAccessDenied : out->open(path);
      if (rc == 0) rc = out->write(file.bytes);
      if (rc != 0) throw TransactionRefused("The file " + path.string() + " cannot be written: " + qn::ErrorText(static_cast<std::uint16_t>(rc)));
      prepared_[file.path] = std::move(out);
    }
  }

  std::vector<std::string> apply(const Journal& journal) {
    {
      // Each shared index's write bracket, and each table's header, once for the whole apply.
      qn::WriteRun run;
      std::set<qn::TQnTable*> written;
      for (const RecordChange& change : journal.records) {
        qn::TQnTable& table = tableFor_(change);
        written.insert(&table);
        switch (change.kind) {
          case RecordChange::Kind::Replace: replace(table, change); break;
          case RecordChange::Kind::Append: append(table, change); break;
          case RecordChange::Kind::Delete: remove(table, change); break;
        }
      }
      if (const int rc = run.Finish(); rc != 0)
        throw TransactionIncomplete("A table could not be written: " + qn::ErrorText(static_cast<std::uint16_t>(rc)));
      // Each table shows the record written last, as after a post.
      for (qn::TQnTable* table : written) {
        qn::Select(table->AreaNumber());
        if (const std::int32_t last = qn::RecNo(); last >= 1) table->SetRecNo(last);
      }
    }
    for (const FileChange& file : journal.files) write(file);
    putInPlace(journal.renames);
    return std::move(problems_);
  }

 private:
  void replace(qn::TQnTable& table, const RecordChange& change) {
    if (redo_) return redoReplace(table, change);
    // A live commit writes what it read under its own locks.
    using Write = qn::TQnTable::Write;
    Write written = Write::Locked;
    const auto write = [&] { return (written = table.ReplaceRecord(change.record, change.after)) != Write::Locked; };
    if (!write() && !WaitFor(write, RecordLockWaitMs, kWaitingForRecord))
      throw RecordInUse(describe(change) + " is in use by another user.");
    if (written == Write::Gone) problems_.push_back(describe(change) + " no longer exists; it was left out.");
  }

  // A redo finds the record as anything may have left it: it is written only while it holds
  // the values it had, under the edit's lock.
  void redoReplace(qn::TQnTable& table, const RecordChange& change) {
    if (!gotoRecord(table, change.record)) return problems_.push_back(describe(change) + " no longer exists; it was left out.");
    if (!EditWaiting(table, RecordLockWaitMs, kWaitingForRecord))
      throw RecordInUse(describe(change) + " is in use by another user.");
    const std::vector<FieldValue> current = valuesOf(table, change.after);
    if (current == change.after) return table.Cancel();
    if (current != change.before) {
      table.Cancel();
      return problems_.push_back(describe(change) + " was changed by another user meanwhile; it was left as it is.");
    }
    writeValues(table, change.after);
    table.Post();
  }

  void append(qn::TQnTable& table, const RecordChange& change) {
    if (redo_ && alreadyAppended(table, change)) return;
    const auto write = [&] { return table.AppendRecord(change.after) != 0; };
    if (!write() && !WaitFor(write, RecordLockWaitMs, "Waiting for another user's new record..."))
      throw RecordInUse("The " + change.table + " table is in use by another user.");
  }

  // The records past the table's old end that the journal's appends may have written, read
  // on the fields the append names: each one found is taken once.
  bool alreadyAppended(qn::TQnTable& table, const RecordChange& change) {
    std::string fields;
    for (const FieldValue& value : change.after) fields += value.field + ',';
    auto [found, fresh] = appended_.try_emplace(change.table + '\n' + std::to_string(change.record) + '\n' + fields);
    if (fresh) {
      const std::int32_t count = physicalCount(table);
      for (std::int32_t n = change.record + 1; n <= count; ++n)
        if (gotoRecord(table, n)) ++found->second[imageKey(valuesOf(table, change.after))];
    }
    int& left = found->second[imageKey(change.after)];
    if (left == 0) return false;
    --left;
    return true;
  }

  void remove(qn::TQnTable& table, const RecordChange& change) {
    if (!gotoRecord(table, change.record)) return;
    table.Delete();
  }

  void write(const FileChange& file) {
    const fs::path path = folder_ / file.path;
    std::unique_ptr<os::ReplacingFile>& out = prepared_[file.path];
    int rc = 0;
    if (!out) {
      out = std::make_unique<os::ReplacingFile>();
      rc = out->open(path);
      if (rc == 0) rc = out->write(file.bytes);
    }
    if (rc == 0) rc = out->commit();
    if (rc != 0) throw TransactionIncomplete("The file " + path.string() + " could not be written: " + qn::ErrorText(static_cast<std::uint16_t>(rc)));
  }

  // A rename whose source is gone was done before. The folders are synced so that the
  // renames stand before the journal goes.
  void putInPlace(const std::vector<FileRename>& renames) const {
    std::set<fs::path> folders;
    for (const FileRename& file : renames) {
      const fs::path from = folder_ / file.from, to = folder_ / file.to;
      folders.insert(to.parent_path());
      folders.insert(from.parent_path());
      if (!fs::exists(from)) continue;
      if (::rename(from.c_str(), to.c_str()) != 0)
        throw TransactionIncomplete("The file " + to.string() + " could not be replaced: " +
                                    qn::ErrorText(static_cast<std::uint16_t>(os::dosErrorFromErrno(errno))));
    }
    for (const fs::path& folder : folders)
      if (const int rc = os::syncFolder(folder); rc != 0)
        throw TransactionIncomplete("The folder " + folder.string() + " could not be written: " + qn::ErrorText(static_cast<std::uint16_t>(rc)));
    for (const FileRename& file : renames) {
      std::error_code ignored;
      fs::remove((folder_ / file.from).parent_path(), ignored);  // only once empty
    }
  }

  fs::path folder_;
  std::function<qn::TQnTable&(const RecordChange&)> tableFor_;
  bool redo_;
  std::vector<std::string> problems_;
  std::unordered_map<std::string, std::unordered_map<std::string, int>> appended_;
  std::map<std::string, std::unique_ptr<os::ReplacingFile>> prepared_;
};

// Applies the journal with every flush left to `batch`, then syncs each file it wrote once.
std::vector<std::string> applyDurably(Applier& applier, const Journal& journal, qn::SyncBatch& batch) {
  std::vector<std::string> problems;
  try {
    problems = applier.apply(journal);
  } catch (const TransactionIncomplete&) {
    qn::ErrorCode = 0;
    throw;
  } catch (const std::exception& error) {
    qn::ErrorCode = 0;
    throw TransactionIncomplete(error.what());
  }
  if (const int rc = batch.Finish(); rc != 0)
    throw TransactionIncomplete("The changes could not be written to the disk: " + qn::ErrorText(static_cast<std::uint16_t>(rc)));
  return problems;
}

std::string journalBase(const Session& session) {
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  static const char hex[] = "0123456789abcdef";
  std::string name = (session.CompanyFolder / (session.CompanyPrefix + "_")).string();
  for (unsigned char c : random) name += {hex[c >> 4], hex[c & 15]};
  return name;
}

void removeFile(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// What a writer killed before its journal was whole left: nothing of it was applied. A writer
// creates its file before it can hold it, so a young one may still be a live writer's.
void dropUnfinished(const fs::path& path) {
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(path, error);
  if (error || fs::file_time_type::clock::now() - written < std::chrono::minutes(1)) return;
  os::File file;
  if (file.open(path, os::Access::ReadWrite, os::Share::Exclusive) == 0) removeFile(path);
}

}  // namespace

bool WaitFor(const std::function<bool()>& attempt, int waitMs, const std::string& waitText) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<qn::ProgressWindow> window;
  for (;;) {
    if (attempt()) return true;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (waited >= waitMs) return false;
    if (!window && waited >= kQuietMs) window = qn::ShowProgress(waitText);
    qn::Delay(kPollMs);
    if (window) window->Step();
  }
}

bool EditWaiting(data::DataSet& record, int waitMs, const std::string& waitText) {
  return WaitFor(
      [&] {
        try {
          record.Edit();
          return true;
        } catch (const std::exception&) {
          qn::ErrorCode = 0;
          return false;
        }
      },
      waitMs, waitText);
}

// A table of the transaction. A table the operation holds alone is written through the
// operation's own component; a shared one through `own`, under the locks `locks` holds. A
// table holds only so many open tables (work areas): `locks` is opened by the first Lock.
struct Transaction::Held {
  Table layout = Table::Slip;
  std::unique_ptr<qn::TQnTable> locks, own;
  qn::TQnTable* apply = nullptr;
  // The table's record count at its first staged append: every append of the transaction
  // lies after it (nothing is written before the commit).
  std::optional<std::int32_t> appendsAfter;
};

// Nothing the transaction writes before its commit (memo texts a staged edit wrote and gave
// back) needs a sync of its own: the commit syncs every file once.
Transaction::Transaction(const Session& session, std::string operation)
    : session_(session), batch_(std::make_unique<qn::SyncBatch>()), completedBefore_(completedJournals) {
  journal_.operation = std::move(operation);
}

// Abandoned before its commit, or refused: nothing was written, and a window's record stays
// in the edit its table began.
Transaction::~Transaction() { release(false); }

Transaction::Held& Transaction::held(qn::TQnTable& table) {
  const std::string name = tableName(session_, table);
  std::unique_ptr<Held>& held = held_[name];
  if (held) return *held;
  held = std::make_unique<Held>();
  const std::optional<Table> layout = CompanyTableLayout(name);
  if (!layout) {
    held_.erase(name);
    throw TransactionRefused("The table " + name + " is no table of the company.");
  }
  held->layout = *layout;
  if (table.Exclusive()) {
    held->apply = &table;
    return *held;
  }
  try {
    held->own = openShared(name, "TblTransaction");
  } catch (const TransactionRefused&) {
    held_.erase(name);
    throw;
  }
  held->apply = held->own.get();
  runningTables()[name].own = held->own.get();
  // Other workstations append to the same tables: an append waits its turn.
  WaitForSlipAppends(*held->own);
  return *held;
}

std::unique_ptr<qn::TQnTable> Transaction::openShared(const std::string& name, const std::string& componentName) {
  auto table = std::make_unique<qn::TQnTable>(componentName);
  if (!OpenCompanyTableNamed(session_, *table, name)) throw TransactionRefused("The " + name + " table cannot be opened.");
  table->HideDeletedRecs = false;
  return table;
}

bool Transaction::Lock(qn::TQnTable& table, const std::string& waitText, int waitMs) {
  return lock(table, table.RecNo(), true, waitText, waitMs);
}

bool Transaction::Lock(qn::TQnTable& table, std::int32_t record, const std::string& waitText, int waitMs) {
  return lock(table, record, false, waitText, waitMs);
}

bool Transaction::lock(qn::TQnTable& table, std::int32_t record, bool mustExist, const std::string& waitText, int waitMs) {
  Held& h = held(table);
  if (!h.own) return true;  // held alone
  if (!h.locks) {
    const std::string name = tableName(session_, table);
    h.locks = openShared(name, "TblTransactionLocks");
    runningTables()[name].locks = h.locks.get();
  }
  qn::Select(h.locks->AreaNumber());
  // A record held already is not read again.
  if (mustExist && !qn::HoldsLock(*qn::Area(), record) && !gotoRecord(*h.locks, record)) return false;
  const auto take = [&] { return qn::Select(h.locks->AreaNumber()), qn::LockRecord(record); };
  if (!take()) {
    if (!WaitFor(take, waitMs, waitText)) return false;
    // Its holder may have died inside its commit: that journal is completed before the
    // record is read.
    completeInterruptedWork();
  }
  if (table.LockHolder != h.locks.get()) lockedTables_.push_back(&table);
  table.LockHolder = h.locks.get();
  return true;
}

bool Transaction::LockAppends(qn::TQnTable& table, const std::string& waitText) {
  Held& h = held(table);
  // Taken by the table that appends: its first append goes on under it and then gives it back.
  qn::Select(h.apply->AreaNumber());
  return WaitFor([] { return qn::ALock(); }, RecordLockWaitMs, waitText);
}

void Transaction::completeInterruptedWork() {
  std::vector<std::string> problems;
  const std::map<std::string, std::string> pending = CompleteInterruptedWork(session_, problems);
  for (const auto& [name, h] : held_)
    if (const auto why = pending.find(name); why != pending.end()) throw TransactionRefused(why->second);
  completionProblems_.insert(completionProblems_.end(), problems.begin(), problems.end());
}

// A writer that died inside its commit while this transaction staged has had its journal
// completed; a record it changed that this transaction had read refuses the transaction.
void Transaction::checkReadsStand() {
  completeInterruptedWork();
  if (completedJournals == completedBefore_) return;
  for (const RecordChange& change : journal_.records) {
    const Held& h = *held_.at(change.table);
    if (change.kind != RecordChange::Kind::Replace || !h.own) continue;
    if (!gotoRecord(*h.own, change.record) || valuesOf(*h.own, change.before) != change.before)
      throw TransactionRefused(describe(change) + " was changed by another user meanwhile.");
  }
}

void Transaction::StageEdit(qn::TQnTable& table) {
  Held& h = held(table);
  const std::int32_t record = table.RecNo();
  RecordChange change{RecordChange::Kind::Replace, h.layout, tableName(session_, table), record, {}, {}};
  const std::vector<FieldValue> after = recordValues(table);
  std::vector<FieldValue> before;
  if (h.apply == &table || (h.locks && table.LockHolder == h.locks.get())) {
    table.Cancel();
    before = recordValues(table);
  } else {
    // A record its table holds in edit under its own lock (a window's record) is written
    // under that lock, and its edit ends with the transaction.
    if (!gotoRecord(*h.apply, record)) throw TransactionRefused(describe(change) + " no longer exists.");
    before = recordValues(*h.apply);
    owners_.push_back(&table);
    ownLocks_[journal_.records.size()] = &table;
  }
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) change.before.push_back(before[i]), change.after.push_back(after[i]);
  if (change.after.empty()) {
    ownLocks_.erase(journal_.records.size());
    return;
  }
  journal_.records.push_back(std::move(change));
}

void Transaction::StageReplace(qn::TQnTable& table, std::vector<FieldValue> values) {
  Held& h = held(table);
  RecordChange change{RecordChange::Kind::Replace, h.layout, tableName(session_, table), table.RecNo(), {}, {}};
  for (FieldValue& value : values) {
    normalize(value, *table.FieldMap());
    FieldValue before = storedValue(table, table.FieldByName(value.field));
    if (before != value) change.before.push_back(std::move(before)), change.after.push_back(std::move(value));
  }
  if (!change.after.empty()) journal_.records.push_back(std::move(change));
}

void Transaction::StageAppend(qn::TQnTable& table) {
  held(table);  // a table of no company refuses the append with its insert still open
  std::vector<FieldValue> values = recordValues(table);
  table.Cancel();
  StageAppend(table, std::move(values));
}

void Transaction::StageAppend(qn::TQnTable& table, std::vector<FieldValue> values) {
  Held& h = held(table);
  const qn::TDbfFieldProps& map = *table.FieldMap();
  if (values.size() != static_cast<std::size_t>(map.FieldCount()))
    throw TransactionRefused("The record to add does not match the " + tableName(session_, table) + " table.");
  // The values come in the table's order: a name is looked up only where it is not there.
  for (int n = 1; n <= map.FieldCount(); ++n) {
    FieldValue& value = values[static_cast<std::size_t>(n - 1)];
    normalize(value, map, value.field == map.FieldName(n) ? n : map.IndexOf(value.field));
  }
  if (!h.appendsAfter) h.appendsAfter = physicalCount(*h.apply);
  journal_.records.push_back({RecordChange::Kind::Append, h.layout, tableName(session_, table), *h.appendsAfter, {}, std::move(values)});
}

void Transaction::StageDelete(qn::TQnTable& table) {
  Held& h = held(table);
  journal_.records.push_back({RecordChange::Kind::Delete, h.layout, tableName(session_, table), table.RecNo(), {}, {}});
}

void Transaction::StageFile(const fs::path& path, std::string bytes) {
  journal_.files.push_back({journalName(session_, path), std::move(bytes)});
}

void Transaction::StageRename(const fs::path& from, const fs::path& to) {
  journal_.renames.push_back({journalName(session_, from), journalName(session_, to)});
}

void Transaction::release(bool endOwnEdits) {
  // The edit ends, and its table shows the record as written.
  for (qn::TQnTable* owner : owners_)
    if (endOwnEdits && owner->State() == data::DataSetState::Edit) {
      owner->Cancel();
      owner->Refresh();
    }
  owners_.clear();
  ownLocks_.clear();
  // The lock holders close with held_: no table may point at them after.
  for (qn::TQnTable* table : lockedTables_) table->LockHolder = nullptr;
  lockedTables_.clear();
  for (const auto& [name, h] : held_)
    if (const auto running = runningTables().find(name); running != runningTables().end() && running->second.own == h->own.get())
      runningTables().erase(running);
  held_.clear();  // their tables close, and the locks go with them
}

std::vector<std::string> Transaction::Commit() {
  if (journal_.records.empty() && journal_.files.empty() && journal_.renames.empty())
    return release(true), std::vector<std::string>{};
  const std::string notDone = "The " + journal_.operation + " was not done: ";
  std::size_t index = 0;
  Applier applier(
      session_.CompanyFolder, [this, &index](const RecordChange& change) -> qn::TQnTable& {
        Held& h = *held_.at(change.table);
        const auto owner = ownLocks_.find(index++);
        if (h.own) h.apply->LockHolder = owner != ownLocks_.end() ? owner->second : h.locks.get();
        return *h.apply;
      },
      false);
  try {
    checkReadsStand();
    applier.prepareFiles(journal_);
  } catch (const TransactionRefused& refusal) {
    release(false);
    throw TransactionRefused(notDone + refusal.what() + "  Nothing was changed.");
  }
  // Written under a name no completion looks for, and renamed once whole and synced: a
  // journal file by its own name is always complete.
  const std::string base = journalBase(session_);
  const fs::path unfinished = base + ".jtmp", path = base + ".jnl";
  const std::vector<std::uint8_t> bytes = journal_.Encode();
  os::File file;
  int rc = file.create(unfinished, os::Share::Exclusive);
  if (rc == 0) rc = file.reserve(0, bytes.size());
  if (rc == 0) rc = file.writeAt(0, bytes);
  if (rc == 0) rc = file.sync();
  if (rc == 0 && ::rename(unfinished.c_str(), path.c_str()) != 0) rc = os::dosErrorFromErrno(errno);
  if (rc == 0) rc = os::syncFolder(path.parent_path());
  if (rc != 0) {
    file.close();
    removeFile(unfinished);
    removeFile(path);
    release(false);
    throw TransactionRefused(notDone + qn::ErrorText(static_cast<std::uint16_t>(rc)) + "  Nothing was changed.");
  }

  // Deletes go through their own lock: a lock the transaction holds keeps a record from going.
  for (const RecordChange& change : journal_.records)
    if (const Held& h = *held_.at(change.table); change.kind == RecordChange::Kind::Delete && h.locks) {
      qn::Select(h.locks->AreaNumber());
      qn::UnlockRec(change.record);
    }
  std::vector<std::string> problems;
  try {
    problems = applyDurably(applier, journal_, *batch_);
  } catch (const TransactionIncomplete& error) {
    file.close();
    release(true);
    throw TransactionIncomplete("The " + journal_.operation + " could not be completed: " + error.what() +
                                "  It will be completed when the company's tables are next opened.");
  }
  removeFile(path);
  file.close();
  release(true);
  problems.insert(problems.begin(), completionProblems_.begin(), completionProblems_.end());
  return problems;
}

namespace {

// "a, b and c"
std::string joined(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i)
    list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return list;
}

// "the Client, Invoice and Track tables"
std::string tableList(const std::set<std::string>& tables) {
  return "the " + joined({tables.begin(), tables.end()}) + (tables.size() == 1 ? " table" : " tables");
}

// "records 3, 7 and 2 new records of the Client table; record 12 of the PaymentH table": the
// first few record numbers of each table, and how many it gains.
std::string recordList(const std::vector<RecordChange>& records) {
  struct Written {
    std::set<std::int32_t> numbers;
    int added = 0;
  };
  std::map<std::string, Written> tables;
  for (const RecordChange& change : records)
    if (change.kind == RecordChange::Kind::Append)
      ++tables[change.table].added;
    else
      tables[change.table].numbers.insert(change.record);
  constexpr std::size_t kNamed = 10;
  std::vector<std::string> list;
  for (const auto& [table, written] : tables) {
    std::vector<std::string> parts, numbers;
    for (const std::int32_t number : written.numbers)
      if (numbers.size() < kNamed) numbers.push_back(std::to_string(number));
    if (written.numbers.size() > kNamed) numbers.push_back(std::to_string(written.numbers.size() - kNamed) + " more");
    if (!numbers.empty()) parts.push_back((written.numbers.size() == 1 ? "record " : "records ") + joined(numbers));
    if (written.added > 0) parts.push_back(std::to_string(written.added) + (written.added == 1 ? " new record" : " new records"));
    list.push_back(joined(parts) + " of the " + table + " table");
  }
  std::string text;
  for (const std::string& part : list) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// What the user is told of a journal that is damaged: what it was doing, what it would have
// written (as far as its bytes still say), and what to check.
std::string damagedJournal(const fs::path& path, const fs::path& keptAs, std::span<const std::uint8_t> bytes) {
  const Journal salvaged = Journal::Salvage(bytes);
  const std::string operation = salvaged.operation.empty() ? "operation" : salvaged.operation;
  const std::string records = recordList(salvaged.records);
  return "The journal " + os::pathText(path) + " is damaged and was not applied: an interrupted " + operation +
         " may be left half done.  " +
         (records.empty() ? "Which records it would have written cannot be read: check the records of the last " +
                                operation + " against its papers"
                          : "It would have written " + records + ": check them against the papers of the " + operation) +
         ", and do again whatever of it is missing.  The journal is kept as " + os::pathText(keptAs) + ".";
}

// Journals that could not be completed during this company open, by file, with their tables
// and what the user was told: each is tried once, so that an open of another table neither
// waits for the same record again nor shows the same box.
struct Unfinished {
  std::set<std::string> tables;
  std::string why;
};
std::map<fs::path, Unfinished>& unfinishedJournals() {
  static std::map<fs::path, Unfinished> journals;
  return journals;
}

}  // namespace

void RetryInterruptedWork() { unfinishedJournals().clear(); }

std::map<std::string, std::string> CompleteInterruptedWork(const Session& session, std::vector<std::string>& problems) {
  static bool completing = false;
  std::map<std::string, std::string> pending;
  if (completing || session.CompanyFolder.empty()) return pending;
  completing = true;
  struct Reset {
    ~Reset() { completing = false; }
  } reset;

  int error = 0;
  const fs::path folder = session.CompanyFolder;
  for (const fs::path& name : os::matchFiles(folder, session.CompanyPrefix + kJournalFiles, error)) {
    const fs::path path = folder / name;
    const std::string extension = qn::Upper(name.extension().string());
    if (extension == ".JTMP") {
      dropUnfinished(path);
      continue;
    }
    if (const auto unfinished = unfinishedJournals().find(path); unfinished != unfinishedJournals().end()) {
      for (const std::string& table : unfinished->second.tables) pending.emplace(table, unfinished->second.why);
      continue;
    }
    os::File file;
    // A journal another open holds is being applied by its writer or another completion. One
    // its writer removed between our open and our lock was applied whole: it is not redone.
    if (extension != ".JNL" || file.open(path, os::Access::ReadWrite, os::Share::Exclusive) != 0 || !file.stillNamed())
      continue;
    std::uint64_t size = 0;
    std::vector<std::uint8_t> bytes;
    std::size_t got = 0;
    int rc = file.size(size);
    if (rc == 0) bytes.resize(static_cast<std::size_t>(size)), rc = file.readAt(0, bytes, got);
    const std::optional<Journal> journal = rc == 0 && got == size ? Journal::Decode(bytes) : std::nullopt;
    if (!journal) {
      file.close();
      fs::path damaged = path;
      damaged.replace_extension(".damaged");
      problems.push_back(damagedJournal(path, damaged, std::span(bytes).first(got)));
      std::error_code ignored;
      fs::rename(path, damaged, ignored);
      continue;
    }
    const std::unique_ptr<qn::ProgressWindow> window = qn::ShowProgress("Completing an interrupted " + journal->operation + "...");
    std::map<std::string, std::unique_ptr<qn::TQnTable>> tables;
    Applier applier(
        folder, [&](const RecordChange& change) -> qn::TQnTable& {
          if (const auto running = runningTables().find(change.table); running != runningTables().end()) {
            running->second.own->LockHolder = running->second.locks;
            return *running->second.own;
          }
          std::unique_ptr<qn::TQnTable>& table = tables[change.table];
          if (!table) {
            table = std::make_unique<qn::TQnTable>("TblCompletion");
            if (!OpenCompanyTableNamed(session, *table, change.table))
              throw TransactionIncomplete("The " + change.table + " table cannot be opened.");
            table->HideDeletedRecs = false;  // a deleted record is seen, and counts as gone
          }
          return *table;
        },
        true);
    try {
      qn::SyncBatch batch;
      std::vector<std::string> left = applyDurably(applier, *journal, batch);
      problems.insert(problems.end(), left.begin(), left.end());
      tables.clear();
      removeFile(path);
      ++completedJournals;
    } catch (const TransactionIncomplete& failure) {
      Unfinished& unfinished = unfinishedJournals()[path];
      for (const RecordChange& change : journal->records) unfinished.tables.insert(change.table);
      for (const FileRename& rename : journal->renames) unfinished.tables.insert(tableName(session, fs::path(rename.to)));
      const bool inUse = dynamic_cast<const RecordInUse*>(&failure) != nullptr;
      unfinished.why = "The interrupted " + journal->operation + " could not be completed: " + failure.what() + "  Until it is, " +
                       tableList(unfinished.tables) + " cannot be used; " +
                       (inUse ? "when the other user is done with it, open the company again."
                              : "free some disk space, then open the company again.");
      problems.push_back(unfinished.why);
      for (const std::string& table : unfinished.tables) pending.emplace(table, unfinished.why);
    }
  }
  return pending;
}

}  // namespace company

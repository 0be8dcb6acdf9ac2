// The engine against SQLite on the same slip-shaped work, with the same guarantees: bulk work
// ends on disk, finds read the row, every work checks its result. Each workload runs as
// "<work>/ours", "<work>/sqlite" (its defaults) and "<work>/sqlite_best" (its best settings for
// this work) per table size; at the end the ratios ours / SQLite print (real and CPU time)
// with the system calls per item of each side. --memory: the peak
// memory of our append and reindex of the largest table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "bench/slip_data.h"
#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dates.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locate.h"
#include "engine/storage/locks.h"
#include "engine/storage/memo.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/memo_lines.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::int64_t> kSizes = {10'000, 100'000, 1'000'000};

const fs::path& scratch() { return bench::ScratchFolder("bench"); }

// ---- our engine -------------------------------------------------------------------------

void startEngine() {
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::CenturyPivot = 1956;
  qn::CenturyOn = true;
  qn::AnsiTables = true;
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
}

std::vector<qn::TTagDef> tagDefs() {
  std::vector<qn::TTagDef> defs;
  for (const auto& tag : bench::slipTags()) defs.push_back({tag.name, tag.key, "", false, false});
  return defs;
}

void useExclusive(const std::string& path) {
  qn::UseOptions options;
  options.exclusive = true;
  qn::UseTable(path, options);
}

// A table of n slips; with `tags` its eleven tags are kept up to date during the appends.
std::string oursTable(std::int64_t n, const std::string& name, bool tags) {
  const std::string path = (scratch() / (name + std::to_string(n) + ".dbf")).string();
  startEngine();
  qn::TWorkArea created;
  qn::CreateDbf(created, path, bench::slipFields());
  useExclusive(path);
  if (tags) qn::MakeIndexAndOpen(tagDefs(), "");
  bench::appendSlips(n);
  qn::CloseAll();
  return path;
}

// The indexed table of n slips, made once per size and shared by the reading work.
std::string indexedTable(std::int64_t n) {
  static std::map<std::int64_t, std::string> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  const std::string path = oursTable(n, "indexed", false);
  useExclusive(path);
  qn::MakeIndex(tagDefs(), "");
  qn::CloseAll();
  return made[n] = path;
}

void openTable(const std::string& path, bool exclusive) {
  startEngine();
  qn::UseOptions options;
  options.exclusive = exclusive;
  qn::UseTable(path, options);
  qn::SetIndexTo("");
}

// ---- SQLite -----------------------------------------------------------------------------

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
  }
}

void createIndexes(sqlite3* db) {
  for (const auto& tag : bench::slipTags())
    exec(db, std::string("CREATE INDEX ") + tag.name + " ON slip (" + tag.columns + ")");
}

void dropIndexes(sqlite3* db) {
  for (const auto& tag : bench::slipTags()) exec(db, std::string("DROP INDEX ") + tag.name);
}

// SQLite as it comes (rollback journal, 2 MB page cache), and at its best for this work: a
// write-ahead log synced at every commit (as durable as the default) and a page cache as large
// as our node cache at its largest (16 384 nodes, about 17 MB).
enum class Sqlite { defaults, best };

constexpr int kOurNodeCacheKiB = 17 * 1024;

sqlite3* openSqlite(const std::string& path, Sqlite config) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  if (config == Sqlite::best) {
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "PRAGMA cache_size=-" + std::to_string(kOurNodeCacheKiB));
  }
  return db;
}

sqlite3* sqliteTable(std::int64_t n, const std::string& name, bool indexes, Sqlite config) {
  const std::string path =
      (scratch() / (name + std::to_string(n) + (config == Sqlite::best ? "-best" : "") + ".sqlite")).string();
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
  sqlite3* db = openSqlite(path, config);
  exec(db, bench::slipTableSql());
  if (indexes) createIndexes(db);
  exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO slip VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
  for (std::int32_t i = 1; i <= n; ++i) {
    const bench::Slip s = bench::makeSlip(i);
    sqlite3_bind_text(insert, 1, s.client.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, s.number);
    sqlite3_bind_text(insert, 3, s.activity.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 4, s.rateSource);
    sqlite3_bind_text(insert, 5, s.date.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, s.timeBegin.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 7, s.timeEnd.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 8, s.hours);
    sqlite3_bind_double(insert, 9, s.rate);
    sqlite3_bind_double(insert, 10, s.total);
    sqlite3_bind_text(insert, 11, s.employee.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 12, s.status);
    sqlite3_bind_text(insert, 13, s.project.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 14, s.invoice);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(db, "COMMIT");
  return db;
}

sqlite3* indexedSqlite(std::int64_t n, Sqlite config) {
  static std::map<std::pair<std::int64_t, Sqlite>, sqlite3*> made;
  if (auto it = made.find({n, config}); it != made.end()) return it->second;
  return made[{n, config}] = sqliteTable(n, "indexed", true, config);
}

// ---- the work ---------------------------------------------------------------------------

// Counts the system calls of a work's timed part and reports them per item beside the time.
class Calls {
 public:
  explicit Calls(benchmark::State& state) : state_(state) { start(); }
  void pause() {
    stop();
    state_.PauseTiming();
  }
  void resume() {
    state_.ResumeTiming();
    start();
  }
  void done(std::int64_t items) {
    stop();
    mark("done/" + std::to_string(items));
    state_.SetItemsProcessed(items);
    if (const std::int64_t n = counter_.count(); n >= 0 && items > 0)
      state_.counters["syscalls"] = static_cast<double>(n) / static_cast<double>(items);
  }

 private:
  // Marks in a system call trace where the counted part starts and stops, and its items
  // (bench/engine_syscalls.sh counts the calls between them).
  static void mark(const std::string& what) { ::access(("/corrindel-bench-mark/" + what).c_str(), F_OK); }
  void start() {
    mark("on");
    counter_.start();
  }
  void stop() {
    counter_.stop();
    mark("off");
  }

  benchmark::State& state_;
  bench::SyscallCounter counter_;
};

void fail(benchmark::State& state, const char* what, bool ok) {
  if (!ok) state.SkipWithError(what);
}

// Puts a closed table and its index on disk, as an import or a repair does before it says
// "done" (SQLite commits each of these works durably with its default settings).
void syncToDisk(const std::string& dbf) {
  const fs::path table(dbf);
  for (const auto& entry : fs::directory_iterator(table.parent_path())) {
    if (entry.path().stem() != table.stem()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::close(fd);
  }
}

std::string text(sqlite3_stmt* query, int column) {
  return reinterpret_cast<const char*>(sqlite3_column_text(query, column));
}

std::int64_t sqliteCount(sqlite3* db) {
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM slip", -1, &query, nullptr);
  sqlite3_step(query);
  const std::int64_t n = sqlite3_column_int64(query, 0);
  sqlite3_finalize(query);
  return n;
}

// Our table holds n records, and its client tag holds the last one.
// The client of our current record, as the dataset's field would show it.
std::string oursClient() { return qn::RTrim(qn::SlotString(qn::FieldAddress(1))); }

bool oursAppended(const std::string& path, std::int64_t n) {
  openTable(path, true);
  qn::SetOrderToTag("SL_CLIENT");
  const bool ok = qn::RecCount() == n && qn::Find(bench::makeSlip(static_cast<std::int32_t>(n)).client);
  qn::CloseAll();
  return ok;
}

// The client tag (or index) lists all n records, in key order.
bool oursInOrder(const std::string& path, std::int64_t n) {
  openTable(path, true);
  qn::SetOrderToTag("SL_CLIENT");
  std::int64_t rows = 0;
  std::string last;
  bool ordered = true;
  for (qn::GoTop(); !qn::dEOF(); qn::SKIP(1), ++rows) {
    std::string client = oursClient();
    ordered &= last <= client;
    last = std::move(client);
  }
  qn::CloseAll();
  return ordered && rows == n;
}

bool sqliteInOrder(sqlite3* db, std::int64_t n) {
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT sl_client FROM slip INDEXED BY sl_client ORDER BY sl_client", -1, &query, nullptr);
  std::int64_t rows = 0;
  std::string last;
  bool ordered = true;
  for (; sqlite3_step(query) == SQLITE_ROW; ++rows) {
    std::string client = text(query, 0);
    ordered &= last <= client;
    last = std::move(client);
  }
  sqlite3_finalize(query);
  return ordered && rows == n;
}

// 1. Bulk append with every tag maintained (exclusive, no per-record sync, on disk at the
// end; SQLite: one transaction).
void AppendOurs(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  Calls calls(state);
  for (auto _ : state) {
    const std::string path = oursTable(n, "append", true);
    syncToDisk(path);
    calls.pause();
    fail(state, "the table or its tags lack records", oursAppended(path, n));
    calls.resume();
  }
  calls.done(state.iterations() * n);
}

void AppendSqlite(benchmark::State& state, Sqlite config) {
  const std::int64_t n = state.range(0);
  Calls calls(state);
  for (auto _ : state) {
    sqlite3* db = sqliteTable(n, "append", true, config);
    calls.pause();
    fail(state, "the table lacks records", sqliteCount(db) == n);
    calls.resume();
    sqlite3_close(db);
  }
  calls.done(state.iterations() * n);
}

// 2. Build every tag of a filled table.
void ReindexOurs(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string path = oursTable(n, "reindex", false);
  Calls calls(state);
  for (auto _ : state) {
    useExclusive(path);
    qn::MakeIndex(tagDefs(), "");
    qn::CloseAll();
    syncToDisk(path);
    calls.pause();
    fail(state, "the tag is out of order", oursInOrder(path, n));
    calls.resume();
  }
  calls.done(state.iterations() * n);
}

void ReindexSqlite(benchmark::State& state, Sqlite config) {
  const std::int64_t n = state.range(0);
  sqlite3* db = sqliteTable(n, "reindex", false, config);
  Calls calls(state);
  for (auto _ : state) {
    createIndexes(db);
    calls.pause();
    fail(state, "the index is out of order", sqliteInOrder(db, n));
    dropIndexes(db);
    calls.resume();
  }
  calls.done(state.iterations() * n);
  sqlite3_close(db);
}

// 3. Random exact finds on the 40-character client key and on client + date, each reading
// the record found (SQLite: its columns).

// The keys of random records, made before the timing on both sides: a find times only itself.
struct FindKey {
  std::string client;
  std::string date;
  std::string clientDate;  // our key of the client + date tag
  std::string trimmedClient;
};

const std::vector<FindKey>& findKeys(std::int64_t n) {
  static std::map<std::int64_t, std::vector<FindKey>> made;
  auto& keys = made[n];
  if (keys.empty()) {
    std::mt19937 random(11);
    for (int i = 0; i < 1 << 16; ++i) {
      const bench::Slip s = bench::makeSlip(static_cast<std::int32_t>(1 + random() % n));
      keys.push_back({s.client, s.date, s.client + s.date, qn::RTrim(s.client)});
    }
  }
  return keys;
}

void FindOurs(benchmark::State& state, bool byDate) {
  const std::int64_t n = state.range(0);
  const std::vector<FindKey>& keys = findKeys(n);
  openTable(indexedTable(n), false);
  qn::SetOrderToTag(byDate ? "SL_CDATE" : "SL_CLIENT");
  qn::SetExact(true);
  const auto find = [&](const FindKey& key) {
    return qn::Find(byDate ? key.clientDate : key.client) && oursClient() == key.trimmedClient;
  };
  // Each run opens the table anew, where SQLite's connection keeps its pages from run to run:
  // both sides find every key once before the timing.
  for (const FindKey& key : keys) find(key);
  std::size_t next = 0;
  std::int64_t found = 0;
  Calls calls(state);
  for (auto _ : state) found += find(keys[next++ % keys.size()]);
  calls.done(state.iterations());
  fail(state, "a key was not found", found == static_cast<std::int64_t>(state.iterations()));
  qn::CloseAll();
}

void FindSqlite(benchmark::State& state, bool byDate, Sqlite config) {
  const std::int64_t n = state.range(0);
  const std::vector<FindKey>& keys = findKeys(n);
  sqlite3* db = indexedSqlite(n, config);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db,
                     byDate ? "SELECT * FROM slip WHERE sl_client = ? AND sl_datebeg = ? LIMIT 1"
                            : "SELECT * FROM slip WHERE sl_client = ? LIMIT 1",
                     -1, &query, nullptr);
  const auto find = [&](const FindKey& key) {
    sqlite3_bind_text(query, 1, key.client.c_str(), static_cast<int>(key.client.size()), SQLITE_STATIC);
    if (byDate) sqlite3_bind_text(query, 2, key.date.c_str(), static_cast<int>(key.date.size()), SQLITE_STATIC);
    bool matched = false;
    if (sqlite3_step(query) == SQLITE_ROW) {
      for (int c = 1; c < 14; ++c) benchmark::DoNotOptimize(sqlite3_column_text(query, c));
      const auto* client = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
      matched = client && key.client == client;
    }
    sqlite3_reset(query);
    return matched;
  };
  for (const FindKey& key : keys) find(key);  // as ours does (FindOurs)
  std::size_t next = 0;
  std::int64_t found = 0;
  Calls calls(state);
  for (auto _ : state) found += find(keys[next++ % keys.size()]);
  calls.done(state.iterations());
  fail(state, "a key was not found", found == static_cast<std::int64_t>(state.iterations()));
  sqlite3_finalize(query);
}

// 4. Walk the whole table in key order, reading each record: client + project + activity
// (records all over the file) or the slip number (the order of the appends).
struct WalkOrder {
  const char* tag;
  const char* columns;
};
const WalkOrder kScattered{"SL_CPRJACT", "sl_client, sl_project, sl_act"};
const WalkOrder kAppended{"SL_NUMBER", "sl_number"};

void WalkOurs(benchmark::State& state, WalkOrder order) {
  const std::int64_t n = state.range(0);
  openTable(indexedTable(n), false);
  qn::SetOrderToTag(order.tag);
  Calls calls(state);
  for (auto _ : state) {
    std::int64_t rows = 0;
    qn::ReadRun run;  // the walk is one read: other processes' writers wait for its end
    for (qn::GoTop(); !qn::dEOF(); qn::SKIP(1)) ++rows;
    fail(state, "the walk missed records", rows == n);
  }
  calls.done(state.iterations() * n);
  qn::CloseAll();
}

void WalkSqlite(benchmark::State& state, WalkOrder order, Sqlite config) {
  const std::int64_t n = state.range(0);
  sqlite3* db = indexedSqlite(n, config);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, (std::string("SELECT * FROM slip ORDER BY ") + order.columns).c_str(), -1, &query, nullptr);
  Calls calls(state);
  for (auto _ : state) {
    std::int64_t rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
      for (int c = 0; c < 14; ++c) benchmark::DoNotOptimize(sqlite3_column_text(query, c));
      ++rows;
    }
    sqlite3_reset(query);
    fail(state, "the walk missed records", rows == n);
  }
  calls.done(state.iterations() * n);
  sqlite3_finalize(query);
}

// 5. A scan for a value of an unindexed field that no record holds, compared with the whole
// field (EXACT: the value padded to the field's width); also one read of the file.
void ScanOurs(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  openTable(indexedTable(n), false);
  qn::Set_Order_To(0);
  bool matched = false;
  Calls calls(state);
  for (auto _ : state) matched |= qn::Locate("SL_TIMEBEG", {"NOWHERE     "}, false, true);
  calls.done(state.iterations() * n);
  fail(state, "the scan matched a record", !matched);
  qn::CloseAll();
}

void ScanSqlite(benchmark::State& state, Sqlite config) {
  const std::int64_t n = state.range(0);
  sqlite3* db = indexedSqlite(n, config);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM slip WHERE sl_timebeg = 'NOWHERE'", -1, &query, nullptr);
  std::int64_t matched = 0;
  Calls calls(state);
  for (auto _ : state) {
    sqlite3_step(query);
    matched += sqlite3_column_int(query, 0);
    sqlite3_reset(query);
  }
  calls.done(state.iterations() * n);
  fail(state, "the scan matched a record", matched == 0);
  sqlite3_finalize(query);
}

void ScanFile(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string path = indexedTable(n);
  std::vector<char> buffer(1 << 16);
  Calls calls(state);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  }
  calls.done(state.iterations() * n);
}

// 6. A window's post on a shared table: lock one record, change it, write the table's header
// and sync, unlock. Every post writes a value its record never held (the values go on from
// run to run), so SQLite cannot skip the commit of an unchanged row. The last value posted is
// read back from the file.
//   post       a field no tag holds (the hours)
//   post_key   the date, which two tags hold
//   post_memo  a new note in a table with a memo (the old note's blocks go back after the post)
enum class PostKind { field, key, memo };

// The values of the n-th post of this process: hours, a date ("YYYYMMDD") and a note that no
// slip or earlier post holds.
std::int64_t nextPost() {
  static std::int64_t n = 0;
  return ++n;
}
double postedHours(std::int64_t n) { return 100'000.0 + static_cast<double>(n % 1'000'000) / 100.0; }
std::string postedDate(std::int64_t n) {
  using namespace std::chrono;
  const year_month_day day{sys_days{year{2040} / 1 / 1} + days{n % 100'000}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}
std::string postedNote(std::int64_t n) {
  std::string note = "Note " + std::to_string(n) + ":";
  while (note.size() < 200 + static_cast<std::size_t>(n % 800)) note += " called the client about the draft";
  return note;
}

std::int32_t postedRecord(std::int64_t n) {
  static std::mt19937 random(7);
  return static_cast<std::int32_t>(1 + random() % static_cast<std::uint32_t>(n));
}

// A table of n notes: a number and a memo, every memo empty (SQLite: the same with NULL).
std::string notesOurs(std::int64_t n) {
  static std::map<std::int64_t, std::string> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  const std::string path = (scratch() / ("notes" + std::to_string(n) + ".dbf")).string();
  startEngine();
  qn::TWorkArea created;
  qn::CreateDbf(created, path, {{"NT_NUMBER", 'F', 10, 0}, {"NT_NOTE", 'M', 10, 0}});
  useExclusive(path);
  for (std::int32_t i = 1; i <= n; ++i) {
    qn::ClearRecord();
    qn::SetSlotInt(qn::FieldAddress(1), i);
    qn::Append();
  }
  qn::CloseAll();
  return made[n] = path;
}

sqlite3* notesSqlite(std::int64_t n, Sqlite config) {
  static std::map<std::pair<std::int64_t, Sqlite>, sqlite3*> made;
  if (auto it = made.find({n, config}); it != made.end()) return it->second;
  const std::string path =
      (scratch() / ("notes" + std::to_string(n) + (config == Sqlite::best ? "-best" : "") + ".sqlite")).string();
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
  sqlite3* db = openSqlite(path, config);
  exec(db, "CREATE TABLE note (nt_number INTEGER, nt_note TEXT)");
  exec(db, "WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < " + std::to_string(n) +
               ") INSERT INTO note SELECT n, NULL FROM i");
  return made[{n, config}] = db;
}

// Our date field's text (the engine's date style) of a "YYYYMMDD" date.
std::string dateText(const std::string& stored) {
  return stored.substr(4, 2) + "/" + stored.substr(6, 2) + "/" + stored.substr(0, 4);
}

// The post as a table's post runs it: a new note first, the record, the header and the syncs,
// then the old note's blocks go back.
void postOurs(PostKind kind, std::int64_t value) {
  std::int32_t oldNote = 0;
  switch (kind) {
    case PostKind::field: qn::SetSlotDouble(qn::FieldAddress(8), postedHours(value)); break;
    case PostKind::key: qn::SetSlotString(qn::FieldAddress(5), dateText(postedDate(value)), 10); break;
    case PostKind::memo:
      oldNote = qn::SlotInt(qn::FieldAddress(2));
      qn::SetSlotInt(qn::FieldAddress(2), qn::WriteMemo(postedNote(value)));
      break;
  }
  qn::Replace();
  qn::FinishDbf(*qn::Area());
  qn::FlushRecord(*qn::Area());
  qn::FlushIndex();
  if (oldNote != 0) qn::ReleaseMemo(oldNote);
}

bool oursPosted(PostKind kind, std::int64_t value) {
  switch (kind) {
    case PostKind::field: return qn::SlotDouble(qn::FieldAddress(8)) == postedHours(value);
    case PostKind::key: {
      // The tag follows the record: its client and new date find it.
      const std::string client = qn::SlotString(qn::FieldAddress(1));
      const std::int32_t record = qn::RecNo();
      qn::SetOrderToTag("SL_CDATE");
      return qn::Find(client + postedDate(value)) && qn::RecNo() == record;
    }
    case PostKind::memo: return qn::MemoContains(qn::SlotInt(qn::FieldAddress(2)), postedNote(value), false);
  }
  return false;
}

void PostOurs(benchmark::State& state, PostKind kind) {
  const std::int64_t n = state.range(0);
  const std::string path = kind == PostKind::memo ? notesOurs(n) : indexedTable(n);
  openTable(path, false);
  std::int32_t record = 0;
  std::int64_t value = 0;
  Calls calls(state);
  for (auto _ : state) {
    record = postedRecord(n);
    value = nextPost();
    qn::GO(record);
    qn::RLock();
    postOurs(kind, value);
    qn::Unlock();
  }
  calls.done(state.iterations());
  fail(state, "the post failed", qn::ErrorCode == 0);
  qn::CloseAll();
  openTable(path, false);
  qn::GO(record);
  fail(state, "the posted value was not read back", oursPosted(kind, value));
  qn::CloseAll();
}

void PostSqlite(benchmark::State& state, PostKind kind, Sqlite config) {
  const std::int64_t n = state.range(0);
  sqlite3* db = kind == PostKind::memo ? notesSqlite(n, config) : indexedSqlite(n, config);
  exec(db, "PRAGMA synchronous=FULL");
  const char* column = kind == PostKind::field ? "sl_hours" : kind == PostKind::key ? "sl_datebeg" : "nt_note";
  const std::string table = kind == PostKind::memo ? "note" : "slip";
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, ("UPDATE " + table + " SET " + column + " = ? WHERE rowid = ?").c_str(), -1, &update, nullptr);
  sqlite3_int64 record = 0;
  std::int64_t value = 0;
  std::string text;
  Calls calls(state);
  for (auto _ : state) {
    record = postedRecord(n);
    value = nextPost();
    if (kind == PostKind::field) {
      sqlite3_bind_double(update, 1, postedHours(value));
    } else {
      text = kind == PostKind::key ? postedDate(value) : postedNote(value);
      sqlite3_bind_text(update, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    sqlite3_bind_int64(update, 2, record);
    fail(state, "the update failed", sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1);
    sqlite3_reset(update);
  }
  calls.done(state.iterations());
  sqlite3_finalize(update);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, ("SELECT " + std::string(column) + " FROM " + table + " WHERE rowid = ?").c_str(), -1, &query,
                     nullptr);
  sqlite3_bind_int64(query, 1, record);
  const bool read = sqlite3_step(query) == SQLITE_ROW;
  const bool posted = kind == PostKind::field ? read && sqlite3_column_double(query, 0) == postedHours(value)
                                              : read && text == reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
  fail(state, "the posted value was not read back", posted);
  sqlite3_finalize(query);
}

// Peak resident memory of our bulk append with every tag and of our reindex of n records, in
// MB (the kernel's high-water mark reset just before each).
double peakMegabytes(const std::function<void()>& work) {
  std::ofstream("/proc/self/clear_refs") << "5";
  work();
  return bench::ResidentMegabytes("VmHWM:");
}

double appendPeakMegabytes(std::int64_t n) {
  return peakMegabytes([n] { oursTable(n, "memory-append", true); });
}

double reindexPeakMegabytes(std::int64_t n) {
  const std::string path = oursTable(n, "memory", false);
  return peakMegabytes([&] {
    useExclusive(path);
    qn::MakeIndex(tagDefs(), "");
    qn::CloseAll();
  });
}

// Prints ours / SQLite (and ours / one read of the file) per work and size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto calls = run.counters.find("syscalls");
      figures_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(),
                                        calls == run.counters.end() ? -1.0 : calls->second.value};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-34s %12s %12s %8s %8s %11s %11s\n", "work", "ours", "other", "ratio", "CPU", "calls ours",
                "calls other");
    for (const auto& [name, ours] : figures_) {
      const auto at = name.find("/ours");
      if (at == std::string::npos) continue;
      const std::string work = name.substr(0, at) + name.substr(at + 5);
      for (const char* other : {"/sqlite", "/sqlite_best", "/file"}) {
        std::string key = name;
        key.replace(at, 5, other);
        if (const auto it = figures_.find(key); it != figures_.end())
          std::printf("%-34s %12.3f %12.3f %8.2f %8.2f %11.2f %11.2f  ours / %s\n", work.c_str(), ours.time,
                      it->second.time, ours.time / it->second.time, ours.cpu / it->second.cpu, ours.calls,
                      it->second.calls, other + 1);
      }
    }
  }

 private:
  // The real and CPU time and the system calls per item of one run.
  struct Figures {
    double time;
    double cpu;
    double calls;
  };
  std::map<std::string, Figures> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--memory") {
    const auto n = static_cast<long long>(kSizes.back());
    std::printf("append of %lld records with every tag: peak memory %.1f MB\n", n, appendPeakMegabytes(kSizes.back()));
    std::printf("reindex of %lld records: peak memory %.1f MB\n", n, reindexPeakMegabytes(kSizes.back()));
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    return 0;
  }
  for (auto n : kSizes) {
    using benchmark::RegisterBenchmark;
    // One side of a work: bulk work runs once, finds and posts report microseconds.
    const auto add = [n](const std::string& work, const char* side, auto function, auto... args) {
      auto* run = RegisterBenchmark((work + side).c_str(), function, args...)->Arg(n);
      const bool single = work == "find_client" || work == "find_date" || work.starts_with("post");
      run->Unit(single ? benchmark::kMicrosecond : benchmark::kMillisecond);
      if (work == "append" || work == "reindex") run->Iterations(1);
    };
    // Ours beside SQLite in both configurations.
    const auto sides = [&](const std::string& work, auto ours, auto sqlite, auto... args) {
      add(work, "/ours", ours, args...);
      add(work, "/sqlite", sqlite, args..., Sqlite::defaults);
      add(work, "/sqlite_best", sqlite, args..., Sqlite::best);
    };
    sides("append", AppendOurs, AppendSqlite);
    sides("reindex", ReindexOurs, ReindexSqlite);
    sides("find_client", FindOurs, FindSqlite, false);
    sides("find_date", FindOurs, FindSqlite, true);
    sides("walk", WalkOurs, WalkSqlite, kScattered);
    sides("walk_number", WalkOurs, WalkSqlite, kAppended);
    sides("scan", ScanOurs, ScanSqlite);
    add("scan", "/file", ScanFile);
    sides("post", PostOurs, PostSqlite, PostKind::field);
    sides("post_key", PostOurs, PostSqlite, PostKind::key);
    sides("post_memo", PostOurs, PostSqlite, PostKind::memo);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(scratch(), ignored);
  return 0;
}

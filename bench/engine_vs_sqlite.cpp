// The engine against SQLite on the same slip-shaped work. Each workload runs as a pair
// "<work>/ours" and "<work>/sqlite" per table size; at the end the ratios ours / SQLite print,
// and the peak memory of our reindex of the largest table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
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

void openIndexed(std::int64_t n, bool exclusive) {
  startEngine();
  qn::UseOptions options;
  options.exclusive = exclusive;
  qn::UseTable(indexedTable(n), options);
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

sqlite3* sqliteTable(std::int64_t n, const std::string& name, bool indexes) {
  const std::string path = (scratch() / (name + std::to_string(n) + ".sqlite")).string();
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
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

sqlite3* indexedSqlite(std::int64_t n) {
  static std::map<std::int64_t, sqlite3*> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  return made[n] = sqliteTable(n, "indexed", true);
}

// ---- the work ---------------------------------------------------------------------------

// 1. Bulk append with every tag maintained (exclusive, no per-record sync; one transaction).
void AppendOurs(benchmark::State& state) {
  for (auto _ : state) oursTable(state.range(0), "append", true);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void AppendSqlite(benchmark::State& state) {
  for (auto _ : state) sqlite3_close(sqliteTable(state.range(0), "append", true));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 2. Build every tag of a filled table.
void ReindexOurs(benchmark::State& state) {
  const std::string path = oursTable(state.range(0), "reindex", false);
  for (auto _ : state) {
    useExclusive(path);
    qn::MakeIndex(tagDefs(), "");
    qn::CloseAll();
  }
}

void ReindexSqlite(benchmark::State& state) {
  sqlite3* db = sqliteTable(state.range(0), "reindex", false);
  for (auto _ : state) {
    createIndexes(db);
    state.PauseTiming();
    dropIndexes(db);
    state.ResumeTiming();
  }
  sqlite3_close(db);
}

// 3. Random exact finds on the 40-character client key and on client + date.
void FindOurs(benchmark::State& state, bool byDate) {
  const std::int64_t n = state.range(0);
  openIndexed(n, false);
  qn::SetOrderToTag(byDate ? "SL_CDATE" : "SL_CLIENT");
  qn::SetExact(true);
  std::mt19937 random(11);
  std::int64_t found = 0;
  for (auto _ : state) {
    const bench::Slip s = bench::makeSlip(static_cast<std::int32_t>(1 + random() % n));
    found += qn::Find(byDate ? s.client + s.date : s.client);
  }
  if (found != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("a key was not found");
  qn::CloseAll();
}

void FindSqlite(benchmark::State& state, bool byDate) {
  const std::int64_t n = state.range(0);
  sqlite3* db = indexedSqlite(n);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db,
                     byDate ? "SELECT rowid FROM slip WHERE sl_client = ? AND sl_datebeg = ? LIMIT 1"
                            : "SELECT rowid FROM slip WHERE sl_client = ? LIMIT 1",
                     -1, &query, nullptr);
  std::mt19937 random(11);
  std::int64_t found = 0;
  for (auto _ : state) {
    const bench::Slip s = bench::makeSlip(static_cast<std::int32_t>(1 + random() % n));
    sqlite3_bind_text(query, 1, s.client.c_str(), -1, SQLITE_TRANSIENT);
    if (byDate) sqlite3_bind_text(query, 2, s.date.c_str(), -1, SQLITE_TRANSIENT);
    found += sqlite3_step(query) == SQLITE_ROW;
    sqlite3_reset(query);
  }
  if (found != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("a key was not found");
  sqlite3_finalize(query);
}

// 4. Walk the whole table in key order, reading each record.
void WalkOurs(benchmark::State& state) {
  openIndexed(state.range(0), false);
  qn::SetOrderToTag("SL_CPRJACT");
  for (auto _ : state) {
    std::int64_t rows = 0;
    for (qn::GoTop(); !qn::dEOF(); qn::SKIP(1)) ++rows;
    if (rows != state.range(0)) state.SkipWithError("the walk missed records");
  }
  qn::CloseAll();
}

void WalkSqlite(benchmark::State& state) {
  sqlite3* db = indexedSqlite(state.range(0));
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM slip ORDER BY sl_client, sl_project, sl_act", -1, &query, nullptr);
  for (auto _ : state) {
    std::int64_t rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
      for (int c = 0; c < 14; ++c) benchmark::DoNotOptimize(sqlite3_column_text(query, c));
      ++rows;
    }
    sqlite3_reset(query);
    if (rows != state.range(0)) state.SkipWithError("the walk missed records");
  }
  sqlite3_finalize(query);
}

// 5. A scan for a value of an unindexed field that no record holds; also one read of the file.
void ScanOurs(benchmark::State& state) {
  openIndexed(state.range(0), false);
  qn::Set_Order_To(0);
  for (auto _ : state) benchmark::DoNotOptimize(qn::Locate("SL_TIMEBEG", {"NOWHERE"}, false, true));
  qn::CloseAll();
}

void ScanSqlite(benchmark::State& state) {
  sqlite3* db = indexedSqlite(state.range(0));
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM slip WHERE sl_timebeg = 'NOWHERE'", -1, &query, nullptr);
  for (auto _ : state) {
    sqlite3_step(query);
    benchmark::DoNotOptimize(sqlite3_column_int(query, 0));
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
}

void ScanFile(benchmark::State& state) {
  const std::string path = indexedTable(state.range(0));
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  }
}

// 6. A window's post on a shared table: lock one record, replace it, sync, unlock.
void PostOurs(benchmark::State& state) {
  openIndexed(state.range(0), false);
  std::mt19937 random(7);
  for (auto _ : state) {
    qn::GO(static_cast<std::int32_t>(1 + random() % state.range(0)));
    qn::RLock();
    qn::SetSlotDouble(qn::FieldAddress(8), 1.5);
    qn::Replace();
    qn::FlushFile(qn::Area()->file);
    qn::Unlock();
  }
  qn::CloseAll();
}

void PostSqlite(benchmark::State& state) {
  sqlite3* db = indexedSqlite(state.range(0));
  exec(db, "PRAGMA synchronous=FULL");
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "UPDATE slip SET sl_hours = 1.5 WHERE rowid = ?", -1, &update, nullptr);
  std::mt19937 random(7);
  for (auto _ : state) {
    sqlite3_bind_int64(update, 1, static_cast<sqlite3_int64>(1 + random() % state.range(0)));
    sqlite3_step(update);
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
}

// Peak resident memory of our reindex of n records, in MB (the kernel's high-water mark
// reset just before).
double reindexPeakMegabytes(std::int64_t n) {
  const std::string path = oursTable(n, "memory", false);
  std::ofstream("/proc/self/clear_refs") << "5";
  useExclusive(path);
  qn::MakeIndex(tagDefs(), "");
  qn::CloseAll();
  return bench::ResidentMegabytes("VmHWM:");
}

// Prints ours / SQLite (and ours / one read of the file) per work and size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-24s %14s %14s %8s\n", "work", "ours", "other", "ratio");
    for (const auto& [name, ours] : times_) {
      const auto at = name.find("/ours");
      if (at == std::string::npos) continue;
      const std::string work = name.substr(0, at) + name.substr(at + 5);
      for (const char* other : {"/sqlite", "/file"}) {
        std::string key = name;
        key.replace(at, 5, other);
        if (const auto it = times_.find(key); it != times_.end())
          std::printf("%-24s %14.3f %14.3f %8.2f  ours / %s\n", work.c_str(), ours, it->second, ours / it->second,
                      other + 1);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--memory") {
    std::printf("reindex of %lld records: peak memory %.1f MB\n", static_cast<long long>(kSizes.back()),
                reindexPeakMegabytes(kSizes.back()));
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    return 0;
  }
  for (auto n : kSizes) {
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("append/ours", AppendOurs)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
    RegisterBenchmark("append/sqlite", AppendSqlite)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
    RegisterBenchmark("reindex/ours", ReindexOurs)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
    RegisterBenchmark("reindex/sqlite", ReindexSqlite)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
    RegisterBenchmark("find_client/ours", FindOurs, false)->Arg(n)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("find_client/sqlite", FindSqlite, false)->Arg(n)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("find_date/ours", FindOurs, true)->Arg(n)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("find_date/sqlite", FindSqlite, true)->Arg(n)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("walk/ours", WalkOurs)->Arg(n)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("walk/sqlite", WalkSqlite)->Arg(n)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("scan/ours", ScanOurs)->Arg(n)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("scan/sqlite", ScanSqlite)->Arg(n)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("scan/file", ScanFile)->Arg(n)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("post/ours", PostOurs)->Arg(n)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("post/sqlite", PostSqlite)->Arg(n)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(scratch(), ignored);
  return 0;
}

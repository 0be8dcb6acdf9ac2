// The engine against SQLite on the same slip-shaped work. Each workload runs as a pair
// "<work>/ours" and "<work>/sqlite" per table size; at the end the ratios ours / SQLite print.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/slip_data.h"
#include "engine/storage/dbf.h"
#include "engine/storage/locate.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("corrindel-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void setText(int field, const std::string& text) { qn::SetSlotString(qn::Area()->typed + qn::Area()->fields[field - 1].slot, text, 255); }
void setInt(int field, std::int32_t v) { qn::SetSlotInt(qn::Area()->typed + qn::Area()->fields[field - 1].slot, v); }
void setDouble(int field, double v) { qn::SetSlotDouble(qn::Area()->typed + qn::Area()->fields[field - 1].slot, v); }

void fillTyped(const bench::Slip& s) {
  setText(1, s.client);
  setInt(2, s.number);
  setText(3, s.activity);
  setInt(4, s.rateSource);
  setText(5, s.date.substr(4, 2) + "/" + s.date.substr(6, 2) + "/" + s.date.substr(0, 4));
  setText(6, s.timeBegin);
  setText(7, s.timeEnd);
  setDouble(8, s.hours);
  setDouble(9, s.rate);
  setDouble(10, s.total);
  setText(11, s.employee);
  setInt(12, s.status);
  setText(13, s.project);
  setInt(14, s.invoice);
}

void startEngine() {
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::CenturyPivot = 1956;
}

// Our table of n slips, appended with the table open exclusively.
std::string oursTable(std::int64_t n, const std::string& name) {
  const std::string path = (scratch() / (name + std::to_string(n) + ".dbf")).string();
  startEngine();
  qn::TWorkArea scratchArea;
  qn::CreateDbf(scratchArea, path, bench::slipFields());
  qn::UseOptions exclusive;
  exclusive.exclusive = true;
  qn::UseTable(path, exclusive);
  for (std::int32_t i = 1; i <= n; ++i) {
    qn::ClearRecord();
    fillTyped(bench::makeSlip(i));
    qn::Append();
  }
  qn::CloseAll();
  return path;
}

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
  }
}

sqlite3* sqliteTable(std::int64_t n, const std::string& name) {
  const std::string path = (scratch() / (name + std::to_string(n) + ".sqlite")).string();
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  exec(db, bench::slipTableSql());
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

// 1. Bulk append (no tags yet: the index layer adds its own pair).
void BulkAppendOurs(benchmark::State& state) {
  for (auto _ : state) oursTable(state.range(0), "append");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BulkAppendSqlite(benchmark::State& state) {
  for (auto _ : state) sqlite3_close(sqliteTable(state.range(0), "append"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 5. A scan for a value on an unindexed field that no record holds, against one read of the file.
void ScanOurs(benchmark::State& state) {
  const std::string path = oursTable(state.range(0), "scan");
  qn::UseTable(path, {});
  for (auto _ : state) benchmark::DoNotOptimize(qn::Locate("SL_PROJECT", {"NOWHERE"}, false, true));
  qn::CloseAll();
}

void ScanSqlite(benchmark::State& state) {
  sqlite3* db = sqliteTable(state.range(0), "scan");
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM slip WHERE sl_project = 'NOWHERE'", -1, &query, nullptr);
  for (auto _ : state) {
    sqlite3_step(query);
    benchmark::DoNotOptimize(sqlite3_column_int(query, 0));
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
}

void ScanFileRead(benchmark::State& state) {
  const std::string path = oursTable(state.range(0), "scan");
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    while (std::fread(buffer.data(), 1, buffer.size(), f) > 0) {
    }
    std::fclose(f);
  }
}

// 6. A window's post: lock one record of a shared table, replace it, sync, unlock.
void PostOurs(benchmark::State& state) {
  const std::string path = oursTable(state.range(0), "post");
  qn::UseTable(path, {});
  std::mt19937 random(7);
  for (auto _ : state) {
    qn::GO(static_cast<std::int32_t>(1 + random() % state.range(0)));
    qn::RLock();
    setDouble(8, 1.5);
    qn::Replace();
    qn::FlushFile(qn::Area()->file);
    qn::Unlock();
  }
  qn::CloseAll();
}

void PostSqlite(benchmark::State& state) {
  sqlite3* db = sqliteTable(state.range(0), "post");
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
  sqlite3_close(db);
}

// Collects each run's time per iteration, then prints ours / SQLite per work and size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %14s %14s %8s\n", "work", "ours", "sqlite", "ratio");
    for (const auto& [name, ours] : times_) {
      const auto at = name.find("/ours");
      if (at == std::string::npos) continue;
      std::string other = name;
      other.replace(at, 5, "/sqlite");
      std::string file = name;
      file.replace(at, 5, "/file");
      const auto found = times_.find(other);
      const auto read = times_.find(file);
      if (found != times_.end())
        std::printf("%-28s %14.3f %14.3f %8.2f\n", name.substr(0, at).append(name.substr(at + 5)).c_str(), ours,
                    found->second, ours / found->second);
      if (read != times_.end())
        std::printf("%-28s %14.3f %14.3f %8.2f  (ours / one read of the file)\n",
                    name.substr(0, at).append(name.substr(at + 5)).c_str(), ours, read->second, ours / read->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::int64_t> sizes = {10'000, 100'000, 1'000'000};
  for (auto size : sizes) {
    benchmark::RegisterBenchmark("append/ours", BulkAppendOurs)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("append/sqlite", BulkAppendSqlite)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("scan/ours", ScanOurs)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scan/sqlite", ScanSqlite)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scan/file", ScanFileRead)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("post/ours", PostOurs)->Arg(size)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("post/sqlite", PostSqlite)->Arg(size)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(scratch(), ignored);
  return 0;
}

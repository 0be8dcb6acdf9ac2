// A window's range on a large table: SetRange on one client of the slip tag, First, and a
// walk of 100 records, for the first, middle and last of 1 000 clients over 1 000 000 slips.
// The cost of a range follows the records it shows, so the three stay within a small factor.
// Also as a walker reads it: the whole walk in one read run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "engine/dataset/qn_table.h"
#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dbf.h"
#include "engine/storage/memo.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace {

namespace fs = std::filesystem;

constexpr int kClients = 1'000;
constexpr int kSlips = 1'000'000;

std::string client(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "CLIENT%04d", n);
  std::string key = text;
  key.resize(40, ' ');
  return key;
}

// The slips of every client spread over the whole file, as years of entry leave them.
std::string slipTable() {
  static const std::string path = [] {
    const fs::path& dir = bench::ScratchFolder("bench-range");
    const std::string file = (dir / "SLIP.dbf").string();
    qn::TWorkArea created;
    qn::CreateDbf(created, file, {{"SL_CLIENT", 'C', 40, 0}, {"SL_NUMBER", 'N', 8, 0}});
    qn::UseOptions options;
    options.exclusive = true;
    qn::UseTable(file, options);
    for (int i = 0; i < kSlips; ++i) {
      qn::ClearRecord();
      qn::SetSlotString(qn::Area()->typed + qn::Area()->fields[0].slot, client(i % kClients), 40);
      qn::SetSlotInt(qn::Area()->typed + qn::Area()->fields[1].slot, i + 1);
      qn::Append();
    }
    qn::MakeIndex({{"SL_CLIENT", "SL_CLIENT", "", false, false}}, "");
    qn::CloseAll();
    return file;
  }();
  return path;
}

// The walk by single moves, or as a walker takes it: one read run from First to the end.
void rangeFirstAndWalk(benchmark::State& state, bool oneRun) {
  const int which = static_cast<int>(state.range(0));
  const std::string file = slipTable();
  qn::TQnTable slips("TblSlip");
  slips.SetTable(fs::path(file).parent_path().string(), "SLIP.dbf");
  slips.IndexList = {"SL_CLIENT,F,F,SL_CLIENT", ""};
  slips.SetIndexName("SL_CLIENT");
  slips.Open();
  const std::string key = client(which);
  int walked = 0;
  for (auto _ : state) {
    slips.SetRange(key, key);
    const auto run = oneRun ? slips.HoldReads() : nullptr;
    slips.First();
    walked = 0;
    for (; !slips.Eof() && walked < 100; slips.Next()) ++walked;
    benchmark::DoNotOptimize(walked);
  }
  if (walked != 100) state.SkipWithError("the range did not hold 100 records");
  state.SetLabel(which == 0 ? "first client" : which == kClients - 1 ? "last client" : "middle client");
}

void RangeFirstAndWalk(benchmark::State& state) { rangeFirstAndWalk(state, false); }
void RangeFirstAndWalkInOneRun(benchmark::State& state) { rangeFirstAndWalk(state, true); }
BENCHMARK(RangeFirstAndWalk)->Arg(0)->Arg(kClients / 2)->Arg(kClients - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RangeFirstAndWalkInOneRun)->Arg(0)->Arg(kClients / 2)->Arg(kClients - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::StartEngineLayers();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(fs::path(slipTable()).parent_path(), ignored);
  return 0;
}

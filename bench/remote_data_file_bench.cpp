// Fieldclock's load and save of a large remote data file: 10 000 clients, 1 000 activities,
// 20 timekeepers, 5 000 projects and 100 000 slips, into and out of the memory tables; and,
// for scale, the reader alone and one plain read and write of the same bytes. The memory
// the loaded tables take is reported as the growth of the resident set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "company/remote_tables.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "engine/storage/vfile.h"
#include "platform/os/replacing_file.h"

namespace {

namespace fs = std::filesystem;

// The one scratch folder for all the files written here; main removes it with everything in it at
// the end.
const fs::path& folder() { return bench::ScratchFolder("remote-bench"); }

// Offsets n by 100000, so ids stay six digits for small n: id("C", 7) is "C100007".
std::string id(const char* prefix, int n) { return prefix + std::to_string(100000 + n); }

// The file, written once through the writer.
const fs::path& bigFile() {
  // Built by the first caller only; every later call and every benchmark reuses the same file.
  static const fs::path path = [] {
    const fs::path p = folder() / "Big.tim";
    company::RemoteDataWriter w(p);
    w.Heading({company::DefaultRemoteTerms(), "Bench & Sons"});
    const std::string s;
    w.Section(company::RemoteSection::Clients);
    for (int i = 0; i < 10000; ++i)
      w.Record({id("C", i), "Client number " + std::to_string(i), std::string("12 Main Street"), s,
                std::string("Springfield"), std::string("IL"), std::string("62701"), std::string("Pat Smith"),
                std::string("Partner"), std::string("pat@example.com"), i % 2 == 0, std::string("O"), 150.0, 125.5,
                0.0, 0.0, 0.0, std::string("Partner rate"), std::string("Associate rate"), s, s, s, 1, 1});
    w.Section(company::RemoteSection::Activities);
    for (int i = 0; i < 1000; ++i)
      w.Record({id("A", i), std::string("Research and drafting"), std::string("Y"), std::string("O"), 0.0, 2, 0.0,
                95.0, 0.0, 0.0, 0.0, 0.0, std::string("Hourly"), s, s, s, s, 1});
    w.Section(company::RemoteSection::Timekeepers);
    for (int i = 0; i < 20; ++i)
      w.Record({std::string("Ann Lee"), id("T", i), std::string("O"), 150.0, 0.0, 0.0, 0.0, 0.0,
                std::string("Standard"), s, s, s, s});
    w.Section(company::RemoteSection::Projects);
    // Project i belongs to client i*2, so the projects fall on the even clients C100000 to
    // C109998.
    for (int i = 0; i < 5000; ++i)
      w.Record({id("P", i), std::string("Annual audit"), id("C", i * 2), std::string("O")});
    w.Section(company::RemoteSection::Slips);
    // Slip i cycles through each list by modulo: slip 12345 takes C102345, A100345, T100005 and
    // P102345.
    for (int i = 0; i < 100000; ++i)
      w.Record({id("C", i % 10000), id("A", i % 1000), 1, std::string("20260315"), 1.75, 100.0, 175.0,
                id("T", i % 20), 2, id("P", i % 5000), std::string("Y"), 0.0, std::string("N"),
                std::string("Telephone call with the client about the draft agreement")});
    // A failed commit is only printed; the path is returned either way.
    if (const std::string why = w.Commit(); !why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    return p;
  }();
  return path;
}

// VmRSS in megabytes, turned into whole kilobytes; the cast drops any fraction.
long residentKb() { return static_cast<long>(bench::ResidentMegabytes("VmRSS:") * 1024); }

// Needed before the memory tables are loaded or saved; the reader and plain benchmarks do without
// it.
void startEngine() {
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  qn::StartVirtualFiles();
}

void BM_LoadIntoMemoryTables(benchmark::State& state) {
  const fs::path& path = bigFile();
  startEngine();
  long grown = 0;
  for (auto _ : state) {
    const long before = residentKb();
    company::RemoteTables tables;
    if (!tables.Load(path).ok()) state.SkipWithError("load failed");
    // Growth is measured per iteration around one Load, and the largest of the iterations is kept.
    grown = std::max(grown, residentKb() - before);
  }
  // Kilobytes over 1024 give megabytes; the file size below is bytes over 2^20.
  state.counters["tables_MB"] = static_cast<double>(grown) / 1024;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
}

void BM_SaveFromMemoryTables(benchmark::State& state) {
  startEngine();
  company::RemoteTables tables;
  // The load happens once, outside the timed loop, so only Save is timed; each iteration
  // overwrites the same Copy.tim.
  if (!tables.Load(bigFile()).ok()) state.SkipWithError("load failed");
  const fs::path copy = folder() / "Copy.tim";
  for (auto _ : state)
    if (!tables.Save(copy).ok()) state.SkipWithError("save failed");
}

// Counts the records of every section and ignores the heading; the writer above wrote 116 020
// records in all.
struct Count : company::RemoteDataSink {
  void Heading(const company::RemoteHeading&) override {}
  void Record(company::RemoteSection, const company::RemoteRecord&) override { ++records; }
  long records = 0;
};

// The reader alone, with no memory tables and no engine started, for comparison with the full
// load.
void BM_ReaderAlone(benchmark::State& state) {
  for (auto _ : state) {
    Count count;
    company::ReadRemoteDataFile(bigFile(), count);
    benchmark::DoNotOptimize(count.records);
  }
}

// The floor: reading the bytes and replacing the file with them.
void BM_PlainReadAndReplace(benchmark::State& state) {
  const fs::path copy = folder() / "Plain.tim";
  for (auto _ : state) {
    std::ifstream in(bigFile(), std::ios::binary);
    // Each iteration reads the whole file into memory before replacing Plain.tim with it.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    os::replaceFileContents(copy, bytes);
  }
}

}  // namespace

// Load and save run a fixed three iterations.
BENCHMARK(BM_LoadIntoMemoryTables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveFromMemoryTables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndReplace)->Unit(benchmark::kMillisecond);
// The engine is never started here; the load and save benchmarks start it themselves.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
}

// The payroll export of one month (last month) of the large company (10 000 clients,
// 1 000 000 slips; build the target large_company first), summarized and detailed, as the
// window runs it: the timekeepers walked, their slips of the month read and "TimeCloc.txt"
// written. Counters: the lines written, the process's peak resident memory during the run
// (the kernel's high-water mark, reset before it) and a hash of the file, so that two builds
// can be shown to write the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/bench_support.h"
#include "company/billing/payroll.h"
#include "company/helpers.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"

namespace {

namespace fs = std::filesystem;
namespace cb = company::billing;

void Export(benchmark::State& state, bool detailed) {
  company::Session session;
  session.CompanyFolder = CORRINDEL_LARGE_COMPANY;
  session.CompanyPrefix = "LargeCompany";
  // Staff comes from the shipped folder; the file goes to a scratch copy of it.
  const fs::path installed = bench::ScratchFolder("payroll");
  for (const fs::directory_entry& file : fs::directory_iterator(CORRINDEL_DATA_DIR))
    if (qn::Upper(file.path().stem().string()) == "STAFF")
      fs::copy_file(file.path(), installed / file.path().filename(), fs::copy_options::overwrite_existing);
  session.InstalledFolder = installed;
  cb::PayrollExport payroll(session);
  if (!payroll.OpenTables()) return state.SkipWithError("the large company's tables do not open");
  const std::vector<std::string> ids = payroll.TimekeeperIds();
  // Last month: this month's work is still open in the large company.
  const auto [from, to] = cb::MonthOf(cb::MonthOf(company::CurrentDate()).first - 1);
  const cb::PayrollCriteria criteria{ids.front(), ids.back(), from, to, detailed};
  std::size_t lines = 0;
  double peak = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::vector<std::string> text = payroll.Lines(criteria, '.');
    payroll.Write(text);
    peak = bench::ResidentMegabytes("VmHWM:");
    lines = text.size();
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["MB_peak"] = peak;
  std::printf("%s: TimeCloc.txt %ju bytes, hash %016jx\n", detailed ? "detailed" : "summarized",
              static_cast<std::uintmax_t>(fs::file_size(payroll.FilePath())),
              static_cast<std::uintmax_t>(bench::FileHash(payroll.FilePath())));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::StartEngineLayers();
  qn::AnsiTables = true;
  if (!fs::exists(fs::path(CORRINDEL_LARGE_COMPANY) / "LargeCompany_Slip.dbf")) {
    std::printf("no large company in %s: build the target large_company first\n", CORRINDEL_LARGE_COMPANY);
    return 1;
  }
  for (const bool detailed : {false, true})
    benchmark::RegisterBenchmark(detailed ? "payroll/month/detailed" : "payroll/month/summarized", Export, detailed)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(bench::ScratchFolder("payroll"), ignored);
  return 0;
}

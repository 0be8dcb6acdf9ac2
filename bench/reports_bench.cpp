// The built-in reports of the large company (10 000 clients; build the target large_company
// first) and of the sample company, run as the options dialog runs them: every code in range,
// pages spooled to the report file as they are drawn. Counters: pages per second, and the
// process's peak resident memory during the first run (the kernel's high-water mark, reset
// before it) against its memory before it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/bench_support.h"
#include "bench/held_report.h"
#include "bench/qt_bench.h"
#include "company/reports/report_tables.h"
#include "engine/storage/runtime.h"
#include "report/report_file.h"
#include "reports/report_dispatch.h"
#include "reports/report_output.h"

namespace {

namespace fs = std::filesystem;

// `spooled`: pages go to the file as they are drawn (as the program runs reports); otherwise
// every page is held until the run ends.
void RunReport(benchmark::State& state, fs::path folder, std::string prefix, std::string report, bool spooled) {
  bench::BenchHost host;
  company::Session& session = host.session_;
  session.CompanyFolder = folder;
  session.CompanyPrefix = prefix;
  session.InstalledFolder = CORRINDEL_DATA_DIR;
  session.CurrentCompanyName = prefix;
  session.CurrentUserID = "000";
  company::reports::ReportTables tables;
  if (!tables.Open(session)) {
    state.SkipWithError("the company's tables do not open");
    return;
  }
  const fs::path file = bench::ScratchFolder("reports") / "run.rpt";
  int pages = 0;
  double before = 0, peak = 0;
  for (auto _ : state) {
    reports::ReportRun run(session, tables, company::reports::DefaultOptions(tables));
    run.SelectedReportName = report;
    reports::ReportSpooler spooler(file);
    bench::HeldPagesFiler held(file);
    report::TReportEngine& engine = spooled ? static_cast<report::TReportEngine&>(spooler) : held;
    reports::DispatchReport(run, engine);
    // The first run's growth: later runs reuse what the allocator already holds.
    const bool first = before == 0;
    if (first) {
      before = bench::ResidentMegabytes("VmRSS:");
      std::ofstream("/proc/self/clear_refs") << "5";
    }
    if (!engine.Execute()) state.SkipWithError("the run did not end");
    if (first) peak = bench::ResidentMegabytes("VmHWM:");
    state.PauseTiming();
    pages = report::ReportFile(file).pageCount();
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_second"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                          benchmark::Counter::kIsRate);
  state.counters["MB_before"] = before;
  state.counters["MB_peak"] = peak;
}

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::RunQtBenchmarks(argc, argv, [](int, char**) {
    qn::AnsiTables = true;
    const fs::path sample = fs::path(CORRINDEL_DATA_DIR) / "Sample", large = CORRINDEL_LARGE_COMPANY;
    const auto add = [](const char* name, const fs::path& folder, const char* prefix, const char* report,
                        bool spooled = true) {
      benchmark::RegisterBenchmark(name, RunReport, folder, std::string(prefix), std::string(report), spooled)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
    };
    add("client_listing/sample", sample, "SampleCompany", "Client Listing");
    add("budget_to_actual/sample", sample, "SampleCompany", "Project Budget to Actual");
    if (fs::exists(large / "LargeCompany_Client.dbf")) {
      add("client_listing/large", large, "LargeCompany", "Client Listing");
      add("budget_to_actual/large", large, "LargeCompany", "Project Budget to Actual");
      add("budget_to_actual/large/pages_held", large, "LargeCompany", "Project Budget to Actual", false);
    } else {
      std::printf("no large company in %s: build the target large_company for the large measures\n",
                  large.string().c_str());
    }
    return 0;
  });
  std::error_code ignored;
  fs::remove_all(bench::ScratchFolder("reports"), ignored);
  return result;
}

// "Slip Listing by Client" over the large company's 10 000 clients and 1 000 000 slips into
// the report file, as the options dialog runs it (every option at its default), with the
// pages per second and the memory the process held at its peak; then the viewer opening the
// result at its last page. The run writes each page as it is drawn, so its memory should not
// grow with the report's length. Write the company first: cmake --build <dir> --target
// large_company.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "bench/bench_support.h"
#include "bench/qt_bench.h"
#include "company/helpers.h"
#include "engine/storage/runtime.h"
#include "report/file_preview.h"
#include "report/report_file.h"
#include "reports/report_dispatch.h"
#include "reports/report_output.h"

namespace {

bench::BenchHost host;

const std::string& reportFile() {
  static QTemporaryDir folder;
  static const std::string file = folder.filePath("listing.rpt").toStdString();
  return file;
}

void ListingToReportFile(benchmark::State& state) {
  int pages = 0;
  for (auto _ : state) {
    company::reports::ReportTables tables;
    if (!tables.Open(host.session_)) {
      state.SkipWithError("the large company's tables did not open");
      return;
    }
    const data::TDateTime today = std::floor(company::CurrentDate());
    company::reports::ReportOptions options = company::reports::DefaultOptions(tables);
    options.StartDate = today - 3650;
    options.EndDate = today + 3650;
    reports::ReportRun run(host.session_, tables, options);
    run.SelectedReportName = "Slip Listing by Client";
    reports::ReportSpooler engine(reportFile());
    reports::DispatchReport(run, engine);
    if (!engine.Execute()) {
      state.SkipWithError("the run failed");
      return;
    }
    state.PauseTiming();
    pages = report::ReportFile(reportFile()).pageCount();
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = bench::ResidentMegabytes("VmHWM:");
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(reportFile())) / 1e6;
}

// What the viewer does for Ctrl+End on the freshly written file: index it, draw the last page.
void OpenAtLastPage(benchmark::State& state) {
  if (!std::filesystem::exists(reportFile())) {
    state.SkipWithError("run the listing first");
    return;
  }
  report::TFilePreview preview;
  preview.resize(900, 700);
  preview.FileName = QString::fromStdString(reportFile());
  for (auto _ : state) {
    preview.Start();
    preview.PrintPage(preview.Pages());
    benchmark::DoNotOptimize(preview.PageNum());
  }
  state.counters["page"] = preview.PageNum();
  state.counters["peak_MB"] = bench::ResidentMegabytes("VmHWM:");
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunQtBenchmarks(argc, argv, [](int args, char** arg) {
    const std::filesystem::path company = args > 1 ? arg[1] : LARGE_COMPANY;
    if (!std::filesystem::exists(company / "LargeCompany_Slip.dbf")) {
      std::fprintf(stderr, "no large company in %s: cmake --build <dir> --target large_company\n", company.c_str());
      return 2;
    }
    qn::AnsiTables = true;
    host.session_.CompanyFolder = company;
    host.session_.CompanyPrefix = "LargeCompany";
    host.session_.InstalledFolder = CORRINDEL_DATA_DIR;
    host.session_.CurrentCompanyName = "Large Company";
    host.session_.CurrentUserID = "000";
    benchmark::RegisterBenchmark("slip_listing_by_client/report_file", ListingToReportFile)
        ->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark("slip_listing_by_client/viewer_at_last_page", OpenAtLastPage)
        ->Unit(benchmark::kMillisecond);
    return 0;
  });
}

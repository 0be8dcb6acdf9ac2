// Step 1 of the G/L update on a copy of the large company (10 000 clients, 1 000 000 slips;
// build the target large_company first) whose invoices, payments and deposits of last month
// (or of the last N months: give N after the options) are not yet posted: the journal
// computed from them, then the "Update Ledger Balances Report" drawn into the preview's report
// file as the window runs it, and the same with every page held to the end as it ran before.
// Counters: the report's pages, the process's resident memory before the step and its peak
// during it (the kernel's high-water mark, reset before it), and a hash of the report file,
// so that two builds can be shown to draw the same pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "bench/bench_support.h"
#include "bench/held_report.h"
#include "bench/qt_bench.h"
#include "billing/gl_report.h"
#include "company/billing/gl_update.h"
#include "company/billing/payroll.h"
#include "company/helpers.h"
#include "engine/storage/runtime.h"
#include "report/report_file.h"

namespace {

namespace fs = std::filesystem;
namespace cb = company::billing;

// Sets POSTEDSTAT of every record of `table` dated `since` or later (`dateField`) back to 0 in
// place, as if the ledger had not been updated since: no tag keys either field.
void Unpost(const fs::path& table, const std::string& dateField, const std::string& since) {
  std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
  std::string header(32, '\0');
  file.read(header.data(), 32);
  const auto u16 = [&](std::size_t at) { return std::size_t(std::uint8_t(header[at])) | std::size_t(std::uint8_t(header[at + 1])) << 8; };
  const std::size_t count = u16(4) | u16(6) << 16, headerLength = u16(8), recordLength = u16(10);
  header.resize(headerLength);
  file.read(header.data() + 32, static_cast<std::streamsize>(headerLength - 32));
  std::size_t offset = 1, statusAt = 0, statusWidth = 0, dateAt = 0;
  for (std::size_t field = 32; field + 32 <= headerLength && header[field] != '\x0D'; field += 32) {
    const std::string name = header.substr(field, 11).c_str();
    const std::size_t width = std::uint8_t(header[field + 16]);
    if (name == "POSTEDSTAT") statusAt = offset, statusWidth = width;
    if (name == dateField) dateAt = offset;
    offset += width;
  }
  if (!statusWidth || !dateAt) throw std::runtime_error(table.string() + " lacks POSTEDSTAT or " + dateField);
  std::string record(recordLength, '\0');
  const std::string unposted = std::string(statusWidth - 1, ' ') + "0";
  for (std::size_t n = 0; n < count; ++n) {
    const auto at = static_cast<std::streamoff>(headerLength + n * recordLength);
    file.seekg(at);
    file.read(record.data(), static_cast<std::streamsize>(recordLength));
    if (record.compare(dateAt, 8, since) < 0) continue;
    file.seekp(at + static_cast<std::streamoff>(statusAt));
    file.write(unposted.data(), static_cast<std::streamsize>(statusWidth));
  }
  if (!file) throw std::runtime_error("cannot unpost " + table.string());
}

// How many months back the receivables are not yet posted (the first argument after the
// benchmark's options; last month alone when absent).
int months = 1;

// The company copied once into the scratch folder with the receivables of the last `months`
// months not yet posted, held alone by one update.
struct Run {
  Run() {
    const fs::path scratch = bench::ScratchFolder("gl-report");
    fs::copy(CORRINDEL_LARGE_COMPANY, scratch / "company", fs::copy_options::recursive);
    data::TDateTime start = company::billing::MonthOf(company::CurrentDate()).first;
    for (int m = 0; m < months; ++m) start = company::billing::MonthOf(start - 1).first;
    const std::string since = company::DateToYyyymmdd(start);
    Unpost(scratch / "company" / "LargeCompany_Invoice.dbf", "INV_DATE", since);
    Unpost(scratch / "company" / "LargeCompany_PaymentH.dbf", "PMT_DATE", since);
    Unpost(scratch / "company" / "LargeCompany_Fund.dbf", "DATE", since);
    fs::create_directories(scratch / "installed");
    session.CompanyFolder = scratch / "company";
    session.CompanyPrefix = "LargeCompany";
    session.InstalledFolder = scratch / "installed";
    session.CurrentCompanyName = "Large Company";
    session.CurrentUserID = "000";
    update = std::make_unique<cb::GlUpdate>(session);
    if (!update->ReadSetup() || update->OpenAlone() != cb::GlAccess::Held || !update->MakeWorkCopy())
      throw std::runtime_error("the copy of the large company cannot be held");
  }
  company::Session session;
  std::unique_ptr<cb::GlUpdate> update;
};

std::unique_ptr<Run> theRun;

Run& TheRun() {
  if (!theRun) theRun = std::make_unique<Run>();
  return *theRun;
}

void Calculate(benchmark::State& state) {
  Run& run = TheRun();
  double detail = 0;
  for (auto _ : state) {
    detail = 0;
    run.update->Calculate([&detail](const cb::GlTransaction&) { ++detail; });
  }
  state.counters["taken"] = run.update->TakenCount();
  state.counters["detail"] = detail;
}

// `held`: every page kept until the run ends, as the report ran before it was streamed.
void Report(benchmark::State& state, bool held) {
  Run& run = TheRun();
  const fs::path file = bench::ScratchFolder("gl-report") / "Rpt000.rpt";
  double before = 0, peak = 0;
  for (auto _ : state) {
    report::TReportFiler filer;
    filer.FileName = QString::fromStdString(file.string());
    bench::HeldPagesFiler holder(file);
    report::TReportEngine& engine = held ? static_cast<report::TReportEngine&>(holder) : filer;
    before = bench::ResidentMegabytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    billing::SetUpGlReport(engine, run.session, [&run](const cb::GlDetailSink& detail) { return run.update->Calculate(detail); });
    if (!engine.Execute()) state.SkipWithError("the run did not end");
    peak = bench::ResidentMegabytes("VmHWM:");
  }
  state.counters["pages"] = report::ReportFile(file).pageCount();
  state.counters["MB_before"] = before;
  state.counters["MB_peak"] = peak;
  std::printf("report file %ju bytes, hash %016jx\n", static_cast<std::uintmax_t>(fs::file_size(file)),
              static_cast<std::uintmax_t>(bench::FileHash(file)));
}

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::RunQtBenchmarks(argc, argv, [](int left, char** rest) {
    if (left > 1) months = std::max(1, std::atoi(rest[1]));
    qn::AnsiTables = true;
    if (!fs::exists(fs::path(CORRINDEL_LARGE_COMPANY) / "LargeCompany_Invoice.dbf")) {
      std::printf("no large company in %s: build the target large_company first\n", CORRINDEL_LARGE_COMPANY);
      return 1;
    }
    // The calculation alone, then the report computing the journal as it draws; once each.
    benchmark::RegisterBenchmark("gl/calculate", Calculate)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("gl/report", Report, false)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("gl/report/pages_held", Report, true)->Iterations(1)->Unit(benchmark::kSecond);
    return 0;
  });
  theRun.reset();  // the update lets the copy go before it is removed
  std::error_code ignored;
  fs::remove_all(bench::ScratchFolder("gl-report"), ignored);
  return result;
}

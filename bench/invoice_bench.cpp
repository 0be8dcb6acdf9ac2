// An invoice run on a copy of the large company (10 000 clients, 1 000 000 slips): pass 1
// (clients and their ready slips walked, invoices and lines written to the work tables) and
// the finalize (each printed slip billed, its project's totals raised, the invoices added,
// counted, queued for labels and archived, as one transaction), once each, with the invoices
// made and the slips per second. Write the company first:
//   cmake --build <dir> --target large_company
// The first argument after the benchmark options limits the run to the first N clients
// (every client when absent).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "company/billing/invoice_finalize.h"
#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_work_tables.h"
#include "company/helpers.h"
#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"

namespace {

namespace fs = std::filesystem;
namespace cb = company::billing;

int clientLimit = 0;

// The company copied once into a scratch folder, and the run on it.
struct Run {
  Run() {
    folder = fs::temp_directory_path() / "corrindel-invoice-bench";
    fs::remove_all(folder);
    fs::copy(CORRINDEL_LARGE_COMPANY, folder, fs::copy_options::recursive);
    session.CompanyFolder = folder;
    session.CompanyPrefix = "LargeCompany";
    session.InstalledFolder = CORRINDEL_DATA_DIR;
    session.CurrentUserID = "000";
    work = std::make_unique<cb::InvoiceWorkTables>(session);
    generator = std::make_unique<cb::InvoiceGenerator>(session);
    if (work->Prepare() != cb::InvoiceWorkTables::Outcome::Ready || !generator->OpenTables())
      throw std::runtime_error("the large company cannot be opened: " + work->error());
    const std::vector<std::string> ids = generator->ClientIds();
    criteria.beginClient = ids.front();
    criteria.endClient = ids[clientLimit > 0 ? std::min<std::size_t>(ids.size(), clientLimit) - 1 : ids.size() - 1];
    criteria.today = company::CurrentDate();
    criteria.beginDate = cb::RangeBegin(0, criteria.today);
    criteria.endDate = cb::RangeEnd(0, criteria.today);
  }
  ~Run() {
    generator.reset();
    work.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
  company::Session session;
  cb::InvoiceCriteria criteria;
  long next = 0;  // the number after pass 1's last invoice
  std::unique_ptr<cb::InvoiceWorkTables> work;
  std::unique_ptr<cb::InvoiceGenerator> generator;
};

Run& TheRun() {
  static Run run;
  return run;
}

void Pass1(benchmark::State& state) {
  Run& run = TheRun();
  for (auto _ : state) run.next = run.generator->Pass1(run.criteria, 100, *run.work);
  state.counters["invoices"] = static_cast<double>(run.generator->InvoiceCount());
  state.counters["slips"] = static_cast<double>(run.generator->PrintedSlipCount());
  state.counters["slips_per_s"] =
      benchmark::Counter(static_cast<double>(run.generator->PrintedSlipCount()), benchmark::Counter::kIsRate);
}

void Finalize(benchmark::State& state) {
  Run& run = TheRun();
  cb::FinalizeResult result;
  for (auto _ : state) result = cb::FinalizeInvoices(run.session, *run.generator, *run.work, run.next, true);
  if (!result.finalized || !result.problems.empty()) state.SkipWithError("the run was not wholly finalized");
  state.counters["slips"] = static_cast<double>(run.generator->PrintedSlipCount());
  state.counters["slips_per_s"] =
      benchmark::Counter(static_cast<double>(run.generator->PrintedSlipCount()), benchmark::Counter::kIsRate);
}

// The finalize bills what pass 1 printed: they run once each, in this order.
BENCHMARK(Pass1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(Finalize)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 1) clientLimit = std::atoi(argv[1]);
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
  qn::AnsiTables = true;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

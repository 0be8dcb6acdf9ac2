// The office's retrieval of a remote data file that Fieldclock wrote back: the peak memory
// of staging it (its new slips in the memory tables), as the process's maximum resident set
// grew, against the file's size. Run each size in a process of its own: the maximum only
// grows (--benchmark_filter=/30$ and /300$).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "company/company_files.h"
#include "company/remote_retrieval.h"
#include "company/templates.h"
#include "engine/index/expressions.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/memo.h"
#include "engine/storage/runtime.h"
#include "engine/storage/vfile.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() { return bench::ScratchFolder("retrieval-bench"); }

// A file of new slips ("N") of about `megabytes` MB.
fs::path slipsFile(int megabytes) {
  const fs::path path = folder() / ("Slips" + std::to_string(megabytes) + ".tim");
  company::RemoteDataWriter w(path);
  w.Heading({company::DefaultRemoteTerms(), "Bench & Sons"});
  for (company::RemoteSection s : company::kRemoteSections) {
    w.Section(s);
    if (s != company::RemoteSection::Slips) continue;
    constexpr long kLineBytes = 90;  // about what each slip line below takes
    for (long i = 0; i < megabytes * (1L << 20) / kLineBytes; ++i)
      w.Record({std::string("C") + std::to_string(i % 10000), std::string("CONSULT"), 1, std::string("20260315"), 1.75,
                100.0, 175.0, std::string("101"), 2, std::string(), std::string("Y"), 0.0, std::string("N"),
                std::string("Telephone call about the draft ") + std::to_string(i)});
  }
  if (const std::string why = w.Commit(); !why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
  return path;
}

// A new company made from the templates, as a new company is made.
company::Session newCompany() {
  company::Session session;
  session.InstalledFolder = folder() / "installed";
  company::WriteTemplates(session.InstalledFolder);
  const company::NewCompany made = company::MakeNewCompany("Bench", folder() / "company");
  fs::remove_all(made.folder);
  company::CreateCompany(session, made, [] {});
  session.CompanyFolder = made.folder;
  session.CompanyPrefix = made.prefix;
  return session;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_RetrievalPeakMemory(benchmark::State& state) {
  const fs::path file = slipsFile(static_cast<int>(state.range(0)));
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  qn::StartExpressions();
  qn::StartVirtualFiles();
  qn::IndexInit();
  const company::Session session = newCompany();
  const double before = peakMegabytes();
  for (auto _ : state) {
    company::RemoteRetrieval retrieval(session, [](const std::string&) { return true; });
    if (!retrieval.OpenTables() || !retrieval.Load(file).ok()) state.SkipWithError("the retrieval failed");
    state.counters["staged"] = retrieval.StagedCount();
  }
  const double fileMegabytes = static_cast<double>(fs::file_size(file)) / (1 << 20);
  state.counters["file_MB"] = fileMegabytes;
  state.counters["peak_MB"] = peakMegabytes();
  state.counters["growth_MB"] = peakMegabytes() - before;
  state.counters["growth_per_file_MB"] = (peakMegabytes() - before) / fileMegabytes;
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
}

}  // namespace

BENCHMARK(BM_RetrievalPeakMemory)->Arg(30)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();

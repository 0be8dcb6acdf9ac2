// The client window moving from client to client with its slip page showing: each move sets
// the slip range of the new client and the grid reads the rows it shows. On the sample
// company and on the large company (10 000 clients, 1 000 000 slips; build the target
// large_company first): the cost per client should not grow with the slip table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>

#include "bench/bench_support.h"
#include "bench/qt_bench.h"
#include "company/session.h"
#include "engine/storage/runtime.h"
#include "timeentry/client_window.h"

namespace {

namespace fs = std::filesystem;

constexpr int kClients = 1000;

void MoveThroughClients(benchmark::State& state, fs::path folder, std::string prefix) {
  bench::BenchHost host;
  host.session_.CompanyFolder = folder;
  host.session_.CompanyPrefix = prefix;
  host.session_.SettingsIniName = "Corrindel.ini";
  auto* window = new timeentry::TFrmClients(host);
  if (window->openFailed()) {
    state.SkipWithError("the company's tables do not open");
    delete window;
    return;
  }
  window->resize(900, 600);
  window->show();
  window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
  QApplication::processEvents();
  qn::TQnTable& clients = window->clients();
  for (auto _ : state) {
    clients.First();
    for (int n = 1; n < kClients; ++n) {
      clients.Next();
      if (clients.Eof()) clients.First();  // a small company goes round again
      QApplication::processEvents();       // the slip grid paints the new client's rows
    }
  }
  state.SetItemsProcessed(state.iterations() * kClients);  // clients per second
  delete window;
}

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::RunQtBenchmarks(argc, argv, [](int, char**) {
    qn::AnsiTables = true;
    // The window keeps its settings in the user's folder: a scratch one here.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(bench::ScratchFolder("client-window").string()));
    const fs::path sample = fs::path(CORRINDEL_DATA_DIR) / "Sample", large = CORRINDEL_LARGE_COMPANY;
    benchmark::RegisterBenchmark("clients_1000/sample", MoveThroughClients, sample, std::string("SampleCompany"))
        ->Unit(benchmark::kMillisecond);
    if (fs::exists(large / "LargeCompany_Client.dbf"))
      benchmark::RegisterBenchmark("clients_1000/large", MoveThroughClients, large, std::string("LargeCompany"))
          ->Unit(benchmark::kMillisecond);
    else
      std::printf("no large company in %s: build the target large_company for the second measure\n",
                  large.string().c_str());
    return 0;
  });
  std::error_code ignored;
  fs::remove_all(bench::ScratchFolder("client-window"), ignored);
  return result;
}

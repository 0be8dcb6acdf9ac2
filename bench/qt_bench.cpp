/*
 * Runs Google Benchmark inside an offscreen QApplication with every Qt message dropped, and gives
 * the bench host's session its default record terms.
 */
#include "bench/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/bench_support.h"

namespace bench {

int RunQtBenchmarks(int argc, char** argv, const std::function<int(int argc, char** argv)>& registerBenchmarks) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  StartEngineLayers();
  // Registration comes after Initialize has taken out its own flags, so registerBenchmarks sees
  // only the arguments left over.
  if (const int refused = registerBenchmarks(argc, argv)) return refused;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

BenchHost::BenchHost() {
  session_.Terms = {"Client", "Clients", "Activity", "Activities", "Project", "Projects", "Timekeeper", "Timekeepers"};
}

}  // namespace bench

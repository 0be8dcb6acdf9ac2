// The report layer on a long report: a slip listing of 1 000 pages recorded, written as a
// report file, opened in the viewer at its last page (also for 10 and 100 pages, to show
// that it does not grow with the length), and exported to PDF. Run one work at a time with
// --benchmark_filter to read its peak memory (peak_rss_MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "report/engine.h"
#include "report/file_preview.h"
#include "report/paged_output.h"
#include "report/report_file.h"
#include "report/testing/sample_report.h"

namespace {

using namespace report;

constexpr int kRowsPerPage = 53;  // the sample report's rows on a letter page

class RecordOnly : public TReportEngine {
 protected:
  void output(const Document&) override {}
};

Document record(int pages) {
  RecordOnly engine;
  testing::SetUpSampleReport(engine, pages * kRowsPerPage);
  engine.Execute();
  return engine.document();
}

void setPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

std::string reportFile(int pages) {
  const std::string path = folder().filePath(QString("r%1.rpt").arg(pages)).toStdString();
  if (!QFile::exists(QString::fromStdString(path))) WriteReportFile(path, record(pages));
  return path;
}

void BM_Record(benchmark::State& state) {
  for (auto _ : state) {
    const Document document = record(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(document.pages.size());
    state.counters["pages"] = static_cast<double>(document.pages.size());
  }
  setPeak(state);
}
BENCHMARK(BM_Record)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WriteReportFile(benchmark::State& state) {
  const Document document = record(static_cast<int>(state.range(0)));
  const std::string path = folder().filePath("write.rpt").toStdString();
  for (auto _ : state) WriteReportFile(path, document);
  state.counters["MB"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / 1e6;
  setPeak(state);
}
BENCHMARK(BM_WriteReportFile)->Arg(1000)->Unit(benchmark::kMillisecond);

// What the viewer does for Ctrl+End on a freshly opened file: index, then one page drawn.
void BM_OpenAtLastPage(benchmark::State& state) {
  const QString path = QString::fromStdString(reportFile(static_cast<int>(state.range(0))));
  TFilePreview preview;
  preview.resize(900, 700);
  preview.FileName = path;
  for (auto _ : state) {
    preview.Start();
    preview.PrintPage(preview.Pages());
    benchmark::DoNotOptimize(preview.PageNum());
  }
  setPeak(state);
}
BENCHMARK(BM_OpenAtLastPage)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ExportPdf(benchmark::State& state) {
  const ReportFile file(reportFile(static_cast<int>(state.range(0))));
  const Document document = file.readAll();
  const QString path = folder().filePath("export.pdf");
  for (auto _ : state) WritePdf(path, document);
  state.counters["MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
  setPeak(state);
}
BENCHMARK(BM_ExportPdf)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

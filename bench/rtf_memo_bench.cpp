// A rich-text note pasted from a word processor: many short format runs. Reading it into a
// document and showing it in a text browser must grow linearly with the runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextBrowser>
#include <QTextDocument>
#include <string>

#include "bench/qt_bench.h"
#include "ui/rtf_text.h"

namespace {

// About five bytes a run, bold and plain by turns, paragraphs of 40 runs: 12 000 runs make 60 KB.
std::string note(std::int64_t runs) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\n";
  for (std::int64_t i = 1; i <= runs / 2; ++i) rtf += i % 20 ? "{\\b ab}cd" : "{\\b ab}cd\\par\n";
  return rtf + "}";
}

void Read(benchmark::State& state) {
  const std::string rtf = note(state.range(0));
  for (auto _ : state) {
    QTextDocument document;
    ui::MemoToDocument(rtf, document);
    benchmark::DoNotOptimize(document.characterCount());
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(rtf.size());
}

void Show(benchmark::State& state) {
  const std::string rtf = note(state.range(0));
  QTextBrowser browser;
  browser.resize(600, 400);
  browser.show();
  QApplication::processEvents();
  for (auto _ : state) {
    ui::MemoToDocument(rtf, *browser.document());
    QApplication::processEvents();
    benchmark::DoNotOptimize(browser.document()->pageCount());
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunQtBenchmarks(argc, argv, [](int, char**) {
    for (auto* run : {benchmark::RegisterBenchmark("read", Read), benchmark::RegisterBenchmark("show", Show)})
      run->RangeMultiplier(2)->Range(1500, 12000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
    return 0;
  });
}

// A rich-text note pasted from a word processor: many short format runs. Reading it into a
// document and showing it in a text browser must grow linearly with the runs, and so must
// reading a note with a large font table. A long note of one paragraph (Qt's layout of one
// paragraph grows with the square of its length) shown at 10 KB, at the memo limit and at
// 100 KB, which is shown cut to the limit. And a note at the limit in each shape a careless or
// hostile writer may give it, shown as the client's Notes tab shows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextBrowser>
#include <QTextDocument>
#include <limits>
#include <string>
#include <utility>

#include "bench/qt_bench.h"
#include "company/layouts.h"
#include "ui/rtf_text.h"

namespace {

// About five bytes a run, bold and plain by turns, paragraphs of 40 runs: 12 000 runs make 60 KB.
std::string note(std::int64_t runs) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\n";
  for (std::int64_t i = 1; i <= runs / 2; ++i) rtf += i % 20 ? "{\\b ab}cd" : "{\\b ab}cd\\par\n";
  return rtf + "}";
}

// A font table of `fonts` entries (as a word processor writes for a document that used many),
// then a word in each font.
std::string fontTable(std::int64_t fonts) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
  for (std::int64_t i = 0; i < fonts; ++i)
    rtf += "{\\f" + std::to_string(i) + "\\fswiss\\fcharset0 Font Family " + std::to_string(i) + ";}";
  rtf += "}\n";
  for (std::int64_t i = 0; i < fonts; i += 100) rtf += "{\\f" + std::to_string(i) + " word}\\par\n";
  return rtf + "}";
}

// One paragraph of plain words, `bytes` long.
std::string longParagraph(std::int64_t bytes) {
  std::string text;
  while (static_cast<std::int64_t>(text.size()) < bytes) text += "lorem ipsum dolor sit amet ";
  text.resize(static_cast<std::size_t>(bytes));
  return text;
}

// A note of paragraphs of `perParagraph` units, unit(0), unit(1), ..., as many as the memo
// limit holds.
template <class Unit>
std::string atTheLimit(const std::string& tables, Unit unit, int perParagraph = 40) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + tables + "\n";
  for (int i = 0;; ++i) {
    const std::string next = unit(i) + (i % perParagraph == perParagraph - 1 ? "\\par\n" : "");
    if (rtf.size() + next.size() + 1 > company::kLongestMemo) return rtf + "}";
    rtf += next;
  }
}

enum Shape : std::int64_t { kPlain, kBoldRuns, kColourRuns, kFontSizes, kFontSizesOneParagraph, kNestedGroups };

// 2 to 2 000 half points: 1 to 1 000 points, each run another.
std::string fontSize(int i) { return "{\\fs" + std::to_string(i * 37 % 1999 + 2) + " ab}"; }

std::string shaped(std::int64_t shape) {
  switch (shape) {
    case kPlain: return atTheLimit("", [](int) { return std::string("plain words "); });
    case kBoldRuns: return atTheLimit("", [](int) { return std::string("{\\b ab}cd"); });
    case kColourRuns: {
      std::string colours = "{\\colortbl;";
      for (int c = 1; c <= 16; ++c)
        colours += "\\red" + std::to_string(c * 15) + "\\green0\\blue" + std::to_string(255 - c * 15) + ";";
      return atTheLimit(colours + "}", [](int i) { return "{\\cf" + std::to_string(i % 16 + 1) + " ab}"; });
    }
    case kFontSizes: return atTheLimit("", fontSize);
    case kFontSizesOneParagraph: return atTheLimit("", fontSize, std::numeric_limits<int>::max());
    default:  // groups 20 deep, each level turning bold or italic off or on
      return atTheLimit("", [](int i) {
        std::string nested;
        for (int depth = 0; depth < 20; ++depth) nested += depth % 2 ? "{\\i " : "{\\b0 ";
        return nested + "x" + std::to_string(i % 10) + std::string(20, '}');
      });
  }
}

using Memo = std::string (*)(std::int64_t);

void Read(benchmark::State& state, Memo make) {
  const std::string memo = make(state.range(0));
  for (auto _ : state) {
    QTextDocument document;
    ui::MemoToDocument(memo, document);
    benchmark::DoNotOptimize(document.characterCount());
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(memo.size());
}

void Show(benchmark::State& state, Memo make) {
  const std::string memo = make(state.range(0));
  QTextBrowser browser;
  browser.resize(600, 400);
  browser.show();
  QApplication::processEvents();
  for (auto _ : state) {
    ui::MemoToDocument(memo, *browser.document());
    QApplication::processEvents();
    benchmark::DoNotOptimize(browser.document()->pageCount());
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(memo.size());
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunQtBenchmarks(argc, argv, [](int, char**) {
    for (auto* run : {benchmark::RegisterBenchmark("read", Read, note), benchmark::RegisterBenchmark("show", Show, note)})
      run->RangeMultiplier(2)->Range(1500, 12000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
    benchmark::RegisterBenchmark("read_font_table", Read, fontTable)  // 1 440 fonts: 58 KB, within the limit
        ->RangeMultiplier(2)
        ->Range(180, 1440)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
    benchmark::RegisterBenchmark("show_one_paragraph", Show, longParagraph)
        ->Arg(10 * 1024)
        ->Arg(static_cast<std::int64_t>(company::kLongestMemo))
        ->Arg(100 * 1024)
        ->Unit(benchmark::kMillisecond);
    // Two shows each: the font sizes' note took many seconds a show.
    const std::pair<const char*, Shape> shapes[] = {{"show_at_limit/plain", kPlain},
                                                    {"show_at_limit/bold_runs", kBoldRuns},
                                                    {"show_at_limit/colour_runs", kColourRuns},
                                                    {"show_at_limit/font_sizes_1_to_1000", kFontSizes},
                                                    {"show_at_limit/font_sizes_one_paragraph", kFontSizesOneParagraph},
                                                    {"show_at_limit/nested_groups", kNestedGroups}};
    for (const auto& [name, shape] : shapes)
      benchmark::RegisterBenchmark(name, Show, shaped)->Arg(shape)->Iterations(2)->Unit(benchmark::kMillisecond);
    return 0;
  });
}

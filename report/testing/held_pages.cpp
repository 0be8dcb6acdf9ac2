/*
 * Runs a report definition through an engine that discards its output and keeps its pages, and
 * wraps a header event to record the most pages still holding items.
 */
#include "report/testing/held_pages.h"

#include <algorithm>

namespace report::testing {
namespace {

class Recorder : public TReportEngine {
 protected:
  void output(const Document&) override {}
};

}  // namespace

Document RecordPages(const ReportDefinition& definition) {
  Recorder recorder;
  static_cast<ReportDefinition&>(recorder) = definition;
  recorder.Execute();
  return recorder.document();
}

void WatchHeldPages(ReportDefinition& definition, std::size_t& mostHeld) {
  // The previous header is captured by value and still runs first; mostHeld is captured by
  // reference and must outlive the run.
  definition.OnPrintHeader = [header = definition.OnPrintHeader, &mostHeld](TCanvas& canvas) {
    if (header) header(canvas);
    const auto& pages = canvas.document().pages;
    const auto held = std::count_if(pages.begin(), pages.end(), [](const Page& page) { return !page.items.empty(); });
    mostHeld = std::max(mostHeld, static_cast<std::size_t>(held));
  };
}

}  // namespace report::testing

/*
 * Helpers for the code-drawn reports: load a canvas's tab stops from Column lists, reset the
 * body's font and cursor, and build tab-separated rows.
 */
#include "reports/report_columns.h"

namespace reports {

void SaveColumns(report::TCanvas& canvas, int set, const std::vector<Column>& columns, std::uint8_t lines) {
  canvas.ClearTabs();
  // Each tab's sides are the union of its own lines and the shared lines.
  for (const Column& c : columns) canvas.SetTab(c.position, c.justify, c.width, 2, c.lines | lines, 0);
  canvas.SaveTabs(set);
}

void StartBody(const ReportRun& run, report::TCanvas& canvas, double top) {
  canvas.SetFont(run.font(), 9);
  canvas.SetTopMargin(top);
  canvas.Home();
  canvas.SetBold(false);
}

// The leading tab puts the first column at the first tab stop too.
QString Row(const QStringList& columns) { return "\t" + columns.join('\t'); }

}  // namespace reports

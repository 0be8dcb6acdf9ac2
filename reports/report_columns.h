#pragma once
// Column tabs of the code-drawn reports: position and width in inches, justification, and
// whether the column carries a rule under (or over) its text. Every tab has an inner margin
// of 0.02.
#include <QStringList>
#include <vector>

#include "report/canvas.h"
#include "reports/report_run.h"

namespace reports {

// Right-justified, short for the reports' column tables.
inline constexpr report::Justify R = report::Justify::Right;

struct Column {
  double position, width;
  report::Justify justify = report::Justify::Left;
  std::uint8_t lines = 0;  // TCanvas box sides
};

// Clears the tabs, sets `columns`, each with its lines and `lines` besides, and saves them
// as tab set `set`.
void SaveColumns(report::TCanvas& canvas, int set, const std::vector<Column>& columns, std::uint8_t lines = 0);

// After a report's column titles: the body's font (9 points), its top margin, the cursor at
// its start, bold off.
void StartBody(const ReportRun& run, report::TCanvas& canvas, double top);

// One line of columns: a tab before each.
QString Row(const QStringList& columns);

}  // namespace reports

#include "reports/report_columns.h"

namespace reports {

void SaveColumns(report::TCanvas& canvas, int set, const std::vector<Column>& columns, std::uint8_t lines) {
  canvas.ClearTabs();
  for (const Column& c : columns) canvas.SetTab(c.position, c.justify, c.width, 2, c.lines | lines, 0);
  canvas.SaveTabs(set);
}

QString Row(const QStringList& columns) { return "\t" + columns.join('\t'); }

}  // namespace reports

/*
 * Holds a fixed table of label sheet geometries and finds one by name. It also lays labels out on
 * a canvas. The shell copies a sheet's geometry into its fields. Print then walks the label
 * positions row by row, setting the canvas margins to each label's rectangle before the print
 * callback runs, and asks the after-label callback whether to go on.
 */
#include "report/label_shell.h"

namespace report {

const std::vector<LabelSheet>& LabelSheets() {
  static const std::vector<LabelSheet> sheets = {
      {"Avery Address 5160", 3, 10, 2.625, 1, 2.75, 1, 0.188, 0.5},
      {"Avery Address 5260", 3, 10, 2.625, 1, 2.75, 1, 0.188, 0.5},
      {"Avery Address 5161", 2, 10, 4, 1, 4.188, 1, 0.156, 0.5},
      {"Avery Address 5261", 2, 10, 4, 1, 4.188, 1, 0.156, 0.5},
      {"Avery Address 5162", 2, 7, 4, 1.333, 4.188, 1.333, 0.156, 0.833},
      {"Avery Address 5262", 2, 7, 4, 1.333, 4.188, 1.333, 0.156, 0.833},
      {"Avery Address 5660", 3, 10, 2.833, 1, 2.833, 1, 0, 0.5},
      {"Avery Address 5661", 2, 10, 4.25, 1, 4.25, 1, 0, 0.5},
      {"Avery Shipping 5163", 2, 5, 4, 2, 4.188, 2, 0.156, 0.5},
      {"Avery Shipping 5164", 2, 3, 4, 3.333, 4.188, 3.333, 0.156, 0.5},
  };
  return sheets;
}

const LabelSheet* FindLabelSheet(const std::string& name) {
  for (const LabelSheet& sheet : LabelSheets())
    if (sheet.name == name) return &sheet;
  return nullptr;
}

// The default name is in the table, so this lookup finds a sheet.
TLabelShell::TLabelShell() { ApplySheet(*FindLabelSheet(kDefaultLabelSheet)); }

void TLabelShell::ApplySheet(const LabelSheet& s) {
  LabelsAcross = s.across;
  LabelsDown = s.down;
  LabelWidth = s.width;
  LabelHeight = s.height;
  SpacingWidth = s.pitchAcross;
  SpacingHeight = s.pitchDown;
  LeftOffset = s.leftOffset;
  TopOffset = s.topOffset;
}

void TLabelShell::Print(TCanvas& canvas) {
  if (OnBeforeLabels) OnBeforeLabels(canvas);
  // OnBeforeLabels still runs when there is nothing to lay out.
  if (LabelsAcross < 1 || LabelsDown < 1 || !OnPrintLabel) return;
  const double paperWidth = canvas.PageWidth();
  int column = 0, row = 0;
  for (;;) {
    const double left = LeftOffset + column * SpacingWidth;
    const double top = TopOffset + row * SpacingHeight;
    // The label is the section; its text may run below it rather than break the page.
    canvas.SetMargins({left, top, paperWidth - (left + LabelWidth), 0});
    canvas.Home();
    OnPrintLabel(canvas);
    // Without OnAfterLabel, exactly one label is printed.
    if (!OnAfterLabel || !OnAfterLabel(canvas)) break;
    if (++column == LabelsAcross) {
      column = 0;
      if (++row == LabelsDown) {
        row = 0;
        // A new page starts only when another label follows, so a run that ends on a sheet's last
        // label adds no blank page.
        canvas.NewPage();
      }
    }
  }
}

}  // namespace report

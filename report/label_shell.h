#pragma once
// TLabelShell: prints labels on sheets, row by row and left to right, through any engine's
// canvas. For each label the canvas's section is set to the label (Home is its top-left
// corner) before OnPrintLabel draws it; OnAfterLabel says whether another label follows.
#include <functional>
#include <string>
#include <vector>

#include "report/canvas.h"

namespace report {

struct LabelSheet {
  std::string name;
  int across, down;
  double width, height;              // one label
  double pitchAcross, pitchDown;     // from one label's corner to the next
  double leftOffset, topOffset;      // the first label's corner on the paper
};

// The sheets users can choose; the first is the default.
const std::vector<LabelSheet>& LabelSheets();
inline constexpr char kDefaultLabelSheet[] = "Avery Address 5160";
const LabelSheet* FindLabelSheet(const std::string& name);

class TLabelShell {
 public:
  TLabelShell();

  int LabelsAcross, LabelsDown;
  double LabelWidth, LabelHeight;
  double SpacingWidth, SpacingHeight;  // horizontal and vertical pitch
  double LeftOffset, TopOffset;

  std::function<void(TCanvas&)> OnBeforeLabels;
  std::function<void(TCanvas&)> OnPrintLabel;
  std::function<bool(TCanvas&)> OnAfterLabel;  // true: another label follows

  void ApplySheet(const LabelSheet& sheet);

  // Prints the labels on `canvas` (from a report's OnPrint); a sheet that is full starts a
  // new page. Does nothing when the geometry has no label.
  void Print(TCanvas& canvas);
};

}  // namespace report

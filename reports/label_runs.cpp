/*
 * Connects label and envelope printing to the report engine. The shell's numbers become a label
 * form's texts, the texts are read back into the shell, and the form's paper is given to the
 * report. Label runs share a row counter between the shell's events: it is reset before the
 * labels, read to print a row, and advanced after each label until the queue ends. Envelope runs
 * print one page for each row, with an optional return address.
 */
#include "reports/label_runs.h"

#include <charconv>
#include <memory>

#include "ui/table_text.h"

namespace reports {

namespace {

// The shortest fixed text that reads back as the value: never an exponent, which the edits
// would read as other digits.
std::string NumberText(double value) {
  char text[400];
  // Fixed form never uses an exponent: 0.001 stays "0.001" rather than "1e-03".
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

void PrintLines(report::TCanvas& canvas, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) canvas.Println(ui::fromTable(line));
}

// The lines start at the offsets, the first line's top on the top offset.
void PrintBlock(report::TCanvas& canvas, const company::FontChoice& font, double left, double top,
                const std::vector<std::string>& lines) {
  canvas.SetFont(font.name, font.size);
  // The left and top margins place the block, and Home moves to their corner.
  canvas.SetMargins({left, top, 0, 0});
  canvas.Home();
  PrintLines(canvas, lines);
}

}  // namespace

std::vector<std::string> LabelTypes() {
  std::vector<std::string> types;
  for (const report::LabelSheet& sheet : report::LabelSheets()) types.push_back(sheet.name);
  types.push_back(company::kCustomLabelSize);
  return types;
}

void ApplyLabelType(company::LabelForm& form, report::TLabelShell& shell, const std::string& type) {
  // A type with no sheet leaves the shell's settings unchanged, and the form then shows its
  // current values.
  if (const report::LabelSheet* sheet = report::FindLabelSheet(type)) shell.ApplySheet(*sheet);
  form.labelType = type;
  form.marginLeft = NumberText(shell.LeftOffset);
  form.marginTop = NumberText(shell.TopOffset);
  form.spacingH = NumberText(shell.SpacingWidth);
  form.spacingV = NumberText(shell.SpacingHeight);
  form.columns = std::to_string(shell.LabelsAcross);
  form.rows = std::to_string(shell.LabelsDown);
}

void CopyLabelEdits(const company::LabelForm& form, report::TLabelShell& shell) {
  // The offsets are copied in order. At the first text that does not read as a number the copy
  // stops, leaving that value, the later ones and both counts unchanged.
  for (auto [text, value] : {std::pair{&form.marginLeft, &shell.LeftOffset}, std::pair{&form.marginTop, &shell.TopOffset},
                             std::pair{&form.spacingH, &shell.SpacingWidth}, std::pair{&form.spacingV, &shell.SpacingHeight}}) {
    const auto number = company::ReadNumber(*text);
    if (!number) return;
    *value = *number;
  }
  // The counts follow the same rule: the copy stops at the first text that does not read as a
  // count.
  for (auto [text, value] : {std::pair{&form.columns, &shell.LabelsAcross}, std::pair{&form.rows, &shell.LabelsDown}}) {
    const auto count = company::ReadCount(*text);
    if (!count) return;
    *value = *count;
  }
}

void ApplyPaperSize(report::ReportDefinition& report, const company::LabelForm& form) {
  const company::RunPaper paper = company::PaperOfForm(form);
  // A positive paper code wins; otherwise the form's width and height are set directly.
  if (paper.code > 0)
    report.SetPaperCode(paper.code);
  else
    report.SetPaperSize(paper.width, paper.height);
  report.orientation = paper.landscape ? report::Orientation::Landscape : report::Orientation::Portrait;
}

void SetUpLabelRun(report::ReportDefinition& report, report::TLabelShell& shell, const company::LabelForm& form,
                   std::vector<company::QueueRow> rows) {
  // The rows and the counter live in shared pointers so that the events keep them after this call;
  // shell is captured by reference and must outlive the run.
  auto queue = std::make_shared<const std::vector<company::QueueRow>>(std::move(rows));
  auto next = std::make_shared<std::size_t>(0);
  report.margins = {0, 0, 0, 0};
  // The edits are read again and the counter reset each time this event fires, so a repeated run
  // starts again at the first row.
  shell.OnBeforeLabels = [&shell, form, next](report::TCanvas&) {
    CopyLabelEdits(form, shell);
    *next = 0;
  };
  shell.OnPrintLabel = [queue, next, font = form.labelFont](report::TCanvas& canvas) {
    canvas.SetFont(font.name, font.size);
    // The lines start 0.05 inch below the label's position.
    canvas.GotoXY(canvas.XPos(), canvas.YPos() + 0.05);
    PrintLines(canvas, company::LabelLines((*queue)[*next]));
  };
  // Returning false after the last row ends the labels: with 3 rows the event returns true, true
  // and then false.
  shell.OnAfterLabel = [queue, next](report::TCanvas&) { return ++*next < queue->size(); };
  report.OnPrint = [&shell, queue](report::TCanvas& canvas) {
    // An empty queue never starts the shell, so OnPrintLabel never reads a row that does not
    // exist.
    if (!queue->empty()) shell.Print(canvas);
  };
}

void SetUpEnvelopeRun(report::ReportDefinition& report, const company::LabelForm& form,
                      const company::EnvelopeOffsets& offsets, std::vector<company::QueueRow> rows,
                      std::vector<std::string> returnAddress) {
  report.margins = {0, 0, 0, 0};
  // The rows and the return address are moved into the event. Every row after the first starts a
  // new page.
  report.OnPrint = [form, offsets, rows = std::move(rows), returnAddress = std::move(returnAddress)](report::TCanvas& canvas) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) canvas.NewPage();
      // Each block sets its own font and margins; the return block is skipped when dontPrintReturn
      // is set.
      if (!form.dontPrintReturn)
        PrintBlock(canvas, form.returnFont, offsets.returnLeft, offsets.returnTop, returnAddress);
      PrintBlock(canvas, form.deliveryFont, offsets.deliveryLeft, offsets.deliveryTop, company::DeliveryLines(rows[i]));
    }
  };
}

}  // namespace reports

/*
 * Runs a report definition on a TCanvas and hands the finished pages to an engine's own output.
 * Execute ties the canvas's page-start and page-end hooks to the engine: each page records its
 * number, updates the status label, may stop on abort, draws its header and footer, and goes to
 * pageDone as it closes. An abort found during the run unwinds as RunAborted to Execute, which
 * returns false without calling output. The filer engines write each page through a
 * ReportFileWriter made on page one and committed in output; the spool engines then reread that
 * file to write PDF or RTF.
 */
#include "report/engine.h"

#include <QCoreApplication>
#include <QLabel>

#include "report/paged_output.h"
#include "report/paper.h"
#include "report/report_file.h"
#include "report/rtf_export.h"
#include "ui/path_text.h"

namespace report {

namespace {

// Thrown through the report's own code when the run was aborted, so a body that loops
// over records stops at the next page without testing a flag itself.
struct RunAborted {};

}  // namespace

TReportEngine::~TReportEngine() = default;

// A code PaperSizeOfCode does not know leaves the paper as it was.
void ReportDefinition::SetPaperCode(int code) {
  if (const auto size = PaperSizeOfCode(code)) {
    paperCode_ = code;
    paperWidth_ = size->width;
    paperHeight_ = size->height;
  }
}

// A size with a zero or negative side is ignored; any other clears the paper code to 0, marking a
// custom size.
void ReportDefinition::SetPaperSize(double width, double height) {
  if (width <= 0 || height <= 0) return;
  paperCode_ = 0;
  paperWidth_ = width;
  paperHeight_ = height;
}

// The paper is stored upright and swapped here for landscape: 8.5 by 11 becomes a page 11 wide and
// 8.5 high.
PageSetup ReportDefinition::pageSetup() const {
  PageSetup setup;
  const bool landscape = orientation == Orientation::Landscape;
  setup.width = landscape ? paperHeight_ : paperWidth_;
  setup.height = landscape ? paperWidth_ : paperHeight_;
  setup.orientation = orientation;
  setup.paperCode = paperCode_;
  return setup;
}

// Each placeholder is replaced wherever it occurs: "Printing page %p" on page 3 reads "Printing
// page 3".
QString TReportEngine::StatusText() const {
  QString text = StatusFormat;
  text.replace("%p", QString::number(page_));
  text.replace("%d", deviceName());
  text.replace("%t", portName());
  return text;
}

void TReportEngine::UpdateStatus() {
  if (!StatusLabel) return;
  // Carriage returns become newlines so a format of several lines breaks in the label.
  StatusLabel->setText(StatusText().replace(QChar('\r'), QChar('\n')));
  // Lets the status window paint and its Cancel be pressed; the window is modal.
  QCoreApplication::processEvents();
}

// The page number is recorded before the status shows it, and the abort check comes before the
// header, so an aborted run draws no further header.
void TReportEngine::pageStarted(TCanvas& canvas) {
  page_ = canvas.CurrentPage();
  UpdateStatus();
  if (aborted_) throw RunAborted{};
  if (OnPrintHeader) OnPrintHeader(canvas);
}

bool TReportEngine::Execute() {
  // Per-run state is reset so the same engine can be executed again.
  aborted_ = false;
  page_ = 0;
  document_ = {};
  TCanvas canvas(pageSetup(), margins, units);
  canvas.document().title = Title;
  canvas.SetBottomWaste(unprintableBottom());
  // Both hooks capture the local canvas by reference and are used only while it lives.
  canvas.onPageStart = [&] { pageStarted(canvas); };
  canvas.onPageEnd = [&] {
    if (OnPrintFooter) OnPrintFooter(canvas);
    // The page that just ended is the last one in the canvas's document.
    pageDone(canvas.CurrentPage(), canvas.document().pages.back());
  };
  try {
    if (OnBeforePrint) OnBeforePrint(canvas);
    // An abort in OnBeforePrint returns before the canvas starts, so no page hook ever runs.
    if (aborted_) return false;
    canvas.Start();
    if (OnPrintPage) {
      // Each true return opens a new page; false leaves the body on the current page, which Finish
      // closes.
      while (OnPrintPage(canvas)) {
        if (aborted_) throw RunAborted{};
        canvas.NewPage();
      }
    } else if (OnPrint) {
      OnPrint(canvas);
    }
    if (aborted_) throw RunAborted{};
    canvas.Finish();
  } catch (const RunAborted&) {
    return false;
  }
  // The document is taken only after a complete run, so after an abort document() stays empty.
  document_ = canvas.takeDocument();
  output(document_);
  return true;
}

TReportFiler::TReportFiler() = default;
TReportFiler::~TReportFiler() = default;

void TReportFiler::pageDone(int number, Page& page) {
  // A new run starts a new file; an aborted one leaves its writer uncommitted.
  if (number == 1) writer_ = std::make_unique<ReportFileWriter>(reportFile(), Title, pageSetup());
  writer_->AddPage(page);
  // Clearing the page frees its items once written; the document keeps an empty page, so its count
  // stays right.
  page = {};
}

void TReportFiler::output(const Document&) {
  writer_->Commit();
  writer_.reset();
}

std::filesystem::path TReportFiler::reportFile() const { return ui::toPath(FileName); }

// The spool file lies in the engine's temporary directory and is reused by each run.
std::filesystem::path TReportSpool::reportFile() const { return ui::toPath(spool_.filePath("spool.rpt")); }

// The spool file is committed first, then reopened so outputFrom can read its pages one at a time.
void TReportSpool::output(const Document& document) {
  TReportFiler::output(document);
  outputFrom(ReportFile(reportFile()));
}

void TReportPdf::outputFrom(const ReportFile& pages) {
  // The lambda reads each page from the file only when the writer asks for it by number.
  WritePdf(FileName, pages.title(), pages.setup(), pages.pageCount(), [&](int n) { return pages.page(n); });
}

void TReportRtf::outputFrom(const ReportFile& pages) {
  WriteRtfFile(ui::toPath(FileName), pages.setup(), pages.pageCount(), [&](int n) { return pages.page(n); });
}

}  // namespace report

/*
 * Prints report files on a high-resolution QPrinter that is set up by the print dialog or a copy
 * count. PaintPages asks for pages by number through a callback that decodes one page per call,
 * and the free overloads take the page range from the printer itself.
 */
#include "report/printer_engine.h"

#include <QPrintDialog>

#include "report/paged_output.h"
#include "report/report_file.h"

namespace report {

TReportPrinter::TReportPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TReportPrinter::~TReportPrinter() = default;

bool TReportPrinter::ShowPrintDialog(QWidget* parent, int pageCount) {
  QPrintDialog dialog(printer_.get(), parent);
  dialog.setWindowTitle("Print");
  // With no page count, the dialog gets no range bounds and no page range option.
  if (pageCount > 0) {
    dialog.setMinMax(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  }
  return dialog.exec() == QDialog::Accepted;
}

// A zero or negative request still prints one copy.
void TReportPrinter::SetCopies(int copies) { printer_->setCopyCount(std::max(1, copies)); }

double TReportPrinter::unprintableBottom() const {
  const QPageLayout layout = printer_->pageLayout();
  return layout.margins(QPageLayout::Inch).bottom();
}

QString TReportPrinter::deviceName() const {
  return printer_->outputFormat() == QPrinter::PdfFormat ? QString("PDF") : printer_->printerName();
}

QString TReportPrinter::portName() const {
  return printer_->outputFormat() == QPrinter::PdfFormat ? printer_->outputFileName() : printer_->printerName();
}

void TReportPrinter::outputFrom(const ReportFile& pages) { PrintReportFile(*printer_, pages); }

void PrintReportFile(QPrinter& printer, const ReportFile& file, int first, int last) {
  PaintPages(printer, file.setup(), file.pageCount(), first, last, [&](int n) { return file.page(n); });
}

void PrintReportFile(QPrinter& printer, const ReportFile& file) {
  printer.setDocName(QString::fromStdString(file.title()));
  int first = 1, last = file.pageCount();
  // Only a page range with a positive start is used, for example 3 to 5. Otherwise every page from
  // 1 to the page count is printed.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = printer.fromPage();
    last = printer.toPage();
  }
  PrintReportFile(printer, file, first, last);
}

}  // namespace report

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
  if (pageCount > 0) {
    dialog.setMinMax(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  }
  return dialog.exec() == QDialog::Accepted;
}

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

void TReportPrinter::output(const Document& document) {
  printer_->setDocName(QString::fromStdString(document.title));
  const int count = static_cast<int>(document.pages.size());
  int first = 1, last = count;
  if (printer_->printRange() == QPrinter::PageRange && printer_->fromPage() > 0) {
    first = printer_->fromPage();
    last = printer_->toPage();
  }
  PaintPages(*printer_, document.setup, count, first, last, [&](int n) { return document.pages[n - 1]; });
}

void PrintReportFile(QPrinter& printer, const ReportFile& file, int first, int last) {
  PaintPages(printer, file.setup(), file.pageCount(), first, last, [&](int n) { return file.page(n); });
}

}  // namespace report

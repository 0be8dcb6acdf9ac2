#include "reports/report_output.h"

#include <QPrinter>

#include "report/paged_output.h"
#include "report/printer_engine.h"
#include "report/rtf_export.h"

namespace reports {

ReportSpooler::~ReportSpooler() = default;

void ReportSpooler::pageDone(int number, report::Page& page) {
  // A new run starts a new file; an aborted one leaves its writer uncommitted.
  if (number == 1) writer_ = std::make_unique<report::ReportFileWriter>(file_, Title, pageSetup());
  writer_->AddPage(page);
  page = {};
}

void ReportSpooler::output(const report::Document&) {
  writer_->Commit();
  writer_.reset();
}

double ReportSpooler::unprintableBottom() const {
  return Printer ? Printer->pageLayout().margins(QPageLayout::Inch).bottom() : 0;
}

QString ReportSpooler::deviceName() const { return Printer ? Printer->printerName() : QString("Preview"); }
QString ReportSpooler::portName() const { return Printer ? Printer->printerName() : QString("Screen"); }

void PrintReport(const std::filesystem::path& reportFile, QPrinter& printer) {
  const report::ReportFile file(reportFile);
  printer.setDocName(QString::fromStdString(file.title()));
  int first = 1, last = file.pageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = printer.fromPage();
    last = printer.toPage();
  }
  report::PrintReportFile(printer, file, first, last);
}

void WriteReportPdf(const std::filesystem::path& reportFile, const QString& pdfFile) {
  const report::ReportFile file(reportFile);
  report::WritePdf(pdfFile, file.title(), file.setup(), file.pageCount(), [&](int n) { return file.page(n); });
}

void WriteReportRtf(const std::filesystem::path& reportFile, const QString& rtfFile) {
  const report::ReportFile file(reportFile);
  report::WriteRtfFile(rtfFile.toStdString(),
                       report::ExportRtf(file.setup(), file.pageCount(), [&](int n) { return file.page(n); }));
}

}  // namespace reports

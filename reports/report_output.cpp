/*
 * Gives the spooler engine its printer-dependent answers and sends a finished report file either
 * to a printer or to an RTF file. ReportSpooler reads margins and names from its Printer when one
 * is set and falls back to preview values when it is null.
 */
#include "reports/report_output.h"

#include <QPrinter>

#include "report/paged_output.h"
#include "report/printer_engine.h"
#include "report/rtf_export.h"
#include "ui/path_text.h"

namespace reports {

ReportSpooler::ReportSpooler(std::filesystem::path file) : file_(std::move(file)) {
  FileName = ui::fromPath(file_);
}

double ReportSpooler::unprintableBottom() const {
  // Without a printer, as for preview or file output, no bottom is reserved; with one, its bottom
  // margin in inches is used.
  return Printer ? Printer->pageLayout().margins(QPageLayout::Inch).bottom() : 0;
}

QString ReportSpooler::deviceName() const { return Printer ? Printer->printerName() : QString("Preview"); }
QString ReportSpooler::portName() const { return Printer ? Printer->printerName() : QString("Screen"); }

void PrintReport(const std::filesystem::path& reportFile, QPrinter& printer) {
  report::PrintReportFile(printer, report::ReportFile(reportFile));
}

void WriteReportRtf(const std::filesystem::path& reportFile, const std::filesystem::path& rtfFile) {
  const report::ReportFile file(reportFile);
  // The RTF writer fetches pages one by one through the callback, which reads from the local
  // `file`.
  report::WriteRtfFile(rtfFile, file.setup(), file.pageCount(), [&](int n) { return file.page(n); });
}

}  // namespace reports

#pragma once
// TReportPrinter: runs a report to a printer (any CUPS queue, or a PDF file through Qt's
// own PDF printer). The printer and copies come from the system print dialog or are set
// by the caller; copies are handed to the print system once, never repeated by us. The pages
// are spooled to a report file of the engine's own as they are drawn and printed from it one
// at a time, so a report of any length holds one page.
#include <QPrinter>
#include <memory>

#include "report/engine.h"

class QWidget;

namespace report {

class TReportPrinter : public TReportSpool {
 public:
  TReportPrinter();
  ~TReportPrinter() override;
  QPrinter& printer() { return *printer_; }
  // The system print dialog (printer, copies, page range); true when the user confirmed.
  bool ShowPrintDialog(QWidget* parent, int pageCount = 0);
  void SetCopies(int copies);

 protected:
  void outputFrom(const ReportFile& pages) override;
  double unprintableBottom() const override;
  QString deviceName() const override;
  QString portName() const override;

 private:
  std::unique_ptr<QPrinter> printer_;
};

// Prints pages of a report file (the viewer's file printer): `first` to `last` with the
// printer's own copy count and title. Throws ReportFileError or std::runtime_error.
void PrintReportFile(QPrinter& printer, const ReportFile& file, int first, int last);
// The whole file, or the page range chosen in the printer, under the file's title.
void PrintReportFile(QPrinter& printer, const ReportFile& file);

}  // namespace report

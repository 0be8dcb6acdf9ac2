#pragma once
// TReportPrinter: runs a report to a printer (any CUPS queue, or a PDF file through Qt's
// own PDF printer). The printer and copies come from the system print dialog or are set
// by the caller; copies are handed to the print system once, never repeated by us.
#include <QPrinter>
#include <memory>

#include "report/engine.h"

class QWidget;

namespace report {

class TReportPrinter : public TReportEngine {
 public:
  TReportPrinter();
  ~TReportPrinter() override;
  QPrinter& printer() { return *printer_; }
  // The system print dialog (printer, copies, page range); true when the user confirmed.
  bool ShowPrintDialog(QWidget* parent, int pageCount = 0);
  void SetCopies(int copies);

 protected:
  void output(const Document& document) override;
  double unprintableBottom() const override;
  QString deviceName() const override;
  QString portName() const override;

 private:
  std::unique_ptr<QPrinter> printer_;
};

// Prints pages of a report file (the viewer's file printer): `first` to `last` with the
// printer's own copy count and title. Throws ReportFileError or std::runtime_error.
class ReportFile;
void PrintReportFile(QPrinter& printer, const ReportFile& file, int first, int last);

}  // namespace report

#pragma once
// Where a built-in report goes. The run always writes its pages to a report file, each page
// as soon as it is drawn, so a report of any length holds one page in memory; the finished
// file is then shown in the viewer, printed, or turned into an RTF or PDF file page by page.
#include <QString>
#include <filesystem>
#include <memory>

#include "report/engine.h"
#include "report/report_file.h"

class QPrinter;

namespace reports {

// An engine writing its pages to `file`; the file appears whole when the run ends, and not
// at all when it is aborted. With a printer it names the printer in its status and keeps its
// pages above the printer's unprintable bottom.
class ReportSpooler : public report::TReportFiler {
 public:
  explicit ReportSpooler(std::filesystem::path file);
  const std::filesystem::path& file() const { return file_; }
  QPrinter* Printer = nullptr;

 protected:
  double unprintableBottom() const override;
  QString deviceName() const override;
  QString portName() const override;

 private:
  std::filesystem::path file_;
};

// The finished report file to a printer (its page range if one was chosen) or to an RTF file,
// written whole or not at all. Throw on failure.
void PrintReport(const std::filesystem::path& reportFile, QPrinter& printer);
void WriteReportRtf(const std::filesystem::path& reportFile, const std::filesystem::path& rtfFile);

}  // namespace reports

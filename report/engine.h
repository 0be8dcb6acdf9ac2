#pragma once
// The report engines. A report is code: the engine raises its events on a TCanvas, records
// the pages and hands the display lists to its output (printer, PDF, report file, RTF).
//
// Events, in order: OnBeforePrint (margins, fonts, the walker's first record); then for
// every page OnPrintHeader at its start and OnPrintFooter at its end; between them the body:
// OnPrintPage once a page while it returns true (a new page follows each true), or else
// OnPrint once for the whole body. Abort (from the status window's Cancel or an event)
// ends the run at the next page or status update; nothing is output, and Aborted() says so.
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "report/canvas.h"

class QLabel;

namespace report {

class ReportFile;
class ReportFileWriter;

// What defines a report run, whichever engine runs it: the events, texts and page settings.
struct ReportDefinition {
  std::function<void(TCanvas&)> OnBeforePrint, OnPrintHeader, OnPrint, OnPrintFooter;
  std::function<bool(TCanvas&)> OnPrintPage;

  std::string Title;
  // %p the page number, %d the device's name, %t its port.
  QString StatusFormat = "Printing page %p";
  QPointer<QLabel> StatusLabel;
  Margins margins;
  Orientation orientation = Orientation::Portrait;
  Units units = Units::Inches;

  // Paper by Windows paper code, or a custom size in inches (given upright).
  void SetPaperCode(int code);
  void SetPaperSize(double width, double height);
  PageSetup pageSetup() const;

 private:
  int paperCode_ = 1;
  double paperWidth_ = 8.5, paperHeight_ = 11;
};

class TReportEngine : public ReportDefinition {
 public:
  virtual ~TReportEngine();

  // Runs the report and outputs it; true when it ran to the end. Errors of the output throw.
  bool Execute();
  void Abort() { aborted_ = true; }
  bool Aborted() const { return aborted_; }
  // The status text as it stands now (the format filled in).
  QString StatusText() const;
  // Shows StatusText() in the status label.
  void UpdateStatus();
  // The pages of the last run; an engine that writes each page as it is drawn keeps them
  // empty (their count stays).
  const Document& document() const { return document_; }

 protected:
  TReportEngine() = default;
  virtual void output(const Document& document) = 0;
  // Each page as soon as it is drawn, footer included. An engine that keeps its pages
  // elsewhere (a report file) may take the items, so the run never holds every page.
  virtual void pageDone(int /*number*/, Page& /*page*/) {}
  virtual double unprintableBottom() const { return 0; }
  virtual QString deviceName() const { return "Preview"; }
  virtual QString portName() const { return "Screen"; }

 private:
  void pageStarted(TCanvas& canvas);

  bool aborted_ = false;
  int page_ = 0;
  Document document_;
};

// Pages to a report file (the preview file or a saved report), each written as soon as it is
// drawn, so a run holds one page whatever the report's length. The file appears whole when
// the run ends, and not at all when it is aborted or fails.
class TReportFiler : public TReportEngine {
 public:
  TReportFiler();
  ~TReportFiler() override;
  QString FileName;

 protected:
  void output(const Document& document) override;
  void pageDone(int number, Page& page) override;
  // The report file the pages go to: FileName.
  virtual std::filesystem::path reportFile() const;

 private:
  std::unique_ptr<ReportFileWriter> writer_;
};

// Pages spooled to a report file of the engine's own as they are drawn and output from it a
// page at a time when the run ends (the page count the footers name is known only then), so a
// run of any length holds one page. FileName names the output, where it is a file.
class TReportSpool : public TReportFiler {
 protected:
  std::filesystem::path reportFile() const override;
  void output(const Document& document) override;
  virtual void outputFrom(const ReportFile& pages) = 0;

 private:
  QTemporaryDir spool_;
};

// The pages to a PDF file, written as they are painted.
class TReportPdf : public TReportSpool {
 protected:
  void outputFrom(const ReportFile& pages) override;
};

// The pages to an RTF file, written as they are converted.
class TReportRtf : public TReportSpool {
 protected:
  void outputFrom(const ReportFile& pages) override;
};

}  // namespace report

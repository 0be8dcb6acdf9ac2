#pragma once
// TReportSystem: runs a report where the user chooses. Its destination dialog ("Report
// Setup") offers the printer (then the system print dialog), a preview in the report viewer
// ("Report Preview") or a file (report/file_destination.h: the company's folder unless the
// name gives one, the format by the extension, named in the dialog; afterwards a message
// names the file); while the report is drawn its status window ("Report Status") shows the
// status text and its Cancel aborts the run.
//
// What it asks the user goes through `dialogs`, which tests replace.
#include <QString>
#include <functional>
#include <optional>

#include "company/session.h"
#include "report/engine.h"

class QPrinter;
class QWidget;

namespace report {

class TReportSystem : public ReportDefinition {
 public:
  enum class Destination { Printer, Preview, File };
  struct Choice {
    Destination destination = Destination::Printer;
    QString fileName;
    int copies = 1;
  };
  struct Dialogs {
    std::function<std::optional<Choice>(QWidget*, const Choice& preset, const QString& title)> destination;
    std::function<bool(QWidget*, QPrinter&)> printer;  // the system print dialog
    std::function<void(QWidget*, const QString& file, const TReportSystem&)> preview;
    std::function<void(QWidget*, const QString&)> error;
    std::function<void(QWidget*, const QString&)> information;  // where a file was written
  };

  explicit TReportSystem(const company::Session& session);

  QString SetupTitle = "Report Setup", StatusTitle = "Report Status", PreviewTitle = "Report Preview";
  QString PreviewStatusFormat = "Generating page %p";
  bool PreviewMaximized = true;
  double PreviewZoom = 100;
  Choice DefaultChoice;
  Dialogs dialogs;
  // Hands the printer to the caller before the run (its name, an output file in tests).
  std::function<void(QPrinter&)> OnSetUpPrinter;

  // Asks for the destination and runs the report there; false when cancelled, aborted or
  // failed (the failure shown). Abort works from the events while it runs.
  bool Execute(QWidget* parent);
  void Abort();
  bool Aborted() const { return aborted_; }
  // The status text the last run ended with.
  QString LastStatus() const { return lastStatus_; }

 private:
  const company::Session& session_;
  TReportEngine* running_ = nullptr;
  bool aborted_ = false;
  QString lastStatus_;
};

}  // namespace report

#pragma once
// What "Print Statements" and "Print Form Letters" share: the form list, the client and
// cycle ranges, the past-due and label choices, and a run of the selected form through the
// window's data module to the printer, the report viewer or (letters) an RTF file.
//
// A run asks the row filter once for each client, queues the labels of the clients printed,
// and tells when no client qualified. The questions and boxes go through `dialogs`, which
// tests replace; by default they are Qt's own and the desktop's program for a file.
#include <QDialog>
#include <functional>
#include <memory>

#include "billing/form_run_progress.h"
#include "company/billing/statement_rules.h"
#include "platform/data/date_time.h"
#include "ui/message_box.h"
#include "ui/window_host.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPrinter;
class QPushButton;

namespace ui {
class DbLookupCombo;
}
namespace qn {
class TQnTable;
}

namespace billing {

class ClientDataModule;
class FormFilesPanel;

class ClientRunWindow : public QDialog {
 public:
  enum class Output { Printer, Preview, RtfFile };
  struct Dialogs {
    ui::MessageDialog information = ui::InformationBox, warning = ui::WarningBox;
    std::function<bool(QWidget*, const QString&)> askYesNo;
    std::function<bool(QWidget*, QPrinter&)> printer;  // the system print dialog
    // The RTF file to write, starting from `initial`; empty when cancelled.
    std::function<QString(QWidget*, const QString& initial)> saveFile;
    std::function<void(QWidget*, const QString& reportFile)> showReport;  // the report viewer, modal
    // Opens the file with the desktop's program for its type; false when there is none.
    std::function<bool(const QString& file)> openFile;
    // The progress of the run, with Cancel: the runner's go-on question.
    std::function<FormGoOn(QWidget*, int total)> progress;
  };

  ~ClientRunWindow() override;

  Dialogs dialogs;
  // The day the balances are aged on; today unless a caller fixes it.
  data::TDateTime Today;

  FormFilesPanel& forms() { return *forms_; }
  // Preview, Print... and To File...
  void BtnPreviewClick(Output output);

 protected:
  // The window's controls, made by its layout.
  struct Controls {
    QGroupBox *formGroup, *clientGroup, *cycleGroup, *optionsGroup;
    ui::DbLookupCombo *first, *last;
    QCheckBox *inactives, *pastDueOnly, *addLabel;
    QComboBox *begCycle, *endCycle;
    QPushButton *preview, *print, *toFile, *close;  // toFile may be null
  };

  ClientRunWindow(ui::WindowHost& host, company::billing::ClientRun kind, QWidget* parent);
  // Fills and connects the controls, embeds the form list and selects `formName` in it.
  void setUp(const Controls& controls, const std::string& formName);
  void showEvent(QShowEvent* event) override;

  ui::WindowHost& host_;

 private:
  std::unique_ptr<ClientDataModule> makeModule() const;
  company::billing::ClientCriteria criteria() const;
  void SetRunning(bool running);
  // Runs the form into the output; nothing is written when no client qualified.
  void runForm(ClientDataModule& module, Output output, QPrinter& printer, const QString& target);

  const company::billing::ClientRun kind_;
  Controls c_{};
  FormFilesPanel* forms_ = nullptr;
  std::unique_ptr<qn::TQnTable> clients_;  // the lookups' list
};

}  // namespace billing

#pragma once
// TFrmInvoices, "Print Invoices": turns the ready slips of a client, cycle and date range into
// invoices, prints them through the chosen invoice form (to a printer, or previews them in
// the report viewer), and, when the user finalizes, bills the slips, posts the invoices,
// raises the invoice counter, queues labels and archives what printed. The criteria are kept
// in the [Invoices] section of the configuration file.
//
// The window holds the company's invoice work tables alone from the moment it opens, so a
// second workstation cannot run invoices meanwhile; it is told so and its window cannot run.
// Opened by the client window, it starts on that client (the session's InvoiceClientID).
#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>
#include <string>

#include "billing/form_run_progress.h"
#include "company/billing/invoice_rules.h"
#include "ui/message_box.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmInvoices;
}
namespace company::billing {
class InvoiceRun;
}  // namespace company::billing
namespace qn {
class TQnTable;
}
namespace ui {
class TFrmStatus;
}

namespace billing {

class FormFilesPanel;

class TFrmInvoices : public QDialog {
  Q_OBJECT

 public:
  // What the window asks and shows; Qt's dialogs and the report viewer by default.
  struct Dialogs {
    ui::MessageDialog warning = ui::WarningBox, information = ui::InformationBox;
    std::function<bool(QWidget*, QPrinter&)> printer;                 // the system print dialog
    std::function<void(QWidget*, const QString& reportFile)> preview;  // the report viewer, modal
    std::function<bool(QWidget*)> finalize;                            // "Finalize Billing": true to finalize
    // The progress of printing `total` invoices, with Cancel: the runner's go-on question.
    std::function<FormGoOn(QWidget*, int total)> progress;
  };

  explicit TFrmInvoices(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmInvoices() override;

  Dialogs dialogs;
  // 1 when opened for one client (the session's InvoiceClientID).
  int Tag = 0;

  FormFilesPanel& Forms() const { return *forms_; }
  // Preview (print false) or Print... (print true).
  void BtnPreviewClick(bool print);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ListDetailOrders();
  void CmBxDetailOrderChange();
  void CkBxInvPerProjClick();
  void EdAmtOverEnter();
  void EdAmtOverExit();
  bool PrepareWorkTables(bool atCreation);
  void SetRunning(bool running);
  bool PrintInvoiceForms(bool print, const company::billing::InvoiceCriteria& criteria);
  void Finalize();
  bool readCriteria(company::billing::InvoiceCriteria& criteria);
  void writeSettings();
  void showStatus(const QString& label, int maximum);
  void stepStatus();

  ui::WindowHost& host_;
  std::unique_ptr<Ui::TFrmInvoices> ui_;
  FormFilesPanel* forms_ = nullptr;
  std::unique_ptr<company::billing::InvoiceRun> run_;  // the work tables, the numbers, the passes
  std::unique_ptr<qn::TQnTable> clients_;  // the client boxes' list
  std::unique_ptr<ui::TFrmStatus> status_;
  std::vector<company::billing::DetailOrder> orders_;
  int detailOrderCode_ = 2;
  bool formOpenFailed_ = false;
  data::TDateTime pickedBegin_ = 0, pickedEnd_ = 0;
  QPrinter printer_{QPrinter::HighResolution};
};

}  // namespace billing

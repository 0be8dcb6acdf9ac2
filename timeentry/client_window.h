#pragma once
// The client window ("FrmClients"): the client list as one card at a time, with the
// address, the client's slips by status range, the billing rates, the notes and custom
// fields, the automatic billings, and the receivables pages: the snapshot of totals with
// its aging chart (computed on request), the invoices with their detail, reprint, deletion
// and payment, and the funds on account with their history.
//
// The window opens its tables in its constructor; when one fails openFailed() is true and
// the window closes itself when first shown. Its "Client" menu (clientMenu()) is for the
// host to show in its menu bar while the window is active. Slips open in the host's
// "FrmTimeSlip" window after the session's slip launch values are set; payments, new
// invoices and reprints in "FrmApplyPmts", "FrmInvoices" and "ReprintInvoice" after the
// session's PaymentClientID, InvoiceClientID or ReprintInvoiceNumber.
#include <QWidget>
#include <functional>
#include <memory>

#include "engine/dataset/qn_table.h"
#include "platform/data/data_source.h"
#include "timeentry/client_boxes.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmClients;
}
class QMenu;
class QAction;
class QPieSeries;

namespace timeentry {

class TFrmClients : public QWidget {
 public:
  explicit TFrmClients(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmClients() override;

  bool openFailed() const { return openFailed_; }
  QMenu* clientMenu() const { return menu_; }

  // The slip status ranges of the slip page, by list position.
  struct StatusRange {
    const char* caption;
    int low, high;
  };
  static const StatusRange kStatusRanges[6];

  qn::TQnTable& clients() { return *tblClient_; }
  qn::TQnTable& slips() { return *tblSlip_; }
  qn::TQnTable& invoices() { return *tblInvoice_; }
  QPieSeries* agingSeries() const { return agingSeries_; }

  // What tests replace: the boxes.
  ClientBoxes boxes;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void openTables();
  void loadCustomFieldCaptions();
  void setTerminology();
  void buildMenu();
  void bindControls();
  void connectCommands();

  void clientScrolled();
  void clientStateChanged();
  bool editing();
  // Asks to save a client in edit; false when the user cancelled.
  bool settleEdit();
  void sortChanged(int position);
  void showListing();

  void newClient();
  void deleteClient();
  void changeClientId();
  void addToLabelQueue();

  void setClientSlipRange();
  void applyStatusRange(int position);
  void slipTitleClicked(int column);
  void markSortedSlipColumn();
  void slipChanged();
  bool slipOfClient();
  void editSlip();
  void newSlip();
  void deleteSlip();
  void searchSlip();
  void openSlipWindow(int mode, long number);

  void fillRateList();
  void editRates();
  void fillAutoBillingList();
  int selectedAutoBillingSlot();
  void editAutoBilling();
  void deleteAutoBilling();

  void buildChart();
  void clearSnapshot();
  void calculateSnapshot();
  void setClientRanges();
  bool invoiceOfClient();
  void invoiceChanged();
  void viewInvoiceDetail();
  void reprintInvoice();
  void deleteInvoice();
  void receivePayment();
  void newInvoice();
  void receiveFunds();
  void showFundBalance();

  std::string clientId();

  ui::WindowHost& host_;
  std::unique_ptr<Ui::TFrmClients> form_;
  std::unique_ptr<qn::TQnTable> tblClient_, tblSlip_, tblInvoice_, tblFund_;
  std::unique_ptr<data::DataSource> dsClient_, dsSlip_, dsInvoice_;
  QPieSeries* agingSeries_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* mnNew_ = nullptr;
  QAction* mnDelete_ = nullptr;
  QAction* mnPrevious_ = nullptr;
  QAction* mnNext_ = nullptr;
  QAction* mnEditSlip_ = nullptr;
  QAction* mnDeleteSlip_ = nullptr;
  bool openFailed_ = false;
  bool shown_ = false;
  int notesSplitterTop_ = 0;
};

}  // namespace timeentry

#pragma once
// The "Receive Payments" window ("FrmApplyPmts"): one payment transaction of one client at a
// time, applied to the client's open invoices by hand (the "Pay" tick, the amount cell) or
// automatically, and saved as a whole (company/billing/payment.h holds the rules).
//
// With the session's PaymentClientID set (the client window opens it so) the window starts
// on that client and clears the value; else the user chooses the client. The transaction
// holds the client's record lock from the choice of the client to its save or cancel.
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "engine/dataset/qn_table.h"
#include "platform/data/currency.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmApplyPmts;
}
class QLineEdit;

namespace billing {

class TFrmApplyPmts : public QDialog {
 public:
  explicit TFrmApplyPmts(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmApplyPmts() override;

  bool openFailed() const { return openFailed_; }
  bool transactionOpen() const { return transaction_; }

  // Closing (Close, Esc, the title bar) asks before an open transaction is abandoned.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool mayClose();
  void connectCommands();
  void chooseClient();
  void amountEntered(QLineEdit* edit);
  void amountLeft(QLineEdit* edit);
  void payClicked(int column);
  void amountCellLeft();
  void showRowAmount();
  void apply();
  void applyCredits();
  void save();
  void cancelTransaction();
  void resetTransaction();
  void setTransactionMode(bool on);
  void showInvoiceColumns();
  data::Currency totalToApply() const;
  void showTotals();
  void information(const QString& text);

  ui::WindowHost& host_;
  std::unique_ptr<Ui::TFrmApplyPmts> form_;
  std::unique_ptr<qn::TQnTable> tblClient_, tblInvoice_, tblWork_;
  std::string preselected_;
  data::Currency fundBalance_, amountOnEnter_;
  bool openFailed_ = false;
  bool transaction_ = false;
  bool shown_ = false;
  bool closing_ = false;
  // The ID last refused: finishing its edit again, as the refusal's box does, says nothing new.
  std::optional<QString> refused_;
};

}  // namespace billing

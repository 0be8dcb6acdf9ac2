#pragma once
// TFrmInvoicePref: the invoice, statement and past-due messages of the Setup record. The
// record is in edit while the dialog shows; closing it by its close box with changes asks
// whether to save them.
#include <QDialog>
#include <memory>

#include "engine/dataset/qn_table.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmInvoicePref;
}

namespace shell {

class TFrmInvoicePref : public QDialog {
 public:
  explicit TFrmInvoicePref(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmInvoicePref() override;

  qn::TQnTable& TblSetup() { return setup_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BtnOkClick();
  void BtnCancelClick();
  bool changed();

  std::unique_ptr<Ui::TFrmInvoicePref> form_;
  qn::TQnTable setup_{"TblSetup"};
  bool decided_ = false;  // Ok or Cancel chose what happens to the changes
};

}  // namespace shell

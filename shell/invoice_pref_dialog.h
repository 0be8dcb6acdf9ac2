#pragma once
// TFrmInvoicePref: the invoice, statement and past-due messages of the Setup record. The
// record is in edit while the dialog shows; closing it by its close box with changes asks
// whether to save them.
#include <memory>

#include "shell/dialog_tables.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmInvoicePref;
}

namespace shell {

class TFrmInvoicePref : public TableDialog {
 public:
  explicit TFrmInvoicePref(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmInvoicePref() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BtnOkClick();
  void BtnCancelClick();
  bool changed();

  std::unique_ptr<Ui::TFrmInvoicePref> form_;
  bool decided_ = false;  // Ok or Cancel chose what happens to the changes
};

}  // namespace shell

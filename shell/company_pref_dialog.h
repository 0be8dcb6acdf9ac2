#pragma once
// TFrmCompanyPref: the company's Setup record (address, tax rate, accounting basis, ledger
// accounts) and the next slip and invoice numbers of its Track record, which only grow.
// On Ok the Setup record is posted, CurrentCompanyName follows COMPNAME, and the typed
// numbers are stored where they are higher than the stored ones read under the Track
// record's lock (company/counters.h); the host then shows the company name in its caption.
#include <memory>

#include "shell/dialog_tables.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmCompanyPref;
}

namespace shell {

class TFrmCompanyPref : public TableDialog {
 public:
  explicit TFrmCompanyPref(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmCompanyPref() override;

 private:
  void FormCreate();
  void BtnOkClick();
  void BtnCancelClick();
  void storeCounters();

  std::unique_ptr<Ui::TFrmCompanyPref> form_;
  ui::WindowHost& host_;
};

}  // namespace shell

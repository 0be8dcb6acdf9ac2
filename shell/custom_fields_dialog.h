#pragma once
// TFrmCustomFields: the captions of the ten client custom fields, USERFIELD1 to USERFIELD9
// and USERFIELD0 of the Setup record. Client windows opened later read them; the host tells
// open client windows after an accepted dialog.
#include <memory>

#include "shell/dialog_tables.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmCustomFields;
}

namespace shell {

class TFrmCustomFields : public TableDialog {
 public:
  explicit TFrmCustomFields(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmCustomFields() override;

 private:
  void BtnOkClick();
  void BtnCancelClick();

  std::unique_ptr<Ui::TFrmCustomFields> form_;
};

}  // namespace shell

#pragma once
// TFrmMenuSecurity: the lowest security level of each rights key shown in the dialog (Menu
// rows marked "Y"), with the descriptions in the user's words.
#include <memory>

#include "shell/dialog_tables.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmMenuSecurity;
}

namespace shell {

class TFrmMenuSecurity : public TableDialog {
 public:
  explicit TFrmMenuSecurity(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmMenuSecurity() override;

 private:
  void FormCreate();
  void Button1Click();

  std::unique_ptr<Ui::TFrmMenuSecurity> form_;
  ui::WindowHost& host_;
};

}  // namespace shell

#pragma once
// TFrmStaffSecurity: the timekeepers' security levels and passwords, on its own Staff
// table component listed by name. A password is never shown: its cell reads "********"
// when one is set, nothing when none; it changes only through the change-password dialog,
// which asks for the current one first. The administrator ("000") always keeps level 9.
#include <memory>

#include "shell/dialog_tables.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmStaffSecurity;
}

namespace shell {

class TFrmStaffSecurity : public TableDialog {
 public:
  explicit TFrmStaffSecurity(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmStaffSecurity() override;
  // The password button: the change-password dialog for the current timekeeper.
  void ChangePassword();

 private:
  void FormCreate();
  void TblEmployeeBeforePost();
  void BtnOkClick();
  void showPassword();

  std::unique_ptr<Ui::TFrmStaffSecurity> form_;
  ui::WindowHost& host_;
};

}  // namespace shell

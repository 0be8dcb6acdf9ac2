#pragma once
// TFrmStaffSecurity: the timekeepers' security levels and passwords, on its own Staff
// table component listed by name. A password is never shown: its cell reads "********"
// when one is set, nothing when none; it changes only through the change-password dialog,
// which asks for the current one first. The administrator ("000") always keeps level 9.
#include <QDialog>
#include <memory>

#include "engine/dataset/qn_table.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmStaffSecurity;
}
namespace ui {
class TPOAPlace;
}

namespace shell {

class TFrmStaffSecurity : public QDialog {
 public:
  explicit TFrmStaffSecurity(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmStaffSecurity() override;

  qn::TQnTable& TblEmployee() { return table_; }
  // The password button: the change-password dialog for the current timekeeper.
  void ChangePassword();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void TblEmployeeBeforePost();
  void BtnOkClick();
  void showPassword();

  std::unique_ptr<Ui::TFrmStaffSecurity> form_;
  ui::WindowHost& host_;
  qn::TQnTable table_{"TblEmployee"};
  std::unique_ptr<ui::TPOAPlace> placement_;
};

}  // namespace shell

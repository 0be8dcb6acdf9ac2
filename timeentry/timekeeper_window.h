#pragma once
// TFrmEmployee: the timekeepers of the installation (Staff is shared by every company) with
// their pay status, password and rates. New IDs must be unique and fit in a file name; the
// administrator and timekeepers that the open company's slips name cannot be deleted.
#include <memory>

#include "timeentry/master_window.h"

class QComboBox;

namespace Ui {
class TimekeeperPages;
}

namespace timeentry {

class TFrmEmployee : public MasterWindow {
 public:
  explicit TFrmEmployee(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmEmployee() override;

 protected:
  void newRecord() override;
  void deleteRecord() override;
  bool saveAllowed() override;
  void setBrowsing(bool browsing) override;

 private:
  void CmBxIndexChange(int entry);
  void Button1Click();
  void showPassword();

  std::unique_ptr<Ui::TimekeeperPages> form_;
  QComboBox* CmBxIndex;
  qn::TQnTable TblEmployeeShadow{"EmployeeShadow"};
  data::DataSource passwordSource_;
};

}  // namespace timeentry

#pragma once
// TFrmActivities: the company's activities with their rates, tax status and the defaults a
// new slip takes from them. An activity that slips use cannot be deleted.
#include <memory>

#include "timeentry/master_window.h"

namespace Ui {
class ActivityPages;
}

namespace timeentry {

class TFrmActivities : public MasterWindow {
 public:
  explicit TFrmActivities(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmActivities() override;

 protected:
  void newRecord() override;
  bool saveAllowed() override;
  void deleteRecord() override;

 private:
  void TaxableCheckBoxClick(bool ticked);

  std::unique_ptr<Ui::ActivityPages> form_;
  qn::TQnTable TblSetup{"Setup"};
};

}  // namespace timeentry

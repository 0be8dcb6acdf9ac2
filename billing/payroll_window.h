#pragma once
// TFrmPayroll, "Update Time Data to Payroll": the timekeeper and date ranges and the form
// (summarized or detailed) of the payroll time export, written as TimeCloc.txt in the
// installed folder. Closes after a run that wrote the file or found nothing to write; stays
// open when the file cannot be written.
#include <QDialog>
#include <functional>
#include <memory>

#include "ui/message_box.h"
#include "ui/window_host.h"

class QLineEdit;

namespace Ui {
class TFrmPayroll;
}
namespace company::billing {
class PayrollExport;
}

namespace billing {

class TFrmPayroll : public QDialog {
  Q_OBJECT

 public:
  // What the window tells; Qt's boxes by default.
  struct Dialogs {
    ui::MessageDialog warning = ui::WarningBox, information = ui::InformationBox;
  };

  explicit TFrmPayroll(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmPayroll() override;

  Dialogs dialogs;

  void BtnOkClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The picker's date; 0 when empty; false (after telling) when it holds no date.
  bool dateOf(QLineEdit* picker, double& day);

  ui::WindowHost& host_;
  std::unique_ptr<Ui::TFrmPayroll> ui_;
  std::unique_ptr<company::billing::PayrollExport> export_;
};

}  // namespace billing

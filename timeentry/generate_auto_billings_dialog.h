#pragma once
// TFrmGenerateTS, "Generate Auto Billings": turns the automatic-billing slots of a client
// range and a cycle range into slips ("&Generate "), or shows the "Proforma Auto Entry
// Report" of those slots in the report viewer ("Print Listing"). Stays open after a run;
// Cancel reads "&Close" after a successful one.
#include <QDialog>
#include <QPageLayout>
#include <functional>
#include <memory>

#include "ui/message_box.h"
#include "ui/window_host.h"

class QPrinter;

namespace Ui {
class TFrmGenerateTS;
}
namespace company {
class AutoBillingRun;
}
namespace ui {
class TPOAPlace;
}

namespace timeentry {

class TFrmGenerateTS : public QDialog {
  Q_OBJECT

 public:
  // What the dialog tells and shows; Qt's boxes and the report viewer by default.
  struct Dialogs {
    ui::MessageDialog warning = ui::WarningBox, information = ui::InformationBox;
    std::function<void(QWidget*, const QString& reportFile)> showReport;  // modal
    // Printer Setup: true when the user confirmed the printer's page layout.
    std::function<bool(QWidget*, QPrinter&)> pageSetup;
  };

  explicit TFrmGenerateTS(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmGenerateTS() override;

  Dialogs dialogs;

  void OKBtnClick(bool listing);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ui::WindowHost& host_;
  std::unique_ptr<Ui::TFrmGenerateTS> ui_;
  std::unique_ptr<company::AutoBillingRun> run_;
  std::unique_ptr<ui::TPOAPlace> placement_;
  // The paper and orientation Printer Setup chose; the listing is laid out on them.
  QPageLayout pageLayout_{QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF()};
};

}  // namespace timeentry

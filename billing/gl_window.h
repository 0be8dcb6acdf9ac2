#pragma once
// TFrmUpdateGL, "Update Balances to G/L". Step 1 takes the receivables tables alone, marks
// the records not yet posted as taken and shows the "Update Ledger Balances Report" in the
// report viewer; step 2 writes glentry.txt into the installed folder and marks the records
// posted, then closes. Closing after step 1 without step 2 asks first and leaves the records
// to the next update. Step 1 runs at most once per window.
#include <QDialog>
#include <functional>
#include <memory>

#include "ui/message_box.h"
#include "ui/window_host.h"

namespace Ui {
class TFrmUpdateGL;
}
namespace company::billing {
class GlUpdate;
struct GlJournal;
}  // namespace company::billing

namespace billing {

class TFrmUpdateGL : public QDialog {
  Q_OBJECT

 public:
  // What the window tells and shows; Qt's boxes and the report viewer by default.
  struct Dialogs {
    ui::MessageDialog warning = ui::WarningBox, information = ui::InformationBox;
    std::function<bool(QWidget*, const QString&)> exitUnfinished;  // true: close anyway
    std::function<void(QWidget*, const QString& reportFile)> showReport;  // modal
  };

  explicit TFrmUpdateGL(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmUpdateGL() override;

  Dialogs dialogs;

  void BtnCalcClick();
  void BtnFinalizeClick();
  // Asks before leaving a step 1 unfinished.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ui::WindowHost& host_;
  std::unique_ptr<Ui::TFrmUpdateGL> ui_;
  std::unique_ptr<company::billing::GlUpdate> update_;
  std::unique_ptr<company::billing::GlJournal> journal_;
};

}  // namespace billing

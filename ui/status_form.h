#pragma once
// TFrmStatus: the status window of long operations, a line naming the current step above a
// progress bar. Callers create it, set Label1 and the bar's maximum and value, show it
// modeless, advance the bar and delete it.
#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;

namespace Ui {
class TFrmStatus;
}

namespace ui {

class TFrmStatus : public QDialog {
 public:
  explicit TFrmStatus(QWidget* parent = nullptr);
  ~TFrmStatus() override;

  QLabel* Label1;
  QProgressBar* ProgressBar1;

 private:
  std::unique_ptr<Ui::TFrmStatus> form_;
};

}  // namespace ui

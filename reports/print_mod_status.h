#pragma once
// TFrmPrintModStatus, "Report Status": the small modal window that runs one built-in report.
// Shown, it runs its engine once, showing the engine's status; Cancel aborts the run between
// pages. Afterwards the button reads "OK" and the status "Report Completed!" (the window
// closes by itself, accepted) or "Report Canceled!" (rejected). A run that failed shows its
// error and counts as cancelled: nothing is previewed or offered as a file.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace report {
class TReportEngine;
}

namespace reports {

class TFrmPrintModStatus : public QDialog {
  Q_OBJECT

 public:
  TFrmPrintModStatus(report::TReportEngine& engine, QWidget* owner = nullptr);

  // How a failed run is told; by default a message box.
  std::function<void(QWidget*, const QString&)> showError;

  QLabel* Label1;
  QPushButton* BitBtn1;
  QTimer* Timer1;

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape or closing the window while the report runs cancels it; the window closes after.
  void reject() override;

 private:
  void run();
  void BitBtn1Click();

  report::TReportEngine& engine_;
  bool ran_ = false, running_ = false;
};

}  // namespace reports

/*
 * Runs a report engine once inside a modal window and shows how it ended. The constructor points
 * the engine's status label at Label1. showEvent defers run() until the window has painted, and
 * run() executes the engine, then renames the button and sets the final status. While running_ is
 * set, Cancel and reject() only abort the engine; after the run they close the window.
 */
#include "reports/print_mod_status.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "report/engine.h"
#include "ui/message_box.h"

namespace reports {

TFrmPrintModStatus::TFrmPrintModStatus(report::TReportEngine& engine, QWidget* owner)
    : QDialog(owner), engine_(engine) {
  setObjectName("FrmPrintModStatus");
  setWindowTitle("Report Status");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel("Printing Status", this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setMinimumSize(220, 110);
  BitBtn1 = new QPushButton("Cancel", this);
  BitBtn1->setObjectName("BitBtn1");
  layout->addWidget(Label1);
  layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
  Timer1 = new QTimer(this);
  Timer1->setInterval(1);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &TFrmPrintModStatus::BitBtn1Click);
  engine_.StatusLabel = Label1;
  showError = [](QWidget* parent, const QString& text) {
    ui::ShowMessage(parent, QMessageBox::Critical, "Report Status", text);
  };
}

void TFrmPrintModStatus::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // ran_ stops a second show of the same window from running the engine again.
  if (ran_) return;
  ran_ = true;
  // After the window has painted: the run processes events between pages.
  QTimer::singleShot(0, this, &TFrmPrintModStatus::run);
}

void TFrmPrintModStatus::run() {
  QString error;
  running_ = true;
  try {
    engine_.Execute();
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
  }
  running_ = false;
  // An exception counts as cancelled, so the caller gets Rejected and uses no output.
  const bool cancelled = engine_.Aborted() || !error.isEmpty();
  BitBtn1->setText("OK");
  engine_.StatusFormat = cancelled ? "\rReport Canceled!" : "\rReport Completed!";
  engine_.UpdateStatus();
  if (!error.isEmpty()) showError(this, error);
  // Success accepts through the single-shot Timer1 once control is back in the event loop; failure
  // rejects at once.
  if (cancelled)
    reject();
  else
    Timer1->start();
}

void TFrmPrintModStatus::reject() {
  // While the engine runs, rejecting only asks it to abort; run() then rejects once Execute
  // returns.
  if (running_)
    engine_.Abort();
  else
    QDialog::reject();
}

void TFrmPrintModStatus::BitBtn1Click() {
  if (BitBtn1->text() == "Cancel")
    engine_.Abort();
  else
    accept();
}

}  // namespace reports

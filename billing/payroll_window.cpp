/*
 * Runs the payroll export dialog. The constructor labels the fields with the session's timekeeper
 * term, restores the detailed or summarized choice from settings, preselects the current month and
 * the full timekeeper range, and opens the export's tables. If opening fails, the flag set here
 * makes showEvent close the dialog. BtnOkClick checks the dates, collects the criteria and builds
 * the lines under a progress bar, then writes them and reports. The destructor saves the radio
 * choice.
 */
#include "billing/payroll_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include "company/billing/payroll.h"
#include "company/helpers.h"
#include "company/settings.h"
#include "ui/message_box.h"
#include "ui/path_text.h"
#include "ui/settings_writes.h"
#include "ui/status_form.h"
#include "ui/table_text.h"
#include "ui_payroll_window.h"

namespace billing {

TFrmPayroll::TFrmPayroll(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::TFrmPayroll>()) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose, false);

  company::Session& session = host_.session();
  // An empty term falls back to "Timekeeper" in every caption.
  const QString timekeeper = ui::fromTable(session.Terms.TermTimekeeper.empty() ? "Timekeeper" : session.Terms.TermTimekeeper);
  ui_->GrpStaff->setTitle(timekeeper + " Range:");
  ui_->RdSummarized->setText("Update Time Summarized Per " + timekeeper);
  ui_->RdDetailed->setText("Update Time Detailed Per " + timekeeper);
  for (QComboBox* box : {ui_->StaffEdit1, ui_->StaffEdit2}) box->setToolTip("Select " + timekeeper);
  // Settings are read only when a settings name is set, and the destructor keeps the same rule.
  if (!session.SettingsIniName.empty())
    (company::Read(company::SettingsFile(session), company::ini_keys::PayrollDetailed) ? ui_->RdDetailed
                                                                                       : ui_->RdSummarized)
        ->setChecked(true);
  const auto [first, last] = company::billing::MonthOf(company::CurrentDate());
  ui_->DateSelect1->setText(QString::fromStdString(data::DateToStr(first)));
  ui_->DateSelect2->setText(QString::fromStdString(data::DateToStr(last)));

  // The flag is cleared first so an earlier window's failure does not close this one.
  session.FormOpenFailed = false;
  export_ = std::make_unique<company::billing::PayrollExport>(session);
  if (!export_->OpenTables()) {
    session.FormOpenFailed = true;
  } else {
    for (const std::string& id : export_->TimekeeperIds()) {
      ui_->StaffEdit1->addItem(ui::fromTable(id));
      ui_->StaffEdit2->addItem(ui::fromTable(id));
    }
    // The end combo takes the last id, so the default range spans every timekeeper; with no ids
    // the index is -1 and the combo is left blank.
    ui_->StaffEdit2->setCurrentIndex(ui_->StaffEdit2->count() - 1);
  }

  connect(ui_->BtnOk, &QPushButton::clicked, this, &TFrmPayroll::BtnOkClick);
  connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmPayroll::~TFrmPayroll() {
  if (host_.session().SettingsIniName.empty()) return;
  ui::WriteSettingsNoThrow([this] {
    ini::IniFile settings = company::SettingsFile(host_.session());
    company::Write(settings, company::ini_keys::PayrollDetailed, ui_->RdDetailed->isChecked());
  });
}

void TFrmPayroll::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui_->StaffEdit1->setFocus();
  // The reject is queued, so the dialog finishes showing before it closes.
  if (host_.session().FormOpenFailed) QTimer::singleShot(0, this, &QDialog::reject);
}

// A blank field gives day 0 and true. Text that cannot be parsed shows a warning, puts focus back
// on the field and returns false, which stops BtnOkClick.
bool TFrmPayroll::dateOf(QLineEdit* picker, double& day) {
  const std::string text = company::Trim(picker->text().toStdString());
  day = 0;
  if (text.empty()) return true;
  try {
    day = data::StrToDate(text);
    return true;
  } catch (const std::exception&) {
    dialogs.warning(this, "'" + picker->text() + "' is not a valid date.");
    picker->setFocus();
    return false;
  }
}

void TFrmPayroll::BtnOkClick() {
  company::billing::PayrollCriteria criteria;
  if (!dateOf(ui_->DateSelect1, criteria.from) || !dateOf(ui_->DateSelect2, criteria.to)) return;
  criteria.beginId = ui::toTable(ui_->StaffEdit1->currentText());
  criteria.endId = ui::toTable(ui_->StaffEdit2->currentText());
  criteria.detailed = ui_->RdDetailed->isChecked();

  std::vector<std::string> lines;
  try {
    ui::TFrmStatus status(this);
    status.Label1->setText("Updating Time Data...");
    // The callback adds one per call, and the bar's maximum is the export's timekeeper count.
    status.ProgressBar1->setMaximum(export_->TimekeeperCount());
    status.ProgressBar1->setValue(0);
    status.show();
    // The status window is painted without letting clicks reach the dialog.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    lines = export_->Lines(criteria, data::DefaultFormatSettings().decimalSeparator,
                           [&status] { status.ProgressBar1->setValue(status.ProgressBar1->value() + 1); });
  } catch (const std::exception& error) {
    dialogs.warning(this, ui::fromTable(error.what()));
    return;
  }
  // When there are no lines, no file is written, but the dialog still closes with accept.
  if (lines.empty()) {
    dialogs.information(this, ui::fromTable("There was no payroll information to update for the selected criteria.  " +
                                            host_.session().Terms.TermTimekeepers +
                                            " without a Social Security Number are left out of the payroll update."));
  } else {
    try {
      export_->Write(lines);
    } catch (const std::exception& error) {
      // A failed write keeps the dialog open so the user can try again.
      dialogs.warning(this, ui::fromTable(error.what()));
      return;
    }
    dialogs.information(this, "The Payroll data has been exported to " + ui::fromPath(export_->FilePath()) + ".");
  }
  accept();
}

}  // namespace billing

/*
 * Converts a slip's start and end times to hours in a fixed-size modal dialog with two time
 * pickers and an hours text box. Every picker change recomputes timeInputHours_ with
 * company::BeginEndHours and rewrites the hours box. Leaving the box only tidies its text with
 * CleanHoursText and leaves timeInputHours_ as it was. done refuses OK while timeInputHours_ is
 * negative and sets it to zero on any other result.
 */
#include "timeentry/slip_time_dialog.h"

#include <QMessageBox>
#include <QScreen>

#include "company/slip_hours.h"
#include "ui/message_box.h"
#include "ui/table_text.h"
#include "ui_slip_time_dialog.h"

namespace timeentry {
namespace {

// Seconds in the day are rounded to the nearest one: 0.375 gives 32400 seconds, which is 9:00.
QTime pickerTime(double dayFraction) { return QTime(0, 0).addSecs(static_cast<int>(dayFraction * 86400 + 0.5)); }
// Seconds are dropped, so 10:20 gives 620 / 1440, about 0.4306.
double dayFraction(const QTime& time) { return (time.hour() * 60 + time.minute()) / 1440.0; }

}  // namespace

TFrmSlipTimeInput::TFrmSlipTimeInput(QWidget* parent) : QDialog(parent), form_(std::make_unique<Ui::TFrmSlipTimeInput>()) {
  form_->setupUi(this);
  setFixedSize(sizeHint());
  connect(form_->BegTime, &QTimeEdit::timeChanged, this, [this] { BegTimeChange(); });
  connect(form_->EndTime, &QTimeEdit::timeChanged, this, [this] { BegTimeChange(); });
  connect(form_->EdHours, &QLineEdit::editingFinished, this, [this] { EdHoursExit(); });
  connect(form_->Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(form_->Button2, &QPushButton::clicked, this, &QDialog::reject);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  form_->BegTime->setFocus();
}

TFrmSlipTimeInput::~TFrmSlipTimeInput() = default;

void TFrmSlipTimeInput::SetSlipTimes(const std::string& begin, const std::string& end, const QString& hours) {
  // A valid time changes its picker and so fires BegTimeChange, which writes the hours box; the
  // given hours text is set last so it replaces that text.
  if (const auto time = company::ReadTimeOfDay(begin)) form_->BegTime->setTime(pickerTime(*time));
  if (const auto time = company::ReadTimeOfDay(end)) form_->EndTime->setTime(pickerTime(*time));
  form_->EdHours->setText(hours);
}

std::string TFrmSlipTimeInput::BeginText() const { return company::TimeOfDayText(dayFraction(form_->BegTime->time())); }
std::string TFrmSlipTimeInput::EndText() const { return company::TimeOfDayText(dayFraction(form_->EndTime->time())); }
QString TFrmSlipTimeInput::HoursText() const { return form_->EdHours->text(); }

void TFrmSlipTimeInput::BegTimeChange() {
  // The test expects 9:00 to 10:20 to show "1.33", and 10:00 to 9:30 to show "-30.00".
  timeInputHours_ = company::BeginEndHours(dayFraction(form_->BegTime->time()), dayFraction(form_->EndTime->time()));
  form_->EdHours->setText(ui::fromTable(company::HoursText(timeInputHours_)));
}

void TFrmSlipTimeInput::EdHoursExit() {
  // The test expects "abc" to become "0" and, with "," as the decimal point, "2.25" to become
  // "2,25".
  form_->EdHours->setText(ui::fromTable(company::CleanHoursText(ui::toTable(form_->EdHours->text()))));
}

void TFrmSlipTimeInput::done(int result) {
  if (result != Accepted) {
    timeInputHours_ = 0;
  } else if (timeInputHours_ < 0) {
    ui::ShowMessage(this, QMessageBox::Warning, windowTitle(), "Total Hours cannot be negative.");
    // Returns without closing, so the dialog stays open with its result unchanged.
    return;
  }
  QDialog::done(result);
}

}  // namespace timeentry

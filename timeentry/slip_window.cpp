/*
 * Lets the user enter, edit or view one slip record in the slip table, with client, activity,
 * project and staff tables behind its lookups. The constructor opens the tables, sets up the
 * lookups and connects the controls. On the first show, the session's launch mode decides what
 * happens: load the slip for edit or view, append a new one, or stay empty until New. Most
 * controls are bound to the slip record, but the hours box, the rate list and the internal note
 * are unbound, so Save copies them into the record before posting. Cancel or close discards the
 * record or asks first. The rates_ vector and the CmBxRates entries share indexes, and Timer1
 * ticks timer_ into the hours box and the total.
 */
#include "timeentry/slip_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <algorithm>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/number_search.h"
#include "company/slip_number.h"
#include "platform/data/number_format.h"
#include "timeentry/slip_time_dialog.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/message_box.h"
#include "ui/rtf_text.h"
#include "ui/spell_check_dialog.h"
#include "ui/table_text.h"
#include "ui/window_placement.h"
#include "ui_slip_window.h"

namespace timeentry {
namespace {

// resizeEvent sets the note pages to the window's height less this margin, with a floor of 80. For
// example, a 500-pixel window gives 213 pixels, and a 350-pixel window gives 80, not 63.
constexpr int kNotesMargin = 287;  // the note pages take the window's height less this
const QString kLockedText = "This slip is currently locked by another user or by another window on this computer.";

// Guards every field read on a lookup table, so a closed or empty table gives blank or "No …
// Selected" text instead of a read with no record.
bool hasRecord(data::DataSet& table) { return table.Active() && !table.IsEmpty(); }

std::string trimmedText(data::DataSet& table, const char* field) {
  return hasRecord(table) ? company::Trim(table.FieldByName(field).AsString()) : std::string();
}

// The amount typed into a money box; 0 when it holds no number.
data::Currency typedMoney(const QString& text) {
  // Only a conversion failure becomes zero; any other exception passes to the caller.
  try {
    return data::ParseTypedMoney(ui::toTable(text));
  } catch (const data::ConvertError&) {
    return {};
  }
}

}  // namespace

TFrmTimeSlip::TFrmTimeSlip(ui::WindowHost& host, QWidget* parent)
    : QWidget(parent), host_(host), session_(host.session()), form_(std::make_unique<Ui::TFrmTimeSlip>()) {
  form_->setupUi(this);
  setObjectName("FrmTimeSlip");
  setAttribute(Qt::WA_DeleteOnClose);
  // Placement is kept in the session's settings file. It is restored on the first show and saved
  // by the destructor only when the tables opened.
  placement_ = new ui::TPOAPlace(this);
  ui::UseSettingsFile(*placement_, session_);

  // The labels use the session's own words for client, activity, project and timekeeper, and so do
  // the "No … Selected" texts in showNames.
  const company::Terminology& t = session_.Terms;
  form_->LblClient->setText(ui::fromTable(t.TermClient) + ":");
  form_->LblActivity->setText(ui::fromTable(t.TermActivity) + ":");
  form_->LblProject->setText(ui::fromTable(t.TermProject) + ":");
  form_->LblTimekeeper->setText(ui::fromTable(t.TermTimekeeper) + ":");
  form_->CmBxRateSource->setItems(ui::CodeChoices(company::SlipRateSourceItems()));
  form_->CmBxStatus->setItems(ui::CodeChoices(company::SlipWindowStatusItems()));
  form_->Image1->setPixmap(style()->standardIcon(QStyle::SP_MediaPlay).pixmap(16, 16));
  // Image1 marks a running timer: BtnTimerClick shows it and DisableTimer hides it.
  form_->Image1->hide();
  Timer1.setParent(this);
  Timer1.setObjectName("Timer1");
  // Each timeout runs Timer1Timer, which advances timer_ by one tick.
  Timer1.setInterval(company::SlipTimer::kTickMs);

  // The flag is cleared before the open and set from its result, so whoever creates the window can
  // read the outcome as soon as construction ends. After a failure, lookups and connections are
  // skipped and showEvent closes the window.
  session_.FormOpenFailed = false;
  openTables();
  session_.FormOpenFailed = openFailed_;
  if (openFailed_) return;
  setLookups();
  connectControls();
}

TFrmTimeSlip::~TFrmTimeSlip() {
  // Stopped first, so no tick reaches a window being torn down.
  Timer1.stop();
  if (!openFailed_) ui::SavePlacementNoThrow(*placement_);
  // The controls go before the tables they are bound to.
  DSSlip.SetDataSet(nullptr);
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TFrmTimeSlip::openTables() {
  // The opens short-circuit: the first table that fails skips the rest and the setup below. A
  // false result from RunCommand also counts as a failed open.
  if (!ui::RunCommand([this] {
        openFailed_ = !company::OpenSlipTable(session_, TblSlip) || !company::OpenClientTable(session_, TblClient) ||
                      !company::OpenActivityTable(session_, TblActivity) ||
                      !company::OpenProjectTable(session_, TblProject) || !company::OpenStaffTable(session_, TblStaff);
        if (openFailed_) return;
        company::WaitForSlipAppends(TblSlip);
        TblSlip.SetIndexName("SL_NUMBER");
        TblClient.SetIndexName("NUMBER");
        TblActivity.SetIndexName("ACTIVITY");
        TblStaff.SetIndexName("EMPNUMBER");
        // Projects are indexed by client and follow TblClient's NUMBER, so the project list holds
        // only the current client's projects.
        TblProject.SetIndexName("PJ_CLIENT");
        TblProject.SetMasterSource(&TblClient, "NUMBER");
        // Both money fields are flagged before any value is read or written.
        for (const char* money : {"SL_RATE", "SL_TOTAL"}) TblSlip.FieldByName(money).Money = true;
        // Each lookup table starts on a current record, so showNames and the slip defaults have a
        // row to read.
        TblClient.First();
        TblActivity.First();
        TblStaff.First();
      }))
    openFailed_ = true;
}

void TFrmTimeSlip::setLookups() {
  // Column widths are counted in average character widths of the window font. With c = 7, the
  // client ID column is 175 pixels wide.
  const int c = fontMetrics().averageCharWidth();
  form_->DBLupClient->setList(&TblClient, "NUMBER", {{"NUMBER", "ID", 25 * c}, {"NAME", "Name", 35 * c}});
  form_->DBLupActivity->setList(&TblActivity, "ACTIVITY", {{"ACTIVITY", "Code", 22 * c}, {"DESC", "Description", 60 * c}});
  form_->DBLupProject->setList(&TblProject, "PJ_CODE", {{"PJ_CODE", "Code", 22 * c}, {"PJ_DESC", "Description", 60 * c}});
  // The timekeepers' social security numbers are nobody's business here.
  form_->DBLupTimekeeper->setList(&TblStaff, "EMPNUMBER", {{"EMPNUMBER", "ID", 15 * c}, {"EMPNAME", "Name", 27 * c}});
  form_->DBLupTimekeeper->view()->setMinimumWidth(350);
  // The name boxes follow the lookups' tables from now on.
  TblClient.AfterScroll = [this](data::DataSet&) {
    // The project table follows the client through the master link, so its list is reloaded before
    // the names are shown.
    form_->DBLupProject->reloadList();
    showNames();
  };
  for (qn::TQnTable* table : {&TblActivity, &TblProject, &TblStaff})
    table->AfterScroll = [this](data::DataSet&) { showNames(); };
}

void TFrmTimeSlip::connectControls() {
  DSSlip.SetDataSet(&TblSlip);
  // Every state change of the slip table resets the buttons through DSSlipStateChange.
  DSSlip.OnStateChange = [this](data::DataSource&) { DSSlipStateChange(); };
  connect(form_->BtnSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(form_->BtnCancel, &QPushButton::clicked, this, &TFrmTimeSlip::BtnCancelClick);
  connect(form_->BtnNew, &QPushButton::clicked, this, &TFrmTimeSlip::BtnNewClick);
  connect(form_->BtnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(form_->BtnSpellCheck, &QPushButton::clicked, this, &TFrmTimeSlip::BtnSpellCheckClick);
  connect(form_->BtnTimer, &QPushButton::clicked, this, &TFrmTimeSlip::BtnTimerClick);
  connect(form_->BtnTotalTime, &QToolButton::clicked, this, &TFrmTimeSlip::BtnTotalTimeClick);
  connect(&Timer1, &QTimer::timeout, this, &TFrmTimeSlip::Timer1Timer);
  connect(form_->DBLupClient, &QComboBox::activated, this, &TFrmTimeSlip::DBLupClientChange);
  connect(form_->DBLupActivity, &QComboBox::activated, this, &TFrmTimeSlip::DBLupActivityChange);
  connect(form_->DBLupProject, &QComboBox::activated, this, &TFrmTimeSlip::showNames);
  connect(form_->DBLupTimekeeper, &QComboBox::activated, this, &TFrmTimeSlip::DBLupTimekeeperChange);
  connect(form_->CmBxRateSource, &QComboBox::activated, this, &TFrmTimeSlip::CmBxRateSourceChange);
  connect(form_->CmBxRates, &QComboBox::activated, this, &TFrmTimeSlip::CmBxRatesChange);
  // While a slip is edited, the total follows the rate and the hours as they are typed, and also
  // when the timer or code rewrites them.
  connect(form_->EdHourlyRate, &QLineEdit::textChanged, this, [this] {
    if (IsSlipEditing()) CalculateTotal();
  });
  connect(form_->EdHourlyRate, &QLineEdit::editingFinished, this, &TFrmTimeSlip::EdHourlyRateExit);
  // textEdited fires only for typing, not for setText. So setHoursBox never sets hoursEdited_, and
  // only hours the user changed count as a change to the slip.
  connect(form_->EdTotalTime, &QLineEdit::textEdited, this, [this] { hoursEdited_ = true; });
  connect(form_->EdTotalTime, &QLineEdit::textChanged, this, [this] {
    if (IsSlipEditing()) CalculateTotal();
  });
  connect(form_->EdTotalTime, &QLineEdit::editingFinished, this, &TFrmTimeSlip::EdTotalTimeExit);
  // The filter below watches this lookup's focus to reset ActivityChanged.
  form_->DBLupActivity->installEventFilter(this);
  // Hours: up to four digits, a ":" or a decimal separator, two digits.
  form_->EdTotalTime->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("\\d{0,4}([:.,]\\d{0,2})?")), form_->EdTotalTime));
}

bool TFrmTimeSlip::eventFilter(QObject* watched, QEvent* event) {
  // Each time the activity lookup gains focus, the flag is cleared. Only an activity chosen after
  // that, in DBLupActivityChange, carries its defaults to the next new slip.
  if (watched == form_->DBLupActivity && event->type() == QEvent::FocusIn) ActivityChanged = false;
  return QWidget::eventFilter(watched, event);
}

// A child window has no dialog's default button: Enter that no control took presses Save.
void TFrmTimeSlip::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Only a bare Enter counts, the keypad flag aside. Save must be visible and enabled, which
  // excludes viewing and any state that is not editing.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && form_->BtnSave->isVisible() &&
      form_->BtnSave->isEnabled()) {
    form_->BtnSave->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFrmTimeSlip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs once, on the first show the program itself makes.
  if (event->spontaneous() || shown_) return;
  shown_ = true;
  if (openFailed_) {
    // Queued, so the close happens after the show event has finished.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  ui::RunCommand([this] { showLaunchedSlip(); });
  // The window takes its stored place only after the slip is on screen.
  placement_->RestorePlacement();
}

void TFrmTimeSlip::showLaunchedSlip() {
  LaunchMode = session_.TimeSlipMode;
  bool found = false;
  // The default message; a NumberMismatch from FindNumber replaces it with the table's own text.
  QString missing = "Slip Number " + QString::number(session_.TimeSlipNumber) + " no longer exists.";
  try {
    // Number 0 counts as not found without a search.
    found = session_.TimeSlipNumber != 0 && company::FindNumber(TblSlip, "SL_NUMBER", session_.TimeSlipNumber, "slip");
  } catch (const company::NumberMismatch& mismatch) {
    missing = ui::fromTable(mismatch.what());
  }
  if ((LaunchMode == 1 || LaunchMode == 2) && !found) {
    // Deleted meanwhile by another user: never show, or edit, another slip in its place.
    inform(missing);
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  // The launch client, when given, is made current in the client table before any mode runs.
  if (!session_.TimeSlipClient.empty()) {
    TblClient.FindKey(TblClient.KeyOf({{"NUMBER", session_.TimeSlipClient}}));
  }
  switch (LaunchMode) {
    case 1:
    case 2: {
      // Mode 2 views only. Mode 1 takes the edit lock, and if the lock fails it falls back to
      // viewing after the lock message.
      readOnly_ = LaunchMode == 2;
      if (!readOnly_ && !company::TryEdit(TblSlip, false)) {
        inform(kLockedText);
        readOnly_ = true;
      }
      // A slip only viewed may be billed, which no slip being edited is.
      if (readOnly_) form_->CmBxStatus->setItems(ui::CodeChoices(company::SlipViewStatusItems()));
      // Bound only after the record is in place, so the controls show this slip.
      bindControls(&TblSlip);
      form_->LblSlipNumber->setText("Slip " + slipNumberText());
      form_->DBLupProject->reloadList();
      // The hours box is unbound, so it is filled from SL_HOURS by hand.
      setHoursBox(company::HoursText(TblSlip.FieldByName("SL_HOURS").AsFloat()));
      FillRateList();
      // The stored rate selects its list entry. A rate not in the list gets a one-time entry,
      // unless the source is a fixed amount.
      SelectRateEntry(company::RateText(TblSlip.FieldByName("SL_RATE").AsCurrency()));
      showInternalNote();
      showNames();
      if (readOnly_) {
        // Viewing only: Close on top, nothing that changes the slip.
        auto* buttons = form_->ButtonLayout;
        buttons->removeWidget(form_->BtnClose);
        buttons->insertWidget(0, form_->BtnClose);
        for (QWidget* w : {static_cast<QWidget*>(form_->BtnSave), static_cast<QWidget*>(form_->BtnCancel),
                           static_cast<QWidget*>(form_->BtnNew), static_cast<QWidget*>(form_->BtnTimer),
                           static_cast<QWidget*>(form_->BtnSpellCheck)})
          w->hide();
        // Disables every slip control but keeps it bound, so the slip stays visible.
        EnableSlipControls(false, false);
        form_->BtnClose->setEnabled(true);
      } else {
        // A slip saved with its timer running starts counting again. New and Close are hidden
        // because in mode 1 only Save, Cancel or the title bar end the window.
        resumeTimer();
        form_->BtnNew->hide();
        form_->BtnClose->hide();
        DSSlipStateChange();
      }
      break;
    }
    case 3:
      // Mode 3 appends a new slip at once. Any other mode leaves the window empty with New in
      // focus, since BtnCancelClick outside mode 1 only clears.
      BtnNewClick();
      break;
    default:
      BtnCancelClick();
      form_->BtnNew->setFocus();
  }
}

// Buttons.

bool TFrmTimeSlip::ButtonSaveClick() {
  // Returns true only when the slip was posted. closeEvent relies on this to decide whether the
  // window may close.
  if (!IsSlipEditing()) return false;
  try {
    TblSlip.UpdateRecord();  // what a box still holds
    // Kept for FillNewSlip, which receives it for the next new slip.
    LastSlipDate = TblSlip.FieldByName("SL_DATEBEG").AsDateTime();
    // The slip keeps its own client: a client missing from the table is refused, never
    // replaced by whichever client the table stands on.
    const std::string client = company::Trim(TblSlip.FieldByName("SL_CLIENT").AsString());
    if (client.empty() || !TblClient.FindKey(TblClient.KeyOf({{"NUMBER", client}}))) {
      const QString word = ui::fromTable(session_.Terms.TermClient);
      inform(client.empty()
                 ? "The Form is incomplete.  A " + word + " must be assigned to this slip prior to saving."
                 : "The " + word + " " + ui::fromTable(client) + " of this slip does not exist.  Assign another " +
                       word + " to this slip before saving.");
      form_->DBLupClient->setFocus();
      return false;
    }
    // The client is written back as the client table's trimmed NUMBER.
    TblSlip.FieldByName("SL_CLIENT").SetAsString(trimmedText(TblClient, "NUMBER"));
    if (company::Trim(TblSlip.FieldByName("SL_ACT").AsString()).empty()) {
      inform("The Form is incomplete.  An " + ui::fromTable(session_.Terms.TermActivity) +
             " must be assigned to this slip prior to saving.");
      form_->DBLupActivity->setFocus();
      return false;
    }
    company::ApplyStoreRules(TblSlip, TblActivity);
    // A running timer stamps the slip with timer-on and the current date and time, which
    // resumeTimer reads to add the time the window was closed.
    if (Timer1.isActive()) {
      TblSlip.FieldByName("SL_TIMERON").SetAsInteger(1);
      TblSlip.FieldByName("SL_TMRDATE").SetAsDateTime(company::CurrentDate());
      TblSlip.FieldByName("SL_TMRTIME").SetAsString(company::TimeOfDayText(company::CurrentTime()));
    }
    // The note is rewritten as RTF only when it was changed. An unchanged note, including one
    // shown cut, keeps its stored text.
    if (form_->MemoInternalNotes->document()->isModified())
      TblSlip.FieldByName("SL_DESCINT").SetAsString(ui::DocumentToRtf(*form_->MemoInternalNotes->document()));
    // The box is first normalised, and then the normalised text is read into SL_HOURS.
    setHoursBox(company::ConvertHoursText(ui::toTable(form_->EdTotalTime->text())));
    TblSlip.FieldByName("SL_HOURS").SetAsFloat(company::ReadHours(ui::toTable(form_->EdTotalTime->text())));
    // Read before the post, because posting ends the Insert state.
    const bool added = TblSlip.State() == data::DataSetState::Insert;
    // A false result is shown as the slip-counter message and nothing below runs.
    if (!company::PostSlip(session_, TblSlip)) {
      inform(company::kSlipCounterBusyText);
      return false;
    }
    // The number a new slip was given is the user's handle on it.
    if (added) form_->LblSlipNumber->setText("Slip " + slipNumberText() + " saved.");
  } catch (const std::exception& error) {
    // Any exception is shown and the slip stays as it was, so the user can try again.
    ui::ShowError(error);
    return false;
  }
  hoursEdited_ = false;
  // In mode 1 a save ends the window. Other modes clear the window for the next slip.
  if (LaunchMode == 1) {
    close();
  } else {
    BtnCancelClick();
    form_->BtnNew->setFocus();
  }
  return true;
}

void TFrmTimeSlip::BtnCancelClick() {
  // In mode 1 the slip is dropped and the window closes. closeEvent then finds nothing in edit and
  // lets the close happen.
  if (LaunchMode == 1) {
    cancelSlip();
    close();
    return;
  }
  // Unbound first: the slip the table falls back to must not move the lookups.
  EnableSlipControls(false, true);
  cancelSlip();
  // These three are unbound, so clearing the record does not clear them.
  form_->CmBxRates->clear();
  setHoursBox("");
  form_->MemoInternalNotes->clear();
  // Marked unmodified, so the cleared note does not count as a change to the next slip.
  form_->MemoInternalNotes->document()->setModified(false);
  showNames();
  DSSlipStateChange();
}

void TFrmTimeSlip::cancelSlip() {
  // Shared by Cancel, close and mode 1. It stops the timer, forgets typed hours and drops the
  // record's changes, which also releases the edit lock.
  DisableTimer();
  hoursEdited_ = false;
  ui::RunCommand([this] { TblSlip.Cancel(); });
}

void TFrmTimeSlip::BtnNewClick() {
  ui::RunCommand([&] {
    // Bound only once the new record stands, so that the lookups keep their choices.
    AppendNewSlip();
    EnableSlipControls(true, false);
    form_->DBLupProject->reloadList();
    showNames();
    // Fills the rate list for the new slip's rate source and selects its default rate.
    CmBxRateSourceChange();
  });
  form_->DBLupClient->setFocus();
}

void TFrmTimeSlip::BtnSpellCheckClick() {
  const QString title = "Spell Checker";
  // The invoice note is checked first. The internal note is checked only when it has text. A false
  // result from CheckSpelling stops the check with no completion message.
  form_->PageControl1->setCurrentWidget(form_->TabInvoiceNote);
  if (!ui::CheckSpelling(this, form_->MemoInvoiceNotes, title)) return;
  if (!form_->MemoInternalNotes->document()->isEmpty()) {
    form_->PageControl1->setCurrentWidget(form_->TabInternalNote);
    const bool checked = ui::CheckSpelling(this, form_->MemoInternalNotes, title);
    // The invoice note's tab is shown again once the internal note has been checked.
    form_->PageControl1->setCurrentWidget(form_->TabInvoiceNote);
    if (!checked) return;
  }
  inform("Spell check complete.");
}

void TFrmTimeSlip::closeEvent(QCloseEvent* event) {
  // Closes normally when the tables failed to open or nothing is being edited.
  if (openFailed_ || !IsSlipEditing()) return QWidget::closeEvent(event);
  if (!slipModified()) {
    // An unchanged slip is dropped silently, which releases its lock.
    cancelSlip();
    return QWidget::closeEvent(event);
  }
  // Cancel keeps the slip and the window open, and so stops an exit of the program.
  const auto answer = ui::ShowMessage(this, QMessageBox::Information, QApplication::applicationDisplayName(),
                                      "Do you want to save changes to this Time Slip?",
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return event->ignore();
  if (answer == QMessageBox::Yes) {
    const int mode = LaunchMode;
    LaunchMode = 0;  // the save must not close the window a second time
    const bool saved = ButtonSaveClick();
    LaunchMode = mode;
    // A refused save keeps the slip, and the window, for the user to mend.
    if (!saved) return event->ignore();
  } else {
    cancelSlip();
  }
  QWidget::closeEvent(event);
}

void TFrmTimeSlip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The notes keep a height of at least 80 pixels, however small the window.
  form_->PageControl1->setFixedHeight(std::max(80, height() - kNotesMargin));
}

// The timer and the hours.

void TFrmTimeSlip::BtnTimerClick() {
  // Whether the timer starts or stops depends on SL_TIMERON, not on Timer1.
  if (!IsSlipEditing()) return;
  data::Field& timerOn = TblSlip.FieldByName("SL_TIMERON");
  if (timerOn.AsInteger() == 0) {
    // Counting starts from the hours already in the box. The total-time dialog is disabled while
    // the timer runs, and the slip is set to pending.
    timer_.start(company::ReadHours(ui::toTable(form_->EdTotalTime->text())));
    setHoursBox(company::HoursText(timer_.hours()));
    timerOn.SetAsInteger(1);
    form_->Image1->show();
    form_->BtnTimer->setText("Stop Timer");
    Timer1.start();
    form_->BtnTotalTime->setEnabled(false);
    TblSlip.FieldByName("SL_STATUS").SetAsInteger(company::Pending);
  } else {
    // On stop, the box is normalised and the slip is set to ready to bill.
    timerOn.SetAsInteger(0);
    DisableTimer();
    setHoursBox(company::ConvertHoursText(ui::toTable(form_->EdTotalTime->text())));
    TblSlip.FieldByName("SL_STATUS").SetAsInteger(company::ReadyToBill);
  }
}

void TFrmTimeSlip::DisableTimer() {
  form_->BtnTimer->setText("Start &Timer");
  Timer1.stop();
  form_->Image1->hide();
  // Also used when no timer runs. Total Time is enabled again only while a slip is edited.
  form_->BtnTotalTime->setEnabled(IsSlipEditing());
}

void TFrmTimeSlip::Timer1Timer() {
  timer_.tick();
  // Writing the box also fires its textChanged handler. The direct CalculateTotal call below
  // updates the total as well.
  setHoursBox(company::HoursText(timer_.hours()));
  CalculateTotal();
}

// A slip saved while its timer ran goes on counting, the time it was closed included.
void TFrmTimeSlip::resumeTimer() {
  data::Field& timerOn = TblSlip.FieldByName("SL_TIMERON");
  if (timerOn.AsInteger() != 1) return;
  const auto elapsed = company::HoursSinceStamp(TblSlip.FieldByName("SL_TMRDATE").AsDateTime(),
                                                TblSlip.FieldByName("SL_TMRTIME").AsString(),
                                                company::CurrentDate() + company::CurrentTime());
  // Cleared first because BtnTimerClick starts the timer only when the flag is 0, and it sets the
  // flag back to 1. If the stamp gives no elapsed time, the timer simply stays off.
  timerOn.SetAsInteger(0);
  if (!elapsed) return;
  BtnTimerClick();
  data::Field& hours = TblSlip.FieldByName("SL_HOURS");
  // The time since the stamp is added to the stored hours, and the timer restarts from that sum.
  // For example, 1.5 stored hours and 0.25 hours closed give 1.75.
  hours.SetAsFloat(hours.AsFloat() + *elapsed);
  timer_.start(hours.AsFloat());
  setHoursBox(company::HoursText(timer_.hours()));
}

void TFrmTimeSlip::BtnTotalTimeClick() {
  if (!IsSlipEditing()) return;
  TFrmSlipTimeInput dialog(this);
  // The dialog receives the begin time, end time and current hours. Only an accepted dialog writes
  // all three back.
  dialog.SetSlipTimes(TblSlip.FieldByName("SL_TIMEBEG").AsString(), TblSlip.FieldByName("SL_TIMEEND").AsString(),
                      form_->EdTotalTime->text());
  if (dialog.exec() != QDialog::Accepted) return;
  TblSlip.FieldByName("SL_TIMEBEG").SetAsString(dialog.BeginText());
  TblSlip.FieldByName("SL_TIMEEND").SetAsString(dialog.EndText());
  TblSlip.FieldByName("SL_HOURS").SetAsFloat(company::ReadHours(ui::toTable(dialog.HoursText())));
  setHoursBox(ui::toTable(dialog.HoursText()));
  // Set by hand because setHoursBox is not a user edit.
  hoursEdited_ = true;
}

void TFrmTimeSlip::EdTotalTimeExit() {
  // The box is not normalised while the timer runs, because each tick rewrites it.
  if (IsSlipEditing() && !Timer1.isActive())
    setHoursBox(company::ConvertHoursText(ui::toTable(form_->EdTotalTime->text())));
}

void TFrmTimeSlip::setHoursBox(const std::string& text) { form_->EdTotalTime->setText(ui::fromTable(text)); }

void TFrmTimeSlip::CalculateTotal() {
  // A fixed amount keeps the total the user typed. Otherwise hours × rate: for example, 1.5 hours
  // at 80.00 gives 120.00.
  if (!IsSlipEditing() || rateSource() == company::RateSource::FixedAmount) return;
  const double hours = company::ReadHours(ui::toTable(form_->EdTotalTime->text()));
  const data::Currency total = company::SlipTotal(hours, typedMoney(form_->EdHourlyRate->text()));
  // Written only when it changes, so that showing a slip does not count as changing it.
  data::Field& field = TblSlip.FieldByName("SL_TOTAL");
  if (field.AsCurrency() != total) field.SetAsCurrency(total);
}

// Lookups and rates.

void TFrmTimeSlip::DBLupClientChange() {
  if (!IsSlipEditing()) return;
  // The project belongs to the old client, so it is cleared before the list is reloaded.
  // Taxability and the rate then follow the new client.
  TblSlip.FieldByName("SL_PROJECT").SetAsString("");
  form_->DBLupProject->reloadList();
  showNames();
  company::SetSlipTaxable(TblSlip, TblClient, TblActivity);
  CmBxRateSourceChange();
}

void TFrmTimeSlip::DBLupActivityChange() {
  // Names update even when viewing; defaults apply only while editing.
  showNames();
  if (!IsSlipEditing()) return;
  applyActivityDefaults();
  ActivityChanged = true;
}

void TFrmTimeSlip::applyActivityDefaults() {
  company::ApplyActivityDefaults(TblSlip, TblClient, TblActivity);
  // The rate list is refreshed only when rates come from the activity. The activity's default
  // hours then replace the box, and the total follows.
  if (rateSource() == company::RateSource::Activity) CmBxRateSourceChange();
  if (hasRecord(TblActivity)) setHoursBox(company::HoursText(TblActivity.FieldByName("DEFHOURS").AsFloat()));
  CalculateTotal();
}

void TFrmTimeSlip::DBLupTimekeeperChange() {
  showNames();
  // CmBxRateSourceChange does nothing unless a slip is being edited.
  if (rateSource() == company::RateSource::Timekeeper) CmBxRateSourceChange();
}

company::RateSource TFrmTimeSlip::rateSource() {
  // A closed slip table reads as source 0.
  return static_cast<company::RateSource>(TblSlip.Active() ? TblSlip.FieldByName("SL_RATESRC").AsInteger() : 0);
}

void TFrmTimeSlip::FillRateList() {
  form_->CmBxRates->clear();
  const company::RateSource source = rateSource();
  // The rate source picks the table whose current record lists the rates. Any other source, such
  // as a fixed amount, has no list.
  data::DataSet* record = source == company::RateSource::Timekeeper ? static_cast<data::DataSet*>(&TblStaff)
                          : source == company::RateSource::Client   ? static_cast<data::DataSet*>(&TblClient)
                          : source == company::RateSource::Activity ? static_cast<data::DataSet*>(&TblActivity)
                                                                    : nullptr;
  rates_ = record && hasRecord(*record) ? company::RateEntries(source, *record) : std::vector<company::RateEntry>{};
  for (const company::RateEntry& entry : rates_) form_->CmBxRates->addItem(ui::fromTable(entry.text));
  // No entry is preselected; the callers choose one.
  form_->CmBxRates->setCurrentIndex(-1);
  // A fixed amount turns off the rate box, the rate list and the timer, and makes the total box
  // editable. Other sources do the reverse.
  const bool fixed = source == company::RateSource::FixedAmount;
  const bool editing = IsSlipEditing() && !readOnly_;
  form_->CmBxRates->setEnabled(editing && !fixed);
  form_->EdHourlyRate->setEnabled(editing && !fixed);
  form_->EdHourlyRate->setReadOnly(!editing || fixed);
  form_->EdBillingTotal->setEnabled(editing && fixed);
  form_->EdBillingTotal->setReadOnly(!editing || !fixed);
  form_->BtnTimer->setEnabled(editing && !fixed);
}

void TFrmTimeSlip::CmBxRateSourceChange() {
  if (!IsSlipEditing()) return;
  FillRateList();
  switch (rateSource()) {
    case company::RateSource::FixedAmount:
      company::ApplyFixedAmount(TblSlip, TblActivity);
      DisableTimer();
      break;
    case company::RateSource::Client:
      // The client's default is a rate number; zero rates have no entry.
      selectRate(company::EntryOfRate(rates_, TblClient.FieldByName("B_RATEDEF").AsInteger()));
      break;
    default:
      // Every other source takes its first rate, or none when the list is empty.
      selectRate(rates_.empty() ? -1 : 0);
  }
  CalculateTotal();
}

void TFrmTimeSlip::selectRate(int entry) {
  form_->CmBxRates->setCurrentIndex(entry);
  CmBxRatesChange();
}

void TFrmTimeSlip::CmBxRatesChange() {
  if (!IsSlipEditing()) return;
  const int entry = form_->CmBxRates->currentIndex();
  // Any index outside the list, including -1, writes a zero rate.
  const data::Currency rate =
      entry >= 0 && entry < static_cast<int>(rates_.size()) ? rates_[static_cast<std::size_t>(entry)].rate : data::Currency();
  TblSlip.FieldByName("SL_RATE").SetAsCurrency(rate);
}

void TFrmTimeSlip::EdHourlyRateExit() {
  if (!IsSlipEditing() || rateSource() == company::RateSource::FixedAmount) return;
  // The typed rate is matched to a list entry, or added as a one-time entry.
  SelectRateEntry(company::RateText(typedMoney(form_->EdHourlyRate->text())));
}

// The entry of the rate the box holds, a one-time rate when the list has none; the rate
// itself stays as typed.
void TFrmTimeSlip::SelectRateEntry(const std::string& rateText) {
  int entry = company::FindRateEntry(rates_, rateText);
  // A fixed amount never gets a one-time entry, so its index stays -1.
  if (entry < 0 && rateSource() != company::RateSource::FixedAmount) {
    rates_.push_back(company::OneTimeRateEntry(typedMoney(ui::fromTable(rateText))));
    form_->CmBxRates->addItem(ui::fromTable(rates_.back().text));
    entry = static_cast<int>(rates_.size()) - 1;
  }
  form_->CmBxRates->setCurrentIndex(entry);
}

// A new slip.

void TFrmTimeSlip::AppendNewSlip() {
  form_->LblSlipNumber->clear();  // the last slip's "saved." is not this one's
  TblSlip.Append();
  // The new slip takes its defaults from the lookup tables' current records, the last saved slip's
  // date and today.
  company::FillNewSlip(TblSlip, TblClient, TblActivity, TblStaff, LastSlipDate, company::CurrentDate());
  // New slips start with zero hours, none of them typed by the user.
  setHoursBox(company::HoursText(0));
  hoursEdited_ = false;
  form_->DBLupProject->reloadList();
  showInternalNote();
  showNames();
  // An activity chosen in this window before keeps giving its defaults to the next slip.
  if (ActivityChanged) applyActivityDefaults();
}

void TFrmTimeSlip::EnableSlipControls(bool enable, bool unbind) {
  // When unbinding, controls are unbound before they change state. Otherwise they are rebound
  // afterwards, so disabling alone keeps the slip shown.
  if (unbind) bindControls(nullptr);
  QWidget* const fields[] = {form_->DBLupClient,     form_->DBLupActivity,   form_->DBLupProject,
                             form_->DBLupTimekeeper, form_->CmBxRateSource,  form_->CmBxRates,
                             form_->EdHourlyRate,    form_->EdBillingTotal,  form_->CmBxStatus,
                             form_->DBDate,          form_->CkBxTaxable,     form_->MemoInvoiceNotes,
                             form_->MemoInternalNotes, form_->EdTotalTime,   form_->BtnTotalTime};
  for (QWidget* w : fields) w->setEnabled(enable);
  for (QLineEdit* edit : {static_cast<QLineEdit*>(form_->EdHourlyRate), static_cast<QLineEdit*>(form_->EdBillingTotal),
                          static_cast<QLineEdit*>(form_->DBDate), form_->EdTotalTime})
    edit->setReadOnly(!enable);
  form_->MemoInvoiceNotes->setReadOnly(!enable);
  // The internal note is writable only when enabled and loaded whole.
  form_->MemoInternalNotes->setReadOnly(!enable || !internalNoteWhole_);
  if (!unbind) bindControls(&TblSlip);
}

void TFrmTimeSlip::bindControls(data::DataSet* slip) {
  // A null pointer unbinds every control listed here. The hours box, the rate list and the
  // internal note are never bound.
  form_->DBLupClient->bind(slip, "SL_CLIENT");
  form_->DBLupActivity->bind(slip, "SL_ACT");
  form_->DBLupProject->bind(slip, "SL_PROJECT");
  form_->DBLupTimekeeper->bind(slip, "SL_EMPLOY");
  form_->CmBxRateSource->bind(slip, "SL_RATESRC");
  form_->EdHourlyRate->bind(slip, "SL_RATE");
  form_->EdBillingTotal->bind(slip, "SL_TOTAL");
  form_->CmBxStatus->bind(slip, "SL_STATUS");
  form_->DBDate->bind(slip, "SL_DATEBEG");
  form_->CkBxTaxable->bind(slip, "SL_TAXABLE");
  form_->MemoInvoiceNotes->bind(slip, "SL_DESCCLN");
}

void TFrmTimeSlip::showNames() {
  const company::Terminology& t = session_.Terms;
  const auto show = [](QComboBox* lookup, data::DataSet& table, const char* field, QLineEdit* box,
                       const std::string& term) {
    // A name shows only when the lookup has a selection and its table a record; otherwise the box
    // reads "No <term> Selected".
    box->setText(lookup->currentIndex() >= 0 && hasRecord(table)
                     ? ui::fromTable(company::Trim(table.FieldByName(field).AsString()))
                     : "No " + ui::fromTable(term) + " Selected");
  };
  show(form_->DBLupClient, TblClient, "NAME", form_->EdClient, t.TermClient);
  show(form_->DBLupActivity, TblActivity, "DESC", form_->EdActivity, t.TermActivity);
  show(form_->DBLupProject, TblProject, "PJ_DESC", form_->EdProject, t.TermProject);
  show(form_->DBLupTimekeeper, TblStaff, "EMPNAME", form_->EdTimekeeper, t.TermTimekeeper);
}

// The internal note is rich text, kept as RTF.
void TFrmTimeSlip::showInternalNote() {
  QTextDocument* document = form_->MemoInternalNotes->document();
  // A false result from MemoToDocument means the document holds less than the stored note.
  internalNoteWhole_ = ui::MemoToDocument(TblSlip.FieldByName("SL_DESCINT").AsString(), *document);
  document->setModified(false);
  if (!internalNoteWhole_) form_->MemoInternalNotes->setReadOnly(true);  // what is shown is not the note
}

void TFrmTimeSlip::DSSlipStateChange() {
  // A viewed slip keeps the button layout showLaunchedSlip gave it.
  if (readOnly_) return;
  const bool editing = IsSlipEditing();
  form_->BtnSave->setEnabled(editing);
  form_->BtnCancel->setEnabled(editing);
  form_->BtnTimer->setEnabled(editing && rateSource() != company::RateSource::FixedAmount);
  form_->BtnSpellCheck->setEnabled(editing);
  // New and Close are enabled only when nothing is being edited, so an open slip must be saved or
  // cancelled first.
  form_->BtnNew->setEnabled(!editing);
  form_->BtnClose->setEnabled(!editing);
}

bool TFrmTimeSlip::IsSlipEditing() const {
  return TblSlip.State() == data::DataSetState::Edit || TblSlip.State() == data::DataSetState::Insert;
}

bool TFrmTimeSlip::slipModified() const {
  // Three checks are needed because the hours box and the internal note are unbound, so table
  // changes alone miss them.
  return TblSlip.Modified() || hoursEdited_ || form_->MemoInternalNotes->document()->isModified();
}

QString TFrmTimeSlip::slipNumberText() {
  return QString::number(TblSlip.FieldByName("SL_NUMBER").AsInteger());
}

void TFrmTimeSlip::inform(const QString& text) {
  ui::ShowMessage(this, QMessageBox::Information, QApplication::applicationDisplayName(), text);
}

}  // namespace timeentry

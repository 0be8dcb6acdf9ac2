/*
 * Runs the payment window. The constructor opens the client, invoice and work tables and wires the
 * controls. Choosing a client (typed, picked from the list, or handed over through the session)
 * calls BeginPayment and opens a transaction; Save or Cancel ends it. While transaction_ is set,
 * the entry fields and grid are enabled and the client box and Close are not. Every change to the
 * check, funds, adjustment, a Pay tick or a row amount goes to the company::billing rules and then
 * to showTotals. openFailed_ cuts short showing, closing and destruction.
 */
#include "billing/apply_payments_window.h"

#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include "billing/client_range.h"
#include "company/billing/payment.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/settings.h"
#include "company/user_files.h"
#include "platform/data/date_time.h"
#include "platform/data/number_format.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/message_box.h"
#include "ui/settings_writes.h"
#include "ui/table_text.h"
#include "ui_apply_payments_window.h"

namespace billing {
namespace {

using data::Currency;
namespace pay = company::billing;

// Every money label and amount box in the window gets its text here: the data layer's money
// format, trimmed by company::Trim and converted to Qt text.
QString MoneyText(Currency amount) { return ui::fromTable(company::Trim(data::FormatMoney(amount))); }

// An amount as the user typed it: "(12.50)" and "-12.50" alike, cents exact.
Currency TypedAmount(const QString& text) {
  // Rounding to whole cents keeps totals and the unchanged-value test in amountLeft exact: a typed
  // 12.345 ends at two decimals.
  return Currency::FromDouble(company::ParseAmount(ui::toTable(text))).RoundedToCents();
}

}  // namespace

// The window owns the three tables, and the destructor unbinds every widget from them before they
// go.
TFrmApplyPmts::TFrmApplyPmts(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      form_(std::make_unique<Ui::TFrmApplyPmts>()),
      tblClient_(std::make_unique<qn::TQnTable>("TblClient")),
      tblInvoice_(std::make_unique<qn::TQnTable>("TblInvoice")),
      tblWork_(std::make_unique<qn::TQnTable>("TblInvoiceWk")) {
  form_->setupUi(this);
  setObjectName("FrmApplyPmts");
  company::Session& session = host_.session();
  // The handed-over client waits here until the first show, when showEvent types it into the box
  // and chooses it.
  preselected_ = session.PaymentClientID;
  session.PaymentClientID.clear();  // the main window's next opening chooses for itself
  const QString client = ui::fromTable(session.Terms.TermClient);
  form_->GrpClient->setTitle(" " + client + ": ");
  form_->LblClientID->setText(client + " ID:");
  // Auto Apply starts as last written to the settings file; the destructor writes it back.
  form_->CkBxAutoApply->setChecked(company::Read(company::SettingsFile(session), company::ini_keys::AutoApplyPayments));
  form_->EdDate->setDisplayFormat(QString::fromStdString(data::DefaultFormatSettings().shortDateFormat));
  // The date paid defaults to today and is shown in the default short date format.
  form_->EdDate->setDate(QDate::currentDate());

  tblClient_->HideDeletedRecs = true;
  tblInvoice_->HideDeletedRecs = true;
  // refusal receives the reason the work table could not be made, if there is one.
  std::string refusal;
  // The opens run in order and the first failure stops the rest, so a failed client table never
  // opens the invoice or work table.
  if (!company::OpenClientTable(session, *tblClient_) || !company::OpenInvoiceTable(session, *tblInvoice_) ||
      !pay::OpenPaymentWorkTable(session, *tblWork_, refusal)) {
    // openFailed_ makes showEvent reject the window and the destructor return early. The session
    // is marked as well.
    openFailed_ = true;
    session.FormOpenFailed = true;
    // A table the catalogue refused has been reported by it.
    const std::string unfitId = company::UserFileIdProblem(session);
    // A user ID unfit for a file name is reported first, with the ID itself. Otherwise the work
    // table's refusal follows a fixed lead line. With neither, no box is shown here.
    if (!unfitId.empty())
      information(ui::fromTable(unfitId));
    else if (!refusal.empty())
      information(ui::fromTable("An error occurred creating a temporary invoice file.\n" + refusal));
    return;
  }
  // chooseClient's FindKey and the lookup list both work on the client number index.
  tblClient_->SetIndexName("NUMBER");
  // Typed IDs complete whatever their case: the lookup finds them upper-cased.
  SetUpClientLookup(session, *tblClient_, *form_->ClientEdit1);
  // Overrides the case-sensitive completer that SetUpClientLookup sets up.
  form_->ClientEdit1->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  form_->ClientEdit1->lineEdit()->setMaxLength(40);
  // Starts with no client selected, so nothing is chosen until the user or showEvent does.
  form_->ClientEdit1->setCurrentIndex(-1);
  // These three work-table fields are flagged as money.
  for (const char* money : {"INV_OTOTAL", "INV_UTOTAL", pay::kApplyField}) tblWork_->FieldByName(money).Money = true;
  // Each move between grid rows puts the new current row's amount to apply in the row box. The
  // destructor clears this handler before the table goes.
  tblWork_->AfterScroll = [this](data::DataSet&) { showRowAmount(); };
  connectCommands();
  // Starts idle: controls disabled, amounts zeroed, work table emptied.
  resetTransaction();
}

TFrmApplyPmts::~TFrmApplyPmts() {
  // Edits losing the focus while the window goes must not reach it.
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    edit->disconnect(this);
    edit->removeEventFilter(this);
  }
  // The combo box's own signals are cut as well, so activated no longer reaches chooseClient.
  form_->ClientEdit1->disconnect(this);
  form_->ClientEdit1->setList(nullptr, "", {});  // its client table goes before the box
  tblWork_->AfterScroll = nullptr;
  form_->GridInvoices->setDataSet(nullptr);
  // After a failed open, returns before cancelling, writing settings or deleting the work table.
  if (openFailed_) return;
  // A transaction still open when the window goes cancels the client table's pending change.
  if (transaction_) tblClient_->Cancel();
  // WriteSettingsNoThrow is used because an exception escaping a destructor terminates the
  // program.
  ui::WriteSettingsNoThrow([this] {
    ini::IniFile settings = company::SettingsFile(host_.session());
    company::Write(settings, company::ini_keys::AutoApplyPayments, form_->CkBxAutoApply->isChecked());
  });
  // The work table is closed before its file is deleted.
  tblWork_->Close();
  pay::DeletePaymentWorkTable(host_.session());
}

// Buttons run their handlers through ui::Guarded; client choices run through ui::RunCommand.
void TFrmApplyPmts::connectCommands() {
  auto button = [this](QAbstractButton* b, std::function<void()> handler) {
    connect(b, &QAbstractButton::clicked, this, ui::Guarded(handler));
  };
  button(form_->BtnApply, [this] { apply(); });
  button(form_->BtnApplyCredits, [this] { applyCredits(); });
  button(form_->BtnOk, [this] { save(); });
  button(form_->BtnCancel, [this] { cancelTransaction(); });
  button(form_->BtnClose, [this] { close(); });
  QLineEdit* clientText = form_->ClientEdit1->lineEdit();
  // The focus gone to another window (help, say) is no choice: it comes back to the line.
  connect(clientText, &QLineEdit::editingFinished, this, [this] {
    if (isActiveWindow()) ui::RunCommand([this] { chooseClient(); });
  });
  // Any edit by the user forgets the handed-over client and the last refused ID, so the new text
  // is judged afresh.
  connect(clientText, &QLineEdit::textEdited, this, [this] {
    preselected_.clear();
    refused_.reset();
  });
  // A client picked from the list; Return on typed text is the line's own.
  connect(form_->ClientEdit1, &QComboBox::activated, this, [this](int row) {
    // A negative row is no entry of the list.
    if (row < 0) return;
    preselected_.clear();
    ui::RunCommand([this] { chooseClient(); });
  });
  // All four amount boxes have their text cleaned and selected on focus through eventFilter.
  // Leaving the row box writes to the current grid row; leaving any other box recomputes the
  // totals.
  for (QLineEdit* edit : {form_->EdAmtChk, form_->EdAmtFund, form_->EdAmtAdj, form_->wwDBEdit1}) {
    edit->installEventFilter(this);
    if (edit == form_->wwDBEdit1)
      connect(edit, &QLineEdit::editingFinished, this, ui::Guarded([this] { amountCellLeft(); }));
    else
      connect(edit, &QLineEdit::editingFinished, this, ui::Guarded([this, edit] { amountLeft(edit); }));
  }
  // A grid click reaches payClicked with its column, and only column 0, the Pay tick, acts.
  connect(form_->GridInvoices->view(), &QTableView::clicked, this,
          ui::Guarded([this](const QModelIndex& index) { payClicked(index.column()); }));
  form_->GridInvoices->view()->installEventFilter(this);  // Space ticks "Pay" as a click does
}

void TFrmApplyPmts::information(const QString& text) {
  ui::ShowMessage(this, QMessageBox::Information, windowTitle(), text);
}

// Acts once, on the first show. After a failed open, the reject is posted through a zero timer so
// it runs after the show has finished. A handed-over client is typed into the box and chosen,
// which opens the transaction.
void TFrmApplyPmts::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (openFailed_) {
    QTimer::singleShot(0, this, &QDialog::reject);
    return;
  }
  if (preselected_.empty()) return;
  form_->ClientEdit1->setEditText(ui::fromTable(preselected_));
  ui::RunCommand([this] { chooseClient(); });
}

bool TFrmApplyPmts::eventFilter(QObject* watched, QEvent* event) {
  // The filter is installed only on the four amount boxes, so every line edit reaching this is one
  // of them.
  if (event->type() == QEvent::FocusIn)
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) amountEntered(edit);
  QTableView* grid = form_->GridInvoices->view();
  if (watched == grid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && grid->currentIndex().column() == 0) {
    ui::RunCommand([this] { payClicked(0); });
    // Returning true keeps the Space key from reaching the view.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Choosing the client opens the transaction.

void TFrmApplyPmts::chooseClient() {
  // Opening the list takes the focus from the line: the choice comes when it closes.
  if (transaction_ || closing_ || !form_->ClientEdit1->isEnabled() || form_->ClientEdit1->view()->isVisible()) return;
  // Focus moved to Close means leaving, not choosing. Text that was already refused is not refused
  // again with a second box.
  if (QApplication::focusWidget() == form_->BtnClose || refused_ == form_->ClientEdit1->currentText()) return;
  const company::Terminology& t = host_.session().Terms;
  const std::string typed = company::Trim(ui::toTable(form_->ClientEdit1->currentText()));
  // Blank or space-only text is refused. Remembering it stops the same box from coming back when
  // the focus returns.
  if (typed.empty()) {
    refused_ = form_->ClientEdit1->currentText();
    information("A " + ui::fromTable(t.TermClient) + " must be selected.");
    form_->ClientEdit1->setFocus();
    return;
  }
  // The ID is looked up trimmed and upper-cased, so a typed "payco" finds PAYCO.
  const std::string id = ui::toTable(form_->ClientEdit1->currentText().trimmed().toUpper());
  if (!tblClient_->FindKey(tblClient_->KeyOf({{"NUMBER", id}}))) {
    refused_ = form_->ClientEdit1->currentText();
    information(form_->ClientEdit1->currentText() + " does not exist.  A valid " + ui::fromTable(t.TermClient) +
                " must be selected.");
    form_->ClientEdit1->setFocus();
    return;
  }
  // The box then shows the ID as the table stores it.
  form_->ClientEdit1->setEditText(ui::fromTable(tblClient_->FieldByName("NUMBER").AsString()));
  // BeginPayment is given the client, invoice and work tables and returns the receivable and fund
  // balances.
  const pay::PaymentStart start = ui::Waiting([&] { return pay::BeginPayment(*tblClient_, *tblInvoice_, *tblWork_); });
  // fundBalance_ must be set before setTransactionMode, which enables the funds box only when this
  // balance is above zero.
  fundBalance_ = start.fundBalance;
  form_->LblARBal->setText(MoneyText(start.receivable));
  form_->LblFundBal->setText(MoneyText(fundBalance_));
  setTransactionMode(true);
  showTotals();
  form_->EdRef->setFocus();
}

// Switches the controls between choosing a client and working a transaction. The client box and
// Close are usable only outside one; Save, Cancel and the entry fields only inside.
void TFrmApplyPmts::setTransactionMode(bool on) {
  transaction_ = on;
  form_->ClientEdit1->setEnabled(!on);
  form_->BtnOk->setEnabled(on);
  form_->BtnCancel->setEnabled(on);
  form_->BtnClose->setEnabled(!on);
  for (QWidget* w : std::initializer_list<QWidget*>{form_->EdRef, form_->EdAmtChk, form_->EdDate, form_->EdDesc,
                                                    form_->EdAmtAdj, form_->GridInvoices, form_->wwDBEdit1,
                                                    form_->BtnApply, form_->BtnApplyCredits})
    w->setEnabled(on);
  // The funds box stays disabled with a zero or negative fund balance; with a balance of 25.00 it
  // is enabled.
  form_->EdAmtFund->setEnabled(on && fundBalance_ > Currency());
  // The grid is bound to the work table only during a transaction. Columns are set after the
  // binding, since the grid takes its columns with its dataset.
  form_->GridInvoices->setDataSet(on ? tblWork_.get() : nullptr);
  if (!on) return;
  showInvoiceColumns();
  showRowAmount();
}

// The grid takes its columns with its dataset, which a transaction gives it.
void TFrmApplyPmts::showInvoiceColumns() {
  // Every column is read-only. The Pay column alone is drawn as a check box, and it changes only
  // through payClicked.
  auto column = [](const char* field, const QString& title) {
    ui::GridColumn c;
    c.field = field;
    c.title = title;
    c.readOnly = true;
    c.checkBox = std::string(field) == pay::kPayField;
    return c;
  };
  form_->GridInvoices->setColumns({column(pay::kPayField, "Pay"), column("INV_NUMBER", "Invoice"),
                                   column("INV_DATE", "Date"), column("INV_DUE", "Due Date"),
                                   column("INV_OTOTAL", "Invoice Amount"), column("INV_UTOTAL", "Unpaid"),
                                   column(pay::kApplyField, "Amt to Apply")});
}

// Returns to choosing a client: zeroes the fund balance, the money boxes and the labels, clears
// the reference and description, and empties the work table.
void TFrmApplyPmts::resetTransaction() {
  setTransactionMode(false);
  fundBalance_ = Currency();
  for (QLineEdit* edit : {form_->EdAmtChk, form_->EdAmtFund, form_->EdAmtAdj, form_->wwDBEdit1})
    edit->setText(MoneyText(Currency()));
  for (QLineEdit* edit : {form_->EdRef, form_->EdDesc}) edit->clear();
  for (QLabel* label : {form_->LblARBal, form_->LblFundBal, form_->LblTotalToApply, form_->LblUnappliedAmount})
    label->setText(MoneyText(Currency()));
  pay::EmptyWorkTable(*tblWork_);
}

void TFrmApplyPmts::cancelTransaction() {
  // An edit in progress on the client record is cancelled before the reset; in any other state the
  // table is left alone.
  if (tblClient_->State() == data::DataSetState::Edit) tblClient_->Cancel();
  resetTransaction();
  form_->ClientEdit1->setFocus();
}

// Amounts.

Currency TFrmApplyPmts::totalToApply() const {
  // The check, funds and adjustment as typed, each rounded to cents: a check of 100, funds of 25
  // and an adjustment of -5 give 120.
  return TypedAmount(form_->EdAmtChk->text()) + TypedAmount(form_->EdAmtFund->text()) +
         TypedAmount(form_->EdAmtAdj->text());
}

void TFrmApplyPmts::showTotals() {
  const Currency total = totalToApply();
  form_->LblTotalToApply->setText(MoneyText(total));
  // pay::Unapplied works out the unapplied rest from the work table and the total.
  form_->LblUnappliedAmount->setText(MoneyText(pay::Unapplied(*tblWork_, total)));
  showRowAmount();
}

void TFrmApplyPmts::showRowAmount() {
  // Outside a transaction, or with an empty work table, the row box shows zero.
  const bool row = transaction_ && !tblWork_->IsEmpty();
  form_->wwDBEdit1->setText(MoneyText(row ? tblWork_->FieldByName(pay::kApplyField).AsCurrency() : Currency()));
}

void TFrmApplyPmts::amountEntered(QLineEdit* edit) {
  // The value held on entry is kept so amountLeft can tell whether anything changed.
  amountOnEnter_ = TypedAmount(edit->text());
  edit->setText(ui::fromTable(company::CleanNumberText(ui::toTable(edit->text()))));
  // The text is selected through a zero timer, once the focus event has been handled.
  QTimer::singleShot(0, edit, &QLineEdit::selectAll);
}

void TFrmApplyPmts::amountLeft(QLineEdit* edit) {
  // Outside a transaction, leaving an amount box does nothing.
  if (!transaction_) return;
  Currency value = TypedAmount(edit->text());
  if (edit == form_->EdAmtFund) {
    bool capped = false;
    // CapFunds limits funds to fundBalance_ and reports through capped: typing 40 against a
    // balance of 25 shows 25 and a message.
    value = pay::CapFunds(value, fundBalance_, capped);
    if (capped) information("The Amount of Funds to be applied cannot exceed the available Fund Balance.");
  }
  edit->setText(MoneyText(value));
  // The compare comes after rounding and capping, so tabbing through an unchanged box re-applies
  // nothing.
  if (value == amountOnEnter_) return;
  amountOnEnter_ = value;
  // Auto Apply spreads the whole new total over the rows. Without it, the rows keep their amounts
  // and only the unapplied rest changes.
  if (form_->CkBxAutoApply->isChecked()) pay::AutoApply(*tblWork_, totalToApply());
  showTotals();
}

void TFrmApplyPmts::amountCellLeft() {
  if (!transaction_ || tblWork_->IsEmpty()) return;
  // SetAmountToApply is given the typed amount and the total. In the tests, 500 typed against a 20
  // remainder leaves 20.
  pay::SetAmountToApply(*tblWork_, TypedAmount(form_->wwDBEdit1->text()), totalToApply());
  showTotals();
}

void TFrmApplyPmts::payClicked(int column) {
  if (!transaction_ || column != 0 || tblWork_->IsEmpty()) return;
  // Toggles the current row's Pay flag and lets SetPay set the row's amount from the total. In the
  // tests, ticking invoice 9002 against a 90 check gives it 70.
  pay::SetPay(*tblWork_, !tblWork_->FieldByName(pay::kPayField).AsBoolean(), totalToApply());
  showTotals();
}

void TFrmApplyPmts::apply() {
  // Applies the whole total whether or not Auto Apply is ticked.
  pay::AutoApply(*tblWork_, totalToApply());
  showTotals();
}

void TFrmApplyPmts::applyCredits() {
  pay::ApplyCredits(*tblWork_);
  showTotals();
}

// Save.

void TFrmApplyPmts::save() {
  // Builds the entry from the fields, asks PaymentRefusal for a reason to refuse, asks before
  // depositing any unapplied rest, and then saves.
  if (!transaction_) return;
  pay::PaymentEntry entry;
  entry.reference = ui::toTable(form_->EdRef->text());
  entry.description = ui::toTable(form_->EdDesc->text());
  const QDate date = form_->EdDate->date();
  // The date edit's date is encoded as the data layer's date.
  entry.date = data::EncodeDate(date.year(), date.month(), date.day());
  entry.check = TypedAmount(form_->EdAmtChk->text());
  entry.funds = TypedAmount(form_->EdAmtFund->text());
  entry.adjustment = TypedAmount(form_->EdAmtAdj->text());
  const std::string refusal = pay::PaymentRefusal(*tblWork_, entry);
  // A refusal is shown and leaves the transaction open for correction.
  if (!refusal.empty()) return information(ui::fromTable(refusal));
  // Only a nonzero unapplied amount raises the deposit question; any answer but Yes returns with
  // the transaction still open.
  if (pay::Unapplied(*tblWork_, entry.total()) != Currency() &&
      ui::ShowMessage(this, QMessageBox::Question, windowTitle(),
                      ui::fromTable(pay::DepositQuestion(host_.session().Terms)),
                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  pay::SavedPayment saved;
  // A throw from SavePayment cancels the transaction first and is then rethrown to the caller.
  try {
    saved = pay::SavePayment(host_.session(), *tblClient_, *tblWork_, entry);
  } catch (...) {
    cancelTransaction();  // a failed write ends the transaction; the error is shown
    throw;
  }
  // A refusal from the save itself leaves the transaction open.
  if (!saved.refusal.empty()) return information(ui::fromTable(saved.refusal));
  // The invoice table is refreshed after the save changes invoice balances.
  tblInvoice_->Refresh();
  // Told while the saved payment still shows, before the window empties for the next one.
  information("The payment of " + MoneyText(entry.total()) + " from " + form_->ClientEdit1->currentText() +
              " has been saved.");
  resetTransaction();
  form_->ClientEdit1->setFocus();
}

// Closing.

bool TFrmApplyPmts::mayClose() {
  // With no transaction open, the window closes without a question.
  if (!transaction_) return true;
  // Only a transaction with a reference, a description or a nonzero total raises the question; an
  // untouched one is cancelled silently.
  if (!form_->EdRef->text().isEmpty() || !form_->EdDesc->text().isEmpty() || totalToApply() != Currency()) {
    const auto answer = ui::ShowMessage(
        this, QMessageBox::Question, windowTitle(),
        "The current transaction has not been posted.  Do you want to cancel the transaction and exit?",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // No and Cancel both keep the window open.
    if (answer != QMessageBox::Yes) return false;
  }
  // closing_ is set before the cancel, so the client line, enabled again by the reset, chooses
  // nothing when it loses the focus.
  closing_ = true;
  ui::RunCommand([this] { cancelTransaction(); });
  return true;
}

void TFrmApplyPmts::reject() {
  // After a failed open, the window rejects without asking.
  if (!openFailed_ && !mayClose()) return;
  closing_ = true;  // the client line losing the focus as the window goes chooses nothing
  QDialog::reject();
}

}  // namespace billing

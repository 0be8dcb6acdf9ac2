/*
 * Edits one automatic-billing slot of a client record. The activity, project and timekeeper
 * lookups and the cycle combo are bound to that slot's fields, whose names end in the slot number,
 * so a choice is written to the record as soon as it is made. Hours, rate and total are plain
 * edits that are copied into the record only in done(). The constructor opens the three lookup
 * tables and records any failure in the session's FormOpenFailed flag, which showEvent then acts
 * on. Typing in any amount edit runs recalculate, and the event filter switches each amount
 * between a bare number and its formatted form.
 */
#include "timeentry/auto_billing_dialog.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include "company/auto_billing.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "platform/data/number_format.h"
#include "ui/db_choice.h"
#include "ui/db_lookup_combo.h"
#include "ui/table_text.h"
#include "ui_auto_billing_dialog.h"

namespace timeentry {
namespace {

QString moneyText(data::Currency value) { return ui::fromTable(company::Trim(data::FormatMoney(value))); }
// Typed with "." or the user's decimal separator; nothing readable counts as 0.
double typed(const QLineEdit* edit) {
  try {
    return data::ParseTypedNumber(ui::toTable(edit->text()));
  } catch (const std::exception&) {
    // Any std::exception from the parser, for text such as "abc", yields 0. recalculate and done()
    // then work with 0 instead of failing.
    return 0;
  }
}

}  // namespace

// A slot outside 1..kAutoBillingSlots becomes 1, so names built from slot_, such as D_HOURS1,
// always name a real slot. For example, slot 0 edits slot 1.
TFrmAutoBillings::TFrmAutoBillings(ui::WindowHost& host, qn::TQnTable& client, int slot, QWidget* parent)
    : QDialog(parent), host_(host), client_(client), slot_(slot < 1 || slot > company::kAutoBillingSlots ? 1 : slot),
      ui_(std::make_unique<Ui::TFrmAutoBillings>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(ui::fromTable(company::AutoBillingCaption(slot_)));
  company::Session& session = host_.session();
  const company::Terminology& t = session.Terms;
  const std::string n = std::to_string(slot_);

  // The checks short-circuit: the first table that fails to open stops the others from being
  // tried. The dialog is not closed here. showEvent reads this flag and closes it.
  session.FormOpenFailed = !company::OpenActivityTable(session, activities_) ||
                           !company::OpenProjectTable(session, projects_) ||
                           !company::OpenStaffTable(session, staff_);
  // The lookups are listed and bound only when all three tables opened. The cycle combo and the
  // amount edits are set up either way.
  if (!session.FormOpenFailed) {
    activities_.SetIndexName("ACTIVITY");
    projects_.SetIndexName("PJ_CLIENT");
    // Ties the project table to the caller's client record through NUMBER, so the project lookup
    // follows the client being edited.
    projects_.SetMasterSource(&client_, "NUMBER");
    staff_.SetIndexName("EMPNUMBER");
    ui_->LupActivity->setList(&activities_, "ACTIVITY",
                              {{"ACTIVITY", ui::fromTable(t.TermActivity + " Code"), 150},
                               {"DESC", ui::fromTable(t.TermActivity + " Description"), 210}});
    ui_->LupProject->setList(&projects_, "PJ_CODE",
                             {{"PJ_CODE", ui::fromTable(t.TermProject + " Code"), 150},
                              {"PJ_DESC", ui::fromTable(t.TermProject + " Description"), 210}});
    ui_->LupStaff->setList(&staff_, "EMPNUMBER",
                           {{"EMPNUMBER", ui::fromTable(t.TermTimekeeper + " ID"), 150},
                            {"EMPNAME", ui::fromTable(t.TermTimekeeper + " Name"), 210}});
    // The field names end in the slot number, for example D_ACT3 for slot 3. Binding writes a pick
    // into the client record at once.
    ui_->LupActivity->bind(&client_, "D_ACT" + n);
    ui_->LupProject->bind(&client_, "D_PROJECT" + n);
    ui_->LupStaff->bind(&client_, "D_EMPLOY" + n);
  }
  std::vector<ui::ChoiceItem> cycles;
  // Ten cycles, shown as "Cycle 1" to "Cycle 10" and stored as "1" to "10".
  for (int c = 1; c <= 10; ++c) cycles.push_back({QString("Cycle %1").arg(c), std::to_string(c)});
  ui_->DBComboBox1->setItems(std::move(cycles));
  ui_->DBComboBox1->bind(&client_, "D_CYCLE" + n);

  // The stored slot is read only here. After this the three edits hold the amounts until done()
  // writes them back.
  const company::AutoBillingSlot values = company::ReadAutoBillingSlot(client_, slot_);
  ui_->EdHours->setText(ui::fromTable(company::Trim(data::FormatNumber(",0.00", values.hours))));
  ui_->EdRate->setText(moneyText(data::Currency::FromDouble(values.rate)));
  ui_->EdTotal->setText(moneyText(data::Currency::FromDouble(values.total)));
  // textEdited fires only when the user types, not on setText. The reformatting in eventFilter and
  // recalculate's own write to the total therefore start no further recalculation. Typing into the
  // total also recomputes it from hours and rate.
  for (QLineEdit* edit : {ui_->EdHours, ui_->EdRate, ui_->EdTotal}) {
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, &TFrmAutoBillings::recalculate);
  }
  // accept and reject both end in done(). The amounts are therefore written when the dialog is
  // closed without Save as well.
  connect(ui_->BtnSave, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmAutoBillings::~TFrmAutoBillings() = default;

void TFrmAutoBillings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The zero-delay timer rejects the dialog after the show event has finished, not while it is
  // being handled.
  if (host_.session().FormOpenFailed) QTimer::singleShot(0, this, &QDialog::reject);
}

// Entering an amount shows its plain number, selected; leaving shows it formatted.
bool TFrmAutoBillings::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && event->type() == QEvent::FocusIn) {
    // CleanNumberText strips the display formatting, so the user edits a bare number.
    edit->setText(ui::fromTable(company::CleanNumberText(ui::toTable(edit->text()))));
    // The selection is made on the next event-loop turn, after the focus change has been handled,
    // rather than inside it.
    QTimer::singleShot(0, edit, &QLineEdit::selectAll);
  } else if (edit && event->type() == QEvent::FocusOut) {
    // Hours get two plain decimals and rate and total get money text. Unreadable text shows as
    // zero, because typed() returns 0.
    edit->setText(edit == ui_->EdHours ? QString::number(typed(edit), 'f', 2)
                                       : moneyText(data::Currency::FromDouble(typed(edit))));
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmAutoBillings::recalculate() {
  // The client is put into edit on the first keystroke only if it is in Browse. A record already
  // in Edit or Insert is left alone.
  if (client_.State() == data::DataSetState::Browse) company::TryEdit(client_, false);
  // The product is worked out in Currency and rounded to cents. For example, hours 1.25 at rate
  // 33.33 gives 41.6625, which shows as 41.66.
  const data::Currency total =
      data::Currency::FromDouble(typed(ui_->EdHours)) * data::Currency::FromDouble(typed(ui_->EdRate));
  ui_->EdTotal->setText(moneyText(total.RoundedToCents()));
}

void TFrmAutoBillings::done(int result) {
  // A second attempt at edit, for a dialog closed without any typing. If the record is still in
  // Browse afterwards, the amounts are not written.
  if (client_.State() == data::DataSetState::Browse) company::TryEdit(client_, false);
  if (client_.State() != data::DataSetState::Browse) {
    const std::string n = std::to_string(slot_);
    // Each edit's text is parsed again. The total written is the text in EdTotal, which
    // recalculate keeps equal to hours × rate.
    client_.FieldByName("D_HOURS" + n).SetAsFloat(typed(ui_->EdHours));
    client_.FieldByName("D_RATE" + n).SetAsFloat(typed(ui_->EdRate));
    client_.FieldByName("D_TOTAL" + n).SetAsFloat(typed(ui_->EdTotal));
  }
  QDialog::done(result);
}

}  // namespace timeentry

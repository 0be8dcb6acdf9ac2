/*
 * Shows the client's five billing rates as money, with their descriptions and the choice of
 * default rate, all read from the client record when the dialog is built. Nothing is written until
 * the caller calls store(). store() saves each rate's cleaned text and each description, and
 * stores the default-rate combo position plus one in B_RATEDEF. The event filter installed on the
 * rate edits shows a bare number while an edit has focus and money text once focus leaves.
 */
#include "timeentry/billing_rates_dialog.h"

#include <QEvent>

#include "company/helpers.h"
#include "platform/data/currency.h"
#include "platform/data/number_format.h"
#include "ui/table_text.h"
#include "ui_billing_rates_dialog.h"

namespace timeentry {
namespace {

// Builds field names such as B_RATE3, or with a suffix, B_RATE3D.
std::string FieldName(const char* prefix, int n, const char* suffix = "") {
  return prefix + std::to_string(n) + suffix;
}

}  // namespace

QString MoneyText(double amount) {
  return ui::fromTable(company::Trim(data::FormatMoney(data::Currency::FromDouble(amount))));
}

TFrmBillingRates::TFrmBillingRates(const company::Terminology& terms, data::DataSet& client, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmBillingRates>()), client_(client) {
  form_->setupUi(this);
  setWindowTitle(ui::fromTable(terms.TermClient) + " Billing Rates");
  form_->CmbxDefault->addItems({"Rate One", "Rate Two", "Rate Three", "Rate Four", "Rate Five"});
  for (int n = 1; n <= 5; ++n) {
    rateEdit(n)->setText(MoneyText(client.FieldByName(FieldName("B_RATE", n)).AsFloat()));
    rateEdit(n)->installEventFilter(this);
    descriptionEdit(n)->setText(ui::fromTable(client.FieldByName(FieldName("B_RATE", n, "D")).AsString()));
  }
  // B_RATEDEF counts from 1. A value outside 1..5, such as 0, selects Rate One.
  const int position = client.FieldByName("B_RATEDEF").AsInteger() - 1;
  form_->CmbxDefault->setCurrentIndex(position >= 0 && position < 5 ? position : 0);
  connect(form_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  form_->R1->setFocus();
}

TFrmBillingRates::~TFrmBillingRates() = default;

QLineEdit* TFrmBillingRates::rateEdit(int n) const {
  QLineEdit* edits[] = {form_->R1, form_->R2, form_->R3, form_->R4, form_->R5};
  // n must be 1 to 5. Every caller loops over exactly that range.
  return edits[n - 1];
}

QLineEdit* TFrmBillingRates::descriptionEdit(int n) const {
  QLineEdit* edits[] = {form_->D1, form_->D2, form_->D3, form_->D4, form_->D5};
  return edits[n - 1];
}

// A rate is edited as a bare number and shown as money once left.
bool TFrmBillingRates::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && event->type() == QEvent::FocusIn) {
    edit->setText(ui::fromTable(company::CleanNumberText(ui::toTable(edit->text()))));
    edit->selectAll();
  } else if (edit && event->type() == QEvent::FocusOut) {
    // ParseAmount reads the typed text, and MoneyText formats the result the way the client window
    // shows rates.
    edit->setText(MoneyText(company::ParseAmount(ui::toTable(edit->text()))));
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmBillingRates::store() {
  // The true argument makes a failure to enter edit raise the table's error, as the header states.
  // No field is written in that case.
  company::TryEdit(client_, true);
  for (int n = 1; n <= 5; ++n) {
    // The rate is stored as cleaned text, not as a parsed number, so the field's own string
    // conversion reads it.
    client_.FieldByName(FieldName("B_RATE", n)).SetAsString(company::CleanNumberText(ui::toTable(rateEdit(n)->text())));
    client_.FieldByName(FieldName("B_RATE", n, "D")).SetAsString(ui::toTable(descriptionEdit(n)->text()));
  }
  // Combo positions 0 to 4 are stored as 1 to 5.
  client_.FieldByName("B_RATEDEF").SetAsInteger(form_->CmbxDefault->currentIndex() + 1);
}

}  // namespace timeentry

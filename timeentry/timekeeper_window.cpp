/*
 * Window on the Staff table, a master window with pages for ID, name, SSN, pay type and five rates
 * with descriptions, a sort combo in the toolbar and a password field that only shows whether a
 * password is set. The constructor relabels the pages with the terminology's word for a timekeeper
 * and restores the sort order from the settings ini. It opens the table twice, the bound table_
 * and TblEmployeeShadow, which the new-ID check uses, binds the edits and hands over to start().
 * New IDs, saves and deletes each ask a company rule that returns a refusal text, empty when
 * allowed. The destructor writes the sort order back.
 */
#include "timeentry/timekeeper_window.h"

#include <QComboBox>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>

#include "company/catalogue.h"
#include "company/master_rules.h"
#include "company/passwords.h"
#include "company/settings.h"
#include "engine/storage/text.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/input_dialog.h"
#include "ui/settings_writes.h"
#include "ui/table_text.h"
#include "ui_timekeeper_window.h"

namespace timeentry {

namespace {
// Index names in the same order as the CmBxIndex entries, so entry n sorts by kOrders[n]: 0 ID, 1
// name, 2 SSN.
const char* const kOrders[] = {"EMPNUMBER", "EMPNAME", "SSN"};
}

TFrmEmployee::TFrmEmployee(ui::WindowHost& host, QWidget* parent)
    : MasterWindow(host, {company::NearMatchKind::Staff, "FrmEmployee", "Employee", "EMPNAME", "T11", "T12"},
                   parent),
      form_(std::make_unique<Ui::TimekeeperPages>()) {
  const company::Terminology& t = session_.Terms;
  auto* pagesWidget = new QWidget(this);
  form_->setupUi(pagesWidget);
  form_->PageControl1->setTabText(0, ui::fromTable(t.TermTimekeeper + " Information"));
  form_->LblEdID->setText(ui::fromTable(t.TermTimekeeper + " ID:"));
  form_->LblEdName2->setText(ui::fromTable(t.TermTimekeeper + " Name:"));
  form_->LblPasswordNote->setText(ui::fromTable("The password is required for this " + t.TermTimekeeper +
                                                " to log in.  Leave the password blank for no password."));
  form_->LblPasswordNote->setWordWrap(true);
  form_->EdPassword->setEchoMode(QLineEdit::Password);
  form_->EdPassword->setReadOnly(true);
  form_->CmbPayType->setItems({{"Salaried", "S"}, {"Hourly", "H"}});

  CmBxIndex = new QComboBox(this);
  CmBxIndex->setObjectName("CmBxIndex");
  CmBxIndex->addItems({ui::fromTable(t.TermTimekeeper + " ID"), ui::fromTable(t.TermTimekeeper + " Name"), "SSN"});
  auto* sortLabel = new QLabel("Sort by:", this);
  sortLabel->setBuddy(CmBxIndex);
  addToToolbar(sortLabel, CmBxIndex);
  if (!session_.SettingsIniName.empty())
    CmBxIndex->setCurrentIndex(std::clamp(company::Read(company::SettingsFile(session_), company::ini_keys::StaffIndex), 0, 2));

  table_.LockHolder = host_.loginStaff();
  // Cleared before opening, so the flag reflects only this window's attempt.
  session_.FormOpenFailed = false;
  bool opened = false;
  ui::RunCommand([&] {
    // opened is true only if both opens succeed, and && skips the second open when the first
    // fails.
    opened = company::OpenStaffTable(session_, table_) && company::OpenStaffTable(session_, TblEmployeeShadow);
  });
  // Bindings and signal connections are set only on an open table, but start() is told the result
  // either way.
  if (opened) {
    table_.SetIndexName("EMPNUMBER");
    // The five rates are marked Money and the other fields are left as they are.
    for (int n = 1; n <= 5; ++n) table_.FieldByName("EMPRATE" + std::to_string(n)).Money = true;
    form_->EdID->bind(&table_, "EMPNUMBER");
    // The ID can't be edited in place; a new ID comes only from the dialog in newRecord.
    form_->EdID->setReadOnly(true);
    const std::pair<ui::DbEdit*, const char*> fields[] = {
        {form_->EdName2, "EMPNAME"},       {form_->EdSSN, "SSN"},             {form_->EdRate1, "EMPRATE1"},
        {form_->EdRate2, "EMPRATE2"},      {form_->EdRate3, "EMPRATE3"},      {form_->EdRate4, "EMPRATE4"},
        {form_->EdRate5, "EMPRATE5"},      {form_->EdRateDesc1, "EMPRATE1D"}, {form_->EdRateDesc2, "EMPRATE2D"},
        {form_->EdRateDesc3, "EMPRATE3D"}, {form_->EdRateDesc4, "EMPRATE4D"}, {form_->EdRateDesc5, "EMPRATE5D"}};
    for (const auto& [edit, field] : fields) edit->bind(&table_, field);
    form_->CmbPayType->bind(&table_, "EMPPAYTYPE");
    // Every data change of table_, such as moving to another record, refreshes the masked password
    // display through passwordSource_.
    passwordSource_.OnDataChange = [this](data::DataSource&, const data::Field*) { showPassword(); };
    passwordSource_.SetDataSet(&table_);
    connect(CmBxIndex, &QComboBox::activated, this, &TFrmEmployee::CmBxIndexChange);
    connect(form_->Button1, &QPushButton::clicked, this, &TFrmEmployee::Button1Click);
  }
  start(opened, form_->PageControl1, "EMPNUMBER");
}

TFrmEmployee::~TFrmEmployee() {
  // The data source is detached first, so no data change calls showPassword while the window is
  // being taken apart.
  passwordSource_.SetDataSet(nullptr);
  // The order is read before dropControls runs; with no ini name nothing is written, and a failed
  // write does not throw out of the destructor.
  const int order = CmBxIndex->currentIndex();
  dropControls();
  if (session_.SettingsIniName.empty()) return;
  ui::WriteSettingsNoThrow([this, order] {
    ini::IniFile settings = company::SettingsFile(session_);
    company::Write(settings, company::ini_keys::StaffIndex, order);
  });
}

// The sort combo can be changed only while browsing, not during an edit.
void TFrmEmployee::setBrowsing(bool browsing) { CmBxIndex->setEnabled(browsing); }

void TFrmEmployee::CmBxIndexChange(int entry) {
  // Entries outside 0..2, such as -1 for no selection, are ignored.
  if (entry >= 0 && entry < 3) table_.SetIndexName(kOrders[entry]);
}

// Only whether a password is set is shown: the stored value is a hash, and no part of it
// is anybody's business.
void TFrmEmployee::showPassword() {
  const bool set = table_.Active() && !table_.IsEmpty() && company::HasPassword(table_);
  // Eight stars whatever the password's length, so the display tells nothing about it.
  form_->EdPassword->setText(set ? QString(8, QChar('*')) : QString());
}

// The typed password is checked against the stored hash; the new one is stored hashed and
// saved with Save like any other change.
void TFrmEmployee::Button1Click() {
  // Needs a current record and the "T13" menu right; otherwise nothing happens.
  if (table_.IsEmpty() || !host_.checkMenuRights("T13")) return;
  ui::TInputDialog dialog(session_.Terms, this);
  dialog.Tag = ui::TInputDialog::ChangePassword;
  if (dialog.exec() != QDialog::Accepted) return;
  // A character without a 1252 form is refused, not stored as "?" (which any "?" would match).
  const auto typed = ui::TypedTableText(dialog.findChild<QLineEdit*>("InputEdit")->text());
  const auto chosen = ui::TypedTableText(dialog.findChild<QLineEdit*>("Edit1")->text());
  // An old password that can't be encoded, or that doesn't match, gets the same "Invalid
  // Password." message.
  if (!typed || !company::StaffPasswordMatches(table_, *typed)) return inform("Invalid Password.");
  if (!chosen) return inform(ui::kNot1252);
  ui::RunCommand([&] {
    // An edit is started only if none is under way, so a change already in progress is kept and
    // saved together with the password.
    if (!editing()) table_.Edit();
    company::SetStaffPassword(table_, *chosen);
  });
  showPassword();
}

void TFrmEmployee::newRecord() {
  // A taken or unusable ID asks again, until the user gives a good one or cancels.
  for (;;) {
    ui::TInputDialog dialog(session_.Terms, this);
    dialog.Tag = ui::TInputDialog::NewTimekeeper;
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string id = dialog.InputText();
    // A refusal is shown and the dialog opens again; only cancelling the dialog leaves the loop
    // without a new record.
    if (std::string refusal = company::NewTimekeeperRefusal(TblEmployeeShadow, id, session_.Terms); !refusal.empty()) {
      inform(refusal);
      continue;
    }
    if (!ui::RunCommand([&] {
          table_.Append();
          company::SetNewTimekeeper(table_, id);
        }))
      return;
    form_->PageControl1->setCurrentIndex(0);
    form_->EdName2->setFocus();
    return;
  }
}

bool TFrmEmployee::saveAllowed() {
  // A refusal blocks the save and puts focus on the SSN field on the first page.
  if (std::string refusal = company::TimekeeperSaveRefusal(table_.FieldByName("SSN").AsString()); !refusal.empty()) {
    warn(refusal);
    form_->PageControl1->setCurrentIndex(0);
    form_->EdSSN->setFocus();
    return false;
  }
  // A reminder is only shown, and the save still goes ahead.
  if (std::string reminder = company::TimekeeperSaveReminder(table_.FieldByName("SSN").AsString(), session_.Terms);
      !reminder.empty())
    inform(reminder);
  return true;
}

void TFrmEmployee::deleteRecord() {
  const std::string id = table_.FieldByName("EMPNUMBER").AsString();
  // The administrator first, whether or not a company is open; then the open company's
  // slips (Staff outlives companies: only those can be asked).
  if (std::string refusal = company::TimekeeperDeleteRefusal(nullptr, id, session_.Terms); !refusal.empty())
    return inform(refusal);
  // Any refusal from the open company's slips stops the delete before the confirmation.
  if (!slipsAllowDelete([&](qn::TQnTable& slips) { return company::TimekeeperDeleteRefusal(&slips, id, session_.Terms); }))
    return;
  // RTrim removes the name's trailing padding, so the question mark follows the name directly.
  confirmDelete("Delete " + session_.Terms.TermTimekeeper + " Member: " + qn::RTrim(table_.FieldByName("EMPNAME").AsString()) +
                "?");
}

}  // namespace timeentry

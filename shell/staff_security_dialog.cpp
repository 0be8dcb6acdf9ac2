/*
 * Builds the security dialog over the staff table. FormCreate declares the fields and hooks, opens
 * the table sorted by name and binds the grid; scrolling and posting refresh the password box
 * through showPassword. ChangePassword checks the current password before storing a new one, the
 * before-post hook pins the administrator's level, and OK posts pending edits before closing the
 * table.
 */
#include "shell/staff_security_dialog.h"

#include <QLineEdit>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/passwords.h"
#include "company/session.h"
#include "company/settings.h"
#include "engine/storage/runtime.h"
#include "shell/dialog_tables.h"
#include "shell/message_boxes.h"
#include "ui/input_dialog.h"
#include "ui/table_text.h"
#include "ui_staff_security_dialog.h"

namespace shell {

namespace {

constexpr const char* kMaskedPassword = "********";
constexpr const char* kAdministrator = "000";
constexpr int kAdministratorLevel = 9;

}  // namespace

TFrmStaffSecurity::TFrmStaffSecurity(ui::WindowHost& host, QWidget* parent)
    : TableDialog("FrmStaffSecurity", "TblEmployee", host.session(), true, parent),
      form_(std::make_unique<Ui::TFrmStaffSecurity>()),
      host_(host) {
  form_->setupUi(this);
  connect(form_->BtnOk, &QPushButton::clicked, this, &TFrmStaffSecurity::BtnOkClick);
  connect(form_->BtnPassword, &QToolButton::clicked, this, &TFrmStaffSecurity::ChangePassword);
  // FormCreate uses the widgets setupUi made, so it runs last.
  FormCreate();
}

TFrmStaffSecurity::~TFrmStaffSecurity() = default;

void TFrmStaffSecurity::FormCreate() {
  const company::Session& session = host_.session();
  // The stored fields the dialog shows, and the password cell that never shows the password.
  table_.AddField(std::make_unique<data::StringField>("EMPNUMBER", 20)).DisplayLabel =
      session.Terms.TermTimekeeper + " ID";
  table_.AddField(std::make_unique<data::StringField>("EMPNAME", 60)).DisplayLabel =
      session.Terms.TermTimekeeper + " Name";
  table_.AddField(std::make_unique<data::IntegerField>("EMPLEVEL"));
  table_.AddField(std::make_unique<data::StringField>("EMPPASS", 8));
  table_.AddField(std::make_unique<data::StringField>(company::kPasswordHashField, 128));
  table_.AddField(std::make_unique<data::StringField>("PASSWORD", 8)).SetKind(data::FieldKind::Calculated);
  // PASSWORD is a calculated field: each record shows the mask when HasPassword finds one set. The
  // stored password and hash fields are not among the grid's columns.
  table_.OnCalcFields = [](data::DataSet& staff) {
    staff.FieldByName("PASSWORD").SetAsString(company::HasPassword(staff) ? kMaskedPassword : "");
  };
  table_.BeforePost = [this](data::DataSet&) { TblEmployeeBeforePost(); };
  table_.LockHolder = host_.loginStaff();
  table_.AfterScroll = [this](data::DataSet&) { showPassword(); };
  table_.AfterPost = [this](data::DataSet&) { showPassword(); };
  setWindowTitle(ui::fromTable(session.Terms.TermTimekeeper + " Security"));
  // The name index is set only when the table opened; otherwise the grid is bound to a closed
  // table, and showPassword clears the box and disables the button.
  if (OpenDialogTable(this, company::OpenStaffTable, session, table_)) table_.SetIndexName("EMPNAME");
  form_->wwDBGrid2->setDataSet(&table_);
  form_->wwDBGrid2->setColumns({{"EMPNUMBER", {}, ColumnWidth(this, 10), true, {}, false},
                                {"EMPNAME", {}, ColumnWidth(this, 19), true, {}, false},
                                {"EMPLEVEL", "Access Level", ColumnWidth(this, 11), false, SecurityLevels(), false},
                                {"PASSWORD", "Password", ColumnWidth(this, 12), true, {}, false}});
  showPassword();
}

void TFrmStaffSecurity::showPassword() {
  // Eof also holds on an empty open table, so that counts as not being on a record.
  const bool onRecord = table_.Active() && !table_.Eof();
  form_->EdPassword->setText(onRecord ? ui::fromTable(table_.FieldByName("PASSWORD").AsString()) : QString());
  form_->BtnPassword->setEnabled(onRecord);
}

void TFrmStaffSecurity::ChangePassword() {
  if (!table_.Active() || table_.Eof()) return;
  ui::TInputDialog dialog(host_.session().Terms, this);
  dialog.Tag = ui::TInputDialog::ChangePassword;
  if (dialog.exec() != QDialog::Accepted) return;
  // Both entries are upper-cased before they are checked or stored. TypedTableText yields nothing
  // when it refuses the text.
  const auto typed = ui::TypedTableText(dialog.findChild<QLineEdit*>("InputEdit")->text().toUpper());
  const auto chosen = ui::TypedTableText(dialog.findChild<QLineEdit*>("Edit1")->text().toUpper());
  // The current password is checked first, so a wrong one stops the change even when the new one
  // would also be refused.
  if (!typed || !company::StaffPasswordMatches(table_, *typed)) return Information(this, "Invalid Password.");
  if (!chosen) return Information(this, ui::kNot1252);
  try {
    // Edit is called only from browse; a record already in edit or insert keeps its state.
    if (table_.State() == data::DataSetState::Browse) table_.Edit();
    company::SetStaffPassword(table_, *chosen);
  } catch (const std::exception& error) {
    qn::ErrorCode = 0;
    Warning(this, error.what());
  }
  showPassword();
}

void TFrmStaffSecurity::TblEmployeeBeforePost() {
  // Trim lets a blank-padded ID match "000". Any other level is warned about and set back to 9
  // before the post stores it.
  if (company::Trim(table_.FieldByName("EMPNUMBER").AsString()) == kAdministrator &&
      table_.FieldByName("EMPLEVEL").AsInteger() != kAdministratorLevel) {
    Warning(this, "The access level for the administrator cannot be changed!");
    table_.FieldByName("EMPLEVEL").SetAsInteger(kAdministratorLevel);
  }
}

void TFrmStaffSecurity::BtnOkClick() {
  // When the pending edit cannot be posted, the dialog stays open and the table stays open.
  if (!PostPending(this, table_)) return;
  table_.Close();
  accept();
}

}  // namespace shell

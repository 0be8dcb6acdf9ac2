/*
 * Runs the login. FormCreate fills the user list from the Staff table in EMPNUMBER order and
 * selects the last login. BtnOkClick moves to the chosen id, turns the password into table text
 * and calls company::Login. Only LoggedIn can accept, and only when the user has a password or
 * ChooseFirstPassword stores one; otherwise Logout undoes the login. Every other result shows its
 * message and keeps the dialog open.
 */
#include "shell/login_dialog.h"

#include <QLineEdit>

#include "company/helpers.h"
#include "company/login.h"
#include "company/passwords.h"
#include "engine/storage/runtime.h"
#include "shell/message_boxes.h"
#include "ui/input_dialog.h"
#include "ui/table_text.h"
#include "ui_login_dialog.h"

namespace shell {

TFrmLogin::TFrmLogin(company::Session& session, qn::TQnTable& staff, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmLogin>()), session_(session), staff_(staff) {
  form_->setupUi(this);
  connect(form_->BtnOk, &QPushButton::clicked, this, &TFrmLogin::BtnOkClick);
  // Passwords compare in upper case, and show so (masked or not).
  connect(form_->EdPassword, &QLineEdit::textEdited, this, [this](const QString& typed) {
    // setText moves the cursor to the end, so it is saved and put back to keep typing in the
    // middle working.
    const int cursor = form_->EdPassword->cursorPosition();
    form_->EdPassword->setText(typed.toUpper());
    form_->EdPassword->setCursorPosition(cursor);
  });
  FormCreate();
}

TFrmLogin::~TFrmLogin() = default;

void TFrmLogin::FormCreate() {
  form_->Label3->setText(ui::fromTable(session_.EditionName + " User Login."));
  if (!staff_.Active()) return;
  staff_.SetIndexName("EMPNUMBER");
  for (staff_.First(); !staff_.Eof(); staff_.Next())
    form_->LupUser->addItem(ui::fromTable(company::Trim(staff_.FieldByName("EMPNUMBER").AsString())));
  // The listing loop leaves the table at its end; after First, PositionOnUser moves to the last
  // login when found and returns the id it stands on, which the box then shows.
  staff_.First();
  form_->LupUser->setCurrentText(ui::fromTable(company::PositionOnUser(staff_, session_.LastLoginName)));
  form_->EdPassword->setFocus();
}

void TFrmLogin::BtnOkClick() {
  const std::string id = ui::toTable(form_->LupUser->currentText());
  if (!id.empty()) company::PositionOnUser(staff_, id);
  // No stored password holds a character outside Windows-1252.
  const std::optional<std::string> password = ui::TypedTableText(form_->EdPassword->text());
  const company::LoginResult result =
      password ? company::Login(staff_, session_, id, *password) : company::LoginResult::WrongPassword;
  if (result == company::LoginResult::LoggedIn) {
    if (company::HasPassword(staff_) || ChooseFirstPassword()) return accept();
    company::Logout(staff_);
    return;
  }
  Information(this, company::LoginMessage(result, id));
  // After NoUser the focus is left where it is.
  if (result != company::LoginResult::NoUser) form_->EdPassword->setFocus();
}

bool TFrmLogin::ChooseFirstPassword() {
  for (;;) {
    ui::TInputDialog dialog(session_.Terms, this);
    dialog.Tag = ui::TInputDialog::FirstPassword;
    if (dialog.exec() != QDialog::Accepted) return false;
    const auto typed = ui::TypedTableText(dialog.findChild<QLineEdit*>("InputEdit")->text());
    const auto again = ui::TypedTableText(dialog.findChild<QLineEdit*>("Edit1")->text());
    if (!typed || !again) {
      Information(this, ui::kNot1252);
    } else if (typed->empty()) {
      Information(this, "Please choose a password for " + session_.CurrentUserID + ".");
    } else if (*typed != *again) {
      Information(this, "The two passwords differ. Please type the new password twice.");
    } else {
      try {
        if (company::SetFirstPassword(staff_, *typed)) return true;
        Information(this, company::LoginMessage(company::LoginResult::AlreadyLoggedIn, session_.CurrentUserID));
      } catch (const std::exception& error) {
        qn::ErrorCode = 0;
        Warning(this, error.what());
      }
      // Only the earlier input problems ask again; a refused store or a thrown error ends the loop
      // with false.
      return false;
    }
  }
}

}  // namespace shell

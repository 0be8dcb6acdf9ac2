/*
 * A dialog asking for a new code or for passwords, laid out by Tag each time it is about to become
 * visible. FormActivate gives the code modes a caption, label, 20-character limit and width, and
 * hands the password modes to passwordInput, which shows the second label and input and masks
 * both. In password modes each user edit is upper-cased in place; on OK, an empty input in a code
 * mode rejects instead of accepting.
 */
#include "ui/input_dialog.h"

#include <QMessageBox>
#include <algorithm>

#include "ui/message_box.h"
#include "ui/table_text.h"
#include "ui_input_dialog.h"

namespace ui {

TInputDialog::TInputDialog(const company::Terminology& terms, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TInputDialog>()), terms_(terms) {
  form_->setupUi(this);
  connect(form_->OKBtn, &QPushButton::clicked, this, &TInputDialog::OKBtnClick);
  // Passwords are kept in upper case, as they are typed.
  for (QLineEdit* edit : {form_->InputEdit, form_->Edit1})
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& typed) {
      if (!passwordMode()) return;
      const int cursor = edit->cursorPosition();
      edit->setText(typed.toUpper());
      edit->setCursorPosition(cursor);
    });
}

TInputDialog::~TInputDialog() = default;

std::string TInputDialog::InputText() const { return toTable(form_->InputEdit->text()); }
std::string TInputDialog::NewPasswordText() const { return toTable(form_->Edit1->text()); }

void TInputDialog::setVisible(bool visible) {
  // Only on the change from hidden to shown, so hiding or a repeated show does not lay the dialog
  // out again.
  if (visible && !isVisible()) FormActivate();
  QDialog::setVisible(visible);
}

void TInputDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) form_->InputEdit->setFocus();
}

void TInputDialog::passwordInput(const char* caption, const char* first, const char* second) {
  setWindowTitle(caption);
  form_->Label1->setText(first);
  form_->Label2->setText(second);
  // Both inputs take a whole password.
  form_->InputEdit->setMaxLength(form_->Edit1->maxLength());
  form_->InputEdit->setEchoMode(QLineEdit::Password);
  form_->Edit1->setEchoMode(QLineEdit::Password);
  form_->Label2->show();
  form_->Edit1->show();
  adjustSize();
  resize(std::max(width(), 300), height());  // room for the caption in the title bar
}

void TInputDialog::FormActivate() {
  auto codeInput = [&](const std::string& caption, const std::string& label, int width) {
    setWindowTitle(fromTable(caption));
    form_->Label1->setText(fromTable(label));
    form_->InputEdit->setMaxLength(20);
    form_->InputEdit->setFixedWidth(width);
  };
  switch (Tag) {
    case NewProject:
      codeInput("Add New " + terms_.TermProject, "New " + terms_.TermProject + " Code:", 150);
      break;
    case NewTimekeeper:
      codeInput("Add " + terms_.TermTimekeeper + " Member", "New " + terms_.TermTimekeeper + " ID:", 150);
      break;
    case NewActivity:
      codeInput("Add New " + terms_.TermActivity, "New " + terms_.TermActivity + " Code:", 205);
      resize(300, height());
      break;
    case ChangePassword:
      passwordInput("Change Password", "Current Password", "New Password");
      break;
    case FirstPassword:
      passwordInput("Choose a Password", "New Password", "Type It Again");
      break;
    default:
      // Any other Tag, including the default 0, shows this message and leaves the form as the
      // layout built it.
      ui::ShowMessage(this, QMessageBox::Information, windowTitle(), "Error Using Input Dialog.");
  }
  form_->InputEdit->setFocus();
}

void TInputDialog::OKBtnClick() {
  // Password modes accept even empty inputs.
  if (!passwordMode() && form_->InputEdit->text().isEmpty()) return reject();
  accept();
}

}  // namespace ui

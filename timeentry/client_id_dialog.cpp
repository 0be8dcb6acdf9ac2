/*
 * Asks for a client ID. One form serves both a new client and an ID change. The constructor
 * relabels the form from the terminology; for a new client it also hides the current-ID label and
 * the explanation. OK runs okClicked. For a change that has a clients table, okClicked checks the
 * trimmed ID against that table and shows a box instead of closing when the ID is empty or already
 * taken. The caller reads clientId() after exec() returns.
 */
#include "timeentry/client_id_dialog.h"

#include "company/client_rules.h"
#include "company/helpers.h"
#include "ui_client_id_dialog.h"
#include "ui/table_text.h"

namespace timeentry {

ClientIdDialog::ClientIdDialog(Purpose purpose, const company::Terminology& terms, const ClientBoxes& boxes,
                               qn::TQnTable* clients, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::ClientIdDialog>()), purpose_(purpose), boxes_(boxes),
      clients_(clients) {
  form_->setupUi(this);
  setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
  const QString client = ui::fromTable(terms.TermClient);
  // For a new client the title repeats the prompt label, for example "New Client ID:".
  if (purpose == Purpose::NewClient) {
    form_->Label1->setText("New " + client + " ID:");
    setWindowTitle(form_->Label1->text());
    form_->LblCurrent->hide();
    form_->Label4->hide();
    form_->Label3->hide();
  } else {
    setWindowTitle("Change " + client + " ID");
    form_->Label3->setText("Use this option to change the " + client + " ID.  Each " + client +
                           " must be assigned a unique ID.  This ID is used throughout the system when accessing " +
                           ui::fromTable(terms.TermClients) + ".  This feature allows you to change your " + client +
                           " ID naming scheme to meet your needs.");
  }
  // A lambda keeps okClicked private. okClicked decides whether the dialog accepts.
  connect(form_->Button1, &QPushButton::clicked, this, [this] { okClicked(); });
  connect(form_->Button2, &QPushButton::clicked, this, &QDialog::reject);
  form_->EdClientNo->setFocus();
}

ClientIdDialog::~ClientIdDialog() = default;

void ClientIdDialog::setCurrentId(const std::string& id) {
  currentId_ = id;
  // Label4 shows the ID being changed. It is hidden for a new client.
  form_->Label4->setText(ui::fromTable(id));
}

std::string ClientIdDialog::clientId() const { return company::Trim(ui::toTable(form_->EdClientNo->text())); }

void ClientIdDialog::okClicked() {
  // A new client, or a change without a table, is accepted without a check. For a new client,
  // TFrmClients::newClient checks the ID itself after the dialog closes.
  if (purpose_ == Purpose::ChangeId && clients_) {
    // currentId_ is passed to the check. It is empty unless setCurrentId was called.
    switch (company::CheckClientId(*clients_, clientId(), currentId_)) {
      case company::ClientIdStatus::InUse:
        boxes_.information(this, "The selected new ID is already in use.  Please select a unique ID.");
        return;
      case company::ClientIdStatus::Empty:
        boxes_.information(this, "Please enter the new ID.");
        return;
      case company::ClientIdStatus::Free: break;
    }
  }
  accept();
}

}  // namespace timeentry

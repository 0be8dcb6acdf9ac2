/*
 * Edits three message columns of the Setup record, with no saved placement. showEvent puts the
 * record into edit, and a refused edit is shown as a warning. closeEvent asks about unsaved
 * changes only while decided_ is false; Ok and Cancel set it before they accept or reject, so the
 * question is not asked after either button.
 */
#include "shell/invoice_pref_dialog.h"

#include <QCloseEvent>

#include "company/catalogue.h"
#include "engine/storage/runtime.h"
#include "shell/dialog_tables.h"
#include "shell/message_boxes.h"
#include "ui_invoice_pref_dialog.h"

namespace shell {

TFrmInvoicePref::TFrmInvoicePref(ui::WindowHost& host, QWidget* parent)
    : TableDialog("FrmInvoicePrefs", "TblSetup", host.session(), false, parent),
      form_(std::make_unique<Ui::TFrmInvoicePref>()) {
  form_->setupUi(this);
  connect(form_->BtnOk, &QPushButton::clicked, this, &TFrmInvoicePref::BtnOkClick);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &TFrmInvoicePref::BtnCancelClick);
  if (OpenDialogTable(this, company::OpenSetupTable, host.session(), table_)) table_.First();
  form_->DBInvMessage->bind(&table_, "INVMESS1");
  form_->DBStmtMessage->bind(&table_, "STMTMSG");
  form_->DBPastDueMessage->bind(&table_, "PASTDUEMSG");
}

TFrmInvoicePref::~TFrmInvoicePref() = default;

void TFrmInvoicePref::showEvent(QShowEvent* event) {
  TableDialog::showEvent(event);
  // The edit starts only when the table is open, has a record and is not already in edit, so
  // showing the dialog again does not call Edit twice.
  if (!table_.Active() || table_.Eof() || table_.State() == data::DataSetState::Edit) return;
  try {
    table_.Edit();
  } catch (const std::exception& error) {  // another workstation holds the record
    qn::ErrorCode = 0;
    Warning(this, error.what());
  }
}

bool TFrmInvoicePref::changed() {
  if (!table_.Active() || table_.State() != data::DataSetState::Edit) return false;
  // A control holding a change writes it to the record first.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  return table_.Modified();
}

void TFrmInvoicePref::closeEvent(QCloseEvent* event) {
  if (!decided_ && changed()) {
    if (Confirm(this, "Do you want to save these changes?")) {
      // Ignoring the close event keeps the dialog open when the post is refused, so the user can
      // correct the change.
      if (!PostPending(this, table_)) return event->ignore();
    } else {
      CancelPending(table_);
    }
  }
  QDialog::closeEvent(event);
}

void TFrmInvoicePref::BtnOkClick() {
  // A refused post leaves decided_ false, so a later close box still asks about the changes.
  if (!PostPending(this, table_)) return;
  decided_ = true;
  accept();
}

void TFrmInvoicePref::BtnCancelClick() {
  CancelPending(table_);
  decided_ = true;
  reject();
}

}  // namespace shell

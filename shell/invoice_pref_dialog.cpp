#include "shell/invoice_pref_dialog.h"

#include <QCloseEvent>

#include "company/catalogue.h"
#include "engine/storage/runtime.h"
#include "shell/dialog_tables.h"
#include "shell/message_boxes.h"
#include "ui_invoice_pref_dialog.h"

namespace shell {

TFrmInvoicePref::TFrmInvoicePref(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmInvoicePref>()) {
  form_->setupUi(this);
  setObjectName("FrmInvoicePrefs");
  connect(form_->BtnOk, &QPushButton::clicked, this, &TFrmInvoicePref::BtnOkClick);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &TFrmInvoicePref::BtnCancelClick);
  if (OpenDialogTable(this, company::OpenSetupTable, host.session(), setup_)) setup_.First();
  form_->DBInvMessage->bind(&setup_, "INVMESS1");
  form_->DBStmtMessage->bind(&setup_, "STMTMSG");
  form_->DBPastDueMessage->bind(&setup_, "PASTDUEMSG");
}

TFrmInvoicePref::~TFrmInvoicePref() {
  ReleaseTable(this, setup_);
}

void TFrmInvoicePref::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!setup_.Active() || setup_.Eof() || setup_.State() == data::DataSetState::Edit) return;
  try {
    setup_.Edit();
  } catch (const std::exception& error) {  // another workstation holds the record
    qn::ErrorCode = 0;
    Warning(this, error.what());
  }
}

bool TFrmInvoicePref::changed() {
  if (!setup_.Active() || setup_.State() != data::DataSetState::Edit) return false;
  // A control holding a change writes it to the record first.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  return setup_.Modified();
}

void TFrmInvoicePref::closeEvent(QCloseEvent* event) {
  if (!decided_ && changed()) {
    if (Confirm(this, "Do you want to save these changes?")) {
      if (!PostPending(this, setup_)) return event->ignore();
    } else {
      CancelPending(setup_);
    }
  }
  QDialog::closeEvent(event);
}

void TFrmInvoicePref::BtnOkClick() {
  if (!PostPending(this, setup_)) return;
  decided_ = true;
  accept();
}

void TFrmInvoicePref::BtnCancelClick() {
  CancelPending(setup_);
  decided_ = true;
  reject();
}

}  // namespace shell

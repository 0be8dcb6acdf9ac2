/*
 * Binds the dialog's edits to the DATE, AMOUNT and DESC fields of the fund row the opener passes
 * in, and maps OK and Cancel to accept and reject; posting or cancelling the row is left to the
 * opener.
 */
#include "billing/receive_funds_dialog.h"

#include <QPushButton>

#include "ui_receive_funds_dialog.h"

namespace billing {

TFrmReceiveFunds::TFrmReceiveFunds(data::DataSet& fund, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmReceiveFunds>()) {
  form_->setupUi(this);
  setObjectName("FrmReceiveFunds");
  form_->EdDate->bind(&fund, "DATE");
  form_->EdAmount->bind(&fund, "AMOUNT");
  form_->EdDesc->bind(&fund, "DESC");
  connect(form_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  form_->EdAmount->setFocus();
}

TFrmReceiveFunds::~TFrmReceiveFunds() {
  // Each edit is unbound from the dataset before the form and its widgets are destroyed.
  for (ui::DbEdit* edit : {static_cast<ui::DbEdit*>(form_->EdDate), form_->EdAmount, form_->EdDesc})
    edit->bind(nullptr, {});
}

}  // namespace billing

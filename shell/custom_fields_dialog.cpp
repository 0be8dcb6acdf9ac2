#include "shell/custom_fields_dialog.h"

#include "company/catalogue.h"
#include "company/session.h"
#include "shell/dialog_tables.h"
#include "ui/table_text.h"
#include "ui/window_placement.h"
#include "ui_custom_fields_dialog.h"

namespace shell {

TFrmCustomFields::TFrmCustomFields(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmCustomFields>()) {
  form_->setupUi(this);
  setObjectName("FrmCustomFields");
  placement_ = MakePlacement(this, host.session());
  connect(form_->BtnOk, &QPushButton::clicked, this, &TFrmCustomFields::BtnOkClick);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &TFrmCustomFields::BtnCancelClick);
  setWindowTitle(ui::fromTable(host.session().Terms.TermClient + " Custom Field Descriptions"));
  if (OpenDialogTable(this, company::OpenSetupTable, host.session(), setup_)) setup_.First();
  // Field 10 is USERFIELD0.
  ui::DbEdit* const edits[] = {form_->DBUserField1, form_->DBUserField2, form_->DBUserField3, form_->DBUserField4,
                               form_->DBUserField5, form_->DBUserField6, form_->DBUserField7, form_->DBUserField8,
                               form_->DBUserField9, form_->DBUserField10};
  for (int n = 1; n <= 10; ++n) edits[n - 1]->bind(&setup_, "USERFIELD" + std::to_string(n % 10));
}

TFrmCustomFields::~TFrmCustomFields() {
  ui::SavePlacementNoThrow(*placement_);
  ReleaseTable(this, setup_);
}

void TFrmCustomFields::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  placement_->RestorePlacement();
}

void TFrmCustomFields::BtnOkClick() {
  if (PostPending(this, setup_)) accept();
}

void TFrmCustomFields::BtnCancelClick() {
  CancelPending(setup_);
  reject();
}

}  // namespace shell

/*
 * Builds the editor for the ten client custom field captions. The base TableDialog sets the object
 * name and a saved placement, the Setup table is opened through its catalogue opener and moved to
 * its first record, and each edit is bound to one USERFIELD column. Ok closes only after a pending
 * change posts; Cancel drops it and rejects.
 */
#include "shell/custom_fields_dialog.h"

#include "company/catalogue.h"
#include "company/session.h"
#include "shell/dialog_tables.h"
#include "ui/table_text.h"
#include "ui_custom_fields_dialog.h"

namespace shell {

TFrmCustomFields::TFrmCustomFields(ui::WindowHost& host, QWidget* parent)
    : TableDialog("FrmCustomFields", "TblSetup", host.session(), true, parent),
      form_(std::make_unique<Ui::TFrmCustomFields>()) {
  form_->setupUi(this);
  connect(form_->BtnOk, &QPushButton::clicked, this, &TFrmCustomFields::BtnOkClick);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &TFrmCustomFields::BtnCancelClick);
  setWindowTitle(ui::fromTable(host.session().Terms.TermClient + " Custom Field Descriptions"));
  if (OpenDialogTable(this, company::OpenSetupTable, host.session(), table_)) table_.First();
  // Field 10 is USERFIELD0.
  ui::DbEdit* const edits[] = {form_->DBUserField1, form_->DBUserField2, form_->DBUserField3, form_->DBUserField4,
                               form_->DBUserField5, form_->DBUserField6, form_->DBUserField7, form_->DBUserField8,
                               form_->DBUserField9, form_->DBUserField10};
  // n % 10 gives the column digit, so n = 1 to 9 bind USERFIELD1 to USERFIELD9 and n = 10 binds
  // USERFIELD0.
  for (int n = 1; n <= 10; ++n) edits[n - 1]->bind(&table_, "USERFIELD" + std::to_string(n % 10));
}

TFrmCustomFields::~TFrmCustomFields() = default;

void TFrmCustomFields::BtnOkClick() {
  if (PostPending(this, table_)) accept();
}

void TFrmCustomFields::BtnCancelClick() {
  CancelPending(table_);
  reject();
}

}  // namespace shell

/*
 * A dialog that edits the label data set one record at a time through bound fields and a
 * navigator. Closing first posts any edit or insert in progress.
 */
#include "reports/label_record_dialog.h"

#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui_label_record_dialog.h"

namespace reports {

LabelRecordDialog::LabelRecordDialog(data::DataSet& labels, QWidget* parent)
    : QDialog(parent), labels_(labels), ui_(std::make_unique<Ui::TLabelRecordDialog>()) {
  ui_->setupUi(this);
  ui_->Navigator->setDataSet(&labels);
  ui_->EdInclude->bind(&labels, "INCLUDE");
  ui_->EdNumber->bind(&labels, "NUMBER");
  ui_->EdContact->bind(&labels, "CONTACT");
  ui_->EdName->bind(&labels, "NAME");
  ui_->EdAddress->bind(&labels, "ADDRESS");
  // Four lines of address.
  const QFontMetrics metrics(ui_->EdAddress->font());
  // Four line spacings, plus both frame borders and 8 pixels of padding.
  ui_->EdAddress->setFixedHeight(metrics.lineSpacing() * 4 + 2 * ui_->EdAddress->frameWidth() + 8);
  connect(ui_->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

LabelRecordDialog::~LabelRecordDialog() = default;

void LabelRecordDialog::done(int result) {
  if (labels_.State() == data::DataSetState::Edit || labels_.State() == data::DataSetState::Insert) {
    // If the post fails, the dialog stays open with the edit still pending.
    if (!ui::RunCommand([this] { labels_.Post(); })) return;
  }
  QDialog::done(result);
}

}  // namespace reports

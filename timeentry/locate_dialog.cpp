#include "timeentry/locate_dialog.h"

#include "company/locate.h"
#include "ui/field_binding.h"
#include "ui/table_text.h"
#include "ui_locate_dialog.h"

namespace timeentry {

LocateDialog::LocateDialog(data::DataSet& table, const std::string& defaultField, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::LocateDialog>()), table_(table) {
  form_->setupUi(this);
  for (int n = 0; n < table.FieldCount(); ++n)
    if (!table.Fields(n).Calculated()) form_->CmbField->addItem(ui::fromTable(table.Fields(n).FieldName()));
  form_->CmbField->setCurrentText(ui::fromTable(defaultField));
  connect(form_->BtnFirst, &QPushButton::clicked, this, [this] { find(true); });
  connect(form_->BtnNext, &QPushButton::clicked, this, [this] { find(false); });
  connect(form_->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

LocateDialog::~LocateDialog() = default;

void LocateDialog::find(bool fromCurrent) {
  try {
    const bool found = company::LocateFrom(table_, ui::toTable(form_->CmbField->currentText()),
                                           ui::toTable(form_->EdValue->text()), fromCurrent);
    form_->LblResult->setText(found ? QString() : QStringLiteral("No matching record was found."));
  } catch (const std::exception& error) {
    ui::ShowError(error);
  }
}

}  // namespace timeentry

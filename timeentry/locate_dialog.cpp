/*
 * Fills the field combo with each caption shown and its field name kept as the item's data. First
 * and Next both call find, which passes the selected field name and the typed value to
 * company::LocateFrom. On a hit the result label is cleared. On a miss it reads "No matching
 * record was found".
 */
#include "timeentry/locate_dialog.h"

#include "company/locate.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/table_text.h"
#include "ui_locate_dialog.h"

namespace timeentry {

LocateDialog::LocateDialog(data::DataSet& table, const std::vector<company::LocateField>& fields, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::LocateDialog>()), table_(table) {
  form_->setupUi(this);
  for (const company::LocateField& f : fields)
    form_->CmbField->addItem(ui::fromTable(f.caption), QString::fromStdString(f.field));
  connect(form_->BtnFirst, &QPushButton::clicked, this, [this] { find(true); });
  connect(form_->BtnNext, &QPushButton::clicked, this, [this] { find(false); });
  connect(form_->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

LocateDialog::~LocateDialog() = default;

// fromCurrent is true for First and false for Next; any error is left to ui::RunCommand.
void LocateDialog::find(bool fromCurrent) {
  ui::RunCommand([&] {
    const bool found = company::LocateFrom(table_, form_->CmbField->currentData().toString().toStdString(),
                                           ui::toTable(form_->EdValue->text()), fromCurrent);
    form_->LblResult->setText(found ? QString() : QStringLiteral("No matching record was found."));
  });
}

}  // namespace timeentry
